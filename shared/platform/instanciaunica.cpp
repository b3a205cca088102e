#include "platform/instanciaunica.h"

#include <QLocalServer>
#include <QLocalSocket>

#ifdef _WIN32
#include <windows.h>
#else
#include <QDir>
#include <QLockFile>
#include <unistd.h>
#endif

namespace tavik::plataforma {

namespace {

// The channel on which a later start asks the running copy to come forward.
// Local sockets are named pipes on Windows, so both branches share it: the
// program's window caption changes while it works and cannot be searched
// for by the program's title.
QString nomeCanal(const QString& nome) {
#ifdef _WIN32
    return QStringLiteral("tavik-%1").arg(nome);
#else
    return QStringLiteral("tavik-%1-%2").arg(nome).arg(static_cast<qulonglong>(getuid()));
#endif
}

void pedeAtivacao(const QString& canal) {
    QLocalSocket socket;
    socket.connectToServer(canal);
    if (socket.waitForConnected(1000)) {
        socket.write("ativa\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

} // namespace

InstanciaUnica::InstanciaUnica(QObject* parent) : QObject(parent) {}

#ifdef _WIN32
InstanciaUnica::~InstanciaUnica() {
    if (mutex)
        CloseHandle(static_cast<HANDLE>(mutex));
}

bool InstanciaUnica::reservaNome(const QString& nome, const QString& tituloJanela) {
    const std::wstring nomeLargo = nome.toStdWString();
    mutex = CreateMutexW(nullptr, FALSE, nomeLargo.c_str());
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return true;
    // A copy from before the activation channel existed still answers to
    // its title.
    const std::wstring titulo = tituloJanela.toStdWString();
    if (HWND janela = FindWindowW(nullptr, titulo.c_str())) {
        if (IsIconic(janela))
            ShowWindow(janela, SW_RESTORE);
        SetForegroundWindow(janela);
    }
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
    servidor->listen(canal);
    return true;
}

} // namespace tavik::plataforma
