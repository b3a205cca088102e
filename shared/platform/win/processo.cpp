/*
 * Starts Windows processes two ways and checks whether one still runs. executaEEspera creates a
 * process from a full command line and blocks for its exit code. iniciaPeloShell starts a program
 * through the shell without waiting and reports its id, which processoEmExecucao can poll later.
 * Alca closes each handle when it leaves scope.
 */
#include "platform/win/processo.h"

#include <vector>

// windows.h first: the other system headers need its definitions.
#include <windows.h>

#include <shellapi.h>

namespace tavik::plataforma::win {

namespace {

class Alca {
public:
    explicit Alca(HANDLE h) : h(h) {}
    ~Alca() {
        if (h)
            CloseHandle(h);
    }
    Alca(const Alca&) = delete;
    Alca& operator=(const Alca&) = delete;
    HANDLE get() const { return h; }

private:
    HANDLE h;
};

// Reads GetLastError before any other call can overwrite it; the result is always empty.
std::optional<unsigned long> falha(unsigned long* erro) {
    if (erro)
        *erro = GetLastError();
    return std::nullopt;
}

} // namespace

std::optional<unsigned long> executaEEspera(const std::wstring& linha, const std::wstring& pasta,
                                            unsigned long* erro) {
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> mutavel(linha.begin(), linha.end());
    // The terminating null is needed because CreateProcessW reads a C string.
    mutavel.push_back(L'\0');
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    inicio.dwFlags = STARTF_USESHOWWINDOW;
    inicio.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, mutavel.data(), nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        pasta.empty() ? nullptr : pasta.c_str(), &inicio, &info))
        return falha(erro);
    // Both handles are wrapped at once, so every return below closes them.
    const Alca processo(info.hProcess);
    const Alca linhaDeExecucao(info.hThread);
    if (WaitForSingleObject(processo.get(), INFINITE) != WAIT_OBJECT_0)
        return falha(erro);
    DWORD codigo = 0;
    if (!GetExitCodeProcess(processo.get(), &codigo))
        return falha(erro);
    return codigo;
}

bool iniciaPeloShell(const std::wstring& programa, const std::wstring& parametros,
                     const std::wstring& pasta, unsigned long* idProcesso) {
    SHELLEXECUTEINFOW execucao{};
    execucao.cbSize = sizeof(execucao);
    // The process handle gives the id by which the caller follows it.
    execucao.fMask = SEE_MASK_NOCLOSEPROCESS;
    execucao.lpVerb = L"open";
    execucao.lpFile = programa.c_str();
    execucao.lpParameters = parametros.empty() ? nullptr : parametros.c_str();
    execucao.lpDirectory = pasta.empty() ? nullptr : pasta.c_str();
    execucao.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execucao))
        return false;
    if (idProcesso)
        *idProcesso = execucao.hProcess ? GetProcessId(execucao.hProcess) : 0;
    if (execucao.hProcess)
        CloseHandle(execucao.hProcess);
    return true;
}

bool processoEmExecucao(unsigned long idProcesso) {
    HANDLE processo = OpenProcess(SYNCHRONIZE, FALSE, idProcesso);
    if (!processo)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A zero timeout only polls: WAIT_TIMEOUT means the process is unsignaled, so still running.
    const bool ativo = WaitForSingleObject(processo, 0) == WAIT_TIMEOUT;
    CloseHandle(processo);
    return ativo;
}

} // namespace tavik::plataforma::win
