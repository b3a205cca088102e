#include "navegadorteclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace tavik::novarel::janelas {

namespace {
// The next (or previous) control of the window's tab chain that takes the
// focus from the keyboard, as Tab and Shift+Tab would choose it.
void moveFoco(QWidget* janela, bool adiante) {
    QWidget* atual = QApplication::focusWidget();
    if (!atual)
        return;
    QWidget* candidato = atual;
    do {
        candidato = adiante ? candidato->nextInFocusChain() : candidato->previousInFocusChain();
        if (candidato->window() == janela && candidato->isVisibleTo(janela) &&
            candidato->isEnabled() && (candidato->focusPolicy() & Qt::TabFocus)) {
            candidato->setFocus(adiante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (candidato != atual);
}
} // namespace

NavegadorTeclas::NavegadorTeclas(QWidget* janela) : QObject(janela), janela(janela) {}

NavegadorTeclas::~NavegadorTeclas() {
    desliga();
}

void NavegadorTeclas::liga() {
    if (ativo)
        return;
    qApp->installEventFilter(this);
    ativo = true;
}

void NavegadorTeclas::desliga() {
    if (!ativo)
        return;
    qApp->removeEventFilter(this);
    ativo = false;
}

std::uint16_t NavegadorTeclas::codigoTecla(const QKeyEvent& evento) {
    const int tecla = evento.key();
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    // Letters and digits share their codes with the virtual keys.
    if ((tecla >= Qt::Key_A && tecla <= Qt::Key_Z) || (tecla >= Qt::Key_0 && tecla <= Qt::Key_9))
        return static_cast<std::uint16_t>(tecla);
    return 0;
}

bool NavegadorTeclas::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress || !janela)
        return false;
    // A key travels up from the focused control to its parents; it is
    // reported once, when it reaches the focused control of this window.
    QWidget* foco = QApplication::focusWidget();
    if (alvo != foco || !foco || foco->window() != janela)
        return false;

    auto* tecla = static_cast<QKeyEvent*>(evento);
    const std::uint16_t codigo = codigoTecla(*tecla);
    bool consumida = false;
    QPointer<QWidget> janelaViva(janela);
    emit teclaPressionada(codigo, consumida);
    if (consumida || !janelaViva || !janelaViva->isVisible())
        return true;

    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return false;
    switch (codigo) {
    case 13:
    case 40:
        moveFoco(janelaViva, true);
        return true;
    case 27:
    case 38:
        moveFoco(janelaViva, false);
        return true;
    default:
        return false;
    }
}

} // namespace tavik::novarel::janelas
