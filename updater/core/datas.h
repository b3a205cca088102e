#pragma once

#include <QDateTime>
#include <QString>

namespace tavik::novarel {

// The zero date-time of the suite: 30 December 1899 00:00, the value of a
// date-time field that was never set.
QDateTime dataZero();

// "yymmddhhmm": the version of database, tool and logo rows
// (5 March 2024 14:07 gives 2403051407).
QString formataVersao(const QDateTime& momento);

// "dd/mm/yyyy hh:mm": dates shown to the operator.
QString formataExibicao(const QDateTime& momento);

} // namespace tavik::novarel
