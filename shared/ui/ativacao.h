#pragma once

class QWidget;

namespace tavik::plataforma {
class InstanciaUnica;
}

namespace tavik::ui {

// A later start of the same program brings this window back: restored when
// minimised, shown, raised and activated.
void ativaAoPedido(plataforma::InstanciaUnica& instancia, QWidget* janela);

} // namespace tavik::ui
