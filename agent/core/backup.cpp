/*
 * Names timestamped backup copies of a file and picks which ones to prune. partesDoNome splits a
 * name into base and extension. NomeBackup builds "base_bkp" + 14 digits + optional "_n" +
 * extension, and BackupsExcedentes matches that same shape among a folder's names, orders the
 * matches from oldest to newest and returns all but the newest manter.
 */
#include "backup.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace tavik::agente {

namespace {

// The extension keeps its leading dot, so base + extensao rebuilds the name.
struct Partes {
    QString base;
    QString extensao;
};

Partes partesDoNome(const QString& nomeArquivo) {
    // Only a name that ends in ".exe" is a program's: "Caixa.exe.config" is
    // another file, whose backups must not be taken for Caixa.exe's.
    const QLatin1String exe(".exe");
    // The check ignores case, but the returned extension is always ".exe" in lower case, so backup
    // names built and matched for "CAIXA.EXE" both end in ".exe".
    if (nomeArquivo.endsWith(exe, Qt::CaseInsensitive))
        return {nomeArquivo.chopped(exe.size()), exe};
    const qsizetype ponto = nomeArquivo.lastIndexOf(QLatin1Char('.'));
    // ponto > 0: a name with no dot, or whose only dot is its first character (".config"), is all
    // base with no extension.
    if (ponto > 0)
        return {nomeArquivo.left(ponto), nomeArquivo.mid(ponto)};
    return {nomeArquivo, QString()};
}

} // namespace

QStringList BackupsExcedentes(const QString& nomeArquivo, const QStringList& nomesNaPasta,
                              int manter) {
    // Zero or a negative manter returns nothing, so nothing is pruned.
    if (manter <= 0)
        return {};
    const Partes p = partesDoNome(nomeArquivo);
    // For "Caixa.exe" this matches "Caixa_bkp" followed by 14 digits, an optional "_2" or similar,
    // then ".exe"; escaping keeps dots in the name literal.
    const QRegularExpression padrao(QStringLiteral("^") + QRegularExpression::escape(p.base) +
                                    QStringLiteral("_bkp(\\d{14})(?:_(\\d+))?") +
                                    QRegularExpression::escape(p.extensao) + QStringLiteral("$"));
    struct Backup {
        QString nome;
        QString carimbo;
        int ordem;
    };
    std::vector<Backup> backups;
    for (const QString& nome : nomesNaPasta) {
        const QRegularExpressionMatch m = padrao.match(nome);
        if (m.hasMatch())
            backups.push_back({nome, m.captured(1), m.hasCaptured(2) ? m.captured(2).toInt() : 1});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        // Timestamps of 14 digits compare as text in the same order as in time; equal timestamps
        // fall back to the suffix number.
        return a.carimbo != b.carimbo ? a.carimbo < b.carimbo : a.ordem < b.ordem;
    });
    QStringList excedentes;
    // With 5 backups and manter 2, i runs from 0 to 2 and the three oldest are returned.
    for (std::size_t i = 0; i + std::size_t(manter) < backups.size(); ++i)
        excedentes << backups[i].nome;
    return excedentes;
}

QString NomeBackup(const QString& nomeArquivo, const QDateTime& quando,
                   const std::function<bool(const QString&)>& existe) {
    const Partes partes = partesDoNome(nomeArquivo);
    const QString& base = partes.base;
    const QString& extensao = partes.extensao;
    const QString carimbo =
        base + QStringLiteral("_bkp") + quando.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString nome = carimbo + extensao;
    // Numbering starts at 2 because the plain name counts as the first; without existe the plain
    // name is returned unchecked.
    for (int n = 2; existe && existe(nome); ++n)
        nome = carimbo + QLatin1Char('_') + QString::number(n) + extensao;
    return nome;
}

} // namespace tavik::agente
