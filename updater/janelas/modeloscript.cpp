/*
 * Holds the script catalogue's rows in cdSQL and serves them to a grid as three columns: type,
 * name and description. defineLinhas replaces the whole row set at once inside a model reset, so a
 * view never sees a half-changed list. Rows are striped by 1-based record number through fundo.
 */
#include "modeloscript.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

namespace tavik::novarel::janelas {

ModeloScript::ModeloScript(QObject* parent) : QAbstractTableModel(parent) {}

void ModeloScript::defineLinhas(std::vector<LinhaScript> linhas) {
    beginResetModel();
    // The new rows are moved in and the old ones discarded.
    cdSQL = std::move(linhas);
    endResetModel();
}

QVariant ModeloScript::fundo(int recNo) {
    // Even record numbers get the button face and odd ones white: row 0 is record 1 (white), row 1
    // is record 2 (button face).
    if (recNo % 2 == 0)
        return QBrush(QApplication::palette().color(QPalette::Button));
    return QBrush(Qt::white);
}

int ModeloScript::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : int(cdSQL.size());
}

int ModeloScript::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : NumColunas;
}

QVariant ModeloScript::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(cdSQL.size()))
        return {};
    const LinhaScript& linha = cdSQL[std::size_t(indice.row())];
    if (papel == Qt::DisplayRole) {
        switch (indice.column()) {
        case ColTipo:
            return linha.tipo;
        case ColScript:
            return linha.script;
        case ColDescricao:
            return linha.descricao;
        default:
            return {};
        }
    }
    if (papel == Qt::BackgroundRole)
        return fundo(indice.row() + 1);
    return {};
}

QVariant ModeloScript::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole)
        return {};
    switch (secao) {
    case ColTipo:
        return QStringLiteral("Tipo");
    case ColScript:
        return QStringLiteral("Nome");
    case ColDescricao:
        return QStringLiteral("Descrição");
    default:
        return {};
    }
}

} // namespace tavik::novarel::janelas
