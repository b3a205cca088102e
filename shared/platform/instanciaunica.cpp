#include "platform/instanciaunica.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>
#endif

namespace tavik::plataforma {

InstanciaUnica::InstanciaUnica(QObject* parent) : QObject(parent) {}

#ifdef _WIN32

InstanciaUnica::~InstanciaUnica() {
    if (mutex)
        CloseHandle(static_cast<HANDLE>(mutex));
}

bool InstanciaUnica::primeira(const QString& nome, const QString& tituloJanela) {
    const std::wstring nomeLargo = nome.toStdWString();
    mutex = CreateMutexW(nullptr, FALSE, nomeLargo.c_str());
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return true;
    const std::wstring titulo = tituloJanela.toStdWString();
    if (HWND janela = FindWindowW(nullptr, titulo.c_str())) {
        if (IsIconic(janela))
            ShowWindow(janela, SW_RESTORE);
        SetForegroundWindow(janela);
    }
    return false;
}

#else

namespace {
QString nomeLocal(const QString& nome) {
    return QStringLiteral("tavik-%1-%2").arg(nome).arg(static_cast<qulonglong>(getuid()));
}
} // namespace

InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::primeira(const QString& nome, const QString& tituloJanela) {
    Q_UNUSED(tituloJanela);
    const QString local = nomeLocal(nome);
    trava = std::make_unique<QLockFile>(QDir::temp().filePath(local + QStringLiteral(".lock")));
    trava->setStaleLockTime(0);
    if (trava->tryLock(0)) {
        QLocalServer::removeServer(local);
        servidor = new QLocalServer(this);
        connect(servidor, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* pedido = servidor->nextPendingConnection()) {
                pedido->deleteLater();
                emit ativacaoPedida();
            }
        });
        servidor->listen(local);
        return true;
    }
    trava.reset();
    QLocalSocket socket;
    socket.connectToServer(local);
    if (socket.waitForConnected(1000)) {
        socket.write("ativa\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    return false;
}

#endif

} // namespace tavik::plataforma
