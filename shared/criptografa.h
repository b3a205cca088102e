#pragma once

#include <QByteArray>
#include <QObject>

namespace tavik {

// The field cipher. A non-visual component that holds a key and
// keeps three forms of one value in step: the plain text (Text), the cipher text
// as raw bytes (CriptoBin) and the cipher text as hexadecimal text (CriptoHex).
// All four properties are byte strings; any byte, zero included, may occur.
//
// Mask: the byte at 1-based position i is combined with
//     m(i) = (k((i mod n) + 1) + i) mod 256
// where n is the key's length and k(j) the byte value of its j-th character.
// Cifra reverses the plain text, then XORs position i with m(i); Decifra undoes it.
//
// The key must not be empty; enciphering or deciphering under an empty key is an
// error of the caller. This implementation answers it without crashing: under an
// empty key Cifra, Decifra, TextoParaHex and DecifraHex give the empty byte string.
class TCriptografa : public QObject {
    Q_OBJECT
    // Published in this order; stored components list them so.
    Q_PROPERTY(QByteArray CriptoBin READ CriptoBin WRITE setCriptoBin)
    Q_PROPERTY(QByteArray CriptoHex READ CriptoHex WRITE setCriptoHex)
    Q_PROPERTY(QByteArray Key READ Key WRITE setKey)
    Q_PROPERTY(QByteArray Text READ Text WRITE setText)

public:
    // The built-in default key (four characters; nothing in the system relies on it).
    static QByteArray ChavePadrao();

    explicit TCriptografa(QObject* owner = nullptr);

    QByteArray CriptoBin() const { return m_criptoBin; }
    QByteArray CriptoHex() const { return m_criptoHex; }
    QByteArray Key() const { return m_key; }
    QByteArray Text() const { return m_text; }

    // Each write compares the new value with the stored one byte for byte; an
    // equal value changes nothing.
    // Key: store it and empty Text, CriptoBin and CriptoHex.
    void setKey(const QByteArray& valor);
    // Text: CriptoBin := Cifra(Text), CriptoHex := TextoParaHex(Text).
    void setText(const QByteArray& valor);
    // CriptoBin: Text := Decifra(CriptoBin), CriptoHex := TextoParaHex(Text).
    void setCriptoBin(const QByteArray& valor);
    // CriptoHex: stored as written (lower case stays lower case);
    // Text := DecifraHex(CriptoHex), CriptoBin := Cifra(Text).
    void setCriptoHex(const QByteArray& valor);

    // Deciphers a hexadecimal cipher text with the current key; leaves all four
    // properties untouched.
    QByteArray DecifraHex(const QByteArray& hex) const;

    // ---- Internal steps (public so that tests can reach them) ----

    // m(i) for the 1-based position i (i >= 1) under the key; 0 for an empty key.
    static quint8 Mascara(const QByteArray& chave, qint64 posicao);
    // The bytes in reverse order.
    static QByteArray Inverte(const QByteArray& texto);
    // r = Inverte(plain); result(i) = r(i) XOR m(i).
    static QByteArray Cifra(const QByteArray& plain, const QByteArray& chave);
    // t(i) = cifra(i) XOR m(i); result = Inverte(t).
    static QByteArray Decifra(const QByteArray& cifra, const QByteArray& chave);
    // Two upper-case hex digits, high half first.
    static QByteArray ByteParaHex(quint8 b);
    // Upper-cases both characters; each digit's index in "0123456789ABCDEF", or -1
    // when it is not a hex digit; the byte is (hi * 16 + lo) mod 256, cut to 8 bits
    // (so "G0" gives 0xF0, "0G" gives 0xFF, "GG" gives 0xEF). Nothing is rejected.
    static quint8 HexParaByte(char primeiro, char segundo);
    // Cifra(plain), each byte written with ByteParaHex.
    static QByteArray TextoParaHex(const QByteArray& plain, const QByteArray& chave);
    // Whole pairs of characters (a last, unpaired character is ignored), each
    // turned into a byte with HexParaByte; the result is Decifra of those bytes.
    static QByteArray DecifraHex(const QByteArray& hex, const QByteArray& chave);

private:
    QByteArray m_criptoBin;
    QByteArray m_criptoHex;
    QByteArray m_key;
    QByteArray m_text;
};

} // namespace tavik
