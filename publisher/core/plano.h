#pragma once

#include "indice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavik::publica {

class Acervo;
class Assinador;

// One file to put on the server under its final name, from a local file.
struct Envio {
    QString nome;
    QString local;
    qint64 tamanho = 0;
};

enum class EstadoArquivo { Novo, Alterado, Igual, Mantido };

struct ArquivoDoPlano {
    EstadoArquivo estado = EstadoArquivo::Igual;
    ArquivoPublicado entrada; // as the new index lists it
    QString shaAnterior;      // the version the old index listed, if any
    QString versao;           // the executable's file version, if any
    // Old versions that history asked for but the archive does not hold.
    QStringList basesAusentes;
};

// What one publication changes: the new index, what to send, and what the
// old index offered that the new one no longer does.
struct PlanoPublicacao {
    std::optional<IndicePublicacao> anterior;
    IndicePublicacao novo;
    std::vector<ArquivoDoPlano> arquivos;
    std::vector<Envio> envios; // files, signatures, ".zst", patches
    QStringList obsoletos;
    // Where signatures, ".zst" files and patches wait for their upload, so
    // that a release of large modules is not held in memory; removed with
    // the last copy of the plan.
    std::shared_ptr<QTemporaryDir> preparo;

    // Writes the bytes into the waiting folder; the upload that sends them.
    Envio prepara(const QString& nome, const QByteArray& dados);

    const ArquivoDoPlano* arquivo(const QString& nome) const;
    bool mudou(const QString& nome) const;
};

struct EntradaPlano {
    QString pastaRelease;
    std::optional<IndicePublicacao> anterior;
    qint64 sequencia = 1;
    QDateTime data;
    int historico = 5;
    // Fetches the file as the server has it now, for a file the old index
    // does not list (a folder published before there was an index):
    // nothing when the server has none.
    std::function<std::optional<QByteArray>(const QString&)> baixaAtual;
};

// The files of a release folder: its regular files, by name; throws
// ErroPublicacao on a name that cannot be published, two names that differ
// in case only, or an empty folder.
QStringList ArquivosDaRelease(const QString& pasta);

// Builds the publication: each changed file whole, signed, compressed, and
// a patch from each of the last `historico` versions the archive holds
// (checked: applied to its base it gives the new file back). New versions
// go into the archive.
PlanoPublicacao Planeja(const EntradaPlano& entrada, Acervo& acervo, const Assinador& assinador);

// The bytes that a shop holding the files of `origem` moves to reach
// `novo`: nothing for a file it holds already, the patch from its version
// when one is offered, otherwise the ".zst". Without origem: every ".zst".
struct Custo {
    qint64 bytes = 0;
    int porDiferenca = 0;
    int compactados = 0;
};
Custo CustoParaChegar(const IndicePublicacao& novo, const IndicePublicacao* origem);

} // namespace tavik::publica
