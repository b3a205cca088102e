#include "tarefaarquivo.h"

#include "erro.h"
#include "platform/plataforma.h"

#include <curl/curl.h>

namespace tavik::agente {

namespace {

QString motivoDe(const std::exception& e, int limiteSemDados) {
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
    const std::int64_t bytes = modo() == ModoTrabalho::Escrita ? m_local : m_tamanho;
    return bytes > 0 ? bytes : 0;
}

void TarefaArquivo::libera() {
    if (estado == Estado::Medida)
        estado = Estado::Movendo;
}

bool TarefaArquivo::proxima(ConexaoFtp& conexao) {
    try {
        switch (estado) {
        case Estado::Medindo:
            // SIZE is asked for every entry, uploads included (where
            // "origem" is a local path the server normally does not know).
            conexao.preparaConsulta(m_arquivo.origem, consultouData);
            return true;
        case Estado::Movendo:
            return transfere(conexao);
        case Estado::Medida:
        case Estado::Concluida:
            return false;
        }
    } catch (const std::exception& e) {
        falha(e);
    }
    return false;
}

void TarefaArquivo::terminou(ConexaoFtp& conexao, int codigo) {
    try {
        if (estado == Estado::Medindo)
            mediu(conexao, codigo);
        else if (estado == Estado::Movendo)
            transferiu(conexao, codigo);
    } catch (const std::exception& e) {
        falha(e);
    }
}

void TarefaArquivo::semConexao(const ErroFtp& erro) {
    falha(erro);
}

void TarefaArquivo::mediu(ConexaoFtp& conexao, int codigo) {
    // A refused SIZE or MDTM never fails the entry: the transfer that
    // follows says whether the file is there.
    if (consultouData) {
        m_data = conexao.valorConsulta(codigo);
    } else {
        m_tamanho = conexao.valorConsulta(codigo);
        // Only a download that may be resumed needs the time.
        if (m_arquivo.acao == QLatin1String("DOWNLOAD") && m_tamanho >= TamanhoComData) {
            consultouData = true;
            return;
        }
    }
    calculaKb();
    estado = Estado::Medida;
}

void TarefaArquivo::calculaKb() {
    if (m_arquivo.acao != QLatin1String("UPLOAD")) {
        // A refused SIZE gives -1: the window shows 0.
        m_kb = m_tamanho > 0 ? m_tamanho / 1024 : 0;
        QFile local(plataforma::caminhoLocal(m_arquivo.origem));
        if (modo() == ModoTrabalho::Escrita && local.open(QIODevice::ReadOnly))
            m_local = local.size();
        return;
    }
    QFile local(plataforma::caminhoLocal(m_arquivo.origem));
    if (!local.open(QIODevice::ReadOnly)) {
        acompanha.registra(QStringLiteral("Não foi possível abrir o arquivo [") + m_arquivo.origem +
                           QStringLiteral("]: ") + local.errorString());
        return;
    }
    m_local = local.size();
    m_kb = m_local / 1024;
}

void TarefaArquivo::conclui() {
    m_ok = true;
    estado = Estado::Concluida;
    acompanha.arquivoConcluido(m_indice);
}

void TarefaArquivo::falha(const std::exception& e) {
    if (estado == Estado::Concluida)
        return;
    m_ok = false;
    m_motivo = motivoDe(e, limiteSemDados);
    estado = Estado::Concluida;
    acompanha.arquivoConcluido(m_indice);
}

void TarefaArquivo::acompanhaProgresso(ConexaoFtp& conexao) {
    conexao.aoProgredir = [this](std::int64_t bytes) {
        acompanha.progressoArquivo(m_indice, bytes);
    };
}

// ------------------------------------------------------------- upload

bool EnvioArquivo::transfere(ConexaoFtp& conexao) {
    if (enviando)
        return false;
    origem.setFileName(plataforma::caminhoLocal(arquivo().origem));
    if (!origem.open(QIODevice::ReadOnly))
        throw ErroFtp(QStringLiteral("Não foi possível abrir o arquivo ") + origem.fileName() +
                          QStringLiteral(": ") + origem.errorString(),
                      CURLE_READ_ERROR, false);
    conexao.preparaPut(origem, arquivo().destino);
    acompanhaProgresso(conexao);
    enviando = true;
    acompanha.status(StatusFtp::Transferindo);
    acompanha.inicioArquivo(indice(), ModoTrabalho::Escrita);
    return true;
}

void EnvioArquivo::transferiu(ConexaoFtp& conexao, int codigo) {
    origem.close();
    if (codigo != CURLE_OK) {
        acompanha.status(StatusFtp::Abortado);
        throw conexao.erro(codigo);
    }
    acompanha.progressoArquivo(indice(), bytesPrevistos());
    acompanha.fimArquivo(indice(), ModoTrabalho::Escrita);
    acompanha.status(StatusFtp::Pronto);
    conclui();
}

} // namespace tavik::agente
