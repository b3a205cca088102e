#pragma once

#include "esquema.h"

#include <functional>

// Writes the statements that bring a database (the target) to a published
// schema. Nothing that holds data is ever dropped or narrowed: objects found
// only in the target, and column changes that could lose values, are
// written as comments for a person to decide on.
namespace tavik::script {

struct OpcoesComparacao {
    bool ignoraPosicoes = false;   // column order is not compared
    bool ignoraObjetosIbe = false; // objects named IBE$… are left out
    int versaoServidor = 0;        // major * 10 + minor (21 for FB21); 0: not given
};

// "ServerVersion=FB21; IgnoreColumnPositions; IgnoreIBEObjects"
OpcoesComparacao leOpcoes(const QByteArray& texto);

// What the comparison may ask of the live databases while it writes.
struct Consultas {
    // Whether the column holds NULLs (coluna empty: whether the table has rows).
    std::function<bool(const QByteArray& tabela, const QByteArray& coluna)> temNulos;
    // The current value of a published sequence.
    std::function<qint64(const QByteArray& gerador)> valorGerador;
};

// The change statements, each ended by its terminator, with SET TERM around
// the routine bodies; empty when the schemas do not differ.
QByteArray comparaEsquemas(const Esquema& publicado, const Esquema& alvo,
                           const OpcoesComparacao& opcoes, const Consultas& consultas);

// Whether a column of type `de` can take type `para` without losing any value.
bool mudancaSemPerda(const Tipo& de, const Tipo& para);

} // namespace tavik::script
