/*
 * Keeps the update rows in stored order, and beside them visiveis: the stored indices of the rows
 * shown, rebuilt whenever the filter or a tick can change which rows pass. Record numbers are
 * 1-based positions in visiveis, and indice translates them. Each change to the set of rows shown
 * is wrapped in estruturaVaiMudar and estruturaAlterada so a view can reset around it. A tick that
 * leaves its row shown emits only linhaAlterada.
 */
#include "tabelaatualizacao.h"

#include <algorithm>
#include <stdexcept>

namespace tavik::novarel {

TabelaAtualizacao::TabelaAtualizacao(QObject* parent) : QObject(parent) {}

int TabelaAtualizacao::RecordCount() const {
    return static_cast<int>(visiveis.size());
}

std::size_t TabelaAtualizacao::indice(int numero) const {
    // With 3 rows shown, record 0 and record 4 both throw; record 3 maps to visiveis[2].
    if (numero < 1 || numero > RecordCount())
        throw std::out_of_range("record number outside the rows shown");
    return visiveis[static_cast<std::size_t>(numero - 1)];
}

const LinhaAtualizacao& TabelaAtualizacao::linha(int numero) const {
    return linhas[indice(numero)];
}

void TabelaAtualizacao::defineRecNo(int numero) {
    // No rows shown gives 0; with 5 shown, 9 becomes 5 and 0 becomes 1.
    recNo = RecordCount() == 0 ? 0 : std::clamp(numero, 1, RecordCount());
}

bool TabelaAtualizacao::mostra(const LinhaAtualizacao& linha) const {
    // Unfiltered, every row passes; filtered, only an exact "S" passes.
    return !filtrada || linha.checked() == QLatin1String("S");
}

void TabelaAtualizacao::reconstroiVisiveis() {
    visiveis.clear();
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (mostra(linhas[i]))
            visiveis.push_back(i);
    }
}

void TabelaAtualizacao::Append(const LinhaAtualizacao& nova) {
    emit estruturaVaiMudar();
    linhas.push_back(nova);
    // A row hidden by the filter is stored but leaves visiveis and the current record as they
    // were.
    if (mostra(nova)) {
        visiveis.push_back(linhas.size() - 1);
        recNo = RecordCount();
    }
    emit estruturaAlterada();
}

void TabelaAtualizacao::EsvaziaTudo() {
    emit estruturaVaiMudar();
    linhas.clear();
    visiveis.clear();
    recNo = 0;
    emit estruturaAlterada();
}

void TabelaAtualizacao::defineFiltrada(bool ligado) {
    if (filtrada == ligado)
        return;
    emit estruturaVaiMudar();
    filtrada = ligado;
    reconstroiVisiveis();
    defineRecNo(1);
    emit estruturaAlterada();
}

void TabelaAtualizacao::defineChecked(int numero, const QString& valor) {
    // indice throws for a bad number before anything is changed.
    LinhaAtualizacao& alvo = linhas[indice(numero)];
    // The row is judged as it will be, to choose between a full reset and a one-row signal before
    // it is stored.
    LinhaAtualizacao depois = alvo;
    depois.define(Campo::checked, valor);
    if (!mostra(depois)) {
        // The filter hides the row from now on.
        emit estruturaVaiMudar();
        alvo = depois;
        reconstroiVisiveis();
        // Clamps the current record: hiding the last row shown moves the current record back by
        // one, and hiding the only row gives 0.
        defineRecNo(recNo);
        emit estruturaAlterada();
        return;
    }
    alvo = depois;
    emit linhaAlterada(numero);
}

void TabelaAtualizacao::alternaChecked(int numero) {
    // Out-of-range clicks are ignored here, where defineChecked would throw.
    if (numero < 1 || numero > RecordCount())
        return;
    const bool marcada = linha(numero).checked() == QLatin1String("S");
    defineChecked(numero, marcada ? QStringLiteral("N") : QStringLiteral("S"));
}

void TabelaAtualizacao::marcaTodas(const QString& valor) {
    if (RecordCount() < 1)
        return;
    const int lembrado = recNo;
    // The rows shown now, by their stored position: a row that the filter
    // hides after the change must not shift the walk past its neighbours.
    const std::vector<std::size_t> percurso = visiveis;
    emit estruturaVaiMudar();
    for (std::size_t i : percurso)
        linhas[i].define(Campo::checked, valor);
    reconstroiVisiveis();
    // Filtered with 4 rows and record 3 current, marking all "N" hides them all and leaves record
    // 0.
    defineRecNo(lembrado);
    emit estruturaAlterada();
}

} // namespace tavik::novarel
