#include "firebird/clientefb.h"
#include "platform/plataforma.h"
#include "programa.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// TavikScript: runs a Firebird script or a comparison block, as the
// updater's database upgrade asks with `"TavikScript" -N "<script>"`.
int main(int argc, char** argv) {
    tavik::plataforma::obedeceTermino();
    QCoreApplication app(argc, argv);
    QFile saida, erro;
    saida.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    erro.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    // The client library is loaded now, from the runner's own folder first,
    // and never needed to start the program.
    QString semCliente;
    if (!tavik::firebird::carregaCliente({QCoreApplication::applicationDirPath()}, &semCliente)) {
        erro.write("TavikScript: " + semCliente.toLocal8Bit() + "\n");
        return 2;
    }
    QStringList argumentos = app.arguments();
    argumentos.removeFirst();
    try {
        return tavik::script::executaPrograma(argumentos, saida, erro);
    } catch (const tavik::firebird::ErroClienteFirebird& e) {
        // A client library too old for a function the runner calls.
        erro.write(QByteArray("TavikScript: ") + e.what() + "\n");
        return 2;
    }
}
