#include "clientefirebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavik::novarel {

bool garanteClienteFirebird(const QString& pasta, const QString& origem, QString* erro) {
    const QString destino = QDir(pasta).filePath(QStringLiteral("gds32.dll"));
    if (QFileInfo::exists(destino))
        return true;

    QFile fonte(origem);
    if (!fonte.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("%1: %2").arg(origem, fonte.errorString());
        return false;
    }
    const QByteArray bytes = fonte.readAll();
    // Written whole or not at all: a half-written library would count as
    // present at the next start and never be replaced.
    QSaveFile arquivo(destino);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() ||
        !arquivo.commit()) {
        *erro = QStringLiteral("%1: %2").arg(destino, arquivo.errorString());
        return false;
    }
    return true;
}

} // namespace tavik::novarel
