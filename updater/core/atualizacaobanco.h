#pragma once

#include "scriptsbanco.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tavik::novarel {

class EstadoNovarel;

// The database upgrade after a download that brought database files, run
// from the files beside Novarel's executable:
// - "DB_script.sql" (a script from the catalogue): filled in and run, alone;
// - else "DB_metadata.sql" (a published schema): a backup of the database
//   by the server, which must succeed; the comparison block, the change
//   script it wrote and the transmission script run one after the other;
//   then the new schema version is recorded.
// Every prepared file that holds the database's password is deleted as soon
// as its run has ended. Any failure stops the upgrade where it happened and
// shows "Erro ao atualizar banco de dados."; nothing reaches the caller, and
// no schema version is recorded after a failure.
//
// The connection comes from the installation's settings (ConfHost,
// ConfDatabase, ConfUsuario, ConfSenha) and the version is written through
// DM's QSql, as every routine of the program does.
class AtualizacaoBanco {
public:
    explicit AtualizacaoBanco(const EstadoNovarel& estado);

    // The comparison block's template (the text of the window's hidden
    // template buffer).
    QString modelo = modeloBlocoComparacao();
    // Called often while the backup or the runner works, on this thread.
    std::function<void()> aguardando;
    // Brings the main window to the front once the scripts have run.
    std::function<void()> trazParaFrente;

    enum class Resultado { Nenhum, ScriptExecutado, EsquemaAtualizado, Falhou };
    Resultado ExecutaSQL();

    // Starts a command line as a new process (the program is its first
    // item) and, with `espera`, waits for its end without a time limit
    // while `aguardando` keeps the window alive. Answers whether the
    // process was created; `codigoSaida` receives the program's exit code
    // when it was waited for. Show state 1 is "shown normally", the state
    // in which a program starts.
    bool WinExecAndWait(const QString& linhaDeComando, quint16 estadoJanela, bool espera,
                        int* codigoSaida = nullptr);

    // The backup file of the last schema upgrade, in the system's form.
    QString arquivoBackup() const { return backup; }
    // Why the last run failed, for diagnosis; the operator sees only the
    // one message.
    QString motivoFalha() const { return motivo; }

private:
    void executaScript();
    void atualizaEsquema();
    void fazBackup();
    // Runs the runner on a file and deletes the file afterwards, whatever
    // the outcome; a runner that cannot start or ends in error fails.
    void rodaEApaga(const QString& arquivo);
    // Loads a script, fills in the connection and saves it back.
    void preparaScript(const QString& arquivo);
    void registraVersao();

    const EstadoNovarel& estado;
    ConexaoLocal conexao;
    QString backup;
    QString motivo;
};

} // namespace tavik::novarel
