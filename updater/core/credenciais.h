#pragma once

#include <QByteArray>
#include <QString>

namespace tavik::novarel {

// The operator account that the login checks: a user name and a salted
// PBKDF2-HMAC-SHA256 hash of the password, kept in Novarel's own
// parametros.ini, section "LOGIN":
//
//   usuario=MUVO
//   senha_hash=pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// The login edits turn every letter into upper case, so the hash is made
// from the password as the operator's edit produces it.
class CredenciaisOperador {
public:
    static constexpr int kIteracoesPadrao = 120000;

    // Reads the account from a parametros.ini (native path). A missing file,
    // key or a malformed hash leaves the account unconfigured.
    static CredenciaisOperador le(const QString& caminhoIni);
    static CredenciaisOperador de(const QString& usuario, const QString& registroHash);

    // The "senha_hash" value for a password: a fresh random salt unless one
    // is given.
    static QString geraRegistro(const QString& senha, int iteracoes = kIteracoesPadrao,
                                const QByteArray& sal = {});

    bool configuradas() const;
    // Exact comparison of the user name and of the password's hash (the
    // caller trims the edits first). Always false when unconfigured.
    bool confere(const QString& usuario, const QString& senha) const;

    QString usuario() const { return nome; }

private:
    QString nome;
    QByteArray sal;
    QByteArray hash;
    int iteracoes = 0;
};

} // namespace tavik::novarel
