#pragma once

#include "linhaatualizacao.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tavik::novarel {

class EstadoNovarel;

// One script of the vendor's catalogue (cdSQL). Texts are cut to the
// widths of the catalogue's fields when stored.
struct LinhaScript {
    QString tipo;      // 15
    QString script;    // 30: the file name on the FTP server
    QString descricao; // 50

    static LinhaScript de(const QString& tipo, const QString& script, const QString& descricao);
};

// The active scripts of the vendor registry, in the registry's order,
// between ConectaOnline and DesconectaOnline. Errors of the registry reach
// the caller (the connections are closed again first).
std::vector<LinhaScript> CarregaCatalogo();

// The counter of the catalogue and of an import: "Total de registro(s): n".
QString textoContadorCatalogo(int registros);

// The update row that downloads a catalogue script into DB_script.sql
// beside Novarel, ticked, for the database upgrade to run.
LinhaAtualizacao linhaDeImportacao(const QString& script, const EstadoNovarel& estado,
                                   const QDateTime& agora);

// Replaces every row of the list, ticked or not, with the import row.
void ImportaScript(EstadoNovarel& estado, const QString& script, const QDateTime& agora);

} // namespace tavik::novarel
