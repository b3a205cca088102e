#pragma once

#include <QString>

namespace tavik::novarel {

// Novarel's own log for the support desk: one file a day in the folder LOG
// beside the executable ("novarel-yyyymmdd.log", Windows-1252, CRLF), each
// line "hh:mm:ss - text". Searches, requests, returns, upgrade steps and
// errors with their reasons go there; never a password. Logs older than 30
// days are removed when the folder is set; an empty folder switches the log
// off.
void defineLogNovarel(const QString& pastaNativa);
// Appends a line to today's file; does nothing before defineLogNovarel, and
// a log that cannot be written never stops the program.
void registraLog(const QString& texto);
// Today's file, for the tests.
QString arquivoLogNovarel();

} // namespace tavik::novarel
