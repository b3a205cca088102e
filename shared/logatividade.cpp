/*
 * Records one user action in the activity log table through the data module's shared QSql
 * statement, stamped with the terminal and module this process runs as.
 */
#include "datamodule.h"
#include "estado.h"
#include "funcoes.h"

#include <QDateTime>

namespace tavik {

void GravaLog(qint32 idUsuario, const QString& historico) {
    Consulta& sql = DM->QSql;
    sql.defineTexto(QStringLiteral(
        "INSERT INTO LA_LOGATIVIDADE (LA_DATAHORA,LA_IDTERMINAL,LA_IDUSUARIO,LA_HISTORICO,"
        "LA_MODULO) VALUES (:LA_DATAHORA,:LA_IDTERMINAL,:LA_IDUSUARIO,:LA_HISTORICO,:LA_MODULO)"));
    QDateTime agora = QDateTime::currentDateTime();
    // Keeps only the hour, minute and second, so the stored moment drops its milliseconds:
    // 14:30:05.789 is stored as 14:30:05.
    agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    sql.defineParametro(QStringLiteral("LA_DATAHORA"), agora);
    sql.defineParametro(QStringLiteral("LA_IDTERMINAL"), IdTerminal);
    sql.defineParametro(QStringLiteral("LA_IDUSUARIO"), idUsuario);
    sql.defineParametro(QStringLiteral("LA_HISTORICO"), historico);
    sql.defineParametro(QStringLiteral("LA_MODULO"), ModuloTerminal);
    sql.executa();
    sql.fecha();
}

} // namespace tavik
