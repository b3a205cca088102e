#pragma once

#include "clienteftp.h"
#include "painel.h"
#include "parametros.h"
#include "tabelas.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavik::agente {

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
    int LimiteSemDados = LimiteSemDadosPadrao;

    TabelaPacotes cdPacotes;
    TabelaArquivos cdArquivos;
    // Size that SIZE gave for the current file (-1 refused, 0 between
    // transfers).
    std::int64_t TamanhoRemoto = 0;
    ClienteFtp FTP;

    void aplicaParametros(const ParametrosAgente& parametros);

    // The run.
    void Processo();
    bool ListaPacotes();
    bool ListaArquivos();
    bool SincronizaArquivo();
    std::int64_t TamanhoArquivo();
    void GeraRetorno();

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

    PainelTranzel* painel;
    QStringList m_linhasLog;
    QString m_titulo;
    QString m_rotulos[5];
    std::int64_t m_maximo = 100;
    std::int64_t m_posicao = 0;
    int m_pacote = -1;
    int m_arquivo = -1;
};

} // namespace tavik::agente
