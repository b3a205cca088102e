/*
 * Enciphers byte strings reversibly. The plain bytes are reversed, then each byte is XORed with a
 * mask built from the key and its 1-based position; the hex form is that cipher text written two
 * digits per byte. XOR undoes itself, so Decifra applies the same masks and then reverses. Each
 * setter derives the other two forms from the one written, under the key current at that moment.
 */
#include "criptografa.h"

#include <algorithm>

namespace tavik {

namespace {
// A digit's index in this table is its value; ByteParaHex reads from it and valorDigito searches
// it.
constexpr char kDigitos[] = "0123456789ABCDEF";

int valorDigito(char c) {
    // Every lower-case letter is shifted, but 'g'..'z' become 'G'..'Z', which the table lacks, so
    // they still give -1.
    if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    for (int i = 0; i < 16; ++i) {
        if (kDigitos[i] == c)
            return i;
    }
    return -1;
}
} // namespace

QByteArray TCriptografa::ChavePadrao() {
    return QByteArrayLiteral("Tv4k");
}

TCriptografa::TCriptografa(QObject* owner) : QObject(owner), m_key(ChavePadrao()) {}

// With a key of bytes 0x41, 0x42, position 1 reads index 1 (0x42) and gives 0x43; position 2 reads
// index 0 (0x41) and also gives 0x43.
quint8 TCriptografa::Mascara(const QByteArray& chave, qint64 posicao) {
    const qint64 n = chave.size();
    if (n == 0)
        return 0;
    // k((i mod n) + 1) is the byte at 0-based index (i mod n).
    const auto k = static_cast<unsigned char>(chave[static_cast<qsizetype>(posicao % n)]);
    // (k + i) mod 256: the position grows past 255 and is cut only in the sum.
    return static_cast<quint8>((k + static_cast<quint64>(posicao)) & 0xFFu);
}

QByteArray TCriptografa::Inverte(const QByteArray& texto) {
    QByteArray r = texto;
    std::reverse(r.begin(), r.end());
    return r;
}

QByteArray TCriptografa::Cifra(const QByteArray& plain, const QByteArray& chave) {
    if (chave.isEmpty())
        return {};
    // Masking after the reversal puts mask 1 on the last plain byte.
    QByteArray r = Inverte(plain);
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = char(static_cast<unsigned char>(r[i]) ^ Mascara(chave, i + 1));
    return r;
}

QByteArray TCriptografa::Decifra(const QByteArray& cifra, const QByteArray& chave) {
    if (chave.isEmpty())
        return {};
    // The masks come off before the reversal, the exact inverse of Cifra's order.
    QByteArray t = cifra;
    for (qsizetype i = 0; i < t.size(); ++i)
        t[i] = char(static_cast<unsigned char>(t[i]) ^ Mascara(chave, i + 1));
    return Inverte(t);
}

QByteArray TCriptografa::ByteParaHex(quint8 b) {
    QByteArray hex(2, Qt::Uninitialized);
    hex[0] = kDigitos[b / 16];
    hex[1] = kDigitos[b % 16];
    return hex;
}

quint8 TCriptografa::HexParaByte(char primeiro, char segundo) {
    const int hi = valorDigito(primeiro);
    const int lo = valorDigito(segundo);
    // May be negative (-17 .. 255); the byte is its low 8 bits, as a Delphi Byte.
    return static_cast<quint8>(static_cast<unsigned>(hi * 16 + lo) & 0xFFu);
}

QByteArray TCriptografa::TextoParaHex(const QByteArray& plain, const QByteArray& chave) {
    const QByteArray cifra = Cifra(plain, chave);
    QByteArray hex;
    hex.reserve(cifra.size() * 2);
    for (char c : cifra)
        hex += ByteParaHex(static_cast<quint8>(c));
    return hex;
}

QByteArray TCriptografa::DecifraHex(const QByteArray& hex, const QByteArray& chave) {
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        bytes.append(char(HexParaByte(hex[i], hex[i + 1])));
    return Decifra(bytes, chave);
}

QByteArray TCriptografa::DecifraHex(const QByteArray& hex) const {
    return DecifraHex(hex, m_key);
}

void TCriptografa::setKey(const QByteArray& valor) {
    if (valor == m_key)
        return;
    m_key = valor;
    m_text.clear();
    m_criptoBin.clear();
    m_criptoHex.clear();
}

void TCriptografa::setText(const QByteArray& valor) {
    if (valor == m_text)
        return;
    m_text = valor;
    m_criptoBin = Cifra(m_text, m_key);
    m_criptoHex = TextoParaHex(m_text, m_key);
}

void TCriptografa::setCriptoBin(const QByteArray& valor) {
    if (valor == m_criptoBin)
        return;
    m_criptoBin = valor;
    m_text = Decifra(m_criptoBin, m_key);
    m_criptoHex = TextoParaHex(m_text, m_key);
}

void TCriptografa::setCriptoHex(const QByteArray& valor) {
    if (valor == m_criptoHex)
        return;
    m_criptoHex = valor;
    // Lower-case digits decode like upper-case ones, so CriptoBin comes out right while CriptoHex
    // keeps the case as written.
    m_text = DecifraHex(m_criptoHex, m_key);
    m_criptoBin = Cifra(m_text, m_key);
}

} // namespace tavik
