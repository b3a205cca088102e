#pragma once

#include <QString>

namespace tavik::agente {

// Path texts keep the system's own form ("C:\Tavik_Sistemas\..."); these
// split and join them the way the agent always has. A folder given in this
// machine's native form ("/srv/...") keeps "/" as its separator.

// The part up to and including the last "\" or ":" (and "/" for native
// paths); empty when there is none.
QString pastaDoCaminho(const QString& caminho);
// What follows the last "\" or ":" (or "/").
QString nomeDoCaminho(const QString& caminho);
// pasta + separator + nome, the separator being "/" for a native folder and
// "\" otherwise; one separator already closing pasta is not doubled.
QString juntaCaminho(const QString& pasta, const QString& nome);

// The package name of a package file: the full path up to the last ".INI"
// (found in the ASCII upper-cased path), then what follows the last "\"
// or ":".
QString NomePacote(const QString& caminho);

} // namespace tavik::agente
