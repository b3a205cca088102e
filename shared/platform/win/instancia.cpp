/*
 * Runs the single-instance check on Windows. A session-local named mutex decides which copy is
 * first, and a later copy reaches the first one through a per-session pipe name or a window title,
 * then lets it come to the front.
 */
#include "platform/win/instancia.h"

#include <windows.h>

namespace tavik::plataforma::win {

MutexInstancia::MutexInstancia(const std::wstring& nome) {
    const std::wstring local = L"Local\\" + nome;
    mutex = CreateMutexW(nullptr, FALSE, local.c_str());
    // GetLastError must be read right after CreateMutexW. An existing name still yields a handle,
    // which the destructor closes, but dono stays false.
    dono = mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

MutexInstancia::~MutexInstancia() {
    if (mutex)
        CloseHandle(static_cast<HANDLE>(mutex));
}

std::wstring nomeDoCanal(const std::wstring& nome) {
    DWORD sessao = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &sessao))
        sessao = 0;
    return L"tavik-" + nome + L"-s" + std::to_wstring(sessao);
}

bool permiteTrazerAFrente(void* pipe) {
    ULONG servidor = 0;
    if (!GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &servidor))
        return false;
    return AllowSetForegroundWindow(servidor) != FALSE;
}

bool trazJanelaAFrente(const std::wstring& titulo) {
    HWND janela = FindWindowW(nullptr, titulo.c_str());
    if (!janela)
        return false;
    if (IsIconic(janela))
        ShowWindow(janela, SW_RESTORE);
    SetForegroundWindow(janela);
    return true;
}

} // namespace tavik::plataforma::win
