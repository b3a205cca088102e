/*
 * Cuts the bytes handed over into 1 MiB blocks and passes them to a worker thread that feeds the
 * digest. A block waits in a queue of at most four, and emptied blocks return to a spare list for
 * reuse. Any call that reads or resets the digest first waits for the queue to drain and the
 * worker to go idle.
 */
#include "resumoparalelo.h"

#include <algorithm>

namespace tavik::agente {

namespace {

// Blocks of this size go to the worker; this many may wait.
constexpr std::size_t TamanhoBloco = 1024 * 1024;
constexpr std::size_t BlocosNaFila = 4;

} // namespace

ResumoEmParalelo::ResumoEmParalelo() {
    atual.reserve(TamanhoBloco);
    // Started last, once the buffer is ready; the worker only touches the queue under the lock.
    trabalhador = std::thread([this] { trabalha(); });
}

ResumoEmParalelo::~ResumoEmParalelo() {
    {
        std::lock_guard<std::mutex> l(trava);
        // Set under the lock so the worker cannot miss it between its check and its wait.
        fim = true;
    }
    mudou.notify_all();
    trabalhador.join();
}

void ResumoEmParalelo::trabalha() {
    std::unique_lock<std::mutex> l(trava);
    for (;;) {
        mudou.wait(l, [this] { return fim || !fila.empty(); });
        // The worker leaves only when nothing is queued, so blocks handed over before the end are
        // still digested.
        if (fila.empty())
            return;
        std::vector<char> bloco = std::move(fila.front());
        fila.pop_front();
        ocupado = true;
        // The digest runs unlocked, letting the caller fill and queue the next block meanwhile.
        l.unlock();
        resumo.acrescenta(bloco.data(), qint64(bloco.size()));
        l.lock();
        ocupado = false;
        bloco.clear();
        livres.push_back(std::move(bloco));
        mudou.notify_all();
    }
}

void ResumoEmParalelo::entrega() {
    if (atual.empty())
        return;
    std::unique_lock<std::mutex> l(trava);
    // Blocks the caller while four blocks wait, which bounds memory to about six blocks.
    mudou.wait(l, [this] { return fila.size() < BlocosNaFila; });
    fila.push_back(std::move(atual));
    if (livres.empty()) {
        atual = {};
        atual.reserve(TamanhoBloco);
    } else {
        atual = std::move(livres.back());
        livres.pop_back();
    }
    l.unlock();
    mudou.notify_all();
}

void ResumoEmParalelo::aguarda() {
    entrega();
    std::unique_lock<std::mutex> l(trava);
    // ocupado covers the block the worker took off the queue but has not finished.
    mudou.wait(l, [this] { return fila.empty() && !ocupado; });
}

void ResumoEmParalelo::acrescenta(const char* dados, qint64 tamanho) {
    while (tamanho > 0) {
        const std::size_t pedacoCopiado =
            std::min<std::size_t>(std::size_t(tamanho), TamanhoBloco - atual.size());
        atual.insert(atual.end(), dados, dados + pedacoCopiado);
        dados += pedacoCopiado;
        tamanho -= qint64(pedacoCopiado);
        if (atual.size() == TamanhoBloco)
            entrega();
    }
}

bool ResumoEmParalelo::acrescentaDoArquivo(QFile& arquivo, qint64 tamanho,
                                           const std::function<void()>& aCadaTrecho) {
    aguarda();
    return resumo.acrescentaDoArquivo(arquivo, tamanho, aCadaTrecho);
}

void ResumoEmParalelo::reinicia() {
    aguarda();
    resumo.reinicia();
}

QByteArray ResumoEmParalelo::resultado() {
    aguarda();
    return resumo.resultado();
}

} // namespace tavik::agente
