#pragma once

#include "esquema.h"
#include "fbcliente.h"

namespace tavik::script {

// Reads every user object of the database from its system tables, in one
// read-only pass of a few statements (whatever the number of tables).
Esquema leEsquema(Banco& banco);

} // namespace tavik::script
