#pragma once

#include "indice.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace tavik::publica {

// The command's own archive of what it published to one server folder:
// every version of every file, named by its SHA-256 (the bases of later
// patches), and a copy of every index it published:
//
//   <folder>/versoes/<sha256>
//   <folder>/indices/<sequencia>.ini
//
// One archive serves one published folder. Files are written whole or not
// at all (a temporary file renamed into place).
class Acervo {
public:
    // In a dry run (simulacao) nothing is written: what would be kept stays
    // in memory for the run.
    explicit Acervo(const QString& pasta, bool simulacao = false);

    bool tem(const QString& sha256) const;
    // The version's bytes; throws ErroPublicacao when missing or when they
    // no longer have that SHA-256.
    QByteArray le(const QString& sha256) const;
    // Keeps the bytes under their SHA-256 (once); returns it.
    QString guarda(const QByteArray& dados);

    void guardaIndice(const IndicePublicacao& indice);
    // The indices kept, oldest first.
    std::vector<IndicePublicacao> indices() const;
    // The highest sequencia ever kept, 0 when none.
    qint64 maiorSequencia() const;

private:
    QString pasta;
    bool simulacao;
    QHash<QString, QByteArray> naoGravadas;
};

} // namespace tavik::publica
