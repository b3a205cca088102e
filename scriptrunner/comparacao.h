#pragma once

#include "blococomparacao.h"

#include <QString>

namespace tavik::script {

// The outcome of one comparison: whether a change script was written.
struct ResultadoComparacao {
    bool escreveuScript = false;
    QString caminhoSaida;
};

// Builds the published schema by running the metadata script into a
// scratch database beside the target (so the server itself reads the
// script), reads both schemas, and writes the change script to the output
// path, or nothing when they do not differ. The scratch database is dropped
// whatever happens. Raises ErroFirebird, or ErroComparacao with the line of
// the metadata script that failed.
ResultadoComparacao executaComparacao(const PedidoComparacao& pedido, const ConexaoBloco& conexao);

struct ErroComparacao {
    QByteArray mensagem;
};

// "host/port:path" → "host/port:<folder of path>tavik_cmp_….fdb"
QByteArray caminhoDeRascunho(const QByteArray& banco, const QByteArray& sufixo);

} // namespace tavik::script
