#pragma once

#include <QByteArray>

namespace tavik::teste {

// Every byte value once, in order.
inline QByteArray todosOsBytes() {
    QByteArray b(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

// A settings file as a person edits it: CRLF, comments, blank lines, spacing,
// Windows-1252 text.
inline const QByteArray kIniRico = "; Tranzel\r\n"
                                   "\r\n"
                                   "[SECAO]\r\n"
                                   "  pathpacotes =  C:\\Tavik_Sistemas\\Pacotes   \r\n"
                                   "pathretorno=C:\\Tavik_Sistemas\\Retorno\r\n"
                                   "; 1 grava o log\r\n"
                                   "salvarlog = 1\r\n"
                                   "\r\n"
                                   "; outra se\xE7\xE3o\r\n"
                                   "[Outra]\r\n"
                                   "nome=Jo\xE3o \x80\r\n";

} // namespace tavik::teste
