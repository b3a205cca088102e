#include "platform/plataforma.h"

#include "platform/win/linhacomando.h"
#include "platform/win/processo.h"
#include "platform/win/versao.h"

#include <QDir>

#include <string>
#include <vector>

#include <windows.h>

#include <wininet.h>

namespace tavik::plataforma {

namespace {
std::optional<bool> internetDeTeste;

std::wstring largo(const QString& texto) {
    return texto.toStdWString();
}
} // namespace

QString raizDoDrive() {
    return QDir::rootPath();
}

// On Windows the system's path texts are already native.
QString caminhoLocal(const QString& caminhoSistema) {
    return caminhoSistema;
}

QString driveDe(const QString& caminho) {
    if (caminho.size() >= 2 && caminho[1] == QLatin1Char(':'))
        return caminho.left(2);
    return {};
}

bool iniciaDesanexado(const QString& programa, const QStringList& argumentos,
                      const QString& pastaDeTrabalho, qint64* idProcesso) {
    std::vector<std::wstring> args;
    for (const QString& argumento : argumentos)
        args.push_back(largo(argumento));
    unsigned long id = 0;
    const bool iniciado = win::iniciaPeloShell(largo(programa), win::juntaArgumentos(args),
                                               largo(pastaDeTrabalho), &id);
    if (idProcesso)
        *idProcesso = iniciado ? static_cast<qint64>(id) : 0;
    return iniciado;
}

bool processoEmExecucao(qint64 idProcesso) {
    return idProcesso > 0 && win::processoEmExecucao(static_cast<unsigned long>(idProcesso));
}

std::optional<int> executaEEspera(const QString& linhaDeComando) {
    if (linhaDeComando.trimmed().isEmpty())
        return std::nullopt;
    const auto codigo = win::executaEEspera(largo(linhaDeComando), {});
    if (!codigo)
        return std::nullopt;
    // Exit codes are 32-bit words; NTSTATUS codes such as 0xC0000005 come
    // out negative, as on the command line.
    return static_cast<int>(*codigo);
}

bool temInternet() {
    if (internetDeTeste)
        return *internetDeTeste;
    DWORD estado = 0;
    return InternetGetConnectedState(&estado, 0) != FALSE;
}

void defineInternetParaTeste(std::optional<bool> estado) {
    internetDeTeste = estado;
}

QString versaoExecutavel(const QString& caminhoSistema) {
    return QString::fromStdWString(win::versaoDoExecutavel(largo(caminhoSistema)));
}

QFunctionPointer funcaoDeBibliotecaCarregada(const QStringList& nomes, const char* funcao) {
    for (const QString& nome : nomes) {
        // The module already in the process, if any; its count is not raised.
        const HMODULE modulo = ::GetModuleHandleW(reinterpret_cast<LPCWSTR>(nome.utf16()));
        if (!modulo)
            continue;
        if (const FARPROC endereco = ::GetProcAddress(modulo, funcao))
            return reinterpret_cast<QFunctionPointer>(endereco);
    }
    return nullptr;
}

// Windows ends a program through its windows and the task manager; the
// client library does not stand in the way there.
void obedeceTermino() {}

} // namespace tavik::plataforma
