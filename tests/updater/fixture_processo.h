#pragma once

#include "fixture_download.h"
#include "support/telavirtual.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tavik::teste {

// The real Novarel as a shop installs it (native folders below the drive,
// the suite's marker, the terminal's module token, the fixture's
// parametros.ini beside it), started for CAIXA01 on a virtual display of
// the test's own and driven from outside.
class NovarelInstalado : public DownloadNaJanela {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the installed Novarel, its output in a file: a pipe nobody
    // reads would stall it (and the agent, which inherits it) once full.
    void iniciaNovarel();
    std::string saidaNovarel() const;

    // Asks a program to end, then kills it when it does not.
    static void encerra(std::unique_ptr<QProcess>& processo);

    QTemporaryDir temporario;
    // Before the program in the list: it goes after the program has ended.
    TelaVirtual tela;
    QString novarel;
    QString saida;
    std::unique_ptr<QProcess> novarelProc;
};

} // namespace tavik::teste
