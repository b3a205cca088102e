/*
 * Converts between Windows-1252 bytes and UTF-16. Only 0x80-0x9F go through the table, and every
 * other byte equals its code point. Encoding reverses this with a linear search of the 32 entries,
 * so each byte and each unit match one to one.
 */
#include "ansi.h"

#include <array>

namespace tavik {

namespace {

// Windows-1252 0x80-0x9F. The undefined bytes map to the C1 control of the same
// number, as Windows does.
constexpr std::array<char16_t, 32> kTabela80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

char16_t byteDeAnsi(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        return kTabela80[b - 0x80];
    return char16_t(b);
}

char charParaAnsi(char16_t c) {
    // U+0080-U+009F fall through to the table search. U+0081 maps back to 0x81, but U+0080 gives
    // '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < kTabela80.size(); ++i) {
        if (kTabela80[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

QString deAnsi(const QByteArray& bytes) {
    // Left uninitialised because the loop writes every index, one unit per byte.
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar* saida = texto.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        saida[i] = QChar(byteDeAnsi(static_cast<unsigned char>(bytes[i])));
    return texto;
}

QByteArray paraAnsi(const QString& texto) {
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        // A lone surrogate is not caught here and becomes '?' through charParaAnsi.
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() &&
            QChar::isLowSurrogate(texto[i + 1].unicode())) {
            bytes.append('?'); // one character outside the BMP: one '?'
            ++i;
            continue;
        }
        bytes.append(charParaAnsi(c));
    }
    return bytes;
}

} // namespace tavik
