#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>

class QKeyEvent;
class QWidget;

namespace tavik::novarel::janelas {

// Watches every key pressed in one window while it is on. Each key is
// reported first (as a Windows virtual-key code); then, when the focus is
// in an edit, Enter and Down move it to the next control and Escape and Up
// to the previous one.
class NavegadorTeclas : public QObject {
    Q_OBJECT
public:
    explicit NavegadorTeclas(QWidget* janela);
    ~NavegadorTeclas() override;

    void liga();
    void desliga();
    bool ligado() const { return ativo; }

    // The Windows virtual-key code of a key (Enter 13, Escape 27, Tab 9…),
    // 0 for keys the suite never asks about.
    static std::uint16_t codigoTecla(const QKeyEvent& evento);

signals:
    // Answering with `consumida` = true stops the key there.
    void teclaPressionada(std::uint16_t codigo, bool& consumida);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QPointer<QWidget> janela;
    bool ativo = false;
};

} // namespace tavik::novarel::janelas
