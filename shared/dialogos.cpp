#include "dialogos.h"

#include <QTextStream>
#include <deque>

namespace tavik::dialogos {

namespace {
Apresentador apresentadorAtual;
std::deque<int> respostas;
QStringList mostrados;
} // namespace

void defineApresentador(Apresentador apresentador) { apresentadorAtual = std::move(apresentador); }

void defineProximaResposta(int resposta) { respostas.push_back(resposta); }

bool haRespostaPendente() { return !respostas.empty(); }

QStringList historico() { return mostrados; }

void limpaHistorico() {
    mostrados.clear();
    respostas.clear();
}

int mostra(Tipo tipo, const QString& texto) {
    mostrados.append(texto);
    if (!respostas.empty()) {
        const int resposta = respostas.front();
        respostas.pop_front();
        return resposta;
    }
    if (apresentadorAtual)
        return apresentadorAtual(tipo, texto);
    QTextStream(stderr) << texto << Qt::endl;
    return tipo == Tipo::Confirmacao ? mrNo : mrOk;
}

void mensagem(const QString& texto) { mostra(Tipo::Simples, texto); }

int executaModal(const QString& nome, const std::function<int()>& mostraJanela) {
    mostrados.append(nome);
    if (!respostas.empty()) {
        const int resposta = respostas.front();
        respostas.pop_front();
        return resposta;
    }
    return mostraJanela();
}

} // namespace tavik::dialogos
