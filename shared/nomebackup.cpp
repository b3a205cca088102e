/*
 * Names the backup of a file and finds a file's backups again among a folder's names. Both go
 * through partesDoNome, so the pattern BackupsDoArquivo matches is the shape NomeBackup builds:
 * base, "_bkp", a 14-digit stamp, an optional "_n", then the extension. BackupsExcedentes relies
 * on BackupsDoArquivo's newest-first order.
 */
#include "nomebackup.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace tavik {

namespace {

struct Partes {
    QString base;
    QString extensao;
};

Partes partesDoNome(const QString& nomeArquivo) {
    // Only a name that ends in ".exe" is a program's: "Caixa.exe.config" is
    // another file, whose backups must not be taken for Caixa.exe's.
    const QLatin1String exe(".exe");
    if (nomeArquivo.endsWith(exe, Qt::CaseInsensitive))
        return {nomeArquivo.chopped(exe.size()), exe};
    const qsizetype ponto = nomeArquivo.lastIndexOf(QLatin1Char('.'));
    if (ponto > 0)
        return {nomeArquivo.left(ponto), nomeArquivo.mid(ponto)};
    return {nomeArquivo, QString()};
}

constexpr auto kCarimbo = "yyyyMMddHHmmss";

} // namespace

QString NomeBackup(const QString& nomeArquivo, const QDateTime& quando,
                   const std::function<bool(const QString&)>& existe) {
    const Partes partes = partesDoNome(nomeArquivo);
    const QString carimbo =
        partes.base + QStringLiteral("_bkp") + quando.toString(QString::fromLatin1(kCarimbo));
    QString nome = carimbo + partes.extensao;
    // The loop runs only when existe is set. The plain stamp is tried first, then _2, _3 and so on
    // until one is free: with Caixa_bkp20251210143005.exe taken, the answer is
    // Caixa_bkp20251210143005_2.exe.
    for (int n = 2; existe && existe(nome); ++n)
        nome = carimbo + QLatin1Char('_') + QString::number(n) + partes.extensao;
    return nome;
}

QList<BackupDeArquivo> BackupsDoArquivo(const QString& nomeArquivo,
                                        const QStringList& nomesNaPasta) {
    const Partes p = partesDoNome(nomeArquivo);
    // Base and extension are escaped so their dots match literally. The anchors keep out
    // CaixaRapido_bkp... and names with another extension. Group 1 captures the stamp and group 2
    // the optional counter.
    const QRegularExpression padrao(QStringLiteral("^") + QRegularExpression::escape(p.base) +
                                    QStringLiteral("_bkp(\\d{14})(?:_(\\d+))?") +
                                    QRegularExpression::escape(p.extensao) + QStringLiteral("$"));
    struct Achado {
        QString carimbo;
        BackupDeArquivo backup;
    };
    std::vector<Achado> achados;
    for (const QString& nome : nomesNaPasta) {
        const QRegularExpressionMatch m = padrao.match(nome);
        if (!m.hasMatch())
            continue;
        const QString carimbo = m.captured(1);
        achados.push_back({carimbo,
                           {nome, QDateTime::fromString(carimbo, QString::fromLatin1(kCarimbo)),
                            m.hasCaptured(2) ? m.captured(2).toInt() : 1}});
    }
    // The stamp as written orders the backups, also one that names no valid
    // moment (a clock put back over a change of daylight saving time).
    std::sort(achados.begin(), achados.end(), [](const Achado& a, const Achado& b) {
        // Stamps of a fixed 14 digits compare as text in time order. Within one second the higher
        // counter is newer, so _3 comes before _2, which comes before the plain name.
        return a.carimbo != b.carimbo ? a.carimbo > b.carimbo : a.backup.ordem > b.backup.ordem;
    });
    QList<BackupDeArquivo> backups;
    for (const Achado& a : achados)
        backups.push_back(a.backup);
    return backups;
}

QStringList BackupsExcedentes(const QString& nomeArquivo, const QStringList& nomesNaPasta,
                              int manter) {
    // With manter zero or below, nothing counts as excess.
    if (manter <= 0)
        return {};
    const QList<BackupDeArquivo> backups = BackupsDoArquivo(nomeArquivo, nomesNaPasta);
    QStringList excedentes;
    // Walks from the oldest end back to index manter: with five backups and manter 2, indices 4, 3
    // and 2 are returned, oldest first.
    for (qsizetype i = backups.size() - 1; i >= manter; --i)
        excedentes << backups[i].nome;
    return excedentes;
}

} // namespace tavik
