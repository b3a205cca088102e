// The child program of the Windows platform tests. What it received goes
// into the file named by TAVIK_FILHO_SAIDA, so that nothing of the test
// depends on console pipes:
//   filho args ...        each argument as CommandLineToArgvW reads the
//                         command line: a 32-bit length, then UTF-16 units
//   filho pasta           the working folder
//   filho sai N           ends with exit code N (decimal, 32 bits)
//   filho instancia NOME  exit code 10 when it is the first holder of the
//                         single-instance name, 11 otherwise
//   filho troca PASTA ETAPA [refeita]
//                         replaces PASTA\Caixa.exe by Caixa.exe.tranzel.parcial
//                         keeping Caixa_bkp20251210143005.exe, and is killed
//                         (exit code 77) at the step named ETAPA
//                         ("AntesDaTroca", "BackupFeito", "DepoisDaTroca",
//                         anything else: none); exit code 0 when the
//                         replacement worked, 1 when it failed. With
//                         "refeita", ReplaceFileW is refused and the old file
//                         is renamed away before the new one moves in.
#include "platform/troca.h"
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

const wchar_t* nomeDaEtapa(tavik::plataforma::EtapaTroca etapa) {
    using tavik::plataforma::EtapaTroca;
    switch (etapa) {
    case EtapaTroca::AntesDaTroca:
        return L"AntesDaTroca";
    case EtapaTroca::BackupFeito:
        return L"BackupFeito";
    case EtapaTroca::DepoisDaTroca:
        return L"DepoisDaTroca";
    }
    return L"";
}

int troca(const std::wstring& pasta, const std::wstring& etapa, bool refeita) {
    const std::wstring novo = pasta + L"\\Caixa.exe.tranzel.parcial";
    // A running program makes ReplaceFileW fail on Windows but not under
    // wine; a handle on the new file that does not share writing makes it
    // fail on both, and still lets the file be renamed.
    const HANDLE segura =
        refeita ? CreateFileW(novo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr)
                : INVALID_HANDLE_VALUE;
    if (refeita && segura == INVALID_HANDLE_VALUE)
        return 94;
    std::string erro;
    const bool feito = tavik::plataforma::trocaArquivo(
        novo, pasta + L"\\Caixa.exe", pasta + L"\\Caixa_bkp20251210143005.exe", &erro, nullptr,
        [&etapa](tavik::plataforma::EtapaTroca e) {
            // Nothing of this process runs after it, as after a kill.
            if (etapa == nomeDaEtapa(e))
                TerminateProcess(GetCurrentProcess(), 77);
        });
    return feito ? 0 : 1;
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
    if (modo == L"troca" && (argc == 4 || argc == 5))
        return troca(argv[2], argv[3], argc == 5 && std::wstring(argv[4]) == L"refeita");
    return 93;
}
