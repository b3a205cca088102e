// Explicit FTP over TLS against both of the sandbox's FTP servers, whose
// certificate (for "localhost" only) comes from the sandbox's own authority.
#include "apoio_agente.h"
#include "execucao_avulsa.h"

#include "parametros.h"
#include "support/sandbox.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::teste;

namespace {

// One TLS case: which server to use, which host name to connect by, where the certificates come
// from, and the log line the run must fail with.
struct Caso {
    const char* nome;
    const char* prefixo; // the sandbox server; empty: a private one without TLS
    bool porNome;        // "localhost:port", the certificate's name; else 127.0.0.1
    // Autoridade points Certificados at the sandbox's authority file, Sistema leaves it unset, and
    // Ilegivel points it at a file that is never created.
    enum { Autoridade, Sistema, Ilegivel } certificados;
    // The start of the log's reason; empty when the file moves.
    const char* motivo;
};

// Lets gtest print a parameter by its name instead of its raw bytes in failure messages.
void PrintTo(const Caso& c, std::ostream* saida) {
    *saida << c.nome;
}

// The UnknownAuthority cases connect by the certificate's name but without the sandbox authority.
// The WrongHostName cases trust that authority but connect by address, which the certificate does
// not name. In every reason, %1 stands for the server's port.
const Caso Casos[] = {
    {"pyftpdlib_GoodCertificate", "TAVIK_FTP", true, Caso::Autoridade, ""},
    {"vsftpd_GoodCertificate", "TAVIK_FTP2", true, Caso::Autoridade, ""},
    {"pyftpdlib_UnknownAuthority", "TAVIK_FTP", true, Caso::Sistema,
     "Certificado do servidor localhost:%1 não reconhecido: "},
    {"vsftpd_UnknownAuthority", "TAVIK_FTP2", true, Caso::Sistema,
     "Certificado do servidor localhost:%1 não reconhecido: "},
    {"pyftpdlib_WrongHostName", "TAVIK_FTP", false, Caso::Autoridade,
     "Certificado do servidor 127.0.0.1:%1 não reconhecido: "},
    {"vsftpd_WrongHostName", "TAVIK_FTP2", false, Caso::Autoridade,
     "Certificado do servidor 127.0.0.1:%1 não reconhecido: "},
    {"vsftpd_UnreadableAuthorityFile", "TAVIK_FTP2", true, Caso::Ilegivel,
     "Não foi possível ler o arquivo de certificados: "},
    {"ServerWithoutTls", "", false, Caso::Autoridade,
     "O servidor 127.0.0.1:%1 não aceita conexão segura (FTP com TLS)"},
};

class Tls : public ::testing::TestWithParam<Caso> {};

// The port of a "host:port" text.
QString porta(const QString& host) {
    return host.section(QLatin1Char(':'), -1);
}

} // namespace

TEST_P(Tls, TheFileMovesOnlyOverAVerifiedConnection) {
    const Caso& caso = GetParam();
    std::unique_ptr<ServidorPrivado> privado;
    ServidorFtp servidor;
    // An empty prefix starts a private server instead, held in privado until the test ends.
    if (*caso.prefixo) {
        servidor = ServidorFtp::doSandbox(caso.prefixo, QString::fromUtf8(caso.nome));
    } else {
        privado = std::make_unique<ServidorPrivado>();
        servidor = privado->servidor();
    }
    ASSERT_FALSE(servidor.host.isEmpty());
    const QString remota = servidor.pastaRemota(QStringLiteral("tls"));
    const QByteArray dados = conteudoDeTeste(700 * 1024 + 3, 't');
    servidor.poe(remota + "/Caixa.exe", dados);
    ServidorFtp conexao = servidor;
    // Only the host part is replaced, with the name the certificate was issued for; the port stays
    // the server's own.
    if (caso.porNome)
        conexao.host = variavel("TAVIK_FTP_TLS_NAME") + QLatin1Char(':') + porta(servidor.host);

    ExecucaoAvulsa e;
    ParametrosAgente parametros;
    parametros.PathPacotes = e.t.PathPacotes;
    parametros.PathRetorno = e.t.PathRetorno;
    if (caso.certificados == Caso::Autoridade)
        parametros.Certificados = variavel("TAVIK_FTP_CA");
    else if (caso.certificados == Caso::Ilegivel)
        parametros.Certificados = e.local.filePath(QStringLiteral("nao-existe.pem"));
    e.t.aplicaParametros(parametros);
    const QString destino = e.local.filePath(QStringLiteral("sistemas/Caixa.exe"));
    // The destination already holds 'antigo', so a failed case can show that the old file was left
    // as it was.
    gravaArquivo(destino, "antigo");
    e.pacote({{"Caixa", remota + "/Caixa.exe", destino, "DOWNLOAD"}}, conexao);
    // TLS is switched on by adding tls=1 to the package's CONEXAO section after e.pacote has
    // written the package.
    ArquivoIni(QDir(e.t.PathPacotes).filePath(QStringLiteral("p.ini")))
        .escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("tls"), QStringLiteral("1"));
    const QString status = e.roda();
    const QStringList log = e.painel.textos();

    QString motivo = QString::fromUtf8(caso.motivo);
    // The server's real port is filled in, so each expected reason matches the log's exact text.
    motivo.replace(QStringLiteral("%1"), porta(servidor.host));
    if (motivo.isEmpty()) {
        EXPECT_EQ(status, QStringLiteral("[Caixa]\r\nstatus=OK\r\n"))
            << log.join('\n').toStdString();
        EXPECT_EQ(leArquivo(destino), dados);
    } else {
        EXPECT_EQ(status, QStringLiteral("[Caixa]\r\nstatus=ERROR\r\n"));
        EXPECT_EQ(leArquivo(destino), QByteArray("antigo"));
        const bool achou = std::any_of(log.begin(), log.end(),
                                       [&](const QString& l) { return l.startsWith(motivo); });
        EXPECT_TRUE(achou) << "no line starting with " << motivo.toStdString() << " in\n"
                           << log.join('\n').toStdString();
        // No line may announce the download, and the password must appear nowhere in the log, so a
        // failing case is refused before any transfer.
        EXPECT_FALSE(log.contains(QStringLiteral("Iniciando download: Caixa")));
        EXPECT_FALSE(log.join('\n').contains(servidor.senha));
    }
    // The remote folder is removed through the server's local disk, so later cases start from an
    // empty folder.
    QDir(servidor.local(remota)).removeRecursively();
}

// Test names come from each case's nome; gtest accepts them because they hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, Tls, ::testing::ValuesIn(Casos),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             return std::string(info.param.nome);
                         });

// A package without the key, or with tls=0, talks plain FTP to the same
// servers, as every installation did before.
TEST(TlsDesligado, APackageWithoutTheKeyTalksPlainFtp) {
    for (const char* prefixo : {"TAVIK_FTP", "TAVIK_FTP2"}) {
        // Both sandbox servers are used, with no tls key in the package.
        const ServidorFtp servidor = ServidorFtp::doSandbox(prefixo, QString::fromUtf8(prefixo));
        ASSERT_FALSE(servidor.host.isEmpty());
        const QString remota = servidor.pastaRemota(QStringLiteral("semtls"));
        servidor.poe(remota + "/a", "novo");
        ExecucaoAvulsa e;
        ServidorFtp conexao = servidor;
        conexao.host = variavel("TAVIK_FTP_TLS_NAME") + QLatin1Char(':') + porta(servidor.host);
        // No authority is set: a TLS connection would fail verification.
        EXPECT_EQ(
            e.executa({{"A", remota + "/a", e.local.filePath(QStringLiteral("a")), "DOWNLOAD"}},
                      conexao),
            QStringLiteral("[A]\r\nstatus=OK\r\n"))
            << prefixo;
        QDir(servidor.local(remota)).removeRecursively();
    }
}
