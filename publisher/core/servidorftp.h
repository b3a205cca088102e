#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace tavik::agente {
class ConexaoFtp;
}

namespace tavik::publica {

// The vendor's FTP server as Tranzel reaches it: the [CONEXAO] section of a
// package (host, username and password enciphered for the agent, passivo,
// tls) plus the authorities that FTP over TLS trusts.
struct ConexaoFtp {
    QString host;
    QString usuario;
    QString senha;
    bool passivo = true;
    bool tls = false;
    QString certificados; // PEM file; empty: the system's

    // Reads the [CONEXAO] section of a file in the package's form (a
    // package, or Novarel's parametros.ini); throws ErroPublicacao when the
    // file or the section is missing.
    static ConexaoFtp le(const QString& caminhoIni);
};

// One published folder on the server: reads, sends, renames and deletes
// files in it. Transfers go through Tranzel's FTP client; the commands it
// lacks (RNFR/RNTO, DELE) through a second control connection with the same
// settings. Failures throw ErroPublicacao with the server's reason.
class PastaRemota {
public:
    PastaRemota(const ConexaoFtp& conexao, const QString& pasta);
    ~PastaRemota();
    PastaRemota(const PastaRemota&) = delete;
    PastaRemota& operator=(const PastaRemota&) = delete;

    // The file's bytes, nothing when the server has no such file.
    std::optional<QByteArray> le(const QString& nome, qint64 limite);
    // Sends the local file under the name.
    void envia(const QString& nome, const QString& arquivoLocal);
    void renomeia(const QString& de, const QString& para);
    void apaga(const QString& nome);
    // A fresh control connection: the server may have dropped an idle one
    // while the release was being compressed.
    void reconecta();

    QString caminho(const QString& nome) const { return pasta + nome; }

private:
    void comando(const QByteArray& primeiro, const QByteArray& segundo);
    // Runs the operation prepared on the connection; its libcurl code.
    int executa();

    ConexaoFtp conexao;
    QString pasta; // with its closing "/"
    // Tranzel's connection, one operation at a time on its own handle: the
    // handle keeps its logged-in connection from one operation to the next.
    std::unique_ptr<agente::ConexaoFtp> cliente;
    void* comandos = nullptr; // the libcurl handle of the command connection
};

} // namespace tavik::publica
