#pragma once

#include "conexaopacote.h"
#include "pacotedownload.h"
#include "retornodownload.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tavik::novarel {

class EstadoNovarel;

// The download request and the handling of its return, without windows:
// the window asks the operator and shows the outcome, this does the work
// on Novarel's state, the files and the databases.
class PedidoDownload {
public:
    explicit PedidoDownload(EstadoNovarel& estado);

    // Path texts in the system's form.
    QString arquivoPacote() const;  // PathPacotes + "\updatedownload.ini"
    QString arquivoRetorno() const; // PathRetorno + "\RETORNOupdatedownload.ini"
    QString programaAgente() const; // drive + "\Tavik_Sistemas\...\Tranzel.exe"

    // Nothing pending for the upgrade; the list filtered to the ticked rows.
    // False, with the filter off again, when no row is ticked.
    bool filtraMarcadas();
    void desfazFiltro();

    // The FTP connection of Novarel's own parametros.ini.
    ConexaoPacote conexao() const;

    // Creates the agent's package and return folders when they are missing,
    // deletes an old return file, then writes the package of the ticked
    // rows; sets ScriptPendente when a row that needs the upgrade went in.
    // Raises ErroPacote, with the folder as it was, when it cannot.
    void gravaPacote(const ConexaoPacote& conexao, const std::function<void()>& aCadaLinha = {});
    // The package folder as it was before gravaPacote: a request that could
    // not be handed to the agent leaves no package (it holds the FTP
    // password) beyond one that was already waiting there.
    void desfazPacote();
    // Once the agent has started: the local files of the logo rows go, and
    // the activity-log row of the request is written.
    void confirmaPedido();
    // The sections of the rows written by the last gravaPacote.
    QStringList secoesGravadas() const { return escrito.nomes; }
    // NomeTerminal when it is not blank, else the command line's terminal.
    QString argumentoAgente() const;
    // Starts the agent without waiting for it. False when its program is
    // missing or could not be started.
    bool iniciaAgente();
    // The agent started by this request has ended (its return may still
    // be on its way to the poll).
    bool agenteEncerrado() const;

    // Whether the return file is there and complete; when it is, it has
    // been read and retorno() holds it.
    bool retornoPronto();
    const RetornoDownload& retorno() const { return lido; }
    // The return viewer's lines; with `falhaBanco` (why the database upgrade
    // failed) the entries that brought its files say so.
    QStringList linhasRetorno(const QString& falhaBanco = {}) const;
    void apagaRetorno();

    // Whether the database upgrade must run: a row that needs it came back
    // "OK". The destination of such a row that did not come back "OK" is
    // removed first, so the upgrade never takes up a file of an earlier run.
    bool preparaAtualizacaoBanco();

    // The update stamps on the contract in the vendor registry and on the
    // terminal records, when at least one file came back "OK". Answers
    // whether they ran.
    bool carimbaAtualizacao();
    void carimbaRegistro();
    void carimbaTerminal();

private:
    QString nativo(const QString& caminhoSistema) const;

    EstadoNovarel& estado;
    ResultadoPacote escrito;
    std::optional<QByteArray> pacoteAnterior;
    qint64 idAgente = 0;
    LeitorRetorno leitor;
    RetornoDownload lido;
};

} // namespace tavik::novarel
