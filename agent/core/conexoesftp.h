#pragma once

#include "conexaoftp.h"

#include <QSet>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

typedef void CURLM;

namespace tavik::agente {

// What the connections report while they work. Everything is called on the
// caller's thread, from inside ConexoesFtp::executa.
class EventosFtp {
public:
    virtual ~EventosFtp() = default;
    virtual void FTPStatus(StatusFtp status, const QString& texto) = 0;
    // A connection logged in, or one that was logged in closed.
    virtual void FTPConnected() = 0;
    virtual void FTPDisconnected() = 0;
    // Called often while the connections wait or move data, even when
    // nothing moved, so that a single-threaded caller can keep its window
    // alive.
    virtual void FTPOcioso() {}
};

// The work of one file over a connection: a few FTP operations in a row
// (SIZE, the signature, RETR...). The connections ask it for its next
// operation and tell it how each one ended.
class TarefaFtp {
public:
    virtual ~TarefaFtp() = default;
    // Sets up the next operation on the connection; false when the task has
    // none for now (it is done, or waits for the next round).
    virtual bool proxima(ConexaoFtp& conexao) = 0;
    // The operation ended with libcurl's code.
    virtual void terminou(ConexaoFtp& conexao, int codigo) = 0;
    // No connection could be logged in for it: the task fails with erro.
    virtual void semConexao(const ErroFtp& erro) = 0;
};

// Up to `quantas` logged-in connections to one server, shared by the files
// of a package: each connection logs in once and moves file after file,
// and the connections work side by side through libcurl's multi interface
// (one thread; while one waits for the server another moves bytes). A
// connection that breaks is logged in again for the next task. The
// connections log out (QUIT) when the set ends.
class ConexoesFtp {
public:
    ConexoesFtp(const ConfiguracaoFtp& configuracao, int quantas, EventosFtp* eventos);
    ~ConexoesFtp();
    ConexoesFtp(const ConexoesFtp&) = delete;
    ConexoesFtp& operator=(const ConexoesFtp&) = delete;

    // Runs tasks until proxima gives none and every task taken has no
    // operation left; at most `quantas` at once, each on its own
    // connection. proxima may give nullptr while tasks run (nothing may
    // start yet) and is asked again when one of them ends.
    void executa(const std::function<TarefaFtp*()>& proxima);
    // Logs out of every connection now.
    void encerra();

    // Internal; used by the libcurl callback that closes sockets.
    void fechou(std::intptr_t socket);

private:
    struct Vaga {
        std::unique_ptr<ConexaoFtp> conexao;
        TarefaFtp* tarefa = nullptr;
        bool emCurso = false;
        bool logada = false;
        bool login = false;
    };
    void inicia(Vaga& vaga, const std::function<TarefaFtp*()>& proxima);
    void comeca(Vaga& vaga);
    void conclui(Vaga& vaga, int codigo);
    void notaConexao(Vaga& vaga);
    void falhaLogin(Vaga& vaga, int codigo);
    void espera();

    ConfiguracaoFtp config;
    EventosFtp* eventos;
    CURLM* multi = nullptr;
    std::vector<Vaga> vagas;
    // Control connections known to be logged in (their sockets).
    QSet<std::intptr_t> controles;
    // A server that did not answer once is not waited for again: later
    // tasks fail at once with this.
    std::optional<ErroFtp> semResposta;
    std::int64_t ultimoOcioso = 0;
};

} // namespace tavik::agente
