/*
 * Gives the suite's zero date-time and turns date-times into version and display texts with fixed
 * Qt format patterns.
 */
#include "datas.h"

namespace tavik::novarel {

QDateTime dataZero() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString formataVersao(const QDateTime& momento) {
    return momento.toString(QStringLiteral("yyMMddHHmm"));
}

QString formataExibicao(const QDateTime& momento) {
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace tavik::novarel
