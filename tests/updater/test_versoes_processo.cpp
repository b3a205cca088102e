// Back to the build that worked, as support guides an operator through it:
// the installed Novarel program on a virtual X display, driven with
// xdotool. A search, "Versões anteriores", the kept build picked with the
// keyboard, the confirmation, the login typed; the program's file is then
// the older build, the replaced one is kept, and the restore is in the
// activity log and in Novarel's own log.
#include "arquivos.h"
#include "fixture_processo.h"
#include "funcoes.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

using namespace tavik;
using namespace tavik::teste;

namespace {

const QString kSistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");

class VersoesNoProcesso : public NovarelInstalado {
protected:
    // Novarel's own log of today, beside the installed program.
    QString logNovarel() const {
        return QString::fromLatin1(
            leBytes(nativo(QStringLiteral("\\Apps\\LOG\\novarel-") +
                           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log")));
    }
    bool esperaNoLog(const QString& texto, int ms) const {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < ms && !logNovarel().contains(texto))
            QThread::msleep(150);
        return logNovarel().contains(texto);
    }
    // A picture of a window for the documentation, when TAVIK_FOTOS names
    // a folder; always checked to be a real picture of the window's size.
    void fotografa(const QString& janela, const QString& nome) {
        const QString arquivo = temporario.filePath(nome);
        ASSERT_TRUE(tela.fotografa(janela, arquivo));
        const QImage foto(arquivo);
        const TelaVirtual::Geometria g = tela.geometria(janela);
        EXPECT_EQ(foto.size(), QSize(g.largura, g.altura));
        const QString pasta = qEnvironmentVariable("TAVIK_FOTOS");
        if (!pasta.isEmpty()) {
            QFile::remove(QDir(pasta).filePath(nome));
            EXPECT_TRUE(QFile::copy(arquivo, QDir(pasta).filePath(nome)));
        }
    }
};

} // namespace

// Caixa's newest build (1.0.0.6) is the one published, so the search does
// not list it; it is offered all the same. The operator goes two builds
// back with the arrow keys.
TEST_F(VersoesNoProcesso, OperatorPutsAnOlderBuildBackWithTheKeyboard) {
    publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
    publicaModulo("CaixaRapido", kSistemas, "3.0.0.1", nulo());
    const QString caixa = nativo(kSistemas + "Caixa.exe");
    gravaExecutavel(caixa, {1, 0, 0, 6});
    gravaExecutavel(nativo(kSistemas + "Caixa_bkp20261212093533.exe"), {1, 0, 0, 5});
    gravaExecutavel(nativo(kSistemas + "Caixa_bkp20261210080000.exe"), {1, 0, 0, 4});
    gravaExecutavel(nativo(kSistemas + "CaixaRapido.exe"), {3, 0, 0, 1});
    gravaExecutavel(nativo(kSistemas + "CaixaRapido_bkp20261211000000.exe"), {3, 0, 0, 0});
    const QByteArray b6 = leBytes(caixa);
    const QByteArray b4 = leBytes(nativo(kSistemas + "Caixa_bkp20261210080000.exe"));

    iniciaNovarel();
    const QString principal =
        tela.esperaJanela(QStringLiteral("^NOVAREL \\|"), 20000, novarelProc.get());
    ASSERT_FALSE(principal.isEmpty()) << "no main window; Novarel: " << saidaNovarel();
    const TelaVirtual::Geometria g = tela.geometria(principal);
    ASSERT_EQ(g.largura, 625);

    // "Buscar nova versão": the logos only; Caixa is current.
    ASSERT_TRUE(tela.clica(g, 496 + 59, 17 + 24));
    ASSERT_TRUE(esperaNoLog(QStringLiteral("Busca concluída: 3 registro(s)"), 20000))
        << logNovarel().toStdString() << saidaNovarel();
    ASSERT_TRUE(tela.esperaSumir(QStringLiteral("^AGUARDE"), 10000));

    // "Versões anteriores": Caixa's newest kept build is picked; Down goes
    // to the one before it.
    ASSERT_TRUE(tela.clica(g, 101 + 59, 448 + 12 + 24));
    const QString versoes =
        tela.esperaJanela(QStringLiteral("^VERS.*ES ANTERIORES$"), 10000, novarelProc.get());
    ASSERT_FALSE(versoes.isEmpty())
        << "no list; windows " << tela.titulosVisiveis() << "; Novarel: " << saidaNovarel();
    fotografa(versoes, QStringLiteral("novarel-versoes.png"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(tela.foca(versoes));
    ASSERT_TRUE(tela.tecla(QStringLiteral("Down")));
    ASSERT_TRUE(tela.tecla(QStringLiteral("Return")));

    // The confirmation ("Sim" is its default button), then the login.
    const QString pergunta =
        tela.esperaJanela(QStringLiteral("^Atualizador de m"), 10000, novarelProc.get());
    ASSERT_FALSE(pergunta.isEmpty()) << "no confirmation; windows " << tela.titulosVisiveis();
    ASSERT_TRUE(tela.esperaSumir(QStringLiteral("^VERS.*ES ANTERIORES$"), 5000));
    ASSERT_TRUE(tela.foca(pergunta));
    ASSERT_TRUE(tela.tecla(QStringLiteral("Return")));
    const QString login = tela.esperaJanela(QStringLiteral("^AUTENTICA"), 10000, novarelProc.get());
    ASSERT_FALSE(login.isEmpty()) << "no login; Novarel: " << saidaNovarel();
    ASSERT_TRUE(tela.esperaSumir(QStringLiteral("^Atualizador de m"), 5000));
    ASSERT_TRUE(tela.foca(login));
    ASSERT_TRUE(tela.digita(QStringLiteral("muvo")));
    ASSERT_TRUE(tela.tecla(QStringLiteral("Return")));
    ASSERT_TRUE(tela.digita(QStringLiteral("muvo38")));
    ASSERT_TRUE(tela.tecla(QStringLiteral("Return")));

    // The message that says what happened, and how to undo it.
    const QString feito =
        tela.esperaJanela(QStringLiteral("^Atualizador de m"), 10000, novarelProc.get());
    ASSERT_FALSE(feito.isEmpty()) << "no message; windows " << tela.titulosVisiveis()
                                  << "; Novarel: " << saidaNovarel();
    const QString historico =
        QStringLiteral("RESTAUROU VERSAO ANTERIOR: Caixa de 1.0.0.6 para 1.0.0.4, operador MUVO");
    EXPECT_EQ(historicosDeAtividade(), QStringList{historico + QStringLiteral("|3|11")});
    EXPECT_TRUE(logNovarel().contains(historico)) << logNovarel().toStdString();
    EXPECT_EQ(VersaoArquivo(caixa), QStringLiteral("1.0.0.4"));
    EXPECT_EQ(leBytes(caixa), b4);
    // The replaced build is the newest backup; the older kept builds stay,
    // the other module is untouched.
    QStringList backups = QDir(nativo(kSistemas)).entryList({QStringLiteral("Caixa_bkp*")});
    EXPECT_TRUE(backups.removeOne(QStringLiteral("Caixa_bkp20261212093533.exe")));
    ASSERT_EQ(backups.size(), 1) << backups.join(' ').toStdString();
    EXPECT_EQ(leBytes(nativo(kSistemas + backups[0])), b6);
    EXPECT_EQ(VersaoArquivo(nativo(kSistemas + "CaixaRapido.exe")), QStringLiteral("3.0.0.1"));
    ASSERT_TRUE(tela.foca(feito));
    ASSERT_TRUE(tela.tecla(QStringLiteral("Return")));
    EXPECT_TRUE(tela.esperaSumir(QStringLiteral("^Atualizador de m"), 5000));
    EXPECT_EQ(novarelProc->state(), QProcess::Running) << saidaNovarel();
}
