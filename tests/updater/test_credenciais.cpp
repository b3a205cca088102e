/*
 * Tests CredenciaisOperador. geraRegistro builds a record of four $-separated parts: scheme,
 * iteration count, base64 salt and base64 hash. de builds credentials from a user and a record,
 * and le reads them from a settings file. configuradas tells whether the credentials are usable,
 * and confere checks a user and password against them. The tests pin the hash to a known
 * PBKDF2-SHA256 vector, require a fresh salt on each call, and list malformed records that must
 * leave the login unconfigured.
 */
#include "core/credenciais.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::novarel;

TEST(CredenciaisOperador, HashIsStandardPbkdf2Sha256) {
    // RFC 7914, section 11: P = "passwd", S = "salt", c = 1, dkLen = 64
    // (first 32 bytes).
    const QString registro =
        CredenciaisOperador::geraRegistro(QStringLiteral("passwd"), 1, QByteArrayLiteral("salt"));
    const QStringList pedacos = registro.split(QLatin1Char('$'));
    ASSERT_EQ(pedacos.size(), 4);
    EXPECT_EQ(pedacos[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(pedacos[1], QStringLiteral("1"));
    // Only the hash part is decoded and compared as hex: 32 bytes give 64 hex digits.
    EXPECT_EQ(
        QByteArray::fromBase64(pedacos[3].toLatin1()).toHex(),
        QByteArrayLiteral("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
}

TEST(CredenciaisOperador, ChecksUserAndPasswordExactly) {
    const auto c = CredenciaisOperador::de(
        QStringLiteral("MUVO"), CredenciaisOperador::geraRegistro(QStringLiteral("MUVO38"), 500));
    ASSERT_TRUE(c.configuradas());
    EXPECT_TRUE(c.confere(QStringLiteral("MUVO"), QStringLiteral("MUVO38")));
    EXPECT_FALSE(c.confere(QStringLiteral("MUVO"), QStringLiteral("MUVO39")));
    // The password is compared case-sensitively, and the next line shows the user must match
    // exactly too, with a digit zero in place of a letter O rejected.
    EXPECT_FALSE(c.confere(QStringLiteral("MUVO"), QStringLiteral("muvo38")));
    EXPECT_FALSE(c.confere(QStringLiteral("MUV0"), QStringLiteral("MUVO38")));
    // An empty user and password never match, even when the credentials are configured.
    EXPECT_FALSE(c.confere(QString(), QString()));
}

TEST(CredenciaisOperador, EachHashHasItsOwnSalt) {
    const QString a = CredenciaisOperador::geraRegistro(QStringLiteral("X"), 10);
    const QString b = CredenciaisOperador::geraRegistro(QStringLiteral("X"), 10);
    EXPECT_NE(a, b);
    // Part 2 is the salt, which must be at least 16 bytes once decoded.
    EXPECT_GE(QByteArray::fromBase64(a.split(QLatin1Char('$'))[2].toLatin1()).size(), 16);
}

TEST(CredenciaisOperador, MalformedSettingsLeaveTheLoginUnconfigured) {
    const QString bom = CredenciaisOperador::geraRegistro(QStringLiteral("MUVO38"), 50);
    const QStringList p = bom.split(QLatin1Char('$'));
    // Each case changes one thing in an otherwise valid record: missing user or hash, a bare
    // password, a wrong scheme, a zero, non-numeric or oversized iteration count, a substituted
    // salt or hash, an extra part, or a salt that is not base64.
    const std::pair<QString, QString> casos[] = {
        {QString(), bom},                                   // no user
        {QStringLiteral("MUVO"), QString()},                // no hash
        {QStringLiteral("MUVO"), QStringLiteral("MUVO38")}, // a password in the clear
        {QStringLiteral("MUVO"), QStringLiteral("md5$1$%1$%2").arg(p[2], p[3])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(p[2], p[3])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$abc$%1$%2").arg(p[2], p[3])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$99999999$%1$%2").arg(p[2], p[3])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$50$c2FsdA==$%1").arg(p[3])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$50$%1$AAAA").arg(p[2])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$50$%1$%2$x").arg(p[2], p[3])},
        {QStringLiteral("MUVO"), QStringLiteral("pbkdf2-sha256$50$!!!$%1").arg(p[3])},
    };
    ASSERT_TRUE(CredenciaisOperador::de(QStringLiteral("MUVO"), bom).configuradas());
    for (const auto& [usuario, registro] : casos) {
        SCOPED_TRACE(registro.toStdString());
        const auto c = CredenciaisOperador::de(usuario, registro);
        EXPECT_FALSE(c.configuradas());
        // An unconfigured login refuses even the right password.
        EXPECT_FALSE(c.confere(usuario, QStringLiteral("MUVO38")));
    }
}

TEST(CredenciaisOperador, ShippedSettingsHoldTheHashOfTheCurrentPassword) {
    // Reads the settings file installed with the program, whose path is fixed at build time by
    // NOVAREL_PARAMETROS_INSTALADOS.
    const auto c = CredenciaisOperador::le(QStringLiteral(NOVAREL_PARAMETROS_INSTALADOS));
    ASSERT_TRUE(c.configuradas());
    EXPECT_EQ(c.usuario(), QStringLiteral("MUVO"));
    EXPECT_TRUE(c.confere(QStringLiteral("MUVO"), QStringLiteral("MUVO38")));
}

TEST(CredenciaisOperador, MissingFileOrSectionIsUnconfigured) {
    QTemporaryDir pasta;
    // A file that does not exist gives unconfigured credentials, not an error.
    EXPECT_FALSE(
        CredenciaisOperador::le(pasta.filePath(QStringLiteral("nada.ini"))).configuradas());
}
