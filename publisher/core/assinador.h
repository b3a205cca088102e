#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace tavik::publica {

// A failure of the publication; its text is what the vendor reads.
class ErroPublicacao : public std::runtime_error {
public:
    explicit ErroPublicacao(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), texto(mensagem) {}
    QString mensagem() const { return texto; }

private:
    QString texto;
};

// The vendor's minisign secret key, as "minisign -G" writes it: plain
// ("-W") or protected by a password (scrypt, the key XORed with the derived
// stream). Signs files the way "minisign -S" does, pre-hashed ("ED", over
// BLAKE2b-512 of the bytes), so that "minisign -V" and Tranzel accept them.
class Assinador {
public:
    // Reads the key file's text. pedeSenha is asked only when the key is
    // protected; a wrong password (the key's checksum does not hold) or a
    // text that is no minisign secret key throws ErroPublicacao.
    static Assinador le(const QByteArray& texto, const std::function<QByteArray()>& pedeSenha);
    static Assinador leArquivo(const QString& caminho,
                               const std::function<QByteArray()>& pedeSenha);
    ~Assinador();

    // The ".minisig" text for the bytes published under the name: the
    // trusted comment is "timestamp:<seconds since 1970>\tfile:<name>\thashed"
    // (minisign's own), so Tranzel can tell which file it signs.
    QByteArray assina(const QByteArray& dados, const QString& nomePublicado, qint64 instante) const;
    // The same over the BLAKE2b-512 digest of a file already computed.
    QByteArray assinaResumo(const QByteArray& resumo, const QString& nomePublicado,
                            qint64 instante) const;

    // The public key line ("Ed", key id, key; base64), as the second line
    // of the ".pub" file and Tranzel's chavepublica hold it.
    QByteArray chavePublica() const;

private:
    QByteArray idChave; // 8 bytes
    QByteArray secreta; // 64 bytes, libsodium's Ed25519 secret key
};

// BLAKE2b-512 of bytes, the digest a pre-hashed signature signs.
QByteArray ResumoBlake2b(const QByteArray& dados);

} // namespace tavik::publica
