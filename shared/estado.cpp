/*
 * Holds the start-up termination flag and puts every shared value of estado.h back to the start-up
 * value it is declared with, so one process can load several terminals in turn.
 */
#include "estado.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tavik {

namespace {
bool terminacao = false;
}

bool terminacaoPedida() {
    return terminacao;
}

void pedeTerminacao() {
    terminacao = true;
    // Queued, so the quit runs once the event loop does; the flag covers an entry whose loop never
    // starts.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void reiniciaEstado() {
    terminacao = false;
    Tecla = 0;
    ConfHost.clear();
    ConfDatabase.clear();
    ConfUsuario.clear();
    ConfSenha.clear();
    ConfProtocolo.clear();
    ConfPorta.clear();
    ConfTempoConexao = 15;
    ConfTempoLeitura = 60;
    IdTerminal = 0;
    NomeTerminal.clear();
    ModuloTerminal.clear();
    IdUsuario = 0;
    NomeUsuario.clear();
    IdColaborador = 0;
    IdNivel = 0;
    IdLocal = 0;
    ApelidoLoja.clear();
    IdProfile = 0;
    Resolucao.clear();
    SpoolPrinter.clear();
    IdImpCupom = 0;
    NumViasCupom = 0;
    CnpjLoja.clear();
    CodigoLoja.clear();
    IdPessoa.clear();
    CaseSensitive.clear();
}

} // namespace tavik
