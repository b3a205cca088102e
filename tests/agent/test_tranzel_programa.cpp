// The real Tranzel program, offscreen, against the sandbox's FTP servers and
// its Firebird database (the terminal load at start-up).
#include "apoio_agente.h"

#include "support/ambiente.h"
#include "support/telavirtual.h"

#include "ini/arquivoini.h"
#include "parcial.h"
#include "platform/troca.h"
#include "transferencia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using namespace tavik;
using namespace tavik::teste;

namespace {

// One FTP server setup for the parameterized suite. prefixo is passed to ServidorFtp::doSandbox to
// pick the sandbox server, nome names it in test names and messages, and passivo becomes the
// package's passivo key.
struct Modo {
    const char* prefixo;
    const char* nome;
    bool passivo;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Modo parameter in
// failure output, for example "vsftpd passive", instead of raw bytes.
void PrintTo(const Modo& modo, std::ostream* saida) {
    *saida << modo.nome << (modo.passivo ? " passive" : " active");
}

// termina fills in one run of the program. terminou is false when the wait ran out and the process
// had to be killed. saida holds stdout and stderr together, because inicia merges the channels.
struct Execucao {
    int codigo = -1;
    bool terminou = false;
    QByteArray saida;
};

class ProgramaTranzel : public AmbienteServidores {
protected:
    // Builds the installation the program expects. It registers terminal CAIXA01, copies the built
    // binary into Tools/Tranzel, and points the package and return parameters at backslash paths.
    // The tests then find the results of those paths under drive(...).
    void SetUp() override {
        AmbienteServidores::SetUp();
        // A fatal failure in the base SetUp leaves no usable installation, so nothing more is
        // created.
        if (HasFatalFailure())
            return;
        cadastraTerminalPadrao(QStringLiteral("CAIXA01"));
        pastaTranzel = instalacao->caminho(QStringLiteral("Tavik_Sistemas/Sistemas/Tools/Tranzel"));
        QDir().mkpath(pastaTranzel);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIK_TRANZEL), pastaTranzel + "/Tranzel"));
        parametro(QStringLiteral("pathpacotes"), QStringLiteral("\\Tavik_Sistemas\\Pacotes"));
        parametro(QStringLiteral("pathretorno"), QStringLiteral("\\Tavik_Sistemas\\Retorno"));
        QDir().mkpath(drive(QStringLiteral("Tavik_Sistemas/Pacotes")));
    }

    // Writes one key of section SECAO in the parametros.ini beside the binary. An ASSERT failure
    // here ends only this helper: gtest records the failure, and the calling test goes on.
    void parametro(const QString& chave, const QString& valor) {
        ArquivoIni ini(pastaTranzel + "/parametros.ini");
        ASSERT_TRUE(ini.escreveTexto(QStringLiteral("SECAO"), chave, valor));
    }
    // Maps a path relative to the emulated drive root onto the test installation. For example,
    // "Tavik_Sistemas/Pacotes" names the folder that the program reads as \Tavik_Sistemas\Pacotes.
    QString drive(const QString& relativo) const { return instalacao->caminho(relativo); }

    // Writes a package: each entry {section, origem, destino, acao}; the
    // section name is also the file's name.
    void pacote(const QString& relativo, const QList<QStringList>& entradas, const ServidorFtp& s,
                bool passivo, const QString& senha = {}) {
        // relativo may contain a subfolder, as in "sub/recusado.ini", so the parent folders are
        // created before the INI is written.
        const QString caminho = drive(QStringLiteral("Tavik_Sistemas/Pacotes/") + relativo);
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        ArquivoIni ini(caminho);
        // Each entry must have at least four elements. Its section gets a nome key equal to the
        // section name, as the existing comment describes.
        for (const QStringList& e : entradas) {
            ini.escreveTexto(e[0], QStringLiteral("nome"), e[0]);
            ini.escreveTexto(e[0], QStringLiteral("origem"), e[1]);
            ini.escreveTexto(e[0], QStringLiteral("destino"), e[2]);
            ini.escreveTexto(e[0], QStringLiteral("acao"), e[3]);
        }
        // The connection data goes through cifraPacote. A non-empty senha replaces the server's
        // own password, which lets a test build a package whose login is refused.
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("host"), cifraPacote(s.host));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("username"),
                         cifraPacote(s.usuario));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("password"),
                         cifraPacote(senha.isEmpty() ? s.senha : senha));
        // What the updater writes, and what the agent must not read.
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("passive"),
                         QStringLiteral("false"));
        // The passive key is always written as false, so this key is the only value that differs
        // between the active and passive instances of the suite.
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("passivo"),
                         passivo ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Starts the copied binary, with the terminal name as its default argument. The offscreen
    // platform lets it run without a display. The merged channels let termina read all of its
    // output at once.
    void inicia(QProcess& processo, const QStringList& argumentos = {QStringLiteral("CAIXA01")}) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Each run has its own single-instance lock.
        ambiente.insert(QStringLiteral("TMPDIR"), temporario.path());
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(pastaTranzel + "/Tranzel", argumentos);
        // Gives the process up to 10 s to start; after that the calling test is marked failed.
        ASSERT_TRUE(processo.waitForStarted(10000));
    }

    // Waits up to ms for the process to end, 120 s by default. On a timeout it kills the process
    // and waits 5 more seconds, so the exit code and output are read from a finished process.
    Execucao termina(QProcess& processo, int ms = 120000) {
        Execucao e;
        e.terminou = processo.waitForFinished(ms);
        if (!e.terminou) {
            processo.kill();
            processo.waitForFinished(5000);
        }
        e.codigo = processo.exitCode();
        e.saida = processo.readAll();
        return e;
    }

    // Starts a run and waits for it in one call, for tests that need to do nothing while the
    // program runs.
    Execucao executa(const QStringList& argumentos = {QStringLiteral("CAIXA01")}) {
        QProcess processo;
        inicia(processo, argumentos);
        return termina(processo);
    }

    // retorno returns the return file for a package after semMensagens has been applied to it.
    // retornoCompleto gives the raw text of RETORNO<nome>.ini, read as Latin-1.
    QString retorno(const QString& nome) const { return semMensagens(retornoCompleto(nome)); }
    QString retornoCompleto(const QString& nome) const {
        return QString::fromLatin1(
            leArquivo(drive(QStringLiteral("Tavik_Sistemas/Retorno/RETORNO") + nome + ".ini")));
    }
    // Lists the file names in a drive folder, hidden files included and subfolders left out,
    // sorted by name. Because of this, a folder such as Pacotes/sub does not count as an entry of
    // Pacotes, and whole lists can be compared exactly.
    QStringList arquivosEm(const QString& relativo, const QString& filtro = QStringLiteral("*")) {
        return QDir(drive(relativo)).entryList({filtro}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Expects exactly one .txt file in LOG, named with 8 digits, a space and 6 digits. It returns
    // that file's bytes, or an empty array when there is none, so the caller's contains checks
    // fail instead of reading past the list.
    QByteArray arquivoDeLog() {
        const QStringList logs =
            QDir(pastaTranzel + "/LOG").entryList({QStringLiteral("*.txt")}, QDir::Files);
        EXPECT_EQ(logs.size(), 1) << logs.join(',').toStdString();
        EXPECT_TRUE(
            logs.isEmpty() ||
            QRegularExpression(QStringLiteral("^\\d{8} \\d{6}\\.txt$")).match(logs[0]).hasMatch())
            << logs.value(0).toStdString();
        return logs.isEmpty() ? QByteArray() : leArquivo(pastaTranzel + "/LOG/" + logs[0]);
    }

    // The Tools/Tranzel folder set up in SetUp. It holds the binary, parametros.ini and the LOG
    // folder.
    QString pastaTranzel;
    // Given to every process as TMPDIR. As a fixture member it is new for each test, but all
    // processes started within one test share it.
    QTemporaryDir temporario;
};

// Whether the process holds the part of a download open in the folder with
// data in it. Only the part counts: the description beside it is written
// through a temporary file of its own before any data arrives.
bool recebendoEm(qint64 pid, const QString& pasta) {
    // On Linux each entry in /proc/<pid>/fd is a symbolic link to a file the process has open.
    // Reading its target tells which files are open.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files)) {
        const QString alvo = QFile::symLinkTarget(fd.filePath());
        // QFileInfo follows the link, so size() is the current size of the open file. A size above
        // zero means data has arrived, not just that the file was created.
        if (alvo.startsWith(pasta + QLatin1Char('/')) &&
            alvo.endsWith(QLatin1String(".tranzel.parcial")) && QFileInfo(fd.filePath()).size() > 0)
            return true;
    }
    return false;
}

// Combines the installation fixture with a Modo parameter, so each test runs once for each server
// and mode.
class ProgramaTranzelFtp : public ProgramaTranzel, public ::testing::WithParamInterface<Modo> {};

} // namespace

// A single run handles two packages. updatedownload has four downloads, one of them missing on the
// server, and one upload. sub/recusado has a refused password. The test checks return files,
// package removal, replacements with backups, untouched failed destinations, the upload, the log
// and that no password leaks.
TEST_P(ProgramaTranzelFtp, TwoPackagesEndToEnd) {
    const ServidorFtp s =
        ServidorFtp::doSandbox(GetParam().prefixo, QString::fromUtf8(GetParam().nome));
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = s.pastaRemota(QStringLiteral("programa"));
    // The extra 3 bytes keep the size from being a multiple of 1024.
    const QByteArray caixa = conteudoDeTeste(512 * 1024 + 3, 'c');
    const QByteArray logo = conteudoDeTeste(20 * 1024, 'l');
    const QByteArray db = "CREATE TABLE X (ID INTEGER);\r\n";
    const QByteArray envio = conteudoDeTeste(64 * 1024, 'e');
    s.poe(r + "/Caixa.exe", caixa);
    s.poe(r + "/logo_caixa.png", logo);
    s.poe(r + "/db.sql", db);
    // outro.dll does exist remotely, so the ERROR expected for Outro can only come from the
    // refused login.
    s.poe(r + "/outro.dll", "novo");
    // Old local copies. Caixa.exe and logo_caixa.png are to be replaced and backed up.
    // Faltando.dll points at a remote file that does not exist, and Outro.dll belongs to the
    // refused package.
    gravaArquivo(drive("Tavik_Sistemas/Sistemas/Caixa.exe"), "caixa antigo");
    gravaArquivo(drive("Tavik_Sistemas/Imagens/logo_caixa.png"), "logo antigo");
    gravaArquivo(drive("Tavik_Sistemas/Sistemas/Faltando.dll"), "faltando antigo");
    gravaArquivo(drive("Tavik_Sistemas/Sistemas/Outro.dll"), "outro antigo");
    gravaArquivo(drive("Tavik_Sistemas/Envio/relatorio.txt"), envio);

    const bool passivo = GetParam().passivo;
    pacote(QStringLiteral("updatedownload.ini"),
           {{"Caixa", r + "/Caixa.exe", "C:\\Tavik_Sistemas\\Sistemas\\Caixa.exe", "DOWNLOAD"},
            {"logo_caixa", r + "/logo_caixa.png", "C:\\Tavik_Sistemas\\Imagens\\logo_caixa.png",
             "DOWNLOAD"},
            {"SQL | DATABASE Firebird", r + "/db.sql", "C:\\Tavik_Sistemas\\Novos\\Sub\\db.sql",
             "DOWNLOAD"},
            {"Faltando", r + "/nao-existe.dll", "C:\\Tavik_Sistemas\\Sistemas\\Faltando.dll",
             "DOWNLOAD"},
            {"Envio", "C:\\Tavik_Sistemas\\Envio\\relatorio.txt", r + "/relatorio.txt", "UPLOAD"}},
           s, passivo);
    // Overrides the password of the second package only. The end of the test also checks that this
    // value never appears in the log or on the console.
    const QString senhaErrada = QStringLiteral("senha-recusada#1");
    pacote(QStringLiteral("sub/recusado.ini"),
           {{"Outro", r + "/outro.dll", "C:\\Tavik_Sistemas\\Sistemas\\Outro.dll", "DOWNLOAD"}}, s,
           passivo, senhaErrada);
    // Turns on the log file that arquivoDeLog reads.
    parametro(QStringLiteral("salvarlog"), QStringLiteral("1"));

    const Execucao e = executa();
    // terminou is false only when the 120 s wait in termina ran out.
    ASSERT_TRUE(e.terminou) << "Tranzel did not close its window";
    EXPECT_EQ(e.codigo, 0) << e.saida.constData();

    // The sections follow the order of the package entries. The missing remote file gives ERROR
    // without stopping the later upload.
    EXPECT_EQ(retorno(QStringLiteral("updatedownload")),
              QStringLiteral("[Caixa]\r\nstatus=OK\r\n[logo_caixa]\r\nstatus=OK\r\n"
                             "[SQL | DATABASE Firebird]\r\nstatus=OK\r\n"
                             "[Faltando]\r\nstatus=ERROR\r\n[Envio]\r\nstatus=OK\r\n"));
    EXPECT_EQ(retorno(QStringLiteral("recusado")), QStringLiteral("[Outro]\r\nstatus=ERROR\r\n"));
    // Each return file is RETORNO plus the package's base name; the sub folder is not part of the
    // name.
    EXPECT_EQ(arquivosEm("Tavik_Sistemas/Retorno"),
              (QStringList{"RETORNOrecusado.ini", "RETORNOupdatedownload.ini"}));
    // Both packages are removed after the run, the refused one inside sub included.
    EXPECT_TRUE(arquivosEm("Tavik_Sistemas/Pacotes").isEmpty());
    EXPECT_TRUE(arquivosEm("Tavik_Sistemas/Pacotes/sub").isEmpty());

    // Replaced files and their backups.
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Sistemas/Caixa.exe")), caixa);
    // A backup is named with the base name, "_bkp", 14 digits and the original extension, as in
    // Caixa_bkp20251210143005.exe.
    const QStringList bkpCaixa = arquivosEm("Tavik_Sistemas/Sistemas", "Caixa_bkp*");
    ASSERT_EQ(bkpCaixa.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Caixa_bkp\\d{14}\\.exe$").match(bkpCaixa[0]).hasMatch());
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Sistemas/" + bkpCaixa[0])), "caixa antigo");
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Imagens/logo_caixa.png")), logo);
    const QStringList bkpLogo = arquivosEm("Tavik_Sistemas/Imagens", "*_bkp*");
    ASSERT_EQ(bkpLogo.size(), 1);
    EXPECT_TRUE(QRegularExpression("^logo_caixa_bkp\\d{14}\\.png$").match(bkpLogo[0]).hasMatch());
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Imagens/" + bkpLogo[0])), "logo antigo");
    // A download into folders that did not exist.
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Novos/Sub/db.sql")), db);
    // Failed files leave the old destination alone: no backup, no partial.
    EXPECT_EQ(arquivosEm("Tavik_Sistemas/Sistemas", "Faltando*"), QStringList{"Faltando.dll"});
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Sistemas/Faltando.dll")), "faltando antigo");
    EXPECT_EQ(arquivosEm("Tavik_Sistemas/Sistemas", "Outro*"), QStringList{"Outro.dll"});
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Sistemas/Outro.dll")), "outro antigo");
    // Successful replacements leave no .parcial file behind.
    EXPECT_EQ(arquivosEm("Tavik_Sistemas/Sistemas", "*.parcial"), QStringList());
    // The upload.
    EXPECT_EQ(leArquivo(s.local(r + "/relatorio.txt")), envio);

    // The log is checked as raw single-byte text with CRLF line ends. The count of 5 matches the
    // five entries of updatedownload.
    const QByteArray log = arquivoDeLog();
    for (const char* linha :
         {" - Iniciando pacote: updatedownload\r\n",
          " - 5 arquivo(s) extra\xed"
          "dos\r\n",
          " - Criando diret\xf3rio: [C:\\Tavik_Sistemas\\Novos\\Sub\\]\r\n",
          " - Criando arquivo de retorno: RETORNOupdatedownload\r\n",
          " - Pacote encerrado: updatedownload\r\n", " - Iniciando pacote: recusado\r\n",
          " - Excluindo pacote: recusado\r\n", " - Gerando arquivo de log\r\n"})
        EXPECT_TRUE(log.contains(linha)) << linha << "\n" << log.constData();
    EXPECT_TRUE(log.contains(" - Criando backup: " + bkpCaixa[0].toLatin1() + "\r\n"));
    // Packages in the Pacotes folder itself are handled before those in its subfolders.
    EXPECT_TRUE(log.indexOf("Iniciando pacote: updatedownload") <
                log.indexOf("Iniciando pacote: recusado"))
        << "files of a folder come before those of its subfolders";
    // Neither the server's password nor the refused one may appear in the log file or in the
    // merged console output.
    for (const QString& senha : {s.senha, senhaErrada}) {
        EXPECT_FALSE(log.contains(senha.toLatin1())) << "password in the log file";
        EXPECT_FALSE(e.saida.contains(senha.toLatin1())) << "password on the console";
    }
}

// The two sandbox servers are each run in passive and in active mode. The name generator yields
// test names such as "vsftpd_ativo".
INSTANTIATE_TEST_SUITE_P(
    Servidores, ProgramaTranzelFtp,
    ::testing::Values(Modo{"TAVIK_FTP", "pyftpdlib", true}, Modo{"TAVIK_FTP", "pyftpdlib", false},
                      Modo{"TAVIK_FTP2", "vsftpd", true}, Modo{"TAVIK_FTP2", "vsftpd", false}),
    [](const auto& info) {
        return std::string(info.param.nome) + (info.param.passivo ? "_passivo" : "_ativo");
    });

// The private server sends 256 KiB per second, so the 8 MiB file takes about 32 s to arrive. That
// leaves time to kill the server in the middle of the transfer.
TEST_F(ProgramaTranzel, AConnectionCutMidTransferLeavesTheOldFile) {
    ServidorPrivado privado(256 * 1024);
    const ServidorFtp s = privado.servidor();
    ASSERT_FALSE(s.host.isEmpty());
    s.poe("/www/arquivos/atualizacao/grande.exe", conteudoDeTeste(8 * 1024 * 1024, 'g'));
    gravaArquivo(drive("Tavik_Sistemas/Sistemas/Grande.exe"), "grande antigo");
    pacote(QStringLiteral("updatedownload.ini"),
           {{"Grande", "/www/arquivos/atualizacao/grande.exe",
             "C:\\Tavik_Sistemas\\Sistemas\\Grande.exe", "DOWNLOAD"}},
           s, true);

    QProcess processo;
    inicia(processo);
    // Wait until part of the file has arrived, then kill the server.
    QElapsedTimer relogio;
    relogio.start();
    bool emCurso = false;
    // Polls every 20 ms, for at most 30 s and only while the program runs, until the partial file
    // is open and already holds data.
    while (!emCurso && relogio.elapsed() < 30000 && processo.state() == QProcess::Running) {
        emCurso = recebendoEm(processo.processId(), drive("Tavik_Sistemas/Sistemas"));
        QThread::msleep(20);
    }
    // The program is given 1 s to finish so its output can go into the failure message. FAIL
    // returns from the test.
    if (!emCurso) {
        const Execucao e = termina(processo, 1000);
        FAIL() << "the transfer never started: " << e.saida.constData()
               << arquivosEm("Tavik_Sistemas/Sistemas").join(',').toStdString();
    }
    // With the server gone mid-transfer, the program has to record ERROR and still exit with code
    // 0.
    privado.mata();
    const Execucao e = termina(processo);
    ASSERT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 0) << e.saida.constData();
    EXPECT_EQ(retorno(QStringLiteral("updatedownload")),
              QStringLiteral("[Grande]\r\nstatus=ERROR\r\n"));
    // The partial file and its .tranzel.info stay next to the untouched destination.
    EXPECT_EQ(arquivosEm("Tavik_Sistemas/Sistemas"),
              (QStringList{"Grande.exe", "Grande.exe.tranzel.info", "Grande.exe.tranzel.parcial"}))
        << "the part that arrived stays for the next run";
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/Sistemas/Grande.exe")), "grande antigo");
    EXPECT_TRUE(arquivosEm("Tavik_Sistemas/Pacotes").isEmpty());
    // salvarlog is not set, but a run with a failure keeps its log.
    const QByteArray log = arquivoDeLog();
    EXPECT_TRUE(log.contains("Iniciando download: Grande")) << log.constData();
}

// The power failed in the middle of a replacement of Caixa.exe: the old
// program was under its backup name and the new one not yet in place. The
// shop is offline now; the next start still puts the program back, before
// it tries the network.
TEST_F(ProgramaTranzel, AnInterruptedReplacementIsFinishedBeforeTheRunEvenOffline) {
    // Rebuilds the disk state after an interrupted replacement. The new content sits in
    // .tranzel.parcial, the old one under a backup name, and gravaNotaDaTroca records the
    // replacement in progress.
    const QString sistemas = drive("Tavik_Sistemas/Sistemas");
    QDir().mkpath(sistemas);
    const QString destino = sistemas + "/Caixa.exe";
    const QString novo = destino + ".tranzel.parcial";
    const QString backup = sistemas + "/Caixa_bkp20251210143005.exe";
    gravaArquivo(novo, "caixa novo");
    gravaArquivo(backup, "caixa antigo");
    // Turns a Qt path into a std::filesystem::path through QFile::encodeName, the local 8-bit
    // encoding for file names.
    const auto nativo = [](const QString& c) {
        return std::filesystem::path(QFile::encodeName(c).toStdString());
    };
    ASSERT_TRUE(plataforma::gravaNotaDaTroca(nativo(destino), nativo(novo), nativo(backup)));
    ServidorFtp foraDoAr;
    foraDoAr.host = QStringLiteral("127.0.0.1:1");
    pacote(QStringLiteral("updatedownload.ini"),
           {{"Caixa", "/www/arquivos/atualizacao/Caixa.exe",
             "C:\\Tavik_Sistemas\\Sistemas\\Caixa.exe", "DOWNLOAD"}},
           foraDoAr, true);

    const Execucao e = executa();
    ASSERT_TRUE(e.terminou);
    EXPECT_EQ(leArquivo(destino), "caixa novo");
    EXPECT_EQ(leArquivo(backup), "caixa antigo");
    EXPECT_EQ(retorno(QStringLiteral("updatedownload")),
              QStringLiteral("[Caixa]\r\nstatus=ERROR\r\n"));
    // The log file is in the system's ANSI code page.
    const QString log = QString::fromLatin1(arquivoDeLog());
    // Decoding the log as Latin-1 lets the accented word in the expected message match.
    const qsizetype reparo = log.indexOf(QStringLiteral("Troca interrompida concluída: [") +
                                         destino + QStringLiteral("] recebeu o arquivo novo"));
    EXPECT_GE(reparo, 0) << log.toStdString();
    // The repair message must come before the first package scan. This shows the replacement is
    // finished before any network attempt.
    EXPECT_LT(reparo, log.indexOf(QStringLiteral("Verificando pacotes em"))) << log.toStdString();
}

// A power cut or a kill in the middle of a module: what arrived up to a
// couple of seconds before is on disk and noted, and the next run fetches
// only the rest.
TEST_F(ProgramaTranzel, AKillMidFileCostsTheNextRunOnlyTheRest) {
    // At 3 MiB per second, 10 MiB arrives after about 3.3 s and the 24 MiB file after 8 s. Killing
    // the program past Morte therefore lands in the middle of the file.
    constexpr int Taxa = 3 * 1024 * 1024; // bytes per second the server sends
    // Past this much the transfer has run for over three seconds.
    constexpr qint64 Morte = 10 * 1024 * 1024;
    ServidorPrivado privado(Taxa);
    const ServidorFtp s = privado.servidor();
    ASSERT_FALSE(s.host.isEmpty());
    const QString remoto = QStringLiteral("/www/arquivos/atualizacao/grande.exe");
    const QByteArray publicado = conteudoDeTeste(24 * 1024 * 1024, 'k');
    s.poe(remoto, publicado);
    const QString destino = drive("Tavik_Sistemas/Sistemas/Grande.exe");
    gravaArquivo(destino, "grande antigo");
    pacote(QStringLiteral("updatedownload.ini"),
           {{"Grande", remoto, "C:\\Tavik_Sistemas\\Sistemas\\Grande.exe", "DOWNLOAD"}}, s, true);
    parametro(QStringLiteral("salvarlog"), QStringLiteral("1"));

    QProcess processo;
    inicia(processo);
    const QString parcial = destino + ".tranzel.parcial";
    QElapsedTimer relogio;
    relogio.start();
    // Waits, at most 60 s and only while the program runs, until the partial file reaches 10 MiB.
    while (QFileInfo(parcial).size() < Morte && relogio.elapsed() < 60000 &&
           processo.state() == QProcess::Running)
        QThread::msleep(20);
    // kill sends SIGKILL, so the program gets no chance to clean up. This stands in for a power
    // cut.
    processo.kill();
    processo.waitForFinished(5000);
    const qint64 recebido = QFileInfo(parcial).size();
    ASSERT_GE(recebido, Morte) << processo.readAll().constData();
    ASSERT_LT(recebido, publicado.size()) << "killed in the middle of the file";
    EXPECT_EQ(leArquivo(destino), "grande antigo");
    // The .tranzel.info note gives confirmado, the number of bytes noted as received. It must be
    // above zero and at most the partial file's size, and that many leading bytes must match the
    // published file.
    const std::optional<agente::InfoParcial> info =
        agente::leInfoParcial(destino + ".tranzel.info");
    ASSERT_TRUE(info);
    EXPECT_GT(info->confirmado, 0) << "what arrived is noted while the file comes";
    EXPECT_LE(info->confirmado, recebido);
    EXPECT_TRUE(publicado.startsWith(leArquivo(parcial).left(info->confirmado)));

    // The second run has to resume from confirmado and finish the replacement.
    const Execucao e = executa();
    ASSERT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 0) << e.saida.constData();
    EXPECT_EQ(retorno(QStringLiteral("updatedownload")),
              QStringLiteral("[Grande]\r\nstatus=OK\r\n"));
    EXPECT_EQ(leArquivo(destino), publicado);
    const QByteArray log = arquivoDeLog();
    // The log shows the resumed amount in whole KiB. For example, a confirmado of 9437184 is shown
    // as "9216 Kb".
    EXPECT_TRUE(log.contains("Retomando download: Grande (" +
                             QByteArray::number(info->confirmado / 1024) + " Kb)"))
        << log.constData();
    // A single transfer from the server, of the remaining bytes plus agente::SobreposicaoRetomada
    // bytes of overlap. For example, 25165824 − confirmado + the overlap.
    EXPECT_EQ(privado.bytesEnviados(remoto),
              QList<qint64>{publicado.size() - info->confirmado + agente::SobreposicaoRetomada})
        << "the server sent the rest only, and the overlap compared before it";
}

TEST_F(ProgramaTranzel, WithoutATerminalNameItEndsAtOnce) {
    // A package is written to the drive; it must still be there afterwards if nothing ran.
    gravaArquivo(drive("Tavik_Sistemas/Pacotes/p.ini"), "[a]\r\nacao=DOWNLOAD\r\n");
    QElapsedTimer relogio;
    relogio.start();
    // An empty argument list means no terminal name is given.
    const Execucao e = executa({});
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 0);
    // The package untouched shows that the run never started; the time
    // only shows that nothing waited (a sanitized start alone can take a
    // second on a busy machine).
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_TRUE(QFileInfo::exists(drive("Tavik_Sistemas/Pacotes/p.ini")))
        << "the run must never have started";
}

// The first instance stays busy on a paused server. A second start during that time must exit with
// code 0 without stopping the first, which then finishes the package.
TEST_F(ProgramaTranzel, ASecondStartEndsWhileTheFirstRuns) {
    // The first instance waits on a paused server.
    ServidorPrivado privado;
    const ServidorFtp s = privado.servidor();
    ASSERT_FALSE(s.host.isEmpty());
    s.poe("/www/arquivos/atualizacao/a.txt", "a");
    pacote(QStringLiteral("p.ini"),
           {{"A", "/www/arquivos/atualizacao/a.txt", "C:\\Tavik_Sistemas\\a.txt", "DOWNLOAD"}}, s,
           true);
    privado.pausa();
    QProcess primeiro;
    inicia(primeiro);
    // Gives the first instance 2.5 s to reach the paused server before the second one starts.
    QThread::msleep(2500);
    ASSERT_EQ(primeiro.state(), QProcess::Running);
    const Execucao segundo = executa();
    EXPECT_TRUE(segundo.terminou);
    EXPECT_EQ(segundo.codigo, 0);
    EXPECT_EQ(primeiro.state(), QProcess::Running);
    privado.continua();
    const Execucao e = termina(primeiro);
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(retorno(QStringLiteral("p")), QStringLiteral("[A]\r\nstatus=OK\r\n"));
    EXPECT_EQ(leArquivo(drive("Tavik_Sistemas/a.txt")), "a");
}

// A start-up message box carries the application's title, and a second
// start while it is open neither shows the window nor runs the package:
// with config.ini missing the agent ends once the box is closed, with an
// unregistered terminal it goes on and runs the package only then.
TEST_F(ProgramaTranzel, StartUpMessagesCarryTheTitleAndASecondStartRunsNothing) {
    // The test needs a real X display so that message boxes can be found and driven with xdotool.
    TelaVirtual tela;
    ASSERT_TRUE(tela.inicia()) << "Xvfb did not start";
    const ServidorFtp s = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = s.pastaRemota(QStringLiteral("inicio"));
    s.poe(r + "/a.txt", "a");
    const QString titulo = QStringLiteral("Tavik - Transferência de arquivo");
    const struct {
        const char* caso;
        const char* terminal;
        bool semConfig;
        bool rodaDepois;
    } casos[] = {{"terminal not registered", "NAOCADASTRADO", false, true},
                 {"config.ini missing", "CAIXA01", true, false}};
    // In each case the first start shows a message box, a second start must end at once, and
    // closing the box decides whether the package runs.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Removing config.ini lasts for the rest of the test, so the case without it comes last.
        if (c.semConfig)
            instalacao->removeConfig();
        pacote(QStringLiteral("p.ini"),
               {{"A", r + "/a.txt", "C:\\Tavik_Sistemas\\a.txt", "DOWNLOAD"}}, s, true);
        const QString pacoteNativo = drive(QStringLiteral("Tavik_Sistemas/Pacotes/p.ini"));

        // Unlike the fixture's inicia, this version uses the virtual display's environment instead
        // of the offscreen platform, so the message box really appears.
        auto inicia = [&](QProcess& processo) {
            QProcessEnvironment env = tela.ambiente();
            env.insert(QStringLiteral("TMPDIR"), temporario.path());
            processo.setProcessEnvironment(env);
            processo.setProcessChannelMode(QProcess::MergedChannels);
            processo.start(pastaTranzel + "/Tranzel", {QString::fromLatin1(c.terminal)});
            return processo.waitForStarted(10000);
        };
        QProcess primeiro;
        ASSERT_TRUE(inicia(primeiro));
        // Waits up to 20 s for a window with the application's title. The returned window id is
        // used later to focus the box.
        const QString caixa = tela.esperaJanela(titulo, 20000);
        ASSERT_FALSE(caixa.isEmpty()) << "no message box: " << primeiro.readAll().constData();
        EXPECT_EQ(tela.roda(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), caixa})
                      .value_or(QString())
                      .trimmed(),
                  titulo);

        QProcess segundo;
        ASSERT_TRUE(inicia(segundo));
        // The second start must exit within 10 s while the first instance's box is still open.
        EXPECT_TRUE(segundo.waitForFinished(10000));
        QThread::msleep(3000); // twice the start timer
        EXPECT_TRUE(QFileInfo::exists(pacoteNativo)) << "the package ran behind the message box";
        // Tranzel or FTP windows, followed by " |", would mean the main window was shown behind
        // the box.
        EXPECT_TRUE(tela.janelas(QStringLiteral("^(Tranzel|FTP) \\|")).isEmpty())
            << "the window was shown behind the message box";

        // The operator closes the message box.
        ASSERT_TRUE(tela.xdo({QStringLiteral("windowfocus"), caixa}));
        QThread::msleep(200);
        // Return closes the focused box. For an unregistered terminal the program then runs the
        // package; without config.ini it ends.
        ASSERT_TRUE(tela.xdo({QStringLiteral("key"), QStringLiteral("Return")}));
        const Execucao e = termina(primeiro, 60000);
        EXPECT_TRUE(e.terminou) << e.saida.constData();
        // The package file is gone only if the program ran it after the box was closed.
        EXPECT_EQ(QFileInfo::exists(pacoteNativo), !c.rodaDepois);
        EXPECT_EQ(retorno(QStringLiteral("p")),
                  c.rodaDepois ? QStringLiteral("[A]\r\nstatus=OK\r\n") : QString());
        // Removing the package and return file lets the next case start from the same state.
        QFile::remove(pacoteNativo);
        QFile::remove(drive(QStringLiteral("Tavik_Sistemas/Retorno/RETORNOp.ini")));
    }
    // Removes the remote folder created for this test on the shared sandbox server.
    QDir(s.local(r)).removeRecursively();
}
