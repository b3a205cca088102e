#include "platform/troca.h"
#include "platform/troca_sistema.h"

#include <windows.h>

namespace tavik::plataforma {

namespace fs = std::filesystem;

namespace {

std::string textoErro(DWORD codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring largo = n ? std::wstring(texto, n) : std::wstring();
    if (texto)
        LocalFree(texto);
    while (!largo.empty() &&
           (largo.back() == L'\n' || largo.back() == L'\r' || largo.back() == L' '))
        largo.pop_back();
    if (largo.empty())
        return "erro " + std::to_string(codigo);
    return utf8(fs::path(largo));
}

bool falha(std::string* erro, DWORD codigo) {
    if (erro)
        *erro = textoErro(codigo);
    return false;
}

bool move(const fs::path& de, const fs::path& para, DWORD extra = 0) {
    return MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_WRITE_THROUGH | extra) != FALSE;
}

void removeNota(const fs::path& destino) {
    DeleteFileW(notaDaTroca(destino).c_str());
}

void avisa(const std::function<void(EtapaTroca)>& aCadaEtapa, EtapaTroca etapa) {
    if (aCadaEtapa)
        aCadaEtapa(etapa);
}

// The old file is under its backup name and the destination is missing:
// the new file goes in, or else the old one comes back. When neither move
// works, the note stays for the repair at the next start and *erro says
// where each file is.
bool poeONovo(const fs::path& novo, const fs::path& destino, const fs::path& backup,
              std::string* erro, const std::function<void(EtapaTroca)>& aCadaEtapa) {
    if (move(novo, destino)) {
        avisa(aCadaEtapa, EtapaTroca::DepoisDaTroca);
        removeNota(destino);
        return true;
    }
    const DWORD primeiro = GetLastError();
    if (move(backup, destino)) {
        removeNota(destino);
        return falha(erro, primeiro);
    }
    const DWORD segundo = GetLastError();
    if (erro)
        *erro = textoErro(primeiro) + "; o arquivo anterior não voltou ao lugar (" +
                textoErro(segundo) + "): ficou em [" + utf8(backup) + "], o novo em [" +
                utf8(novo) + "]";
    return false;
}

} // namespace

bool trocaArquivo(const fs::path& novo, const fs::path& destino, const fs::path& backup,
                  std::string* erro, bool* semBackup,
                  const std::function<void(EtapaTroca)>& aCadaEtapa) {
    if (semBackup)
        *semBackup = false;
    const DWORD atributos = GetFileAttributesW(destino.c_str());
    const bool existe =
        atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY);
    if (!existe || backup.empty()) {
        avisa(aCadaEtapa, EtapaTroca::AntesDaTroca);
        if (!move(novo, destino, MOVEFILE_REPLACE_EXISTING))
            return falha(erro, GetLastError());
        avisa(aCadaEtapa, EtapaTroca::DepoisDaTroca);
        return true;
    }

    // From here on the destination can be missing for a moment (inside
    // ReplaceFileW too): the note lets the next start finish the work.
    std::string motivo;
    if (!gravaNotaDaTroca(destino, novo, backup, &motivo)) {
        if (erro)
            *erro = "a nota da troca não pôde ser gravada: " + motivo;
        return false;
    }
    avisa(aCadaEtapa, EtapaTroca::AntesDaTroca);
    // One step: the old file becomes the backup and the new one takes its
    // name, keeping the old file's attributes and security.
    if (ReplaceFileW(destino.c_str(), novo.c_str(), backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        avisa(aCadaEtapa, EtapaTroca::BackupFeito);
        avisa(aCadaEtapa, EtapaTroca::DepoisDaTroca);
        sistema::gravaPasta(destino.parent_path());
        removeNota(destino);
        return true;
    }
    if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file is already under the backup name; the new one could
        // not take its place.
        avisa(aCadaEtapa, EtapaTroca::BackupFeito);
        return poeONovo(novo, destino, backup, erro, aCadaEtapa);
    }
    // A program that is running cannot be replaced but can be renamed: the
    // old file goes to its backup name and the new one follows at once.
    if (move(destino, backup)) {
        avisa(aCadaEtapa, EtapaTroca::BackupFeito);
        return poeONovo(novo, destino, backup, erro, aCadaEtapa);
    }
    // When even that fails, the new file replaces the old one without a
    // backup, in one rename.
    if (semBackup)
        *semBackup = true;
    const bool posto = move(novo, destino, MOVEFILE_REPLACE_EXISTING);
    const DWORD codigo = GetLastError();
    removeNota(destino);
    if (!posto)
        return falha(erro, codigo);
    avisa(aCadaEtapa, EtapaTroca::DepoisDaTroca);
    return true;
}

namespace sistema {

// Renames made here pass MOVEFILE_WRITE_THROUGH; ReplaceFileW does not take
// that flag, so the folder is flushed as well where Windows lets a folder be
// opened for it. Where it does not, NTFS still journals the entry and
// nothing more can be done.
bool gravaPasta(const fs::path& pasta, std::string*) {
    const HANDLE h = CreateFileW(pasta.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
    return true;
}

bool moveDuravel(const fs::path& de, const fs::path& para, std::string* erro) {
    return move(de, para) || falha(erro, GetLastError());
}

bool gravaDuravel(const fs::path& arquivo, const std::string& conteudo, std::string* erro) {
    const HANDLE h = CreateFileW(arquivo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return falha(erro, GetLastError());
    DWORD escritos = 0;
    const bool ok = WriteFile(h, conteudo.data(), DWORD(conteudo.size()), &escritos, nullptr) &&
                    escritos == conteudo.size() && FlushFileBuffers(h);
    const DWORD codigo = GetLastError();
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(arquivo.c_str());
        return falha(erro, codigo ? codigo : ERROR_WRITE_FAULT);
    }
    return sistema::gravaPasta(arquivo.parent_path(), erro);
}

} // namespace sistema

} // namespace tavik::plataforma
