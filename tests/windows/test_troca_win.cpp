// The Windows replacement of a file by a new one, killed at each of its
// steps in a real child process, then repaired as the next start repairs
// it: the destination is whole, old or new, at every kill point, and a move
// back that fails says where the files were left.
#include "platform/troca.h"
#include "platform/win/linhacomando.h"
#include "platform/win/processo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <windows.h>

using namespace tavik::plataforma;
using namespace tavik::plataforma::win;

namespace {

constexpr char Velho[] = "programa antigo";
constexpr char Novo[] = "programa novo, maior que o antigo";
constexpr char Ausente[] = "(ausente)";

std::wstring filhoDaTroca() {
    wchar_t caminho[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, caminho, MAX_PATH);
    const std::wstring texto(caminho, n);
    return texto.substr(0, texto.find_last_of(L'\\') + 1) + L"filho.exe";
}

void grava(const std::wstring& caminho, const std::string& conteudo) {
    std::ofstream(caminho.c_str(), std::ios::binary | std::ios::trunc) << conteudo;
}

// The file's bytes, or Ausente when there is none.
std::string le(const std::wstring& caminho) {
    std::ifstream arquivo(caminho.c_str(), std::ios::binary);
    if (!arquivo)
        return Ausente;
    return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

// A folder with an old Caixa.exe and its complete replacement beside it.
class PastaDaTroca {
public:
    explicit PastaDaTroca(const std::wstring& nome) {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        pasta = std::wstring(base) + L"tavik-troca-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + nome;
        CreateDirectoryW(pasta.c_str(), nullptr);
        grava(destino(), Velho);
        grava(novo(), Novo);
    }
    ~PastaDaTroca() {
        for (const std::wstring& arquivo : {destino(), novo(), backup(), nota()})
            DeleteFileW(arquivo.c_str());
        RemoveDirectoryW(destino().c_str());
        RemoveDirectoryW(pasta.c_str());
    }
    std::wstring destino() const { return pasta + L"\\Caixa.exe"; }
    std::wstring novo() const { return pasta + L"\\Caixa.exe.tranzel.parcial"; }
    std::wstring backup() const { return pasta + L"\\Caixa_bkp20251210143005.exe"; }
    std::wstring nota() const { return pasta + L"\\Caixa.exe.tranzel.troca"; }
    bool existe(const std::wstring& arquivo) const {
        return GetFileAttributesW(arquivo.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::wstring pasta;
};

struct PontoDeMorte {
    const wchar_t* etapa;
    bool refeita;                // ReplaceFileW refused: rename, then move in
    const char* destinoAoMorrer; // what the kill leaves at the destination
    const char* destinoReparado; // and what the repair leaves there
    TrocaReparada::Resultado resultado;
};

void PrintTo(const PontoDeMorte& p, std::ostream* saida) {
    *saida << std::string(p.etapa, p.etapa + wcslen(p.etapa))
           << (p.refeita ? " (renomeando)" : " (ReplaceFileW)");
}

class MorteNaTroca : public ::testing::TestWithParam<PontoDeMorte> {};

} // namespace

// The child is killed at the step; the note is there from before the first
// move; the repair then leaves the destination whole and the note gone.
TEST_P(MorteNaTroca, TheRepairLeavesTheDestinationWhole) {
    const PontoDeMorte& p = GetParam();
    PastaDaTroca pasta(std::wstring(p.etapa) + (p.refeita ? L"-r" : L"-s"));
    std::vector<std::wstring> argumentos = {L"troca", pasta.pasta, p.etapa};
    if (p.refeita)
        argumentos.push_back(L"refeita");
    const auto codigo = executaEEspera(linhaDeComando(filhoDaTroca(), argumentos), {});
    ASSERT_TRUE(codigo.has_value());
    ASSERT_EQ(*codigo, 77u) << "the child was not killed at the step";

    EXPECT_EQ(le(pasta.destino()), p.destinoAoMorrer);
    EXPECT_TRUE(pasta.existe(pasta.nota())) << "no note from before the first move";

    const std::vector<TrocaReparada> reparadas = reparaTrocasNaPasta(pasta.pasta);
    ASSERT_EQ(reparadas.size(), 1u);
    EXPECT_EQ(reparadas[0].destino, pasta.destino());
    EXPECT_EQ(reparadas[0].resultado, p.resultado) << reparadas[0].relato;
    EXPECT_EQ(le(pasta.destino()), p.destinoReparado);
    EXPECT_FALSE(pasta.existe(pasta.nota()));
    if (le(pasta.destino()) == Novo) {
        EXPECT_EQ(le(pasta.backup()), Velho) << "the old program is kept as the backup";
        EXPECT_FALSE(pasta.existe(pasta.novo()));
    } else {
        EXPECT_EQ(le(pasta.novo()), Novo) << "the complete new file stays for the next run";
        EXPECT_FALSE(pasta.existe(pasta.backup()));
    }
    EXPECT_TRUE(reparaTrocasNaPasta(pasta.pasta).empty()) << "a second repair finds nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Etapas, MorteNaTroca,
    ::testing::Values(
        PontoDeMorte{L"AntesDaTroca", false, Velho, Velho, TrocaReparada::Resultado::JaInteira},
        PontoDeMorte{L"BackupFeito", false, Novo, Novo, TrocaReparada::Resultado::JaInteira},
        PontoDeMorte{L"DepoisDaTroca", false, Novo, Novo, TrocaReparada::Resultado::JaInteira},
        PontoDeMorte{L"AntesDaTroca", true, Velho, Velho, TrocaReparada::Resultado::JaInteira},
        // The gap: the old program under its backup name, no destination.
        PontoDeMorte{L"BackupFeito", true, Ausente, Novo, TrocaReparada::Resultado::Concluida},
        PontoDeMorte{L"DepoisDaTroca", true, Novo, Novo, TrocaReparada::Resultado::JaInteira}),
    [](const auto& info) {
        const std::wstring etapa = info.param.etapa;
        return std::string(etapa.begin(), etapa.end()) +
               (info.param.refeita ? "Renomeando" : "ReplaceFileW");
    });

// Without a kill, both ways end with the new file in place, the old one as
// the backup and no note.
TEST(TrocaWin, BothWaysLeaveTheNewFileTheBackupAndNoNote) {
    for (const bool refeita : {false, true}) {
        SCOPED_TRACE(refeita ? "renaming" : "ReplaceFileW");
        PastaDaTroca pasta(refeita ? L"inteira-r" : L"inteira-s");
        std::vector<std::wstring> argumentos = {L"troca", pasta.pasta, L"nenhuma"};
        if (refeita)
            argumentos.push_back(L"refeita");
        const auto codigo = executaEEspera(linhaDeComando(filhoDaTroca(), argumentos), {});
        ASSERT_TRUE(codigo.has_value());
        EXPECT_EQ(*codigo, 0u);
        EXPECT_EQ(le(pasta.destino()), Novo);
        EXPECT_EQ(le(pasta.backup()), Velho);
        EXPECT_FALSE(pasta.existe(pasta.novo()));
        EXPECT_FALSE(pasta.existe(pasta.nota()));
    }
}

namespace {

// Runs the replacement in this process along the renaming way (ReplaceFileW
// refused by a handle on the new file), with `depoisDoBackup` run once the
// old file is under its backup name.
bool trocaRenomeando(const PastaDaTroca& pasta, std::string* erro,
                     const std::function<void()>& depoisDoBackup) {
    const HANDLE segura =
        CreateFileW(pasta.novo().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(segura, INVALID_HANDLE_VALUE);
    const bool feito = trocaArquivo(pasta.novo(), pasta.destino(), pasta.backup(), erro, nullptr,
                                    [&](EtapaTroca e) {
                                        if (e == EtapaTroca::BackupFeito)
                                            depoisDoBackup();
                                    });
    CloseHandle(segura);
    return feito;
}

} // namespace

// The new file cannot take the destination's place (it went away): the old
// file is moved back, checked, and no note stays.
TEST(TrocaWin, AFailedMoveInPutsTheOldFileBack) {
    PastaDaTroca pasta(L"volta");
    const std::wstring fora = pasta.pasta + L"\\fora.bin";
    std::string erro;
    EXPECT_FALSE(trocaRenomeando(pasta, &erro, [&] {
        ASSERT_EQ(le(pasta.destino()), Ausente) << "not the renaming way";
        ASSERT_TRUE(MoveFileW(pasta.novo().c_str(), fora.c_str()));
    }));
    EXPECT_FALSE(erro.empty());
    EXPECT_EQ(le(pasta.destino()), Velho);
    EXPECT_FALSE(pasta.existe(pasta.backup()));
    EXPECT_FALSE(pasta.existe(pasta.nota()));
    DeleteFileW(fora.c_str());
}

// Neither the new file nor the old one can take the destination's place (a
// folder took it): the failure names where each file is, the note stays,
// and the next start's repair finishes the work once the way is clear.
TEST(TrocaWin, AFailedMoveBackSaysWhereTheFilesAreAndTheRepairFinishes) {
    PastaDaTroca pasta(L"presa");
    std::string erro;
    EXPECT_FALSE(trocaRenomeando(
        pasta, &erro, [&] { ASSERT_TRUE(CreateDirectoryW(pasta.destino().c_str(), nullptr)); }));
    EXPECT_NE(erro.find(utf8(pasta.backup())), std::string::npos) << erro;
    EXPECT_NE(erro.find(utf8(pasta.novo())), std::string::npos) << erro;
    EXPECT_EQ(le(pasta.backup()), Velho);
    EXPECT_EQ(le(pasta.novo()), Novo);
    ASSERT_TRUE(pasta.existe(pasta.nota()));

    ASSERT_TRUE(RemoveDirectoryW(pasta.destino().c_str()));
    const std::optional<TrocaReparada> r = reparaTroca(pasta.destino());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->resultado, TrocaReparada::Resultado::Concluida) << r->relato;
    EXPECT_EQ(le(pasta.destino()), Novo);
    EXPECT_EQ(le(pasta.backup()), Velho);
    EXPECT_FALSE(pasta.existe(pasta.nota()));
}
