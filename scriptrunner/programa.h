#pragma once

#include <QIODevice>
#include <QStringList>

// The runner's whole run, from its arguments to its exit code, so that tests
// drive it without starting a process. The command line is exactly
//   "<runner>" -N "<script>"
// and the script is either a Firebird SQL script or a comparison block.
// Exit codes: 0 success, 1 a statement or the comparison failed (the line
// and the server's message on the error channel), 2 a wrong command line or
// a script that cannot be read.
namespace tavik::script {

int executaPrograma(const QStringList& argumentos, QIODevice& saida, QIODevice& erro);

} // namespace tavik::script
