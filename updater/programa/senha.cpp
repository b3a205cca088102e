// Prints the [LOGIN] lines of Novarel's parametros.ini for a new operator
// password. The password is read from the standard input (one line); the
// login edits turn letters into upper case and trim the text, so the hash
// is made from the password in that form.
//
//   NovarelSenha [USUARIO] < senha.txt
#include "core/credenciais.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList argumentos = app.arguments();
    const QString usuario =
        argumentos.size() > 1 ? argumentos.at(1).trimmed().toUpper() : QStringLiteral("MUVO");

    QTextStream entrada(stdin);
    const QString senha = entrada.readLine().trimmed().toUpper();
    QTextStream saida(stdout);
    QTextStream erro(stderr);
    if (senha.isEmpty() || usuario.isEmpty()) {
        erro << "uso: NovarelSenha [USUARIO] < arquivo-com-a-senha" << Qt::endl;
        return 2;
    }
    saida << "[LOGIN]\n"
          << "usuario=" << usuario << "\n"
          << "senha_hash=" << tavik::novarel::CredenciaisOperador::geraRegistro(senha) << Qt::endl;
    return 0;
}
