#pragma once

#include <string>
#include <vector>

// Command lines for Windows programs, built so that CommandLineToArgvW (and
// the C runtime, which reads them the same way) gives back exactly the
// arguments that were meant. Standard C++ only.
namespace tavik::plataforma::win {

// One argument: as it stands when nothing in it needs quoting, otherwise in
// double quotes with embedded quotes escaped and the backslashes before a
// quote (and before the closing quote) doubled.
std::wstring citaArgumento(const std::wstring& argumento);

// The arguments joined by blanks, each quoted as needed: the parameter text
// of a shell start.
std::wstring juntaArgumentos(const std::vector<std::wstring>& argumentos);

// The program, always in quotes (the first word is read without escapes),
// followed by its arguments.
std::wstring linhaDeComando(const std::wstring& programa,
                            const std::vector<std::wstring>& argumentos);

} // namespace tavik::plataforma::win
