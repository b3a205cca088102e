#pragma once

#include "fbcliente.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavik::teste {

// A throwaway database on the sandbox's Firebird server, in a folder of its
// own (the server shares this machine's file system). Dropped at the end.
class BancoTeste {
public:
    // On the sandbox's server, or on `servidor` ("127.0.0.1", …) when given.
    explicit BancoTeste(const QByteArray& servidor = {});
    ~BancoTeste();

    // "127.0.0.1/port:/tmp/…/alvo.fdb"
    QByteArray conexao() const { return parametros().banco; }
    script::ParametrosConexao parametros() const;
    QString pasta() const { return dir.path(); }

    // Runs a script into the database; a failing statement fails the test.
    void executa(const QByteArray& script);
    // The rows of a query, NULL as "<null>".
    QList<QList<QByteArray>> consulta(const QByteArray& sql);
    QByteArray valor(const QByteArray& sql);

    // A file in the folder, written as given.
    QString escreve(const QString& nome, const QByteArray& conteudo) const;

private:
    QTemporaryDir dir;
    QByteArray servidor;
    QByteArray caminho;
    std::unique_ptr<script::Banco> banco;
};

// The CONNECT statement of a script for the database, with the sandbox's
// credentials.
QByteArray connectPara(const BancoTeste& banco);

struct Execucao {
    int codigo = -1;
    QByteArray saida, erro;
};
// The runner's whole run, in this process.
Execucao rodaRunner(const QString& script);

} // namespace tavik::teste
