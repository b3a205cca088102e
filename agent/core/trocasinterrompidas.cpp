/*
 * Before the run's first transfer, this collects each distinct folder that the waiting packages'
 * DOWNLOAD entries write into, and asks the platform layer to finish or report any interrupted
 * replacement in those folders. For each result it removes the partial-download description of a
 * destination that went into place, marks the log as one to keep when a repair failed, and copies
 * the platform's report into the run's log. Paths cross between QString and std::filesystem
 * through the two helpers below.
 */
#include "trocasinterrompidas.h"

#include "pacote.h"
#include "parcial.h"
#include "platform/plataforma.h"
#include "platform/troca.h"
#include "transferencia.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace tavik::agente {

namespace {

// On Windows the path goes through UTF-16 wide strings, elsewhere through Qt's file-name encoding,
// so caminhoNativo turns the result back into the same QString.
std::filesystem::path caminhoDoSistema(const QString& nativo) {
#ifdef _WIN32
    return std::filesystem::path(nativo.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(nativo).toStdString());
#endif
}

QString caminhoNativo(const std::filesystem::path& caminho) {
#ifdef _WIN32
    return QString::fromStdWString(caminho.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(caminho.native()));
#endif
}

// The folders of the DOWNLOAD destinations of the waiting packages, each
// once. A package that cannot be read is the run's to report.
QStringList pastasDosDestinos(const QString& pathPacotes) {
    QStringList pastas;
    // The packages are read again here, independently of the run that later processes them.
    for (const QString& pacote : BuscaPacotes(pathPacotes)) {
        try {
            const ConteudoPacote conteudo = LePacote(plataforma::caminhoLocal(pacote));
            for (const RegistroArquivo& arquivo : conteudo.arquivos) {
                if (arquivo.acao != QLatin1String("DOWNLOAD") || arquivo.destino.isEmpty())
                    continue;
                const QString pasta =
                    QFileInfo(plataforma::caminhoLocal(arquivo.destino)).absolutePath();
                // The linear search keeps the folders in first-seen order, so two destinations in
                // one folder cause a single search of it.
                if (!pastas.contains(pasta))
                    pastas << pasta;
            }
        } catch (const std::exception&) {
        }
    }
    return pastas;
}

} // namespace

void ReparaTrocasInterrompidas(Transferencia& transferencia) {
    const QString pathPacotes = transferencia.PathPacotes;
    // With no package folder configured, or one that is not a directory, nothing is searched and
    // the run's log is left untouched.
    if (pathPacotes.isEmpty() || !QFileInfo(plataforma::caminhoLocal(pathPacotes)).isDir())
        return;
    using Resultado = plataforma::TrocaReparada::Resultado;
    for (const QString& pasta : pastasDosDestinos(pathPacotes)) {
        for (const plataforma::TrocaReparada& r :
             plataforma::reparaTrocasNaPasta(caminhoDoSistema(pasta))) {
            // The part went into place: its description has nothing left
            // to describe.
            if (r.resultado == Resultado::Concluida)
                QFile::remove(caminhoInfoParcial(caminhoNativo(r.destino)));
            if (r.resultado == Resultado::Falhou)
                transferencia.LogObrigatorio = true;
            // Results with an empty report add no blank line to the log.
            if (!r.relato.empty())
                transferencia.Log(QString::fromStdString(r.relato));
        }
    }
}

} // namespace tavik::agente
