#include "platform/gravacao.h"

#include <QFileDevice>
#include <QFileInfo>
#include <io.h>
#include <string>
#include <windows.h>

namespace tavik::plataforma {

namespace {

std::wstring largo(const QString& texto) {
    return texto.toStdWString();
}

QString textoErro(DWORD codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    QString resultado = n ? QString::fromWCharArray(texto, int(n)).trimmed()
                          : QStringLiteral("erro %1").arg(codigo);
    if (texto)
        LocalFree(texto);
    return resultado;
}

bool falha(QString* erro, DWORD codigo) {
    if (erro)
        *erro = textoErro(codigo);
    return false;
}

bool moveArquivo(const std::wstring& de, const std::wstring& para, DWORD extra = 0) {
    return MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_WRITE_THROUGH | extra) != FALSE;
}

} // namespace

bool gravaNoDisco(QFileDevice& arquivo, QString* erro) {
    if (!arquivo.flush()) {
        if (erro)
            *erro = arquivo.errorString();
        return false;
    }
    // QFileDevice::handle() is a C runtime descriptor over the file's HANDLE.
    const int fd = arquivo.handle();
    const HANDLE h = fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return falha(erro, ERROR_INVALID_HANDLE);
    if (!FlushFileBuffers(h))
        return falha(erro, GetLastError());
    return true;
}

void adiantaGravacao(QFileDevice&, std::int64_t, std::int64_t) {
    // Windows writes back on its own; FlushFileBuffers does the rest.
}

bool gravaPastaNoDisco(const QString& pastaNativa, QString*) {
    // Renames made here pass MOVEFILE_WRITE_THROUGH; ReplaceFileW does not
    // take that flag, so the folder is flushed as well where Windows lets a
    // folder be opened for it. Where it does not, NTFS still journals the
    // entry and nothing more can be done.
    const std::wstring pasta = largo(pastaNativa);
    const HANDLE h = CreateFileW(pasta.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
    return true;
}

bool substituiArquivo(const QString& novo, const QString& destino, const QString& backup,
                      QString* erro, bool* semBackup,
                      const std::function<void(EtapaTroca)>& aCadaEtapa) {
    if (semBackup)
        *semBackup = false;
    const std::wstring wNovo = largo(novo);
    const std::wstring wDestino = largo(destino);
    const std::wstring wBackup = largo(backup);
    const DWORD atributos = GetFileAttributesW(wDestino.c_str());
    const bool existe =
        atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY);

    if (!existe || backup.isEmpty()) {
        if (aCadaEtapa)
            aCadaEtapa(EtapaTroca::AntesDaTroca);
        if (!moveArquivo(wNovo, wDestino, MOVEFILE_REPLACE_EXISTING))
            return falha(erro, GetLastError());
        if (aCadaEtapa)
            aCadaEtapa(EtapaTroca::DepoisDaTroca);
        return true;
    }

    if (aCadaEtapa)
        aCadaEtapa(EtapaTroca::AntesDaTroca);
    // One step: the old file becomes the backup and the new one takes its
    // name, keeping the old file's attributes and security.
    if (ReplaceFileW(wDestino.c_str(), wNovo.c_str(), wBackup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        if (aCadaEtapa) {
            aCadaEtapa(EtapaTroca::BackupFeito);
            aCadaEtapa(EtapaTroca::DepoisDaTroca);
        }
        return gravaPastaNoDisco(QFileInfo(destino).absolutePath(), erro);
    }
    const DWORD codigo = GetLastError();
    switch (codigo) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // The old file is already under the backup name; the new one could
        // not take its place. Try once more, else put the old file back.
        if (aCadaEtapa)
            aCadaEtapa(EtapaTroca::BackupFeito);
        if (moveArquivo(wNovo, wDestino))
            break;
        {
            const DWORD segundo = GetLastError();
            moveArquivo(wBackup, wDestino);
            return falha(erro, segundo);
        }
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
    default:
        // A program that is running cannot be replaced but can be renamed:
        // the old file goes to its backup name and the new one follows at
        // once. When even that fails, the new file replaces the old one
        // without a backup.
        if (moveArquivo(wDestino, wBackup)) {
            if (aCadaEtapa)
                aCadaEtapa(EtapaTroca::BackupFeito);
            if (moveArquivo(wNovo, wDestino))
                break;
            const DWORD segundo = GetLastError();
            moveArquivo(wBackup, wDestino);
            return falha(erro, segundo);
        }
        if (semBackup)
            *semBackup = true;
        if (!moveArquivo(wNovo, wDestino, MOVEFILE_REPLACE_EXISTING))
            return falha(erro, GetLastError());
        break;
    }
    if (aCadaEtapa)
        aCadaEtapa(EtapaTroca::DepoisDaTroca);
    return true;
}

void defineModoDoNovo(const QString&, const QString&) {
    // Windows has no execute bit; ReplaceFileW carries the old file's
    // attributes over to the new one.
}

} // namespace tavik::plataforma
