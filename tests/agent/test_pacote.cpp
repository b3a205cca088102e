/*
 * Unit tests for the agent's package pieces that need no server: deriving a package's name,
 * splitting and joining Windows-form paths, naming and pruning backups, finding and parsing
 * package .ini files, reading the settings file and applying its security keys to a Transferencia,
 * cutting values to field widths, checking hosts and wording FTP failures. The free functions are
 * tested on hand-built inputs and clocks. PacoteTeste gives each test a fresh temporary folder and
 * creates and frees a Tdc around it.
 */
#include "apoio_agente.h"

#include "backup.h"
#include "caminhos.h"
#include "clienteftp.h"
#include "dcomponent.h"
#include "estado.h"
#include "pacote.h"
#include "parametros.h"
#include "transferencia.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::agente;
using tavik::teste::cifraPacote;
using tavik::teste::gravaArquivo;

// Only the last ".ini" is dropped, in any case ("a.ini.ini" gives "a.ini"). The name starts after
// the last backslash or slash, or after a drive's colon when there is no separator ("C:x.ini"
// gives "x").
TEST(NomePacote, FollowsTheLastIniAndTheLastSeparator) {
    const struct {
        const char* caminho;
        const char* nome;
    } casos[] = {
        {"C:\\Tavik_Sistemas\\Pacotes\\updatedownload.ini", "updatedownload"},
        {"C:\\Pacotes\\ATUALIZA.INI", "ATUALIZA"},
        {"C:\\Pacotes\\a.ini.ini", "a.ini"},
        {"C:\\Pacotes\\sub\\x.Ini", "x"},
        {"C:x.ini", "x"},
        {"/srv/pacotes/sub/y.ini", "y"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NomePacote(QString::fromUtf8(c.caminho)), QString::fromUtf8(c.nome)) << c.caminho;
}

// pastaDoCaminho keeps the trailing separator. A drive-relative path keeps just its drive, and a
// bare name has no folder. juntaCaminho adds a separator only when the folder lacks one, in the
// folder's own style: a backslash after "\A", a slash after "/a".
TEST(Caminhos, SplitsAndJoinsInTheSystemsForm) {
    EXPECT_EQ(pastaDoCaminho(QStringLiteral("C:\\A\\B\\c.exe")), QStringLiteral("C:\\A\\B\\"));
    EXPECT_EQ(pastaDoCaminho(QStringLiteral("C:c.exe")), QStringLiteral("C:"));
    EXPECT_EQ(pastaDoCaminho(QStringLiteral("c.exe")), QString());
    EXPECT_EQ(nomeDoCaminho(QStringLiteral("\\A\\logo.png")), QStringLiteral("logo.png"));
    EXPECT_EQ(juntaCaminho(QStringLiteral("\\A"), QStringLiteral("x")), QStringLiteral("\\A\\x"));
    EXPECT_EQ(juntaCaminho(QStringLiteral("\\A\\"), QStringLiteral("x")), QStringLiteral("\\A\\x"));
    EXPECT_EQ(juntaCaminho(QStringLiteral("/a"), QStringLiteral("x")), QStringLiteral("/a/x"));
}

// "_bkp" and the time as yyyyMMddhhmmss go before the last extension. An ".exe" in any case comes
// out lowercase; other extensions stay as written ("Setup.EXE.bak" keeps ".bak"), and a name
// without a dot just gets the suffix. The empty callback means no name counts as taken.
TEST(NomeBackup, ExeNamesKeepTheirFormOtherFilesKeepTheirExtension) {
    const QDateTime quando(QDate(2025, 12, 10), QTime(14, 30, 5));
    const struct {
        const char* nome;
        const char* backup;
    } casos[] = {
        {"Caixa.exe", "Caixa_bkp20251210143005.exe"},
        {"CAIXA.EXE", "CAIXA_bkp20251210143005.exe"},
        {"Caixa.exe.config", "Caixa.exe_bkp20251210143005.config"},
        {"Setup.EXE.bak", "Setup.EXE_bkp20251210143005.bak"},
        {"caixa.Exe", "caixa_bkp20251210143005.exe"},
        {".exe", "_bkp20251210143005.exe"},
        {"logo_caixa.png", "logo_caixa_bkp20251210143005.png"},
        {"gds32.dll", "gds32_bkp20251210143005.dll"},
        {"LEIAME", "LEIAME_bkp20251210143005"},
        {"arquivo.tar.gz", "arquivo.tar_bkp20251210143005.gz"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NomeBackup(QString::fromUtf8(c.nome), quando, {}), QString::fromUtf8(c.backup))
            << c.nome;
}

// The callback reports taken names. The counter starts at _2 and climbs past each taken name: the
// plain name and _2 are taken, so _3. "logo.png" collides with nothing and gets no counter.
TEST(NomeBackup, ATakenNameIsNeverReused) {
    const QDateTime quando(QDate(2025, 12, 10), QTime(14, 30, 5));
    const QStringList tomados = {QStringLiteral("Caixa_bkp20251210143005.exe"),
                                 QStringLiteral("Caixa_bkp20251210143005_2.exe")};
    const auto existe = [&](const QString& n) { return tomados.contains(n); };
    EXPECT_EQ(NomeBackup(QStringLiteral("Caixa.exe"), quando, existe),
              QStringLiteral("Caixa_bkp20251210143005_3.exe"));
    EXPECT_EQ(NomeBackup(QStringLiteral("logo.png"), quando, existe),
              QStringLiteral("logo_bkp20251210143005.png"));
}

// Shared by the file-based tests, so every file they write lands in a folder removed with the
// fixture.
class PacoteTeste : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test before anything is written when no temporary folder could be made.
        ASSERT_TRUE(pasta.isValid());
        dc = new Tdc;
    }
    void TearDown() override {
        delete dc;
        dc = nullptr;
    }
    QString caminho(const QString& relativo) const { return pasta.filePath(relativo); }
    QTemporaryDir pasta;
};

// The expected list shows the rules: files of a folder come first, sorted by name, then each
// subfolder in full before the next (sub1/deep after sub1's own files, sub2 last). ".INI" matches
// in any case, hidden files count, and "c.txt" does not.
TEST_F(PacoteTeste, SearchListsFilesBeforeSubfoldersDepthFirst) {
    for (const char* f : {"b.ini", "A.INI", "c.txt", "sub2/z.ini", "sub1/y.ini", "sub1/deep/x.ini",
                          "sub1/w.ini", ".oculto.ini"})
        gravaArquivo(caminho(QString::fromUtf8(f)), "[s]\n");
    // A folder whose name ends in .ini must not be taken for a package.
    QDir().mkpath(caminho(QStringLiteral("pasta.ini")));
    const QString raiz = pasta.path();
    const QStringList esperado = {
        raiz + "/.oculto.ini", raiz + "/A.INI",      raiz + "/b.ini",
        raiz + "/sub1/w.ini",  raiz + "/sub1/y.ini", raiz + "/sub1/deep/x.ini",
        raiz + "/sub2/z.ini",
    };
    EXPECT_EQ(BuscaPacotes(raiz), esperado);
    // A trailing slash on the root changes nothing in the result.
    EXPECT_EQ(BuscaPacotes(raiz + "/"), esperado);
}

TEST_F(PacoteTeste, SearchGivesSystemPathsForASystemFolder) {
    const QByteArray drive = qgetenv("TAVIK_DRIVE");
    // TAVIK_DRIVE stands in for drive C:, so the Windows path below is found inside the temporary
    // folder.
    qputenv("TAVIK_DRIVE", QFile::encodeName(pasta.path()));
    gravaArquivo(caminho(QStringLiteral("Tavik_Sistemas/Pacotes/sub/x.ini")), "[s]\n");
    gravaArquivo(caminho(QStringLiteral("Tavik_Sistemas/Pacotes/u.ini")), "[s]\n");
    const QStringList achados = BuscaPacotes(QStringLiteral("C:\\Tavik_Sistemas\\Pacotes\\"));
    // Put back right after the search, before the checks, so later tests see the variable as it
    // was.
    qputenv("TAVIK_DRIVE", drive);
    // Results come back in the form asked for: the C: prefix with backslashes, and the top
    // folder's u.ini before sub's x.ini.
    EXPECT_EQ(achados, (QStringList{QStringLiteral("C:\\Tavik_Sistemas\\Pacotes\\u.ini"),
                                    QStringLiteral("C:\\Tavik_Sistemas\\Pacotes\\sub\\x.ini")}));
}

// Covers the parser's rules: values are trimmed, including the encrypted host before decoding. The
// connection section is found whatever its case and is not listed as a file. "passive" is not a
// key it reads. A section without acao is still a file entry, acao keeps its case, and the entries
// follow the file's order (3 of the 4 sections).
TEST_F(PacoteTeste, ReadsConnectionAndFileSectionsInFileOrder) {
    const QString arquivo = caminho(QStringLiteral("p.ini"));
    gravaArquivo(arquivo, ("[SQL | DATABASE Firebird]\r\n"
                           "nome= SQL | DATABASE Firebird \r\n"
                           "origem=/www/arquivos/atualizacao/db.sql\r\n"
                           "destino=C:\\Tavik_Sistemas\\db.sql\r\n"
                           "acao=DOWNLOAD\r\n"
                           "[conexao]\r\n"
                           "host= " +
                           cifraPacote(QStringLiteral("ftp.exemplo.com.br")) +
                           " \r\n"
                           "username=" +
                           cifraPacote(QStringLiteral("usuário")) +
                           "\r\n"
                           "password=" +
                           cifraPacote(QStringLiteral("s#e@n/h:a")) +
                           "\r\n"
                           "passive=false\r\n"
                           "[sem acao]\r\n"
                           "nome=x\r\n"
                           "[minusculo]\r\n"
                           "acao=download\r\n")
                              .toUtf8());
    const ConteudoPacote p = LePacote(arquivo);
    EXPECT_TRUE(p.temConexao);
    EXPECT_EQ(p.host, QStringLiteral("ftp.exemplo.com.br"));
    EXPECT_EQ(p.username, QStringLiteral("usuário"));
    EXPECT_EQ(p.password, QStringLiteral("s#e@n/h:a"));
    EXPECT_TRUE(p.passivo) << "only the key passivo sets the mode; its default is passive";
    ASSERT_EQ(p.arquivos.size(), 3u);
    EXPECT_EQ(p.arquivos[0].chave, QStringLiteral("SQL | DATABASE Firebird"));
    EXPECT_EQ(p.arquivos[0].nome, QStringLiteral("SQL | DATABASE Firebird"));
    EXPECT_EQ(p.arquivos[0].acao, QStringLiteral("DOWNLOAD"));
    EXPECT_EQ(p.arquivos[1].chave, QStringLiteral("sem acao"));
    EXPECT_EQ(p.arquivos[1].acao, QString());
    EXPECT_EQ(p.arquivos[2].acao, QStringLiteral("download"));
    EXPECT_TRUE(p.arquivos[0].status.isEmpty());
}

// passivo is read as an integer. Words that are not integers ("false", "true") fall back to the
// default of passive, while "$0" reads as zero.
TEST_F(PacoteTeste, PassivoIsAnIntegerBooleanDefaultingToTrue) {
    const struct {
        const char* linha;
        bool passivo;
    } casos[] = {{"passivo=0\r\n", false},
                 {"passivo=1\r\n", true},
                 {"passivo=false\r\n", true},
                 {"passivo=true\r\n", true},
                 {"", true},
                 {"passivo=$0\r\n", false}};
    for (const auto& c : casos) {
        const QString arquivo = caminho(QStringLiteral("m.ini"));
        gravaArquivo(arquivo, QByteArray("[CONEXAO]\r\nhost=\r\n") + c.linha);
        const ConteudoPacote p = LePacote(arquivo);
        EXPECT_EQ(p.passivo, c.passivo) << c.linha;
        EXPECT_TRUE(p.host.isEmpty());
    }
}

// Any nonzero integer turns TLS on ("2" included). Key case and spaces around "=" do not matter,
// and "true", not being an integer, leaves it off.
TEST_F(PacoteTeste, TlsIsAnIntegerBooleanDefaultingToFalse) {
    const struct {
        const char* linha;
        bool tls;
    } casos[] = {{"tls=1\r\n", true},
                 {"TLS = 2\r\n", true},
                 {"tls=0\r\n", false},
                 {"tls=true\r\n", false},
                 {"", false}};
    for (const auto& c : casos) {
        const QString arquivo = caminho(QStringLiteral("t.ini"));
        gravaArquivo(arquivo, QByteArray("[Conexao]\r\nhost=\r\n") + c.linha);
        EXPECT_EQ(LePacote(arquivo).tls, c.tls) << c.linha;
    }
}

TEST_F(PacoteTeste, APackageWithoutConnectionLeavesItUnset) {
    const QString arquivo = caminho(QStringLiteral("n.ini"));
    gravaArquivo(arquivo, "[a]\r\nacao=DOWNLOAD\r\n");
    const ConteudoPacote p = LePacote(arquivo);
    EXPECT_FALSE(p.temConexao);
    EXPECT_EQ(p.arquivos.size(), 1u);
}

// A missing file throws instead of yielding an empty package.
TEST_F(PacoteTeste, AnUnreadablePackageThrows) {
    EXPECT_THROW(LePacote(caminho(QStringLiteral("nao-existe.ini"))), std::exception);
}

// Defaults are SalvarLog off, LimiteSemDados 60 and ManterBackups 3. A zero limit and negative or
// non-numeric backup counts fall back to them, but manterbackups=0 is kept. The shared path lines
// check that pathpacotes is trimmed and that pathretorno loses its quotes but keeps its trailing
// backslash.
TEST_F(PacoteTeste, SettingsFileValues) {
    const struct {
        const char* conteudo;
        bool salvarLog;
        int limite;
        int manter;
    } casos[] = {
        {"[SECAO]\r\nsalvarlog=1\r\nlimitesemdados=5\r\nmanterbackups=5\r\n", true, 5, 5},
        {"[secao]\r\nSALVARLOG=true\r\nmanterbackups=0\r\n", false, 60, 0},
        {"[SECAO]\r\n", false, 60, 3},
        {"[SECAO]\r\nsalvarlog=2\r\nlimitesemdados=0\r\nmanterbackups=-1\r\n", true, 60, 3},
        {"[SECAO]\r\nmanterbackups=todos\r\n", false, 60, 3},
    };
    for (const auto& c : casos) {
        gravaArquivo(caminho(QStringLiteral("parametros.ini")),
                     QByteArray(c.conteudo) + "pathpacotes= C:\\P \r\npathretorno=\"C:\\R\\\"\r\n");
        const ParametrosAgente p = leParametros(pasta.path());
        EXPECT_EQ(p.SalvarLog, c.salvarLog) << c.conteudo;
        EXPECT_EQ(p.LimiteSemDados, c.limite) << c.conteudo;
        EXPECT_EQ(p.ManterBackups, c.manter) << c.conteudo;
    }
    // Reads the file the last case wrote, which is where the path lines are checked.
    const ParametrosAgente p = leParametros(pasta.path());
    EXPECT_EQ(p.PathPacotes, QStringLiteral("C:\\P"));
    EXPECT_EQ(p.PathRetorno, QStringLiteral("C:\\R\\"));
}

// With no [SEGURANCA] keys, nothing about signatures is required. The public-key value is split at
// commas and trimmed, so one good key turns on ExigeAssinatura. The entry that fails to parse goes
// to ChavesInvalidas instead of stopping the read.
TEST_F(PacoteTeste, SecuritySettingsAreOffUnlessSet) {
    gravaArquivo(caminho(QStringLiteral("parametros.ini")), "[SECAO]\r\npathpacotes=C:\\P\r\n");
    ParametrosAgente p = leParametros(pasta.path());
    EXPECT_TRUE(p.ChavePublica.isEmpty());
    EXPECT_TRUE(p.Certificados.isEmpty());
    Transferencia t;
    t.aplicaParametros(p);
    EXPECT_FALSE(t.ExigeAssinatura);
    EXPECT_FALSE(t.AceitaAssinaturaLegada);
    gravaArquivo(caminho(QStringLiteral("parametros.ini")),
                 "[SEGURANCA]\r\nassinaturalegada=true\r\n");
    // "true" is not an integer, so the legacy-signature flag stays off.
    EXPECT_FALSE(leParametros(pasta.path()).AssinaturaLegada) << "a Boolean is an integer";

    gravaArquivo(
        caminho(QStringLiteral("parametros.ini")),
        "[seguranca]\r\nCHAVEPUBLICA= RWQzmJ02pR9YuM6pps/hDuAN8osGaBRRZ0sTnDYLP1HhxpgAn69eoQPZ"
        " , nada \r\ncertificados=C:\\Tavik\\ca.pem\r\nAssinaturaLegada=1\r\n");
    p = leParametros(pasta.path());
    EXPECT_EQ(p.Certificados, QStringLiteral("C:\\Tavik\\ca.pem"));
    t.aplicaParametros(p);
    EXPECT_TRUE(t.ExigeAssinatura);
    EXPECT_TRUE(t.AceitaAssinaturaLegada);
    ASSERT_EQ(t.ChavesPublicas.size(), 1u);
    EXPECT_EQ(t.ChavesPublicas[0].id.toHex(), QByteArray("33989d36a51f58b8"))
        << "the key id as minisign prints it backwards: B8581FA5369D9833";
    EXPECT_EQ(t.ChavesInvalidas, QStringList{QStringLiteral("nada")});
}

// Values longer than their field are cut, not rejected: the file name to 255 characters, status
// and acao to 10 ("pendende-muito-longo" becomes "pendende-m").
TEST(Tabelas, LongValuesAreCutToTheFieldWidth) {
    RegistroPacote p;
    p.defineArquivo(QString(300, QLatin1Char('x')));
    p.defineStatus(QStringLiteral("pendende-muito-longo"));
    EXPECT_EQ(p.arquivo.size(), 255);
    EXPECT_EQ(p.status, QStringLiteral("pendende-m"));
    RegistroArquivo a;
    a.defineAcao(QStringLiteral("DOWNLOADXYZ"));
    EXPECT_EQ(a.acao, QStringLiteral("DOWNLOADXY"));
}

// What a URL host may hold passes; what could change the URL does not.
TEST(HostValido, AcceptsWhatAUrlHostMayHold) {
    // Trailing dots, underscores, tildes and a numeric port pass. An IPv6 address needs brackets,
    // with nothing after them but ":port". A second colon, a non-numeric or six-digit port, and
    // any of space, "/", "@", "?", "#" or "%" fail.
    const struct {
        const char* host;
        bool valido;
    } casos[] = {
        {"ftp.tavik.com.br", true},
        {"ftp_vendas.tavik.local", true},
        {"ftp.tavik.com.br.", true},
        {"ftp.tavik.com.br.:2121", true},
        {"127.0.0.1", true},
        {"127.0.0.1:2121", true},
        {"[::1]", true},
        {"[::ffff:127.0.0.1]:21", true},
        {"[2001:db8::7]:2121", true},
        {"servidor-1~teste", true},
        {"", false},
        {"ftp tavik", false},
        {"ftp.tavik.com.br/x", false},
        {"usuario@ftp.tavik.com.br", false},
        {"ftp.tavik.com.br?x", false},
        {"ftp.tavik.com.br#x", false},
        {"ftp%2etavik", false},
        {"h:1:2", false},
        {"h:porta", false},
        {"::1", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[::1]/x", false},
        {"ftp.tavik.com.br:123456", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(HostValido(QString::fromUtf8(c.host)), c.valido) << c.host;
}

// Only the newest backups of the same file stay; names of other files stay
// whatever they look like.
TEST(NomeBackup, BackupsBeyondTheNewestOnesGoOldestFirst) {
    // BackupsExcedentes returns what to delete, oldest first. For Caixa.exe with 2 kept, the four
    // matching backups rank 20260101000000, then 20251210143005_2 (newer than the plain name of
    // the same second), then 20251210143005, then 20251101080000. The last two are returned. Other
    // extensions, other stems, short stamps and prefixed names are never counted.
    const QStringList pasta{
        "Caixa.exe",
        "Caixa_bkp20251210143005.exe",
        "Caixa_bkp20251210143005_2.exe",
        "Caixa_bkp20251101080000.exe",
        "Caixa_bkp20260101000000.exe",
        "Caixa_bkp20251210143005.dll", // another extension
        "CaixaNova_bkp20240101000000.exe",
        "Caixa_bkp2025.exe", // not a time stamp
        "xCaixa_bkp20240101000000.exe",
        "logo_caixa_bkp20240101000000.png",
        "logo_caixa_bkp20250101000000.png",
    };
    EXPECT_EQ(BackupsExcedentes(QStringLiteral("Caixa.exe"), pasta, 2),
              (QStringList{"Caixa_bkp20251101080000.exe", "Caixa_bkp20251210143005.exe"}));
    // The match is case-sensitive on the stem, so none of the Caixa_ backups belong to CAIXA.EXE.
    EXPECT_EQ(BackupsExcedentes(QStringLiteral("CAIXA.EXE"), pasta, 1), QStringList())
        << "the backups of CAIXA.EXE are named CAIXA_bkp...";
    EXPECT_EQ(BackupsExcedentes(QStringLiteral("Caixa.exe"), pasta, 4), QStringList());
    EXPECT_EQ(BackupsExcedentes(QStringLiteral("Caixa.exe"), pasta, 0), QStringList())
        << "0 keeps every backup";
    EXPECT_EQ(BackupsExcedentes(QStringLiteral("logo_caixa.png"), pasta, 1),
              QStringList{"logo_caixa_bkp20240101000000.png"});
}

// Files of one folder whose names differ only in their extensions: each
// file's pruning counts and removes its own backups and no other file's.
TEST(NomeBackup, EachFilesBackupsAreItsOwn) {
    // Three rounds, one day apart, give each of these near-alike files a backup per round. Then
    // each file's pruning must find exactly its own.
    const QStringList arquivos{"Caixa.exe",   "Caixa.exe.config", "Caixa.exe.manifest",
                               "Caixa",       "Caixa.dll",        "arquivo.tar.gz",
                               "arquivo.tar", "logo_caixa.png",   "logo_caixa.png.bak"};
    const QDateTime primeiro(QDate(2025, 12, 10), QTime(14, 30, 5));
    constexpr int PorArquivo = 3;
    QStringList pasta = arquivos;
    QHash<QString, QStringList> seus;
    for (int i = 0; i < PorArquivo; ++i)
        for (const QString& arquivo : arquivos) {
            // The callback sees every name made so far, for all files. Getting the same name with
            // no callback below proves no file's backup ever fell on another's name.
            const QString nome = NomeBackup(arquivo, primeiro.addDays(i),
                                            [&](const QString& n) { return pasta.contains(n); });
            EXPECT_EQ(NomeBackup(arquivo, primeiro.addDays(i), {}), nome)
                << "no name is taken by another file's backup: " << nome.toStdString();
            pasta << nome;
            seus[arquivo] << nome;
        }
    for (const QString& arquivo : arquivos) {
        SCOPED_TRACE(arquivo.toStdString());
        // Keeping 1 of 3 must drop this file's first two backups, which are also its oldest, and
        // nothing else.
        EXPECT_EQ(BackupsExcedentes(arquivo, pasta, 1), seus[arquivo].mid(0, PorArquivo - 1));
        EXPECT_EQ(BackupsExcedentes(arquivo, pasta, PorArquivo), QStringList());
    }
}

// Each failure code maps to a Portuguese message naming the host, the remote path or both. Codes
// 18 and 56 share the interruption message, and code 8 gives the generic text followed by the
// reply passed in.
TEST(MotivoFtp, LibcurlFailuresInTheSystemsLanguage) {
    const QString h = QStringLiteral("ftp.tavik.com.br:21");
    const QString c = QStringLiteral("/www/arquivos/atualizacao/Caixa.exe");
    const struct {
        int codigo;
        QString texto;
    } casos[] = {
        {6, "Servidor não encontrado: " + h},
        {7, "Não foi possível conectar a " + h},
        {67, "Acesso negado pelo servidor " + h + " (usuário ou senha)"},
        {78, "Arquivo não encontrado no servidor: " + c},
        {9, "Acesso negado pelo servidor " + h + ": " + c},
        {25, "O servidor " + h + " recusou o envio de " + c},
        {18, "Conexão com o servidor " + h + " interrompida durante a transferência de " + c},
        {56, "Conexão com o servidor " + h + " interrompida durante a transferência de " + c},
        {28, "O servidor " + h + " parou de responder"},
        {8, "Falha na comunicação com o servidor " + h + ": Weird server reply"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(MotivoFtp(caso.codigo, h, c, QStringLiteral("Weird server reply")), caso.texto)
            << caso.codigo;
}
