#pragma once

#include "estadonovarel.h"
#include "platform/gravacao.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace tavik::novarel {

// One build that Tranzel kept when it replaced the program.
struct VersaoGuardada {
    QString nome;    // Caixa_bkp20261213093533.exe
    QString caminho; // native path
    QString versao;  // from the file's own version resource; empty without one
    QDateTime data;  // from its name
    qint64 tamanho = 0;
};

// What is installed of a program and the builds kept of it, newest first.
struct VersoesDoPrograma {
    ProgramaRestauravel programa;
    bool instalado = false;
    QString versao;
    QDateTime data; // when the installed file was last written
    qint64 tamanho = 0;
    QList<VersaoGuardada> backups;
};

// The modules of the last search, then the script runner; a file named
// twice is offered once.
QList<ProgramaRestauravel> programasRestauraveis(const EstadoNovarel& estado);

// The installed build and the backups of each program that has either, in
// the order given. Each folder is read once.
QList<VersoesDoPrograma> listaVersoes(const QList<ProgramaRestauravel>& programas);

// Puts a kept build back in the place of the installed one, through the
// same replacement Tranzel uses: the program's file is whole at every
// instant, and the build it replaces becomes a backup in turn, named as
// Tranzel names them, so that the restore can itself be undone.
class RestauracaoVersao {
public:
    using Substituicao = std::function<bool(
        const QString& novo, const QString& destino, const QString& backup, QString* erro,
        bool* semBackup, const std::function<void(plataforma::EtapaTroca)>& aCadaEtapa)>;

    struct Resultado {
        bool restaurado = false;
        // Why nothing changed, for the operator; empty after a restore.
        QString motivo;
        // The system's own reason, when the replacement refused.
        QString detalhe;
        QString versaoDeixada;
        QString versaoRestaurada;
        // Where the replaced build went; empty when it could not be kept.
        QString backupDoSubstituido;
    };

    // The local clock, for the name of the new backup.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Called at each step of the replacement (tests stop the process there).
    std::function<void(plataforma::EtapaTroca)> aCadaEtapa;
    // The platform's replacement; tests put one that refuses as Windows
    // refuses a running program.
    Substituicao substitui = plataforma::substituiArquivo;

    // Puts the backup `nomeBackup` (a file name beside the program) in the
    // program's place. Nothing changes when it cannot.
    Resultado restaura(const ProgramaRestauravel& programa, const QString& nomeBackup) const;

private:
    QString recusa(const ProgramaRestauravel& programa, const QString& nomeBackup) const;
};

// The activity-log text of a restore, the same line in Novarel's own log.
QString historicoRestauracao(const QString& modulo, const RestauracaoVersao::Resultado& resultado,
                             const QString& operador);

// Writes that line to the activity log, for the shared IdUsuario, and to
// Novarel's own log. Database errors reach the caller (after Novarel's log
// has the line).
void registraRestauracao(const QString& historico);

} // namespace tavik::novarel
