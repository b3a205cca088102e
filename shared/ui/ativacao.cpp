/*
 * Ties each activation request of the single instance to restoring one window; QPointer and the
 * window as connection context keep requests away from a destroyed window.
 */
#include "ativacao.h"

#include "platform/instanciaunica.h"

#include <QPointer>
#include <QWidget>

namespace tavik::ui {

void ativaAoPedido(plataforma::InstanciaUnica& instancia, QWidget* janela) {
    QPointer<QWidget> alvo(janela);
    QObject::connect(&instancia, &plataforma::InstanciaUnica::ativacaoPedida, janela, [alvo] {
        if (!alvo)
            return;
        alvo->setWindowState((alvo->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        alvo->show();
        alvo->raise();
        alvo->activateWindow();
    });
}

} // namespace tavik::ui
