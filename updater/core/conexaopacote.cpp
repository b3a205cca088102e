/*
 * Reads the agent's enciphered FTP connection from a parametros.ini and checks that it is usable;
 * le upper-cases every value, so ehHexa only has to accept the digits 0-9 and A-F.
 */
#include "conexaopacote.h"

#include "ini/arquivoini.h"

namespace tavik::novarel {

namespace {

bool ehHexa(const QString& texto) {
    // An empty value means the key is missing, and an odd length cannot be whole bytes.
    if (texto.isEmpty() || texto.size() % 2 != 0)
        return false;
    for (const QChar c : texto) {
        const bool digito = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digito)
            return false;
    }
    return true;
}

} // namespace

ConexaoPacote ConexaoPacote::le(const QString& caminhoIni) {
    const ArquivoIni ini(caminhoIni);
    const QString secao = QStringLiteral("CONEXAO");
    ConexaoPacote conexao;
    conexao.host = ini.leTexto(secao, QStringLiteral("host")).toUpper();
    conexao.username = ini.leTexto(secao, QStringLiteral("username")).toUpper();
    conexao.password = ini.leTexto(secao, QStringLiteral("password")).toUpper();
    conexao.tls = ini.leBooleano(secao, QStringLiteral("tls"), false);
    return conexao;
}

bool ConexaoPacote::configurada() const {
    // One bad value makes the whole connection count as unconfigured.
    return ehHexa(host) && ehHexa(username) && ehHexa(password);
}

} // namespace tavik::novarel
