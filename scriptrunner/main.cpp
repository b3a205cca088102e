#include "programa.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// TavikScript: runs a Firebird script or a comparison block, as the
// updater's database upgrade asks with `"TavikScript" -N "<script>"`.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QFile saida, erro;
    saida.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    erro.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QStringList argumentos = app.arguments();
    argumentos.removeFirst();
    return tavik::script::executaPrograma(argumentos, saida, erro);
}
