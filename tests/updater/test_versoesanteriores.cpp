// Putting back a build that Tranzel kept: which backups belong to which
// program, the restore and its undo, what refuses a restore, a running
// program, and a process killed at each step of the replacement.
#include "arquivos.h"
#include "core/estadonovarel.h"
#include "core/versoesanteriores.h"
#include "funcoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::teste;

namespace {

// A module folder as Tranzel leaves it after some updates.
class PastaDeModulos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        gravaExecutavel(caminho("Caixa.exe"), {1, 0, 0, 6});
        gravaExecutavel(caminho("Caixa_bkp20261210080000.exe"), {1, 0, 0, 4});
        gravaExecutavel(caminho("Caixa_bkp20261212093533.exe"), {1, 0, 0, 5});
        gravaExecutavel(caminho("CaixaRapido.exe"), {3, 0, 0, 1});
        gravaExecutavel(caminho("CaixaRapido_bkp20261213000000.exe"), {3, 0, 0, 0});
    }
    QString caminho(const QString& nome) const { return pasta.filePath(nome); }
    ProgramaRestauravel caixa() const { return {QStringLiteral("Caixa"), caminho("Caixa.exe")}; }
    QStringList nomes() const { return QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden); }
    VersoesDoPrograma versoesDoCaixa() const {
        const QList<VersoesDoPrograma> l = listaVersoes({caixa()});
        return l.isEmpty() ? VersoesDoPrograma{} : l.first();
    }
    QStringList backupsDoCaixa() const {
        QStringList r;
        for (const VersaoGuardada& b : versoesDoCaixa().backups)
            r << b.nome + QLatin1Char('=') + b.versao;
        return r;
    }

    QTemporaryDir pasta;
    const QDateTime agora{QDate(2026, 12, 13), QTime(10, 15, 0)};
};

} // namespace

// Only a program's own backups, newest first, each with the version of its
// own resource, the moment of its name and its size; a program with neither
// a file nor a backup is not offered.
TEST_F(PastaDeModulos, EachProgramListsItsOwnBackupsNewestFirst) {
    gravaArquivo(caminho("Caixa_bkp20261212093533_2.exe"), "");
    gravaArquivo(caminho("Caixa_bkp20261211000000.png"), "logo");
    gravaArquivo(caminho("caixa_bkp20261213000000.exe"), "outro arquivo");
    gravaArquivo(caminho("Caixa_bkp2026121300.exe"), "carimbo curto");
    gravaExecutavel(caminho("Estoque_bkp20261101120000.exe"), {2, 0, 0, 0});

    const QList<VersoesDoPrograma> lista =
        listaVersoes({caixa(),
                      {QStringLiteral("CaixaRapido"), caminho("CaixaRapido.exe")},
                      {QStringLiteral("Estoque"), caminho("Estoque.exe")},
                      {QStringLiteral("Fiscal"), caminho("Fiscal.exe")}});
    ASSERT_EQ(lista.size(), 3);

    const struct {
        const char* modulo;
        bool instalado;
        const char* versao;
        QStringList backups; // name=version, newest first
    } esperado[] = {
        {"Caixa",
         true,
         "1.0.0.6",
         {"Caixa_bkp20261212093533_2.exe=", "Caixa_bkp20261212093533.exe=1.0.0.5",
          "Caixa_bkp20261210080000.exe=1.0.0.4"}},
        {"CaixaRapido", true, "3.0.0.1", {"CaixaRapido_bkp20261213000000.exe=3.0.0.0"}},
        {"Estoque", false, "", {"Estoque_bkp20261101120000.exe=2.0.0.0"}},
    };
    for (int i = 0; i < 3; ++i) {
        const VersoesDoPrograma& v = lista[i];
        SCOPED_TRACE(esperado[i].modulo);
        EXPECT_EQ(v.programa.modulo, QString::fromLatin1(esperado[i].modulo));
        EXPECT_EQ(v.instalado, esperado[i].instalado);
        EXPECT_EQ(v.versao, QString::fromLatin1(esperado[i].versao));
        EXPECT_EQ(v.data.isValid(), esperado[i].instalado);
        EXPECT_EQ(v.tamanho, QFileInfo(caminho(v.programa.modulo + ".exe")).size());
        QStringList backups;
        for (const VersaoGuardada& b : v.backups) {
            backups << b.nome + QLatin1Char('=') + b.versao;
            EXPECT_EQ(b.tamanho, QFileInfo(b.caminho).size()) << b.nome.toStdString();
            EXPECT_EQ(QFileInfo(b.caminho).fileName(), b.nome);
        }
        EXPECT_EQ(backups, esperado[i].backups);
    }
    EXPECT_EQ(lista[0].backups[1].data, QDateTime(QDate(2026, 12, 12), QTime(9, 35, 33)));
    EXPECT_EQ(lista[0].backups[0].tamanho, 0);
    EXPECT_GT(lista[0].backups[1].tamanho, 0);
}

// The modules of the last search come first, then the script runner; a
// file named twice is offered once.
TEST(ProgramasRestauraveis, TheSearchsModulesThenTheScriptRunner) {
    EstadoNovarel estado;
    estado.IBEScriptExe = QStringLiteral("/t/IBExpert/IBEScript.exe");
    estado.modulosBuscados = {
        {QStringLiteral("Caixa"), QStringLiteral("/t/Sistemas/Caixa.exe")},
        {QStringLiteral("Estoque"), QStringLiteral("/t/Sistemas/Estoque.exe")},
        {QStringLiteral("Caixa"), QStringLiteral("/t/Sistemas/Caixa.exe")}};
    QStringList nomes;
    for (const ProgramaRestauravel& p : programasRestauraveis(estado))
        nomes << p.modulo + QLatin1Char('|') + p.arquivo;
    EXPECT_EQ(nomes, QStringList({"Caixa|/t/Sistemas/Caixa.exe", "Estoque|/t/Sistemas/Estoque.exe",
                                  "IBEScript|/t/IBExpert/IBEScript.exe"}));
}

// A restore puts the chosen build in place and keeps the replaced one as the
// newest backup, named as Tranzel names them; restoring that one undoes it.
// Every build that was there is still there, once.
TEST_F(PastaDeModulos, ARestoreKeepsTheReplacedBuildAndCanBeUndone) {
    const QByteArray b6 = leBytes(caminho("Caixa.exe"));
    const QByteArray b5 = leBytes(caminho("Caixa_bkp20261212093533.exe"));
    const QByteArray b4 = leBytes(caminho("Caixa_bkp20261210080000.exe"));

    const struct {
        const char* escolhido;
        int minutos; // the clock, after `agora`
        const char* deixada;
        const char* restaurada;
        const char* backupFeito;
        QStringList backupsDepois;
    } passos[] = {
        {"Caixa_bkp20261212093533.exe",
         0,
         "1.0.0.6",
         "1.0.0.5",
         "Caixa_bkp20261213101500.exe",
         {"Caixa_bkp20261213101500.exe=1.0.0.6", "Caixa_bkp20261210080000.exe=1.0.0.4"}},
        // The undo: the newest backup is the build just replaced.
        {"Caixa_bkp20261213101500.exe",
         1,
         "1.0.0.5",
         "1.0.0.6",
         "Caixa_bkp20261213101600.exe",
         {"Caixa_bkp20261213101600.exe=1.0.0.5", "Caixa_bkp20261210080000.exe=1.0.0.4"}},
        // Further back, in the same second as another restore.
        {"Caixa_bkp20261210080000.exe",
         1,
         "1.0.0.6",
         "1.0.0.4",
         "Caixa_bkp20261213101600_2.exe",
         {"Caixa_bkp20261213101600_2.exe=1.0.0.6", "Caixa_bkp20261213101600.exe=1.0.0.5"}},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.escolhido);
        RestauracaoVersao r;
        r.relogio = [&] { return agora.addSecs(60 * p.minutos); };
        const RestauracaoVersao::Resultado feito =
            r.restaura(caixa(), QString::fromLatin1(p.escolhido));
        ASSERT_TRUE(feito.restaurado) << feito.motivo.toStdString();
        EXPECT_EQ(feito.motivo, QString());
        EXPECT_EQ(feito.versaoDeixada, QString::fromLatin1(p.deixada));
        EXPECT_EQ(feito.versaoRestaurada, QString::fromLatin1(p.restaurada));
        EXPECT_EQ(feito.backupDoSubstituido, QString::fromLatin1(p.backupFeito));
        EXPECT_EQ(versoesDoCaixa().versao, QString::fromLatin1(p.restaurada));
        EXPECT_EQ(backupsDoCaixa(), p.backupsDepois);
    }
    // Each build is whole, once; the other module is untouched.
    QList<QByteArray> conteudos;
    for (const QString& nome : nomes())
        if (nome.startsWith(QLatin1String("Caixa.")) || nome.startsWith(QLatin1String("Caixa_")))
            conteudos << leBytes(caminho(nome));
    ASSERT_EQ(conteudos.size(), 3);
    EXPECT_EQ(conteudos.count(b4) + conteudos.count(b5) + conteudos.count(b6), 3);
    EXPECT_EQ(leBytes(caminho("Caixa.exe")), b4);
    EXPECT_EQ(VersaoArquivo(caminho("CaixaRapido.exe")), QStringLiteral("3.0.0.1"));
    EXPECT_EQ(historicoRestauracao(
                  QStringLiteral("Caixa"),
                  {true, {}, {}, QStringLiteral("1.0.0.6"), QStringLiteral("1.0.0.4"), {}},
                  QStringLiteral("MUVO")),
              QStringLiteral("RESTAUROU VERSAO ANTERIOR: Caixa de 1.0.0.6 para 1.0.0.4, operador "
                             "MUVO"));
}

// What refuses a restore says why, and nothing in the folder changes.
TEST_F(PastaDeModulos, ABadChoiceChangesNothingAndSaysWhy) {
    gravaArquivo(caminho("Caixa_bkp20261211000000.exe"), "");
    gravaExecutavelSemVersao(caminho("Caixa_bkp20261211120000.exe"));
    QDir().mkpath(caminho("sub"));
    gravaExecutavel(caminho("sub/Caixa_bkp20261211130000.exe"), {1, 0, 0, 1});

    // Windows refuses to replace or rename a program that is running.
    const RestauracaoVersao::Substituicao emUso =
        [](const QString&, const QString&, const QString&, QString* erro, bool*,
           const std::function<void(plataforma::EtapaTroca)>&) {
            *erro = QStringLiteral("O arquivo já está sendo usado por outro processo.");
            return false;
        };
    // The kept build goes (another program cleans the folder) after it was
    // checked, while the platform's replacement runs.
    const RestauracaoVersao::Substituicao someNoMeio =
        [](const QString& novo, const QString& destino, const QString& backup, QString* erro,
           bool* semBackup, const std::function<void(plataforma::EtapaTroca)>& etapa) {
            return plataforma::substituiArquivo(novo, destino, backup, erro, semBackup,
                                                [&](plataforma::EtapaTroca e) {
                                                    if (e == plataforma::EtapaTroca::AntesDaTroca)
                                                        QFile::remove(novo);
                                                    if (etapa)
                                                        etapa(e);
                                                });
        };
    enum class Troca { Real, EmUso, SomeNoMeio };
    const struct {
        const char* backup;
        Troca troca;
        const char* motivo;
    } casos[] = {
        {"Caixa_bkp20261201000000.exe", Troca::Real,
         "O backup Caixa_bkp20261201000000.exe não existe mais. Nada foi alterado."},
        {"Caixa_bkp20261211000000.exe", Troca::Real,
         "O backup Caixa_bkp20261211000000.exe está vazio (0 bytes): não é um programa "
         "completo. Nada foi alterado."},
        {"Caixa_bkp20261211120000.exe", Troca::Real,
         "O backup Caixa_bkp20261211120000.exe não tem registro de versão: não é um programa "
         "completo. Nada foi alterado."},
        {"CaixaRapido_bkp20261213000000.exe", Troca::Real,
         "CaixaRapido_bkp20261213000000.exe não é um backup do Caixa. Nada foi alterado."},
        {"sub/Caixa_bkp20261211130000.exe", Troca::Real,
         "sub/Caixa_bkp20261211130000.exe não é um backup do Caixa. Nada foi alterado."},
        {"../Caixa_bkp20261212093533.exe", Troca::Real,
         "../Caixa_bkp20261212093533.exe não é um backup do Caixa. Nada foi alterado."},
        {"Caixa_bkp20261212093533.exe", Troca::EmUso, "Feche o Caixa e tente novamente."},
        {"Caixa_bkp20261212093533.exe", Troca::SomeNoMeio,
         "O backup Caixa_bkp20261212093533.exe não existe mais. Nada foi alterado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.backup);
        QStringList antes = nomes();
        const QByteArray instalado = leBytes(caminho("Caixa.exe"));
        RestauracaoVersao r;
        r.relogio = [&] { return agora; };
        if (c.troca == Troca::EmUso)
            r.substitui = emUso;
        if (c.troca == Troca::SomeNoMeio) {
            r.substitui = someNoMeio;
            antes.removeOne(QString::fromUtf8(c.backup));
        }
        const RestauracaoVersao::Resultado feito = r.restaura(caixa(), QString::fromUtf8(c.backup));
        EXPECT_FALSE(feito.restaurado);
        EXPECT_EQ(feito.motivo, QString::fromUtf8(c.motivo));
        EXPECT_EQ(nomes().join(QLatin1Char(' ')), antes.join(QLatin1Char(' ')));
        EXPECT_EQ(leBytes(caminho("Caixa.exe")), instalado);
    }
}

// A module folder the operator's account cannot write (the test runs as
// root, so the check runs in a child that gives root up).
TEST_F(PastaDeModulos, AFolderThatCannotBeWrittenChangesNothing) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(QFile::setPermissions(pasta.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
    const QStringList antes = nomes();
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            const RestauracaoVersao::Resultado feito = RestauracaoVersao().restaura(
                caixa(), QStringLiteral("Caixa_bkp20261212093533.exe"));
            const QString esperado =
                QStringLiteral("Não é possível gravar na pasta %1. Nada foi alterado.")
                    .arg(QDir::toNativeSeparators(pasta.path()));
            std::fprintf(stderr, "%s\n", qPrintable(feito.motivo));
            ::_exit(!feito.restaurado && feito.motivo == esperado ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    QFile::setPermissions(pasta.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(nomes().join(QLatin1Char(' ')), antes.join(QLatin1Char(' ')));
    EXPECT_EQ(VersaoArquivo(caminho("Caixa.exe")), QStringLiteral("1.0.0.6"));
}

// On POSIX a running program is replaced as Tranzel replaces it: the
// process goes on with the build it started from, the file is the restored
// build, and the running build is kept as the newest backup.
TEST_F(PastaDeModulos, ARunningProgramIsReplacedAndKeepsRunning) {
    const QString programa = caminho("Caixa.exe");
    QFile::remove(programa);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), programa));
    const QByteArray emExecucao = leBytes(programa);
    QProcess caixaRodando;
    caixaRodando.start(programa, {QStringLiteral("30")});
    ASSERT_TRUE(caixaRodando.waitForStarted(5000));

    RestauracaoVersao r;
    r.relogio = [&] { return agora; };
    const RestauracaoVersao::Resultado feito =
        r.restaura(caixa(), QStringLiteral("Caixa_bkp20261212093533.exe"));
    EXPECT_TRUE(feito.restaurado) << feito.motivo.toStdString();
    EXPECT_EQ(caixaRodando.state(), QProcess::Running);
    EXPECT_EQ(VersaoArquivo(programa), QStringLiteral("1.0.0.5"));
    EXPECT_EQ(leBytes(caminho("Caixa_bkp20261213101500.exe")), emExecucao);
    caixaRodando.kill();
    caixaRodando.waitForFinished(5000);
}

namespace {

class ParadaNaRestauracao : public PastaDeModulos,
                            public ::testing::WithParamInterface<plataforma::EtapaTroca> {};

const char* nomeEtapa(plataforma::EtapaTroca e) {
    switch (e) {
    case plataforma::EtapaTroca::BackupFeito:
        return "BackupFeito";
    case plataforma::EtapaTroca::AntesDaTroca:
        return "AntesDaTroca";
    case plataforma::EtapaTroca::DepoisDaTroca:
        return "DepoisDaTroca";
    }
    return "?";
}

} // namespace

// The process is killed (SIGKILL, nothing runs after it) at each step of the
// restore: the program's file is then one whole build, old or restored, and
// no build is lost: each is the program or one of its backups.
TEST_P(ParadaNaRestauracao, TheProgramIsAlwaysOneWholeBuild) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const QByteArray b6 = leBytes(caminho("Caixa.exe"));
    const QByteArray b5 = leBytes(caminho("Caixa_bkp20261212093533.exe"));
    const plataforma::EtapaTroca alvo = GetParam();
    EXPECT_EXIT(
        {
            RestauracaoVersao r;
            r.aCadaEtapa = [alvo](plataforma::EtapaTroca etapa) {
                if (etapa == alvo)
                    ::raise(SIGKILL);
            };
            r.restaura(caixa(), QStringLiteral("Caixa_bkp20261212093533.exe"));
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    const QByteArray instalado = leBytes(caminho("Caixa.exe"));
    EXPECT_EQ(instalado, alvo == plataforma::EtapaTroca::DepoisDaTroca ? b5 : b6);
    QStringList guardadas;
    for (const VersaoGuardada& b : versoesDoCaixa().backups)
        guardadas << b.versao;
    EXPECT_TRUE(instalado == b6 ? guardadas.contains(QStringLiteral("1.0.0.5"))
                                : guardadas.contains(QStringLiteral("1.0.0.6")))
        << guardadas.join(' ').toStdString();
    for (const QString& nome : nomes())
        EXPECT_FALSE(nome.startsWith(QLatin1Char('.'))) << "left behind: " << nome.toStdString();

    // The restore can be made again from there and ends with the chosen build.
    const QList<VersaoGuardada> backups = versoesDoCaixa().backups;
    for (const VersaoGuardada& b : backups)
        if (b.versao == QLatin1String("1.0.0.5") && instalado == b6) {
            RestauracaoVersao r;
            EXPECT_TRUE(r.restaura(caixa(), b.nome).restaurado);
            EXPECT_EQ(leBytes(caminho("Caixa.exe")), b5);
        }
}

INSTANTIATE_TEST_SUITE_P(Etapas, ParadaNaRestauracao,
                         ::testing::Values(plataforma::EtapaTroca::BackupFeito,
                                           plataforma::EtapaTroca::AntesDaTroca,
                                           plataforma::EtapaTroca::DepoisDaTroca),
                         [](const auto& info) { return std::string(nomeEtapa(info.param)); });
