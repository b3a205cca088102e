#include "platform/plataforma.h"

#include <QDir>

#include <memory>
#include <shellapi.h>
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
    QString parametros;
    for (const QString& argumento : argumentos) {
        if (!parametros.isEmpty())
            parametros += QLatin1Char(' ');
        parametros += QLatin1Char('"') + argumento + QLatin1Char('"');
    }
    const std::wstring arquivo = largo(programa);
    const std::wstring args = largo(parametros);
    const std::wstring pasta = largo(pastaDeTrabalho);
    SHELLEXECUTEINFOW execucao{};
    execucao.cbSize = sizeof(execucao);
    // The process handle gives the id by which the caller follows it.
    execucao.fMask = SEE_MASK_NOCLOSEPROCESS;
    execucao.lpVerb = L"open";
    execucao.lpFile = arquivo.c_str();
    execucao.lpParameters = args.c_str();
    execucao.lpDirectory = pasta.empty() ? nullptr : pasta.c_str();
    execucao.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execucao))
        return false;
    if (idProcesso)
        *idProcesso = execucao.hProcess ? static_cast<qint64>(GetProcessId(execucao.hProcess)) : 0;
    if (execucao.hProcess)
        CloseHandle(execucao.hProcess);
    return true;
}

bool processoEmExecucao(qint64 idProcesso) {
    if (idProcesso <= 0)
        return false;
    HANDLE processo = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(idProcesso));
    if (!processo)
        // Another user's process of that id is still a running one.
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool ativo = WaitForSingleObject(processo, 0) == WAIT_TIMEOUT;
    CloseHandle(processo);
    return ativo;
}

std::optional<int> executaEEspera(const QString& linhaDeComando) {
    std::wstring linha = largo(linhaDeComando);
    std::vector<wchar_t> mutavel(linha.begin(), linha.end());
    mutavel.push_back(L'\0');
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    inicio.dwFlags = STARTF_USESHOWWINDOW;
    inicio.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(nullptr, mutavel.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &inicio, &processo))
        return std::nullopt;
    WaitForSingleObject(processo.hProcess, INFINITE);
    DWORD codigo = 0;
    GetExitCodeProcess(processo.hProcess, &codigo);
    CloseHandle(processo.hProcess);
    CloseHandle(processo.hThread);
    return static_cast<int>(codigo);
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
    const std::wstring caminho = largo(caminhoSistema);
    DWORD descarte = 0;
    const DWORD tamanho = GetFileVersionInfoSizeW(caminho.c_str(), &descarte);
    if (tamanho == 0)
        return {};
    std::vector<unsigned char> dados(tamanho);
    if (!GetFileVersionInfoW(caminho.c_str(), 0, tamanho, dados.data()))
        return {};
    VS_FIXEDFILEINFO* fixa = nullptr;
    UINT tamanhoFixa = 0;
    if (!VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void**>(&fixa), &tamanhoFixa) ||
        fixa == nullptr)
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HIWORD(fixa->dwFileVersionMS))
        .arg(LOWORD(fixa->dwFileVersionMS))
        .arg(HIWORD(fixa->dwFileVersionLS))
        .arg(LOWORD(fixa->dwFileVersionLS));
}

} // namespace tavik::plataforma
