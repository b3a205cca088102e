#pragma once

#include "tabelas.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavik::agente {

// The return file of a package: return folder + "\RETORNO" + package name +
// ".ini" (with "/" for a native folder).
QString caminhoRetorno(const QString& pathRetorno, const QString& nomePacote);

// A file entry whose name cannot be a section of the return file (empty,
// blanks only, a ']', a line break), and the name its status went under.
struct SecaoTrocada {
    QString chave;
    QString secao;
};

// The section name under which an entry's status goes: its chave when an
// INI file can hold it, otherwise the chave with each character that cannot
// stand in a section name made "_" ("arquivo" + the entry's position when
// nothing is left), followed by "_2", "_3"... while the name is taken by
// another section (ocupado answers that, without regard to case).
QString SecaoRetorno(const QString& chave, int posicao,
                     const std::function<bool(const QString&)>& ocupado);

// Writes one key "status" per file entry, in the section named by its
// chave (or SecaoRetorno's replacement), and beside the status of a failed
// entry a key "mensagem" with its reason (made into a value the file reads
// back as written: ArquivoIni::valorLimpo), merged into a return file of the
// same name that an earlier package left there; an entry without a reason
// keeps no "mensagem" from that earlier file. The updater reads the file
// as soon as it exists, so the new contents are made under another name in
// the same folder, synced and renamed into place: the file appears whole or
// not at all. With no file entries nothing is written. Answers the entries
// written under a replacement name. Throws ErroAgente on failure (the return
// file is then left as it was).
QList<SecaoTrocada> GravaRetorno(const QString& caminhoNativo, const TabelaArquivos& arquivos);

} // namespace tavik::agente
