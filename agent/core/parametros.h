#pragma once

#include <QString>

namespace tavik::agente {

// The agent's own settings, "parametros.ini" beside its executable, section
// "SECAO". The agent reads them once and never writes the file; the updater
// reads the same file to find the two folders.
struct ParametrosAgente {
    QString PathPacotes;
    QString PathRetorno;
    bool SalvarLog = false;
    // Seconds a transfer (or a server reply) may go without moving a byte
    // before the file is given up, so a silent server cannot hold the run
    // forever. Key "limitesemdados"; a missing, non-numeric or non-positive
    // value gives the default.
    int LimiteSemDados = 60;
    // Backups kept per replaced file, the newest ones; older ones of the
    // same file are removed after a replacement. Key "manterbackups"; 0 keeps
    // every backup; a missing, non-numeric or negative value gives 3.
    int ManterBackups = 3;
    // Seconds that connecting to the FTP server and logging in may take.
    // Key "limiteconexao"; a missing, non-numeric or non-positive value
    // gives 15.
    int LimiteConexao = 15;
    // Section "SEGURANCA". "chavepublica": the vendor's minisign public keys
    // (base64 lines of ".pub" files, separated by ","); when set, a download
    // takes its destination's place only with a valid signature.
    QString ChavePublica;
    // "assinaturalegada": 1 also accepts minisign's legacy signatures ("Ed",
    // over the file's bytes). Off by default: the form is chosen by two
    // bytes of the signature file that nothing signs, so whoever can change
    // a ".minisig" can turn a pre-hashed signature into a legacy one that
    // holds for a 64-byte file (the genuine file's digest).
    bool AssinaturaLegada = false;
    // "certificados": a PEM file of the authorities that FTP over TLS
    // trusts; empty: the system's.
    QString Certificados;
};

inline constexpr int LimiteSemDadosPadrao = 60;
inline constexpr int ManterBackupsPadrao = 3;
inline constexpr int LimiteConexaoPadrao = 15;

// pastaExecutavel: the executable's folder, native, with or without its
// closing separator.
ParametrosAgente leParametros(const QString& pastaExecutavel);

} // namespace tavik::agente
