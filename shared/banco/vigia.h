#pragma once

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace tavik {

// Bounds one round of talk with a database server. A server that takes a
// statement and then falls silent would hold the program for as long as the
// network keeps the connection open: hours. MySQL's client gives up by
// itself (its read timeout); Firebird's has no such limit. Past the limit
// the Firebird statement is first asked to stop (the server answers at once
// when it is only busy or waiting on a lock held by another connection);
// a server that does not answer that either is silent, and its connection
// is closed from another thread, the client library's own way to end a
// call in progress.
class VigiaLeitura {
public:
    // Watches from now for `segundos` (nothing when 0 or less).
    VigiaLeitura(const QSqlDatabase& banco, int segundos);
    ~VigiaLeitura();
    VigiaLeitura(const VigiaLeitura&) = delete;
    VigiaLeitura& operator=(const VigiaLeitura&) = delete;

    // How the watch ended.
    enum class Desfecho {
        NoPrazo,      // within the limit, or nothing was done past it
        Interrompido, // the server stopped the statement when asked to
        SemResposta,  // the server said nothing: the connection was closed
    };

    // Ends the watch and says how it went; after SemResposta the connection
    // is of no further use, even when the statement had just ended well.
    Desfecho encerra();
    // After a statement failed: whether the failure is the limit's doing.
    // A MySQL statement that failed past the limit is the client's own read
    // timeout.
    Desfecho encerraAposFalha();

    struct Vigiado;

private:
    std::shared_ptr<Vigiado> vigiado;
    std::chrono::steady_clock::time_point prazo;
    bool ativo = false;
};

// A cancel request for a Firebird connection: answers an empty text when
// the client took it, or why it could not (no fb_cancel_operation in an
// older client, an error from the call).
using CancelamentoFirebird = std::function<QString(void* conexao, unsigned short modo)>;
// The loaded client's fb_cancel_operation, or for the tests a client that
// behaves otherwise; an empty function restores the default.
void defineCancelamentoFirebird(CancelamentoFirebird cancelamento);

// Where the watch says that a statement could not be bounded (the program's
// log); the default is Qt's warning output.
void defineRegistroVigia(std::function<void(const QString&)> registro);

} // namespace tavik
