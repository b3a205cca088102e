/*
 * Lists the programs that can be rolled back and the backups kept beside each, and puts a chosen
 * backup in a program's place. programasRestauraveis gives the programs, with duplicates removed
 * by absolute local path. listaVersoes reads each folder once and matches its entries to each
 * program with BackupsDoArquivo. RestauracaoVersao::restaura runs recusa's checks, names a backup
 * for the file it is about to replace, then calls the replaceable substitui. historicoRestauracao
 * and registraRestauracao write the outcome to both logs.
 */
#include "versoesanteriores.h"

#include "estado.h"
#include "estadonovarel.h"
#include "funcoes.h"
#include "lognovarel.h"
#include "nomebackup.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

namespace tavik::novarel {

namespace {

QString nativoDe(const QString& arquivo) {
    // Used as the duplicate key and to find each program's folder, so two spellings of one file
    // compare equal.
    return QFileInfo(plataforma::caminhoLocal(arquivo)).absoluteFilePath();
}

VersaoGuardada guardada(const QDir& pasta, const BackupDeArquivo& backup) {
    const QString caminho = QDir::toNativeSeparators(pasta.filePath(backup.nome));
    return {backup.nome, caminho, VersaoArquivo(caminho), backup.quando, QFileInfo(caminho).size()};
}

QString textoSumiu(const QString& nomeBackup) {
    return QStringLiteral("O backup %1 não existe mais. Nada foi alterado.").arg(nomeBackup);
}

// Whether a file can be created in the folder: the new backup and the
// replacement both need it.
bool pastaGravavel(const QString& pasta) {
    // QTemporaryFile fills in the X's with a unique name and removes the probe when it goes out of
    // scope, so a successful check leaves nothing behind.
    QTemporaryFile sonda(QDir(pasta).filePath(QStringLiteral(".tavik-restauracao-XXXXXX")));
    return sonda.open();
}

} // namespace

QList<ProgramaRestauravel> programasRestauraveis(const EstadoNovarel& estado) {
    QList<ProgramaRestauravel> programas;
    QSet<QString> vistos;
    auto acrescenta = [&](const ProgramaRestauravel& p) {
        const QString chave = nativoDe(p.arquivo);
        // A program with no file is dropped; a repeated file keeps the first entry, name included.
        if (p.arquivo.isEmpty() || vistos.contains(chave))
            return;
        vistos.insert(chave);
        programas << p;
    };
    // Modules come first, so if the script runner is the same file as a module, the module's entry
    // and name are the ones kept.
    for (const ProgramaRestauravel& p : estado.modulosBuscados)
        acrescenta(p);
    acrescenta({QStringLiteral("IBEScript"), estado.IBEScriptExe});
    return programas;
}

QList<VersoesDoPrograma> listaVersoes(const QList<ProgramaRestauravel>& programas) {
    QHash<QString, QStringList> nomesPorPasta;
    QList<VersoesDoPrograma> lista;
    for (const ProgramaRestauravel& p : programas) {
        const QFileInfo arquivo(nativoDe(p.arquivo));
        const QString pasta = arquivo.absolutePath();
        // Two programs in the same folder share one listing; Hidden is included so hidden backups
        // are still found.
        if (!nomesPorPasta.contains(pasta))
            nomesPorPasta.insert(pasta, QDir(pasta).entryList(QDir::Files | QDir::Hidden));
        VersoesDoPrograma v;
        v.programa = p;
        v.instalado = arquivo.isFile();
        // A missing program keeps the default version, date and size, and its backups are still
        // listed.
        if (v.instalado) {
            v.versao = VersaoArquivo(arquivo.absoluteFilePath());
            v.data = arquivo.lastModified();
            v.tamanho = arquivo.size();
        }
        // The folder's entry exists at this point because it was inserted above, so operator[]
        // adds nothing.
        for (const BackupDeArquivo& b : BackupsDoArquivo(arquivo.fileName(), nomesPorPasta[pasta]))
            v.backups << guardada(QDir(pasta), b);
        if (v.instalado || !v.backups.isEmpty())
            lista << v;
    }
    return lista;
}

QString RestauracaoVersao::recusa(const ProgramaRestauravel& programa,
                                  const QString& nomeBackup) const {
    const QFileInfo arquivo(nativoDe(programa.arquivo));
    // Only a backup of this program, beside it: never a path from elsewhere.
    if (BackupsDoArquivo(arquivo.fileName(), {nomeBackup}).isEmpty())
        return QStringLiteral("%1 não é um backup do %2. Nada foi alterado.")
            .arg(nomeBackup, programa.modulo);
    const QFileInfo backup(QDir(arquivo.absolutePath()).filePath(nomeBackup));
    // The checks run from cheapest to costliest, and the first reason found is the only one
    // returned.
    if (!backup.isFile())
        return textoSumiu(nomeBackup);
    if (backup.size() == 0)
        return QStringLiteral("O backup %1 está vazio (0 bytes): não é um programa completo. "
                              "Nada foi alterado.")
            .arg(nomeBackup);
    // A backup without a version resource is refused, even though an installed program may lack
    // one.
    if (VersaoArquivo(backup.absoluteFilePath()).isEmpty())
        return QStringLiteral("O backup %1 não tem registro de versão: não é um programa "
                              "completo. Nada foi alterado.")
            .arg(nomeBackup);
    if (!pastaGravavel(arquivo.absolutePath()))
        return QStringLiteral("Não é possível gravar na pasta %1. Nada foi alterado.")
            .arg(QDir::toNativeSeparators(arquivo.absolutePath()));
    return {};
}

RestauracaoVersao::Resultado RestauracaoVersao::restaura(const ProgramaRestauravel& programa,
                                                         const QString& nomeBackup) const {
    Resultado r;
    r.motivo = recusa(programa, nomeBackup);
    if (!r.motivo.isEmpty())
        return r;

    const QFileInfo arquivo(nativoDe(programa.arquivo));
    const QDir pasta(arquivo.absolutePath());
    const QString destino = QDir::toNativeSeparators(arquivo.absoluteFilePath());
    const QString escolhido = QDir::toNativeSeparators(pasta.filePath(nomeBackup));
    // Empty when the program is missing; historicoRestauracao shows it as "sem versão".
    r.versaoDeixada = arquivo.isFile() ? VersaoArquivo(destino) : QString();
    r.versaoRestaurada = VersaoArquivo(escolhido);

    QString backupNovo;
    // A new backup is named only when there is an installed file to keep; the callback tells
    // NomeBackup which names are already taken in the folder.
    if (arquivo.isFile())
        backupNovo = QDir::toNativeSeparators(
            pasta.filePath(NomeBackup(arquivo.fileName(), relogio(), [&](const QString& nome) {
                return QFileInfo::exists(pasta.filePath(nome));
            })));
    plataforma::defineModoDoNovo(escolhido, destino);
    QString erro;
    bool semBackup = false;
    if (!substitui(escolhido, destino, backupNovo, &erro, &semBackup, aCadaEtapa)) {
        // The program is still in place; a backup name the replacement had
        // already given it goes again.
        if (!backupNovo.isEmpty() && QFileInfo::exists(destino) && QFileInfo::exists(backupNovo))
            QFile::remove(backupNovo);
        // If the chosen backup still exists, the refusal is put down to the program being open; if
        // it does not, the backup vanished during the restore.
        r.motivo = QFileInfo::exists(escolhido)
                       ? QStringLiteral("Feche o %1 e tente novamente.").arg(programa.modulo)
                       : textoSumiu(nomeBackup);
        r.detalhe = erro;
        return r;
    }
    r.restaurado = true;
    // When substitui reports that the replaced file was not kept, backupDoSubstituido stays empty
    // even though a name had been chosen for it.
    if (!backupNovo.isEmpty() && !semBackup)
        r.backupDoSubstituido = QFileInfo(backupNovo).fileName();
    return r;
}

QString historicoRestauracao(const QString& modulo, const RestauracaoVersao::Resultado& resultado,
                             const QString& operador) {
    // Either version may be empty, for example a program that was missing before the restore.
    auto versao = [](const QString& v) { return v.isEmpty() ? QStringLiteral("sem versão") : v; };
    return QStringLiteral("RESTAUROU VERSAO ANTERIOR: %1 de %2 para %3, operador %4")
        .arg(modulo, versao(resultado.versaoDeixada), versao(resultado.versaoRestaurada), operador);
}

void registraRestauracao(const QString& historico) {
    // Novarel's log is written first, so a database error from GravaLog still leaves the line
    // there.
    registraLog(historico);
    GravaLog(IdUsuario, historico);
}

} // namespace tavik::novarel
