/*
 * Parses, builds and checks the operator's "senha_hash" record. de splits it into salt, hash and
 * iteration count, and geraRegistro produces one from a password. confere derives PBKDF2-SHA256
 * from the typed password with the stored salt and count and compares the result with the stored
 * 32-byte hash. An account counts as configured only when de accepted every part, which leaves
 * iteracoes above zero.
 */
#include "credenciais.h"

#include "ini/arquivoini.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace tavik::novarel {

namespace {

const QString kPrefixo = QStringLiteral("pbkdf2-sha256");
constexpr int kTamanhoHash = 32;
constexpr int kSalMinimo = 8;
// A settings file must not be able to stall the login for minutes.
constexpr int kIteracoesMaximas = 5'000'000;

QByteArray deriva(const QString& senha, const QByteArray& sal, int iteracoes) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), sal,
                                              iteracoes, kTamanhoHash);
}

// Every byte pair is XORed and ORed in, so the loop runs the full length whichever byte differs
// first; only a length mismatch returns early.
bool iguaisEmTempoConstante(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

} // namespace

CredenciaisOperador CredenciaisOperador::le(const QString& caminhoIni) {
    const ArquivoIni ini(caminhoIni);
    const QString secao = QStringLiteral("LOGIN");
    return de(ini.leTexto(secao, QStringLiteral("usuario")),
              ini.leTexto(secao, QStringLiteral("senha_hash")));
}

CredenciaisOperador CredenciaisOperador::de(const QString& usuario, const QString& registroHash) {
    CredenciaisOperador c;
    const QStringList pedacos = registroHash.split(QLatin1Char('$'));
    // The record must be four "$"-separated parts, as in "pbkdf2-sha256$120000$<salt>$<hash>";
    // base64 has no "$", so any other count of parts is malformed.
    if (usuario.isEmpty() || pedacos.size() != 4 || pedacos[0] != kPrefixo)
        return c;
    bool ok = false;
    const int iteracoes = pedacos[1].toInt(&ok);
    const auto sal = QByteArray::fromBase64Encoding(pedacos[2].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(pedacos[3].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Any failure returns the default object with iteracoes 0, which configuradas reports as
    // unconfigured; the salt needs at least 8 bytes and the hash exactly 32.
    if (!ok || iteracoes < 1 || iteracoes > kIteracoesMaximas || !sal || !hash ||
        sal.decoded.size() < kSalMinimo || hash.decoded.size() != kTamanhoHash)
        return c;
    c.nome = usuario;
    c.sal = sal.decoded;
    c.hash = hash.decoded;
    c.iteracoes = iteracoes;
    return c;
}

QString CredenciaisOperador::geraRegistro(const QString& senha, int iteracoes,
                                          const QByteArray& salDado) {
    QByteArray sal = salDado;
    // An empty salt is replaced by 16 bytes from the system generator.
    if (sal.isEmpty()) {
        sal.resize(16);
        for (char& byte : sal)
            byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return QStringList{kPrefixo, QString::number(iteracoes), QString::fromLatin1(sal.toBase64()),
                       QString::fromLatin1(deriva(senha, sal, iteracoes).toBase64())}
        .join(QLatin1Char('$'));
}

bool CredenciaisOperador::configuradas() const {
    return iteracoes > 0;
}

bool CredenciaisOperador::confere(const QString& usuario, const QString& senha) const {
    if (!configuradas())
        return false;
    // The hash is derived whatever name was typed; the name is compared only afterwards.
    const bool hashConfere = iguaisEmTempoConstante(deriva(senha, sal, iteracoes), hash);
    return hashConfere && usuario == nome;
}

} // namespace tavik::novarel
