/*
 * Picks the caption version: the file's own version resource when its first two bytes are the "MZ"
 * mark of a Windows executable, otherwise the build version passed in, including when the file
 * cannot be opened.
 */
#include "versaoprograma.h"

#include "funcoes.h"
#include "platform/plataforma.h"

#include <QFile>

namespace tavik::novarel {

namespace {
bool ehExecutavelWindows(const QString& caminho) {
    QFile arquivo(plataforma::caminhoLocal(caminho));
    return arquivo.open(QIODevice::ReadOnly) && arquivo.read(2) == QByteArrayLiteral("MZ");
}
} // namespace

QString versaoDoPrograma(const QString& caminhoExecutavel, const QString& versaoDaCompilacao) {
    if (ehExecutavelWindows(caminhoExecutavel))
        return VersaoArquivo(caminhoExecutavel);
    return versaoDaCompilacao;
}

} // namespace tavik::novarel
