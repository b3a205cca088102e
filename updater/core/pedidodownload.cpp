/*
 * Drives one download request through the transfer agent, keeping the state between steps in the
 * object. filtraMarcadas narrows the table to the ticked rows, and gravaPacote writes the package
 * after resetting the reader, the snapshot and the results of any earlier request. iniciaAgente
 * starts the agent, and retornoPronto polls until the return file reads whole. Afterwards
 * preparaAtualizacaoBanco, carimbaAtualizacao and confirmaPedido act on that return, while
 * desfazPacote puts the earlier package back.
 */
#include "pedidodownload.h"

#include "datamodule.h"
#include "datamoduleon.h"
#include "estado.h"
#include "estadonovarel.h"
#include "funcoes.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace tavik::novarel {

PedidoDownload::PedidoDownload(EstadoNovarel& estado) : estado(estado) {}

QString PedidoDownload::arquivoPacote() const {
    return plataforma::juntaCaminho(estado.PathPacotes, QStringLiteral("updatedownload.ini"));
}

QString PedidoDownload::arquivoRetorno() const {
    return plataforma::juntaCaminho(estado.PathRetorno,
                                    QStringLiteral("RETORNOupdatedownload.ini"));
}

QString PedidoDownload::programaAgente() const {
    return estado.driveExecutavel() +
           QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\Tranzel.exe");
}

QString PedidoDownload::nativo(const QString& caminhoSistema) const {
    return plataforma::caminhoLocal(caminhoSistema);
}

bool PedidoDownload::filtraMarcadas() {
    estado.ScriptPendente = false;
    TabelaAtualizacao& tabela = estado.cdAtualizacao;
    // Switching the filter off and on again applies it afresh to the current ticks; with no ticked
    // row it is left off and the caller gets false.
    tabela.defineFiltrada(false);
    tabela.defineFiltrada(true);
    if (tabela.RecordCount() == 0) {
        tabela.defineFiltrada(false);
        return false;
    }
    return true;
}

void PedidoDownload::desfazFiltro() {
    estado.cdAtualizacao.defineFiltrada(false);
}

ConexaoPacote PedidoDownload::conexao() const {
    // Read again on each call, from Novarel's own parametros.ini.
    return ConexaoPacote::le(nativo(estado.pastaExecutavel() + QStringLiteral("parametros.ini")));
}

namespace {

// The agent makes its own folders when they are missing; so does the
// request, before it writes into them.
void garantePasta(const QString& arquivoNativo, const QString& qual) {
    const QString pasta = QFileInfo(arquivoNativo).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(pasta))
        throw ErroPacote(QStringLiteral("Não foi possível criar a pasta ") + qual +
                         QStringLiteral(" do agente de transferência: ") + pasta);
}

} // namespace

void PedidoDownload::gravaPacote(const ConexaoPacote& conexao,
                                 const std::function<void()>& aCadaLinha) {
    const QString pacote = nativo(arquivoPacote());
    const QString retorno = nativo(arquivoRetorno());
    garantePasta(pacote, QStringLiteral("de pacotes"));
    garantePasta(retorno, QStringLiteral("de retorno"));
    // A return left from an earlier request would otherwise be read as this request's answer.
    if (QFileInfo::exists(retorno))
        QFile::remove(retorno);
    leitor = LeitorRetorno(retorno);
    lido = {};
    escrito = {};
    pacoteAnterior.reset();
    // The previous package is kept for desfazPacote; when none could be read, the snapshot stays
    // empty and undoing deletes the package instead.
    if (QFile anterior(pacote); anterior.open(QIODevice::ReadOnly))
        pacoteAnterior = anterior.readAll();
    // If GravaPacote throws, escrito stays empty and ScriptPendente keeps its earlier value.
    escrito = GravaPacote(pacote, estado.cdAtualizacao, conexao, aCadaLinha);
    estado.ScriptPendente = !escrito.scripts.empty();
}

void PedidoDownload::desfazPacote() {
    const QString pacote = nativo(arquivoPacote());
    if (!pacoteAnterior) {
        QFile::remove(pacote);
        return;
    }
    QSaveFile f(pacote);
    // Without a complete write, commit is skipped and QSaveFile leaves the current package
    // untouched.
    if (f.open(QIODevice::WriteOnly) && f.write(*pacoteAnterior) == pacoteAnterior->size())
        f.commit();
}

void PedidoDownload::confirmaPedido() {
    ApagaLogos(escrito);
    GravaLog(IdUsuario, QStringLiteral("ATUALIZOU SISTEMA"));
}

QString PedidoDownload::argumentoAgente() const {
    // The terminal name wins; ParamTerminal is passed only when TextoVazio finds NomeTerminal
    // empty.
    return TextoVazio(NomeTerminal) ? estado.ParamTerminal : NomeTerminal;
}

bool PedidoDownload::iniciaAgente() {
    const QString programa = nativo(programaAgente());
    if (!QFileInfo(programa).isFile())
        return false;
    // Reset first, so a failed start leaves agenteEncerrado false and the wait goes on.
    idAgente = 0;
    return plataforma::iniciaDesanexado(programaAgente(), {argumentoAgente()}, {}, &idAgente);
}

bool PedidoDownload::agenteEncerrado() const {
    // Without an id nothing can be said: the wait goes on as it always did.
    return idAgente > 0 && !plataforma::processoEmExecucao(idAgente);
}

bool PedidoDownload::retornoPronto() {
    if (!leitor.existe())
        return false;
    std::optional<RetornoDownload> retorno = leitor.le();
    // A return that cannot yet be read whole keeps the earlier result and answers false, so the
    // caller polls again.
    if (!retorno)
        return false;
    lido = std::move(*retorno);
    return true;
}

QStringList PedidoDownload::linhasRetorno(const QString& falhaBanco) const {
    QStringList linhas = lido.linhas();
    if (falhaBanco.isEmpty())
        return linhas;
    // Lines and entries are paired by index. Only an OK entry whose section, compared without
    // case, was a script row of this package gets the database failure appended.
    for (std::size_t i = 0; i < lido.entradas.size(); ++i) {
        const EntradaRetorno& e = lido.entradas[i];
        const bool doBanco = std::any_of(
            escrito.scripts.begin(), escrito.scripts.end(), [&e](const ArquivoDeScript& s) {
                return s.secao.compare(e.secao, Qt::CaseInsensitive) == 0;
            });
        if (doBanco && e.status == QLatin1String("OK"))
            linhas[static_cast<qsizetype>(i)] =
                e.secao + QStringLiteral(": OK (download) - atualização do banco falhou: ") +
                falhaBanco;
    }
    return linhas;
}

void PedidoDownload::apagaRetorno() {
    QFile::remove(nativo(arquivoRetorno()));
}

bool PedidoDownload::preparaAtualizacaoBanco() {
    if (!estado.ScriptPendente)
        return false;
    bool algumBaixado = false;
    for (const ArquivoDeScript& script : escrito.scripts) {
        if (lido.ok(script.secao)) {
            algumBaixado = true;
            continue;
        }
        // A script that did not arrive is deleted, so an older local copy is never run as the new
        // one.
        const QString local = nativo(script.arquivo);
        if (QFileInfo::exists(local))
            QFile::remove(local);
    }
    return algumBaixado;
}

bool PedidoDownload::carimbaAtualizacao() {
    if (!lido.algumOK())
        return false;
    // The contract row is stamped first; if that throws, the terminal stays unstamped.
    carimbaRegistro();
    carimbaTerminal();
    return true;
}

void PedidoDownload::carimbaRegistro() {
    ConectaOnline();
    Consulta& sql = DMon->QSqlTAVIK;
    sql.fecha();
    sql.defineTexto(QStringLiteral("UPDATE PSCL_CONTRATO SET PSCL_DATAULTATUALIZACAO=CURRENT_DATE "
                                   "WHERE PSCL_CNPJ=:PSCL_CNPJ"));
    sql.defineParametro(QStringLiteral("PSCL_CNPJ"), CnpjLoja);
    // The online connection is closed whether the update succeeds or throws.
    try {
        sql.executa();
    } catch (...) {
        sql.fecha();
        DesconectaOnline();
        throw;
    }
    sql.fecha();
    DesconectaOnline();
}

void PedidoDownload::carimbaTerminal() {
    Consulta& sql = DM->QPesquisa;
    sql.fecha();
    // Stamps this terminal and also every terminal that was never stamped before.
    sql.defineTexto(
        QStringLiteral("UPDATE TE_TERMINAL SET TE_DATAHORAULTATUALIZACAO=CURRENT_TIMESTAMP "
                       "WHERE (TE_ID=:TE_ID) OR (TE_DATAHORAULTATUALIZACAO IS NULL)"));
    sql.defineParametro(QStringLiteral("TE_ID"), IdTerminal);
    sql.executa();
    sql.fecha();
}

} // namespace tavik::novarel
