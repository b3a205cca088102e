// A statement that waits on a row another connection holds is not a silent
// server: past the read limit it ends with the server's own answer, the
// connection stays good, and the next statement runs at once. And a watch
// that cannot stop a statement never throws its good result away.
#include "support/ajudante.h"
#include "support/ambiente.h"

#include "banco/conexao.h"
#include "banco/consulta.h"
#include "banco/erro.h"
#include "banco/vigia.h"
#include "estado.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <mutex>
#include <signal.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::teste;

namespace {

const char* const kTrava = "UPDATE LO_LOJA SET LO_APELIDO = 'Caixa 2' WHERE LO_ID = 7";

// Another program (the suite's till, here the server's own command-line
// client) holds the row of store 7 in an open transaction until
// `segundos` have passed, then rolls back. Answers once the lock is held.
bool seguraLinha(QProcess& cliente, bool mySql, int segundos) {
    // In a session of its own, so that the test can end it whole.
    cliente.setChildProcessModifier([] { ::setsid(); });
    const QByteArray pronto = "linha-presa";
    QByteArray script;
    QStringList argumentos;
    if (mySql) {
        argumentos = {QStringLiteral("--no-defaults"),
                      QStringLiteral("--unbuffered"),
                      QStringLiteral("-h"),
                      variavel("TAVIK_MY_HOST"),
                      QStringLiteral("-P"),
                      variavel("TAVIK_MY_PORT"),
                      QStringLiteral("-u"),
                      variavel("TAVIK_MY_USER"),
                      QStringLiteral("-p") + variavel("TAVIK_MY_PASSWORD"),
                      variavel("TAVIK_MY_DATABASE")};
        script =
            "BEGIN; UPDATE SC_SCRIPT SET SC_TIPO = 'x' WHERE SC_ID = 7; SELECT '" + pronto + "';\n";
    } else {
        argumentos = {QStringLiteral("-q"),
                      QStringLiteral("-user"),
                      variavel("TAVIK_FB_USER"),
                      QStringLiteral("-password"),
                      variavel("TAVIK_FB_PASSWORD"),
                      variavel("TAVIK_FB_HOST") + QLatin1Char(':') + variavel("TAVIK_FB_DATABASE")};
        script = QByteArray(kTrava) + ";\nSELECT '" + pronto + "' FROM RDB$DATABASE;\n";
    }
    // The rollback comes from a shell, so that this thread may wait in a
    // statement meanwhile.
    const QString programa = mySql ? QStringLiteral("mariadb") : QStringLiteral("isql-fb");
    cliente.setProcessChannelMode(QProcess::MergedChannels);
    cliente.start(
        QStringLiteral("bash"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("(cat; sleep %1; echo 'ROLLBACK;') | \"$@\"").arg(segundos),
                    QStringLiteral("bash"), programa} +
            argumentos);
    if (!cliente.waitForStarted(5000))
        return false;
    cliente.write(script);
    cliente.closeWriteChannel();
    QByteArray saida;
    QElapsedTimer tempo;
    tempo.start();
    while (!saida.contains(pronto) && tempo.elapsed() < 10000 && cliente.waitForReadyRead(10000))
        saida += cliente.readAll();
    return saida.contains(pronto);
}

// Ends the holder and everything it started (the client keeps the lock
// until it ends).
void solta(QProcess& cliente) {
    if (cliente.processId() > 0)
        ::kill(-pid_t(cliente.processId()), SIGKILL);
    cliente.waitForFinished(5000);
}

void direto(Conexao& conexao, bool mySql) {
    if (mySql) {
        conexao.host = variavel("TAVIK_MY_HOST");
        conexao.porta = variavel("TAVIK_MY_PORT").toInt();
        conexao.database = variavel("TAVIK_MY_DATABASE");
        conexao.usuario = variavel("TAVIK_MY_USER");
        conexao.senha = variavel("TAVIK_MY_PASSWORD");
        return;
    }
    conexao.host = variavel("TAVIK_FB_HOST");
    conexao.database = variavel("TAVIK_FB_DATABASE");
    conexao.usuario = variavel("TAVIK_FB_USER");
    conexao.senha = variavel("TAVIK_FB_PASSWORD");
}

QString selecao(bool mySql) {
    return mySql ? QStringLiteral("SELECT 7 AS N")
                 : QStringLiteral("SELECT 7 AS N FROM RDB$DATABASE");
}

class LinhaPresa : public AmbienteServidores, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AmbienteServidores::SetUp();
        if (HasFatalFailure())
            return;
        executa(fb, QStringLiteral("INSERT INTO LO_LOJA (LO_ID, LO_APELIDO) VALUES (7, 'Caixa')"));
        executa(my, QStringLiteral("INSERT INTO SC_SCRIPT (SC_ID, SC_TIPO) VALUES (7, 'SQL')"));
        ConfTempoLeitura = 2;
    }
    void TearDown() override {
        solta(cliente);
        defineCancelamentoFirebird({});
        defineRegistroVigia({});
        AmbienteServidores::TearDown();
    }
    bool mySql() const { return GetParam() == std::string("mysql"); }
    QString alteracao() const {
        return mySql()
                   ? QStringLiteral("UPDATE SC_SCRIPT SET SC_TIPO = 'y' WHERE SC_ID = 7")
                   : QStringLiteral("UPDATE LO_LOJA SET LO_APELIDO = 'Caixa 1' WHERE LO_ID = 7");
    }
    QProcess cliente;
};

TEST_P(LinhaPresa, ALockWaitEndsAsTheServersAnswerAndTheNextStatementRuns) {
    Conexao conexao(QStringLiteral("presa"),
                    mySql() ? QStringLiteral("MySQL") : QStringLiteral("firebird-2.1"));
    direto(conexao, mySql());
    Consulta consulta(conexao);
    consulta.defineTexto(selecao(mySql()));
    ASSERT_NO_THROW(consulta.abre());
    consulta.fecha();
    ASSERT_TRUE(seguraLinha(cliente, mySql(), 60)) << cliente.readAll().constData();

    QElapsedTimer tempo;
    tempo.start();
    consulta.defineTexto(alteracao());
    try {
        consulta.executa();
        ADD_FAILURE() << "the row held by another connection was changed";
    } catch (const ErroBanco& erro) {
        EXPECT_FALSE(erro.mensagem().contains(QStringLiteral("não respondeu")))
            << erro.mensagem().toStdString();
        if (mySql())
            EXPECT_TRUE(erro.mensagem().contains(QStringLiteral("Lock wait timeout")))
                << erro.mensagem().toStdString();
        else
            EXPECT_EQ(erro.mensagem(), conexao.mensagemNaoConcluido(2))
                << erro.detalhe().toStdString();
    }
    // Well before the other connection lets go.
    EXPECT_LT(tempo.elapsed(), 30000);
    EXPECT_TRUE(conexao.conectado());
    consulta.defineTexto(selecao(mySql()));
    ASSERT_NO_THROW(consulta.abre());
    EXPECT_EQ(consulta.inteiro(QStringLiteral("N")), 7);
}

INSTANTIATE_TEST_SUITE_P(Servidores, LinhaPresa, ::testing::Values("mysql", "firebird"),
                         [](const auto& info) { return std::string(info.param); });

// An older client without fb_cancel_operation, or a call that fails: the
// statement cannot be bounded, the log says so, and when it ends well its
// result is kept.
class LinhaPresaSemCancelamento : public LinhaPresa {};

TEST_P(LinhaPresaSemCancelamento, TheStatementKeepsItsResultAndTheLogSaysItWasNotBounded) {
    std::mutex trava;
    QStringList registro;
    defineRegistroVigia([&](const QString& linha) {
        std::lock_guard<std::mutex> l(trava);
        registro.append(linha);
    });
    const QString motivo = QString::fromLatin1(GetParam());
    defineCancelamentoFirebird([motivo](void*, unsigned short) { return motivo; });
    Conexao conexao(QStringLiteral("presa"), QStringLiteral("firebird-2.1"));
    direto(conexao, false);
    Consulta consulta(conexao);
    consulta.defineTexto(selecao(false));
    ASSERT_NO_THROW(consulta.abre());
    consulta.fecha();
    // Held past the read limit, then let go.
    ASSERT_TRUE(seguraLinha(cliente, false, 4)) << cliente.readAll().constData();

    consulta.defineTexto(alteracao());
    EXPECT_NO_THROW(consulta.executa());
    EXPECT_TRUE(conexao.conectado());
    QSqlQuery lida(fb);
    ASSERT_TRUE(lida.exec(QStringLiteral("SELECT LO_APELIDO FROM LO_LOJA WHERE LO_ID = 7")));
    ASSERT_TRUE(lida.next());
    EXPECT_EQ(lida.value(0).toString(), QStringLiteral("Caixa 1"));
    std::lock_guard<std::mutex> l(trava);
    ASSERT_EQ(registro.size(), 1) << registro.join('\n').toStdString();
    EXPECT_TRUE(registro[0].contains(motivo)) << registro[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Clientes, LinhaPresaSemCancelamento,
    ::testing::Values("o cliente Firebird carregado não tem fb_cancel_operation",
                      "invalid database handle (no active connection)"),
    [](const auto& info) {
        return std::string(info.index == 0 ? "older_client" : "failing_call");
    });

// A server that fell silent on one database is not taken as silent for
// another database on it: the memo knows both.
TEST_F(AmbienteServidores, TheMemoOfASilentServerKnowsTheDatabase) {
    Conexao conexao(QStringLiteral("memoria"), QStringLiteral("firebird-2.1"));
    direto(conexao, false);
    ASSERT_NO_THROW(conexao.conecta());
    conexao.semResposta(2);
    try {
        conexao.conecta();
        ADD_FAILURE() << "connected again right after the silence";
    } catch (const ErroBanco& erro) {
        EXPECT_EQ(erro.mensagem(), conexao.mensagemSemResposta(2));
    }
    conexao.database = QStringLiteral("/nao/existe.fdb");
    try {
        conexao.conecta();
        ADD_FAILURE() << "connected to a missing database";
    } catch (const ErroBanco& erro) {
        EXPECT_TRUE(erro.mensagem().contains(QStringLiteral("não foi encontrado")))
            << erro.mensagem().toStdString();
    }
}

// Ending a statement by destroying its query, and closing the connection,
// talk to the server too: a server silent by then does not hold them.
TEST_F(AmbienteServidores, ClosingOnASilentServerIsBounded) {
    const QString host = variavel("TAVIK_FB_HOST").section(QLatin1Char('/'), 0, 0);
    QProcess relay;
    const QString porta = iniciaComPorta(relay, QStringLiteral("python3"),
                                         {scriptSandbox(QStringLiteral("relay-mudo.py")), host,
                                          variavel("TAVIK_FB_HOST").section(QLatin1Char('/'), 1)});
    ASSERT_FALSE(porta.isEmpty());
    ConfTempoLeitura = 2;
    Conexao comConsulta(QStringLiteral("consulta"), QStringLiteral("firebird-2.1"));
    Conexao ociosa(QStringLiteral("ociosa"), QStringLiteral("firebird-2.1"));
    for (Conexao* c : {&comConsulta, &ociosa}) {
        direto(*c, false);
        c->host = host + QLatin1Char('/') + porta;
        ASSERT_NO_THROW(c->conecta());
    }
    auto consulta = std::make_unique<Consulta>(comConsulta);
    consulta->defineTexto(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"));
    ASSERT_NO_THROW(consulta->abre());
    ::kill(pid_t(relay.processId()), SIGUSR1);
    QThread::msleep(200);

    QElapsedTimer tempo;
    tempo.start();
    consulta.reset();
    EXPECT_LT(tempo.elapsed(), 15000);
    tempo.restart();
    ociosa.desconecta();
    EXPECT_LT(tempo.elapsed(), 15000);
    EXPECT_FALSE(ociosa.conectado());
    relay.kill();
    relay.waitForFinished(5000);
}

// A server that answers the first contact and then says nothing: the real
// connection is bounded too, and the same connection object connects to a
// live server afterwards.
TEST_F(AmbienteServidores, TheRealOpenAfterTheProbeIsBounded) {
    const QString host = variavel("TAVIK_FB_HOST").section(QLatin1Char('/'), 0, 0);
    QProcess relay;
    const QString porta = iniciaComPorta(relay, QStringLiteral("python3"),
                                         {scriptSandbox(QStringLiteral("relay-mudo.py")), host,
                                          variavel("TAVIK_FB_HOST").section(QLatin1Char('/'), 1),
                                          QStringLiteral("1")});
    ASSERT_FALSE(porta.isEmpty());
    ConfTempoConexao = 2;
    Conexao conexao(QStringLiteral("abertura"), QStringLiteral("firebird-2.1"));
    direto(conexao, false);
    conexao.host = host + QLatin1Char('/') + porta;
    QElapsedTimer tempo;
    tempo.start();
    try {
        conexao.conecta();
        ADD_FAILURE() << "connected through a server that said nothing";
    } catch (const ErroBanco& erro) {
        EXPECT_EQ(erro.mensagem(), conexao.mensagemSemResposta(2));
    }
    EXPECT_LT(tempo.elapsed(), 15000);
    EXPECT_FALSE(conexao.conectado());

    direto(conexao, false);
    ASSERT_NO_THROW(conexao.conecta());
    Consulta consulta(conexao);
    consulta.defineTexto(selecao(false));
    ASSERT_NO_THROW(consulta.abre());
    EXPECT_EQ(consulta.inteiro(QStringLiteral("N")), 7);
    relay.kill();
    relay.waitForFinished(5000);
}

} // namespace
