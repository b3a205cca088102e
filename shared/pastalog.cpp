/*
 * Deletes old .txt and .log files from one folder, without descending into subfolders and skipping
 * symbolic links.
 */
#include "pastalog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavik {

int removeLogsAntigos(const QString& pastaNativa, int dias) {
    // Files modified before now minus dias days go. A file that fails to be removed is not
    // counted.
    const QDateTime limite = QDateTime::currentDateTime().addDays(-dias);
    int removidos = 0;
    const QFileInfoList arquivos =
        QDir(pastaNativa)
            .entryInfoList({QStringLiteral("*.txt"), QStringLiteral("*.log")},
                           QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& arquivo : arquivos)
        if (arquivo.lastModified() < limite && QFile::remove(arquivo.filePath()))
            ++removidos;
    return removidos;
}

} // namespace tavik
