#include "platform/instanciaunica.h"

#include <QLocalServer>
#include <QLocalSocket>

#ifdef _WIN32
#include "platform/win/instancia.h"
#else
#include <QDir>
#include <QLockFile>
#include <unistd.h>
#endif

#include <cstdio>

namespace tavik::plataforma {

namespace {

// The channel on which a later start asks the running copy to come forward.
// Local sockets are named pipes on Windows, so both branches share it: the
// program's window caption changes while it works and cannot be searched
// for by the program's title.
QString nomeCanal(const QString& nome) {
#ifdef _WIN32
    return QString::fromStdWString(win::nomeDoCanal(nome.toStdWString()));
#else
    return QStringLiteral("tavik-%1-%2").arg(nome).arg(static_cast<qulonglong>(getuid()));
#endif
}

void pedeAtivacao(const QString& canal) {
    QLocalSocket socket;
    socket.connectToServer(canal);
    if (socket.waitForConnected(1000)) {
#ifdef _WIN32
        // The running copy is in the background; only the copy the user
        // just started may hand it the foreground.
        win::permiteTrazerAFrente(reinterpret_cast<void*>(socket.socketDescriptor()));
#endif
        socket.write("ativa\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

} // namespace

InstanciaUnica::InstanciaUnica(QObject* parent) : QObject(parent) {}

#ifdef _WIN32
InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::reservaNome(const QString& nome, const QString& tituloJanela) {
    mutex = std::make_unique<win::MutexInstancia>(nome.toStdWString());
    if (mutex->primeira())
        return true;
    // A copy from before the activation channel existed still answers to
    // its title.
    win::trazJanelaAFrente(tituloJanela.toStdWString());
    return false;
}
#else
InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::reservaNome(const QString& nome, const QString& tituloJanela) {
    Q_UNUSED(tituloJanela);
    trava = std::make_unique<QLockFile>(
        QDir::temp().filePath(nomeCanal(nome) + QStringLiteral(".lock")));
    trava->setStaleLockTime(0);
    if (trava->tryLock(0))
        return true;
    trava.reset();
    return false;
}
#endif

bool InstanciaUnica::primeira(const QString& nome, const QString& tituloJanela) {
    const QString canal = nomeCanal(nome);
    if (!reservaNome(nome, tituloJanela)) {
        pedeAtivacao(canal);
        return false;
    }
    QLocalServer::removeServer(canal);
    servidor = new QLocalServer(this);
    connect(servidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* pedido = servidor->nextPendingConnection()) {
            pedido->deleteLater();
            emit ativacaoPedida();
        }
    });
    // Without the channel this copy still runs; a later start just cannot
    // bring it forward. Said, not hidden.
    if (!servidor->listen(canal))
        std::fprintf(stderr, "%s: activation channel %s: %s\n", qPrintable(nome), qPrintable(canal),
                     qPrintable(servidor->errorString()));
    return true;
}

} // namespace tavik::plataforma
