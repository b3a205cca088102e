/*
 * Runs a fixed number of slots, each owning one FTP connection, side by side on one libcurl multi
 * handle from the caller's thread. executa keeps filling idle slots with tasks from proxima.
 * inicia either asks a logged-in slot's task for its next operation or queues a login first, and
 * espera drives the transfers and hands each finished handle to conclui. The socket-close callback
 * and notaConexao keep the set of logged-in control sockets, and the connected and disconnected
 * events come from changes to that set. After one login times out, semResposta makes every later
 * login fail at once.
 */
#include "conexoesftp.h"

#include <chrono>
#include <curl/curl.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif

namespace tavik::agente {

namespace {

// Longest sleep between two looks at the transfers.
constexpr int EsperaMaximaMs = 20;
// How often the window gets a chance to repaint while the connections wait.
constexpr std::int64_t IntervaloOciosoMs = 40;

// Milliseconds on the monotonic clock, used only to space out the FTPOcioso calls.
std::int64_t agoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every socket of the set closes here, so that the end of a control
// connection is seen when it happens (the server dropped it, or QUIT).
int fechaSocket(void* conexoes, curl_socket_t socket) {
    // fechou ignores sockets not in controles, so closing a data socket raises no event.
    static_cast<ConexoesFtp*>(conexoes)->fechou(static_cast<std::intptr_t>(socket));
#ifdef _WIN32
    return closesocket(socket);
#else
    return ::close(socket);
#endif
}

} // namespace

// A count below one becomes one; each slot's handle gets the close callback with this set as its
// data.
ConexoesFtp::ConexoesFtp(const ConfiguracaoFtp& configuracao, int quantas, EventosFtp* eventos)
    : config(configuracao), eventos(eventos) {
    if (quantas < 1)
        quantas = 1;
    multi = curl_multi_init();
    if (!multi)
        throw ErroFtp(QStringLiteral("Não foi possível iniciar o cliente FTP"), 0, false);
    // Never more connections than transfers side by side, and every one of
    // them kept between files.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(quantas));
    // A cache as large as the slot count keeps every slot's connection between operations.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, long(quantas));
    vagas.resize(size_t(quantas));
    for (Vaga& vaga : vagas) {
        vaga.conexao = std::make_unique<ConexaoFtp>(config);
        curl_easy_setopt(vaga.conexao->handle(), CURLOPT_CLOSESOCKETFUNCTION, fechaSocket);
        curl_easy_setopt(vaga.conexao->handle(), CURLOPT_CLOSESOCKETDATA, this);
    }
}

ConexoesFtp::~ConexoesFtp() {
    encerra();
}

// A second call returns at once because multi is null, so an explicit call followed by the
// destructor does no harm.
void ConexoesFtp::encerra() {
    if (!multi)
        return;
    for (Vaga& vaga : vagas) {
        if (vaga.emCurso)
            curl_multi_remove_handle(multi, vaga.conexao->handle());
        vaga.emCurso = false;
        vaga.logada = false;
    }
    // Desconectando is reported only when some control connection is known to be logged in; the
    // cleanup's socket closes then reach fechou.
    if (!controles.isEmpty() && eventos)
        eventos->FTPStatus(StatusFtp::Desconectando, {});
    // Closes the connections kept between files, with QUIT when they are
    // still usable.
    curl_multi_cleanup(multi);
    multi = nullptr;
}

void ConexoesFtp::fechou(std::intptr_t socket) {
    // remove fails for a socket not in controles or already reported, so each control connection
    // raises at most one pair of events.
    if (!controles.remove(socket) || !eventos)
        return;
    eventos->FTPDisconnected();
    eventos->FTPStatus(StatusFtp::Desconectado, {});
}

// The loop ends only when a whole pass finds no slot in progress, which means proxima gave nullptr
// for every idle slot.
void ConexoesFtp::executa(const std::function<TarefaFtp*()>& proxima) {
    if (!multi)
        return;
    for (;;) {
        bool emCurso = false;
        for (Vaga& vaga : vagas) {
            if (!vaga.emCurso)
                inicia(vaga, proxima);
            emCurso = emCurso || vaga.emCurso;
        }
        if (!emCurso)
            return;
        espera();
    }
}

// Repeats until the slot has a handle in the set or proxima has nothing. A slot that is not logged
// in first runs a login for its task; the task stays assigned, so its operations follow on the
// same connection after the login.
void ConexoesFtp::inicia(Vaga& vaga, const std::function<TarefaFtp*()>& proxima) {
    while (!vaga.emCurso) {
        if (!vaga.tarefa && !(vaga.tarefa = proxima()))
            return;
        if (vaga.logada) {
            if (vaga.tarefa->proxima(*vaga.conexao))
                comeca(vaga);
            else
                vaga.tarefa = nullptr;
            continue;
        }
        // Kept aside because vaga.tarefa is cleared before semConexao runs.
        TarefaFtp* tarefa = vaga.tarefa;
        try {
            if (semResposta)
                throw *semResposta;
            vaga.conexao->preparaLogin();
        } catch (const ErroFtp& e) {
            vaga.tarefa = nullptr;
            tarefa->semConexao(e);
            // With semResposta set, every task taken next fails the same way without waiting.
            continue;
        }
        if (eventos) {
            eventos->FTPStatus(StatusFtp::Resolvendo, {});
            eventos->FTPStatus(StatusFtp::Conectando, {});
        }
        // Marks the operation so that conclui treats its result as a login.
        vaga.login = true;
        comeca(vaga);
    }
}

void ConexoesFtp::comeca(Vaga& vaga) {
    // If the add fails, the slot is marked in progress only so that conclui can clear it and
    // report CURLE_FAILED_INIT like a finished operation.
    if (curl_multi_add_handle(multi, vaga.conexao->handle()) != CURLM_OK) {
        vaga.emCurso = true;
        conclui(vaga, CURLE_FAILED_INIT);
        return;
    }
    vaga.emCurso = true;
}

void ConexoesFtp::espera() {
    int rodando = 0;
    // A failing perform counts as nothing running, so no poll wait follows.
    if (curl_multi_perform(multi, &rodando) != CURLM_OK)
        rodando = 0;
    bool terminou = false;
    int restantes = 0;
    while (CURLMsg* mensagem = curl_multi_info_read(multi, &restantes)) {
        if (mensagem->msg != CURLMSG_DONE)
            continue;
        CURL* handle = mensagem->easy_handle;
        const int codigo = mensagem->data.result;
        for (Vaga& vaga : vagas) {
            if (!vaga.emCurso || vaga.conexao->handle() != handle)
                continue;
            // libcurl names the connection only while the handle is in the
            // set.
            notaConexao(vaga);
            // Removed before conclui so that the slot can be added again.
            curl_multi_remove_handle(multi, handle);
            conclui(vaga, codigo);
        }
        // Any finished handle skips the poll, so freed slots start work at once.
        terminou = true;
    }
    if (!terminou && rodando > 0)
        curl_multi_poll(multi, nullptr, 0, EsperaMaximaMs, nullptr);
    const std::int64_t agora = agoraMs();
    // FTPOcioso runs at most once every 40 ms, whether or not anything moved.
    if (eventos && agora - ultimoOcioso >= IntervaloOciosoMs) {
        ultimoOcioso = agora;
        eventos->FTPOcioso();
    }
}

void ConexoesFtp::notaConexao(Vaga& vaga) {
    // The control connection the operation left in the set, if any: a new
    // one logged in during it; none means it broke or was closed.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(vaga.conexao->handle(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK)
        socket = CURL_SOCKET_BAD;
    vaga.logada = socket != CURL_SOCKET_BAD;
    // A socket already known is the same connection reused, so it raises no event.
    if (!vaga.logada || controles.contains(static_cast<std::intptr_t>(socket)))
        return;
    controles.insert(static_cast<std::intptr_t>(socket));
    if (eventos) {
        eventos->FTPStatus(StatusFtp::Conectado, {});
        eventos->FTPConnected();
    }
}

void ConexoesFtp::conclui(Vaga& vaga, int codigo) {
    vaga.emCurso = false;
    TarefaFtp* tarefa = vaga.tarefa;
    // A successful login leaves the task assigned for inicia to start its operations.
    if (vaga.login) {
        vaga.login = false;
        if (codigo != CURLE_OK)
            falhaLogin(vaga, codigo);
        return;
    }
    vaga.conexao->termina();
    if (tarefa)
        tarefa->terminou(*vaga.conexao, codigo);
}

void ConexoesFtp::falhaLogin(Vaga& vaga, int codigo) {
    vaga.logada = false;
    ErroFtp erro = vaga.conexao->erro(codigo);
    // For example, with LimiteConexao 0 the text says 15 seconds; the fifth argument sets the
    // semResposta flag.
    if (codigo == CURLE_OPERATION_TIMEDOUT) {
        erro = ErroFtp(QStringLiteral("O servidor FTP ") + config.Host.trimmed() +
                           QStringLiteral(" não respondeu em ") +
                           QString::number(config.LimiteConexao > 0 ? config.LimiteConexao : 15) +
                           QStringLiteral(" segundos"),
                       codigo, false, false, true);
        semResposta = erro;
    }
    TarefaFtp* tarefa = vaga.tarefa;
    vaga.tarefa = nullptr;
    if (tarefa)
        tarefa->semConexao(erro);
}

} // namespace tavik::agente
