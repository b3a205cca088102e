/*
 * Per-file FTP work driven by a connection: proxima asks a task to prepare its next request,
 * terminou hands it the curl result, and semConexao reports that no connection was made.
 * Exceptions from either step become the file's failure reason and end the task. MedicaoFtp runs
 * two batched query rounds first, sizes for every task and then times for large downloads, and
 * EnvioArquivo sends one local file with a single PUT.
 */
#include "tarefaarquivo.h"

#include "erro.h"
#include "platform/plataforma.h"

#include <curl/curl.h>

namespace tavik::agente {

namespace {

QString motivoDe(const std::exception& e, int limiteSemDados) {
    // Checked before ErroAgente so a stalled transfer reports the configured seconds rather than
    // its own text.
    if (const auto* ftp = dynamic_cast<const ErroFtp*>(&e); ftp && ftp->semDados)
        return QStringLiteral("Transferência cancelada: nenhum byte transferido em ") +
               QString::number(limiteSemDados) + QStringLiteral(" segundos");
    if (const auto* erro = dynamic_cast<const ErroAgente*>(&e))
        return erro->mensagem();
    return QString::fromLocal8Bit(e.what());
}

// A download of at least this size keeps its part when it breaks off; the
// time of the remote file tells the next run whether the part is of it.
constexpr std::int64_t TamanhoComData = 1024 * 1024;

} // namespace

TarefaArquivo::TarefaArquivo(int indice, const RegistroArquivo& arquivo,
                             AcompanhaArquivo& acompanha, int limiteSemDados)
    : acompanha(acompanha), limiteSemDados(limiteSemDados), m_indice(indice), m_arquivo(arquivo) {}

std::int64_t TarefaArquivo::bytesPrevistos() const {
    // A refused SIZE is -1 and counts as 0 bytes for the bar.
    const std::int64_t bytes = modo() == ModoTrabalho::Escrita ? m_local : m_tamanho;
    return bytes > 0 ? bytes : 0;
}

void TarefaArquivo::defineTamanho(std::int64_t tamanho) {
    m_tamanho = tamanho;
    // The label's size depends on the remote size, so it is recomputed here.
    calculaKb();
}

bool TarefaArquivo::precisaData() const {
    // A 500 KiB download gets no time query, and a refused SIZE (-1) never asks for one.
    return m_arquivo.acao == QLatin1String("DOWNLOAD") && m_tamanho >= TamanhoComData;
}

bool TarefaArquivo::proxima(ConexaoFtp& conexao) {
    try {
        if (estado == Estado::Movendo)
            return transfere(conexao);
    } catch (const std::exception& e) {
        falha(e);
    }
    // False also after a failure: the task has nothing left to send on this connection.
    return false;
}

void TarefaArquivo::terminou(ConexaoFtp& conexao, int codigo) {
    try {
        if (estado == Estado::Movendo)
            transferiu(conexao, codigo);
    } catch (const std::exception& e) {
        falha(e);
    }
}

void TarefaArquivo::semConexao(const ErroFtp& erro) {
    falha(erro);
}

void TarefaArquivo::calculaKb() {
    // Every action but "DOWNLOAD" sends the local file: the bar counts its
    // bytes. The label shows its size only for "UPLOAD" itself, the
    // server's for the others (a refused SIZE, -1, shows 0).
    if (modo() == ModoTrabalho::Escrita) {
        QFile local(plataforma::caminhoLocal(m_arquivo.origem));
        // When the file cannot be opened m_local keeps its earlier value; only "UPLOAD" logs why.
        if (local.open(QIODevice::ReadOnly))
            m_local = local.size();
        else if (m_arquivo.acao == QLatin1String("UPLOAD"))
            acompanha.registra(QStringLiteral("Não foi possível abrir o arquivo [") +
                               m_arquivo.origem + QStringLiteral("]: ") + local.errorString());
    }
    if (m_arquivo.acao == QLatin1String("UPLOAD"))
        m_kb = m_local > 0 ? m_local / 1024 : 0;
    else
        m_kb = m_tamanho > 0 ? m_tamanho / 1024 : 0;
}

void TarefaArquivo::conclui() {
    m_ok = true;
    estado = Estado::Concluida;
    acompanha.arquivoConcluido(m_indice);
}

void TarefaArquivo::falha(const std::exception& e) {
    // A task that already ended is neither reported again nor given a new reason.
    if (estado == Estado::Concluida)
        return;
    m_ok = false;
    m_motivo = motivoDe(e, limiteSemDados);
    estado = Estado::Concluida;
    acompanha.arquivoConcluido(m_indice);
}

void TarefaArquivo::acompanhaProgresso(ConexaoFtp& conexao) {
    // The callback holds this, so the task must outlive the connection's use of it.
    conexao.aoProgredir = [this](std::int64_t bytes) {
        acompanha.progressoArquivo(m_indice, bytes);
    };
}

// ------------------------------------------------------------ measuring

bool MedicaoFtp::proxima(ConexaoFtp& conexao) {
    // The batch follows the stage: Tamanhos asks every task, Datas only those precisaData chose.
    const std::vector<TarefaArquivo*>& lote = etapa == Etapa::Tamanhos ? tarefas : comData;
    // An empty date batch ends measuring without a second round.
    if (etapa == Etapa::Fim || lote.empty())
        return false;
    QStringList caminhos;
    for (const TarefaArquivo* t : lote)
        caminhos << t->arquivo().origem;
    // The answers come back in the order of caminhos, which terminou relies on to pair them with
    // tasks.
    conexao.preparaConsultas(caminhos, etapa == Etapa::Datas);
    return true;
}

void MedicaoFtp::terminou(ConexaoFtp& conexao, int codigo) {
    // A connection that broke in the middle leaves the answers unknown; the
    // transfers that follow log in again.
    const size_t quantos = etapa == Etapa::Tamanhos ? tarefas.size() : comData.size();
    const std::vector<std::int64_t> valores =
        codigo == CURLE_OK ? conexao.consultas() : std::vector<std::int64_t>(quantos, -1);
    if (etapa == Etapa::Tamanhos) {
        for (size_t i = 0; i < tarefas.size(); ++i) {
            tarefas[i]->defineTamanho(valores[i]);
            if (tarefas[i]->precisaData())
                comData.push_back(tarefas[i]);
        }
        etapa = Etapa::Datas;
        return;
    }
    for (size_t i = 0; i < comData.size(); ++i)
        comData[i]->defineData(valores[i]);
    etapa = Etapa::Fim;
}

void MedicaoFtp::semConexao(const ErroFtp& erro) {
    for (TarefaArquivo* t : tarefas)
        t->falhaMedicao(erro);
    etapa = Etapa::Fim;
}

// ------------------------------------------------------------- upload

bool EnvioArquivo::transfere(ConexaoFtp& conexao) {
    // A second call during the same upload prepares nothing more.
    if (enviando)
        return false;
    origem.setFileName(plataforma::caminhoLocal(arquivo().origem));
    if (!origem.open(QIODevice::ReadOnly))
        throw ErroFtp(QStringLiteral("Não foi possível abrir o arquivo ") + origem.fileName() +
                          QStringLiteral(": ") + origem.errorString(),
                      CURLE_READ_ERROR, false);
    // origem stays an open member because the connection reads it while the PUT runs.
    conexao.preparaPut(origem, arquivo().destino);
    acompanhaProgresso(conexao);
    enviando = true;
    acompanha.status(StatusFtp::Transferindo);
    acompanha.inicioArquivo(indice(), ModoTrabalho::Escrita);
    return true;
}

void EnvioArquivo::transferiu(ConexaoFtp& conexao, int codigo) {
    // Closed before either outcome, so a failed upload leaves no handle on the local file.
    origem.close();
    if (codigo != CURLE_OK) {
        acompanha.status(StatusFtp::Abortado);
        // Thrown to terminou, whose catch records the failure.
        throw conexao.erro(codigo);
    }
    // Moves the bar to the full size even if the last progress callback reported less.
    acompanha.progressoArquivo(indice(), bytesPrevistos());
    acompanha.fimArquivo(indice(), ModoTrabalho::Escrita);
    acompanha.status(StatusFtp::Pronto);
    conclui();
}

} // namespace tavik::agente
