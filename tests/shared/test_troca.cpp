// The start-up repair of a replacement that a kill or a power cut
// interrupted, on every state its leftovers can be in: the destination
// comes back whole, old or new, and the repair says what it did or where
// the files were left.
#include "platform/troca.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::plataforma;
using Resultado = TrocaReparada::Resultado;

namespace {

const QByteArray Velho("programa antigo");
const QByteArray Novo("programa novo, maior que o antigo");
const QByteArray Ausente("(ausente)");

QByteArray le(const QString& caminho) {
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : Ausente;
}

void grava(const QString& caminho, const QByteArray& conteudo) {
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.write(conteudo);
}

std::filesystem::path fs(const QString& caminho) {
    return std::filesystem::path(QFile::encodeName(caminho).toStdString());
}

// What is in the folder when the program starts again, and what the repair
// must leave there.
struct Estado {
    const char* nome;
    QByteArray destino, novo, backup; // Ausente: no such file
    Resultado resultado;
    QByteArray destinoDepois, novoDepois, backupDepois;
    bool notaFica;
};

void PrintTo(const Estado& e, std::ostream* saida) {
    *saida << e.nome;
}

class Reparo : public ::testing::TestWithParam<Estado> {
protected:
    QTemporaryDir tmp;
    // Blanks and accents, as in a shop's folders.
    QString pasta() const { return tmp.filePath(QStringLiteral("Sistemas Ação")); }
    QString destino() const { return pasta() + "/Caixa.exe"; }
    QString novo() const { return pasta() + "/Caixa.exe.tranzel.parcial"; }
    QString backup() const { return pasta() + "/Caixa_bkp20251210143005.exe"; }
    QString nota() const { return pasta() + "/Caixa.exe.tranzel.troca"; }
    void poe(const QString& caminho, const QByteArray& conteudo) {
        if (conteudo != Ausente)
            grava(caminho, conteudo);
    }
};

} // namespace

TEST_P(Reparo, LeavesTheDestinationWholeAndSaysWhatItDid) {
    const Estado& e = GetParam();
    ASSERT_TRUE(QDir().mkpath(pasta()));
    poe(destino(), e.destino);
    poe(novo(), e.novo);
    poe(backup(), e.backup);
    std::string erro;
    ASSERT_TRUE(gravaNotaDaTroca(fs(destino()), fs(novo()), fs(backup()), &erro)) << erro;

    const std::vector<TrocaReparada> feitas = reparaTrocasNaPasta(fs(pasta()));
    ASSERT_EQ(feitas.size(), 1u);
    const TrocaReparada& r = feitas[0];
    EXPECT_EQ(r.destino, fs(destino()));
    EXPECT_EQ(r.resultado, e.resultado) << r.relato;
    EXPECT_EQ(le(destino()), e.destinoDepois);
    EXPECT_EQ(le(novo()), e.novoDepois);
    EXPECT_EQ(le(backup()), e.backupDepois);
    EXPECT_EQ(QFile::exists(nota()), e.notaFica);
    EXPECT_EQ(r.relato.empty(), e.resultado == Resultado::JaInteira) << r.relato;
    if (!r.relato.empty()) {
        EXPECT_NE(r.relato.find(utf8(fs(destino()))), std::string::npos) << r.relato;
    }
}

INSTANTIATE_TEST_SUITE_P(Estados, Reparo,
                         ::testing::Values(
                             // Killed after the note, before any move.
                             Estado{"NadaMovido", Velho, Novo, Ausente, Resultado::JaInteira, Velho,
                                    Novo, Ausente, false},
                             // POSIX, killed after the backup link: the old file is whole in both.
                             Estado{"BackupLigado", Velho, Novo, Velho, Resultado::JaInteira, Velho,
                                    Novo, Velho, false},
                             // Killed after the new file moved in.
                             Estado{"TrocaFeita", Novo, Ausente, Velho, Resultado::JaInteira, Novo,
                                    Ausente, Velho, false},
                             // The gap: the old file under its backup name, no destination.
                             Estado{"SemDestino", Ausente, Novo, Velho, Resultado::Concluida, Novo,
                                    Ausente, Velho, false},
                             // The new file went missing: the old one comes back.
                             Estado{"SoOBackup", Ausente, Ausente, Velho, Resultado::Desfeita,
                                    Velho, Ausente, Ausente, false},
                             // Nothing left to put back: said, and the note stays.
                             Estado{"NadaRestou", Ausente, Ausente, Ausente, Resultado::Falhou,
                                    Ausente, Ausente, Ausente, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A note whose names point out of its folder is not one the program wrote:
// nothing is moved for it.
TEST(ReparoTroca, ANoteNamingAnotherFolderMovesNothing) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("Sistemas")));
    const QString destino = tmp.filePath("Sistemas/Caixa.exe");
    grava(tmp.filePath("fora.exe"), Novo);
    for (const QByteArray& nota :
         {QByteArray("novo=../fora.exe\nbackup=\n"), QByteArray("novo=/etc/passwd\nbackup=\n"),
          QByteArray("backup=../fora.exe\n"), QByteArray("lixo")}) {
        SCOPED_TRACE(nota.constData());
        grava(destino + ".tranzel.troca", nota);
        const std::optional<TrocaReparada> r = reparaTroca(fs(destino));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->resultado, Resultado::Falhou);
        EXPECT_FALSE(QFile::exists(destino));
        EXPECT_EQ(le(tmp.filePath("fora.exe")), Novo);
    }
}

// Only the notes of the folder count, each naming its own destination; a
// destination without a note is none of the repair's business.
TEST(ReparoTroca, EachNoteOfTheFolderRepairsItsOwnDestination) {
    QTemporaryDir tmp;
    const QString pasta = tmp.path();
    for (const QString& nome : {QStringLiteral("Caixa.exe"), QStringLiteral("logo caixa.png")}) {
        grava(pasta + "/" + nome + ".tranzel.parcial", Novo + nome.toUtf8());
        grava(pasta + "/antigo " + nome, Velho + nome.toUtf8());
        ASSERT_TRUE(gravaNotaDaTroca(fs(pasta + "/" + nome),
                                     fs(pasta + "/" + nome + ".tranzel.parcial"),
                                     fs(pasta + "/antigo " + nome)));
    }
    grava(pasta + "/Estoque.exe.tranzel.parcial", Novo);
    grava(pasta + "/Outro.exe.tranzel.trocas", "novo=Estoque.exe.tranzel.parcial\n");
    EXPECT_FALSE(reparaTroca(fs(pasta + "/Estoque.exe")));

    const std::vector<TrocaReparada> feitas = reparaTrocasNaPasta(fs(pasta));
    EXPECT_EQ(feitas.size(), 2u);
    for (const TrocaReparada& r : feitas)
        EXPECT_EQ(r.resultado, Resultado::Concluida) << r.relato;
    EXPECT_EQ(le(pasta + "/Caixa.exe"), Novo + "Caixa.exe");
    EXPECT_EQ(le(pasta + "/logo caixa.png"), Novo + "logo caixa.png");
    EXPECT_EQ(le(pasta + "/Estoque.exe.tranzel.parcial"), Novo);
    EXPECT_FALSE(QFile::exists(pasta + "/Estoque.exe"));
    EXPECT_TRUE(reparaTrocasNaPasta(fs(pasta)).empty());
}
