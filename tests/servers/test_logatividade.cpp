/*
 * Tests that GravaLog appends one LA_LOGATIVIDADE row per call, holding the time without
 * milliseconds, the loaded terminal's id, the given user id, the text and the terminal's module,
 * and that a database failure reaches the caller as ErroBanco. The row test loads CAIXA01 first so
 * the log has a terminal id and module to write.
 */
#include "support/ambiente.h"

#include "banco/erro.h"
#include "datamodule.h"
#include "dcomponent.h"
#include "estado.h"
#include "funcoes.h"

#include <QDateTime>
#include <QSqlQuery>

using namespace tavik;
using namespace tavik::teste;

namespace {

class LogDeAtividade : public AmbienteServidores {};

TEST_F(LogDeAtividade, AppendsOneRowWithWholeSeconds) {
    cadastraTerminalPadrao();
    dc->Terminal = QStringLiteral("CAIXA01");
    dc->LeConfiguracao();
    ASSERT_EQ(IdTerminal, 11);

    // The one-second margin on each side lets the stored time, which has no milliseconds, still
    // fall inside the window of the two calls.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    GravaLog(3, QStringLiteral("ATUALIZOU SISTEMA – ação"));
    GravaLog(4, QStringLiteral("SEGUNDA"));
    const QDateTime depois = QDateTime::currentDateTime().addSecs(1);

    // Ordering by LA_IDUSUARIO puts the row for user 3 before the row for user 4.
    QSqlQuery q(fb);
    ASSERT_TRUE(q.exec(
        QStringLiteral("SELECT LA_DATAHORA,LA_IDTERMINAL,LA_IDUSUARIO,LA_HISTORICO,LA_MODULO FROM "
                       "LA_LOGATIVIDADE ORDER BY LA_IDUSUARIO")));
    ASSERT_TRUE(q.next());
    const QDateTime quando = q.value(0).toDateTime();
    EXPECT_EQ(quando.time().msec(), 0);
    EXPECT_GE(quando, antes);
    EXPECT_LE(quando, depois);
    EXPECT_EQ(q.value(1).toInt(), 11);
    EXPECT_EQ(q.value(2).toInt(), 3);
    // "–" is not in WIN1252's Latin-1 half but is in the code page.
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("ATUALIZOU SISTEMA – ação"));
    // The module comes from the loaded terminal, not from the GravaLog call.
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("Frente de Caixa"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(2).toInt(), 4);
    EXPECT_FALSE(q.next());
}

TEST_F(LogDeAtividade, DatabaseErrorsReachTheCaller) {
    // Nothing loaded: the connection has no settings and cannot open.
    DM->SqlConecta.host = QStringLiteral("127.0.0.1/1");
    DM->SqlConecta.database = QStringLiteral("/nao/existe.fdb");
    EXPECT_THROW(GravaLog(1, QStringLiteral("x")), ErroBanco);
}

} // namespace
