#pragma once

#include <QSqlDatabase>
#include <chrono>
#include <memory>

namespace tavik {

// Bounds one round of talk with a database server. A server that takes a
// statement and then falls silent would hold the program for as long as the
// network keeps the connection open: hours. MySQL's client gives up by
// itself (its read timeout); Firebird's has no such limit, so past the
// limit the connection is closed from another thread, the client library's
// own way to cancel a call in progress, and the statement fails at once.
class VigiaLeitura {
public:
    // Watches from now for `segundos` (nothing when 0 or less).
    VigiaLeitura(const QSqlDatabase& banco, int segundos);
    ~VigiaLeitura();
    VigiaLeitura(const VigiaLeitura&) = delete;
    VigiaLeitura& operator=(const VigiaLeitura&) = delete;

    // Whether the limit has passed (and a Firebird connection was closed).
    bool esgotado() const;
    // Ends the watch; whether the connection was closed meanwhile (then it
    // is of no further use, even when the statement had just ended well).
    bool encerra();

    struct Vigiado;

private:
    std::shared_ptr<Vigiado> vigiado;
    std::chrono::steady_clock::time_point prazo;
    bool ativo = false;
};

} // namespace tavik
