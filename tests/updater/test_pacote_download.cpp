// The download package, the return file, the connection setting, the
// catalogue's import row and the request's file work, without servers.
#include "arquivos.h"
#include "core/catalogoscripts.h"
#include "core/conexaopacote.h"
#include "core/estadonovarel.h"
#include "core/pacotedownload.h"
#include "core/pedidodownload.h"
#include "core/retornodownload.h"
#include "estado.h"
#include "ini/arquivoini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::teste;

namespace {

// Builds one update row for the tests from the fields that the package code reads. By default the
// row is ticked ("S") and asks for no script ("N"), so a test passes the last two arguments only
// to untick a row or to flag a database script.
LinhaAtualizacao linha(const QString& modulo, const QString& tipo, const QString& arquivo,
                       const QString& script = QStringLiteral("N"),
                       const QString& checked = QStringLiteral("S")) {
    LinhaAtualizacao l;
    l.define(Campo::checked, checked);
    l.define(Campo::modulo, modulo);
    l.define(Campo::tipo, tipo);
    l.define(Campo::arquivo, arquivo);
    l.define(Campo::script, script);
    return l;
}

// The connection written into every package here. Each value is an even count of hex digits, which
// the connection test below requires before configurada() holds. These exact strings are what the
// expected [CONEXAO] section carries.
const ConexaoPacote kConexao{QStringLiteral("0A1B2C"), QStringLiteral("DEAD"),
                             QStringLiteral("BEEF00")};

// A throwaway current drive.
class DriveDownload : public ::testing::Test {
protected:
    // Points TAVIK_DRIVE at the temporary folder, so paths that the code resolves against the
    // current drive land inside it. The old value is kept for TearDown, and global state is reset
    // so that nothing set by an earlier test carries over.
    void SetUp() override {
        anterior = qgetenv("TAVIK_DRIVE");
        qputenv("TAVIK_DRIVE", QFile::encodeName(pasta.path()));
        reiniciaEstado();
    }
    // A null QByteArray from qgetenv means the variable was unset before the test, so it is
    // removed rather than set to an empty value. State is reset again after the variable is
    // restored.
    void TearDown() override {
        if (anterior.isNull())
            qunsetenv("TAVIK_DRIVE");
        else
            qputenv("TAVIK_DRIVE", anterior);
        reiniciaEstado();
    }
    // Absolute path of a file under the throwaway drive; e.g. n("Icones/Outro/TAVIK.png") is the
    // temporary folder followed by that relative path.
    QString n(const QString& relativo) const { return pasta.filePath(relativo); }
    QTemporaryDir pasta;
    QByteArray anterior;
};

// ---- "origem" by kind of row ---------------------------------------------

struct CasoOrigem {
    // The kind exactly as it is stored in the row's tipo field; the last case of the table shows
    // that case matters.
    const char* tipo;
    const char* modulo;
    const char* arquivo;
    const char* origem; // nullptr: no key
};

// Names each case by kind and module, so a failing case can be told apart in the test output.
void PrintTo(const CasoOrigem& c, std::ostream* saida) {
    *saida << c.tipo << "/" << c.modulo;
}

class OrigemDaLinha : public ::testing::TestWithParam<CasoOrigem> {};

TEST_P(OrigemDaLinha, FollowsTheKindOfRow) {
    // Each case builds a ticked row without a script from the given module, kind and file. When no
    // origin is expected, the optional must be empty, and any value that did come out is printed
    // on failure.
    const CasoOrigem c = GetParam();
    const auto origem = origemDaLinha(linha(QString::fromUtf8(c.modulo), QString::fromUtf8(c.tipo),
                                            QString::fromUtf8(c.arquivo)));
    if (!c.origem) {
        EXPECT_FALSE(origem.has_value()) << origem.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(origem.has_value());
    EXPECT_EQ(*origem, QString::fromUtf8(c.origem));
}

// Expected rules: an IMG row gets an origin only for the three exact logo names, as the module
// name plus ".png"; other names and other casing give none. A SCRIPT row uses the module name as
// given. SQL, update and Tools rows use the file's last name, whether the path uses backslashes,
// slashes or a bare drive, e.g. "D:IBEScript.exe" gives "IBEScript.exe".
INSTANTIATE_TEST_SUITE_P(
    Tabela, OrigemDaLinha,
    ::testing::Values(CasoOrigem{"IMG", "logo_principal", "\\T\\Icones\\TAVIK.png",
                                 "/www/arquivos/atualizacao/logo_principal.png"},
                      CasoOrigem{"IMG", "logo_caixa", "\\T\\TAVIK.png",
                                 "/www/arquivos/atualizacao/logo_caixa.png"},
                      CasoOrigem{"IMG", "logo_relatorio", "\\T\\TAVIK.png",
                                 "/www/arquivos/atualizacao/logo_relatorio.png"},
                      CasoOrigem{"IMG", "Logo_Caixa", "\\T\\TAVIK.png", nullptr},
                      CasoOrigem{"IMG", "TAVIK", "\\T\\TAVIK.png", nullptr},
                      CasoOrigem{"SCRIPT", "corrige estoque.sql", "C:\\Apps\\DB_script.sql",
                                 "/www/arquivos/atualizacao/corrige estoque.sql"},
                      CasoOrigem{"SQL", "SQL | DATABASE Firebird", "C:\\Apps\\DB_metadata.sql",
                                 "/www/arquivos/atualizacao/DB_metadata.sql"},
                      CasoOrigem{"Atualização", "Caixa", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe",
                                 "/www/arquivos/atualizacao/Caixa.exe"},
                      CasoOrigem{"Tools", "IBEScript | Tools", "D:IBEScript.exe",
                                 "/www/arquivos/atualizacao/IBEScript.exe"},
                      // Novarel or the tool installed in a native folder of this machine.
                      CasoOrigem{"SQL", "SQL | DATABASE Firebird",
                                 "/opt/tavik/Novarel/DB_metadata.sql",
                                 "/www/arquivos/atualizacao/DB_metadata.sql"},
                      CasoOrigem{"Tools", "IBEScript | Tools",
                                 "/opt/tavik/Ferramentas/IBExpert/IBEScript.exe",
                                 "/www/arquivos/atualizacao/IBEScript.exe"},
                      // Kinds compare exactly: a lower-case "script" is an ordinary row.
                      CasoOrigem{"script", "x.sql", "C:\\Apps\\DB_script.sql",
                                 "/www/arquivos/atualizacao/DB_script.sql"}));

// ---- the package file ----------------------------------------------------

using PacoteDownload = DriveDownload;

TEST_F(PacoteDownload, TickedRowsInTableOrderThenTheConnectionKeyByKey) {
    TabelaAtualizacao tabela;
    // Both image rows have a local file, so the end of the test can show that ApagaLogos removes
    // the file of the "TAVIK" row too, although that row has no origin.
    gravaArquivo(n("Icones/Caixa_Logo/TAVIK.png"), "logo antigo");
    gravaArquivo(n("Icones/Outro/TAVIK.png"), "outra imagem");
    tabela.Append(linha("SQL | DATABASE Firebird", "SQL", "C:\\Apps\\DB_metadata.sql", "S"));
    // The only unticked row ("N" as the last argument); it must produce no section and no
    // callback.
    tabela.Append(linha("Estoque", "Novo", "\\Tavik_Sistemas\\Sistemas\\Estoque.exe", "N", "N"));
    tabela.Append(linha("IBEScript | Tools", "Tools",
                        "\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe"));
    tabela.Append(linha("logo_caixa", "IMG", "\\Icones\\Caixa_Logo\\TAVIK.png"));
    tabela.Append(linha("TAVIK", "IMG", "\\Icones\\Outro\\TAVIK.png"));
    // Leaves the table marked filtered, the state that filtraMarcadas gives it before a request
    // writes its package.
    tabela.defineFiltrada(true);
    // Counts the progress callback: four ticked rows give four calls, one for each section
    // written.
    int chamadas = 0;
    const ResultadoPacote r =
        GravaPacote(n("updatedownload.ini"), tabela, kConexao, [&] { ++chamadas; });

    // Compared as Latin-1 bytes to pin the exact layout: CRLF line ends; keys in the order nome,
    // origem, destino, acao; no origem key for the TAVIK image; and [CONEXAO] last, carrying
    // passive=false.
    EXPECT_EQ(QString::fromLatin1(leBytes(n("updatedownload.ini"))),
              QStringLiteral("[SQL | DATABASE Firebird]\r\n"
                             "nome=SQL | DATABASE Firebird\r\n"
                             "origem=/www/arquivos/atualizacao/DB_metadata.sql\r\n"
                             "destino=C:\\Apps\\DB_metadata.sql\r\n"
                             "acao=DOWNLOAD\r\n"
                             "[IBEScript | Tools]\r\n"
                             "nome=IBEScript | Tools\r\n"
                             "origem=/www/arquivos/atualizacao/IBEScript.exe\r\n"
                             "destino=\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe\r\n"
                             "acao=DOWNLOAD\r\n"
                             "[logo_caixa]\r\n"
                             "nome=logo_caixa\r\n"
                             "origem=/www/arquivos/atualizacao/logo_caixa.png\r\n"
                             "destino=\\Icones\\Caixa_Logo\\TAVIK.png\r\n"
                             "acao=DOWNLOAD\r\n"
                             "[TAVIK]\r\n"
                             "nome=TAVIK\r\n"
                             "destino=\\Icones\\Outro\\TAVIK.png\r\n"
                             "acao=DOWNLOAD\r\n"
                             "[CONEXAO]\r\n"
                             "host=0A1B2C\r\n"
                             "username=DEAD\r\n"
                             "password=BEEF00\r\n"
                             "passive=false\r\n"));
    EXPECT_EQ(chamadas, 4);
    EXPECT_EQ(r.secoes, 4);
    // Only the row whose script field is "S" is listed in r.scripts, with its section name and its
    // local file exactly as the row holds it.
    ASSERT_EQ(r.scripts.size(), 1u);
    EXPECT_EQ(r.scripts[0].secao, QStringLiteral("SQL | DATABASE Firebird"));
    EXPECT_EQ(r.scripts[0].arquivo, QStringLiteral("C:\\Apps\\DB_metadata.sql"));
    // Every ticked logo's local file goes before the agent runs.
    ApagaLogos(r);
    EXPECT_FALSE(QFileInfo::exists(n("Icones/Caixa_Logo/TAVIK.png")));
    EXPECT_FALSE(QFileInfo::exists(n("Icones/Outro/TAVIK.png")));
}

TEST_F(PacoteDownload, ALeftOverPackageIsMergedAndTheLaterOfTwoEqualNamesWins) {
    // A package left by an earlier run, with its own [CONEXAO] section and a "passivo" key that
    // the writer itself never sets.
    gravaArquivo(n("updatedownload.ini"), "[Antigo]\r\nnome=Antigo\r\nacao=DOWNLOAD\r\n"
                                          "[CONEXAO]\r\nhost=11\r\npassivo=0\r\n");
    TabelaAtualizacao tabela;
    tabela.Append(linha("Caixa", "Novo", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe"));
    // Same module as the row above, so both rows map to the one [Caixa] section. The destino and
    // origem expected below come from this later row.
    tabela.Append(linha("Caixa", "Atualização", "\\Tavik_Sistemas\\Outra\\Caixa2.exe"));
    tabela.defineFiltrada(true);
    GravaPacote(n("updatedownload.ini"), tabela, kConexao);

    const ArquivoIni ini(n("updatedownload.ini"));
    // Sections already in the file keep their place and new ones follow them, so here [Caixa]
    // comes after [CONEXAO], unlike a fresh package where [CONEXAO] is last.
    EXPECT_EQ(ini.secoes(), (QStringList{"Antigo", "CONEXAO", "Caixa"}));
    EXPECT_EQ(ini.leTexto("Antigo", "nome"), QStringLiteral("Antigo"));
    EXPECT_EQ(ini.leTexto("Caixa", "destino"),
              QStringLiteral("\\Tavik_Sistemas\\Outra\\Caixa2.exe"));
    EXPECT_EQ(ini.leTexto("Caixa", "origem"),
              QStringLiteral("/www/arquivos/atualizacao/Caixa2.exe"));
    // The connection keys that the writer sets overwrite the old ones (host was 11), while a key
    // it does not know, such as passivo, survives the merge.
    EXPECT_EQ(ini.leTexto("CONEXAO", "host"), QStringLiteral("0A1B2C"));
    EXPECT_EQ(ini.leTexto("CONEXAO", "passivo"), QStringLiteral("0"));
    EXPECT_EQ(ini.leTexto("CONEXAO", "passive"), QStringLiteral("false"));
    EXPECT_EQ(ini.leTexto("CONEXAO", "tls"), QString()) << "off, and nothing to turn off";
}

// The agent takes a value without a pair of quotes around it and trims it:
// such a row goes in as the agent takes it, and reads back as written.
TEST_F(PacoteDownload, BlanksAndQuotesAroundAValueGoInAsTheAgentTakesThem) {
    TabelaAtualizacao tabela;
    // Outer blanks on the module and a trailing tab on the file, trimmed in the expected output
    // below.
    tabela.Append(linha(" Caixa ", "Novo", "  \\Tavik_Sistemas\\Sistemas\\Caixa.exe\t"));
    tabela.Append(linha("'Estoque'", "Novo", "\\Tavik_Sistemas\\Sistemas\\Estoque.exe"));
    tabela.Append(linha("\" Retaguarda \"", "SCRIPT", "C:\\Apps\\DB_script.sql"));
    tabela.defineFiltrada(true);
    GravaPacote(n("updatedownload.ini"), tabela, kConexao);

    // The text is cut at [CONEXAO] with section() to compare only the rows. Blanks around a header
    // and around values are trimmed. Headers keep their quotes, while nome loses one pair of
    // quotes and the blanks inside them. The SCRIPT origin carries the quoted module unchanged,
    // because the value itself does not begin with a quote.
    EXPECT_EQ(QString::fromLatin1(leBytes(n("updatedownload.ini")))
                  .section(QStringLiteral("[CONEXAO]"), 0, 0),
              QStringLiteral("[Caixa]\r\n"
                             "nome=Caixa\r\n"
                             "origem=/www/arquivos/atualizacao/Caixa.exe\r\n"
                             "destino=\\Tavik_Sistemas\\Sistemas\\Caixa.exe\r\n"
                             "acao=DOWNLOAD\r\n"
                             "['Estoque']\r\n"
                             "nome=Estoque\r\n"
                             "origem=/www/arquivos/atualizacao/Estoque.exe\r\n"
                             "destino=\\Tavik_Sistemas\\Sistemas\\Estoque.exe\r\n"
                             "acao=DOWNLOAD\r\n"
                             "[\" Retaguarda \"]\r\n"
                             "nome=Retaguarda\r\n"
                             "origem=/www/arquivos/atualizacao/\" Retaguarda \"\r\n"
                             "destino=C:\\Apps\\DB_script.sql\r\n"
                             "acao=DOWNLOAD\r\n"));
}

TEST_F(PacoteDownload, TlsGoesIntoThePackageWhenSetAndTurnsOffALeftOverOne) {
    TabelaAtualizacao tabela;
    // A single row is enough, and the table is not marked filtered here: the test is about the
    // [CONEXAO] section only.
    tabela.Append(linha("Caixa", "Novo", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe"));
    ConexaoPacote comTls = kConexao;
    comTls.tls = true;
    GravaPacote(n("updatedownload.ini"), tabela, comTls);
    // With tls set, the package carries tls=1.
    EXPECT_EQ(ArquivoIni(n("updatedownload.ini")).leTexto("CONEXAO", "tls"), QStringLiteral("1"));
    // A request without TLS merged into that left-over package turns it off.
    GravaPacote(n("updatedownload.ini"), tabela, kConexao);
    EXPECT_EQ(ArquivoIni(n("updatedownload.ini")).leTexto("CONEXAO", "tls"), QStringLiteral("0"));
}

// A row whose name the package cannot hold (no section can, or its value
// would not read back) stops the request before anything is written or
// deleted, and the message names it.
class LinhaRecusada : public DriveDownload, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinhaRecusada, LeavesTheFolderAsItWasAndNamesTheRow) {
    // A leftover package that must come out byte for byte unchanged after the rejected request.
    const QByteArray sobra = "[Antigo]\r\nnome=Antigo\r\n[CONEXAO]\r\nhost=11\r\n";
    gravaArquivo(n("Pacotes/updatedownload.ini"), sobra);
    gravaArquivo(n("Icones/Caixa_Logo/TAVIK.png"), "logo antigo");
    TabelaAtualizacao tabela;
    // This valid logo row comes before the bad one, so every name has to be checked before its
    // logo file is touched or any section is written.
    tabela.Append(linha("logo_caixa", "IMG", "\\Icones\\Caixa_Logo\\TAVIK.png"));
    const QString ruim = QString::fromUtf8(GetParam());
    tabela.Append(linha(ruim, "Novo", "\\Tavik_Sistemas\\Sistemas\\Ruim.exe"));
    tabela.Append(linha("Caixa", "Novo", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe"));
    tabela.defineFiltrada(true);
    try {
        // Reaching the next line means no ErroPacote was thrown, which counts as a failure. A
        // throw skips it.
        GravaPacote(n("Pacotes/updatedownload.ini"), tabela, kConexao);
        ADD_FAILURE() << "the package was written";
    } catch (const ErroPacote& erro) {
        // The message must quote the bad name between double quotes, so even an empty or blank
        // name shows up as "" or "   ".
        EXPECT_TRUE(QString::fromStdString(erro.what()).contains(QLatin1Char('"') + ruim + '"'))
            << erro.what();
    }
    EXPECT_EQ(leBytes(n("Pacotes/updatedownload.ini")), sobra);
    // Only the package remains in its folder, Hidden included, so no temporary or partial file is
    // left beside it.
    EXPECT_EQ(QDir(n("Pacotes")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"updatedownload.ini"});
    // The logo of the earlier valid row is untouched.
    EXPECT_EQ(leBytes(n("Icones/Caixa_Logo/TAVIK.png")), "logo antigo");
}

// Rejected names: empty, blanks only, one holding "]", one holding a newline, and one wrapped in
// both kinds of quotes. Cases are named by index, since these strings make poor test names.
INSTANTIATE_TEST_SUITE_P(Nomes, LinhaRecusada,
                         ::testing::Values("", "   ", "Caixa]", "a\nb", "\"'x'\""),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(PacoteDownload, LogosGoOnlyWhenAskedAfterTheWholePackageIsWritten) {
    gravaArquivo(n("Icones/Caixa_Logo/TAVIK.png"), "logo antigo");
    TabelaAtualizacao tabela;
    tabela.Append(linha("logo_caixa", "IMG", "\\Icones\\Caixa_Logo\\TAVIK.png"));
    // Without a callback. GravaPacote only lists the local files of the ticked logos; it does not
    // delete them.
    const ResultadoPacote r = GravaPacote(n("updatedownload.ini"), tabela, kConexao);
    EXPECT_TRUE(QFileInfo::exists(n("Icones/Caixa_Logo/TAVIK.png")));
    // Logos are listed as absolute paths under the drive, though the row holds a path rooted with
    // a backslash.
    EXPECT_EQ(r.logos, QStringList{n("Icones/Caixa_Logo/TAVIK.png")});
    ApagaLogos(r);
    EXPECT_FALSE(QFileInfo::exists(n("Icones/Caixa_Logo/TAVIK.png")));
    // Nothing but the package is left in its folder.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"updatedownload.ini"});
}

TEST_F(PacoteDownload, AMissingPackageFolderIsAnErrorAndWritesNothing) {
    TabelaAtualizacao tabela;
    tabela.Append(linha("Caixa", "Novo", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe"));
    // GravaPacote does not create missing folders, unlike PedidoDownload::gravaPacote below: it
    // throws and leaves "nao" absent.
    EXPECT_THROW(GravaPacote(n("nao/existe/updatedownload.ini"), tabela, kConexao), ErroPacote);
    EXPECT_FALSE(QFileInfo::exists(n("nao")));
}

// ---- the connection setting ----------------------------------------------

TEST_F(DriveDownload, TheConnectionSettingIsReadInUpperCaseAndMustBeWholeBytesOfHex) {
    struct Caso {
        const char* host;
        bool configurada;
    };
    // Lower-case hex is accepted and kept in upper case. An odd digit count, an empty value, a
    // non-hex digit and an inner blank each make the setting unconfigured.
    for (const Caso& c : {Caso{"0a1b", true}, Caso{"0A1B2", false}, Caso{"", false},
                          Caso{"0G", false}, Caso{"0A 1B", false}}) {
        gravaArquivo(n("parametros.ini"), QByteArray("[CONEXAO]\r\nhost=") + c.host +
                                              "\r\nusername=AB\r\npassword=CD\r\n");
        const ConexaoPacote conexao = ConexaoPacote::le(n("parametros.ini"));
        // Expected as the input in upper case even for rejected values, so a bad host is still
        // kept as read rather than cleared.
        EXPECT_EQ(conexao.host, QString::fromLatin1(c.host).toUpper());
        EXPECT_EQ(conexao.configurada(), c.configurada) << c.host;
    }
    // A settings file that does not exist gives an unconfigured connection.
    EXPECT_FALSE(ConexaoPacote::le(n("nenhum.ini")).configurada());
    EXPECT_FALSE(ConexaoPacote::le(n("parametros.ini")).tls) << "TLS is off by default";
    // The section and the key match regardless of case ([conexao], TLS). Of these values, only "1"
    // turns TLS on; "sim" does not.
    for (const auto& [linha, tls] :
         {std::pair{"tls=1", true}, std::pair{"TLS=0", false}, std::pair{"tls=sim", false}}) {
        gravaArquivo(n("parametros.ini"), QByteArray("[conexao]\r\n") + linha + "\r\n");
        EXPECT_EQ(ConexaoPacote::le(n("parametros.ini")).tls, tls) << linha;
    }
}

// ---- the return file -----------------------------------------------------

using RetornoNovarel = DriveDownload;

TEST_F(RetornoNovarel, ACompleteFileGivesEverySectionInFileOrder) {
    // Second entry has blanks around its status; third has no status key at all.
    gravaArquivo(n("r.ini"),
                 "[Caixa]\r\nstatus=OK\r\n[SQL | DATABASE Firebird]\r\nstatus= ERROR \r\n"
                 "[Sem status]\r\nnome=x\r\n");
    LeitorRetorno leitor(n("r.ini"));
    ASSERT_TRUE(leitor.existe());
    const auto r = leitor.le();
    ASSERT_TRUE(r.has_value());
    // One line per section in file order, as "section: status". The status is trimmed, and a
    // missing status leaves nothing after the colon.
    EXPECT_EQ(r->linhas(),
              (QStringList{"Caixa: OK", "SQL | DATABASE Firebird: ERROR", "Sem status: "}));
    EXPECT_TRUE(r->algumOK());
    // ok() matches the section name without regard to case, so "caixa" finds [Caixa]. A failed or
    // absent section gives false.
    EXPECT_TRUE(r->ok(QStringLiteral("caixa")));
    EXPECT_FALSE(r->ok(QStringLiteral("SQL | DATABASE Firebird")));
    EXPECT_FALSE(r->ok(QStringLiteral("Outro")));
}

TEST_F(RetornoNovarel, TheAgentsReasonFollowsAFailedEntry) {
    // The reason is written as a single byte in Latin-1; the expected line shows the reader
    // turning it into the accented letter.
    gravaArquivo(n("r.ini"), "[Estoque]\r\nstatus=ERROR\r\n"
                             "mensagem=Arquivo n\xe3o encontrado no servidor: /www/Estoque.exe\r\n"
                             "[Caixa]\r\nstatus=OK\r\nmensagem=ignorada\r\n");
    const auto r = LeitorRetorno(n("r.ini")).le();
    ASSERT_TRUE(r.has_value());
    // The reason is appended after " - " only to a failed entry; the mensagem of an OK entry is
    // dropped.
    EXPECT_EQ(r->linhas(),
              (QStringList{QStringLiteral("Estoque: ERROR - Arquivo não encontrado no servidor: "
                                          "/www/Estoque.exe"),
                           QStringLiteral("Caixa: OK")}));
}

TEST_F(RetornoNovarel, AnUnfinishedLastLineWaitsForTheNextPoll) {
    // The last line is cut short, as if the agent were still writing the file.
    gravaArquivo(n("r.ini"), "[Caixa]\r\nstatus=OK\r\n[Estoque]\r\nstat");
    LeitorRetorno leitor(n("r.ini"));
    // The same reader is polled several times. A file whose last line has no line end is not taken
    // yet.
    EXPECT_FALSE(leitor.le().has_value());
    // It grew meanwhile: still not taken.
    QThread::msleep(20);
    gravaArquivo(n("r.ini"), "[Caixa]\r\nstatus=OK\r\n[Estoque]\r\nstatus=ER");
    // The content changed since the last poll, so it is still not taken, though its last line is
    // still unfinished.
    EXPECT_FALSE(leitor.le().has_value());
    // The same at the next poll: taken as it stands.
    const auto r = leitor.le();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->linhas(), (QStringList{"Caixa: OK", "Estoque: ER"}));
}

TEST_F(RetornoNovarel, OnlyErrorsOrNothingMeansNothingArrived) {
    // The status is compared exactly: lower-case "ok" does not count, so no entry arrived.
    gravaArquivo(n("r.ini"), "[Caixa]\r\nstatus=ERROR\r\n[Estoque]\r\nstatus=ok\r\n");
    const auto r = LeitorRetorno(n("r.ini")).le();
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->algumOK());
    // A missing return file is neither present nor readable.
    EXPECT_FALSE(LeitorRetorno(n("falta.ini")).existe());
    EXPECT_FALSE(LeitorRetorno(n("falta.ini")).le().has_value());
}

// ---- the catalogue's import ----------------------------------------------

using ImportacaoScript = DriveDownload;

TEST_F(ImportacaoScript, TheImportRowReplacesEveryRow) {
    EstadoNovarel estado;
    // The configured program path sets the folder the import row uses: "\\Apps\\".
    estado.leConfiguracoes(QStringLiteral("\\Apps\\Novarel.exe"));
    estado.cdAtualizacao.Append(linha("Caixa", "Novo", "x", "N", "S"));
    estado.cdAtualizacao.Append(linha("Estoque", "Novo", "y", "N", "N"));
    // Two rows, one unticked, with the table filtered. All stored rows still give way to the one
    // import row.
    estado.cdAtualizacao.defineFiltrada(true);
    const QDateTime agora(QDate(2024, 3, 5), QTime(14, 7, 33));
    ImportaScript(estado, QStringLiteral("corrige_estoque.sql"), agora);

    // linhasArmazenadas shows every stored row, not just the visible ones, so exactly one row is
    // left.
    ASSERT_EQ(estado.cdAtualizacao.linhasArmazenadas().size(), 1u);
    const LinhaAtualizacao& l = estado.cdAtualizacao.linhasArmazenadas()[0];
    EXPECT_EQ(l.modulo(), QStringLiteral("corrige_estoque.sql"));
    EXPECT_EQ(l.diretorio(), QStringLiteral("\\Apps\\"));
    EXPECT_EQ(l.arquivo(), QStringLiteral("\\Apps\\DB_script.sql"));
    // The date in yyMMddhhmm without seconds: 2024-03-05 14:07:33 gives "2403051407". The line
    // below shows the same moment as dd/MM/yyyy hh:mm.
    EXPECT_EQ(l.online(), QStringLiteral("2403051407"));
    EXPECT_EQ(l.data(), QStringLiteral("05/03/2024 14:07"));
    EXPECT_EQ(l.checked(), QStringLiteral("S"));
    EXPECT_EQ(l.tipo(), QStringLiteral("SCRIPT"));
    EXPECT_EQ(l.local(), QString());
    EXPECT_EQ(l.script(), QStringLiteral("S"));
    // The counter text for one row, singular/plural marker included.
    EXPECT_EQ(textoContadorCatalogo(1), QStringLiteral("Total de registro(s): 1"));
}

TEST(CatalogoScripts, ValuesAreCutToTheFieldWidths) {
    // Each value runs past its width: 20, 40 and 60 characters.
    const LinhaScript l =
        LinhaScript::de(QString(20, 'T'), QString(40, 's'), QString(60, QChar(0xE7)));
    // Cut to 15, 30 and 50 characters. The non-ASCII character in the description counts once
    // each, so widths are in characters, not bytes.
    EXPECT_EQ(l.tipo, QString(15, 'T'));
    EXPECT_EQ(l.script, QString(30, 's'));
    EXPECT_EQ(l.descricao, QString(50, QChar(0xE7)));
}

// ---- the request's file work ---------------------------------------------

class PedidoSemServidor : public DriveDownload {
protected:
    // Builds a drive with empty Pacotes and Retorno folders and a state read as if the program ran
    // from "\\Apps\\Novarel.exe". Its agent paths are drive-relative with backslashes. pedido is
    // declared after estado, so it is destroyed first.
    void SetUp() override {
        DriveDownload::SetUp();
        QDir().mkpath(n("Pacotes"));
        QDir().mkpath(n("Retorno"));
        estado = std::make_unique<EstadoNovarel>();
        estado->leConfiguracoes(QStringLiteral("\\Apps\\Novarel.exe"));
        estado->PathPacotes = QStringLiteral("\\Pacotes");
        estado->PathRetorno = QStringLiteral("\\Retorno");
        pedido = std::make_unique<PedidoDownload>(*estado);
    }
    // Writes the agent's return file and requires retornoPronto to see it. An ASSERT in a void
    // helper returns only from the helper, so the calling test goes on after a failure here.
    void retorna(const QByteArray& conteudo) {
        gravaArquivo(n("Retorno/RETORNOupdatedownload.ini"), conteudo);
        ASSERT_TRUE(pedido->retornoPronto());
    }
    std::unique_ptr<EstadoNovarel> estado;
    std::unique_ptr<PedidoDownload> pedido;
};

// filtraMarcadas with no ticked row returns false, leaves the list unfiltered and clears a pending
// script flag. With one ticked row out of two, it filters, and RecordCount counts only that row.
TEST_F(PedidoSemServidor, NothingTickedLeavesTheListUnfiltered) {
    estado->ScriptPendente = true;
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "x", "N", "N"));
    EXPECT_FALSE(pedido->filtraMarcadas());
    EXPECT_FALSE(estado->cdAtualizacao.Filtered());
    EXPECT_FALSE(estado->ScriptPendente);
    estado->cdAtualizacao.Append(linha("Estoque", "Novo", "y", "N", "S"));
    EXPECT_TRUE(pedido->filtraMarcadas());
    EXPECT_EQ(estado->cdAtualizacao.RecordCount(), 1);
}

TEST_F(PedidoSemServidor, TheAgentsArgumentAndPaths) {
    estado->ParamTerminal = QStringLiteral("LINHA");
    // A name of blanks only counts as no terminal, so the argument falls back to ParamTerminal.
    NomeTerminal = QStringLiteral("  ");
    EXPECT_EQ(pedido->argumentoAgente(), QStringLiteral("LINHA"));
    NomeTerminal = QStringLiteral("CAIXA01");
    EXPECT_EQ(pedido->argumentoAgente(), QStringLiteral("CAIXA01"));
    // Both files are joined to their folders with a backslash, and the return file is the package
    // name with a "RETORNO" prefix.
    EXPECT_EQ(pedido->arquivoPacote(), QStringLiteral("\\Pacotes\\updatedownload.ini"));
    EXPECT_EQ(pedido->arquivoRetorno(), QStringLiteral("\\Retorno\\RETORNOupdatedownload.ini"));
    EXPECT_EQ(pedido->programaAgente(),
              QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\Tranzel.exe"));
    // With an absolute folder, the expected return path is joined with "/", as n() builds it.
    estado->PathRetorno = n("Retorno");
    EXPECT_EQ(pedido->arquivoRetorno(), n("Retorno/RETORNOupdatedownload.ini"));
    // No agent installed.
    EXPECT_FALSE(pedido->iniciaAgente());
}

TEST_F(PedidoSemServidor, MissingAgentFoldersAreCreated) {
    // A drive-relative package folder and an absolute return folder, neither existing yet; the
    // request creates both under the drive.
    estado->PathPacotes = QStringLiteral("\\Tavik_Sistemas\\Novos\\Pacotes");
    estado->PathRetorno = n("Novos/Retorno");
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "\\S\\Caixa.exe"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    pedido->gravaPacote(kConexao);
    EXPECT_TRUE(QFileInfo::exists(n("Tavik_Sistemas/Novos/Pacotes/updatedownload.ini")));
    EXPECT_TRUE(QFileInfo(n("Novos/Retorno")).isDir());

    // A folder that cannot be made is the only thing reported.
    gravaArquivo(n("Arquivo"), "um arquivo, não uma pasta");
    estado->PathPacotes = n("Arquivo/Pacotes");
    try {
        pedido->gravaPacote(kConexao);
        ADD_FAILURE() << "no error";
    } catch (const ErroPacote& erro) {
        // The error names the folder that could not be made.
        EXPECT_TRUE(QString::fromStdString(erro.what()).contains(n("Arquivo/Pacotes")))
            << erro.what();
    }
}

TEST_F(PedidoSemServidor, AnUndoneRequestLeavesThePackageFolderAsItWas) {
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "\\S\\Caixa.exe"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    // No package existed before this write, so undoing it deletes the package.
    pedido->gravaPacote(kConexao);
    pedido->desfazPacote();
    EXPECT_FALSE(QFileInfo::exists(n("Pacotes/updatedownload.ini")));

    const QByteArray sobra = "[Antigo]\r\nnome=Antigo\r\n";
    // A leftover package; writing merges into it, and undoing must restore these exact bytes.
    gravaArquivo(n("Pacotes/updatedownload.ini"), sobra);
    pedido->gravaPacote(kConexao);
    EXPECT_NE(leBytes(n("Pacotes/updatedownload.ini")), sobra);
    pedido->desfazPacote();
    EXPECT_EQ(leBytes(n("Pacotes/updatedownload.ini")), sobra);
}

TEST_F(PedidoSemServidor, WritingTheRequestDeletesTheOldReturnAndMarksTheUpgrade) {
    // An old return file from an earlier run, which writing a new request must delete so the new
    // one is not mistaken for its answer.
    gravaArquivo(n("Retorno/RETORNOupdatedownload.ini"), "[Velho]\r\nstatus=OK\r\n");
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "\\S\\Caixa.exe"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    pedido->gravaPacote(kConexao);
    // No row with script "S", so no database update is pending.
    EXPECT_FALSE(estado->ScriptPendente);
    EXPECT_FALSE(QFileInfo::exists(n("Retorno/RETORNOupdatedownload.ini")));
    EXPECT_TRUE(QFileInfo::exists(n("Pacotes/updatedownload.ini")));

    estado->cdAtualizacao.Append(
        linha("SQL | Prepara transmissao", "SQL", "\\Apps\\DB_t.sql", "S"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    pedido->gravaPacote(kConexao);
    // After adding a script row and filtering again, the next write marks the update pending.
    EXPECT_TRUE(estado->ScriptPendente);
}

// nome names the case; retorno is the agent's return file; roda is the expected result of
// preparaAtualizacaoBanco; the last two say whether each script file must still exist afterwards.
struct CasoBanco {
    const char* nome;
    const char* retorno;
    bool roda;
    bool metadataFica;
    bool transmissaoFica;
};

void PrintTo(const CasoBanco& c, std::ostream* saida) {
    *saida << c.nome;
}

class AtualizacaoDoBanco : public PedidoSemServidor,
                           public ::testing::WithParamInterface<CasoBanco> {};

// The two SQL rows ask for a script, and Caixa is an ordinary row. Across these cases, the update
// runs only when the DATABASE Firebird entry came back OK, and a script file stays only when its
// own entry came back OK. A file left by an earlier run is therefore deleted rather than applied.
TEST_P(AtualizacaoDoBanco, RunsOnlyOnFilesThatThisDownloadBrought) {
    const CasoBanco c = GetParam();
    estado->cdAtualizacao.Append(
        linha("SQL | DATABASE Firebird", "SQL", "\\Apps\\DB_metadata.sql", "S"));
    estado->cdAtualizacao.Append(
        linha("SQL | Prepara transmissao", "SQL", "\\Apps\\DB_transmissao.sql", "S"));
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "\\S\\Caixa.exe"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    pedido->gravaPacote(kConexao);
    // What the agent left: the new files, or those of an earlier run.
    gravaArquivo(n("Apps/DB_metadata.sql"), "metadata");
    gravaArquivo(n("Apps/DB_transmissao.sql"), "transmissao");
    // The agent reports after the files are already on disk.
    retorna(c.retorno);
    EXPECT_EQ(pedido->preparaAtualizacaoBanco(), c.roda);
    EXPECT_EQ(QFileInfo::exists(n("Apps/DB_metadata.sql")), c.metadataFica);
    EXPECT_EQ(QFileInfo::exists(n("Apps/DB_transmissao.sql")), c.transmissaoFica);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AtualizacaoDoBanco,
    ::testing::Values(
        CasoBanco{"both_ok",
                  "[SQL | DATABASE Firebird]\r\nstatus=OK\r\n[SQL | Prepara transmissao]\r\n"
                  "status=OK\r\n[Caixa]\r\nstatus=OK\r\n",
                  true, true, true},
        CasoBanco{"transmission_failed",
                  "[SQL | DATABASE Firebird]\r\nstatus=OK\r\n[SQL | Prepara transmissao]\r\n"
                  "status=ERROR\r\n[Caixa]\r\nstatus=OK\r\n",
                  true, true, false},
        CasoBanco{"only_the_module_arrived",
                  "[SQL | DATABASE Firebird]\r\nstatus=ERROR\r\n[SQL | Prepara transmissao]\r\n"
                  "status=ERROR\r\n[Caixa]\r\nstatus=OK\r\n",
                  false, false, false},
        CasoBanco{"entries_missing", "[Caixa]\r\nstatus=OK\r\n", false, false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(PedidoSemServidor, AFailedUpgradeShowsOnTheEntriesThatBroughtItsFiles) {
    estado->cdAtualizacao.Append(
        linha("SQL | DATABASE Firebird", "SQL", "\\Apps\\DB_metadata.sql", "S"));
    estado->cdAtualizacao.Append(
        linha("SQL | Prepara transmissao", "SQL", "\\Apps\\DB_transmissao.sql", "S"));
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "\\S\\Caixa.exe"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    pedido->gravaPacote(kConexao);
    retorna("[SQL | DATABASE Firebird]\r\nstatus=OK\r\n[SQL | Prepara transmissao]\r\n"
            "status=ERROR\r\n[Caixa]\r\nstatus=OK\r\n");
    // With no reason given, the lines are those of the return file unchanged.
    EXPECT_EQ(pedido->linhasRetorno(), pedido->retorno().linhas());
    // With a reason, only the OK entry whose file feeds the database update gets "(download)" and
    // the failure appended. The failed transmission entry and the ordinary Caixa entry keep their
    // plain lines.
    EXPECT_EQ(pedido->linhasRetorno(QStringLiteral("o backup falhou")),
              (QStringList{QStringLiteral("SQL | DATABASE Firebird: OK (download) - atualização "
                                          "do banco falhou: o backup falhou"),
                           QStringLiteral("SQL | Prepara transmissao: ERROR"),
                           QStringLiteral("Caixa: OK")}));
}

TEST_F(PedidoSemServidor, NoUpgradeWhenNoRowAskedForIt) {
    estado->cdAtualizacao.Append(linha("Caixa", "Novo", "\\S\\Caixa.exe"));
    ASSERT_TRUE(pedido->filtraMarcadas());
    pedido->gravaPacote(kConexao);
    // A script file from another run sits where the import row would put it.
    gravaArquivo(n("Apps/DB_script.sql"), "de outra vez");
    retorna("[Caixa]\r\nstatus=OK\r\n");
    // With no SQL row in the request, there is no update, and that file is left alone.
    EXPECT_FALSE(pedido->preparaAtualizacaoBanco());
    EXPECT_TRUE(QFileInfo::exists(n("Apps/DB_script.sql")));
}

} // namespace
