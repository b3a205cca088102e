// The Qt-free Windows code of the platform layer, run under wine (or on
// Windows): command lines read back by a real child, exit codes, working
// folders, version resources, the single-instance mutex and its channel.
#include "pe/leitorpe.h"
#include "platform/win/instancia.h"
#include "platform/win/linhacomando.h"
#include "platform/win/processo.h"
#include "platform/win/versao.h"
#include "shared/pe_construtor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using namespace tavik::plataforma::win;

namespace {

std::wstring pastaDoTeste() {
    wchar_t caminho[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, caminho, MAX_PATH);
    std::wstring texto(caminho, n);
    return texto.substr(0, texto.find_last_of(L'\\') + 1);
}

const std::wstring& filho() {
    static const std::wstring caminho = pastaDoTeste() + L"filho.exe";
    return caminho;
}

// A folder of its own under the temporary folder, emptied of the child's
// output before each use.
class Temporaria {
public:
    explicit Temporaria(const std::wstring& nome) {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        pasta = std::wstring(base) + L"tavik-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                nome + L"\\";
        CreateDirectoryW(pasta.c_str(), nullptr);
        saida = pasta + L"saida.bin";
        SetEnvironmentVariableW(L"TAVIK_FILHO_SAIDA", saida.c_str());
    }
    ~Temporaria() {
        DeleteFileW(saida.c_str());
        RemoveDirectoryW(pasta.c_str());
    }
    std::wstring pasta;
    std::wstring saida;
};

std::vector<std::wstring> leSaida(const std::wstring& caminho) {
    std::ifstream arquivo(caminho.c_str(), std::ios::binary);
    std::vector<std::wstring> itens;
    std::uint32_t tamanho = 0;
    while (arquivo.read(reinterpret_cast<char*>(&tamanho), sizeof tamanho)) {
        std::wstring item(tamanho, L'\0');
        arquivo.read(reinterpret_cast<char*>(item.data()),
                     static_cast<std::streamsize>(tamanho * sizeof(wchar_t)));
        itens.push_back(item);
    }
    return itens;
}

// After a start through the shell, which does not wait: the child's file
// once the child has closed it (an open without sharing fails before).
std::vector<std::wstring> esperaSaida(const std::wstring& caminho) {
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const HANDLE h =
            CreateFileW(caminho.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return leSaida(caminho);
        }
    }
    return {};
}

std::vector<std::wstring> com(const wchar_t* modo, std::vector<std::wstring> argumentos) {
    argumentos.insert(argumentos.begin(), modo);
    return argumentos;
}

std::string utf8(const std::wstring& texto) {
    std::string saida(texto.size() * 4 + 1, '\0');
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, texto.c_str(), static_cast<int>(texto.size()), saida.data(),
                            static_cast<int>(saida.size()), nullptr, nullptr);
    saida.resize(n > 0 ? n : 0);
    return saida;
}

// Argument lists that a plain "wrap in quotes" gets wrong, and some that it
// gets right.
const std::vector<std::vector<std::wstring>> listasDeArgumentos = {
    {L"CAIXA01"},
    {L"C:\\Tavik\\", L"outro"},
    {L"diz \"oi\""},
    {L"\"", L"\\", L"\\\\"},
    {L"a\\\\\"b", L"a\\b c\\\\"},
    {L"com brancos", L"\tcom tab", L" "},
    {L"", L"depois do vazio", L""},
    {L"Ação São João", L"çãõé€"},
    {L"\\\\servidor\\pasta com branco\\", L"-N"},
    {L"\"\"", L"x\"\"y"},
};

TEST(LinhaDeComando, TheChildReceivesEachArgumentAsGiven) {
    for (const auto& argumentos : listasDeArgumentos) {
        const std::wstring linha = linhaDeComando(filho(), com(L"args", argumentos));
        SCOPED_TRACE(utf8(linha));
        Temporaria tmp(L"args");
        unsigned long erro = 0;
        const auto codigo = executaEEspera(linha, {}, &erro);
        ASSERT_TRUE(codigo.has_value()) << "error " << erro;
        ASSERT_EQ(*codigo, 0u);
        EXPECT_EQ(leSaida(tmp.saida), argumentos);
    }
}

TEST(LinhaDeComando, ThroughTheShellTheArgumentsArriveTheSame) {
    for (const auto& argumentos : listasDeArgumentos) {
        const std::wstring parametros = juntaArgumentos(com(L"args", argumentos));
        SCOPED_TRACE(utf8(parametros));
        Temporaria tmp(L"shell");
        ASSERT_TRUE(iniciaPeloShell(filho(), parametros, {}));
        EXPECT_EQ(esperaSaida(tmp.saida), argumentos);
    }
}

// The caller follows a program started through the shell by its id: running
// while it works, not once it has ended.
TEST(IniciaPeloShell, GivesTheIdOfAProcessThatCanBeFollowed) {
    unsigned long id = 0;
    ASSERT_TRUE(iniciaPeloShell(filho(), juntaArgumentos({L"sai", L"3"}), {}, &id));
    ASSERT_NE(id, 0u);
    for (int i = 0; i < 200 && processoEmExecucao(id); ++i)
        Sleep(50);
    EXPECT_FALSE(processoEmExecucao(id));
    EXPECT_TRUE(processoEmExecucao(GetCurrentProcessId()));
}

TEST(LinhaDeComando, QuotesOnlyWhenNeeded) {
    EXPECT_EQ(citaArgumento(L"CAIXA01"), L"CAIXA01");
    EXPECT_EQ(citaArgumento(L"C:\\Tavik\\"), L"C:\\Tavik\\");
    EXPECT_EQ(citaArgumento(L""), L"\"\"");
    EXPECT_EQ(citaArgumento(L"C:\\Ta vik\\"), L"\"C:\\Ta vik\\\\\"");
    EXPECT_EQ(citaArgumento(L"diz \"oi\""), L"\"diz \\\"oi\\\"\"");
}

TEST(ExecutaEEspera, AnswersTheExitCode) {
    for (const unsigned long codigo : {0ul, 1ul, 2ul, 255ul, 256ul, 0xC0000005ul}) {
        SCOPED_TRACE(codigo);
        const auto resultado =
            executaEEspera(linhaDeComando(filho(), {L"sai", std::to_wstring(codigo)}), {});
        ASSERT_TRUE(resultado.has_value());
        EXPECT_EQ(*resultado, codigo);
    }
}

TEST(ExecutaEEspera, AMissingProgramIsAFailureNotACode) {
    unsigned long erro = 0;
    EXPECT_FALSE(
        executaEEspera(linhaDeComando(L"C:\\nao\\existe\\programa.exe", {L"-N", L"x"}), {}, &erro)
            .has_value());
    EXPECT_TRUE(erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND) << erro;
    EXPECT_FALSE(executaEEspera(L"", {}).has_value());
    EXPECT_FALSE(iniciaPeloShell(L"C:\\nao\\existe\\programa.exe", L"", {}));
}

TEST(ExecutaEEspera, AMissingWorkingFolderIsAFailure) {
    EXPECT_FALSE(
        executaEEspera(linhaDeComando(filho(), {L"sai", L"0"}), L"C:\\nao\\existe\\").has_value());
}

TEST(ExecutaEEspera, RunsInAWorkingFolderWithBlanksAndAccents) {
    Temporaria tmp(L"pasta");
    const std::wstring pasta = tmp.pasta + L"Pasta de Configuração ção";
    ASSERT_TRUE(CreateDirectoryW(pasta.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const auto codigo = executaEEspera(linhaDeComando(filho(), {L"pasta"}), pasta);
    ASSERT_TRUE(codigo.has_value());
    EXPECT_EQ(*codigo, 0u);
    const auto recebido = leSaida(tmp.saida);
    RemoveDirectoryW(pasta.c_str());
    ASSERT_EQ(recebido.size(), 1u);
    EXPECT_EQ(CompareStringOrdinal(recebido[0].c_str(), -1, pasta.c_str(), -1, TRUE), CSTR_EQUAL)
        << utf8(recebido[0]);
}

// A program installed under a folder with blanks and accents ("Arquivos de
// Programas", "Configuração"), started both ways, in such a folder.
TEST(ExecutaEEspera, StartsAProgramWhosePathHasBlanksAndAccents) {
    Temporaria tmp(L"programa");
    const std::wstring pasta = tmp.pasta + L"Arquivos de Programas ção";
    const std::wstring programa = pasta + L"\\filho com branco.exe";
    // wine reuses process ids: a folder of an earlier run may be there.
    ASSERT_TRUE(CreateDirectoryW(pasta.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CopyFileW(filho().c_str(), programa.c_str(), FALSE));
    const std::vector<std::wstring> argumentos = {L"C:\\Tavik\\", L"diz \"oi\""};

    const auto codigo = executaEEspera(linhaDeComando(programa, com(L"args", argumentos)), pasta);
    ASSERT_TRUE(codigo.has_value());
    EXPECT_EQ(*codigo, 0u);
    EXPECT_EQ(leSaida(tmp.saida), argumentos);
    DeleteFileW(tmp.saida.c_str());

    ASSERT_TRUE(iniciaPeloShell(programa, juntaArgumentos(com(L"pasta", {})), pasta));
    const auto recebido = esperaSaida(tmp.saida);
    ASSERT_EQ(recebido.size(), 1u);
    EXPECT_EQ(CompareStringOrdinal(recebido[0].c_str(), -1, pasta.c_str(), -1, TRUE), CSTR_EQUAL)
        << utf8(recebido[0]);
    // The child may still be ending, in that folder, after its file is
    // written.
    for (int i = 0; i < 100; ++i) {
        DeleteFileW(programa.c_str());
        if (RemoveDirectoryW(pasta.c_str()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The children carry the resource scripts the programs are built with: the
// one of Tranzel and TavikScript, and Novarel's own.
TEST(Versao, ReadsTheVersionOfTheProjectsOwnResources) {
    for (const std::wstring& programa : {filho(), pastaDoTeste() + L"filho_novarel.exe"}) {
        SCOPED_TRACE(utf8(programa));
        EXPECT_EQ(versaoDoExecutavel(programa), TAVIK_VERSAO_ESPERADA);
        const HMODULE modulo = LoadLibraryExW(programa.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(modulo, nullptr);
        const HRSRC manifesto = FindResourceW(modulo, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(manifesto, nullptr) << "no application manifest";
        const std::string texto(
            static_cast<const char*>(LockResource(LoadResource(modulo, manifesto))),
            SizeofResource(modulo, manifesto));
        for (const char* trecho : {"level=\"asInvoker\"", "Microsoft.Windows.Common-Controls",
                                   "version=\"6.0.0.0\"", "PerMonitorV2"})
            EXPECT_NE(texto.find(trecho), std::string::npos) << trecho;
        EXPECT_NE(FindResourceW(modulo, L"IDI_ICON1", MAKEINTRESOURCEW(14)), nullptr) << "no icon";
        FreeLibrary(modulo);
    }
}

TEST(Versao, EmptyWithoutAUsableVersionResource) {
    // The test program itself has no version resource.
    wchar_t proprio[MAX_PATH];
    GetModuleFileNameW(nullptr, proprio, MAX_PATH);
    EXPECT_EQ(versaoDoExecutavel(proprio), L"");
    EXPECT_EQ(versaoDoExecutavel(L"C:\\nao\\existe.exe"), L"");

    // A fixed block whose signature is wrong is no version at all.
    Temporaria tmp(L"pe");
    for (const std::uint32_t assinatura : {0xFEEF04BDu, 0u, 0xFEEF04BCu}) {
        SCOPED_TRACE(assinatura);
        tavik::teste::OpcoesPe opcoes;
        opcoes.pe32mais = true;
        opcoes.versao = {3, 14, 15, 92};
        opcoes.assinatura = assinatura;
        const auto imagem = tavik::teste::construirPe(opcoes);
        const std::wstring caminho = tmp.pasta + L"imagem.exe";
        {
            std::ofstream arquivo(caminho.c_str(), std::ios::binary);
            arquivo.write(reinterpret_cast<const char*>(imagem.bytes.data()),
                          static_cast<std::streamsize>(imagem.bytes.size()));
        }
        EXPECT_EQ(versaoDoExecutavel(caminho), assinatura == 0xFEEF04BDu ? L"3.14.15.92" : L"");
        DeleteFileW(caminho.c_str());
    }
}

// The executables and libraries of the system: under wine its own PE
// files (the system folder holds stubs there), on Windows System32.
std::wstring pastaDoSistema() {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return L"Z:\\usr\\lib\\x86_64-linux-gnu\\wine\\x86_64-windows\\";
    wchar_t pasta[MAX_PATH];
    const UINT n = GetSystemDirectoryW(pasta, MAX_PATH);
    return std::wstring(pasta, n) + L"\\";
}

// The reader used on other systems answers what Windows' own reader
// answers, on the system's executables and libraries.
TEST(Versao, ThePeReaderAgreesWithGetFileVersionInfoW) {
    const std::wstring pasta = pastaDoSistema();
    WIN32_FIND_DATAW achado;
    const HANDLE busca = FindFirstFileW((pasta + L"*").c_str(), &achado);
    ASSERT_NE(busca, INVALID_HANDLE_VALUE);
    int arquivos = 0, comVersao = 0;
    do {
        const std::wstring nome = achado.cFileName;
        if (achado.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring caminho = pasta + nome;
        const std::wstring sistema = versaoDoExecutavel(caminho);
        const std::string nosso = tavik::pe::versaoDoArquivo(utf8(caminho));
        EXPECT_EQ(utf8(sistema), nosso) << utf8(nome);
        ++arquivos;
        comVersao += !sistema.empty();
    } while (FindNextFileW(busca, &achado));
    FindClose(busca);
    std::printf("%d files, %d with a version resource\n", arquivos, comVersao);
    EXPECT_GT(arquivos, 300);
    EXPECT_GT(comVersao, 150);
}

TEST(Instancia, ASecondProcessIsNotTheFirst) {
    const std::wstring nome = L"TavikTeste" + std::to_wstring(GetCurrentProcessId());
    const std::wstring outro = linhaDeComando(filho(), {L"instancia", nome});
    {
        const MutexInstancia primeira(nome);
        ASSERT_TRUE(primeira.primeira());
        EXPECT_EQ(executaEEspera(outro, {}), 11u);
        EXPECT_FALSE(MutexInstancia(nome).primeira());
    }
    // Once the first copy has ended the name is free again.
    EXPECT_EQ(executaEEspera(outro, {}), 10u);
}

TEST(Instancia, AMutexThatCannotBeOpenedMeansAnotherCopyRuns) {
    // Another kind of object under the name: CreateMutexW gives no handle,
    // as it does when an elevated copy denies access to its mutex.
    const std::wstring nome = L"TavikEvento" + std::to_wstring(GetCurrentProcessId());
    const HANDLE evento = CreateEventW(nullptr, FALSE, FALSE, (L"Local\\" + nome).c_str());
    ASSERT_NE(evento, nullptr);
    EXPECT_FALSE(MutexInstancia(nome).primeira());
    EXPECT_EQ(executaEEspera(linhaDeComando(filho(), {L"instancia", nome}), {}), 11u);
    CloseHandle(evento);
}

TEST(Instancia, TheChannelBelongsToTheSession) {
    DWORD sessao = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &sessao));
    EXPECT_EQ(nomeDoCanal(L"Novarel"), L"tavik-Novarel-s" + std::to_wstring(sessao));
    EXPECT_NE(nomeDoCanal(L"Novarel"), nomeDoCanal(L"Tranzel"));
}

TEST(Instancia, TheStartingCopyFindsTheRunningOneBehindThePipe) {
    const std::wstring pipe =
        L"\\\\.\\pipe\\" + nomeDoCanal(L"Teste" + std::to_wstring(GetCurrentProcessId()));
    const HANDLE servidor =
        CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
    ASSERT_NE(servidor, INVALID_HANDLE_VALUE);
    const HANDLE cliente = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(cliente, INVALID_HANDLE_VALUE);
    ULONG processo = 0;
    EXPECT_TRUE(GetNamedPipeServerProcessId(cliente, &processo));
    EXPECT_EQ(processo, GetCurrentProcessId());
    // Whether the system grants the foreground depends on who is in front;
    // a handle that is no pipe must fail either way.
    EXPECT_FALSE(permiteTrazerAFrente(GetCurrentProcess()));
    CloseHandle(cliente);
    CloseHandle(servidor);
}

} // namespace
