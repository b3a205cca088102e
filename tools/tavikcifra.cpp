// Prints the enciphered forms that the installation's files hold, so that
// nobody has to write a secret into a settings file in the clear.
#include "ansi.h"
#include "criptografa.h"
#include "funcoes.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

using namespace tavik;

namespace {

// Prints usage to standard error and returns 2, which main passes on as the exit code for any
// unknown command, wrong argument count or empty token.
int uso() {
    QTextStream(stderr)
        << "usage:\n"
           "  TavikCifra config TEXT        value for config.ini (conf_usuario, conf_senha,\n"
           "                                [SEGURANCA] and [REGISTRO] secrets)\n"
           "  TavikCifra pacote TEXT        value for a package's connection section\n"
           "  TavikCifra token KEYWORD MODULE  a module token valid today (TE_MODULO)\n"
           "TEXT may be '-' to read it from the first line of standard input.\n";
    return 2;
}

QString argumentoOuEntrada(const QString& argumento) {
    if (argumento != QLatin1String("-"))
        return argumento;
    // Only the first line of standard input is read; with nothing there, an empty text is
    // enciphered as is.
    return QTextStream(stdin).readLine();
}

QString cifra(const QByteArray& chave, const QString& texto) {
    TCriptografa cifra;
    cifra.setKey(chave);
    cifra.setText(paraAnsi(texto));
    return QString::fromLatin1(cifra.CriptoHex());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Drops the program's own name, so args[0] is the command word.
    const QStringList args = app.arguments().mid(1);
    QTextStream saida(stdout);
    if (args.size() == 2 && args[0] == QLatin1String("config")) {
        // The config and pacote commands use different keys, so a value made for one does not
        // serve the other.
        saida << cifra(QByteArrayLiteral("K31748562905637R"), argumentoOuEntrada(args[1])) << '\n';
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("pacote")) {
        saida << cifra(QByteArrayLiteral("418062"), argumentoOuEntrada(args[1])) << '\n';
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("token")) {
        // CriptoModulo takes the module before the keyword, the reverse of the command line's
        // order. It also takes today's day of the month, so the token is valid only today.
        const QString token = CriptoModulo(args[2], QStringLiteral("C"), paraAnsi(args[1]),
                                           QDate::currentDate().day());
        // An empty token counts as bad input: usage and exit code 2.
        if (token.isEmpty())
            return uso();
        saida << token << '\n';
        return 0;
    }
    return uso();
}
