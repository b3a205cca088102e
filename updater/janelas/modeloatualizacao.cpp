/*
 * Exposes a TabelaAtualizacao to the update grid as a six-column table model. Row r is the table's
 * 1-based record r+1, and each column reads one field through campoDaColuna. The table's signals
 * are relayed as model resets and row updates only while ligado is true. anexa and desanexa flip
 * that flag inside a reset, so the view drops or reloads every row at once. data's Background and
 * Foreground roles carry the striping and the red module name, and DelegadoGrid reads both when it
 * paints.
 */
#include "modeloatualizacao.h"

#include "core/aparencia.h"
#include "core/tabelaatualizacao.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace tavik::novarel::janelas {

ModeloAtualizacao::ModeloAtualizacao(TabelaAtualizacao& tabela, QObject* parent)
    : QAbstractTableModel(parent), tabela(tabela) {
    // The table's structural changes become a model reset. While detached they are ignored,
    // because rowCount already reports zero rows.
    connect(&tabela, &TabelaAtualizacao::estruturaVaiMudar, this, [this] {
        if (ligado)
            beginResetModel();
    });
    connect(&tabela, &TabelaAtualizacao::estruturaAlterada, this, [this] {
        if (ligado)
            endResetModel();
    });
    connect(&tabela, &TabelaAtualizacao::linhaAlterada, this, [this](int recNo) {
        // Record numbers are 1-based: recNo 1 refreshes row 0 across all six columns.
        if (ligado)
            emit dataChanged(index(recNo - 1, 0), index(recNo - 1, NumColunas - 1));
    });
}

Campo ModeloAtualizacao::campoDaColuna(int coluna) {
    switch (coluna) {
    case ColChecked:
        return Campo::checked;
    case ColModulo:
        return Campo::modulo;
    case ColData:
        return Campo::data;
    case ColTipo:
        return Campo::tipo;
    case ColLocal:
        return Campo::local;
    // Any column not listed, ColOnline included, reads the online field.
    default:
        return Campo::online;
    }
}

// Always resets, even when already attached, so the view rereads the table as it stands now.
void ModeloAtualizacao::anexa() {
    beginResetModel();
    ligado = true;
    endResetModel();
}

void ModeloAtualizacao::desanexa() {
    // A second detach does nothing and sends no reset.
    if (!ligado)
        return;
    beginResetModel();
    ligado = false;
    endResetModel();
}

int ModeloAtualizacao::rowCount(const QModelIndex& pai) const {
    // A detached model has no rows, so the view shows nothing.
    return pai.isValid() || !ligado ? 0 : tabela.RecordCount();
}

int ModeloAtualizacao::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : NumColunas;
}

Qt::Alignment ModeloAtualizacao::alinhamento(int coluna) {
    // Module and type are left-aligned and the other columns centred; all are vertically centred.
    const bool aEsquerda = coluna == ColModulo || coluna == ColTipo;
    return (aEsquerda ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
}

QVariant ModeloAtualizacao::data(const QModelIndex& indice, int papel) const {
    // Comparing with rowCount also rejects every index while detached.
    if (!indice.isValid() || indice.row() >= rowCount())
        return {};
    const int recNo = indice.row() + 1;
    const LinhaAtualizacao& linha = tabela.linha(recNo);
    switch (papel) {
    case Qt::DisplayRole:
        return linha.valor(campoDaColuna(indice.column()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alinhamento(indice.column()));
    case Qt::BackgroundRole:
        // Rows that linhaListrada picks by record number get the application's button colour.
        // Other rows return nothing, so the delegate falls back to Base.
        if (linhaListrada(recNo))
            return QGuiApplication::palette().color(QPalette::Button);
        return {};
    case Qt::ForegroundRole:
        // Only the module column can turn red, and only for names that moduloEmDestaque flags.
        if (indice.column() == ColModulo && moduloEmDestaque(linha.modulo()))
            return QColor(255, 0, 0);
        return {};
    default:
        return {};
    }
}

QVariant ModeloAtualizacao::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal)
        return {};
    if (papel == Qt::TextAlignmentRole)
        return QVariant::fromValue(alinhamento(secao));
    if (papel != Qt::DisplayRole)
        return {};
    switch (secao) {
    case ColChecked:
        return QStringLiteral("     ");
    case ColModulo:
        return QStringLiteral("Módulo");
    case ColData:
        return QStringLiteral("Data de modificação");
    case ColTipo:
        return QStringLiteral("Tipo");
    case ColLocal:
        return QStringLiteral("Versão Local");
    case ColOnline:
        return QStringLiteral("Versão Online");
    default:
        return {};
    }
}

Qt::ItemFlags ModeloAtualizacao::flags(const QModelIndex& indice) const {
    if (!indice.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but not edited or checked through the model; the check box is only
    // painted.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tavik::novarel::janelas
