/*
 * Routes every message box and modal dialog through one place that records what was shown and
 * answers from the queue of preset answers first, then from the installed presenter, and otherwise
 * on standard error with the default button. The history and the answer queue are shared by mostra
 * and executaModal, so a queued answer goes to whichever of them runs next; limpaHistorico empties
 * both.
 */
#include "dialogos.h"

#include <QTextStream>
#include <deque>

namespace tavik::dialogos {

namespace {
Apresentador apresentadorAtual;
std::deque<int> respostas;
QStringList mostrados;
QStringList detalhesMostrados;
} // namespace

void defineApresentador(Apresentador apresentador) {
    apresentadorAtual = std::move(apresentador);
}

void defineProximaResposta(int resposta) {
    respostas.push_back(resposta);
}

bool haRespostaPendente() {
    return !respostas.empty();
}

QStringList historico() {
    return mostrados;
}

QStringList historicoDetalhes() {
    return detalhesMostrados;
}

void limpaHistorico() {
    mostrados.clear();
    detalhesMostrados.clear();
    respostas.clear();
}

int mostra(Tipo tipo, const QString& texto, const QString& detalhes) {
    // Text and details are recorded before any answer is chosen, so both history lists grow
    // together and share indexes.
    mostrados.append(texto);
    detalhesMostrados.append(detalhes);
    if (!respostas.empty()) {
        const int resposta = respostas.front();
        respostas.pop_front();
        return resposta;
    }
    if (apresentadorAtual)
        return apresentadorAtual(tipo, texto, detalhes);
    QTextStream erro(stderr);
    erro << texto << Qt::endl;
    if (!detalhes.isEmpty())
        erro << detalhes << Qt::endl;
    return tipo == Tipo::Confirmacao ? mrNo : mrOk;
}

void mensagem(const QString& texto) {
    mostra(Tipo::Simples, texto);
}

int executaModal(const QString& nome, const std::function<int()>& mostraJanela) {
    // The dialog's name stands in for a text, with empty details so the two history lists stay
    // aligned.
    mostrados.append(nome);
    detalhesMostrados.append(QString());
    if (!respostas.empty()) {
        const int resposta = respostas.front();
        respostas.pop_front();
        return resposta;
    }
    return mostraJanela();
}

} // namespace tavik::dialogos
