#pragma once

#include <QFileDevice>
#include <QString>
#include <cstdint>

typedef void CURL;
typedef void CURLM;

namespace tavik::agente {

// Kinds of status change the client reports, in the order the window's
// caption table lists them.
enum class StatusFtp {
    Resolvendo,
    Conectando,
    Conectado,
    Desconectando,
    Desconectado,
    Texto,
    Transferindo,
    Pronto,
    Abortado
};

enum class ModoTrabalho { Leitura, Escrita }; // a download, an upload

// What the client reports while it works. Everything is called on the
// caller's thread, from inside the blocking operations.
class EventosFtp {
public:
    virtual ~EventosFtp() = default;
    virtual void FTPStatus(StatusFtp status, const QString& texto) = 0;
    virtual void FTPWorkBegin(ModoTrabalho modo, std::int64_t total) = 0;
    virtual void FTPWork(ModoTrabalho modo, std::int64_t contagem) = 0;
    virtual void FTPWorkEnd(ModoTrabalho modo) = 0;
    virtual void FTPConnected() = 0;
    virtual void FTPDisconnected() = 0;
    // Called often while the client waits or moves data, even when nothing
    // moved, so that a single-threaded caller can keep its window alive.
    virtual void FTPOcioso() {}
};

// A blocking FTP client over libcurl, one control connection at a time:
// Connect logs in, Size, Get and Put reuse that connection, Disconnect
// sends QUIT. Binary transfers; passive (EPSV, then PASV) or active data
// connections. Failures throw ErroFtp; Size answers -1 instead.
class ClienteFtp {
public:
    ClienteFtp();
    ~ClienteFtp();
    ClienteFtp(const ClienteFtp&) = delete;
    ClienteFtp& operator=(const ClienteFtp&) = delete;

    // "name", "address" or either followed by ":port"; port 21 otherwise.
    QString Host;
    QString Username;
    QString Password;
    bool Passive = true;
    // Seconds without a byte moved (data or server reply) before the
    // operation fails with ErroFtp::semDados set.
    int LimiteSemDados = 60;
    EventosFtp* eventos = nullptr;

    void Connect();
    bool Connected() const { return conectado; }
    // The size that the server gives for the path (SIZE), or -1.
    std::int64_t Size(const QString& caminhoRemoto);
    // Retrieves the remote file into the local file, open for writing and
    // empty; no resume.
    void Get(const QString& caminhoRemoto, QFileDevice& destino);
    // Stores the local file on the server under the remote path.
    void Put(const QString& arquivoLocal, const QString& caminhoRemoto);
    void Disconnect();

    // Internal; used by the libcurl callbacks.
    int progresso(std::int64_t agora);

private:
    void prepara();
    QString url(const QString& caminhoRemoto) const;
    // Runs the prepared operation; the code libcurl ended it with.
    int roda();
    // The same, throwing ErroFtp on failure.
    void executa();
    void fecha(bool avisar);

    // The control connection lives in the multi handle's cache between
    // operations; closing the multi handle closes it (with QUIT).
    CURLM* multi = nullptr;
    CURL* curl = nullptr;
    bool conectado = false;
    ModoTrabalho modo = ModoTrabalho::Leitura;
    bool emTransferencia = false;
    std::int64_t ultimoInformado = -1;
    std::int64_t ultimoMomento = 0;
    char erro[256] = {};
};

} // namespace tavik::agente
