#pragma once

// The agent names, keeps and prunes the backups of the files it replaces by
// the rules that Novarel also uses to list them.
#include "nomebackup.h"

namespace tavik::agente {

using tavik::BackupsExcedentes;
using tavik::NomeBackup;

} // namespace tavik::agente
