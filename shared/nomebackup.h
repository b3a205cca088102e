#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// How Tranzel names the backup of a file it replaces, beside it, and how
// such backups are found again: Tranzel keeps and prunes them, Novarel
// lists them and puts one back.
namespace tavik {

// The name of the backup of a file that is about to be replaced:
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

// One backup of a file, as its name tells it.
struct BackupDeArquivo {
    QString nome;
    QDateTime quando; // the time stamp of the name, local time
    int ordem = 1;    // 1, or the "_n" of a second backup in the same second
};

// Of the names in a folder, the backups of nomeArquivo (the names NomeBackup
// gives it, at any time), newest first. Names of other files are never
// among them: not the same base with another extension, nor another file
// whose name starts the same (CaixaRapido_bkp... is not a backup of Caixa).
QList<BackupDeArquivo> BackupsDoArquivo(const QString& nomeArquivo,
                                        const QStringList& nomesNaPasta);

// Those backups beyond the newest `manter` ones, oldest first: the ones to
// remove so that backups do not fill the disk. manter 0 keeps every backup.
QStringList BackupsExcedentes(const QString& nomeArquivo, const QStringList& nomesNaPasta,
                              int manter);

} // namespace tavik
