#pragma once

#include <QString>

namespace tavik::novarel {

// The vendor's FTP connection that every package hands to the agent: host,
// user name and password, each already enciphered for the agent (upper-case
// hexadecimal cipher text of the field cipher under the key of dc's
// Criptografa, as "TavikCifra pacote" prints it). Novarel never deciphers
// them. They are deployment values, kept in Novarel's own parametros.ini:
//
//   [CONEXAO]
//   host=<hex>
//   username=<hex>
//   password=<hex>
//   tls=1        (optional) the agent fetches over FTP with TLS only
struct ConexaoPacote {
    QString host;
    QString username;
    QString password;
    // Integer Boolean, default off; goes into the package as "tls".
    bool tls = false;

    // Reads the section from a parametros.ini (native path). Values are
    // taken in upper case, as the package carries them.
    static ConexaoPacote le(const QString& caminhoIni);

    // True when all three values are there and each is hexadecimal text
    // with two digits a byte.
    bool configurada() const;
};

} // namespace tavik::novarel
