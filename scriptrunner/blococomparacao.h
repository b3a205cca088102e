#pragma once

#include "fbcliente.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <optional>

// The comparison block that the updater writes: a short block of the
// script tool's block language that opens a connection to the target
// database and asks for the comparison of a published metadata script with
// it. Only what such a block holds is understood: connections made with
// ibec_CreateConnection, ibec_CompareMetadata, ibec_CloseConnection, the
// progress callback and the block's begin/try/finally/end frame.
namespace tavik::script {

struct ConexaoBloco {
    ParametrosConexao parametros;
    QByteArray bibliotecaCliente; // ClientLib, kept for the record
};

struct PedidoComparacao {
    QByteArray scriptMetadados; // path of the published metadata script
    QByteArray conexao;         // variable that holds the target connection
    QByteArray saida;           // path of the change script to write
    QByteArray opcoes;          // "ServerVersion=FB21; IgnoreColumnPositions; …"
};

struct BlocoComparacao {
    QMap<QByteArray, ConexaoBloco> conexoes; // by variable name, upper case
    QList<PedidoComparacao> comparacoes;
};

// Whether the file holds a block rather than a plain SQL script.
bool ehBloco(const QByteArray& texto);

struct ErroBloco {
    QByteArray mensagem;
    int linha;
};
// Reads the block; raises ErroBloco for anything outside what is listed above.
BlocoComparacao leBloco(const QByteArray& texto);

// "DBName=\"host:path\"; ClientLib=…; User=…; Password=…; Names=…; SqlDialect=3"
ConexaoBloco leTextoConexao(const QByteArray& texto);

} // namespace tavik::script
