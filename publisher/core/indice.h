#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tavik::publica {

// The index of one published folder, "indice.ini", signed beside it as
// "indice.ini.minisig". Windows-1252 text, CR LF line ends:
//
//   [INDICE]
//   sequencia=<n>            release number; every publication raises it
//   data=<yyyy-mm-ddThh:mm:ssZ>  when it was published, UTC
//
//   [<file name>]            one section per file, in name order
//   tamanho=<bytes>
//   sha256=<64 lower-case hex digits>
//   zst=<name of the compressed file in the same folder>
//   tamanhozst=<bytes>
//   patches=<count, 0 when none>
//   patch<i>.sha256=<the old version's SHA-256>     for i = 1..count
//   patch<i>.arquivo=<name of the patch in the same folder>
//   patch<i>.tamanho=<bytes>
//
// A file named "INDICE" (any case) cannot be published.

struct PatchPublicado {
    QString sha256Antigo;
    QString arquivo;
    qint64 tamanho = 0;
};

struct ArquivoPublicado {
    QString nome;
    qint64 tamanho = 0;
    QString sha256;
    QString zst;
    qint64 tamanhoZst = 0;
    std::vector<PatchPublicado> patches;
};

struct IndicePublicacao {
    qint64 sequencia = 0;
    QDateTime data; // UTC
    std::vector<ArquivoPublicado> arquivos;

    const ArquivoPublicado* arquivo(const QString& nome) const;

    QByteArray texto() const;
    // Nothing when the text is no index (no [INDICE] with a positive
    // sequencia, or a file section without a well-formed size and SHA-256).
    static std::optional<IndicePublicacao> le(const QByteArray& texto);
};

// Names that a published file may not have: empty, "INDICE", the names the
// publication gives its own files ("indice.ini", "*.minisig", "*.zst",
// "*.patch", "*.publicando<n>"), or holding what ends a section name or a
// key, a path separator or surrounding blanks.
bool NomePublicavel(const QString& nome);

// Lower-case hexadecimal SHA-256.
QString Sha256(const QByteArray& dados);

} // namespace tavik::publica
