/*
 * Windows branch of durable file replacement. Flushing goes through the OS handle behind the C
 * runtime descriptor that Qt exposes. The folder sync is passed on to sistema::gravaPasta and the
 * replacement to trocaArquivo, whose reason text becomes *erro. adiantaGravacao and
 * defineModoDoNovo do nothing here.
 */
#include "platform/gravacao.h"

#include "platform/troca_sistema.h"

#include <QFileDevice>
#include <io.h>
#include <string>
#include <windows.h>

namespace tavik::plataforma {

namespace {

std::wstring largo(const QString& texto) {
    return texto.toStdWString();
}

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes FormatMessageW allocate the text and store its address
// through the pointer it is given, hence the cast of &texto and the LocalFree below. When n is 0
// (no message known for the code) the answer is "erro <code>"; trimmed drops surrounding
// whitespace such as a closing line break.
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

} // namespace

bool gravaNoDisco(QFileDevice& arquivo, QString* erro) {
    if (!arquivo.flush()) {
        if (erro)
            *erro = arquivo.errorString();
        return false;
    }
    // QFileDevice::handle() is a C runtime descriptor over the file's HANDLE.
    const int fd = arquivo.handle();
    // A negative descriptor is turned away before _get_osfhandle, and a descriptor with no handle
    // behind it gives INVALID_HANDLE_VALUE; both are reported as ERROR_INVALID_HANDLE.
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

// The error pointer is never filled here, so a false answer comes without a reason text.
bool gravaPastaNoDisco(const QString& pastaNativa, QString*) {
    return sistema::gravaPasta(largo(pastaNativa));
}

bool substituiArquivo(const QString& novo, const QString& destino, const QString& backup,
                      QString* erro, bool* semBackup,
                      const std::function<void(EtapaTroca)>& aCadaEtapa) {
    std::string motivo;
    const bool feito =
        trocaArquivo(largo(novo), largo(destino), backup.isEmpty() ? std::wstring() : largo(backup),
                     &motivo, semBackup, aCadaEtapa);
    // *erro is written only on failure, so on success it is left as the caller had it, whatever
    // motivo holds.
    if (!feito && erro)
        *erro = QString::fromStdString(motivo);
    return feito;
}

void defineModoDoNovo(const QString&, const QString&) {
    // Windows has no execute bit; ReplaceFileW carries the old file's
    // attributes over to the new one.
}

} // namespace tavik::plataforma
