#pragma once

#include "credenciais.h"
#include "tabelaatualizacao.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavik::novarel {

// A program whose earlier builds can be put back: a module of the last
// search, or the script runner.
struct ProgramaRestauravel {
    QString modulo;  // "Caixa"
    QString arquivo; // the installed file, as a path text ("C:\...\Caixa.exe")
};

// The working state of Novarel's main window: the terminal, the agent's
// folders, the tool and script paths, the schema dates and the list of
// update rows. The window holds one and drives it; tests drive it alone.
class EstadoNovarel {
public:
    EstadoNovarel();
    EstadoNovarel(const EstadoNovarel&) = delete;
    EstadoNovarel& operator=(const EstadoNovarel&) = delete;

    QString ParamTerminal;
    QString PathPacotes;
    QString PathRetorno;
    bool LoginOK = false;
    bool ScriptPendente = false;
    QString IBEScriptExe;
    QString FirebirdDll;
    QString FirebirdVersao;
    QString ArqMetadata;
    QString ArqTransmissao;
    QString ArqComparer;
    QString ArqParametros;
    QString ArqScript;
    QDateTime VersaoOnlineDB;
    QDateTime VersaoLocalDB;

    TabelaAtualizacao cdAtualizacao;
    // Every module the last search read from the vendor's catalogue, listed
    // or not: a module whose build is current may still need the one before.
    QList<ProgramaRestauravel> modulosBuscados;

    // The operator account of Novarel's own parametros.ini.
    CredenciaisOperador credenciais;

    // Reads the agent's and Novarel's own parametros.ini and fixes the
    // script paths. `caminhoExecutavel` is the path of Novarel's executable,
    // in the system's form ("D:\Apps\Novarel.exe") or native.
    void leConfiguracoes(const QString& caminhoExecutavel);

    // The folder of the executable with its closing separator, and its drive.
    QString pastaExecutavel() const { return pasta; }
    QString driveExecutavel() const { return drive; }

    // The main window's caption for a program version.
    static QString legenda(const QString& versao);
    // The row counter's text.
    static QString textoContador(int registros);

    // The list back to empty and unfiltered; nothing pending for the upgrade.
    void LimpaCampos();

private:
    QString pasta;
    QString drive;
};

} // namespace tavik::novarel
