#pragma once

#include "linhaatualizacao.h"

#include <QObject>
#include <vector>

namespace tavik::novarel {

// cdAtualizacao: the in-memory table of update rows. No key and no index:
// rows keep the order in which they were stored. Like the suite's datasets
// it has a current record (1-based record number among the rows shown) and
// an optional filter that shows only the ticked rows (the download request
// works on that view).
class TabelaAtualizacao : public QObject {
    Q_OBJECT
public:
    explicit TabelaAtualizacao(QObject* parent = nullptr);

    // Rows shown (all of them, or only the ticked ones while filtered).
    int RecordCount() const;
    bool vazia() const { return RecordCount() == 0; }
    // The row at a 1-based record number among the rows shown.
    const LinhaAtualizacao& linha(int recNo) const;

    // 0 when no row is shown.
    int RecNo() const { return recNo; }
    // Clamped to the rows shown.
    void defineRecNo(int numero);
    void First() { defineRecNo(1); }

    // Stores a new row after the last one and makes it current when shown.
    void Append(const LinhaAtualizacao& nova);
    // Deletes every row, filtered or not.
    void EsvaziaTudo();

    bool Filtered() const { return filtrada; }
    void defineFiltrada(bool ligado);

    void defineChecked(int recNo, const QString& valor);
    // A click on a row: anything but "S" becomes "S", "S" becomes "N".
    void alternaChecked(int recNo);
    // Writes the value into every row shown when the walk starts, then makes
    // the remembered record number current again (the last row shown when
    // the filter has hidden rows meanwhile).
    void marcaTodas(const QString& valor);

    // Every stored row, filter or not, in stored order.
    const std::vector<LinhaAtualizacao>& linhasArmazenadas() const { return linhas; }

signals:
    // Emitted right before the set of rows shown changes.
    void estruturaVaiMudar();
    // The set of rows shown changed (rows added, deleted, hidden or shown).
    void estruturaAlterada();
    // One shown row changed in place (1-based record number).
    void linhaAlterada(int recNo);

private:
    bool mostra(const LinhaAtualizacao& linha) const;
    void reconstroiVisiveis();
    // Index into `linhas` of a 1-based record number.
    std::size_t indice(int recNo) const;

    std::vector<LinhaAtualizacao> linhas;
    std::vector<std::size_t> visiveis;
    bool filtrada = false;
    int recNo = 0;
};

} // namespace tavik::novarel
