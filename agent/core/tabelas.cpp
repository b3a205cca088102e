/*
 * Cuts a value to a table's column width.
 */
#include "tabelas.h"

namespace tavik::agente {

QString cortaLargura(const QString& valor, int largura) {
    // Counts UTF-16 units: "ERROR-12345" with width 10 keeps "ERROR-1234".
    return valor.size() > largura ? valor.left(largura) : valor;
}

} // namespace tavik::agente
