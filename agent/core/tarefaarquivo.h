#pragma once

#include "conexoesftp.h"
#include "tabelas.h"

#include <QDateTime>
#include <QFile>

namespace tavik::agente {

// How far a download has gone once its data is all there; a test stops the
// process at each step to see that the destination is always whole.
enum class EtapaDownload { TemporarioCompleto, BackupFeito, AntesDaTroca, DepoisDaTroca };

// What a file's task tells the run while it works, and what it needs of it.
class AcompanhaArquivo {
public:
    virtual ~AcompanhaArquivo() = default;
    virtual void registra(const QString& texto) = 0;
    // The bytes start moving (the log's "Iniciando download"), move, and
    // have all moved ("Download finalizado").
    virtual void inicioArquivo(int indice, ModoTrabalho modo) = 0;
    virtual void progressoArquivo(int indice, std::int64_t bytes) = 0;
    virtual void fimArquivo(int indice, ModoTrabalho modo) = 0;
    // The task has ended, "OK" or not (see TarefaArquivo::ok).
    virtual void arquivoConcluido(int indice) = 0;
    virtual void status(StatusFtp status) = 0;
    virtual void processaEventos() = 0;
    virtual QDateTime agora() = 0;
    virtual void etapa(EtapaDownload etapa) = 0;
};

// One entry of a package as work over a connection. It is measured first
// (MedicaoFtp: SIZE, and MDTM for a download that may be resumed), so that
// the run knows the package's size before any byte moves; then it moves.
// It ends "OK" or with the reason of its failure, for the log and the
// return file.
class TarefaArquivo : public TarefaFtp {
public:
    TarefaArquivo(int indice, const RegistroArquivo& arquivo, AcompanhaArquivo& acompanha,
                  int limiteSemDados);

    int indice() const { return m_indice; }
    const RegistroArquivo& arquivo() const { return m_arquivo; }
    bool concluida() const { return estado == Estado::Concluida; }
    bool ok() const { return m_ok; }
    QString motivo() const { return m_motivo; }
    // SIZE's answer for "origem" (-1 refused) and MDTM's (-1 unknown).
    std::int64_t tamanhoRemoto() const { return m_tamanho; }
    std::int64_t dataRemota() const { return m_data; }
    // The bytes the window counts for this entry, and its size in Kb for
    // the file label (an upload's local size).
    std::int64_t bytesPrevistos() const;
    std::int64_t tamanhoKb() const { return m_kb; }
    // What the measuring found: SIZE's and MDTM's answers (-1: none).
    void defineTamanho(std::int64_t tamanho);
    void defineData(std::int64_t data) { m_data = data; }
    // Whether MDTM is asked for: a download that may be resumed.
    bool precisaData() const;
    // No connection could be logged in for the measuring: the entry fails.
    void falhaMedicao(const ErroFtp& erro) { falha(erro); }

    bool proxima(ConexaoFtp& conexao) final;
    void terminou(ConexaoFtp& conexao, int codigo) final;
    void semConexao(const ErroFtp& erro) final;

protected:
    // The moving round: sets up the next operation, false when there is
    // none (the task called conclui or throws).
    virtual bool transfere(ConexaoFtp& conexao) = 0;
    virtual void transferiu(ConexaoFtp& conexao, int codigo) = 0;
    virtual ModoTrabalho modo() const = 0;
    void conclui();
    void falha(const std::exception& e);
    // Passes the connection's progress on to the window.
    void acompanhaProgresso(ConexaoFtp& conexao);

    AcompanhaArquivo& acompanha;
    int limiteSemDados;

private:
    enum class Estado { Movendo, Concluida };
    void calculaKb();

    int m_indice;
    RegistroArquivo m_arquivo;
    Estado estado = Estado::Movendo;
    bool m_ok = false;
    QString m_motivo;
    std::int64_t m_tamanho = -1;
    std::int64_t m_data = -1;
    std::int64_t m_local = -1;
    std::int64_t m_kb = 0;
};

// The measuring of a batch of entries over one connection: their SIZEs,
// then the MDTMs of the downloads that may be resumed, each batch as one
// operation (a round trip per command, none for the operation itself). A
// refused command never fails an entry; a connection that cannot be logged
// in fails them all.
class MedicaoFtp : public TarefaFtp {
public:
    explicit MedicaoFtp(std::vector<TarefaArquivo*> tarefas) : tarefas(std::move(tarefas)) {}
    bool proxima(ConexaoFtp& conexao) override;
    void terminou(ConexaoFtp& conexao, int codigo) override;
    void semConexao(const ErroFtp& erro) override;

private:
    enum class Etapa { Tamanhos, Datas, Fim };
    std::vector<TarefaArquivo*> tarefas;
    std::vector<TarefaArquivo*> comData;
    Etapa etapa = Etapa::Tamanhos;
};

// An upload: the local file "origem" stored on the server as "destino".
class EnvioArquivo : public TarefaArquivo {
public:
    using TarefaArquivo::TarefaArquivo;

protected:
    bool transfere(ConexaoFtp& conexao) override;
    void transferiu(ConexaoFtp& conexao, int codigo) override;
    ModoTrabalho modo() const override { return ModoTrabalho::Escrita; }

private:
    QFile origem;
    bool enviando = false;
};

} // namespace tavik::agente
