#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// The Firebird client library is loaded at run time, never at the start of
// a program: Novarel must be able to start on a machine without it and
// write its own copy first, and every program must be able to say which
// library it looked for where when none loads. The functions of ibase.h
// that the programs call are defined in apifb.cpp and forward to the loaded
// library; the code that uses them stays as it is.
namespace tavik::firebird {

// The client library is missing or lacks a function that was called.
class ErroClienteFirebird : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file names of the client library on this system, in the order tried:
// "fbclient.dll", "gds32.dll" on Windows; "libfbclient.so.2",
// "libfbclient.so" elsewhere.
QStringList nomesDoCliente();

// Loads the client library for the process: from each folder of `pastas`,
// then from the system's search path. Answers true at once when it is
// loaded already. False when none loads; `erro` then names every file that
// was looked for, where, and why it did not load.
bool carregaCliente(const QStringList& pastas, QString* erro = nullptr);

// The loaded file ("" while none is).
QString clienteCarregado();

// The address of a function of the client library. When nothing is loaded
// yet, the system's search path is tried first. Raises ErroClienteFirebird
// when the library does not load or lacks the function.
void* funcaoDoCliente(const char* nome);

} // namespace tavik::firebird
