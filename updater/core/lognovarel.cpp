/*
 * Keeps one log folder in file-level state that all three functions read. defineLogNovarel sets or
 * clears it, and the other two do nothing while it is empty.
 */
#include "lognovarel.h"

#include "ansi.h"
#include "pastalog.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace tavik::novarel {

namespace {
QString pastaLog;
} // namespace

void defineLogNovarel(const QString& pastaNativa) {
    if (pastaNativa.isEmpty()) {
        pastaLog.clear();
        return;
    }
    pastaLog = QDir(pastaNativa).filePath(QStringLiteral("LOG"));
    // Old logs are pruned only once the folder exists or has been made.
    if (QDir().mkpath(pastaLog))
        removeLogsAntigos(pastaLog);
}

QString arquivoLogNovarel() {
    if (pastaLog.isEmpty())
        return {};
    // The date is taken at each call, so lines written after midnight go to the next day's file.
    return QDir(pastaLog).filePath(QStringLiteral("novarel-") +
                                   QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                   QStringLiteral(".log"));
}

void registraLog(const QString& texto) {
    if (pastaLog.isEmpty())
        return;
    QFile arquivo(arquivoLogNovarel());
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString linha = texto;
    // Newlines become " | " so that each entry stays on one line.
    linha.replace(QLatin1Char('\n'), QLatin1String(" | "));
    arquivo.write(paraAnsi(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                           QStringLiteral(" - ") + linha + QStringLiteral("\r\n")));
}

} // namespace tavik::novarel
