/*
 * Builds the wait window TfrmAguarde: a fixed 256×119 white window with a title bar. It holds a
 * drawn hourglass, a grey "Processando..." caption, a separator and an AnimacaoEspera strip along
 * the bottom, and it opens centred on the primary screen. The hourglass is painted into a
 * transparent pixmap by a local helper. The constructor only builds and places the children.
 */
#include "untaguarde.h"

#include "animacaoespera.h"
#include "componentes.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace tavik::novarel::janelas {

namespace {
// An hourglass in the suite's blue.
QPixmap ampulheta(int lado) {
    QPixmap figura(lado, lado);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin is 20% of the side: at 50 px, m is 10 and the glass spans 10 to 40.
    const qreal m = lado * 0.2;
    QPainterPath vidro;
    vidro.moveTo(m, m);
    vidro.lineTo(lado - m, m);
    // The waist is 4 px wide at the centre, lado/2 ± 2, so at 50 px it runs from 23 to 27.
    vidro.lineTo(lado / 2.0 + 2, lado / 2.0);
    vidro.lineTo(lado - m, lado - m);
    vidro.lineTo(m, lado - m);
    vidro.lineTo(lado / 2.0 - 2, lado / 2.0);
    vidro.closeSubpath();
    p.setPen(QPen(corMoldura().darker(130), 2));
    p.setBrush(QColor(230, 247, 253));
    p.drawPath(vidro);
    QPainterPath areia;
    // The sand is a triangle in the lower bulb, with its apex 3 px below the waist and its base 1
    // px above the bottom rim.
    areia.moveTo(lado / 2.0, lado / 2.0 + 3);
    areia.lineTo(lado - m - 3, lado - m - 1);
    areia.lineTo(m + 3, lado - m - 1);
    areia.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(corMoldura());
    p.drawPath(areia);
    p.setPen(QPen(corMoldura().darker(150), 3, Qt::SolidLine, Qt::RoundCap));
    // The two rims stick out 3 px past the glass on each side, drawn as thick round-capped lines
    // in a darker blue.
    p.drawLine(QPointF(m - 3, m), QPointF(lado - m + 3, m));
    p.drawLine(QPointF(m - 3, lado - m), QPointF(lado - m + 3, lado - m));
    return figura;
}
} // namespace

TfrmAguarde::TfrmAguarde(QWidget* pai)
    : QWidget(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAguarde"));
    setWindowTitle(QStringLiteral("AGUARDE..."));
    setFixedSize(256, 119);
    pintaDeBranco(this);
    setFont(fonteSegoePixels(12));
    setCursor(Qt::WaitCursor);

    imgDetalhe = new QLabel(this);
    imgDetalhe->setObjectName(QStringLiteral("imgDetalhe"));
    imgDetalhe->setGeometry(10, 21, 50, 50);
    imgDetalhe->setPixmap(ampulheta(50));

    lblDetalhe = new QLabel(QStringLiteral("Processando..."), this);
    lblDetalhe->setObjectName(QStringLiteral("lblDetalhe"));
    lblDetalhe->setFont(fonteSegoePixels(13));
    lblDetalhe->move(63, 35);
    // adjustSize comes after the font is set, so the label is sized to its text in that font.
    lblDetalhe->adjustSize();
    QPalette cinza = lblDetalhe->palette();
    cinza.setColor(QPalette::WindowText, Qt::gray);
    lblDetalhe->setPalette(cinza);

    bsDetalhe = criaSeparador(this, QRect(0, 91, 256, 2));
    bsDetalhe->setObjectName(QStringLiteral("bsDetalhe"));

    animacao = new AnimacaoEspera(this);
    animacao->setObjectName(QStringLiteral("animacao"));
    // The strip fills the bottom 23 px: it starts at 96, and 96 + 23 = 119, the window height.
    animacao->setGeometry(0, 96, 256, 23);

    // The window is centred in the primary screen's available area; with no screen it keeps its
    // default position.
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        QRect lugar(QPoint(), size());
        lugar.moveCenter(tela->availableGeometry().center());
        move(lugar.topLeft());
    }
}

} // namespace tavik::novarel::janelas
