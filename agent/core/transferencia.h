#pragma once

#include "assinatura.h"
#include "clienteftp.h"
#include "painel.h"
#include "parametros.h"
#include "parcial.h"
#include "tabelas.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavik::agente {

// How far a download has gone once its data is all there; a test stops the
// process at each step to see that the destination is always whole.
enum class EtapaDownload { TemporarioCompleto, BackupFeito, AntesDaTroca, DepoisDaTroca };

// A download of at least this size keeps its part when it breaks off, for
// the next run to resume; smaller ones simply start over.
inline constexpr std::int64_t TamanhoMinimoRetomada = 1024 * 1024;
// While a resumable download runs, what has arrived is synced to disk and
// noted as safe at every such step, or once this long has passed since the
// last note (whichever comes first), so that a power cut or a kill costs the
// next run a few seconds of transfer, not the whole file.
inline constexpr std::int64_t IntervaloConfirmacao = 64 * 1024 * 1024;
inline constexpr std::int64_t IntervaloConfirmacaoMs = 2000;
// A resume first asks for this many bytes before the resume point again and
// compares them with the part's: a file rebuilt with the same size and time
// differs there, and the download starts over instead of resuming into a mix
// of two builds.
inline constexpr std::int64_t SobreposicaoRetomada = 4096;
// Every such step of a download is handed to the disk at once, so that it is
// written while the rest arrives rather than all at the final sync.
inline constexpr std::int64_t IntervaloAdiantamento = 4 * 1024 * 1024;

// Tranzel's run and the state the window shows: the packages found, the
// file entries of the current package, the FTP client and the log. One
// thread; the FTP client blocks and calls back on it, and every step lets
// the window process its pending messages.
class Transferencia : public EventosFtp {
public:
    explicit Transferencia(PainelTranzel* painel = nullptr);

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
    // Size that SIZE gave for the current file (-1 refused, 0 between
    // transfers).
    std::int64_t TamanhoRemoto = 0;
    // Modification time that MDTM gave for it (seconds since 1970, -1 when
    // the server did not tell).
    std::int64_t DataRemota = -1;
    ClienteFtp FTP;

    void aplicaParametros(const ParametrosAgente& parametros);

    // The run.
    void Processo();
    bool ListaPacotes();
    bool ListaArquivos();
    bool SincronizaArquivo();
    std::int64_t TamanhoArquivo();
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

    // FTP client events.
    void FTPStatus(StatusFtp status, const QString& texto) override;
    void FTPWorkBegin(ModoTrabalho modo, std::int64_t total) override;
    void FTPWork(ModoTrabalho modo, std::int64_t contagem) override;
    void FTPWorkEnd(ModoTrabalho modo) override;
    void FTPConnected() override;
    void FTPDisconnected() override;
    void FTPOcioso() override;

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
    // them; the client's events refer to them.
    void posiciona(int pacote, int arquivo) {
        m_pacote = pacote;
        m_arquivo = arquivo;
    }
    int pacoteAtual() const { return m_pacote; }
    int arquivoAtual() const { return m_arquivo; }

private:
    void defineTitulo(const QString& texto);
    void defineRotulo(Rotulo r, const QString& texto);
    void defineBarra(std::int64_t maximo, std::int64_t posicao);
    void processaEventos();
    void baixa(const RegistroArquivo& arquivo);
    struct AssinaturaConferida {
        AssinaturaMinisign assinatura;
        ChavePublica chave;
    };
    // Fetches and checks "<origem>.minisig"; throws with the log's reason.
    AssinaturaConferida buscaAssinatura(const RegistroArquivo& arquivo);
    void removeBackupsExcedentes(const QString& pastaNativa, const QString& nomeArquivo);
    void etapa(EtapaDownload e) {
        if (aCadaEtapa)
            aCadaEtapa(e);
    }

    PainelTranzel* painel;
    SobrasAntigas sobras;
    // Hosts of the current package that did not answer, with the reason:
    // their later files fail at once instead of waiting again.
    QHash<QString, QString> hostsSemResposta;
    QStringList m_linhasLog;
    QString m_titulo;
    QString m_rotulos[5];
    std::int64_t m_maximo = 100;
    std::int64_t m_posicao = 0;
    int m_pacote = -1;
    int m_arquivo = -1;
};

} // namespace tavik::agente
