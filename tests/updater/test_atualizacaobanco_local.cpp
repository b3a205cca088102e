// The database upgrade with the database on the workstation's own server,
// on its default port, named the way a shop's config.ini names it
// ("127.0.0.1" or "localhost", and the path). The Firebird client here keeps
// the settings it was installed with: beside it is the embedded engine, as
// on any machine where the server is installed.
#include "fixture_atualizacaobanco.h"

#include "dialogos.h"
#include "support/sandbox.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::teste;
using novarel::AtualizacaoBanco;

namespace {

// The sandbox's second Firebird server, on 127.0.0.1:3050, for these tests
// alone. Answers what went wrong, or an empty text.
QString servidorPadrao(const char* acao) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(TAVIK_REPO "/scripts/sandbox/firebird-padrao.sh"),
                  QString::fromLatin1(acao)});
    if (!script.waitForFinished(60000))
        return QStringLiteral("firebird-padrao.sh did not end");
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return QString::fromLocal8Bit(script.readAll());
    return {};
}

class AtualizacaoNoServidorLocal : public AtualizacaoBancoBase,
                                   public ::testing::WithParamInterface<const char*> {
protected:
    static void SetUpTestSuite() { erroServidor = servidorPadrao("start"); }
    static void TearDownTestSuite() { servidorPadrao("stop"); }

    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("FIREBIRD"))
            << "these tests need the client's installed settings";
        ASSERT_TRUE(erroServidor.isEmpty()) << erroServidor.toStdString();
        servidorDoAlvo = GetParam();
        AtualizacaoBancoBase::SetUp();
    }

    static inline QString erroServidor;
};

TEST_P(AtualizacaoNoServidorLocal, BackupAndUpgradeGoThroughTheServer) {
    escreve(QStringLiteral("DB_metadata.sql"), kEsquemaPublicado);

    ASSERT_EQ(executa(), AtualizacaoBanco::Resultado::EsquemaAtualizado) << motivo.toStdString();
    EXPECT_TRUE(dialogos::historico().isEmpty());
    EXPECT_EQ(alvo->valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                          "WHERE RDB$RELATION_NAME = 'CL_CLIENTE' AND RDB$FIELD_NAME = 'CL_EMAIL'"),
              "1");
    EXPECT_EQ(versaoGravada(), "2026-11-30 17:45:12.0000");

    // The backup was made by the server on 3050 and holds the database as
    // it was before the change.
    const QStringList arquivos = backups();
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.gbk$")).match(arquivos[0]).hasMatch())
        << arquivos[0].toStdString();
    const QString restaurado = alvo->pasta() + QStringLiteral("/restaurado.fdb");
    const auto [codigo, saida] = restaura(arquivo(QStringLiteral("DBBackup/") + arquivos[0]),
                                          restaurado, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(codigo, 0) << saida.constData();
    const auto [clientes, colunas] = leRestaurado("127.0.0.1:" + QFile::encodeName(restaurado));
    EXPECT_EQ(clientes, "3");
    EXPECT_EQ(colunas, "0") << "the backup was taken after the change";
}

INSTANTIATE_TEST_SUITE_P(Hosts, AtualizacaoNoServidorLocal,
                         ::testing::Values("127.0.0.1", "localhost"), [](const auto& info) {
                             return std::string(info.param) == "localhost" ? "localhost"
                                                                           : "loopback_address";
                         });

} // namespace
