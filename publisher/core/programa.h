#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace tavik::publica {

// The environment variable that may hold the secret key's password; the
// password never comes from the command line.
inline constexpr const char* VariavelSenha = "TAVIK_PUBLICA_SENHA";

// TavikPublica's command line (argumentos without the program name).
// Exit codes: 0 published (or the dry run printed), 1 the publication
// failed, 2 a wrong command line. pedeSenha asks the operator when the key
// is protected and the environment holds no password.
int ExecutaTavikPublica(const QStringList& argumentos, QTextStream& saida, QTextStream& erros,
                        const std::function<QByteArray()>& pedeSenha);

} // namespace tavik::publica
