#pragma once

#include <optional>
#include <string>

// Starting programs on Windows. Standard C++ and Win32 only.
namespace tavik::plataforma::win {

// Runs a command line (see linhacomando.h) in `pasta` (empty: this
// process's working folder) and waits for its end without a time limit.
// Answers the exit code; nothing when the process could not be created, or
// when its end or its exit code could not be read: a failure must never pass
// for exit code 0. `erro`, when given, receives the system's error code then.
std::optional<unsigned long> executaEEspera(const std::wstring& linha, const std::wstring& pasta,
                                            unsigned long* erro = nullptr);

// Starts a program through the shell without waiting; `parametros` is the
// argument text (see juntaArgumentos). False when it could not be started.
// `idProcesso`, when given, receives the started process's id (0 when the
// shell handed the file to a program that was already running).
bool iniciaPeloShell(const std::wstring& programa, const std::wstring& parametros,
                     const std::wstring& pasta, unsigned long* idProcesso = nullptr);

// Whether the process of that id still runs. A process of another user
// that cannot be opened counts as running.
bool processoEmExecucao(unsigned long idProcesso);

} // namespace tavik::plataforma::win
