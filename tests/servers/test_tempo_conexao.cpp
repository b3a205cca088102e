// Database servers that take the connection and then say nothing: the
// connection gives up at the installation's limit with a message of its
// own, and the program's timers (its window) go on meanwhile.
#include "support/ajudante.h"
#include "support/ambiente.h"

#include "banco/conexao.h"
#include "banco/consulta.h"
#include "banco/erro.h"
#include "estado.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <signal.h>

using namespace tavik;
using namespace tavik::teste;

namespace {

struct CasoMudo {
    const char* nome;
    const char* provedor;
};

void PrintTo(const CasoMudo& c, std::ostream* saida) {
    *saida << c.nome;
}

class ServidorMudo : public AmbienteServidores, public ::testing::WithParamInterface<CasoMudo> {
protected:
    void SetUp() override {
        AmbienteServidores::SetUp();
        // Listens, never accepts, never answers: the system still completes
        // the connection, as with a server that hangs.
        ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
        ConfTempoConexao = 2;
    }
    QTcpServer mudo;
};

TEST_P(ServidorMudo, GivesUpAtTheLimitWithItsOwnMessage) {
    Conexao conexao(QStringLiteral("mudo"), QString::fromLatin1(GetParam().provedor));
    const bool mySql = Conexao::falaMySql(conexao.provedor());
    const QString porta = QString::number(mudo.serverPort());
    conexao.host = mySql ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.1/") + porta;
    conexao.porta = mySql ? mudo.serverPort() : 0;
    conexao.database = mySql ? QStringLiteral("tavik") : QStringLiteral("/dados/tavik.fdb");
    conexao.usuario = QStringLiteral("tavik");
    conexao.senha = QStringLiteral("segredo-nao-mostrado");

    int batidas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&batidas] { ++batidas; });
    relogio.start(50);
    QElapsedTimer tempo;
    tempo.start();
    try {
        conexao.conecta();
        ADD_FAILURE() << "connected to a server that says nothing";
    } catch (const ErroBanco& erro) {
        EXPECT_EQ(erro.mensagem(),
                  QStringLiteral("O servidor 127.0.0.1%1%2 não respondeu em 2 segundos.")
                      .arg(mySql ? QStringLiteral(":") : QStringLiteral("/"), porta));
        EXPECT_FALSE(erro.mensagem().contains(conexao.senha));
    }
    EXPECT_GE(tempo.elapsed(), 1800);
    EXPECT_LT(tempo.elapsed(), 4000);
    // The window's timers kept running once the wait went past a moment.
    EXPECT_GE(batidas, 10);
    EXPECT_FALSE(conexao.conectado());
    // A statement that connects again right away (the routines that open
    // connections swallow their errors) does not make the operator wait
    // a second time.
    tempo.restart();
    EXPECT_THROW(conexao.garanteConexao(), ErroBanco);
    EXPECT_LT(tempo.elapsed(), 500);
}

INSTANTIATE_TEST_SUITE_P(Servidores, ServidorMudo,
                         ::testing::Values(CasoMudo{"mysql", "MySQL"},
                                           CasoMudo{"firebird", "firebird-2.1"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A server that answers the connection and then falls silent in the middle
// of the work (a relay in between stops passing anything): the statement
// gives up at the read limit with the same kind of message, and the
// connection is closed, so that the next statement connects again.
struct CasoCala {
    const char* nome;
    const char* provedor;
    // Silent while a statement runs, or while the one before it ends (its
    // text replaced without closing it first).
    bool comandoAnteriorAberto;
};

void PrintTo(const CasoCala& c, std::ostream* saida) {
    *saida << c.nome;
}

class ServidorQueSeCala : public AmbienteServidores,
                          public ::testing::WithParamInterface<CasoCala> {};

TEST_P(ServidorQueSeCala, AStatementGivesUpAtTheReadLimit) {
    Conexao conexao(QStringLiteral("cala"), QString::fromLatin1(GetParam().provedor));
    const bool mySql = Conexao::falaMySql(conexao.provedor());
    const QString host = mySql ? variavel("TAVIK_MY_HOST")
                               : variavel("TAVIK_FB_HOST").section(QLatin1Char('/'), 0, 0);
    const QString portaServidor =
        mySql ? variavel("TAVIK_MY_PORT") : variavel("TAVIK_FB_HOST").section(QLatin1Char('/'), 1);
    QProcess relay;
    const QString porta =
        iniciaComPorta(relay, QStringLiteral("python3"),
                       {scriptSandbox(QStringLiteral("relay-mudo.py")), host, portaServidor});
    ASSERT_FALSE(porta.isEmpty());
    conexao.host = mySql ? host : host + QLatin1Char('/') + porta;
    conexao.porta = mySql ? porta.toInt() : 0;
    conexao.database = variavel(mySql ? "TAVIK_MY_DATABASE" : "TAVIK_FB_DATABASE");
    conexao.usuario = variavel(mySql ? "TAVIK_MY_USER" : "TAVIK_FB_USER");
    conexao.senha = variavel(mySql ? "TAVIK_MY_PASSWORD" : "TAVIK_FB_PASSWORD");
    ConfTempoLeitura = 2;

    const QString sql =
        mySql ? QStringLiteral("SELECT 7 AS N") : QStringLiteral("SELECT 7 AS N FROM RDB$DATABASE");
    Consulta consulta(conexao);
    consulta.defineTexto(sql);
    ASSERT_NO_THROW(consulta.abre());
    EXPECT_EQ(consulta.inteiro(QStringLiteral("N")), 7);

    if (!GetParam().comandoAnteriorAberto)
        consulta.fecha();
    ::kill(pid_t(relay.processId()), SIGUSR1);
    QThread::msleep(200);
    QElapsedTimer tempo;
    tempo.start();
    try {
        consulta.defineTexto(sql);
        consulta.abre();
        ADD_FAILURE() << "a statement came back from a silent server";
    } catch (const ErroBanco& erro) {
        EXPECT_EQ(
            erro.mensagem(),
            QStringLiteral("O servidor %1 não respondeu em 2 segundos.").arg(conexao.servidor()))
            << erro.mensagem().toStdString();
    }
    EXPECT_GE(tempo.elapsed(), 1800);
    EXPECT_LT(tempo.elapsed(), 5000);
    EXPECT_FALSE(conexao.conectado());
    EXPECT_FALSE(consulta.aberta());

    // The same connection pointed at the live server connects again.
    conexao.host = mySql ? host : variavel("TAVIK_FB_HOST");
    conexao.porta = mySql ? portaServidor.toInt() : 0;
    consulta.defineTexto(sql);
    ASSERT_NO_THROW(consulta.abre());
    EXPECT_EQ(consulta.inteiro(QStringLiteral("N")), 7);
    relay.kill();
    relay.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Servidores, ServidorQueSeCala,
                         ::testing::Values(CasoCala{"mysql_statement", "MySQL", false},
                                           CasoCala{"mysql_previous_statement", "MySQL", true},
                                           CasoCala{"firebird_statement", "firebird-2.1", false},
                                           CasoCala{"firebird_previous_statement", "firebird-2.1",
                                                    true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A server that refuses at once says so at once, in its driver's words; and
// a server that answers is not held up by the limit.
TEST_F(AmbienteServidores, ARefusalIsNotATimeoutAndAnAnswerIsNotHeldUp) {
    ConfTempoConexao = 5;
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
    const quint16 fechada = livre.serverPort();
    livre.close();
    Conexao recusada(QStringLiteral("recusada"), QStringLiteral("MySQL"));
    recusada.host = QStringLiteral("127.0.0.1");
    recusada.porta = fechada;
    QElapsedTimer tempo;
    tempo.start();
    try {
        recusada.conecta();
        ADD_FAILURE() << "connected to a closed port";
    } catch (const ErroBanco& erro) {
        EXPECT_FALSE(erro.mensagem().contains(QStringLiteral("não respondeu")))
            << erro.mensagem().toStdString();
    }
    EXPECT_LT(tempo.elapsed(), 3000);

    Conexao registro(QStringLiteral("registro"), QStringLiteral("MySQL"));
    registro.host = variavel("TAVIK_MY_HOST");
    registro.porta = variavel("TAVIK_MY_PORT").toInt();
    registro.database = variavel("TAVIK_MY_DATABASE");
    registro.usuario = variavel("TAVIK_MY_USER");
    registro.senha = variavel("TAVIK_MY_PASSWORD");
    tempo.restart();
    ASSERT_NO_THROW(registro.conecta());
    EXPECT_TRUE(registro.conectado());
    EXPECT_LT(tempo.elapsed(), 3000);
}

// A refusal leads with what failed and where; the driver's words follow as
// the details.
struct CasoRecusa {
    const char* nome;
    bool mySql;
    const char* senha; // null: the sandbox's
    const char* banco; // null: the sandbox's
    bool portaFechada;
    const char* esperado; // what the message says failed
};

void PrintTo(const CasoRecusa& c, std::ostream* saida) {
    *saida << c.nome;
}

class Recusa : public AmbienteServidores, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(Recusa, LeadsWithWhatFailedOnWhichServer) {
    const CasoRecusa& c = GetParam();
    Conexao conexao(QStringLiteral("recusa"),
                    c.mySql ? QStringLiteral("MySQL") : QStringLiteral("firebird-2.1"));
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
    const quint16 fechada = livre.serverPort();
    livre.close();
    if (c.mySql) {
        conexao.host = variavel("TAVIK_MY_HOST");
        conexao.porta = c.portaFechada ? fechada : variavel("TAVIK_MY_PORT").toInt();
        conexao.database = c.banco ? QString::fromLatin1(c.banco) : variavel("TAVIK_MY_DATABASE");
        conexao.usuario = variavel("TAVIK_MY_USER");
        conexao.senha = c.senha ? QString::fromLatin1(c.senha) : variavel("TAVIK_MY_PASSWORD");
    } else {
        conexao.host = c.portaFechada ? QStringLiteral("127.0.0.1/%1").arg(fechada)
                                      : variavel("TAVIK_FB_HOST");
        conexao.database = c.banco ? QString::fromLatin1(c.banco) : variavel("TAVIK_FB_DATABASE");
        conexao.usuario = variavel("TAVIK_FB_USER");
        conexao.senha = c.senha ? QString::fromLatin1(c.senha) : variavel("TAVIK_FB_PASSWORD");
    }
    try {
        conexao.conecta();
        ADD_FAILURE() << "connected";
    } catch (const ErroBanco& erro) {
        EXPECT_TRUE(erro.mensagem().startsWith(
            QStringLiteral("Não foi possível conectar ao banco de dados em ") + conexao.servidor() +
            QStringLiteral(": ")))
            << erro.mensagem().toStdString();
        EXPECT_TRUE(erro.mensagem().contains(QString::fromUtf8(c.esperado)))
            << erro.mensagem().toStdString() << " / " << erro.detalhe().toStdString();
        EXPECT_FALSE(erro.detalhe().isEmpty());
        EXPECT_FALSE(erro.mensagem().contains(conexao.senha));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Recusa,
    ::testing::Values(
        CasoRecusa{"mysql_password", true, "errada", nullptr, false, "usuário ou senha"},
        CasoRecusa{"mysql_database", true, nullptr, "nao_existe", false,
                   "acesso ao banco de dados nao_existe"},
        CasoRecusa{"mysql_network", true, nullptr, nullptr, true, "não foi alcançado pela rede"},
        CasoRecusa{"firebird_password", false, "errada", nullptr, false, "usuário ou senha"},
        CasoRecusa{"firebird_file", false, nullptr, "/nao/existe.fdb", false, "não foi encontrado"},
        CasoRecusa{"firebird_network", false, nullptr, nullptr, true,
                   "não foi alcançado pela rede"}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
