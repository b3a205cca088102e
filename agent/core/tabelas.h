#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tavik::agente {

// Widths of the in-memory tables, in characters: a longer value is cut when
// it is stored, as the original tables did.
inline constexpr int LarguraTexto = 255;
inline constexpr int LarguraCurta = 10;

QString cortaLargura(const QString& valor, int largura);

// One package file found in the package folder (table cdPacotes).
struct RegistroPacote {
    QString arquivo; // full path of the package file, in the system's form
    QString nome;    // package name
    QString status;  // "pendende" once listed; never changed afterwards
    QString host;    // deciphered connection values, filled by the reading
    QString username;
    QString password;
    std::optional<bool> passivo; // unset until a connection section is read
    bool tls = false;            // explicit FTP over TLS

    void defineArquivo(const QString& v) { arquivo = cortaLargura(v, LarguraTexto); }
    void defineNome(const QString& v) { nome = cortaLargura(v, LarguraTexto); }
    void defineStatus(const QString& v) { status = cortaLargura(v, LarguraCurta); }
    void defineHost(const QString& v) { host = cortaLargura(v, LarguraTexto); }
    void defineUsername(const QString& v) { username = cortaLargura(v, LarguraTexto); }
    void definePassword(const QString& v) { password = cortaLargura(v, LarguraTexto); }
};

// One file entry of the package being run (table cdArquivos).
struct RegistroArquivo {
    QString nome;
    QString origem;
    QString destino;
    QString acao;
    QString chave;  // the section name, exactly as the package spells it
    QString status; // "OK" or "ERROR" once the file was tried
    // Why a file failed, in Portuguese, for the return file's "mensagem".
    QString mensagem;

    void defineNome(const QString& v) { nome = cortaLargura(v, LarguraTexto); }
    void defineOrigem(const QString& v) { origem = cortaLargura(v, LarguraTexto); }
    void defineDestino(const QString& v) { destino = cortaLargura(v, LarguraTexto); }
    void defineAcao(const QString& v) { acao = cortaLargura(v, LarguraCurta); }
    void defineChave(const QString& v) { chave = cortaLargura(v, LarguraTexto); }
    void defineStatus(const QString& v) { status = cortaLargura(v, LarguraCurta); }
};

using TabelaPacotes = std::vector<RegistroPacote>;
using TabelaArquivos = std::vector<RegistroArquivo>;

} // namespace tavik::agente
