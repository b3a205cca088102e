// What a shop keeps when the power fails, the program is killed or the link
// drops in the middle of a download: the destination is always one whole
// file, nothing piles up beside it, and a broken download resumes where it
// stopped, byte for byte, against both of the sandbox's FTP servers.
#include "apoio_agente.h"
#include "execucao_avulsa.h"

#include "support/minisign.h"

#include "platform/gravacao.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::teste;

namespace {

constexpr qint64 Corte = 2560 * 1024; // where the relay drops the link
const QByteArray Velho("programa antigo");

// Files beside the destination that are neither it nor one of its backups.
QStringList sobras(const QString& pasta) {
    QStringList r;
    const QRegularExpression backup(QStringLiteral("^Grande_bkp\\d{14}(_\\d+)?\\.exe$"));
    for (const QString& nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden))
        if (nome != QLatin1String("Grande.exe") && !backup.match(nome).hasMatch())
            r << nome;
    return r;
}

QList<QByteArray> backups(const QString& pasta) {
    QList<QByteArray> r;
    for (const QString& nome : QDir(pasta).entryList({QStringLiteral("Grande_bkp*")}, QDir::Files))
        r << leArquivo(QDir(pasta).filePath(nome));
    return r;
}

// Grande.exe published on the sandbox's pyftpdlib server, and its
// destination, holding the old program, in a folder of its own.
struct GrandePublicado {
    ServidorFtp s = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    QString r;
    QTemporaryDir pasta;
    QString destino = pasta.filePath(QStringLiteral("Grande.exe"));
    QByteArray novo;

    GrandePublicado(const QString& teste, qsizetype tamanho, char semente)
        : novo(conteudoDeTeste(tamanho, semente)) {
        if (s.host.isEmpty())
            return; // the test fails on the missing server
        r = s.pastaRemota(teste);
        s.poe(r + "/Grande.exe", novo);
        gravaArquivo(destino, Velho);
    }
    ~GrandePublicado() {
        if (!r.isEmpty())
            QDir(s.local(r)).removeRecursively();
    }
    QList<QStringList> entrada() const {
        return {{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}};
    }
};

const char* nomeEtapa(EtapaDownload e) {
    switch (e) {
    case EtapaDownload::TemporarioCompleto:
        return "TemporarioCompleto";
    case EtapaDownload::BackupFeito:
        return "BackupFeito";
    case EtapaDownload::AntesDaTroca:
        return "AntesDaTroca";
    case EtapaDownload::DepoisDaTroca:
        return "DepoisDaTroca";
    }
    return "?";
}

struct Parada {
    EtapaDownload etapa;
    bool novoNoDestino; // what the destination holds after the kill
};

void PrintTo(const Parada& p, std::ostream* saida) {
    *saida << nomeEtapa(p.etapa);
}

class PontosDeParada : public ::testing::TestWithParam<Parada> {};

} // namespace

// The process is killed (SIGKILL, nothing runs after it) at each step of
// putting a complete download in place; the destination is then one whole
// file, old or new, and the next run ends "OK" with no leftovers.
TEST_P(PontosDeParada, TheDestinationIsAlwaysWholeAndTheNextRunEndsOk) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const GrandePublicado g(QStringLiteral("parada"), 2 * 1024 * 1024 + 17, 'n');
    ASSERT_FALSE(g.s.host.isEmpty());
    const QByteArray& novo = g.novo;
    const QString& destino = g.destino;
    const QTemporaryDir& pasta = g.pasta;

    ExecucaoAvulsa e;
    e.pacote(g.entrada(), g.s);
    const EtapaDownload alvo = GetParam().etapa;
    EXPECT_EXIT(
        {
            e.t.aCadaEtapa = [alvo](EtapaDownload etapa) {
                if (etapa == alvo)
                    ::raise(SIGKILL);
            };
            e.t.Processo();
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    EXPECT_EQ(leArquivo(destino), GetParam().novoNoDestino ? novo : Velho);
    EXPECT_TRUE(QFileInfo::exists(e.t.PathPacotes + "/p.ini")) << "the package was not answered";

    EXPECT_EQ(e.roda(), QStringLiteral("[Grande]\r\nstatus=OK\r\n"))
        << e.painel.textos().join('\n').toStdString();
    EXPECT_EQ(leArquivo(destino), novo);
    EXPECT_EQ(sobras(pasta.path()), QStringList());
    const QList<QByteArray> copias = backups(pasta.path());
    EXPECT_TRUE(copias.contains(Velho)) << "the old program is kept";
    for (const QByteArray& c : copias)
        EXPECT_TRUE(c == Velho || c == novo) << "a backup is a whole file";
    EXPECT_FALSE(QFileInfo::exists(e.t.PathPacotes + "/p.ini"));
    if (alvo == EtapaDownload::TemporarioCompleto) {
        // The complete part is put in place without fetching it again.
        EXPECT_TRUE(
            e.painel.textos().contains(QStringLiteral("Retomando download: Grande (2048 Kb)")))
            << e.painel.textos().join('\n').toStdString();
        EXPECT_EQ(e.t.FTP.BytesRecebidos, SobreposicaoRetomada)
            << "only the overlap that is compared";
    }
}

INSTANTIATE_TEST_SUITE_P(Etapas, PontosDeParada,
                         ::testing::Values(Parada{EtapaDownload::TemporarioCompleto, false},
                                           Parada{EtapaDownload::BackupFeito, false},
                                           Parada{EtapaDownload::AntesDaTroca, false},
                                           Parada{EtapaDownload::DepoisDaTroca, true}),
                         [](const auto& info) { return std::string(nomeEtapa(info.param.etapa)); });

namespace {

struct Servidor {
    const char* prefixo;
    const char* nome;
};

void PrintTo(const Servidor& s, std::ostream* saida) {
    *saida << s.nome;
}

class Retomada : public ::testing::TestWithParam<Servidor> {
protected:
    void SetUp() override {
        s = ServidorFtp::doSandbox(GetParam().prefixo, QString::fromUtf8(GetParam().nome));
        ASSERT_FALSE(s.host.isEmpty());
        r = s.pastaRemota(QStringLiteral("retomada"));
        destino = pasta.filePath(QStringLiteral("Grande.exe"));
        gravaArquivo(destino, Velho);
    }
    void TearDown() override { QDir(s.local(r)).removeRecursively(); }

    // The first run, whose link drops at Corte bytes: the file fails, the
    // old one stays, and what arrived is kept beside it.
    void primeiraExecucaoCortada(ExecucaoAvulsa& e, const ServidorFtp& peloRelay,
                                 const QByteArray& publicado) {
        EXPECT_EQ(e.executa({{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}}, peloRelay),
                  QStringLiteral("[Grande]\r\nstatus=ERROR\r\n"));
        EXPECT_EQ(leArquivo(destino), Velho);
        const QByteArray recebido = leArquivo(destino + ".tranzel.parcial");
        EXPECT_EQ(recebido.size(), Corte) << e.painel.textos().join('\n').toStdString();
        EXPECT_TRUE(publicado.startsWith(recebido));
        EXPECT_TRUE(QFileInfo::exists(destino + ".tranzel.info"));
    }

    ServidorFtp s;
    QString r;
    QTemporaryDir pasta;
    QString destino;
};

} // namespace

TEST_P(Retomada, ABrokenDownloadResumesByteIdentical) {
    const QByteArray publicado = conteudoDeTeste(6 * 1024 * 1024 + 123, 'r');
    s.poe(r + "/Grande.exe", publicado);
    RelayCorte relay(s, Corte);
    ASSERT_FALSE(relay.servidor().host.isEmpty());
    ExecucaoAvulsa e;
    primeiraExecucaoCortada(e, relay.servidor(), publicado);

    // The same package again, as the updater would send it.
    EXPECT_EQ(e.executa({{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}}, relay.servidor()),
              QStringLiteral("[Grande]\r\nstatus=OK\r\n"))
        << e.painel.textos().join('\n').toStdString();
    EXPECT_EQ(leArquivo(destino), publicado);
    EXPECT_TRUE(e.painel.textos().contains(QStringLiteral("Retomando download: Grande (2560 Kb)")))
        << e.painel.textos().join('\n').toStdString();
    EXPECT_EQ(e.t.FTP.BytesRecebidos, publicado.size() - Corte + SobreposicaoRetomada);
    EXPECT_EQ(e.painel.posicao, publicado.size()) << "the bar counts the whole file";
    EXPECT_EQ(sobras(pasta.path()), QStringList());
    EXPECT_EQ(backups(pasta.path()), QList<QByteArray>{Velho});
}

// A signed file resumes too, and the check covers the whole file: the part
// kept from the broken run counts, so a part changed on disk in between
// fails the check and nothing of it stays.
TEST_P(Retomada, ASignedDownloadResumesAndTheCheckCoversThePartKept) {
    QTemporaryDir chaves;
    const ParMinisign par = geraParMinisign(chaves.path(), QStringLiteral("v"));
    ASSERT_FALSE(par.publica.isEmpty());
    const QByteArray publicado = conteudoDeTeste(6 * 1024 * 1024 + 123, 'g');
    const QByteArray minisig = assinaMinisign(publicado, QStringLiteral("Grande.exe"), par);
    s.poe(r + "/Grande.exe", publicado);
    s.poe(r + "/Grande.exe.minisig", minisig);
    for (const bool mexida : {false, true}) {
        SCOPED_TRACE(mexida ? "the part changed on disk" : "the part as it came");
        gravaArquivo(destino, Velho);
        RelayCorte relay(s, Corte);
        ExecucaoAvulsa e;
        e.exigeAssinatura(par.publica);
        const QList<QStringList> entrada{{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}};
        ASSERT_EQ(e.executa(entrada, relay.servidor()),
                  QStringLiteral("[Grande]\r\nstatus=ERROR\r\n"));
        // The relay counts the signature's bytes too.
        const qint64 jaRecebido = Corte - minisig.size();
        ASSERT_EQ(QFileInfo(destino + ".tranzel.parcial").size(), jaRecebido);
        if (mexida) {
            QFile f(destino + ".tranzel.parcial");
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(1000));
            ASSERT_TRUE(f.putChar(char(publicado[1000] ^ 1)));
        }

        const QString status = e.executa(entrada, relay.servidor());
        const QStringList log = e.painel.textos();
        EXPECT_TRUE(log.contains(
            QStringLiteral("Retomando download: Grande (%1 Kb)").arg(jaRecebido / 1024)))
            << log.join('\n').toStdString();
        EXPECT_EQ(e.t.FTP.BytesRecebidos, publicado.size() - jaRecebido + SobreposicaoRetomada)
            << "only the rest is fetched";
        EXPECT_EQ(sobras(pasta.path()), QStringList());
        if (mexida) {
            EXPECT_EQ(status, QStringLiteral("[Grande]\r\nstatus=ERROR\r\n"));
            EXPECT_TRUE(log.contains(QStringLiteral("Assinatura inválida: Grande")))
                << log.join('\n').toStdString();
            EXPECT_EQ(leArquivo(destino), Velho);
        } else {
            EXPECT_EQ(status, QStringLiteral("[Grande]\r\nstatus=OK\r\n"))
                << log.join('\n').toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("Assinatura verificada: Grande")));
            EXPECT_EQ(leArquivo(destino), publicado);
        }
        for (const QString& nome :
             QDir(pasta.path()).entryList({QStringLiteral("Grande_bkp*")}, QDir::Files))
            QFile::remove(pasta.filePath(nome));
    }
}

// The part is of another file once the published one changed: the next run
// starts from the beginning. A rebuild published with the same size and time
// is told by the bytes before the resume point, which the resume asks for
// again.
TEST_P(Retomada, AChangedRemoteFileStartsOver) {
    struct Caso {
        const char* nome;
        qsizetype tamanho;
        enum { Nova, Outra, Mesma } data; // the rebuild's time against the first one's
    };
    const qsizetype tamanho = 4 * 1024 * 1024;
    for (const Caso& c : {Caso{"another size", tamanho + 1, Caso::Nova},
                          Caso{"same size, another time", tamanho, Caso::Outra},
                          Caso{"same size and time, other bytes", tamanho, Caso::Mesma}}) {
        SCOPED_TRACE(c.nome);
        const QString remoto = s.local(r + "/Grande.exe");
        const QByteArray publicado = conteudoDeTeste(tamanho, 'a');
        s.poe(r + "/Grande.exe", publicado);
        const QDateTime primeiraData = QFileInfo(remoto).lastModified();
        RelayCorte relay(s, Corte);
        ExecucaoAvulsa e;
        primeiraExecucaoCortada(e, relay.servidor(), publicado);

        const QByteArray novo = conteudoDeTeste(c.tamanho, 'b');
        s.poe(r + "/Grande.exe", novo);
        if (c.data != Caso::Nova) {
            QFile f(remoto);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                f.setFileTime(c.data == Caso::Mesma ? primeiraData : primeiraData.addSecs(-7200),
                              QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(e.executa({{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}}, relay.servidor()),
                  QStringLiteral("[Grande]\r\nstatus=OK\r\n"))
            << e.painel.textos().join('\n').toStdString();
        EXPECT_EQ(leArquivo(destino), novo);
        const QStringList log = e.painel.textos();
        const bool tentouRetomar = c.data == Caso::Mesma;
        EXPECT_EQ(log.filter(QStringLiteral("Retomando")).isEmpty(), !tentouRetomar)
            << log.join('\n').toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("O arquivo no servidor mudou; recomeçando: Grande")),
                  tentouRetomar)
            << log.join('\n').toStdString();
        EXPECT_EQ(e.t.FTP.BytesRecebidos, c.tamanho);
        EXPECT_EQ(sobras(pasta.path()), QStringList());
        gravaArquivo(destino, Velho);
    }
}

INSTANTIATE_TEST_SUITE_P(Servidores, Retomada,
                         ::testing::Values(Servidor{"TAVIK_FTP", "pyftpdlib"},
                                           Servidor{"TAVIK_FTP2", "vsftpd"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A server that cannot continue a file: the next run fetches it whole.
TEST(RetomadaSemRest, AServerThatRefusesRestStartsOver) {
    ServidorPrivado::Opcoes opcoes;
    opcoes.semRest = true;
    ServidorPrivado privado(opcoes);
    const ServidorFtp s = privado.servidor();
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = QStringLiteral("/www/arquivos/atualizacao");
    const QByteArray publicado = conteudoDeTeste(3 * 1024 * 1024 + 5, 's');
    s.poe(r + "/Grande.exe", publicado);
    // Signed: the check starts over with the file.
    QTemporaryDir chaves;
    const ParMinisign par = geraParMinisign(chaves.path(), QStringLiteral("v"));
    const QByteArray minisig = assinaMinisign(publicado, QStringLiteral("Grande.exe"), par);
    s.poe(r + "/Grande.exe.minisig", minisig);
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("Grande.exe"));
    RelayCorte relay(s, Corte);
    ExecucaoAvulsa e;
    e.exigeAssinatura(par.publica);
    EXPECT_EQ(e.executa({{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}}, relay.servidor()),
              QStringLiteral("[Grande]\r\nstatus=ERROR\r\n"));
    EXPECT_TRUE(QFileInfo::exists(destino + ".tranzel.parcial"));

    EXPECT_EQ(e.executa({{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}}, relay.servidor()),
              QStringLiteral("[Grande]\r\nstatus=OK\r\n"))
        << e.painel.textos().join('\n').toStdString();
    EXPECT_EQ(leArquivo(destino), publicado);
    const QStringList log = e.painel.textos();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Retomando download: Grande (%1 Kb)").arg((Corte - minisig.size()) / 1024)))
        << log.join('\n').toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("O servidor não retoma downloads; recomeçando: Grande")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Assinatura verificada: Grande")));
    EXPECT_EQ(e.t.FTP.BytesRecebidos, publicado.size());
    EXPECT_EQ(sobras(pasta.path()), QStringList());
}

namespace {

// Every folder sync of the process fails with EIO while it lives.
struct PastaSemSincronizacao {
    PastaSemSincronizacao() { plataforma::defineFalhaDePastaParaTeste(EIO); }
    ~PastaSemSincronizacao() { plataforma::defineFalhaDePastaParaTeste(0); }
};

} // namespace

// The new file took its destination's place but the folder could not be
// synced after the rename: the file is there, so the entry is "OK" with a
// warning, and the rest of the replacement (the description of the part, the
// old backups) is done as usual.
TEST(SincronizacaoDaPasta, AFileInPlaceIsOkWithAWarningWhenItsFolderCannotBeSynced) {
    const GrandePublicado g(QStringLiteral("pastasemsync"), 2 * 1024 * 1024 + 3, 'p');
    ASSERT_FALSE(g.s.host.isEmpty());
    for (const char* antigo : {"Grande_bkp20240101000000.exe", "Grande_bkp20240201000000.exe",
                               "Grande_bkp20240301000000.exe"})
        gravaArquivo(g.pasta.filePath(QString::fromLatin1(antigo)), "backup antigo");

    ExecucaoAvulsa e;
    e.t.ManterBackups = 3;
    QString status;
    {
        PastaSemSincronizacao semSync;
        status = e.executa(g.entrada(), g.s);
    }
    const QStringList log = e.painel.textos();
    EXPECT_EQ(status, QStringLiteral("[Grande]\r\nstatus=OK\r\n")) << log.join('\n').toStdString();
    EXPECT_EQ(leArquivo(g.destino), g.novo);
    EXPECT_EQ(log.filter(QStringLiteral("Aviso: arquivo gravado, mas a pasta não foi "
                                        "sincronizada com o disco [") +
                         g.destino)
                  .size(),
              1)
        << log.join('\n').toStdString();
    EXPECT_EQ(sobras(g.pasta.path()), QStringList()) << "nothing of the part is left";
    EXPECT_TRUE(
        log.contains(QStringLiteral("Removendo backup antigo: Grande_bkp20240101000000.exe")))
        << log.join('\n').toStdString();
    const QList<QByteArray> copias = backups(g.pasta.path());
    EXPECT_EQ(copias.size(), 3);
    EXPECT_TRUE(copias.contains(Velho)) << "the old program is kept";
}

// Temporary files of earlier versions of the agent beside a destination go
// when that destination is next handled; nothing else there is touched.
TEST(Sobras, OldTemporaryFilesGoOtherFilesStay) {
    const ServidorFtp s = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    ASSERT_FALSE(s.host.isEmpty());
    const QString r = s.pastaRemota(QStringLiteral("sobras"));
    s.poe(r + "/Grande.exe", "novo");
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("Grande.exe"));
    for (const char* nome : {"Grande.exe.aB3xYz.parcial", "Grande.exe.Q1w2E3.parcial"})
        gravaArquivo(pasta.filePath(QString::fromLatin1(nome)), "resto");
    const QStringList alheios{"Grande.exe.parcial", "Grande.exe.abc.parcial",
                              "Outro.exe.aB3xYz.parcial", "Grande.exe.bak"};
    for (const QString& nome : alheios)
        gravaArquivo(pasta.filePath(nome), "alheio");
    // A part whose description is gone cannot be resumed: it goes too.
    gravaArquivo(destino + ".tranzel.parcial", "jaRecebido sem descrição");
    ExecucaoAvulsa e;
    EXPECT_EQ(e.executa({{"Grande", r + "/Grande.exe", destino, "DOWNLOAD"}}, s),
              QStringLiteral("[Grande]\r\nstatus=OK\r\n"));
    QStringList esperados = alheios;
    esperados << QStringLiteral("Grande.exe");
    esperados.sort();
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files, QDir::Name), esperados);
    QDir(s.local(r)).removeRecursively();
}
