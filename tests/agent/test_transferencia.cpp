// The run against the sandbox's real FTP servers (pyftpdlib and vsftpd), in
// passive and active mode, driven without a window.
#include "apoio_agente.h"
#include "execucao_avulsa.h"
#include "painel_gravador.h"

#include "dcomponent.h"
#include "estado.h"
#include "ini/arquivoini.h"
#include "transferencia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::teste;

namespace {

// One combination of server and mode: prefixo selects the sandbox server's environment settings,
// nome labels it, and passivo goes into each package's passivo key.
struct Modo {
    const char* prefixo;
    const char* nome;
    bool passivo;
};

void PrintTo(const Modo& modo, std::ostream* saida) {
    *saida << modo.nome << (modo.passivo ? " passive" : " active");
}

// Each test gets a fresh package folder inside its own temporary directory, a remote folder on the
// server, and a Transferencia reporting to painel. The return folder is not made here, so the run
// has to make it.
class ExecucaoFtp : public ::testing::TestWithParam<Modo> {
protected:
    void SetUp() override {
        // dc gets a new Tdc before every test; TearDown deletes it and sets it back to null, so no
        // test sees another test's instance.
        dc = new Tdc;
        servidor = ServidorFtp::doSandbox(GetParam().prefixo, QString::fromUtf8(GetParam().nome));
        ASSERT_FALSE(servidor.host.isEmpty());
        remota = servidor.pastaRemota(QStringLiteral("execucao"));
        t.PathPacotes = local.filePath(QStringLiteral("pacotes"));
        t.PathRetorno = local.filePath(QStringLiteral("retorno"));
        QDir().mkpath(t.PathPacotes);
    }
    void TearDown() override {
        delete dc;
        dc = nullptr;
        // The remote folder is removed through the server's local disk, so each test starts on an
        // empty folder.
        QDir(servidor.local(remota)).removeRecursively();
    }

    // A package in the package folder; each entry is {section, nome,
    // origem, destino, acao}.
    void pacote(const QString& relativo, const QList<QStringList>& entradas, const ServidorFtp& s,
                const QString& senha = {}) {
        // A nested relative path such as 'sub/b.ini' gets its folder made before the INI is
        // written.
        const QString caminho = QDir(t.PathPacotes).filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        ArquivoIni ini(caminho);
        for (const QStringList& e : entradas) {
            ini.escreveTexto(e[0], QStringLiteral("nome"), e[1]);
            ini.escreveTexto(e[0], QStringLiteral("origem"), e[2]);
            ini.escreveTexto(e[0], QStringLiteral("destino"), e[3]);
            ini.escreveTexto(e[0], QStringLiteral("acao"), e[4]);
        }
        // The connection values go through cifraPacote before they are written. A non-empty senha
        // argument replaces the server's real password.
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("host"), cifraPacote(s.host));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("username"),
                         cifraPacote(s.usuario));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("password"),
                         cifraPacote(senha.isEmpty() ? s.senha : senha));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("passivo"),
                         GetParam().passivo ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // retorno passes the file through semMensagens, so tests that check statuses alone do not
    // depend on each failure's reason. retornoCompleto reads the raw file as Latin-1.
    QString retorno(const QString& nome) const { return semMensagens(retornoCompleto(nome)); }
    QString retornoCompleto(const QString& nome) const {
        return QString::fromLatin1(
            leArquivo(QDir(t.PathRetorno).filePath(QStringLiteral("RETORNO") + nome + ".ini")));
    }

    QTemporaryDir local;
    ServidorFtp servidor;
    QString remota;
    // painel is declared before t, so it is built first and destroyed last, and t's pointer to it
    // stays valid for t's whole life.
    PainelGravador painel;
    Transferencia t{&painel};
};

} // namespace

TEST_P(ExecucaoFtp, DownloadIntoANewFolderLogsEveryStepInOrder) {
    // The size is 300 KiB plus 7 bytes. The label shows it as 300Kb, in whole kilobytes, while the
    // bar's maximum is the exact byte count.
    const QByteArray dados = conteudoDeTeste(300 * 1024 + 7, 'c');
    servidor.poe(remota + "/Caixa.exe", dados);
    const QString pasta = local.filePath(QStringLiteral("sistemas/novo"));
    pacote(QStringLiteral("p.ini"),
           {{"Caixa", "Caixa", remota + "/Caixa.exe", pasta + "/Caixa.exe", "DOWNLOAD"}}, servidor);
    t.Processo();

    EXPECT_EQ(leArquivo(pasta + "/Caixa.exe"), dados);
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("Caixa.exe")});
    const QString hostLog = servidor.host;
    // The whole log is compared in order, so a missing, extra or reordered step fails. The
    // destination folder did not exist, so it is made and logged before the download starts.
    EXPECT_EQ(
        painel.textos(),
        (QStringList{
            "Verificando pacotes em [" + t.PathPacotes + "]", "1 pacote(s) localizado(s)",
            "Iniciando pacote: p", "Extraíndo pacote: p", "1 arquivo(s) extraídos",
            "Conectado ao servidor: " + hostLog, "Criando diretório: [" + pasta + "/]",
            "Iniciando download: Caixa", "Download finalizado: Caixa", "Desconectado do servidor",
            "Criando diretório de retorno: [" + t.PathRetorno + "]",
            "Criando arquivo de retorno: RETORNOp", "Excluindo pacote: p", "Pacote encerrado: p"}));
    EXPECT_EQ(retorno(QStringLiteral("p")), QStringLiteral("[Caixa]\r\nstatus=OK\r\n"));
    // Once its return file is written the package file is deleted, and the panel is closed once at
    // the end.
    EXPECT_FALSE(QFileInfo::exists(t.PathPacotes + "/p.ini"));
    EXPECT_EQ(painel.fechamentos, 1);
    EXPECT_EQ(painel.rotulos[Rotulo::Arquivo].last(), QStringLiteral("Arquivo: Caixa (300Kb)"));
    EXPECT_EQ(painel.rotulos[Rotulo::Destino].last(), "Destino: " + pasta + "/Caixa.exe");
    EXPECT_EQ(painel.rotulos[Rotulo::Registros].last(),
              QStringLiteral("Itens restantes: 0 arquivo(s)"));
    EXPECT_EQ(painel.rotulos[Rotulo::Progresso].last(),
              QStringLiteral("Efetuando download - 100% concluído(s)"));
    EXPECT_EQ(painel.maximo, dados.size()) << "the bar's maximum is the size from SIZE";
    EXPECT_EQ(painel.titulos.last(), QStringLiteral("FTP | DESCONECTADO!"));
    EXPECT_TRUE(painel.titulos.contains(QStringLiteral("FTP | CONECTADO!")));
}

TEST_P(ExecucaoFtp, AFailedFileIsClosedAndTheNextOneStillMoves) {
    servidor.poe(remota + "/b.dll", "bbb");
    QByteArray envio = conteudoDeTeste(70 * 1024, 'u');
    gravaArquivo(local.filePath(QStringLiteral("envio.txt")), envio);
    const QString antigo = local.filePath(QStringLiteral("a.dll"));
    gravaArquivo(antigo, "antigo");
    // A fails because its remote file does not exist. B, Envio and Outro follow in the same
    // package and must still succeed. Outro's action is written in lower case.
    pacote(QStringLiteral("p.ini"),
           {{"A", "A", remota + "/nao-existe.dll", antigo, "DOWNLOAD"},
            {"B", "B", remota + "/b.dll", local.filePath(QStringLiteral("b.dll")), "DOWNLOAD"},
            {"Envio", "Envio", local.filePath(QStringLiteral("envio.txt")), remota + "/envio.txt",
             "UPLOAD"},
            {"Outro", "Outro", local.filePath(QStringLiteral("envio.txt")), remota + "/outro.txt",
             "upload"}},
           servidor);
    t.Processo();

    EXPECT_EQ(retorno(QStringLiteral("p")),
              QStringLiteral("[A]\r\nstatus=ERROR\r\n[B]\r\nstatus=OK\r\n[Envio]\r\nstatus=OK\r\n"
                             "[Outro]\r\nstatus=OK\r\n"));
    // The failed download leaves the old a.dll as it was.
    EXPECT_EQ(leArquivo(antigo), QByteArray("antigo"));
    EXPECT_EQ(QDir(local.path()).entryList({QStringLiteral("a*")}, QDir::Files),
              QStringList{QStringLiteral("a.dll")})
        << "no backup and no partial file after a failed download";
    EXPECT_EQ(leArquivo(local.filePath(QStringLiteral("b.dll"))), QByteArray("bbb"));
    EXPECT_EQ(leArquivo(servidor.local(remota + "/envio.txt")), envio);
    EXPECT_EQ(leArquivo(servidor.local(remota + "/outro.txt")), envio);

    const QStringList log = painel.textos();
    const qsizetype falha = log.indexOf(QStringLiteral("Iniciando download: A"));
    ASSERT_GE(falha, 0);
    // The failed file does not cost its connection: the files share the
    // package's connections, each logged in once and out once at the end.
    const qsizetype conectados = log.count("Conectado ao servidor: " + servidor.host);
    EXPECT_GE(conectados, 1);
    // There is at least one login and at most ConexoesPadrao of them. Every login is matched by
    // exactly one logout, and the logouts come after the last upload ends.
    EXPECT_LE(conectados, ConexoesPadrao);
    EXPECT_EQ(log.count(QStringLiteral("Desconectado do servidor")), conectados);
    EXPECT_GT(log.indexOf(QStringLiteral("Desconectado do servidor")),
              log.indexOf(QStringLiteral("Upload finalizado: Outro")));
    // The uploads keep their place in the package's order.
    const qsizetype motivo = log.indexOf(QRegularExpression(
        QStringLiteral("^Arquivo não encontrado no servidor: .*/nao-existe.dll$")));
    const qsizetype inicioEnvio = log.indexOf(QStringLiteral("Iniciando upload: Envio"));
    // A's reason line comes after its start line and before the first upload starts.
    EXPECT_GT(motivo, falha) << log.join('\n').toStdString();
    EXPECT_GT(inicioEnvio, motivo);
    EXPECT_GT(inicioEnvio, log.indexOf(QStringLiteral("Download finalizado: B")));
    EXPECT_GT(log.indexOf(QStringLiteral("Iniciando upload: Outro")),
              log.indexOf(QStringLiteral("Upload finalizado: Envio")));
    // The upload shows the local size; any other action the server's.
    EXPECT_TRUE(painel.rotulos[Rotulo::Arquivo].contains(QStringLiteral("Arquivo: Envio (70Kb)")));
    EXPECT_TRUE(painel.rotulos[Rotulo::Arquivo].contains(QStringLiteral("Arquivo: Outro (0Kb)")));
}

TEST_P(ExecucaoFtp, TwoPackagesCountWhatRemains) {
    servidor.poe(remota + "/x", "x");
    const QString d = local.filePath(QStringLiteral("d"));
    // The second package lies in a subfolder and is still found. Its return file is named after
    // the package alone, RETORNOb.
    pacote(QStringLiteral("a.ini"), {{"1", "1", remota + "/x", d + "/1", "DOWNLOAD"}}, servidor);
    pacote(QStringLiteral("sub/b.ini"),
           {{"2", "2", remota + "/x", d + "/2", "DOWNLOAD"},
            {"3", "3", remota + "/x", d + "/3", "DOWNLOAD"}},
           servidor);
    t.Processo();
    // The remaining-items label is checked as a whole sequence, so an extra or missing update
    // fails.
    EXPECT_EQ(painel.rotulos[Rotulo::Registros],
              (QStringList{QStringLiteral("Itens restantes: 1 pacotes"),
                           QStringLiteral("Itens restantes: 1 arquivo(s)"),
                           QStringLiteral("Itens restantes: 0 arquivo(s)")}));
    EXPECT_EQ(retorno(QStringLiteral("a")), QStringLiteral("[1]\r\nstatus=OK\r\n"));
    EXPECT_EQ(retorno(QStringLiteral("b")),
              QStringLiteral("[2]\r\nstatus=OK\r\n[3]\r\nstatus=OK\r\n"));
    // The processed package is deleted from the subfolder as well.
    EXPECT_TRUE(QDir(t.PathPacotes + "/sub").entryList(QDir::Files).isEmpty());
}

TEST_P(ExecucaoFtp, ARefusedLoginIsAnErrorAndThePasswordNeverShows) {
    servidor.poe(remota + "/x", "x");
    // The password holds '#' and '@', characters with a special meaning in a URL; the test checks
    // that it appears nowhere on screen.
    const QString senhaErrada = QStringLiteral("Errada#Senha@123");
    const QString destino = local.filePath(QStringLiteral("x"));
    gravaArquivo(destino, "velho");
    pacote(QStringLiteral("p.ini"), {{"X", "X", remota + "/x", destino, "DOWNLOAD"}}, servidor,
           senhaErrada);
    t.Processo();
    EXPECT_EQ(retorno(QStringLiteral("p")), QStringLiteral("[X]\r\nstatus=ERROR\r\n"));
    EXPECT_EQ(leArquivo(destino), QByteArray("velho"));
    // Both the log lines and the window titles are searched for either password.
    const QString tudo = painel.log.join('\n') + painel.titulos.join('\n');
    EXPECT_FALSE(tudo.contains(senhaErrada));
    EXPECT_FALSE(tudo.contains(servidor.senha));
    EXPECT_FALSE(painel.textos().contains(QStringLiteral("Iniciando download: X")));
}

INSTANTIATE_TEST_SUITE_P(
    Servidores, ExecucaoFtp,
    ::testing::Values(Modo{"TAVIK_FTP", "pyftpdlib", true}, Modo{"TAVIK_FTP", "pyftpdlib", false},
                      Modo{"TAVIK_FTP2", "vsftpd", true}, Modo{"TAVIK_FTP2", "vsftpd", false}),
    [](const auto& info) {
        // Each name joins the server's label and the mode; the four instances cover both servers
        // in both modes.
        return std::string(info.param.nome) + (info.param.passivo ? "_passivo" : "_ativo");
    });

// A server that stops answering in the middle of a transfer: the file fails
// after the set time with a line that says so, and the old file stays.
TEST(ExecucaoFtpParada, ASilentServerFailsTheFileAfterTheLimit) {
    // This test does not use the fixture, so it makes and deletes dc itself.
    dc = new Tdc;
    ServidorPrivado privado(64 * 1024);
    const ServidorFtp s = privado.servidor();
    ASSERT_FALSE(s.host.isEmpty());
    // The file is 4 MiB, so the transfer is still under way when the pause comes.
    s.poe("/www/arquivos/atualizacao/grande.bin", conteudoDeTeste(4 * 1024 * 1024, 'g'));
    QTemporaryDir local;
    const QString destino = local.filePath(QStringLiteral("grande.bin"));
    gravaArquivo(destino, "antigo");

    RegistroPacote p;
    p.host = s.host;
    p.username = s.usuario;
    p.password = s.senha;
    p.passivo = true;
    RegistroArquivo a;
    a.nome = QStringLiteral("grande");
    a.origem = QStringLiteral("/www/arquivos/atualizacao/grande.bin");
    a.destino = destino;
    a.acao = QStringLiteral("DOWNLOAD");

    bool pausado = false;
    // Pause the server once the transfer is under way, from the client's
    // own progress events.
    struct Pausador : PainelGravador {
        std::function<void()> aoProgredir;
        // Forwards every bar update to the recorder and, once some bytes have arrived, calls
        // aoProgredir.
        void defineBarra(std::int64_t m, std::int64_t pos) override {
            PainelGravador::defineBarra(m, pos);
            if (pos > 0 && aoProgredir)
                aoProgredir();
        }
    } pausador;
    Transferencia t2(&pausador);
    // Two seconds without data ends the transfer, and the log line must state that same number.
    t2.LimiteSemDados = 2;
    t2.cdPacotes = {p};
    t2.cdArquivos = {a};
    // The tables are filled directly and SincronizaArquivo is called for this one file, with no
    // package file on disk.
    t2.posiciona(0, 0);
    pausador.aoProgredir = [&] {
        // pausado makes the pause happen only once, on the first progress event after bytes
        // arrived.
        if (!pausado) {
            pausado = true;
            privado.pausa();
        }
    };
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(t2.SincronizaArquivo());
    const qint64 ms = relogio.elapsed();
    // The server is resumed only after the elapsed time is taken, so the pause lasts through the
    // whole wait.
    privado.continua();
    EXPECT_TRUE(pausado);
    // The 30-second bound is far above the 2-second limit; it catches only a transfer that never
    // gives up.
    EXPECT_LT(ms, 30000);
    EXPECT_TRUE(pausador.textos().contains(
        QStringLiteral("Transferência cancelada: nenhum byte transferido em 2 segundos")))
        << pausador.textos().join('\n').toStdString();
    EXPECT_EQ(leArquivo(destino), QByteArray("antigo"));
    // What arrived stays beside it for the next run to resume.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("grande.bin"), QStringLiteral("grande.bin.tranzel.info"),
                           QStringLiteral("grande.bin.tranzel.parcial")}));
    // The partial file must hold a prefix of the real content, not other bytes.
    const QByteArray recebido = leArquivo(destino + QStringLiteral(".tranzel.parcial"));
    EXPECT_GT(recebido.size(), 0);
    EXPECT_TRUE(conteudoDeTeste(4 * 1024 * 1024, 'g').startsWith(recebido));
    delete dc;
    dc = nullptr;
}

// A folder where the file should go is never moved away: the entry fails
// with a line that says so, and the folder keeps its contents.
TEST_P(ExecucaoFtp, ADestinationThatIsAFolderFailsAndStays) {
    servidor.poe(remota + "/x.dll", "novo");
    const QString pasta = local.filePath(QStringLiteral("sistemas/Modulo.dll"));
    gravaArquivo(pasta + "/dentro.txt", "dentro");
    const QString outra = local.filePath(QStringLiteral("outra"));
    QDir().mkpath(outra);
    // One destination is an existing folder with a file inside. The other is an existing folder
    // written with a trailing slash. Each expected line repeats its destination exactly as given.
    const struct {
        const char* secao;
        QString destino;
        QString linha;
    } casos[] = {
        {"Pasta", pasta, "O destino é um diretório, não um arquivo: [" + pasta + "]"},
        {"Barra", outra + "/", "O destino é um diretório, não um arquivo: [" + outra + "/]"},
    };
    QList<QStringList> entradas;
    for (const auto& c : casos)
        entradas << QStringList{c.secao, c.secao, remota + "/x.dll", c.destino, "DOWNLOAD"};
    pacote(QStringLiteral("p.ini"), entradas, servidor);
    t.Processo();

    EXPECT_EQ(retorno(QStringLiteral("p")),
              QStringLiteral("[Pasta]\r\nstatus=ERROR\r\n[Barra]\r\nstatus=ERROR\r\n"));
    for (const auto& c : casos)
        EXPECT_TRUE(painel.textos().contains(c.linha)) << c.linha.toStdString();
    EXPECT_EQ(leArquivo(pasta + "/dentro.txt"), QByteArray("dentro"));
    // Only Modulo.dll remains in sistemas, so nothing beside the folder was renamed, backed up or
    // left partial.
    EXPECT_EQ(QDir(local.filePath(QStringLiteral("sistemas")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Modulo.dll")})
        << "no backup and no partial file beside the folder";
    EXPECT_TRUE(QDir(outra).isEmpty());
}

// Proxy settings of the environment never take the connection elsewhere:
// each points at a proxy that does not exist.
TEST_P(ExecucaoFtp, ProxyVariablesAreIgnored) {
    servidor.poe(remota + "/x.dll", "novo");
    // Each variable is set alone, pointing at a loopback port where no proxy listens, and it is
    // removed right after its run so the next variable is tested on its own.
    for (const char* variavel : {"all_proxy", "ALL_PROXY", "ftp_proxy", "FTP_PROXY"}) {
        SCOPED_TRACE(variavel);
        qputenv(variavel, "socks5://127.0.0.1:9");
        const QString destino = local.filePath(QStringLiteral("x-%1.dll").arg(variavel));
        // The package is written again every round because the previous run deleted it; each round
        // uses its own destination file.
        pacote(QStringLiteral("p.ini"), {{"X", "X", remota + "/x.dll", destino, "DOWNLOAD"}},
               servidor);
        t.Processo();
        qunsetenv(variavel);
        EXPECT_EQ(retorno(QStringLiteral("p")), QStringLiteral("[X]\r\nstatus=OK\r\n"));
        EXPECT_EQ(leArquivo(destino), QByteArray("novo"));
    }
}

// One section name that a return file cannot hold no longer costs the other
// statuses; the package goes only once its return file is there.
TEST_P(ExecucaoFtp, EveryStatusIsReturnedWhateverTheSectionName) {
    servidor.poe(remota + "/a.txt", "a");
    const QString a = local.filePath(QStringLiteral("a.txt"));
    const QString b = local.filePath(QStringLiteral("b.txt"));
    // The package text is written raw because its first section has an empty name, '[]'. pacote
    // with no entries then adds only the CONEXAO section to that same file.
    QByteArray texto = "[]\r\nnome=vazio\r\norigem=" + remota.toLatin1() +
                       "/a.txt\r\ndestino=" + a.toLatin1() +
                       "\r\nacao=DOWNLOAD\r\n[arq1]\r\nnome=arq1\r\norigem=" + remota.toLatin1() +
                       "/nao-existe\r\ndestino=" + b.toLatin1() + "\r\nacao=DOWNLOAD\r\n";
    gravaArquivo(QDir(t.PathPacotes).filePath(QStringLiteral("p.ini")), texto);
    pacote(QStringLiteral("p.ini"), {}, servidor); // the connection section
    t.Processo();
    // The empty name belongs to the first entry, so it is returned as arquivo1. arq1 fails because
    // its remote file does not exist.
    EXPECT_EQ(retorno(QStringLiteral("p")),
              QStringLiteral("[arquivo1]\r\nstatus=OK\r\n[arq1]\r\nstatus=ERROR\r\n"));
    EXPECT_TRUE(painel.textos().contains(
        QStringLiteral("Nome inválido para uma seção do retorno: [] gravado como [arquivo1]")));
    EXPECT_EQ(leArquivo(a), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(t.PathPacotes + "/p.ini"));
}

TEST_P(ExecucaoFtp, APackageWithoutItsReturnFileIsKeptForTheNextRun) {
    servidor.poe(remota + "/a.txt", "a");
    // A file where the return folder should be: the folder cannot be made.
    gravaArquivo(t.PathRetorno, "não é uma pasta");
    pacote(QStringLiteral("p.ini"),
           {{"A", "A", remota + "/a.txt", local.filePath(QStringLiteral("a.txt")), "DOWNLOAD"}},
           servidor);
    t.Processo();
    // The package stays on disk and is logged as kept; without its return file it is not deleted.
    EXPECT_TRUE(QFileInfo::exists(t.PathPacotes + "/p.ini"));
    const QStringList log = painel.textos();
    EXPECT_TRUE(log.contains(QStringLiteral("Pacote mantido para a próxima execução: p")))
        << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Excluindo pacote: p")));
    EXPECT_EQ(painel.fechamentos, 1) << "the run still ends";

    // Once the return folder can be made, the next run answers and deletes it.
    QFile::remove(t.PathRetorno);
    // The log is cleared so the second run's lines stand alone; the same Transferencia is reused
    // for it.
    painel.log.clear();
    t.Processo();
    EXPECT_EQ(retorno(QStringLiteral("p")), QStringLiteral("[A]\r\nstatus=OK\r\n"));
    EXPECT_FALSE(QFileInfo::exists(t.PathPacotes + "/p.ini"));
}

// A downloaded program can be started on POSIX: a new ".exe" (any case) is
// executable; a replaced file keeps the mode it had.
TEST_P(ExecucaoFtp, NewProgramsAreExecutableReplacedFilesKeepTheirMode) {
    using P = QFileDevice;
    // The test process owns these files, so Qt reports the user flags alongside the owner flags,
    // and each expected set names both.
    const P::Permissions leitura = P::ReadOwner | P::ReadUser | P::ReadGroup | P::ReadOther;
    const P::Permissions escrita = P::WriteOwner | P::WriteUser;
    const P::Permissions execucao = P::ExeOwner | P::ExeUser | P::ExeGroup | P::ExeOther;
    const P::Permissions restrito = P::ReadOwner | P::ReadUser | P::WriteOwner | P::WriteUser;
    // A new file gets read for everyone and write for the owner, and a new name ending in '.exe',
    // in any case, also gets execute for everyone. An existing file keeps its earlier mode,
    // restricted or executable, whatever its name.
    const struct {
        const char* nome;
        bool existe;
        P::Permissions antes;
        P::Permissions depois;
    } casos[] = {
        {"Novo.exe", false, {}, leitura | escrita | execucao},
        {"NOVO2.EXE", false, {}, leitura | escrita | execucao},
        {"novo.dll", false, {}, leitura | escrita},
        {"Velho.exe", true, restrito, restrito},
        {"velho.dll", true, leitura | escrita | execucao, leitura | escrita | execucao},
    };
    servidor.poe(remota + "/x", "novo");
    QList<QStringList> entradas;
    for (const auto& c : casos) {
        const QString destino = local.filePath(QStringLiteral("m/") + QString::fromUtf8(c.nome));
        if (c.existe) {
            gravaArquivo(destino, "velho");
            ASSERT_TRUE(QFile::setPermissions(destino, c.antes));
        }
        entradas << QStringList{c.nome, c.nome, remota + "/x", destino, "DOWNLOAD"};
    }
    pacote(QStringLiteral("p.ini"), entradas, servidor);
    t.Processo();
    for (const auto& c : casos) {
        const QString destino = local.filePath(QStringLiteral("m/") + QString::fromUtf8(c.nome));
        EXPECT_EQ(leArquivo(destino), QByteArray("novo")) << c.nome;
        EXPECT_EQ(QFile::permissions(destino), c.depois) << c.nome;
    }
}

// A host in brackets (IPv6) reaches the server; a name with "_" or a
// trailing dot is tried (and here fails to resolve) instead of being refused.
TEST_P(ExecucaoFtp, HostsAUrlMayHoldAreTried) {
    servidor.poe(remota + "/x", "novo");
    // section(1) takes the text after the first colon, which for this IPv4 host is the port.
    const QString porta = servidor.host.section(QLatin1Char(':'), 1);
    ServidorFtp ipv6 = servidor;
    // An IPv4-mapped IPv6 address in brackets reaches the same loopback server.
    ipv6.host = QStringLiteral("[::ffff:127.0.0.1]:") + porta;
    pacote(QStringLiteral("a.ini"),
           {{"X", "X", remota + "/x", local.filePath(QStringLiteral("x")), "DOWNLOAD"}}, ipv6);
    // Active mode would offer the server an IPv6 address it cannot reach on
    // this loopback-only sandbox.
    ArquivoIni(QDir(t.PathPacotes).filePath(QStringLiteral("a.ini")))
        .escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("passivo"), QStringLiteral("1"));
    ServidorFtp nome = servidor;
    // The name has an underscore and a trailing dot and lies under the reserved .invalid domain,
    // so it can never resolve.
    nome.host = QStringLiteral("ftp_tavik.invalid.:") + porta;
    pacote(QStringLiteral("b.ini"),
           {{"Y", "Y", remota + "/x", local.filePath(QStringLiteral("y")), "DOWNLOAD"}}, nome);
    t.Processo();
    EXPECT_EQ(retorno(QStringLiteral("a")), QStringLiteral("[X]\r\nstatus=OK\r\n"));
    EXPECT_EQ(leArquivo(local.filePath(QStringLiteral("x"))), QByteArray("novo"));
    EXPECT_EQ(retorno(QStringLiteral("b")), QStringLiteral("[Y]\r\nstatus=ERROR\r\n"));
    const QString log = painel.textos().join('\n');
    // Neither host is rejected before connecting; the name fails only at lookup, with its own
    // line.
    EXPECT_FALSE(log.contains(QStringLiteral("Host inválido"))) << log.toStdString();
    EXPECT_TRUE(painel.textos().contains("Servidor não encontrado: " + nome.host))
        << log.toStdString();
}

// User name, password and remote paths go out as the Windows-1252 bytes that
// the vendor's server stores. The private pyftpdlib decodes them as such (a
// UTF-8 name would not match) and keeps its files under UTF-8 names.
TEST(TextosNoFio, UserPasswordAndPathsGoAsWindows1252) {
    // The private server gets a non-ASCII user name and password, so login succeeds only if both
    // go out in the encoding the server decodes.
    ServidorPrivado::Opcoes opcoes;
    opcoes.usuario = QStringLiteral("joão");
    opcoes.senha = QStringLiteral("açaí#1");
    ServidorPrivado privado(opcoes);
    const ServidorFtp s = privado.servidor();
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = QStringLiteral("/www/arquivos/atualizacao");
    // The server-side name has accented letters, so the download finds the file only if the path
    // goes out in that same encoding.
    s.poe(r + QStringLiteral("/Relatório ção.txt"), "conteúdo");
    ExecucaoAvulsa e;
    const QString envio = e.local.filePath(QStringLiteral("envio.txt"));
    gravaArquivo(envio, "enviado");
    const QString retorno =
        e.executa({{"Baixa", r + QStringLiteral("/Relatório ção.txt"),
                    e.local.filePath(QStringLiteral("baixado.txt")), "DOWNLOAD"},
                   {"Envia", envio, r + QStringLiteral("/Recebido é.txt"), "UPLOAD"}},
                  s);
    EXPECT_EQ(retorno, QStringLiteral("[Baixa]\r\nstatus=OK\r\n[Envia]\r\nstatus=OK\r\n"))
        << e.painel.textos().join('\n').toStdString();
    EXPECT_EQ(leArquivo(e.local.filePath(QStringLiteral("baixado.txt"))), QByteArray("conteúdo"));
    EXPECT_EQ(leArquivo(s.local(r + QStringLiteral("/Recebido é.txt"))), QByteArray("enviado"));
}

// vsftpd keeps names as the bytes it received.
TEST(TextosNoFio, VsftpdStoresTheWindows1252Bytes) {
    const ServidorFtp s = ServidorFtp::doSandbox("TAVIK_FTP2", QStringLiteral("vsftpd"));
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = s.pastaRemota(QStringLiteral("textos"));
    // QFile::encodeName gives the folder path in the local file-system encoding; the raw name
    // bytes are appended to it.
    const QByteArray pastaBytes = QFile::encodeName(s.local(r));
    {
        // Written through the raw bytes: not a UTF-8 name.
        const QByteArray nome = pastaBytes + "/Relat\xf3rio.txt";
        FILE* arquivo = std::fopen(nome.constData(), "wb");
        ASSERT_NE(arquivo, nullptr);
        std::fputs("conteúdo", arquivo);
        std::fclose(arquivo);
    }
    ExecucaoAvulsa e;
    const QString envio = e.local.filePath(QStringLiteral("envio.txt"));
    gravaArquivo(envio, "enviado");
    const QString retorno =
        e.executa({{"Baixa", r + QStringLiteral("/Relatório.txt"),
                    e.local.filePath(QStringLiteral("baixado.txt")), "DOWNLOAD"},
                   {"Envia", envio, r + QStringLiteral("/Recebido é.txt"), "UPLOAD"}},
                  s);
    EXPECT_EQ(retorno, QStringLiteral("[Baixa]\r\nstatus=OK\r\n[Envia]\r\nstatus=OK\r\n"))
        << e.painel.textos().join('\n').toStdString();
    EXPECT_EQ(leArquivo(e.local.filePath(QStringLiteral("baixado.txt"))), QByteArray("conteúdo"));
    // fopen with the raw bytes finds the upload only if the server stored the single-byte form of
    // the accented letter.
    std::FILE* recebido = std::fopen((pastaBytes + "/Recebido \xe9.txt").constData(), "rb");
    ASSERT_NE(recebido, nullptr) << "the upload's name is not the Windows-1252 bytes";
    std::fclose(recebido);
    QDir(s.local(r)).removeRecursively();
}

// After each replacement only the newest backups of that file stay.
TEST_P(ExecucaoFtp, OnlyTheNewestBackupsStay) {
    servidor.poe(remota + "/Caixa.exe", "novo");
    const QString pasta = local.filePath(QStringLiteral("sistemas"));
    const QString destino = pasta + "/Caixa.exe";
    gravaArquivo(destino, "velho");
    // The cleanup must leave these two names alone: one differs in extension, the other in base
    // name.
    const QStringList alheios{"Caixa_bkp20200101000000.dll", "CaixaNova_bkp20200101000000.exe"};
    for (const QString& nome : alheios)
        gravaArquivo(pasta + "/" + nome, "alheio");
    gravaArquivo(pasta + "/Caixa_bkp20200101000000.exe", "muito antigo");
    // At most two backups of Caixa.exe remain after each replacement.
    t.ManterBackups = 2;
    int segundo = 0;
    // The clock reads segundo by reference, so each run gets a time one second later than the
    // previous run and the backup names differ.
    t.relogio = [&] { return QDateTime(QDate(2025, 12, 10), QTime(14, 30, segundo)); };
    // Run 1 backs up at second 1, beside the old backup, making two. Run 2 adds a third, so the
    // oldest goes. Run 3 adds another and removes the one from second 1, and the log must report
    // that removal.
    for (segundo = 1; segundo <= 3; ++segundo) {
        pacote(QStringLiteral("p.ini"),
               {{"Caixa", "Caixa", remota + "/Caixa.exe", destino, "DOWNLOAD"}}, servidor);
        t.Processo();
        ASSERT_EQ(retorno(QStringLiteral("p")), QStringLiteral("[Caixa]\r\nstatus=OK\r\n"));
    }
    QStringList esperados = alheios;
    esperados << "Caixa.exe"
              << "Caixa_bkp20251210143002.exe"
              << "Caixa_bkp20251210143003.exe";
    esperados.sort();
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files, QDir::Name), esperados);
    EXPECT_TRUE(painel.textos().contains(
        QStringLiteral("Removendo backup antigo: Caixa_bkp20251210143001.exe")))
        << painel.textos().join('\n').toStdString();
}

// Every failed entry carries its reason, in Portuguese, beside its status.
TEST_P(ExecucaoFtp, EveryFailedEntryCarriesItsReason) {
    servidor.poe(remota + "/c.txt", "c");
    const QString pasta = local.filePath(QStringLiteral("pasta"));
    QDir().mkpath(pasta);
    // A's remote file is missing, B's destination is an existing folder, and C succeeds. The full
    // file has a mensagem line only for the two failures, each with the same text the log shows.
    pacote(QStringLiteral("p.ini"),
           {{"A", "A", remota + "/nao-existe.dll", local.filePath(QStringLiteral("a.dll")),
             "DOWNLOAD"},
            {"B", "B", remota + "/c.txt", pasta, "DOWNLOAD"},
            {"C", "C", remota + "/c.txt", local.filePath(QStringLiteral("c.txt")), "DOWNLOAD"}},
           servidor);
    t.Processo();
    EXPECT_EQ(retornoCompleto(QStringLiteral("p")),
              "[A]\r\nstatus=ERROR\r\nmensagem=Arquivo não encontrado no servidor: " + remota +
                  "/nao-existe.dll\r\n[B]\r\nstatus=ERROR\r\nmensagem=O destino é um diretório, "
                  "não um arquivo: [" +
                  pasta + "]\r\n[C]\r\nstatus=OK\r\n");
}

namespace {

// Binds a loopback port chosen by the system and returns it. The server closes when s goes out of
// scope, so nothing listens on that port afterwards.
QString portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return QString::number(s.serverPort());
}

} // namespace

// A refused login and a closed port say so, naming the server.
TEST(MotivosFtp, TheReasonNamesTheServer) {
    const ServidorFtp sandbox = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    ASSERT_FALSE(sandbox.host.isEmpty());
    ServidorFtp senhaErrada = sandbox;
    senhaErrada.senha = QStringLiteral("errada#1");
    ServidorFtp fechado = sandbox;
    // Nothing listens on this port, so the connection is refused.
    fechado.host = QStringLiteral("127.0.0.1:") + portaLivre();
    const struct {
        ServidorFtp servidor;
        QString mensagem;
    } casos[] = {
        {senhaErrada, "Acesso negado pelo servidor " + sandbox.host + " (usuário ou senha)"},
        {fechado, "Não foi possível conectar a " + fechado.host},
    };
    for (const auto& c : casos) {
        ExecucaoAvulsa e;
        e.executa({{"A", "/www/arquivos/atualizacao/a.txt", e.local.filePath(QStringLiteral("a")),
                    "DOWNLOAD"}},
                  c.servidor);
        // The reason goes into the return file and the log alike.
        EXPECT_EQ(e.retornoCompleto, "[A]\r\nstatus=ERROR\r\nmensagem=" + c.mensagem + "\r\n");
        EXPECT_TRUE(e.painel.textos().contains(c.mensagem))
            << e.painel.textos().join('\n').toStdString();
    }
}

// A server that accepts the connection and never answers: the first file
// fails after the connection limit with a line naming the host, the later
// files on that host of the same package at once.
TEST(ServidorMudo, TheConnectionLimitNamesTheHostAndIsWaitedOnce) {
    QTcpServer mudo; // listens, never accepts, never answers
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    ServidorFtp s;
    s.host = QStringLiteral("127.0.0.1:") + QString::number(mudo.serverPort());
    s.usuario = QStringLiteral("u");
    s.senha = QStringLiteral("p");
    ExecucaoAvulsa e;
    // The run allows two seconds for the server's greeting.
    e.t.LimiteConexao = 2;
    QList<QStringList> entradas;
    for (const char* nome : {"A", "B", "C"})
        entradas << QStringList{nome, "/www/arquivos/atualizacao/x", e.local.filePath(nome),
                                "DOWNLOAD"};
    QElapsedTimer relogio;
    relogio.start();
    e.executa(entradas, s);
    const qint64 ms = relogio.elapsed();
    // The lower bound allows 200 ms of timer slack below one 2-second wait. The upper bound, 5000
    // ms, is below the 6000 ms that waiting once per file would take for three files.
    EXPECT_GE(ms, 1800);
    EXPECT_LT(ms, 2000 + 3000) << "only the first file waits";
    const QString motivo = "O servidor FTP " + s.host + " não respondeu em 2 segundos";
    QString esperado;
    for (const char* nome : {"A", "B", "C"})
        esperado += QStringLiteral("[%1]\r\nstatus=ERROR\r\nmensagem=").arg(nome) + motivo + "\r\n";
    EXPECT_EQ(e.retornoCompleto, esperado);
    // The same reason is logged once for each of the three files.
    EXPECT_EQ(e.painel.textos().count(motivo), 3) << e.painel.textos().join('\n').toStdString();
}
