#pragma once

#include "fbcliente.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

// Runs a Firebird script statement by statement, with the script commands
// of the command-line tools: CONNECT, CREATE DATABASE, DROP DATABASE, SET
// NAMES, SET SQL DIALECT, SET AUTODDL, SET TRANSACTION, COMMIT, ROLLBACK, EXIT and QUIT.
// With AUTODDL on (the default) each DDL statement is committed at once;
// other work is committed by COMMIT and at the end of the script. The first
// failing statement stops the run and rolls back what was not committed.
namespace tavik::script {

struct Falha {
    int linha = 0;
    QByteArray mensagem;
};

class ExecutorScript {
public:
    ExecutorScript();
    // Runs every statement into a database opened by the caller; CONNECT,
    // CREATE DATABASE and SET NAMES of the script are passed over, so a
    // script that names its own database is kept away from it.
    explicit ExecutorScript(Banco& bancoFixo);
    ~ExecutorScript();

    std::optional<Falha> executa(const QByteArray& script);

    // Rows of SELECT statements go here; by default they are dropped.
    std::function<void(const Linha&)> aoLerLinha;

private:
    void executaInstrucao(const QByteArray& texto, bool& parar);
    void conecta(const QByteArray& texto);
    void criaBanco(const QByteArray& texto);
    void fechaConexao();
    Banco& bancoAtual();
    Transacao& transacaoAtual();

    std::unique_ptr<Banco> bancoProprio;
    Banco* bancoFixo = nullptr;
    std::unique_ptr<Transacao> transacao;
    QByteArray charset;
    int dialeto = 3;
    bool autoDdl = true;
};

// Splits CONNECT's arguments: the database, then USER, PASSWORD, ROLE and
// CACHE with their values (quoted or not).
ParametrosConexao leConnect(const QByteArray& texto);

} // namespace tavik::script
