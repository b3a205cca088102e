#pragma once

namespace tavik::agente {

class Transferencia;

// Before anything goes over the network, puts back whole every destination
// whose replacement a kill or a power cut interrupted in an earlier run
// (see platform/troca.h): the folders of the DOWNLOAD destinations of the
// packages waiting in PathPacotes are searched for the notes such a
// replacement leaves. A shop that is offline thus never keeps a missing
// program. What was done, or what was left where, goes to the run's log; a
// destination that stays missing keeps the log whatever salvarlog says.
void ReparaTrocasInterrompidas(Transferencia& transferencia);

} // namespace tavik::agente
