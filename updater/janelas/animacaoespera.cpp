/*
 * Draws a waiting bar: five blocks that slide from left to right across a white field. A 40 ms
 * timer, running only while the widget is visible, moves quadroAtual through 64 frames and
 * repaints. Hiding the widget stops the timer but keeps the frame.
 */
#include "animacaoespera.h"

#include "componentes.h"

#include <QPainter>

namespace tavik::novarel::janelas {

namespace {
constexpr int kBlocos = 5;
constexpr int kLargura = 10;
constexpr int kEspaco = 4;
constexpr int kPassos = 64;
} // namespace

AnimacaoEspera::AnimacaoEspera(QWidget* pai) : QWidget(pai) {
    relogio.setInterval(40);
    connect(&relogio, &QTimer::timeout, this, [this] {
        quadroAtual = (quadroAtual + 1) % kPassos;
        update();
    });
}

void AnimacaoEspera::showEvent(QShowEvent* evento) {
    relogio.start();
    QWidget::showEvent(evento);
}

void AnimacaoEspera::hideEvent(QHideEvent* evento) {
    relogio.stop();
    QWidget::hideEvent(evento);
}

void AnimacaoEspera::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    pintor.fillRect(rect(), Qt::white);
    const int grupo = kBlocos * (kLargura + kEspaco);
    // The group enters at the left edge and leaves at the right one.
    const int x0 = -grupo + (width() + grupo) * quadroAtual / kPassos;
    const int altura = std::max(4, height() / 3);
    const int y = (height() - altura) / 2;
    for (int i = 0; i < kBlocos; ++i) {
        QColor cor = corMoldura();
        // Alpha rises from 123 for the first block to 255 for the last, so the leading block on
        // the right is opaque.
        cor.setAlpha(90 + 165 * (i + 1) / kBlocos);
        pintor.fillRect(QRect(x0 + i * (kLargura + kEspaco), y, kLargura, altura), cor);
    }
}

} // namespace tavik::novarel::janelas
