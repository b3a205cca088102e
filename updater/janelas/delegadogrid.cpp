/*
 * Paints the cells of the update grid. coresDaCelula picks a cell's background and text colour
 * from the selection state, or else from the model's Background and Foreground roles. paint uses
 * those colours in one of two ways: it draws a centred check box for the ColChecked column, or it
 * draws the usual item with the palette forced to those colours.
 */
#include "delegadogrid.h"

#include "core/aparencia.h"
#include "modeloatualizacao.h"

#include <QApplication>
#include <QPainter>

namespace tavik::novarel::janelas {

DelegadoGrid::Cores DelegadoGrid::coresDaCelula(const QStyleOptionViewItem& opcao,
                                                const QModelIndex& indice) const {
    const bool selecionada = opcao.state.testFlag(QStyle::State_Selected);
    const bool ehModulo = indice.column() == ModeloAtualizacao::ColModulo;
    Cores cores;
    if (selecionada) {
        cores.fundo = opcao.palette.color(QPalette::Highlight);
        cores.texto =
            ehModulo ? QColor(255, 255, 255) : opcao.palette.color(QPalette::HighlightedText);
        return cores;
    }
    const QVariant fundo = indice.data(Qt::BackgroundRole);
    // When the model gives no colour, as for unstriped rows, the palette's Base is used.
    cores.fundo = fundo.isValid() ? fundo.value<QColor>() : opcao.palette.color(QPalette::Base);
    const QVariant texto = indice.data(Qt::ForegroundRole);
    cores.texto = texto.isValid() ? texto.value<QColor>() : opcao.palette.color(QPalette::Text);
    return cores;
}

void DelegadoGrid::paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
                         const QModelIndex& indice) const {
    QStyleOptionViewItem opt(opcao);
    // Text and alignment are filled in from the model before the colours are chosen.
    initStyleOption(&opt, indice);
    const Cores cores = coresDaCelula(opt, indice);
    const QWidget* widget = opt.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();

    if (indice.column() == ModeloAtualizacao::ColChecked) {
        pintor->fillRect(opt.rect, cores.fundo);
        const QRect area = opt.rect.adjusted(2, 2, -2, -2);
        // The box is at most 15 px and never larger than the cell less a 2 px margin: a 20×18 cell
        // gives a 16×14 area and a 14 px box.
        const int lado = std::min({area.width(), area.height(), 15});
        QStyleOptionButton caixa;
        caixa.rect = QRect(0, 0, lado, lado);
        caixa.rect.moveCenter(area.center());
        caixa.state = QStyle::State_Enabled;
        caixa.state |=
            indice.data().toString() == QLatin1String("S") ? QStyle::State_On : QStyle::State_Off;
        estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, pintor, widget);
        // Returns before the item is drawn, so the "S"/"N" text itself never appears.
        return;
    }

    if (!opt.state.testFlag(QStyle::State_Selected))
        opt.backgroundBrush = cores.fundo;
    opt.palette.setColor(QPalette::Text, cores.texto);
    // Both text roles and the highlight are set to the chosen colours, so the style's own colours
    // are overridden whether or not the row is selected.
    opt.palette.setColor(QPalette::HighlightedText, cores.texto);
    opt.palette.setColor(QPalette::Highlight, cores.fundo);
    estilo->drawControl(QStyle::CE_ItemViewItem, &opt, pintor, widget);
}

} // namespace tavik::novarel::janelas
