// The field cipher TCriptografa.
#include "criptografa.h"

#include "dados_teste.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMetaProperty>

using namespace tavik;

namespace {

using teste::todosOsBytes;

QByteArray textoLongo(int tamanho) {
    QByteArray b(tamanho, Qt::Uninitialized);
    for (int i = 0; i < tamanho; ++i)
        b[i] = char((i * 37 + 11) & 0xFF);
    return b;
}

// The mask written straight from its formula, 1-based:
// m(i) = (k((i mod n) + 1) + i) mod 256.
int mascaraDaFormula(const QByteArray& k, int i) {
    const int n = int(k.size());
    const int kj = static_cast<unsigned char>(k.at(((i % n) + 1) - 1));
    return (kj + i) % 256;
}

bool soHexMaiusculo(const QByteArray& hex) {
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

const QByteArray kChaves[] = {
    "A", "AB", "418062", "K31748562905637R", "Tv4k", QByteArray(300, 'z'), QByteArray("\0\xFF", 2)};

} // namespace

// ---------------------------------------------------------------- known vectors

// Vectors computed by hand from the mask formula.
//
// Key "AB" (k1 = 0x41, k2 = 0x42, n = 2), text "x" (0x78):
//   Inverte("x") = "x"; i = 1: (1 mod 2) + 1 = 2 -> k2 = 0x42; m(1) = 0x42 + 1 = 0x43;
//   0x78 XOR 0x43 = 0x3B  ->  CriptoHex "3B".
// Key "A" (one character, k1 = 0x41), text "x":
//   i = 1: (1 mod 1) + 1 = 1 -> k1 = 0x41; m(1) = 0x42; 0x78 XOR 0x42 = 0x3A  ->  "3A".
// Key "418062" (k = '4' '1' '8' '0' '6' '2'), text "ab" (0x61 0x62):
//   Inverte = 0x62 0x61;
//   i = 1: k2 = '1' = 0x31, m = 0x32, 0x62 XOR 0x32 = 0x50;
//   i = 2: k3 = '8' = 0x38, m = 0x3A, 0x61 XOR 0x3A = 0x5B   ->  "505B".
TEST(Criptografa, HandComputedVectors) {
    EXPECT_EQ(TCriptografa::TextoParaHex("x", "AB"), QByteArray("3B"));
    EXPECT_EQ(TCriptografa::TextoParaHex("x", "A"), QByteArray("3A"));
    EXPECT_EQ(TCriptografa::TextoParaHex("ab", "418062"), QByteArray("505B"));

    EXPECT_EQ(TCriptografa::Cifra("x", "AB"), QByteArray("\x3B"));
    EXPECT_EQ(TCriptografa::DecifraHex("3B", "AB"), QByteArray("x"));
    EXPECT_EQ(TCriptografa::DecifraHex("505B", "418062"), QByteArray("ab"));

    TCriptografa c;
    c.setKey("AB");
    c.setText("x");
    EXPECT_EQ(c.CriptoHex(), QByteArray("3B"));
    EXPECT_EQ(c.CriptoBin(), QByteArray("\x3B"));
}

// A one-byte text uses the mask of position 1: the key's second character, or its
// first for a one-character key.
TEST(Criptografa, OneByteTextUsesMaskOfPositionOne) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray t(1, char(b));
        EXPECT_EQ(quint8(TCriptografa::Cifra(t, "A").at(0)), quint8(b ^ ((0x41 + 1) & 0xFF)));
        EXPECT_EQ(quint8(TCriptografa::Cifra(t, "AB").at(0)), quint8(b ^ ((0x42 + 1) & 0xFF)));
        EXPECT_EQ(quint8(TCriptografa::Cifra(t, "418062").at(0)), quint8(b ^ ('1' + 1)));
        // 0xFF + 1 wraps to 0x00: the byte comes out unchanged.
        EXPECT_EQ(quint8(TCriptografa::Cifra(t, QByteArray("Q\xFF")).at(0)), quint8(b));
    }
}

TEST(Criptografa, MaskPositions) {
    const QByteArray k = "418062";                   // n = 6
    EXPECT_EQ(TCriptografa::Mascara(k, 1), '1' + 1); // second character
    EXPECT_EQ(TCriptografa::Mascara(k, 5), '2' + 5); // n - 1: the last
    EXPECT_EQ(TCriptografa::Mascara(k, 6), '4' + 6); // n: the first
    EXPECT_EQ(TCriptografa::Mascara(k, 7), '1' + 7); // n + 1: the second again
    // Beyond 255 the position keeps growing and is cut only in the sum.
    // Key "AB": i = 255 -> k2 = 0x42, (66 + 255) mod 256 = 65 = 0x41;
    //           i = 256 -> k1 = 0x41, (65 + 256) mod 256 = 0x41;
    //           i = 300 -> k1 = 0x41, (65 + 300) mod 256 = 109 = 0x6D.
    EXPECT_EQ(TCriptografa::Mascara("AB", 255), 0x41);
    EXPECT_EQ(TCriptografa::Mascara("AB", 256), 0x41);
    EXPECT_EQ(TCriptografa::Mascara("AB", 300), 0x6D);
    EXPECT_EQ(TCriptografa::Mascara("A", 1000), (0x41 + 1000) % 256);

    for (const QByteArray& chave : kChaves) {
        for (int i = 1; i <= 2000; ++i)
            ASSERT_EQ(TCriptografa::Mascara(chave, i), mascaraDaFormula(chave, i))
                << "key size " << chave.size() << " position " << i;
    }
}

// A text of zero bytes enciphers to the masks themselves: shows position i > 255.
TEST(Criptografa, LongTextUsesGrowingPosition) {
    const QByteArray zeros(300, '\0');
    const QByteArray c = TCriptografa::Cifra(zeros, "AB");
    ASSERT_EQ(c.size(), 300);
    EXPECT_EQ(quint8(c.at(254)), 0x41); // position 255
    EXPECT_EQ(quint8(c.at(255)), 0x41); // position 256
    EXPECT_EQ(quint8(c.at(299)), 0x6D); // position 300
    for (int i = 1; i <= 300; ++i)
        ASSERT_EQ(quint8(c.at(i - 1)), mascaraDaFormula("AB", i)) << i;
}

TEST(Criptografa, CifraReversesBeforeMasking) {
    // "ab" reversed is "ba"; the mask applies to the reversed text.
    const QByteArray c = TCriptografa::Cifra("ab", "AB");
    EXPECT_EQ(quint8(c.at(0)), quint8('b' ^ mascaraDaFormula("AB", 1)));
    EXPECT_EQ(quint8(c.at(1)), quint8('a' ^ mascaraDaFormula("AB", 2)));
    EXPECT_EQ(TCriptografa::Inverte("abc"), QByteArray("cba"));
    EXPECT_EQ(TCriptografa::Inverte(QByteArray("a\0b", 3)), QByteArray("b\0a", 3));
    EXPECT_EQ(TCriptografa::Inverte(""), QByteArray());
}

// ---------------------------------------------------------------- round trips

TEST(Criptografa, RoundTripAllByteValues) {
    const QByteArray todos = todosOsBytes();
    for (const QByteArray& chave : kChaves) {
        // all 256 values in one text
        const QByteArray cifra = TCriptografa::Cifra(todos, chave);
        EXPECT_EQ(cifra.size(), 256);
        EXPECT_EQ(TCriptografa::Decifra(cifra, chave), todos);
        const QByteArray hex = TCriptografa::TextoParaHex(todos, chave);
        EXPECT_EQ(hex.size(), 512);
        EXPECT_TRUE(soHexMaiusculo(hex));
        EXPECT_EQ(TCriptografa::DecifraHex(hex, chave), todos);
        // each value alone
        for (int b = 0; b < 256; ++b) {
            const QByteArray t(1, char(b));
            ASSERT_EQ(TCriptografa::Decifra(TCriptografa::Cifra(t, chave), chave), t);
            ASSERT_EQ(TCriptografa::DecifraHex(TCriptografa::TextoParaHex(t, chave), chave), t);
        }
    }
}

TEST(Criptografa, RoundTripTextsLongerThan255Bytes) {
    for (int tamanho : {255, 256, 257, 511, 512, 1000, 4099}) {
        const QByteArray t = textoLongo(tamanho);
        for (const QByteArray& chave : kChaves) {
            const QByteArray hex = TCriptografa::TextoParaHex(t, chave);
            ASSERT_EQ(hex.size(), 2 * tamanho);
            ASSERT_TRUE(soHexMaiusculo(hex));
            ASSERT_EQ(TCriptografa::DecifraHex(hex, chave), t);

            // through the properties, in two instances (another "program")
            TCriptografa a;
            a.setKey(chave);
            a.setText(t);
            TCriptografa b;
            b.setKey(chave);
            b.setCriptoHex(a.CriptoHex());
            ASSERT_EQ(b.Text(), t);
            ASSERT_EQ(b.CriptoBin(), a.CriptoBin());
        }
    }
}

TEST(Criptografa, EmptyValues) {
    EXPECT_TRUE(TCriptografa::Cifra("", "AB").isEmpty());
    EXPECT_TRUE(TCriptografa::Decifra("", "AB").isEmpty());
    EXPECT_TRUE(TCriptografa::TextoParaHex("", "AB").isEmpty());
    EXPECT_TRUE(TCriptografa::DecifraHex("", "AB").isEmpty());

    TCriptografa c;
    c.setKey("AB");
    c.setText("abc");
    c.setText("");
    EXPECT_TRUE(c.CriptoBin().isEmpty());
    EXPECT_TRUE(c.CriptoHex().isEmpty());
    c.setText("abc");
    c.setCriptoHex("");
    EXPECT_TRUE(c.Text().isEmpty());
    EXPECT_TRUE(c.CriptoBin().isEmpty());
}

// ---------------------------------------------------------------- hex digits

TEST(Criptografa, ByteParaHex) {
    EXPECT_EQ(TCriptografa::ByteParaHex(0x00), QByteArray("00"));
    EXPECT_EQ(TCriptografa::ByteParaHex(0x0F), QByteArray("0F"));
    EXPECT_EQ(TCriptografa::ByteParaHex(0xA5), QByteArray("A5"));
    EXPECT_EQ(TCriptografa::ByteParaHex(0xFF), QByteArray("FF"));
    for (int b = 0; b < 256; ++b) {
        const QByteArray h = TCriptografa::ByteParaHex(quint8(b));
        EXPECT_EQ(h, QByteArray::number(b, 16).toUpper().rightJustified(2, '0'));
        EXPECT_EQ(TCriptografa::HexParaByte(h.at(0), h.at(1)), b);
    }
}

TEST(Criptografa, HexParaByteNonHexCountsAsMinusOne) {
    EXPECT_EQ(TCriptografa::HexParaByte('G', '0'), 0xF0); // -1 * 16 + 0 = -16
    EXPECT_EQ(TCriptografa::HexParaByte('0', 'G'), 0xFF); // 0 * 16 - 1 = -1
    EXPECT_EQ(TCriptografa::HexParaByte('G', 'G'), 0xEF); // -16 - 1 = -17
    EXPECT_EQ(TCriptografa::HexParaByte('Z', '5'), 0xF5); // -16 + 5 = -11
    EXPECT_EQ(TCriptografa::HexParaByte(' ', '\0'), 0xEF);
    EXPECT_EQ(TCriptografa::HexParaByte('1', 'G'), 0x0F); // 16 - 1 = 15
    EXPECT_EQ(TCriptografa::HexParaByte('a', 'b'), 0xAB); // upper-cased first
    EXPECT_EQ(TCriptografa::HexParaByte('f', 'F'), 0xFF);

    // DecifraHex accepts such pairs: "G0" is the byte F0, "0G" the byte FF.
    EXPECT_EQ(TCriptografa::DecifraHex("G0", "AB"), TCriptografa::Decifra("\xF0", "AB"));
    EXPECT_EQ(TCriptografa::DecifraHex("0G", "AB"), TCriptografa::Decifra("\xFF", "AB"));
    EXPECT_EQ(TCriptografa::DecifraHex("G00G", "AB"), TCriptografa::Decifra("\xF0\xFF", "AB"));
    EXPECT_EQ(TCriptografa::DecifraHex("G0", "AB"), TCriptografa::DecifraHex("F0", "AB"));
    EXPECT_EQ(TCriptografa::DecifraHex("0G", "AB"), TCriptografa::DecifraHex("FF", "AB"));
}

TEST(Criptografa, OddLengthHexIgnoresLastCharacter) {
    const QByteArray hex = TCriptografa::TextoParaHex("senha", "418062");
    for (char extra : {'7', 'F', 'G', 'z', '\0'}) {
        EXPECT_EQ(TCriptografa::DecifraHex(hex + extra, "418062"), QByteArray("senha"));
    }
    EXPECT_TRUE(TCriptografa::DecifraHex("A", "418062").isEmpty());

    TCriptografa c;
    c.setKey("418062");
    const QByteArray impar = hex + "9";
    c.setCriptoHex(impar);
    EXPECT_EQ(c.CriptoHex(), impar); // stored as written
    EXPECT_EQ(c.Text(), QByteArray("senha"));
    EXPECT_EQ(c.CriptoBin(), TCriptografa::Cifra("senha", "418062"));
}

TEST(Criptografa, LowerCaseHexDecipheresAndIsKeptAsWritten) {
    const QByteArray maiusculo = TCriptografa::TextoParaHex("Servidor\xE7", "K31748562905637R");
    const QByteArray minusculo = maiusculo.toLower();
    ASSERT_NE(maiusculo, minusculo);
    EXPECT_EQ(TCriptografa::DecifraHex(minusculo, "K31748562905637R"),
              TCriptografa::DecifraHex(maiusculo, "K31748562905637R"));

    TCriptografa c;
    c.setKey("K31748562905637R");
    c.setCriptoHex(minusculo);
    EXPECT_EQ(c.CriptoHex(), minusculo);
    EXPECT_EQ(c.Text(), QByteArray("Servidor\xE7"));
    EXPECT_EQ(c.CriptoBin(), TCriptografa::Cifra(c.Text(), "K31748562905637R"));
}

// ---------------------------------------------------------------- property writes

TEST(Criptografa, InitialState) {
    TCriptografa c;
    EXPECT_EQ(c.Key(), TCriptografa::ChavePadrao());
    EXPECT_EQ(c.Key().size(), 4);
    EXPECT_TRUE(c.Text().isEmpty());
    EXPECT_TRUE(c.CriptoBin().isEmpty());
    EXPECT_TRUE(c.CriptoHex().isEmpty());
    EXPECT_EQ(c.parent(), nullptr);

    QObject dono;
    auto* filho = new TCriptografa(&dono);
    EXPECT_EQ(filho->parent(), &dono);
}

TEST(Criptografa, WriteTextComputesBothCipherForms) {
    TCriptografa c;
    c.setKey("418062");
    const QByteArray t("ftp.exemplo.com.br\0x", 20);
    c.setText(t);
    EXPECT_EQ(c.Text(), t);
    EXPECT_EQ(c.CriptoBin(), TCriptografa::Cifra(t, "418062"));
    EXPECT_EQ(c.CriptoHex(), TCriptografa::TextoParaHex(t, "418062"));
    EXPECT_EQ(c.Key(), QByteArray("418062"));
}

TEST(Criptografa, WriteCriptoBinComputesTextAndHex) {
    TCriptografa c;
    c.setKey("AB");
    c.setCriptoBin("\x3B");
    EXPECT_EQ(c.Text(), QByteArray("x"));
    EXPECT_EQ(c.CriptoHex(), QByteArray("3B"));
    EXPECT_EQ(c.CriptoBin(), QByteArray("\x3B"));
}

TEST(Criptografa, WriteCriptoHexComputesTextAndBin) {
    TCriptografa c;
    c.setKey("418062");
    c.setCriptoHex("505B");
    EXPECT_EQ(c.Text(), QByteArray("ab"));
    EXPECT_EQ(c.CriptoBin(), QByteArray("\x50\x5B"));
    EXPECT_EQ(c.CriptoHex(), QByteArray("505B"));
}

TEST(Criptografa, EqualValueWriteChangesNothingAfterCriptoHexWrite) {
    TCriptografa c;
    c.setKey("418062");
    c.setCriptoHex("505b"); // lower case: "ab"
    ASSERT_EQ(c.Text(), QByteArray("ab"));
    ASSERT_EQ(c.CriptoHex(), QByteArray("505b"));

    // Writing Text with the value it holds recomputes nothing: CriptoHex keeps the
    // lower-case digits written before.
    c.setText("ab");
    EXPECT_EQ(c.CriptoHex(), QByteArray("505b"));
    // The same for CriptoBin and for CriptoHex itself.
    c.setCriptoBin("\x50\x5B");
    EXPECT_EQ(c.CriptoHex(), QByteArray("505b"));
    c.setCriptoHex("505b");
    EXPECT_EQ(c.CriptoHex(), QByteArray("505b"));
    EXPECT_EQ(c.Text(), QByteArray("ab"));

    // Other digits of the same bytes are a different value: stored as written.
    c.setCriptoHex("505B");
    EXPECT_EQ(c.CriptoHex(), QByteArray("505B"));
    EXPECT_EQ(c.Text(), QByteArray("ab"));

    // A different Text recomputes (upper case).
    c.setText("ac");
    EXPECT_EQ(c.CriptoHex(), TCriptografa::TextoParaHex("ac", "418062"));
}

TEST(Criptografa, KeyChangeEmptiesValuesAndNextWriteUsesNewKey) {
    TCriptografa c;
    c.setKey("AB");
    c.setText("x");
    ASSERT_EQ(c.CriptoHex(), QByteArray("3B"));

    c.setKey("A");
    EXPECT_TRUE(c.Text().isEmpty());
    EXPECT_TRUE(c.CriptoBin().isEmpty());
    EXPECT_TRUE(c.CriptoHex().isEmpty());
    EXPECT_EQ(c.Key(), QByteArray("A"));

    // The key change emptied Text, so the same Text is not an equal write.
    c.setText("x");
    EXPECT_EQ(c.CriptoHex(), QByteArray("3A"));
}

TEST(Criptografa, WritingTheSameKeyKeepsValues) {
    TCriptografa c;
    c.setKey("AB");
    c.setText("x");
    c.setKey("AB");
    EXPECT_EQ(c.Text(), QByteArray("x"));
    EXPECT_EQ(c.CriptoHex(), QByteArray("3B"));
    EXPECT_EQ(c.CriptoBin(), QByteArray("\x3B"));
}

TEST(Criptografa, DecifraHexLeavesPropertiesUntouched) {
    TCriptografa c;
    c.setKey("418062");
    c.setCriptoHex("505b");
    EXPECT_EQ(c.DecifraHex(TCriptografa::TextoParaHex("usuario", "418062")), QByteArray("usuario"));
    EXPECT_EQ(c.Key(), QByteArray("418062"));
    EXPECT_EQ(c.Text(), QByteArray("ab"));
    EXPECT_EQ(c.CriptoHex(), QByteArray("505b"));
    EXPECT_EQ(c.CriptoBin(), QByteArray("\x50\x5B"));
    EXPECT_TRUE(c.DecifraHex("").isEmpty());
}

TEST(Criptografa, QtPropertiesInDeclarationOrder) {
    TCriptografa c;
    const QMetaObject* mo = c.metaObject();
    const int base = QObject::staticMetaObject.propertyCount();
    ASSERT_EQ(mo->propertyCount() - base, 4);
    EXPECT_STREQ(mo->property(base + 0).name(), "CriptoBin");
    EXPECT_STREQ(mo->property(base + 1).name(), "CriptoHex");
    EXPECT_STREQ(mo->property(base + 2).name(), "Key");
    EXPECT_STREQ(mo->property(base + 3).name(), "Text");

    EXPECT_TRUE(c.setProperty("Key", QByteArray("AB")));
    EXPECT_TRUE(c.setProperty("Text", QByteArray("x")));
    EXPECT_EQ(c.property("CriptoHex").toByteArray(), QByteArray("3B"));
    EXPECT_TRUE(c.setProperty("CriptoHex", QByteArray("3a")));
    EXPECT_EQ(c.property("CriptoHex").toByteArray(), QByteArray("3a"));
    EXPECT_EQ(c.property("Text").toByteArray(), QByteArray("y")); // 0x3A ^ 0x43 = 0x79
}

// Caller error (the key must not be empty): no crash, the empty byte string.
TEST(Criptografa, EmptyKeyGivesEmptyCipher) {
    EXPECT_TRUE(TCriptografa::Cifra("abc", "").isEmpty());
    EXPECT_TRUE(TCriptografa::Decifra("abc", "").isEmpty());
    EXPECT_TRUE(TCriptografa::DecifraHex("4142", "").isEmpty());
    TCriptografa c;
    c.setKey("");
    c.setText("abc");
    EXPECT_EQ(c.Text(), QByteArray("abc"));
    EXPECT_TRUE(c.CriptoHex().isEmpty());
}
