#pragma once

#include <QString>
#include <cstdint>

namespace tavik {

class Tdc;
class TDM;
class TDMon;

// Process-wide values that describe this installation and this terminal.
// Written at start-up (settings, then the terminal record) and, in the
// updater, again by the online connections; every routine reads them
// directly instead of passing them around.
inline std::uint16_t Tecla = 0;

inline QString ConfHost;
inline QString ConfDatabase;
inline QString ConfUsuario;
inline QString ConfSenha;
inline QString ConfProtocolo;
inline QString ConfPorta;
// Seconds a database server may take to answer a connection, and a
// statement (config.ini [SECAO] conf_tempoconexao, conf_tempoleitura).
inline int ConfTempoConexao = 15;
inline int ConfTempoLeitura = 60;

inline std::int32_t IdTerminal = 0;
inline QString NomeTerminal;
inline QString ModuloTerminal;
inline std::int32_t IdUsuario = 0;
inline QString NomeUsuario;
inline std::int32_t IdColaborador = 0;
inline std::int32_t IdNivel = 0;
inline std::int32_t IdLocal = 0;
inline QString ApelidoLoja;
inline std::int32_t IdProfile = 0;
inline QString Resolucao;
inline QString SpoolPrinter;
inline std::int32_t IdImpCupom = 0;
inline std::int32_t NumViasCupom = 0;
inline QString CnpjLoja;
inline QString CodigoLoja;
inline QString IdPessoa;
inline QString CaseSensitive;

// The shared containers, created by each program entry in the order
// DM, DMon, main window, dc.
inline TDM* DM = nullptr;
inline TDMon* DMon = nullptr;
inline Tdc* dc = nullptr;

// Set when a start-up condition asked the program to end; the entry checks
// it before entering its message loop, since quitting an event loop that
// has not started yet has no effect.
bool terminacaoPedida();
void pedeTerminacao();

// Back to the start-up values, for test fixtures that load several
// terminals in one process.
void reiniciaEstado();

} // namespace tavik
