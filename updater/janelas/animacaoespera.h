#pragma once

#include <QTimer>
#include <QWidget>

namespace tavik::novarel::janelas {

// A strip of blocks that runs from left to right for as long as it is
// shown: the sign that work is going on.
class AnimacaoEspera : public QWidget {
    Q_OBJECT
public:
    explicit AnimacaoEspera(QWidget* pai = nullptr);

    bool animando() const { return relogio.isActive(); }
    int quadro() const { return quadroAtual; }

protected:
    void paintEvent(QPaintEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    QTimer relogio;
    // Starts with the blocks already in view.
    int quadroAtual = 16;
};

} // namespace tavik::novarel::janelas
