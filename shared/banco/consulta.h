#pragma once

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>

namespace tavik {

class Conexao;

// A query on a connection: statement text, named parameters, and for
// statements that return rows the current row. Values always travel as
// bound parameters; the text never carries them. Every failure raises
// ErroBanco to the caller.
class Consulta {
public:
    explicit Consulta(Conexao& conexao);
    ~Consulta();

    void defineTexto(const QString& sql);
    QString texto() const { return sql; }
    void defineParametro(const QString& nome, const QVariant& valor);

    // Runs a statement that returns rows and stands on the first one.
    void abre();
    // Runs a statement that returns no rows.
    void executa();
    void fecha();

    bool aberta() const { return ativa; }
    bool vazia() const { return !temLinha; }
    bool fim() const { return !temLinha; }
    void proxima();

    // Column of the current row by name; a null value or a missing row
    // read as null.
    QVariant campo(const QString& nome) const;
    bool nulo(const QString& nome) const;
    // Null reads as the empty text, as the dataset layers of the suite do.
    QString texto(const QString& nome) const;
    // Null reads as 0.
    qint32 inteiro(const QString& nome) const;

    // For loops over many rows: the column's position, looked up once
    // (ErroBanco when there is no such column), then its value by position
    // with the same rules as campo(nome).
    int indiceCampo(const QString& nome) const;
    QVariant campo(int indice) const;

private:
    void prepara();
    // Runs one round of talk with the server within the installation's
    // read limit; past it, the connection is closed and ErroBanco says the
    // server did not answer.
    template <typename Passo> void comLimite(Passo passo);
    // After next() found no row: raises ErroBanco when the fetch failed.
    void falhaNaLeitura();
    // Ends the statement; true when the server did not answer in time (the
    // connection is then closed).
    bool encerraQuery();

    Conexao& conexao;
    QString sql;
    QMap<QString, QVariant> parametros;
    std::unique_ptr<QSqlQuery> query;
    bool ativa = false;
    bool temLinha = false;
};

} // namespace tavik
