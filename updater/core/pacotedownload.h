#pragma once

#include "conexaopacote.h"
#include "linhaatualizacao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavik::novarel {

class TabelaAtualizacao;

// Where every published file lives on the vendor's FTP server.
inline const QString kPastaRemota = QStringLiteral("/www/arquivos/atualizacao/");

// What follows the last "\", "/" or ":" of a path text.
QString parteNomeArquivo(const QString& caminho);

// The remote path ("origem") from which a row is fetched; nothing for a
// logo row whose name is not one of the three logos (the key is then left
// out of its section).
std::optional<QString> origemDaLinha(const LinhaAtualizacao& linha);

// A package file that could not be written.
class ErroPacote : public std::runtime_error {
public:
    explicit ErroPacote(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
};

// A row written into the package whose download feeds the database upgrade.
struct ArquivoDeScript {
    QString secao;   // its section, as the return file names it again
    QString arquivo; // its destination, in the system's path form
};

struct ResultadoPacote {
    int secoes = 0;    // rows written
    QStringList nomes; // their sections, in order
    std::vector<ArquivoDeScript> scripts;
    // Native paths of the local files of the logo rows, which go before the
    // agent fetches them again (ApagaLogos).
    QStringList logos;
};

// Writes the rows that the table shows (the ticked ones, while it is
// filtered) into the package file, in table order, then the connection
// section. A package left over from an earlier request is merged into, not
// replaced: its sections travel with the new ones. The package is written
// whole beside the real one and takes its place only once every row went
// in, so a row that cannot be written (a name no section can hold) leaves
// the folder as it was; ErroPacote then names the row. `aCadaLinha` runs
// after every row (the window keeps itself alive there). Deletes nothing.
ResultadoPacote GravaPacote(const QString& caminhoNativo, TabelaAtualizacao& tabela,
                            const ConexaoPacote& conexao,
                            const std::function<void()>& aCadaLinha = {});

// Deletes the local file of every logo row written into a package, so that
// a failed download leaves no stale logo in place.
void ApagaLogos(const ResultadoPacote& pacote);

} // namespace tavik::novarel
