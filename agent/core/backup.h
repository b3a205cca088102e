#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavik::agente {

// The name of the backup of a download destination that is about to be
// replaced, beside it:
// - a name ending in ".exe" (any case) keeps the part before it and ends in
//   ".exe": Caixa.exe -> Caixa_bkp20251210143005.exe;
// - any other name keeps everything before its last "." and that last
//   extension whole: logo_caixa.png -> logo_caixa_bkp20251210143005.png,
//   Caixa.exe.config -> Caixa.exe_bkp20251210143005.config (one without an
//   extension just gets the suffix). So the backups of two files never share
//   a name, and a program's backups are never counted with another file's;
// - when that name is taken (two replacements in one second) "_2", "_3"...
//   follow the time stamp, so an existing backup is never overwritten.
// existe answers whether a file name (in the same folder) is taken.
QString NomeBackup(const QString& nomeArquivo, const QDateTime& quando,
                   const std::function<bool(const QString&)>& existe);

// Of the names in a folder, the backups of nomeArquivo (the names NomeBackup
// gives it, at any time) beyond the newest `manter` ones, oldest first: the
// ones to remove so that backups do not fill the disk. Names of other files,
// even with the same base and another extension, are never among them.
// manter 0 keeps every backup.
QStringList BackupsExcedentes(const QString& nomeArquivo, const QStringList& nomesNaPasta,
                              int manter);

} // namespace tavik::agente
