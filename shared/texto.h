#pragma once

#include <QString>

namespace tavik {

// Common text helpers. Texts are the system's ANSI texts held in a
// QString, one character per byte; positions are 1-based.

// The text preceded by (largura - length) characters '0'; a text already as long
// as the width or longer comes back unchanged (never cut).
QString CompletaZeros(const QString& texto, int largura);

// Every occurrence of padrao replaced by novo, found from left to right by exact,
// case-sensitive comparison, without overlap; the replacement text is not searched
// again. An empty replacement deletes the occurrences. An empty pattern (never
// passed by the callers) leaves the text unchanged.
QString SubstituiTexto(const QString& texto, const QString& padrao, const QString& novo);

// primeiro when flag is true, else segundo.
QString EscolheTexto(bool flag, const QString& primeiro, const QString& segundo);

// True when nothing is left after removing leading and trailing characters whose
// code is 32 or less (spaces and control characters).
bool TextoVazio(const QString& texto);

// 1-based position of the last occurrence of padrao in texto (exact,
// case-sensitive):
//   empty pattern -> 0;
//   p = len(texto) - len(padrao) + 1; while p >= 1: slice at p equals -> return p;
//   else p - 1; finally return p.
// A result below 1 means "not found": 0 after a full search, and
// len(texto) - len(padrao) + 1 (0 or negative) when the text is shorter than the
// pattern, e.g. -2 for ".EXE" in "A".
int UltimaPosicao(const QString& padrao, const QString& texto);

} // namespace tavik
