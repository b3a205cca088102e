#pragma once

#include "core/linhaatualizacao.h"

#include <QAbstractTableModel>

namespace tavik::novarel {
class TabelaAtualizacao;
}

namespace tavik::novarel::janelas {

// The data source between cdAtualizacao and the grid: six columns, the
// striped background and the warning colour of the updater's own name.
// While detached the grid shows nothing and follows no change; attaching
// again shows the table as it is then.
class ModeloAtualizacao : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { ColChecked, ColModulo, ColData, ColTipo, ColLocal, ColOnline, NumColunas };

    explicit ModeloAtualizacao(TabelaAtualizacao& tabela, QObject* parent = nullptr);

    static Campo campoDaColuna(int coluna);

    void anexa();
    void desanexa();
    bool anexado() const { return ligado; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    static Qt::Alignment alinhamento(int coluna);

    TabelaAtualizacao& tabela;
    bool ligado = true;
};

} // namespace tavik::novarel::janelas
