#pragma once

#include "assinatura.h"
#include "conexoesftp.h"
#include "downloadarquivo.h"
#include "painel.h"
#include "parametros.h"
#include "parcial.h"
#include "tabelas.h"
#include "tarefaarquivo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavik::agente {

// Tranzel's run and the state the window shows: the packages found, the
// file entries of the current package and the log. The run lists the
// packages, hands each package's entries to a set of logged-in connections
// (conexoesftp.h) as tasks of their own (tarefaarquivo.h,
// downloadarquivo.h), and writes the return file. One thread; the
// connections call back on it, and every step lets the window process its
// pending messages.
class Transferencia : public EventosFtp, private AcompanhaArquivo {
public:
    explicit Transferencia(PainelTranzel* painel = nullptr);
    ~Transferencia() override;

    // Settings (from parametros.ini, see aplicaParametros).
    QString PathPacotes;
    QString PathRetorno;
    bool SalvarLog = false;
    // Set when the run could not start (no package folder): the log file is
    // written even without SalvarLog.
    bool LogObrigatorio = false;
    int LimiteSemDados = LimiteSemDadosPadrao;
    int ManterBackups = ManterBackupsPadrao;
    int LimiteConexao = LimiteConexaoPadrao;
    // Files of a package moved side by side, each on a logged-in connection
    // of its own; 1 moves them one by one in the package's order.
    int Conexoes = ConexoesPadrao;
    // With ExigeAssinatura a download takes its destination's place only
    // when one of these keys signed it ("<origem>.minisig" on the server).
    bool ExigeAssinatura = false;
    std::vector<ChavePublica> ChavesPublicas;
    // Whether minisign's legacy form is accepted too (see ParametrosAgente).
    bool AceitaAssinaturaLegada = false;
    // Settings that name no key; the run logs them.
    QStringList ChavesInvalidas;
    // The authorities that a package's FTP over TLS trusts (a PEM file, in
    // the system's path form); empty: the system's.
    QString Certificados;

    TabelaPacotes cdPacotes;
    TabelaArquivos cdArquivos;
    // Bytes that came over the network for the downloads of the last
    // package (resumed parts count only what was fetched).
    std::int64_t BytesRecebidos = 0;

    void aplicaParametros(const ParametrosAgente& parametros);

    // The run.
    void Processo();
    bool ListaPacotes();
    bool ListaArquivos();
    // Moves every entry of the current package and sets their statuses.
    void SincronizaPacote();
    // Moves the current entry alone; true is "OK".
    bool SincronizaArquivo();
    // False when the return file could not be written: the package is then
    // kept for the next run instead of being deleted.
    bool GeraRetorno();

    // The window's waiting state and its log.
    void LimpaCampos();
    void Log(const QString& texto);
    QStringList linhasLog() const { return m_linhasLog; }
    // Writes the log to folder + date/time name + ".txt" when SalvarLog is
    // set; every failure is ignored. pastaExecutavel is native.
    void GravaArquivoLog(const QString& pastaExecutavel);

    // Events of the connections.
    void FTPStatus(StatusFtp status, const QString& texto) override;
    void FTPConnected() override;
    void FTPDisconnected() override;
    void FTPOcioso() override;

    // The package's progress as the window shows it: the bytes every entry
    // is expected to move (known from SIZE before any byte moves), then
    // what each one moved so far.
    void preparaProgresso(const std::vector<std::int64_t>& previstos);
    void inicioArquivo(int indice, ModoTrabalho modo) override;
    void progressoArquivo(int indice, std::int64_t bytes) override;
    void fimArquivo(int indice, ModoTrabalho modo) override;

    // Texts the window shows, kept here so the run can extend them.
    QString titulo() const { return m_titulo; }
    QString rotulo(Rotulo r) const;
    std::int64_t maximoBarra() const { return m_maximo; }
    std::int64_t posicaoBarra() const { return m_posicao; }

    // The percentage text of the progress label: position / maximum * 100
    // rounded to a whole number, no digits for 0 (and for a maximum that is
    // not above 0).
    static QString percentual(std::int64_t posicao, std::int64_t maximo);
    // The marked-up text of lblProcesso.
    static QString textoProcesso(int arquivos, const QString& pacote);

    // Tests fix the clock of backup names and log file names.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Runs at each step of putting a complete download in place.
    std::function<void(EtapaDownload)> aCadaEtapa;

    // The current rows of cdPacotes and cdArquivos, as the run's loops set
    // them.
    void posiciona(int pacote, int arquivo) {
        m_pacote = pacote;
        m_arquivo = arquivo;
    }
    int pacoteAtual() const { return m_pacote; }
    int arquivoAtual() const { return m_arquivo; }

private:
    using Tarefas = std::vector<std::unique_ptr<TarefaArquivo>>;
    void defineTitulo(const QString& texto);
    void defineRotulo(Rotulo r, const QString& texto);
    void defineBarra(std::int64_t maximo, std::int64_t posicao);
    void sincroniza(const std::vector<int>& indices);
    ConfiguracaoFtp configuracaoFtp() const;
    RegrasDownload regrasDownload() const;
    Tarefas criaTarefas(const std::vector<int>& indices, const RegrasDownload& regras);
    void mede(ConexoesFtp& conexoes, Tarefas& tarefas, int quantas);
    void anotaResultados(const Tarefas& tarefas);
    TarefaArquivo* proximaTarefa(Tarefas& tarefas, std::vector<bool>& entregues);
    static bool depende(const RegistroArquivo& depois, const RegistroArquivo& antes);
    void mostraInicio(const Tarefas& tarefas, const TarefaArquivo& tarefa);
    void mostraProgresso(int indice);
    void mostraArquivos();

    // What the tasks tell the run.
    void registra(const QString& texto) override { Log(texto); }
    void arquivoConcluido(int indice) override;
    void status(StatusFtp s) override { FTPStatus(s, {}); }
    void processaEventos() override;
    QDateTime agora() override { return relogio(); }
    void etapa(EtapaDownload e) override {
        if (aCadaEtapa)
            aCadaEtapa(e);
    }

    PainelTranzel* painel;
    SobrasAntigas sobras;
    QStringList m_linhasLog;
    QString m_titulo;
    QString m_rotulos[5];
    std::int64_t m_maximo = 100;
    std::int64_t m_posicao = 0;
    int m_pacote = -1;
    int m_arquivo = -1;
    // The package's progress: per entry, the bytes expected and moved.
    std::vector<std::int64_t> m_previstos;
    std::vector<std::int64_t> m_movidos;
    int m_concluidos = 0;
    // The package's tasks, and those in flight for the file label.
    const Tarefas* m_tarefas = nullptr;
    QList<const TarefaArquivo*> m_emCurso;
};

} // namespace tavik::agente
