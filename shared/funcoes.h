#pragma once

#include "texto.h"

#include <QByteArray>
#include <QString>

namespace tavik {

// The text without its leading and trailing blanks and control characters
// (codes up to 32), as the suite trims values.
QString Apara(const QString& texto);

// True when the marker file "\tavik.ini" exists at the root of the current
// drive. Its contents are never read.
bool ExisteTavikIni();

// The module token of a terminal: mode "C" makes one from a module text,
// any other mode reads one back. A token reads back only on a day with the
// same day of the month as the day it was made.
QString CriptoModulo(const QString& valor, const QString& modo);
// The same with the key word and the day of the month given.
QString CriptoModulo(const QString& valor, const QString& modo, const QByteArray& chave, int dia);

// Deciphers a value of config.ini.
QString DecifraConfig(const QString& hex);

// The file version of a Windows executable, "a.b.c.d", or empty.
QString VersaoArquivo(const QString& caminho);

// (Re)connects the local database with the installation settings; errors
// are swallowed and leave the connection closed.
void ConectaBanco();

// Loads this terminal's record into the shared state and consumes its
// module token.
void CarregaTerminal();

// Opens the vendor registry and prepares the customer's connections for a
// piece of work; DesconectaOnline closes them again.
void ConectaOnline();
void DesconectaOnline();

// Appends one row to the suite's activity table.
void GravaLog(qint32 idUsuario, const QString& historico);

} // namespace tavik
