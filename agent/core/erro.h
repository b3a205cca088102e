#pragma once

#include <QString>
#include <stdexcept>

namespace tavik::agente {

// A failure of one step of the run; its text goes to the log as it is.
class ErroAgente : public std::runtime_error {
public:
    explicit ErroAgente(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), texto(mensagem) {}
    QString mensagem() const { return texto; }

private:
    QString texto;
};

} // namespace tavik::agente

namespace tavik::agente {

// A failure of the FTP client, with libcurl's text.
class ErroFtp : public ErroAgente {
public:
    ErroFtp(const QString& mensagem, int codigo, bool semDados, bool retomadaRecusada = false,
            bool semResposta = false, bool outroConteudo = false)
        : ErroAgente(mensagem), codigo(codigo), semDados(semDados),
          retomadaRecusada(retomadaRecusada), semResposta(semResposta),
          outroConteudo(outroConteudo) {}
    int codigo;            // libcurl's result code
    bool semDados;         // the no-byte limit ran out
    bool retomadaRecusada; // the server refused to continue a file (REST)
    bool semResposta;      // the server did not answer the connection in time
    bool outroConteudo;    // a resumed file's bytes before the resume point differ
};

} // namespace tavik::agente
