#pragma once

#include <QString>

namespace tavik {

// Log folders of the programs (LOG beside each executable) would fill a
// workstation's disk over the years: files in it older than `dias` days
// are removed. Only the programs' own log files (".txt" and ".log") go;
// anything else in the folder stays. Answers how many were removed.
int removeLogsAntigos(const QString& pastaNativa, int dias = 30);

} // namespace tavik
