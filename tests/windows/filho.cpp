// The child program of the Windows platform tests. What it received goes
// into the file named by TAVIK_FILHO_SAIDA, so that nothing of the test
// depends on console pipes:
//   filho args ...        each argument as CommandLineToArgvW reads the
//                         command line: a 32-bit length, then UTF-16 units
//   filho pasta           the working folder
//   filho sai N           ends with exit code N (decimal, 32 bits)
//   filho instancia NOME  exit code 10 when it is the first holder of the
//                         single-instance name, 11 otherwise
#include "platform/win/instancia.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

namespace {

void escreve(const std::vector<std::wstring>& itens) {
    wchar_t caminho[MAX_PATH];
    if (!GetEnvironmentVariableW(L"TAVIK_FILHO_SAIDA", caminho, MAX_PATH))
        ExitProcess(90);
    std::ofstream saida(caminho, std::ios::binary);
    for (const std::wstring& item : itens) {
        const auto tamanho = static_cast<std::uint32_t>(item.size());
        saida.write(reinterpret_cast<const char*>(&tamanho), sizeof tamanho);
        saida.write(reinterpret_cast<const char*>(item.data()),
                    static_cast<std::streamsize>(item.size() * sizeof(wchar_t)));
    }
    if (!saida)
        ExitProcess(91);
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 92;
    const std::wstring modo = argv[1];
    if (modo == L"args") {
        escreve(std::vector<std::wstring>(argv + 2, argv + argc));
        return 0;
    }
    if (modo == L"pasta") {
        wchar_t pasta[MAX_PATH];
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, pasta);
        escreve({std::wstring(pasta, n)});
        return 0;
    }
    if (modo == L"sai" && argc == 3)
        ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)));
    if (modo == L"instancia" && argc == 3) {
        const tavik::plataforma::win::MutexInstancia instancia(argv[2]);
        return instancia.primeira() ? 10 : 11;
    }
    return 93;
}
