// Windows-1252 conversion (shared/ansi.h).
#include "ansi.h"

#include "dados_teste.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

using namespace tavik;

namespace {

using teste::todosOsBytes;

// Windows-1252 0x80-0x9F, written out independently of the implementation's table
// (from the code page chart); the five undefined bytes map to their C1 control.
constexpr char16_t kEsperado80[32] = {
    u'\u20AC', 0x0081,    u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x008D,    u'\u017D', 0x008F,
    0x0090,    u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x009D,    u'\u017E', u'\u0178',
};

} // namespace

TEST(Ansi, AllBytesRoundTrip) {
    const QByteArray bytes = todosOsBytes();
    const QString texto = deAnsi(bytes);
    ASSERT_EQ(texto.size(), 256); // one character per byte
    EXPECT_EQ(paraAnsi(texto), bytes);
}

TEST(Ansi, EachByteDecodesToTheExpectedCharacter) {
    for (int b = 0; b < 256; ++b) {
        const QString c = deAnsi(QByteArray(1, char(b)));
        ASSERT_EQ(c.size(), 1) << b;
        const char16_t esperado = (b >= 0x80 && b <= 0x9F) ? kEsperado80[b - 0x80] : char16_t(b);
        EXPECT_EQ(c[0].unicode(), esperado) << "byte " << b;
        EXPECT_EQ(paraAnsi(c), QByteArray(1, char(b))) << "byte " << b;
    }
}

TEST(Ansi, KnownCharacters) {
    EXPECT_EQ(deAnsi("\x80"), QString::fromUtf16(u"€"));
    EXPECT_EQ(deAnsi("\x8A\x9A"), QString::fromUtf16(u"Šš"));
    EXPECT_EQ(deAnsi("\x8E\x9E\x9F"), QString::fromUtf16(u"ŽžŸ"));
    EXPECT_EQ(deAnsi("\x93x\x94"), QString::fromUtf16(u"“x”"));
    EXPECT_EQ(deAnsi("\x96\x97\x85"), QString::fromUtf16(u"–—…"));
    EXPECT_EQ(deAnsi("A\xE7\xE3o"), QString::fromUtf16(u"Ação"));
    EXPECT_EQ(deAnsi("\xA0"), QString(QChar(0x00A0)));

    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"€ š Š œ Œ ™ ƒ")),
              QByteArray("\x80 \x9A \x8A \x9C \x8C \x99 \x83"));
    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"Configuração não é válida")),
              QByteArray("Configura\xE7\xE3o n\xE3o \xE9 v\xE1lida"));
    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"ÿ")), QByteArray("\xFF"));
}

TEST(Ansi, UndefinedBytesMapToC1ControlsBothWays) {
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const QString c = deAnsi(QByteArray(1, char(b)));
        EXPECT_EQ(c[0].unicode(), char16_t(b));
        EXPECT_EQ(paraAnsi(QString(QChar(char16_t(b)))), QByteArray(1, char(b)));
    }
}

TEST(Ansi, UnmappableCharactersBecomeQuestionMarks) {
    // C1 controls other than the five undefined bytes are not in Windows-1252.
    EXPECT_EQ(paraAnsi(QString(QChar(0x0080))), QByteArray("?"));
    EXPECT_EQ(paraAnsi(QString(QChar(0x0098))), QByteArray("?"));
    EXPECT_EQ(paraAnsi(QString(QChar(0x009F))), QByteArray("?"));
    // No best-fit substitution: A with macron is not turned into A.
    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"Ā")), QByteArray("?"));
    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"a中b")), QByteArray("a?b"));
    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"Ω")), QByteArray("?"));
    // A character outside the BMP (a surrogate pair) is one character: one '?'.
    EXPECT_EQ(paraAnsi(QString::fromUtf16(u"x\U0001F600y")), QByteArray("x?y"));
    // A lone surrogate is one '?' too.
    EXPECT_EQ(paraAnsi(QString(QChar(0xD800))), QByteArray("?"));
}

TEST(Ansi, EmptyAndZeroBytes) {
    EXPECT_TRUE(deAnsi(QByteArray()).isEmpty());
    EXPECT_TRUE(paraAnsi(QString()).isEmpty());
    const QByteArray comZero("a\0b", 3);
    EXPECT_EQ(deAnsi(comZero).size(), 3);
    EXPECT_EQ(paraAnsi(deAnsi(comZero)), comZero);
}
