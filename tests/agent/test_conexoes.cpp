// A package over a set of logged-in connections, against both of the
// sandbox's FTP servers: the logins are counted in the servers' own logs
// (pyftpdlib's "logged in", vsftpd's "OK LOGIN"), in passive and active
// mode, plain and over TLS, with and without signatures.
#include "apoio_agente.h"
#include "execucao_avulsa.h"

#include "support/minisign.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::teste;

namespace {

// Logins that a server's log records from the moment this is made.
class ContaLogins {
public:
    explicit ContaLogins(const ServidorFtp& servidor) : log(servidor.log) {
        EXPECT_FALSE(log.isEmpty())
            << "the sandbox names no log for " << servidor.nome.toStdString();
        inicio = QFileInfo(log).size();
    }
    int logins() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(inicio))
            return -1;
        int n = 0;
        for (const QByteArray& linha : f.readAll().split('\n'))
            if (linha.contains("' logged in.") || linha.contains("OK LOGIN"))
                ++n;
        return n;
    }

private:
    QString log;
    qint64 inicio = 0;
};

ParMinisign& chave() {
    static QTemporaryDir pasta;
    static ParMinisign par = geraParMinisign(pasta.path(), QStringLiteral("v"));
    return par;
}

struct Caso {
    const char* nome;
    const char* prefixo;
    bool passivo;
    bool tls;
    bool assinado;
    int conexoes;
};

void PrintTo(const Caso& c, std::ostream* saida) {
    *saida << c.nome;
}

// Active data connections over TLS do not complete with this libcurl
// against either server (see the README), so TLS runs passive.
const Caso Casos[] = {
    {"pyftpdlib_passive", "TAVIK_FTP", true, false, false, 3},
    {"pyftpdlib_active", "TAVIK_FTP", false, false, false, 3},
    {"pyftpdlib_tls", "TAVIK_FTP", true, true, false, 3},
    {"pyftpdlib_passive_signed", "TAVIK_FTP", true, false, true, 3},
    {"pyftpdlib_active_signed", "TAVIK_FTP", false, false, true, 3},
    {"pyftpdlib_tls_signed", "TAVIK_FTP", true, true, true, 3},
    {"pyftpdlib_oneByOne", "TAVIK_FTP", true, false, false, 1},
    {"pyftpdlib_oneByOne_active_signed", "TAVIK_FTP", false, false, true, 1},
    {"vsftpd_passive", "TAVIK_FTP2", true, false, false, 3},
    {"vsftpd_active", "TAVIK_FTP2", false, false, false, 3},
    {"vsftpd_tls", "TAVIK_FTP2", true, true, false, 3},
    {"vsftpd_passive_signed", "TAVIK_FTP2", true, false, true, 3},
    {"vsftpd_active_signed", "TAVIK_FTP2", false, false, true, 3},
    {"vsftpd_tls_signed", "TAVIK_FTP2", true, true, true, 3},
    {"vsftpd_oneByOne", "TAVIK_FTP2", true, false, false, 1},
    {"vsftpd_oneByOne_active_signed", "TAVIK_FTP2", false, false, true, 1},
};

constexpr int Arquivos = 20;

QString nomeArquivo(int i) {
    return QStringLiteral("f%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

class Conexoes : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        s = ServidorFtp::doSandbox(GetParam().prefixo, QString::fromUtf8(GetParam().nome));
        ASSERT_FALSE(s.host.isEmpty());
        r = s.pastaRemota(QStringLiteral("conexoes"));
    }
    void TearDown() override { QDir(s.local(r)).removeRecursively(); }

    // The run's settings and a package of `Arquivos` files of different
    // sizes (the signatures beside them when asked).
    QList<QByteArray> publica(ExecucaoAvulsa& e) {
        const Caso& c = GetParam();
        ParametrosAgente p;
        p.PathPacotes = e.t.PathPacotes;
        p.PathRetorno = e.t.PathRetorno;
        p.Conexoes = c.conexoes;
        if (c.assinado)
            p.ChavePublica = chave().publica;
        if (c.tls)
            p.Certificados = qEnvironmentVariable("TAVIK_FTP_CA");
        e.t.aplicaParametros(p);
        const QString host = c.tls ? qEnvironmentVariable("TAVIK_FTP_TLS_NAME") + ':' +
                                         s.host.section(QLatin1Char(':'), -1)
                                   : s.host;
        ArquivoIni ini(QDir(e.t.PathPacotes).filePath(QStringLiteral("p.ini")));
        QList<QByteArray> conteudos;
        for (int i = 0; i < Arquivos; ++i) {
            const QString nome = nomeArquivo(i);
            conteudos << conteudoDeTeste(3000 + i * 4001, char('a' + i));
            s.poe(r + '/' + nome, conteudos.last());
            if (c.assinado)
                s.poe(r + '/' + nome + ".minisig", assinaMinisign(conteudos.last(), nome, chave()));
            ini.escreveTexto(nome, QStringLiteral("nome"), nome);
            ini.escreveTexto(nome, QStringLiteral("origem"), r + '/' + nome);
            ini.escreveTexto(nome, QStringLiteral("destino"), destino(e, i));
            ini.escreveTexto(nome, QStringLiteral("acao"), QStringLiteral("DOWNLOAD"));
        }
        const QString conexao = QStringLiteral("CONEXAO");
        ini.escreveTexto(conexao, QStringLiteral("host"), cifraPacote(host));
        ini.escreveTexto(conexao, QStringLiteral("username"), cifraPacote(s.usuario));
        ini.escreveTexto(conexao, QStringLiteral("password"), cifraPacote(s.senha));
        ini.escreveTexto(conexao, QStringLiteral("passivo"),
                         c.passivo ? QStringLiteral("1") : QStringLiteral("0"));
        ini.escreveTexto(conexao, QStringLiteral("tls"),
                         c.tls ? QStringLiteral("1") : QStringLiteral("0"));
        return conteudos;
    }
    static QString destino(ExecucaoAvulsa& e, int i) {
        return e.local.filePath(QStringLiteral("sistemas/") + nomeArquivo(i) + ".dll");
    }

    ServidorFtp s;
    QString r;
};

} // namespace

// One login per connection: at most `conexoes` for the whole package, each
// with one "Conectado" and one "Desconectado" line; one by one, the files
// keep the package's order.
TEST_P(Conexoes, APackageLogsInOncePerConnection) {
    const Caso& c = GetParam();
    ExecucaoAvulsa e;
    const QList<QByteArray> conteudos = publica(e);
    const ContaLogins contador(s);
    const QString retorno = e.roda();

    QString esperado;
    for (int i = 0; i < Arquivos; ++i)
        esperado += '[' + nomeArquivo(i) + "]\r\nstatus=OK\r\n";
    const QStringList log = e.painel.textos();
    ASSERT_EQ(retorno, esperado) << log.join('\n').toStdString();
    for (int i = 0; i < Arquivos; ++i)
        EXPECT_EQ(leArquivo(destino(e, i)), conteudos[i]) << nomeArquivo(i).toStdString();

    const int logins = contador.logins();
    EXPECT_GE(logins, 1);
    // Active data connections move one file at a time.
    const int conexoes = c.passivo ? c.conexoes : 1;
    EXPECT_LE(logins, conexoes);
    EXPECT_EQ(log.filter(QStringLiteral("Conectado ao servidor: ")).size(), logins)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Desconectado do servidor")), logins);

    QStringList arquivos;
    for (const QString& linha : log)
        if (linha.startsWith(QLatin1String("Iniciando download: ")) ||
            linha.startsWith(QLatin1String("Download finalizado: ")) ||
            linha.startsWith(QLatin1String("Assinatura verificada: ")))
            arquivos << linha;
    QStringList umAUm;
    for (int i = 0; i < Arquivos; ++i) {
        umAUm << "Iniciando download: " + nomeArquivo(i)
              << "Download finalizado: " + nomeArquivo(i);
        if (c.assinado)
            umAUm << "Assinatura verificada: " + nomeArquivo(i);
    }
    if (conexoes == 1) {
        EXPECT_EQ(arquivos, umAUm);
    } else {
        arquivos.sort();
        umAUm.sort();
        EXPECT_EQ(arquivos, umAUm) << "each file starts and ends once";
        // The label names the files in flight.
        const QStringList rotulos = e.painel.rotulos[Rotulo::Arquivo];
        EXPECT_TRUE(std::any_of(rotulos.begin(), rotulos.end(), [](const QString& r) {
            return r.startsWith(QLatin1String("Arquivo: f")) && r.count(QLatin1String("Kb)")) > 1;
        })) << rotulos.join('\n').toStdString();
    }
    qint64 total = 0;
    for (const QByteArray& conteudo : conteudos)
        total += conteudo.size();
    EXPECT_EQ(e.painel.maximo, total) << "the bar counts the package's bytes";
    EXPECT_EQ(e.painel.posicao, total);
}

INSTANTIATE_TEST_SUITE_P(Servidores, Conexoes, ::testing::ValuesIn(Casos),
                         [](const auto& info) { return std::string(info.param.nome); });

namespace {

class CorteNoPacote : public ::testing::TestWithParam<int> {};

} // namespace

// The link drops in the middle of a package of 20 files: the other files
// end "OK", the cut one keeps its part, the file after it logs in again
// when no other connection is left, and the next run resumes the cut file.
// The large file follows an upload, which waits for every earlier entry, so
// it moves alone and the relay's cut lands on it; an upload after it waits
// for it in turn.
TEST_P(CorteNoPacote, TheOtherFilesEndOkAndTheCutOneResumesNextRun) {
    const ServidorFtp s = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = s.pastaRemota(QStringLiteral("corte-pacote"));
    constexpr int Pequenos = 17;
    const QByteArray grande = conteudoDeTeste(3 * 1024 * 1024 + 5, 'g');
    s.poe(r + "/Grande.exe", grande);
    ExecucaoAvulsa e;
    QList<QStringList> entradas;
    for (int i = 0; i < Pequenos; ++i) {
        const QString nome = QStringLiteral("p%1.dll").arg(i);
        s.poe(r + '/' + nome, conteudoDeTeste(8000 + i, char('k' + i)));
        entradas << QStringList{nome, r + '/' + nome, e.local.filePath(nome), "DOWNLOAD"};
    }
    gravaArquivo(e.local.filePath("envio.txt"), "envio");
    const QStringList grandeEntrada{"Grande", r + "/Grande.exe", e.local.filePath("Grande.exe"),
                                    "DOWNLOAD"};
    entradas << QStringList{"Antes", e.local.filePath("envio.txt"), r + "/antes.txt", "UPLOAD"}
             << grandeEntrada
             << QStringList{"Depois", e.local.filePath("envio.txt"), r + "/depois.txt", "UPLOAD"};
    // The whole connection drops at once (the large file's reply to RETR
    // is long through).
    RelayCorte relay(s, 2 * 1024 * 1024, 0);
    ASSERT_FALSE(relay.servidor().host.isEmpty());
    const ContaLogins primeira(s);
    e.pacote(entradas, relay.servidor());
    e.t.Conexoes = GetParam();
    QString esperado;
    for (int i = 0; i < Pequenos; ++i)
        esperado += QStringLiteral("[p%1.dll]\r\nstatus=OK\r\n").arg(i);
    esperado += QStringLiteral("[Antes]\r\nstatus=OK\r\n[Grande]\r\nstatus=ERROR\r\n"
                               "[Depois]\r\nstatus=OK\r\n");
    const QString retorno = e.roda();
    QStringList log = e.painel.textos();
    EXPECT_EQ(retorno, esperado) << log.join('\n').toStdString();
    for (int i = 0; i < Pequenos; ++i)
        EXPECT_EQ(leArquivo(e.local.filePath(QStringLiteral("p%1.dll").arg(i))),
                  conteudoDeTeste(8000 + i, char('k' + i)));
    EXPECT_EQ(leArquivo(s.local(r + "/depois.txt")), QByteArray("envio"));
    EXPECT_TRUE(QFileInfo::exists(e.local.filePath("Grande.exe.tranzel.parcial")));
    const int logins = primeira.logins();
    EXPECT_EQ(log.filter(QStringLiteral("Conectado ao servidor: ")).size(), logins)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Desconectado do servidor")), logins);
    if (GetParam() == 1)
        EXPECT_EQ(logins, 2) << "the file after the cut logs in again";
    else
        EXPECT_LE(logins, GetParam() + 1);

    const ContaLogins segunda(s);
    e.pacote({grandeEntrada}, relay.servidor());
    EXPECT_EQ(e.roda(), QStringLiteral("[Grande]\r\nstatus=OK\r\n"));
    log = e.painel.textos();
    EXPECT_EQ(log.filter(QStringLiteral("Retomando download: Grande")).size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(leArquivo(e.local.filePath("Grande.exe")), grande);
    EXPECT_LT(e.t.BytesRecebidos, grande.size());
    EXPECT_EQ(segunda.logins(), 1);
    QDir(s.local(r)).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Conexoes, CorteNoPacote, ::testing::Values(1, 3),
                         [](const auto& info) { return "conexoes" + std::to_string(info.param); });

// Side by side, an entry whose destination an earlier one also has waits
// for it, and every replaced file keeps a backup of its own even when all
// finish in the same second.
TEST(ConexoesOrdem, TheSameDestinationTwiceKeepsItsOrderAndEveryBackup) {
    const ServidorFtp s = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = s.pastaRemota(QStringLiteral("ordem"));
    s.poe(r + "/um", "primeiro");
    s.poe(r + "/dois", "segundo");
    s.poe(r + "/config", "config novo");
    ExecucaoAvulsa e;
    const QString pasta = e.local.filePath(QStringLiteral("sis"));
    gravaArquivo(pasta + "/Caixa.exe", "antigo");
    gravaArquivo(pasta + "/Caixa.exe.config", "config antigo");
    e.t.relogio = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };
    e.pacote({{"A", r + "/um", pasta + "/Caixa.exe", "DOWNLOAD"},
              {"B", r + "/config", pasta + "/Caixa.exe.config", "DOWNLOAD"},
              {"C", r + "/dois", pasta + "/Caixa.exe", "DOWNLOAD"}},
             s);
    EXPECT_EQ(e.roda(),
              QStringLiteral("[A]\r\nstatus=OK\r\n[B]\r\nstatus=OK\r\n[C]\r\nstatus=OK\r\n"));
    const QStringList log = e.painel.textos();
    EXPECT_LT(log.indexOf(QStringLiteral("Download finalizado: A")),
              log.indexOf(QStringLiteral("Iniciando download: C")))
        << log.join('\n').toStdString();
    EXPECT_EQ(leArquivo(pasta + "/Caixa.exe"), QByteArray("segundo"));
    EXPECT_EQ(leArquivo(pasta + "/Caixa.exe.config"), QByteArray("config novo"));
    QList<QByteArray> copias;
    for (const QString& nome : QDir(pasta).entryList(QDir::Files))
        if (nome.contains(QLatin1String("_bkp")))
            copias << leArquivo(pasta + '/' + nome);
    std::sort(copias.begin(), copias.end());
    EXPECT_EQ(copias, (QList<QByteArray>{"antigo", "config antigo", "primeiro"}))
        << QDir(pasta).entryList(QDir::Files).join(' ').toStdString();
    QDir(s.local(r)).removeRecursively();
}
