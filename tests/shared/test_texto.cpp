// Common text helpers (shared/texto.h).
#include "texto.h"

#include <gtest/gtest.h>

#include <QString>

using namespace tavik;

namespace {

struct CasoCompleta {
    const char* texto;
    int largura;
    const char* esperado;
};

struct CasoSubstitui {
    const char* texto;
    const char* padrao;
    const char* novo;
    const char* esperado;
};

struct CasoVazio {
    QString texto;
    bool esperado;
};

struct CasoPosicao {
    const char* padrao;
    const char* texto;
    int esperado;
};

} // namespace

TEST(Texto, CompletaZeros) {
    const CasoCompleta casos[] = {
        {"7", 2, "07"},   {"123", 2, "123"}, // longer than the width: unchanged, never cut
        {"", 2, "00"},    {"12", 2, "12"},   // exactly the width
        {"5", 4, "0005"}, {"31", 2, "31"},   // day stamps of CriptoModulo: 01..31
        {"1", 2, "01"},   {"5", 0, "5"},     {"5", -3, "5"}, {"", 0, ""}, {"ab", 3, "0ab"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CompletaZeros(QString::fromLatin1(c.texto), c.largura),
                  QString::fromLatin1(c.esperado))
            << c.texto << " / " << c.largura;
}

TEST(Texto, SubstituiTexto) {
    const CasoSubstitui casos[] = {
        {"01/02/2024 10:20:30", "/", "", "01022024 10:20:30"},
        {"01022024 10:20:30", ":", "", "01022024 102030"},
        {"-h [HOST] -d [DATABASE]", "[HOST]", "localhost", "-h localhost -d [DATABASE]"},
        {"[USER]/[PASS]@[USER]", "[USER]", "SYSDBA", "SYSDBA/[PASS]@SYSDBA"},
        {"C:\\A\\old.exe", "old.exe", "new.exe", "C:\\A\\new.exe"},
        {"abcABCabc", "abc", "x", "xABCx"}, // case-sensitive
        {"abc", "ABC", "x", "abc"},         // no occurrence when the case differs
        {"abc", "z", "x", "abc"},           // no occurrence
        {"", "a", "x", ""},
        {"ab", "abc", "x", "ab"}, // pattern longer than the text
        {"aaa", "a", "", ""},     // empty replacement deletes
        {"abc", "", "x", "abc"},  // empty pattern: unchanged (never passed)
        // Left to the implementer; this implementation replaces non-overlapping
        // occurrences found from left to right and does not search the replacement:
        {"aaaa", "aa", "b", "bb"},
        {"aXa", "a", "aa", "aaXaa"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SubstituiTexto(QString::fromLatin1(c.texto), QString::fromLatin1(c.padrao),
                                 QString::fromLatin1(c.novo)),
                  QString::fromLatin1(c.esperado))
            << c.texto << " / " << c.padrao << " / " << c.novo;

    // A date and time stripped of "/" and ":", as log file names are made.
    const QString data = SubstituiTexto(QStringLiteral("01/02/2024 10:20:30"), "/", "");
    EXPECT_EQ(SubstituiTexto(data, ":", ""), QStringLiteral("01022024 102030"));
}

TEST(Texto, EscolheTexto) {
    EXPECT_EQ(EscolheTexto(true, "S", "N"), QStringLiteral("S"));
    EXPECT_EQ(EscolheTexto(false, "S", "N"), QStringLiteral("N"));
    EXPECT_EQ(EscolheTexto(true, "", "N"), QString());
    EXPECT_EQ(EscolheTexto(false, "S", ""), QString());
}

TEST(Texto, TextoVazio) {
    const CasoVazio casos[] = {
        {QString(), true},
        {QStringLiteral(""), true},
        {QStringLiteral(" "), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("\t\r\n"), true},
        {QString(QChar(0)) + QStringLiteral(" \x1F"), true}, // control characters
        {QString(QChar(32)), true},                          // code 32 itself
        {QString(QChar(33)), false},                         // '!' is code 33
        {QStringLiteral(" a "), false},
        {QStringLiteral("x"), false},
        {QStringLiteral("\t0\t"), false},
        {QString(QChar(0xA0)), false},       // no-break space is code 160
        {QStringLiteral("  \x7F  "), false}, // DEL is code 127
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoVazio(c.texto), c.esperado) << qPrintable(c.texto);
}

TEST(Texto, UltimaPosicao) {
    const CasoPosicao casos[] = {
        {".EXE", "A.EXE.EXE", 6},
        {".EXE", "SETUP.INI", 0}, // not found after a full search
        {".EXE", "A", -2},        // shorter text: 1 - 4 + 1
        {".INI", "UPDATEDOWNLOAD.INI", 15},
        {".INI", "C:\\PACOTES\\A.INI.INI", 17},
        {".INI", ".INI", 1},
        {".EXE", "EXE", 0}, // one shorter: p starts at 0
        {".EXE", "", -3},
        {"X", "", 0},
        {"", "ABC", 0}, // empty pattern
        {"", "", 0},
        {"A", "AAA", 3},
        {"AA", "AAA", 2},
        {"a", "A", 0}, // case-sensitive
        {"B", "ABC", 2},
    };
    for (const auto& c : casos)
        EXPECT_EQ(UltimaPosicao(QString::fromLatin1(c.padrao), QString::fromLatin1(c.texto)),
                  c.esperado)
            << c.padrao << " in " << c.texto;
}
