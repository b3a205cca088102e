#include "fixture_processo.h"

#include <QFile>
#include <QFileInfo>

namespace tavik::teste {

void NovarelInstalado::SetUp() {
    ASSERT_TRUE(temporario.isValid());
    ASSERT_EQ(TelaVirtual::faltam(), QStringList())
        << "missing (apt-get install xvfb xdotool imagemagick)";
    DownloadNaJanela::SetUp();
    if (HasFatalFailure())
        return;
    // The program runs on its own: no window of Novarel in this process.
    janela.reset();
    // An installed workstation has the suite's marker; without it the
    // terminal load above gave up the terminal's module token.
    instalacao->criaMarcador();
    executa(fb, QStringLiteral("UPDATE TE_TERMINAL SET TE_MODULO=? WHERE TE_ID=11"),
            {tokenDeHoje(QStringLiteral("Frente de Caixa"))});
    novarel = nativo(QStringLiteral("\\Apps\\Novarel"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NOVAREL_EXECUTAVEL), novarel));
    ASSERT_TRUE(tela.inicia()) << "Xvfb did not start";
}

void NovarelInstalado::TearDown() {
    encerra(novarelProc);
    DownloadNaJanela::TearDown();
}

void NovarelInstalado::iniciaNovarel() {
    novarelProc = std::make_unique<QProcess>();
    // The single-instance locks of the programs: this run's own.
    novarelProc->setProcessEnvironment(tela.ambiente(temporario.path()));
    novarelProc->setWorkingDirectory(QFileInfo(novarel).path());
    saida = temporario.filePath(QStringLiteral("novarel.log"));
    novarelProc->setProcessChannelMode(QProcess::MergedChannels);
    novarelProc->setStandardOutputFile(saida);
    novarelProc->start(novarel, {QStringLiteral("CAIXA01")});
    ASSERT_TRUE(novarelProc->waitForStarted(10000));
}

std::string NovarelInstalado::saidaNovarel() const {
    QFile f(saida);
    return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
}

void NovarelInstalado::encerra(std::unique_ptr<QProcess>& processo) {
    if (!processo)
        return;
    if (processo->state() != QProcess::NotRunning) {
        processo->terminate();
        if (!processo->waitForFinished(5000)) {
            processo->kill();
            processo->waitForFinished(5000);
        }
    }
    processo.reset();
}

} // namespace tavik::teste
