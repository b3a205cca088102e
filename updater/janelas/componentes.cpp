/*
 * Builds the suite's shared window pieces: Segoe UI fonts, a white background fill, picture
 * buttons, plain panels, sunken separators and the tooltip style sheet. Each font helper first
 * registers the fallback fonts Qt tries when Segoe UI is absent, so callers need no setup call.
 * Every builder creates its widget as a child of the given parent, which then owns it, and places
 * it at fixed coordinates rather than in a layout.
 */
#include "componentes.h"

#include <QFrame>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

namespace tavik::novarel::janelas {

namespace {
// Segoe UI is the suite's font; where it is missing a font of similar
// widths stands in, so that captions fit where the layout expects them.
void substitutosSegoe() {
    // The static local is initialised by the lambda only on the first call, so the substitutions
    // are registered once per process and later calls only read the flag.
    static const bool feito = [] {
        QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                                   {QStringLiteral("Selawik"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                                    QStringLiteral("Nimbus Sans L")});
        return true;
    }();
    Q_UNUSED(feito);
}
} // namespace

QFont fonteSegoe(int pontos) {
    substitutosSegoe();
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSize(pontos);
    return fonte;
}

QFont fonteSegoePixels(int pixels) {
    substitutosSegoe();
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPixelSize(pixels);
    return fonte;
}

// The Window colour is what a widget's background is filled with, and without autoFillBackground a
// child widget would not fill it at all, so the white would not show on panels.
void pintaDeBranco(QWidget* widget) {
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    widget->setPalette(paleta);
    widget->setAutoFillBackground(true);
}

QToolButton* criaBotaoImagem(QWidget* pai, const QString& nome, const QString& texto,
                             const QString& dica, QStyle::StandardPixmap figura, int tamanhoFigura,
                             const QRect& lugar) {
    auto* botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setToolTip(dica);
    // The picture comes from the parent's style, so pai must not be null and the icon follows the
    // current style.
    botao->setIcon(pai->style()->standardIcon(figura));
    botao->setIconSize(QSize(tamanhoFigura, tamanhoFigura));
    // Caption below the picture; autoRaise draws the button's frame only while the mouse is over
    // it.
    botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    botao->setAutoRaise(true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setGeometry(lugar);
    return botao;
}

QWidget* criaPainel(QWidget* pai, const QString& nome, const QRect& lugar) {
    auto* painel = new QWidget(pai);
    painel->setObjectName(nome);
    painel->setGeometry(lugar);
    // Panels get the same white fill as their windows.
    pintaDeBranco(painel);
    return painel;
}

QFrame* criaSeparador(QWidget* pai, const QRect& lugar) {
    auto* linha = new QFrame(pai);
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    linha->setGeometry(lugar);
    return linha;
}

QString estiloDicas() {
    // The hint background is the same blue as corMoldura, with a darker border.
    return QStringLiteral("QToolTip { color: white; background-color: rgb(0, 188, 242);"
                          " border: 1px solid rgb(0, 150, 200);"
                          " font-family: 'Segoe UI'; font-size: 8pt; font-weight: bold; }");
}

} // namespace tavik::novarel::janelas
