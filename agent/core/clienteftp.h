#pragma once

#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>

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

// The reason of a failed FTP operation as the operator reads it: libcurl's
// result code turned into Portuguese with the host and the remote path; the
// library's own text only where no better one is known.
QString MotivoFtp(int codigoCurl, const QString& host, const QString& caminhoRemoto,
                  const QString& textoCurl);

// Whether a package's host text may go into a URL: a name (letters, digits,
// "-", "_", "~", dots, a trailing dot too), an IPv4 address or a bracketed
// IPv6 address, each with an optional ":port".
bool HostValido(const QString& host);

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
    // Seconds that connecting and logging in may take before Connect fails
    // with ErroFtp::semResposta set.
    int LimiteConexao = 15;
    // Explicit FTP over TLS (AUTH TLS, then protected data connections):
    // the client goes on only over TLS and only with a server certificate
    // that an authority vouches for and that names the host.
    bool Tls = false;
    // A PEM file of the authorities to trust (native path); empty: the
    // system's.
    QString Certificados;
    EventosFtp* eventos = nullptr;

    void Connect();
    bool Connected() const { return conectado; }
    // The size that the server gives for the path (SIZE), or -1.
    std::int64_t Size(const QString& caminhoRemoto);
    // Its modification time (MDTM) in seconds since 1970, or -1.
    std::int64_t Mdtm(const QString& caminhoRemoto);
    // Retrieves the remote file into the local file, open for writing. With
    // inicio above 0 the file holds the first inicio bytes already and the
    // server is asked (REST) for the rest; a refusal throws ErroFtp with
    // retomadaRecusada set. trecho, when given, runs after each block is
    // written with the local file's length so far; false stops the transfer.
    // recebidos, when given, sees every block that went into the file, in
    // order. sobreposicao, when given, holds the bytes the local file has
    // just before inicio: the server is asked for them again first, and
    // when its bytes differ nothing is written and ErroFtp is thrown with
    // outroConteudo set (the remote file is not the one the part came from).
    void Get(const QString& caminhoRemoto, QFileDevice& destino, std::int64_t inicio = 0,
             const std::function<bool(std::int64_t)>& trecho = {},
             const std::function<void(const char*, qint64)>& recebidos = {},
             const QByteArray& sobreposicao = {});
    // A small file into memory, without the transfer events (the window
    // shows the file the entry is about, not this one). Stops once more than
    // limite bytes came: the answer is then longer than limite.
    QByteArray GetPequeno(const QString& caminhoRemoto, qint64 limite);
    // Bytes that came over the network in the last Get (a resumed one
    // counts only what it fetched, the compared overlap included).
    std::int64_t BytesRecebidos = 0;
    // Stores the local file on the server under the remote path.
    void Put(const QString& arquivoLocal, const QString& caminhoRemoto);
    void Disconnect();

    // Internal; used by the libcurl callbacks.
    int progresso(std::int64_t agora);
    size_t grava(const char* dados, size_t total);

private:
    void prepara();
    QByteArray url(const QString& caminhoRemoto) const;
    // SIZE, or MDTM when data is set; -1 when the server does not answer.
    std::int64_t consulta(const QString& caminhoRemoto, bool data);
    // Runs the prepared operation; the code libcurl ended it with.
    int roda();
    // The same, throwing ErroFtp on failure, with the reason in the system's
    // language naming the host and the remote path.
    void executa(const QString& caminhoRemoto);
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
    QIODevice* destinoGet = nullptr;
    std::int64_t gravadosGet = 0;
    std::int64_t inicioGet = 0;
    QByteArray sobreposicaoGet;
    qsizetype conferidosGet = 0;
    bool divergiuGet = false;
    std::function<bool(std::int64_t)> aCadaTrecho;
    std::function<void(const char*, qint64)> aCadaBloco;
    char erro[256] = {};
};

} // namespace tavik::agente
