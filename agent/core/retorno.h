#pragma once

#include "tabelas.h"

#include <QString>

namespace tavik::agente {

// The return file of a package: return folder + "\RETORNO" + package name +
// ".ini" (with "/" for a native folder).
QString caminhoRetorno(const QString& pathRetorno, const QString& nomePacote);

// Writes one key "status" per file entry, in the section named by its
// chave, merged into a return file of the same name that an earlier
// package left there. The updater reads the file as soon as it exists, so
// the new contents are made under another name in the same folder and
// renamed into place: the file appears whole or not at all. With no file
// entries nothing is written. Throws ErroAgente on failure (the return file
// is then left as it was).
void GravaRetorno(const QString& caminhoNativo, const TabelaArquivos& arquivos);

} // namespace tavik::agente
