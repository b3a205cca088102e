#pragma once

#include <QByteArray>
#include <QString>

namespace tavik::teste {

// The vendor's signing tool, the real minisign, as the tests use it.
struct ParMinisign {
    QString secreta; // the secret key file, without a password
    QString publica; // the base64 line of the ".pub" file
};

// A new key pair in the folder; an empty one (and a failed test) when
// minisign fails.
ParMinisign geraParMinisign(const QString& pasta, const QString& nome);

// The ".minisig" text of the bytes, signed as a file of that name would be:
// pre-hashed, or the legacy form; with minisign's own trusted comment
// unless one is given.
QByteArray assinaMinisign(const QByteArray& dados, const QString& nome, const ParMinisign& par,
                          bool legado = false, const QString& comentario = {});

} // namespace tavik::teste
