#include "ativacao.h"
#include "caixamensagem.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "estado.h"
#include "platform/instanciaunica.h"
#include "platform/plataforma.h"
#include "untTranzel.h"

#include <QApplication>

using namespace tavik;

int main(int argc, char** argv) {
    plataforma::obedeceTermino();
    QApplication app(argc, argv);
    ui::instalaTraducaoDoQt();
    const QString titulo = QStringLiteral("Tavik - Transferência de arquivo");
    const QStringList argumentos = QCoreApplication::arguments();
    const QString terminal = argumentos.size() > 1 ? argumentos.at(1) : QString();

    // A second start only brings the running window forward, with or
    // without a terminal name.
    plataforma::InstanciaUnica instancia;
    if (!instancia.primeira(QStringLiteral("Tranzel"), titulo))
        return 0;
    if (terminal.isEmpty())
        return 0;

    // The application's title: the name in the task bar and on message boxes.
    QCoreApplication::setApplicationName(titulo);
    ui::instalaCaixasDeMensagem();
    DM = new TDM;
    DMon = new TDMon;
    auto* frmTranzel = new TfrmTranzel;
    dc = new Tdc;

    int resultado = 0;
    try {
        dc->Terminal = terminal;
        dc->LeConfiguracao();
        if (!terminacaoPedida()) {
            // A later start is answered only from here on: during a start-up
            // message box it would show the window, and the run would start
            // inside the box although the agent may be about to end.
            frmTranzel->show();
            ui::ativaAoPedido(instancia, frmTranzel);
            resultado = app.exec();
        }
    } catch (const std::exception& e) {
        dialogos::mostra(dialogos::Tipo::Erro, QString::fromLocal8Bit(e.what()));
        resultado = 1;
    }
    delete dc;
    dc = nullptr;
    delete frmTranzel;
    delete DMon;
    DMon = nullptr;
    delete DM;
    DM = nullptr;
    return resultado;
}
