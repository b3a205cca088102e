/*
 * Runs the database upgrade. ExecutaSQL runs the catalogue script when its file exists; otherwise
 * it takes the schema path when the published schema exists. Every failure thrown on either path
 * reaches ExecutaSQL's handler, which logs it, prints it and shows it as one message. The schema
 * path first backs the database up through BackupFirebird. It then runs the comparison block, the
 * change script that block wrote and the transmission script through the runner, in that order,
 * and records the version through DM's QSql. The helpers below work on local paths and raise
 * FalhaAtualizacao, so any failing step unwinds straight to that handler.
 */
#include "atualizacaobanco.h"

#include "ansi.h"
#include "backupfirebird.h"
#include "datamodule.h"
#include "dcomponent.h"
#include "espera.h"
#include "estado.h"
#include "estadonovarel.h"
#include "lognovarel.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <stdexcept>

namespace tavik::novarel {

namespace {

// The same text heads the log entry, the standard-error line and the dialog, each followed by the
// reason.
const QString kMensagemFalha = QStringLiteral("Erro ao atualizar banco de dados.");

// A step of the upgrade that failed; the upgrade stops there.
class FalhaAtualizacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Because this never returns, a helper's next line runs only when its step succeeded.
[[noreturn]] void falha(const QString& motivo) {
    throw FalhaAtualizacao(motivo.toStdString());
}

bool existe(const QString& arquivo) {
    return QFileInfo::exists(plataforma::caminhoLocal(arquivo));
}

// The bytes are decoded with deAnsi, matching the paraAnsi encoding gravaArquivo uses when it
// saves a script back.
QString leArquivo(const QString& arquivo) {
    QFile f(plataforma::caminhoLocal(arquivo));
    if (!f.open(QIODevice::ReadOnly))
        falha(QStringLiteral("não foi possível ler ") + arquivo + QStringLiteral(": ") +
              f.errorString());
    return deAnsi(f.readAll());
}

// A failed open, a short write or a failed flush all count as failure. Truncate keeps an older,
// longer text from surviving past the new end.
void gravaArquivo(const QString& arquivo, const QString& texto) {
    QFile f(plataforma::caminhoLocal(arquivo));
    const QByteArray bytes = paraAnsi(texto);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush())
        falha(QStringLiteral("não foi possível gravar ") + arquivo + QStringLiteral(": ") +
              f.errorString());
}

// Deletes a file when it is there; answers false when it stays.
bool apaga(const QString& arquivo) {
    const QString local = plataforma::caminhoLocal(arquivo);
    // A file that is already absent counts as deleted, so cleaning up after a step that never
    // wrote its file still answers true.
    if (!QFileInfo::exists(local))
        return true;
    return QFile::remove(local);
}

// Unlike apaga, a file that stays becomes a failure of the upgrade.
void apagaOuFalha(const QString& arquivo) {
    if (!apaga(arquivo))
        falha(QStringLiteral("não foi possível apagar ") + arquivo);
}

} // namespace

AtualizacaoBanco::AtualizacaoBanco(const EstadoNovarel& estado) : estado(estado) {}

AtualizacaoBanco::Resultado AtualizacaoBanco::ExecutaSQL() {
    // The connection is rebuilt from the settings on every run, and backup and motivo are cleared.
    // arquivoBackup and motivoFalha therefore describe only this run; backup stays empty when no
    // schema upgrade reached fazBackup.
    conexao = ConexaoLocal{ConfHost, ConfDatabase, ConfUsuario, ConfSenha};
    backup.clear();
    motivo.clear();
    try {
        // The script takes precedence: when both files exist, only the script runs this time and
        // the metadata file is left where it is.
        if (existe(estado.ArqScript)) {
            executaScript();
            return Resultado::ScriptExecutado;
        }
        if (existe(estado.ArqMetadata)) {
            atualizaEsquema();
            return Resultado::EsquemaAtualizado;
        }
        return Resultado::Nenhum;
    } catch (const std::exception& erro) {
        // Whatever failed (a file, the service manager, the runner, the
        // database), the operator gets the one message.
        motivo = QString::fromStdString(erro.what());
    } catch (...) {
        motivo = QStringLiteral("erro desconhecido");
    }
    // The operator sees the reason behind the box's details; the support
    // desk finds it on standard error and in the log too.
    registraLog(kMensagemFalha + QLatin1Char(' ') + motivo);
    QTextStream(stderr) << kMensagemFalha << ' ' << motivo << Qt::endl;
    dialogos::mostra(dialogos::Tipo::Erro, kMensagemFalha, motivo);
    return Resultado::Falhou;
}

void AtualizacaoBanco::executaScript() {
    preparaScript(estado.ArqScript);
    rodaEApaga(estado.ArqScript);
    if (trazParaFrente)
        trazParaFrente();
}

void AtualizacaoBanco::atualizaEsquema() {
    // No schema change without a finished, good backup.
    fazBackup();

    // A change script left over from an earlier run is not this run's.
    apagaOuFalha(estado.ArqParametros);
    // The comparer file is removed before the block runs, so finding it at the check below shows
    // that this run's block wrote it.
    apagaOuFalha(estado.ArqComparer);
    gravaArquivo(estado.ArqParametros,
                 preencheBloco(modelo, conexao, estado.ArqMetadata, estado.ArqComparer,
                               estado.FirebirdVersao, estado.FirebirdDll));
    rodaEApaga(estado.ArqParametros);

    // When the block leaves no change script behind, that step is skipped and the transmission
    // script still runs.
    if (existe(estado.ArqComparer))
        rodaEApaga(estado.ArqComparer);

    if (existe(estado.ArqTransmissao)) {
        preparaScript(estado.ArqTransmissao);
        rodaEApaga(estado.ArqTransmissao);
    }

    if (trazParaFrente)
        trazParaFrente();
    // This is reached only when every earlier step returned without throwing, so a failed run
    // never records the new version.
    registraVersao();
}

void AtualizacaoBanco::fazBackup() {
    // QDir::mkpath also answers true when the folder already exists, so repeated upgrades reuse
    // it.
    const QString pasta = estado.pastaExecutavel() + QStringLiteral("DBBackup");
    if (!QDir().mkpath(plataforma::caminhoLocal(pasta)))
        falha(QStringLiteral("não foi possível criar ") + pasta);
    // Each backup gets a name derived from the current time by nomeArquivoBackup, and that path is
    // kept for arquivoBackup.
    backup = plataforma::juntaCaminho(pasta, nomeArquivoBackup(QDateTime::currentDateTime()));

    registraLog(QStringLiteral("Atualização do banco: backup em ") + backup);
    BackupFirebird servico;
    // The backup blocks until the service ends, so the caller's callback is passed on to keep the
    // window responsive meanwhile.
    servico.aguardando = aguardando;
    // The server opens the file on its own file system.
    servico.executa({conexao.host, conexao.usuario, conexao.senha, conexao.banco,
                     plataforma::caminhoLocal(backup)});
}

void AtualizacaoBanco::preparaScript(const QString& arquivo) {
    const QString texto = leArquivo(arquivo);
    try {
        // The script is overwritten in place with the connection filled in, which is why the file
        // must be removed if this write fails.
        gravaArquivo(arquivo, preencheConexao(texto, conexao));
    } catch (...) {
        // A half-written file may already hold the password.
        apaga(arquivo);
        throw;
    }
}

void AtualizacaoBanco::rodaEApaga(const QString& arquivo) {
    registraLog(QStringLiteral("Atualização do banco: executando ") + arquivo);
    // -1 stays as the code when the runner reports none. It is then never compared, because a
    // runner that did not start fails first.
    int codigo = -1;
    bool iniciou = false;
    try {
        // The call uses show state 1 and waits for the runner to end. Only an exception skips the
        // cleanup below, so it is deleted here before rethrowing.
        iniciou = WinExecAndWait(linhaDoRunner(estado.IBEScriptExe, arquivo), 1, true, &codigo);
    } catch (...) {
        apaga(arquivo);
        throw;
    }
    // The file is deleted before the outcome is checked, so it goes even when the runner failed to
    // start or ended in error. A delete that fails is reported ahead of either.
    apagaOuFalha(arquivo);
    if (!iniciou)
        falha(QStringLiteral("não foi possível iniciar ") + estado.IBEScriptExe);
    if (codigo != 0)
        falha(arquivo + QStringLiteral(" terminou com o código ") + QString::number(codigo));
}

void AtualizacaoBanco::registraVersao() {
    Consulta& q = DM->QSql;
    q.fecha();
    // There is no WHERE clause, so every row of SI_REGISTRO receives the published schema date.
    q.defineTexto(QStringLiteral("UPDATE SI_REGISTRO SET SI_VERSAODB=:SI_VERSAODB"));
    q.defineParametro(QStringLiteral("SI_VERSAODB"), estado.VersaoOnlineDB);
    q.executa();
    q.fecha();
    registraLog(QStringLiteral("Atualização do banco: versão registrada ") +
                estado.VersaoOnlineDB.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

bool AtualizacaoBanco::WinExecAndWait(const QString& linhaDeComando, quint16 estadoJanela,
                                      bool espera, int* codigoSaida) {
    // Every program starts shown normally: the only state asked for here.
    Q_UNUSED(estadoJanela);
    // Without waiting, the line is split with QProcess quoting rules and its first item becomes
    // the program. A blank line answers false without starting anything.
    if (!espera) {
        QStringList pedacos = QProcess::splitCommand(linhaDeComando);
        if (pedacos.isEmpty())
            return false;
        const QString programa = pedacos.takeFirst();
        return plataforma::iniciaDesanexado(programa, pedacos);
    }
    // esperaAteTerminar runs the process while calling aguardando. An empty result means no
    // process was created: the answer is false and codigoSaida is left untouched.
    const std::optional<int> codigo = esperaAteTerminar(
        [&linhaDeComando] { return plataforma::executaEEspera(linhaDeComando); }, aguardando);
    if (!codigo)
        return false;
    if (codigoSaida)
        *codigoSaida = *codigo;
    return true;
}

} // namespace tavik::novarel
