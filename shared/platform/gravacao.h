#pragma once

#include "platform/troca.h"

#include <QString>
#include <cstdint>
#include <functional>

class QFileDevice;

// Durable file replacement: what a shop keeps when the power fails or the
// program is killed half way through putting a new file in place of an old
// one. Windows and POSIX each have their branch.
namespace tavik::plataforma {

// Forces what was written to the open file onto the disk (fsync on POSIX,
// FlushFileBuffers on Windows). False, with the reason in *erro, on failure.
bool gravaNoDisco(QFileDevice& arquivo, QString* erro = nullptr);

// Starts writing a just-written part of the open file to the disk without
// waiting for it, so that the sync that follows has little left to do and a
// large download goes to disk while it arrives (Linux; elsewhere nothing).
void adiantaGravacao(QFileDevice& arquivo, std::int64_t inicio, std::int64_t tamanho);

// Makes the folder's entries (a file created or renamed in it) durable. On
// POSIX the folder itself is synced; Windows renames made here are written
// through already, so there it does nothing. A file system that cannot sync
// a folder is not an error.
bool gravaPastaNoDisco(const QString& pastaNativa, QString* erro = nullptr);

// Puts the complete file `novo` in the place of `destino`, both native paths
// in the same folder. When `destino` exists and `backup` is not empty, the old
// file is kept under `backup` (same folder). `destino` names either the whole
// old file or the whole new one, whenever the process is killed:
// - Windows: ReplaceFileW, which replaces and keeps the backup in one step;
//   a destination that is in use (a running program) is renamed to its
//   backup first and the new file moved in right after. Both can leave the
//   destination missing when they are cut short; a note written before them
//   lets the next start put it back (troca.h, reparaTroca);
// - POSIX: the backup is a hard link of the old file (a copy where links are
//   not possible), then `novo` is renamed over `destino` and the folder
//   synced.
// A backup that cannot be made does not stop the replacement (*semBackup is
// set then). False, with the reason in *erro, when the new file could not be
// put in place; the old file is then back at `destino`, or, when even that
// move failed, *erro says where the old and the new file were left. True
// when the new file is at `destino`; *erro then holds a warning when the
// folder could not be synced after the rename (the new name may not survive
// a power cut, but undoing the replacement would not make that better).
bool substituiArquivo(const QString& novo, const QString& destino, const QString& backup,
                      QString* erro = nullptr, bool* semBackup = nullptr,
                      const std::function<void(EtapaTroca)>& aCadaEtapa = {});

// The permissions a downloaded file gets before it takes the place of
// `destino`: an existing destination's own; for a new file, readable by all
// and writable by its owner, and executable when its name ends in ".exe" (any
// case), so that a downloaded program can be started. Windows keeps its
// attributes through the replacement, so there it does nothing.
void defineModoDoNovo(const QString& novo, const QString& destino);

#ifndef _WIN32
// Tests make every folder sync fail with this error number (errno); 0 gives
// the real syncs back.
void defineFalhaDePastaParaTeste(int codigoErro);
#endif

} // namespace tavik::plataforma
