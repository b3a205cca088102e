#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace tavik::novarel::janelas {

// Paints the grid's cells: a check box instead of the "S"/"N" text in the
// first column, and the module name in red (white on the highlight when its
// row is selected).
class DelegadoGrid : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Cores {
        QColor fundo;
        QColor texto;
    };
    // The colours a cell is painted with, for a given draw state.
    Cores coresDaCelula(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const;

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
               const QModelIndex& indice) const override;
};

} // namespace tavik::novarel::janelas
