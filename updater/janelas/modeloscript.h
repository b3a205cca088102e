#pragma once

#include "core/catalogoscripts.h"

#include <QAbstractTableModel>
#include <vector>

namespace tavik::novarel::janelas {

// cdSQL and its data source dsSQL: the catalogue's rows for the grid, with
// the striping of the catalogue (even record numbers on the button face).
class ModeloScript : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { ColTipo, ColScript, ColDescricao, NumColunas };

    explicit ModeloScript(QObject* parent = nullptr);

    void defineLinhas(std::vector<LinhaScript> linhas);
    void esvazia() { defineLinhas({}); }
    const std::vector<LinhaScript>& linhas() const { return cdSQL; }

    // The background of a 1-based record number.
    static QVariant fundo(int recNo);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    std::vector<LinhaScript> cdSQL;
};

} // namespace tavik::novarel::janelas
