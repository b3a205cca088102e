// The repair at the start of a run: a replacement that a kill or a power cut
// left half done in the folder of a waiting package's destination is
// finished before anything goes over the network, and the log says so.
#include "execucao_avulsa.h"

#include "platform/troca.h"
#include "trocasinterrompidas.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::teste;

namespace {

const QByteArray Velho("programa antigo");
const QByteArray Novo("programa novo");

std::filesystem::path fs(const QString& caminho) {
    return std::filesystem::path(QFile::encodeName(caminho).toStdString());
}

// A package of the shop, whose server is never reached here.
struct Loja {
    ExecucaoAvulsa e;
    QTemporaryDir sistemas;
    QString destino = sistemas.filePath(QStringLiteral("Caixa.exe"));
    QString parcial = caminhoParcial(destino);
    QString backup = sistemas.filePath(QStringLiteral("Caixa_bkp20251210143005.exe"));

    Loja() {
        ServidorFtp longe;
        longe.host = QStringLiteral("127.0.0.1:1");
        e.pacote({{"Caixa", "/www/arquivos/atualizacao/Caixa.exe", destino, "DOWNLOAD"}}, longe);
    }
    // The old program moved to its backup name, the complete new one beside
    // it with its description, and the note: the moment the power failed.
    void semDestino() {
        gravaArquivo(parcial, Novo);
        gravaArquivo(caminhoInfoParcial(destino), "confirmado=13\n");
        gravaArquivo(backup, Velho);
        ASSERT_TRUE(plataforma::gravaNotaDaTroca(fs(destino), fs(parcial), fs(backup)));
    }
    QStringList arquivos() const {
        return QDir(sistemas.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST(TrocasInterrompidas, TheDestinationIsFinishedAndTheLogSaysWhereTheOldOneIs) {
    Loja loja;
    loja.semDestino();
    ReparaTrocasInterrompidas(loja.e.t);
    EXPECT_EQ(leArquivo(loja.destino), Novo);
    EXPECT_EQ(leArquivo(loja.backup), Velho);
    EXPECT_EQ(loja.arquivos(), (QStringList{"Caixa.exe", "Caixa_bkp20251210143005.exe"}))
        << "no note, part or description is left";
    const QStringList log = loja.e.painel.textos();
    EXPECT_TRUE(log.filter(QStringLiteral("Troca interrompida concluída: [") + loja.destino +
                           QStringLiteral("] recebeu o arquivo novo; o anterior está em [") +
                           loja.backup + QStringLiteral("]"))
                    .size() == 1)
        << log.join('\n').toStdString();
    EXPECT_FALSE(loja.e.t.LogObrigatorio);
}

// Nothing of the replacement is left to put back: the log says where each
// file was looked for and is kept whatever salvarlog says.
TEST(TrocasInterrompidas, ADestinationThatStaysMissingKeepsTheLog) {
    Loja loja;
    ASSERT_TRUE(plataforma::gravaNotaDaTroca(fs(loja.destino), fs(loja.parcial), fs(loja.backup)));
    ReparaTrocasInterrompidas(loja.e.t);
    const QString log = loja.e.painel.textos().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Troca interrompida não reparada: [") + loja.destino +
                             QStringLiteral("] não existe; o arquivo novo [") + loja.parcial +
                             QStringLiteral("] não foi encontrado; o anterior [") + loja.backup +
                             QStringLiteral("] não foi encontrado")))
        << log.toStdString();
    EXPECT_TRUE(loja.e.t.LogObrigatorio);
}

// Without a package naming the folder, or without a package folder, nothing
// is searched or touched.
TEST(TrocasInterrompidas, OnlyTheFoldersOfWaitingPackagesAreSearched) {
    Loja loja;
    loja.semDestino();
    ASSERT_TRUE(QFile::remove(loja.e.t.PathPacotes + QStringLiteral("/p.ini")));
    ReparaTrocasInterrompidas(loja.e.t);
    loja.e.t.PathPacotes.clear();
    ReparaTrocasInterrompidas(loja.e.t);
    EXPECT_FALSE(QFile::exists(loja.destino));
    EXPECT_TRUE(loja.e.painel.textos().isEmpty());
}
