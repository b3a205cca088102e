#pragma once

#include <QByteArray>
#include <QList>
#include <ibase.h>
#include <memory>
#include <optional>
#include <stdexcept>

// The runner talks to Firebird through the client library's own C interface
// rather than through Qt's driver: it has to create and drop databases, run
// statements in the SQL dialect a script asks for, decide per statement when
// a transaction ends, and report the server's error text unchanged. Texts
// travel as bytes in the connection's character set, unconverted.
namespace tavik::script {

// A server error, with the server's own text (every line of the status).
class ErroFirebird : public std::runtime_error {
public:
    ErroFirebird(const std::string& texto, long codigoSql)
        : std::runtime_error(texto), codigoSql(codigoSql) {}
    long codigoSql;
};

struct ParametrosConexao {
    QByteArray banco;   // "host/port:path", "host:path" or a local path
    QByteArray usuario; // empty: ISC_USER of the environment
    QByteArray senha;
    QByteArray papel;
    QByteArray charset; // lc_ctype; empty: NONE
    int dialeto = 3;
};

class Transacao;

class Banco {
public:
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;
    ~Banco();

    static std::unique_ptr<Banco> conecta(const ParametrosConexao& parametros);
    // A new database, built from the parameters block (no statement text).
    // A throwaway one may skip waiting for the disk on every commit.
    static std::unique_ptr<Banco> cria(const ParametrosConexao& parametros,
                                       const QByteArray& charsetPadrao, int tamanhoPagina = 0,
                                       bool gravacaoForcada = true);
    // Takes over a handle that a CREATE DATABASE statement attached.
    static std::unique_ptr<Banco> adota(isc_db_handle handle, int dialeto);

    // Removes the database from the server; the object is detached after it.
    void apaga();
    void desconecta();

    isc_db_handle* handle() { return &db; }
    int dialeto() const { return dialetoSql; }
    void defineDialeto(int d) { dialetoSql = d; }

private:
    Banco() = default;
    isc_db_handle db = 0;
    int dialetoSql = 3;
};

class Transacao {
public:
    explicit Transacao(Banco& banco) : banco(banco) {}
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;
    ~Transacao(); // rolls back what is still open

    void inicia();
    void confirma();
    void desfaz();
    bool ativa() const { return tr != 0; }
    // Starts one when none is open.
    isc_tr_handle* handle();
    isc_tr_handle* handleCru() { return &tr; }

private:
    Banco& banco;
    isc_tr_handle tr = 0;
};

// One value of a row: absent for NULL; numbers in decimal text, dates as
// "yyyy-mm-dd hh:mm:ss", blobs and texts as their bytes.
using Valor = std::optional<QByteArray>;
using Linha = QList<Valor>;

enum class TipoComando {
    Select,
    Insert,
    Update,
    Delete,
    Ddl,
    ExecProcedure,
    StartTrans,
    Commit,
    Rollback,
    SelectForUpdate,
    SetGenerator,
    Outro
};

// Prepares and runs one statement; the rows of a SELECT (or of EXECUTE
// PROCEDURE) are fetched and answered. Text values are bound as parameters.
struct Resultado {
    TipoComando tipo = TipoComando::Outro;
    QList<Linha> linhas;
};
Resultado executa(Banco& banco, Transacao& transacao, const QByteArray& sql,
                  const QList<QByteArray>& parametros = {});

// Runs a statement that needs no connection or starts one (CREATE DATABASE,
// SET TRANSACTION) through the immediate interface.
void executaImediato(isc_db_handle* db, isc_tr_handle* tr, const QByteArray& sql, int dialeto);

// Raises ErroFirebird when the status holds an error.
void verifica(const ISC_STATUS* status);

} // namespace tavik::script
