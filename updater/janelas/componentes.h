#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStyle>

class QFrame;
class QToolButton;
class QWidget;

namespace tavik::novarel::janelas {

// The suite's blue: frames and accents.
inline QColor corMoldura() {
    return QColor(0, 188, 242);
}

QFont fonteSegoe(int pontos);
QFont fonteSegoePixels(int pixels);

// White background on a window or panel.
void pintaDeBranco(QWidget* widget);

// A picture button: a picture above its caption, a hint, at a fixed place.
QToolButton* criaBotaoImagem(QWidget* pai, const QString& nome, const QString& texto,
                             const QString& dica, QStyle::StandardPixmap figura, int tamanhoFigura,
                             const QRect& lugar);

// A plain panel at a fixed place.
QWidget* criaPainel(QWidget* pai, const QString& nome, const QRect& lugar);

// The sunken separator line along the top of the button panels.
QFrame* criaSeparador(QWidget* pai, const QRect& lugar);

// The style of the buttons' hints: white bold Segoe UI 8 pt.
QString estiloDicas();

} // namespace tavik::novarel::janelas
