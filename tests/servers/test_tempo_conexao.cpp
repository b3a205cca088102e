// Database servers that take the connection and then say nothing: the
// connection gives up at the installation's limit with a message of its
// own, and the program's timers (its window) go on meanwhile.
#include "support/ambiente.h"

#include "banco/conexao.h"
#include "banco/erro.h"
#include "estado.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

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
    // The window's timers kept running while the connection waited.
    EXPECT_GE(batidas, 20);
    EXPECT_FALSE(conexao.conectado());
}

INSTANTIATE_TEST_SUITE_P(Servidores, ServidorMudo,
                         ::testing::Values(CasoMudo{"mysql", "MySQL"},
                                           CasoMudo{"firebird", "firebird-2.1"}),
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

} // namespace
