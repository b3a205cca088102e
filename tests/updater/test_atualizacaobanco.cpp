/*
 * Runs Novarel's database upgrade against the sandbox's Firebird server and checks its outcomes.
 * The cases are a catalogue script run alone, a schema upgrade that backs up, compares, runs the
 * scripts and records the version, the case with nothing to do, and failures of the runner or of
 * the backup. A static initialiser first gives the Firebird client a settings folder of its own
 * and points FIREBIRD at it, and every fixture asserts that this worked before the base SetUp.
 * Later tests drive BackupFirebird directly with several host forms and with long and failing
 * backups, and check that the comparison block keeps quoted values whole.
 */
#include "blococomparacao.h"
#include "core/backupfirebird.h"
#include "datamodule.h"
#include "dialogos.h"
#include "estado.h"
#include "fixture_atualizacaobanco.h"
#include "funcoes.h"
#include "ini/arquivoini.h"
#include "support/ambiente.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <ostream>

using namespace tavik;
using namespace tavik::teste;
using novarel::AtualizacaoBanco;
using novarel::BackupFirebird;

namespace {

// The local service manager ("service_mgr", no host) is what a workstation
// reaches on its own machine. Here the Firebird client of this program (and
// of the runner it starts) reads its settings from a folder of its own, in
// which "local" is the loopback to the sandbox's server: no embedded engine.
const QTemporaryDir& raizDoCliente() {
    // A function-local static: it is created on first use and lives for the whole run, so the
    // folder and its links outlast every test.
    static QTemporaryDir raiz;
    return raiz;
}

// Runs once during static initialisation, before main. If either environment variable is empty,
// the temporary folder is invalid or firebird.conf cannot be written, the value is false and every
// AtualizacaoNoServidor fixture stops in SetUp.
const bool clienteConfigurado = [] {
    const QString origem = qEnvironmentVariable("TAVIK_FB_ROOT");
    const QString porta = qEnvironmentVariable("TAVIK_FB_PORT");
    if (origem.isEmpty() || porta.isEmpty() || !raizDoCliente().isValid())
        return false;
    const QDir destino(raizDoCliente().path());
    // Every entry of the client's folder except firebird.conf is symlinked into the new folder.
    // The same client files are then used with a configuration written here.
    for (const QString& nome : QDir(origem).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (nome != QLatin1String("firebird.conf"))
            QFile::link(QDir(origem).filePath(nome), destino.filePath(nome));
    }
    QFile conf(destino.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // Only the Remote and Loopback providers are listed, so no local connection can open a
    // database file in-process. It must go through the server at TAVIK_FB_PORT.
    conf.write("Providers = Remote, Loopback\nRemoteServicePort = " + porta.toLatin1() + "\n");
    conf.close();
    // Set in this process's environment, it reaches the client library here and is inherited by
    // the runner started as a child process.
    qputenv("FIREBIRD", QFile::encodeName(destino.path()));
    return true;
}();

const QString kMensagem = QStringLiteral("Erro ao atualizar banco de dados.");

// On the sandbox's server, with the client settings above.
class AtualizacaoNoServidor : public AtualizacaoBancoBase {
protected:
    void SetUp() override {
        // ASSERT_TRUE returns from SetUp on failure, so the base SetUp never runs without the
        // client settings.
        ASSERT_TRUE(clienteConfigurado) << "no Firebird client settings for the tests";
        AtualizacaoBancoBase::SetUp();
    }
    std::pair<int, QByteArray> restaura(const QString& arquivoGbk, const QString& destino) {
        // Restores through the TCP host in TAVIK_FB_HOST, the same server the upgrade used.
        return AtualizacaoBancoBase::restaura(arquivoGbk, destino, variavel("TAVIK_FB_HOST"));
    }
};

TEST_F(AtualizacaoNoServidor, CatalogueScriptRunsAloneAndIsDeletedAfterwards) {
    // DB_script.sql takes precedence: it runs alone and the result is ScriptExecutado, while
    // DB_metadata.sql is left on disk and no schema change happens.
    escreve(QStringLiteral("DB_script.sql"),
            kConnect + "INSERT INTO CL_CLIENTE (CL_ID, CL_NOME) VALUES (10, 'Pelo catálogo');\n"
                       "COMMIT;\n");
    // A schema download waiting beside it does not run.
    escreve(QStringLiteral("DB_metadata.sql"), kEsquemaPublicado);

    EXPECT_EQ(executa(), AtualizacaoBanco::Resultado::ScriptExecutado) << motivo.toStdString();

    EXPECT_EQ(alvo->valor("SELECT CL_NOME FROM CL_CLIENTE WHERE CL_ID = 10"), "Pelo catálogo");
    EXPECT_FALSE(existe(QStringLiteral("DB_script.sql"))) << "the password stayed on disk";
    EXPECT_TRUE(existe(QStringLiteral("DB_metadata.sql")));
    EXPECT_FALSE(existe(QStringLiteral("DBBackup"))) << "a catalogue run makes no backup";
    // CL_EMAIL is absent from the system catalogue, so the published schema was not applied.
    EXPECT_EQ(alvo->valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                          "WHERE RDB$FIELD_NAME = 'CL_EMAIL'"),
              "0");
    // The version stays as it was before the run, since a catalogue run records none.
    EXPECT_EQ(versaoGravada(), "<null>");
    EXPECT_TRUE(dialogos::historico().isEmpty()) << dialogos::historico().join('\n').toStdString();
    EXPECT_EQ(trazidas, 1);
    EXPECT_GT(esperas, 0) << "the window was not kept alive while the runner worked";
}

// The installation's host in its TCP form (the sandbox's "127.0.0.1/port")
// and in the local form, where the backup goes through the local service
// manager; and Novarel installed in a native folder of this machine
// instead of the system's "\Apps\Novarel.exe".
class AtualizacaoPorHost : public AtualizacaoNoServidor,
                           public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AtualizacaoNoServidor::SetUp();
        if (HasFatalFailure())
            return;
        // native_folder rereads the configuration from the fixture's own Novarel path, so the
        // backup lands in that folder's DBBackup/. sandbox keeps the defaults. Any other parameter
        // becomes ConfHost, and the database is reconnected with it.
        if (GetParam() == std::string("native_folder")) {
            estado.leConfiguracoes(arquivo(QStringLiteral("Novarel")));
            pastaBackup = arquivo(QStringLiteral("DBBackup/"));
            return;
        }
        if (GetParam() == std::string("sandbox"))
            return;
        ConfHost = QString::fromLatin1(GetParam());
        ConectaBanco();
    }
    // The backup folder for the default \Apps\Novarel.exe, compared below with the path the
    // upgrade reports in backup.
    QString pastaBackup = QStringLiteral("\\Apps\\DBBackup\\");
};

TEST_P(AtualizacaoPorHost, SchemaUpgradeBacksUpComparesRunsTheScriptsAndRecordsTheVersion) {
    escreve(QStringLiteral("DB_metadata.sql"), kEsquemaPublicado);
    escreve(QStringLiteral("DB_transmissao.sql"),
            kConnect + "INSERT INTO PE_PEDIDO (PE_ID, PE_IDCLIENTE, PE_VALOR) "
                       "VALUES (1, 2, 12.50);\nCOMMIT;\n");
    // Left by an earlier run: not this run's change script.
    escreve(QStringLiteral("DB_comparer.sql"), kConnect + "DROP TABLE CL_CLIENTE;\nCOMMIT;\n");

    ASSERT_EQ(executa(), AtualizacaoBanco::Resultado::EsquemaAtualizado) << motivo.toStdString();
    EXPECT_TRUE(dialogos::historico().isEmpty());

    // New table and column, old rows intact, the transmission script's row.
    EXPECT_EQ(alvo->valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                          "WHERE RDB$RELATION_NAME = 'CL_CLIENTE' AND RDB$FIELD_NAME = 'CL_EMAIL'"),
              "1");
    EXPECT_EQ(alvo->valor("SELECT LIST(CL_NOME, '|') FROM (SELECT CL_NOME FROM CL_CLIENTE "
                          "ORDER BY CL_ID)"),
              "Ana|José|O'Neil");
    EXPECT_EQ(alvo->valor("SELECT PE_IDCLIENTE || ':' || PE_VALOR FROM PE_PEDIDO"), "2:12.50");
    EXPECT_EQ(versaoGravada(), "2026-11-30 17:45:12.0000");

    // No prepared file is left with the password in it.
    for (const char* nome : {"DB_parametros.sql", "DB_comparer.sql", "DB_transmissao.sql"})
        EXPECT_FALSE(existe(QString::fromLatin1(nome))) << nome;
    EXPECT_TRUE(existe(QStringLiteral("DB_metadata.sql")));

    // The backup: named for its moment, finished and restorable, holding the
    // database as it was before the change.
    const QStringList arquivos = backups();
    ASSERT_EQ(arquivos.size(), 1);
    // The name is eight digits, an underscore, six digits and .gbk, with nothing before or after.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.gbk$")).match(arquivos[0]).hasMatch())
        << arquivos[0].toStdString();
    EXPECT_EQ(backup, pastaBackup + arquivos[0]);
    const QString restaurado = alvo->pasta() + QStringLiteral("/restaurado.fdb");
    const auto [codigo, saida] =
        restaura(arquivo(QStringLiteral("DBBackup/") + arquivos[0]), restaurado);
    ASSERT_EQ(codigo, 0) << saida.constData();
    // The restored copy is opened through the sandbox host in the "host:path" form.
    const auto [clientes, colunas] =
        leRestaurado(variavel("TAVIK_FB_HOST").toLocal8Bit() + ':' + QFile::encodeName(restaurado));
    EXPECT_EQ(clientes, "3");
    // Three rows in the restored copy show the old data whole, and zero CL_EMAIL columns show that
    // the backup came before the schema change.
    EXPECT_EQ(colunas, "0") << "the backup was taken after the change";
    EXPECT_EQ(trazidas, 1);
    EXPECT_GT(esperas, 0);
}

// The parameter string itself becomes the name suffix of each instance.
INSTANTIATE_TEST_SUITE_P(Hosts, AtualizacaoPorHost,
                         ::testing::Values("sandbox", "localhost", "native_folder"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(AtualizacaoNoServidor, NeitherFileDoesNothing) {
    EXPECT_EQ(executa(), AtualizacaoBanco::Resultado::Nenhum);
    EXPECT_TRUE(dialogos::historico().isEmpty());
    EXPECT_FALSE(existe(QStringLiteral("DBBackup")));
    EXPECT_EQ(versaoGravada(), "<null>");
    EXPECT_EQ(trazidas, 0);
}

// A runner that fails or cannot start stops the upgrade: the message, no
// version, and the prepared files gone all the same.
struct CasoFalhaRunner {
    const char* nome;
    const char* transmissao; // null: no transmission script
    // Points the runner at a path where nothing is installed.
    bool runnerAusente;
    // Whether one backup file must exist afterwards. The backup comes before the runner, so all
    // three cases expect it.
    bool esperaBackup;
};

// Only the case name is printed, so gtest output names the case instead of dumping the struct.
void PrintTo(const CasoFalhaRunner& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class FalhaDoRunner : public AtualizacaoNoServidor,
                      public ::testing::WithParamInterface<CasoFalhaRunner> {};

TEST_P(FalhaDoRunner, StopsWithTheMessageAndRecordsNoVersion) {
    const CasoFalhaRunner& caso = GetParam();
    escreve(QStringLiteral("DB_metadata.sql"), kEsquemaPublicado);
    if (caso.transmissao)
        escreve(QStringLiteral("DB_transmissao.sql"), kConnect + caso.transmissao);
    // The configuration is reread after the runner path may have been replaced.
    if (caso.runnerAusente)
        defineRunner(instalacao->caminho(QStringLiteral("Ferramentas/nao-instalado")));
    estado.leConfiguracoes(QStringLiteral("\\Apps\\Novarel.exe"));

    EXPECT_EQ(executa(), AtualizacaoBanco::Resultado::Falhou);

    EXPECT_EQ(dialogos::historico(), QStringList{kMensagem});
    // The reason goes with the message, never the password.
    ASSERT_EQ(dialogos::historicoDetalhes().size(), 1);
    EXPECT_EQ(dialogos::historicoDetalhes()[0], motivo);
    EXPECT_FALSE(motivo.isEmpty());
    // The reason shown must say something but must not contain ConfSenha.
    EXPECT_FALSE(motivo.contains(ConfSenha)) << motivo.toStdString();
    EXPECT_EQ(versaoGravada(), "<null>");
    EXPECT_EQ(trazidas, 0);
    for (const char* nome : {"DB_parametros.sql", "DB_comparer.sql"})
        EXPECT_FALSE(existe(QString::fromLatin1(nome))) << nome;
    // A transmission script that never ran was never filled in.
    for (const QString& nome : QDir(arquivo(QString())).entryList(QDir::Files))
        EXPECT_FALSE(le(nome).contains(ConfSenha.toLatin1())) << nome.toStdString();
    EXPECT_EQ(backups().size(), caso.esperaBackup ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDoRunner,
    ::testing::Values(
        CasoFalhaRunner{"FailingTransmissionStatement",
                        "INSERT INTO PE_PEDIDO (PE_ID, PE_IDCLIENTE) VALUES (1, 99);\nCOMMIT;\n",
                        false, true},
        CasoFalhaRunner{"TransmissionOnAMissingTable",
                        "INSERT INTO NAO_EXISTE VALUES (1);\nCOMMIT;\n", false, true},
        CasoFalhaRunner{"RunnerNotInstalled", "COMMIT;\n", true, true}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(AtualizacaoNoServidor, FailingCatalogueScriptShowsTheMessageAndIsDeleted) {
    // A catalogue script that fails on a missing table is deleted all the same, and nothing is
    // fetched.
    escreve(QStringLiteral("DB_script.sql"), kConnect + "UPDATE NAO_EXISTE SET X = 1;\n");
    EXPECT_EQ(executa(), AtualizacaoBanco::Resultado::Falhou);
    EXPECT_EQ(dialogos::historico(), QStringList{kMensagem});
    EXPECT_FALSE(existe(QStringLiteral("DB_script.sql")));
    EXPECT_EQ(trazidas, 0);
}

// No schema change without a good backup: nothing runs, nothing is written.
struct CasoFalhaBackup {
    const char* nome;
    const char* banco; // replaces ConfDatabase when given
    const char* senha; // replaces ConfSenha when given
};

void PrintTo(const CasoFalhaBackup& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class FalhaDoBackup : public AtualizacaoNoServidor,
                      public ::testing::WithParamInterface<CasoFalhaBackup> {};

TEST_P(FalhaDoBackup, StopsBeforeAnyScriptRuns) {
    const CasoFalhaBackup& caso = GetParam();
    escreve(QStringLiteral("DB_metadata.sql"), kEsquemaPublicado);
    const QByteArray transmissao = kConnect + "INSERT INTO CL_CLIENTE VALUES (50, 'x');\nCOMMIT;\n";
    escreve(QStringLiteral("DB_transmissao.sql"), transmissao);
    // DatabaseNotThere points ConfDatabase at a missing file in the target's folder, and
    // LoginRefused replaces the password. Either way the backup cannot be made.
    if (caso.banco)
        ConfDatabase = alvo->pasta() + QString::fromLatin1(caso.banco);
    if (caso.senha)
        ConfSenha = QString::fromLatin1(caso.senha);

    EXPECT_EQ(executa(), AtualizacaoBanco::Resultado::Falhou);

    EXPECT_EQ(dialogos::historico(), QStringList{kMensagem});
    // DB_parametros.sql is absent and DB_transmissao.sql is byte for byte as written, so nothing
    // was prepared after the failed backup. Three rows mean the insert of row 50 never ran.
    EXPECT_FALSE(existe(QStringLiteral("DB_parametros.sql"))) << "the comparison was prepared";
    EXPECT_EQ(le(QStringLiteral("DB_transmissao.sql")), transmissao) << "a script was prepared";
    EXPECT_EQ(alvo->valor("SELECT COUNT(*) FROM CL_CLIENTE"), "3");
    EXPECT_EQ(versaoGravada(), "<null>");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDoBackup,
    ::testing::Values(CasoFalhaBackup{"DatabaseNotThere", "/nao-existe.fdb", nullptr},
                      CasoFalhaBackup{"LoginRefused", nullptr, "senha-errada"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The service manager by ConfHost: the local form and the TCP form both
// make a finished backup that gbak restores.
class ServicoDeBackup : public AtualizacaoNoServidor,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(ServicoDeBackup, BackupIsFinishedWhenTheCallReturns) {
    // sandbox is replaced by the TCP host in TAVIK_FB_HOST. The other values are passed as
    // written, covering letter case and the numeric loopback.
    const QString host = QString::fromLatin1(GetParam()) == QLatin1String("sandbox")
                             ? variavel("TAVIK_FB_HOST")
                             : QString::fromLatin1(GetParam());
    const QString arquivoGbk = alvo->pasta() + QStringLiteral("/copia.gbk");
    BackupFirebird servico;
    ASSERT_NO_THROW(servico.executa({host, ConfUsuario, ConfSenha, ConfDatabase, arquivoGbk}));
    // "closing file" in the service output shows that gbak finished writing before executa
    // returned.
    EXPECT_TRUE(servico.saida().join('\n').contains(QStringLiteral("closing file")))
        << servico.saida().join('\n').toStdString();
    const auto [codigo, saida] = restaura(arquivoGbk, alvo->pasta() + QStringLiteral("/r.fdb"));
    EXPECT_EQ(codigo, 0) << saida.constData();
    script::ParametrosConexao p = alvo->parametros();
    p.banco = variavel("TAVIK_FB_HOST").toLocal8Bit() + ':' +
              QFile::encodeName(alvo->pasta() + QStringLiteral("/r.fdb"));
    auto banco = script::Banco::conecta(p);
    // The restored copy is dropped so it does not stay on the server.
    banco->apaga();
}

INSTANTIATE_TEST_SUITE_P(Formas, ServicoDeBackup,
                         ::testing::Values("localhost", "LocalHost", "127.0.0.1", "sandbox"),
                         [](const auto& info) {
                             std::string nome = info.param;
                             for (char& c : nome)
                                 if (c == '.')
                                     c = '_';
                             return nome;
                         });

// A backup that takes a while: the call returns only once the server has
// finished it, and the window is kept alive meanwhile.
TEST_F(AtualizacaoNoServidor, LongBackupIsWaitedFor) {
    // LPAD fills an empty string to 1000 characters with a repeated UUID, and 20000 such rows make
    // a backup long enough to time.
    alvo->executa(
        "CREATE TABLE GRANDE (ID INTEGER NOT NULL, TEXTO VARCHAR(1000));\n"
        "COMMIT;\n"
        "SET TERM ^;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < 20000) DO BEGIN\n"
        "    INSERT INTO GRANDE VALUES (:I, LPAD('', 1000, UUID_TO_CHAR(GEN_UUID()))); I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ;^\n"
        "COMMIT;\n");
    const QString arquivoGbk = alvo->pasta() + QStringLiteral("/grande.gbk");
    BackupFirebird servico;
    int esperasBackup = 0;
    // aguardando is called by the service while it waits for the server; the count shows how often
    // the window would have been served.
    servico.aguardando = [&] { ++esperasBackup; };
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_NO_THROW(servico.executa({ConfHost, ConfUsuario, ConfSenha, ConfDatabase, arquivoGbk}));
    const qint64 ms = relogio.elapsed();
    // The window is served every few hundredths of a second while it lasts.
    EXPECT_GE(esperasBackup, ms / 80) << ms << " ms";
    std::cout << "backup of 20000 rows of 1000 characters: " << ms << " ms, " << esperasBackup
              << " waits, " << QFileInfo(arquivoGbk).size() / 1024 << " KiB\n";

    const QString restaurado = alvo->pasta() + QStringLiteral("/grande.fdb");
    const auto [codigo, saida] = restaura(arquivoGbk, restaurado);
    ASSERT_EQ(codigo, 0) << saida.constData();
    script::ParametrosConexao p = alvo->parametros();
    p.banco = variavel("TAVIK_FB_HOST").toLocal8Bit() + ':' + QFile::encodeName(restaurado);
    auto banco = script::Banco::conecta(p);
    {
        script::Transacao tr(*banco);
        const auto r = script::executa(*banco, tr, "SELECT COUNT(*) FROM GRANDE");
        // The first cell of the first row, trimmed. An empty result or a NULL cell gives "?".
        EXPECT_EQ(r.linhas.value(0).value(0).value_or("?").trimmed(), "20000");
        tr.confirma();
    }
    banco->apaga();
}

// A backup the server cannot make raises, whether the start or the run of
// the service fails.
TEST_F(AtualizacaoNoServidor, FailedBackupRaises) {
    const QString pasta = alvo->pasta();
    // Four failures: a missing database, a backup file in a missing folder, a wrong password, and
    // port 1 on the loopback.
    const BackupFirebird::Pedido pedidos[] = {
        {ConfHost, ConfUsuario, ConfSenha, pasta + QStringLiteral("/nenhum.fdb"),
         pasta + QStringLiteral("/nenhum.gbk")},
        {ConfHost, ConfUsuario, ConfSenha, ConfDatabase,
         pasta + QStringLiteral("/pasta-ausente/copia.gbk")},
        {ConfHost, ConfUsuario, QStringLiteral("errada"), ConfDatabase,
         pasta + QStringLiteral("/copia.gbk")},
        {QStringLiteral("127.0.0.1/1"), ConfUsuario, ConfSenha, ConfDatabase,
         pasta + QStringLiteral("/copia.gbk")},
    };
    for (const BackupFirebird::Pedido& pedido : pedidos) {
        BackupFirebird servico;
        EXPECT_THROW(servico.executa(pedido), novarel::ErroBackup)
            << pedido.host.toStdString() << " " << pedido.arquivo.toStdString();
    }
    // No failed request leaves copia.gbk behind, not even the ones whose folder exists.
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/copia.gbk")));
}

// The block as written goes through the runner's own reader: a password
// and a path holding quotes arrive whole.
TEST(BlocoPreenchido, RunnerReadsQuotedValuesWhole) {
    // The path and the password hold single quotes, including a doubled one in the password, which
    // must come back unchanged after quoting in the block.
    const novarel::ConexaoLocal conexao{QStringLiteral("127.0.0.1/3050"),
                                        QStringLiteral("/dados/O'Brien.fdb"),
                                        QStringLiteral("SYSDBA"), QStringLiteral("a'b''c")};
    const QString bloco = novarel::preencheBloco(
        novarel::modeloBlocoComparacao(), conexao, QStringLiteral("/apps/it's/DB_metadata.sql"),
        QStringLiteral("/apps/it's/DB_comparer.sql"), QStringLiteral("FB21"),
        QStringLiteral("fbclient.dll"));
    const script::BlocoComparacao lido = script::leBloco(bloco.toLatin1());
    ASSERT_EQ(lido.comparacoes.size(), 1);
    const script::PedidoComparacao& pedido = lido.comparacoes[0];
    EXPECT_EQ(pedido.scriptMetadados, "/apps/it's/DB_metadata.sql");
    EXPECT_EQ(pedido.saida, "/apps/it's/DB_comparer.sql");
    // The server version passed as FB21 leads the options string.
    EXPECT_TRUE(pedido.opcoes.startsWith("ServerVersion=FB21;"));
    const script::ConexaoBloco& alvo = lido.conexoes.value(pedido.conexao);
    // The host and the path are joined with ':' into the connection's database string.
    EXPECT_EQ(alvo.parametros.banco, "127.0.0.1/3050:/dados/O'Brien.fdb");
    EXPECT_EQ(alvo.parametros.senha, "a'b''c");
    EXPECT_EQ(alvo.parametros.usuario, "SYSDBA");
}

} // namespace
