#pragma once

#include <QByteArray>
#include <QString>

namespace tavik {

// The system's texts are 8-bit Windows-1252 ("ANSI") bytes. These two routines
// implement that code page exactly, without ICU or QStringConverter names:
//
// - every byte decodes to exactly one UTF-16 unit, so a text keeps its length and
//   its positions (one character = one byte);
// - 0x00-0x7F and 0xA0-0xFF are the Latin-1 characters of the same number;
// - 0x80-0x9F follow the Windows-1252 table (0x80 = U+20AC euro sign, ...);
// - the five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
//   0x9D) map to the C1 controls U+0081, U+008D, U+008F, U+0090, U+009D and
//   back, as Windows' MultiByteToWideChar/WideCharToMultiByte do;
// - so deAnsi followed by paraAnsi gives back every byte string unchanged.
//
// paraAnsi writes '?' for every character that Windows-1252 cannot hold (the
// other C1 controls, anything above U+00FF that is not in the table); a valid
// surrogate pair counts as one character and gives one '?'. No "best fit"
// substitution is made (U+0100 gives '?', not 'A').
QByteArray paraAnsi(const QString& texto);
QString deAnsi(const QByteArray& bytes);

// One character / one byte (the same mapping as above; '?' when unmappable).
char charParaAnsi(char16_t c);
char16_t byteDeAnsi(unsigned char b);

} // namespace tavik
