#pragma once

#include "erro.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

typedef void CURL;
struct curl_slist;

namespace tavik::agente {

// Kinds of status change the connections report, in the order the window's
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

// The reason of a failed FTP operation as the operator reads it: libcurl's
// result code turned into Portuguese with the host and the remote path; the
// library's own text only where no better one is known.
QString MotivoFtp(int codigoCurl, const QString& host, const QString& caminhoRemoto,
                  const QString& textoCurl);

// Whether a package's host text may go into a URL: a name (letters, digits,
// "-", "_", "~", dots, a trailing dot too), an IPv4 address or a bracketed
// IPv6 address, each with an optional ":port".
bool HostValido(const QString& host);

// How to reach and log in to a package's FTP server.
struct ConfiguracaoFtp {
    // "name", "address" or either followed by ":port"; port 21 otherwise.
    QString Host;
    QString Username;
    QString Password;
    bool Passive = true;
    // Seconds without a byte moved (data or server reply) before an
    // operation fails with ErroFtp::semDados set.
    int LimiteSemDados = 60;
    // Seconds that connecting and logging in may take.
    int LimiteConexao = 15;
    // Explicit FTP over TLS (AUTH TLS, then protected data connections):
    // only over TLS and only with a server certificate that an authority
    // vouches for and that names the host.
    bool Tls = false;
    // A PEM file of the authorities to trust (native path); empty: the
    // system's.
    QString Certificados;
};

// One FTP operation at a time, set up on a libcurl handle for a set of
// connections to run (see conexoesftp.h): the handle takes a logged-in
// connection of the set when the operation starts and gives it back when it
// ends, so that login happens once per connection, not per operation.
// Binary transfers; passive (EPSV, then PASV) or active data connections.
class ConexaoFtp {
public:
    explicit ConexaoFtp(const ConfiguracaoFtp& configuracao);
    ~ConexaoFtp();
    ConexaoFtp(const ConexaoFtp&) = delete;
    ConexaoFtp& operator=(const ConexaoFtp&) = delete;

    CURL* handle() const { return curl; }
    const ConfiguracaoFtp& configuracao() const { return config; }

    // Logging in alone (the server's root, no transfer).
    void preparaLogin();
    // SIZE of each remote path, or MDTM when data is set, one after the
    // other on the connection (a refusal is no failure); the answers with
    // consultas().
    void preparaConsultas(const QStringList& caminhosRemotos, bool data);
    // A small file into memory (pequeno()); the operation stops once more
    // than limite bytes came, and the answer is then longer than limite.
    void preparaPequeno(const QString& caminhoRemoto, qint64 limite);
    // Retrieves the remote file into the local file, open for writing. With
    // inicio above 0 the file holds the first inicio bytes already and the
    // server is asked (REST) for the rest. trecho, when given, runs after
    // each block is written with the local file's length so far; false
    // stops the transfer. recebidos sees every block that went into the
    // file, in order. sobreposicao, when given, holds the bytes the local
    // file has just before inicio: the server is asked for them again
    // first, and when its bytes differ nothing is written and the operation
    // fails with ErroFtp::outroConteudo (the remote file is not the one the
    // part came from).
    void preparaGet(const QString& caminhoRemoto, QFileDevice& destino, std::int64_t inicio,
                    const std::function<bool(std::int64_t)>& trecho,
                    const std::function<void(const char*, qint64)>& recebidos,
                    const QByteArray& sobreposicao = {});
    // Stores the local file, open for reading, under the remote path.
    void preparaPut(QFileDevice& origem, const QString& caminhoRemoto);

    // After preparaConsultas: per path, the size in bytes or the time in
    // seconds since 1970; -1 when the server gave none.
    std::vector<std::int64_t> consultas() const;
    QByteArray pequeno() const { return memoria; }
    // Bytes that came over the network in the last retrieval (a resumed one
    // counts only what it fetched, the compared overlap included).
    std::int64_t bytesRecebidos() const;
    // The failure of an operation that ended with codigo, in the system's
    // language, naming the host and the remote path.
    ErroFtp erro(int codigo) const;
    // Lets the operation go on: forgets the destination and the callbacks
    // of the last one.
    void termina();

    // Bytes moved by the running transfer (a resumed download counts from
    // where its part ended), at most every few dozen milliseconds.
    std::function<void(std::int64_t)> aoProgredir;

    // Internal; used by the libcurl callbacks.
    int progresso(std::int64_t agora);
    size_t grava(const char* dados, size_t total);
    void resposta(const char* linha, size_t tamanho);

private:
    void aponta(const QString& caminhoRemoto, bool corpo);
    QByteArray url(const QString& caminhoRemoto) const;

    ConfiguracaoFtp config;
    QByteArray usuario;
    QByteArray senha;
    QByteArray endereco;
    QByteArray certificados;
    QString caminhoAtual;
    CURL* curl = nullptr;
    bool emTransferencia = false;
    std::int64_t ultimoInformado = -1;
    std::int64_t ultimoMomento = 0;
    QIODevice* destinoGet = nullptr;
    std::int64_t gravadosGet = 0;
    std::int64_t inicioGet = 0;
    QByteArray sobreposicaoGet;
    qsizetype conferidosGet = 0;
    bool divergiuGet = false;
    qint64 limitePequeno = -1;
    bool consultaData = false;
    int consultasPedidas = 0;
    QList<QByteArray> respostas;
    struct curl_slist* comandos = nullptr;
    QByteArray memoria;
    std::function<bool(std::int64_t)> aCadaTrecho;
    std::function<void(const char*, qint64)> aCadaBloco;
    char textoErro[256] = {};
};

} // namespace tavik::agente
