#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace tavik::novarel {

// A backup that could not be started, or that the server reports as failed.
class ErroBackup : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A backup of the local database made by the server itself, through the
// Firebird service manager. The backup file is named for the server, on the
// server's own file system.
class BackupFirebird {
public:
    struct Pedido {
        QString host; // as in the installation's settings ("localhost", "srv/3050", …)
        QString usuario;
        QString senha;
        QString banco;   // the database path on the host
        QString arquivo; // the backup file, as the server will open it
    };

    // Ignore-limbo (2) and non-transportable (32): the backup options of the
    // upgrade.
    static constexpr int opcoes = 34;

    // The service manager for a host: "localhost" in any case, or
    // "127.0.0.1" written exactly so, is the local one ("service_mgr",
    // reached through the local server, never an embedded engine); any
    // other host is reached over TCP ("host:service_mgr").
    static bool hostLocal(const QString& host);
    static QString gerenciadorServicos(const QString& host);

    // Called between polls of the running service, about every quarter of
    // a second, so that the window stays alive.
    std::function<void()> aguardando;

    // Attaches, starts the backup, polls the service until it has ended and
    // detaches (also after a failure). Raises ErroBackup when the service
    // manager refuses the attachment or the backup, or when the backup ends
    // in error.
    void executa(const Pedido& pedido);

    // The service's output lines of the last run (verbose).
    const QStringList& saida() const { return linhas; }

private:
    QStringList linhas;
};

} // namespace tavik::novarel
