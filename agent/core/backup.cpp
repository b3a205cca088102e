#include "backup.h"

#include "texto.h"

namespace tavik::agente {

QString NomeBackup(const QString& nomeArquivo, const QDateTime& quando,
                   const std::function<bool(const QString&)>& existe) {
    QString maiusculo = nomeArquivo;
    for (QChar& c : maiusculo)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    const int pos = UltimaPosicao(QStringLiteral(".EXE"), maiusculo);
    QString base;
    QString extensao;
    if (pos >= 1) {
        base = nomeArquivo.left(pos - 1);
        extensao = QStringLiteral(".exe");
    } else {
        const qsizetype ponto = nomeArquivo.lastIndexOf(QLatin1Char('.'));
        base = ponto > 0 ? nomeArquivo.left(ponto) : nomeArquivo;
        extensao = ponto > 0 ? nomeArquivo.mid(ponto) : QString();
    }
    const QString carimbo =
        base + QStringLiteral("_bkp") + quando.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString nome = carimbo + extensao;
    for (int n = 2; existe && existe(nome); ++n)
        nome = carimbo + QLatin1Char('_') + QString::number(n) + extensao;
    return nome;
}

} // namespace tavik::agente
