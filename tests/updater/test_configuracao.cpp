/*
 * Tests how EstadoNovarel reads its settings. It covers the defaults when no settings file exists,
 * the values read from the agent's parametros.ini and from the parametros.ini beside the
 * executable, and the script file paths derived from the executable's folder. It also covers the
 * operator login, what LimpaCampos resets, and the caption built from an executable's version. The
 * DriveTemporario fixture points TAVIK_DRIVE at a temporary folder for each test and restores the
 * earlier value afterwards, so the files the tests write through nativo stay inside that folder.
 */
#include "arquivos.h"
#include "core/estadonovarel.h"
#include "core/versaoprograma.h"
#include "ini/arquivoini.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::teste;

namespace {

// A throwaway current drive.
class DriveTemporario : public ::testing::Test {
protected:
    void SetUp() override {
        // qgetenv returns a null array when the variable is unset. TearDown relies on that to tell
        // "unset" from "set but empty" and restore exactly what was there.
        anterior = qgetenv("TAVIK_DRIVE");
        qputenv("TAVIK_DRIVE", QFile::encodeName(pasta.path()));
    }
    void TearDown() override {
        if (anterior.isNull())
            qunsetenv("TAVIK_DRIVE");
        else
            qputenv("TAVIK_DRIVE", anterior);
    }
    void escreve(const QString& sistema, const QString& secao, const QString& chave,
                 const QString& valor) {
        // Creates the parent folders first, so the ini file can be written even inside a fresh
        // temporary folder.
        QDir().mkpath(QFileInfo(nativo(sistema)).absolutePath());
        ASSERT_TRUE(ArquivoIni(nativo(sistema)).escreveTexto(secao, chave, valor));
    }
    QTemporaryDir pasta;
    QByteArray anterior;
};

using ConfiguracaoNovarel = DriveTemporario;
using VersaoDoPrograma = DriveTemporario;

// The agent's settings file, relative to the drive root. The second test reads PathPacotes and
// PathRetorno from it.
const QString kAgente =
    QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\parametros.ini");

} // namespace

// With neither settings file present, the fixed default tool paths and the default Firebird
// version apply. The package and return folders stay empty, and no operator login is configured.
TEST_F(ConfiguracaoNovarel, WithoutSettingsFilesTheDefaultsHold) {
    EstadoNovarel e;
    e.leConfiguracoes(QStringLiteral("D:\\Apps\\Novarel.exe"));
    EXPECT_EQ(e.IBEScriptExe,
              QStringLiteral("\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe"));
    EXPECT_EQ(e.FirebirdDll, QStringLiteral("\\Tavik_Sistemas\\DLL\\fbclient.dll"));
    EXPECT_EQ(e.FirebirdVersao, QStringLiteral("FB21"));
    EXPECT_TRUE(e.PathPacotes.isEmpty());
    EXPECT_TRUE(e.PathRetorno.isEmpty());
    EXPECT_FALSE(e.credenciais.configuradas());
}

// Two files are read: the agent's file, and the program's own parametros.ini, which sits in the
// folder of the executable passed to leConfiguracoes.
TEST_F(ConfiguracaoNovarel, ReadsBothSettingsFilesAndFixesTheScriptPaths) {
    // Blanks around a value, as a hand-edited file has them.
    gravaArquivo(nativo(kAgente), "[secao]\r\nPathPacotes=  C:\\Tranzel\\Pacotes\\ \r\n");
    // The section and key here differ in case from the raw [secao] and PathPacotes written above,
    // yet both values reach their fields. Sections and keys are therefore matched without regard
    // to case.
    escreve(kAgente, QStringLiteral("SECAO"), QStringLiteral("pathretorno"),
            QStringLiteral("C:\\Tranzel\\Retorno\\"));
    const QString proprio = QStringLiteral("D:\\Apps\\parametros.ini");
    escreve(proprio, QStringLiteral("SECAO"), QStringLiteral("ibescript"),
            QStringLiteral("E:\\Ferr\\IBEScript.exe"));
    escreve(proprio, QStringLiteral("SECAO"), QStringLiteral("firebirddll"),
            QStringLiteral("E:\\DLL\\fb.dll"));
    escreve(proprio, QStringLiteral("SECAO"), QStringLiteral("firebirdversao"),
            QStringLiteral("FB25"));

    EstadoNovarel e;
    e.leConfiguracoes(QStringLiteral("D:\\Apps\\Novarel.exe"));
    // The blanks around the value are trimmed, but the trailing backslash is kept.
    EXPECT_EQ(e.PathPacotes, QStringLiteral("C:\\Tranzel\\Pacotes\\"));
    EXPECT_EQ(e.PathRetorno, QStringLiteral("C:\\Tranzel\\Retorno\\"));
    EXPECT_EQ(e.IBEScriptExe, QStringLiteral("E:\\Ferr\\IBEScript.exe"));
    EXPECT_EQ(e.FirebirdDll, QStringLiteral("E:\\DLL\\fb.dll"));
    EXPECT_EQ(e.FirebirdVersao, QStringLiteral("FB25"));
    // All five script files sit in the executable's folder, taken with its trailing backslash:
    // D:\Apps\Novarel.exe gives D:\Apps\, and so D:\Apps\DB_script.sql.
    EXPECT_EQ(e.pastaExecutavel(), QStringLiteral("D:\\Apps\\"));
    EXPECT_EQ(e.ArqMetadata, QStringLiteral("D:\\Apps\\DB_metadata.sql"));
    EXPECT_EQ(e.ArqTransmissao, QStringLiteral("D:\\Apps\\DB_transmissao.sql"));
    EXPECT_EQ(e.ArqComparer, QStringLiteral("D:\\Apps\\DB_comparer.sql"));
    EXPECT_EQ(e.ArqParametros, QStringLiteral("D:\\Apps\\DB_parametros.sql"));
    EXPECT_EQ(e.ArqScript, QStringLiteral("D:\\Apps\\DB_script.sql"));
}

TEST_F(ConfiguracaoNovarel, OperatorAccountComesFromTheOwnSettings) {
    // A path with no drive letter still finds the own settings beside the executable.
    const QString proprio = QStringLiteral("\\Apps\\parametros.ini");
    escreve(proprio, QStringLiteral("LOGIN"), QStringLiteral("usuario"), QStringLiteral("OPER"));
    // The stored hash record is built with 100 iterations. confere must accept the matching user
    // and password against it.
    escreve(proprio, QStringLiteral("LOGIN"), QStringLiteral("senha_hash"),
            CredenciaisOperador::geraRegistro(QStringLiteral("S3NHA"), 100));
    EstadoNovarel e;
    e.leConfiguracoes(QStringLiteral("\\Apps\\Novarel.exe"));
    EXPECT_TRUE(e.credenciais.confere(QStringLiteral("OPER"), QStringLiteral("S3NHA")));
}

TEST_F(ConfiguracaoNovarel, FieldsStartEmptyAndLimpaCamposResetsTheList) {
    EstadoNovarel e;
    EXPECT_FALSE(e.LoginOK);
    EXPECT_FALSE(e.ScriptPendente);
    // Both version stamps start at this fixed value, not at an invalid QDateTime.
    EXPECT_EQ(e.VersaoOnlineDB, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(e.VersaoLocalDB, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    LinhaAtualizacao l;
    l.define(Campo::checked, QStringLiteral("N"));
    e.cdAtualizacao.Append(l);
    e.cdAtualizacao.defineFiltrada(true);
    e.ScriptPendente = true;
    e.VersaoOnlineDB = QDateTime(QDate(2024, 1, 1), QTime(1, 0));
    // LimpaCampos empties the list, drops its filter and clears ScriptPendente, but it leaves
    // VersaoOnlineDB as it was set.
    e.LimpaCampos();
    EXPECT_FALSE(e.cdAtualizacao.Filtered());
    EXPECT_EQ(e.cdAtualizacao.RecordCount(), 0);
    EXPECT_TRUE(e.cdAtualizacao.linhasArmazenadas().empty());
    EXPECT_FALSE(e.ScriptPendente);
    EXPECT_EQ(e.VersaoOnlineDB, QDateTime(QDate(2024, 1, 1), QTime(1, 0)));
    EXPECT_EQ(EstadoNovarel::textoContador(0), QStringLiteral("Total de registros: 0"));
}

TEST_F(VersaoDoPrograma, CaptionShowsTheExecutablesVersion) {
    gravaExecutavel(nativo(QStringLiteral("D:\\Apps\\Novarel.exe")), {1, 0, 0, 28});
    gravaExecutavelSemVersao(nativo(QStringLiteral("D:\\Apps\\Velho.exe")));
    const QString build = QStringLiteral("9.8.7.6");
    EXPECT_EQ(
        EstadoNovarel::legenda(versaoDoPrograma(QStringLiteral("D:\\Apps\\Novarel.exe"), build)),
        QStringLiteral("NOVAREL | 1.0.0.28"));
    EXPECT_EQ(
        EstadoNovarel::legenda(versaoDoPrograma(QStringLiteral("D:\\Apps\\Velho.exe"), build)),
        QStringLiteral("NOVAREL | "));
    // This test program is no Windows executable: the build's version.
    EXPECT_EQ(versaoDoPrograma(QCoreApplication::applicationFilePath(), build), build);
}
