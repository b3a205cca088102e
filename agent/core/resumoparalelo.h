#pragma once

#include "assinatura.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik::agente {

// A ResumoMinisign fed on a thread of its own: the download hands its bytes
// over and goes on receiving while the digest is computed, so that, with a
// second core free, a signed download takes about as long as an unsigned
// one (BLAKE2b is slower than a fast link and the disk cache). At most a few
// blocks wait, so memory stays bounded whatever the file's size.
class ResumoEmParalelo {
public:
    ResumoEmParalelo();
    ~ResumoEmParalelo();
    ResumoEmParalelo(const ResumoEmParalelo&) = delete;
    ResumoEmParalelo& operator=(const ResumoEmParalelo&) = delete;

    void acrescenta(const char* dados, qint64 tamanho);
    // As ResumoMinisign's, after everything handed over before it.
    bool acrescentaDoArquivo(QFile& arquivo, qint64 tamanho,
                             const std::function<void()>& aCadaTrecho = {});
    void reinicia();
    // The digest of everything fed; waits for the blocks still queued.
    QByteArray resultado();

private:
    void trabalha();
    void entrega();
    void aguarda();

    ResumoMinisign resumo; // the worker's while blocks wait, the caller's otherwise
    std::vector<char> atual;
    std::deque<std::vector<char>> fila;
    std::vector<std::vector<char>> livres;
    std::mutex trava;
    std::condition_variable mudou;
    bool ocupado = false;
    bool fim = false;
    std::thread trabalhador;
};

} // namespace tavik::agente
