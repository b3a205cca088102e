/*
 * Drives Transferencia's screen and log output without a window: a PainelGravador records every
 * title, label, bar value, log line and close, and the tests compare those records. The pure
 * helpers percentual and textoProcesso are called directly. The progress methods need the file and
 * package tables filled and positioned before any progress is reported. Wherever a log line's time
 * or the log file's name is checked, relogio is replaced by a fixed clock.
 */
#include "apoio_agente.h"
#include "painel_gravador.h"

#include "transferencia.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::agente;
using tavik::teste::leArquivo;
using tavik::teste::PainelGravador;

TEST(TelaTranzel, PercentageHasNoDigitsAtZeroAndRoundsOtherwise) {
    // The percentage is rounded to a whole number and left empty when it rounds to zero. 1 of 1000
    // is 0.1% and gives nothing, 5 of 1000 is 0.5% and rounds up to 1, and 999 of 1000 is 99.9%
    // and gives 100. A maximum of zero or below gives nothing, and the last row uses values wider
    // than 32 bits.
    const struct {
        std::int64_t posicao, maximo;
        const char* texto;
    } casos[] = {{0, 100, ""},
                 {50, 100, "50"},
                 {1, 1000, ""},
                 {5, 1000, "1"},
                 {999, 1000, "100"},
                 {1, 3, "33"},
                 {2, 3, "67"},
                 {100, 100, "100"},
                 {10, 0, ""},
                 {10, -1, ""},
                 {1LL << 33, 1LL << 34, "50"}};
    for (const auto& c : casos)
        EXPECT_EQ(Transferencia::percentual(c.posicao, c.maximo), QString::fromUtf8(c.texto))
            << c.posicao << "/" << c.maximo;
}

TEST(TelaTranzel, ProgressLabelNamesTheDirectionAndThePercentage) {
    PainelGravador painel;
    Transferencia t(&painel);
    RegistroArquivo a;
    a.defineNome(QStringLiteral("Caixa"));
    a.defineAcao(QStringLiteral("DOWNLOAD"));
    t.cdArquivos = {a};
    t.cdPacotes.resize(1);
    t.posiciona(0, 0);
    // preparaProgresso takes one size per file and sets the bar's maximum to their sum, here 200;
    // inicioArquivo then puts the bar back at 0.
    t.preparaProgresso({200});
    t.inicioArquivo(0, ModoTrabalho::Leitura);
    EXPECT_EQ(painel.maximo, 200);
    EXPECT_EQ(painel.posicao, 0);
    t.progressoArquivo(0, 0);
    // Progress 0 still updates the label, with an empty percentage because percentual gives
    // nothing at zero; 100 of 200 then gives 50.
    t.progressoArquivo(0, 100);
    EXPECT_EQ(painel.rotulos[Rotulo::Progresso],
              (QStringList{QStringLiteral("Efetuando download - % concluído(s)"),
                           QStringLiteral("Efetuando download - 50% concluído(s)")}));
    // Switching the action to UPLOAD changes the direction word both in the progress label and in
    // the log lines.
    t.cdArquivos[0].defineAcao(QStringLiteral("UPLOAD"));
    t.preparaProgresso({400});
    t.inicioArquivo(0, ModoTrabalho::Escrita);
    t.progressoArquivo(0, 400);
    EXPECT_EQ(painel.rotulos[Rotulo::Progresso].last(),
              QStringLiteral("Efetuando upload - 100% concluído(s)"));
    t.fimArquivo(0, ModoTrabalho::Escrita);
    // Only the start and end calls write log lines; progress updates change the label alone.
    EXPECT_EQ(painel.textos(), (QStringList{QStringLiteral("Iniciando download: Caixa"),
                                            QStringLiteral("Iniciando upload: Caixa"),
                                            QStringLiteral("Upload finalizado: Caixa")}));
}

// With files side by side the bar shows the package's bytes, whichever file
// moved them, and the label counts the files.
TEST(TelaTranzel, TheBarShowsThePackagesBytes) {
    PainelGravador painel;
    Transferencia t(&painel);
    RegistroArquivo a;
    a.defineAcao(QStringLiteral("DOWNLOAD"));
    t.cdArquivos = {a, a, a};
    t.cdPacotes.resize(1);
    t.posiciona(0, 0);
    // Sizes 100, 300 and 0 make the maximum 400. Each progress call gives that file's own running
    // total. File 1 at 150 plus file 0 at 50 makes 200. File 1 moving on to 300 makes 50 + 300 =
    // 350, which is 87.5% and rounds to 88. With several files the label also counts them: 0 of 3
    // here.
    t.preparaProgresso({100, 300, 0});
    EXPECT_EQ(painel.maximo, 400);
    t.progressoArquivo(1, 150);
    t.progressoArquivo(0, 50);
    EXPECT_EQ(painel.posicao, 200);
    t.progressoArquivo(1, 300);
    EXPECT_EQ(painel.posicao, 350);
    EXPECT_EQ(painel.rotulos[Rotulo::Progresso].last(),
              QStringLiteral("Efetuando download - 88% - 0 de 3 arquivos"));
}

TEST(TelaTranzel, StatusCaptions) {
    PainelGravador painel;
    Transferencia t(&painel);
    const struct {
        StatusFtp status;
        const char* legenda;
    } casos[] = {{StatusFtp::Resolvendo, "FTP | RESOLVENDO..."},
                 {StatusFtp::Conectando, "FTP | CONECTANDO..."},
                 {StatusFtp::Conectado, "FTP | CONECTADO!"},
                 {StatusFtp::Desconectando, "FTP | DESCONECTANDO..."},
                 {StatusFtp::Desconectado, "FTP | DESCONECTADO!"},
                 {StatusFtp::Texto, "FTP | 226 Transfer complete."},
                 {StatusFtp::Transferindo, "FTP | TRANSFERINDO..."},
                 {StatusFtp::Pronto, "FTP | LENDO..."},
                 {StatusFtp::Abortado, "FTP | ABORTADO!"}};
    for (const auto& c : casos) {
        const int antes = painel.eventos;
        // Every status gets the same text, but only the Texto status shows it; the others have
        // fixed captions.
        t.FTPStatus(c.status, QStringLiteral("226 Transfer complete."));
        EXPECT_EQ(painel.titulos.last(), QString::fromUtf8(c.legenda));
        EXPECT_GT(painel.eventos, antes) << "the window must get to repaint";
    }
}

TEST(TelaTranzel, WaitingStateAndLogLines) {
    PainelGravador painel;
    Transferencia t(&painel);
    t.Log(QStringLiteral("antes"));
    // The fixed clock is set after the first Log call. LimpaCampos must then erase that line from
    // the panel and from linhasLog alike.
    t.relogio = [] { return QDateTime(QDate(2025, 12, 10), QTime(23, 5, 9)); };
    t.LimpaCampos();
    EXPECT_EQ(painel.titulos.last(), QStringLiteral("Tranzel | Aguarde..."));
    EXPECT_EQ(painel.rotulos[Rotulo::Progresso].last(), QStringLiteral("Processando..."));
    EXPECT_EQ(painel.rotulos[Rotulo::Arquivo].last(), QString());
    EXPECT_EQ(painel.posicao, 0);
    EXPECT_TRUE(painel.log.isEmpty());
    EXPECT_TRUE(t.linhasLog().isEmpty());
    t.Log(QStringLiteral("Verificando pacotes em [C:\\P]"));
    // Each line is prefixed with the clock's hours, minutes and seconds followed by ' - '.
    EXPECT_EQ(painel.log, QStringList{QStringLiteral("23:05:09 - Verificando pacotes em [C:\\P]")});
}

TEST(TelaTranzel, ProcessLabelMarkup) {
    EXPECT_EQ(Transferencia::textoProcesso(3, QStringLiteral("updatedownload")),
              QStringLiteral("<FONT size=\"9\" face=\"Segoe UI\"  >Sincronizando <B>3 "
                             "arquivo(s)</B> do pacote </FONT><FONT size=\"9\" face=\"Segoe UI\"  "
                             "><FONT color=\"#00BCF2\">updatedownload</FONT><FONT "
                             "bgcolor=\"#00BC00\"></FONT></FONTE>"));
    // Angle brackets in the package name are escaped, so the name cannot change the label's
    // markup.
    EXPECT_TRUE(Transferencia::textoProcesso(1, QStringLiteral("a<b>c"))
                    .contains(QStringLiteral("a&lt;b&gt;c")))
        << "a package name is text, never markup";
}

TEST(TelaTranzel, LogFileOnlyWhenAsked) {
    for (const bool salvar : {false, true}) {
        QTemporaryDir pasta;
        PainelGravador painel;
        Transferencia t(&painel);
        t.SalvarLog = salvar;
        t.relogio = [] { return QDateTime(QDate(2025, 12, 10), QTime(14, 30, 5)); };
        t.Log(QStringLiteral("Pacote encerrado: x"));
        // With SalvarLog set, GravaArquivoLog first logs two lines of its own. It then names the
        // file after the clock: day, month and year, a space, then hours, minutes and seconds. The
        // bytes are Latin-1 with CRLF line ends.
        t.GravaArquivoLog(pasta.path());
        const QString log = pasta.filePath(QStringLiteral("LOG"));
        ASSERT_EQ(QDir(log).exists(), salvar);
        if (!salvar)
            continue;
        const QString arquivo = QDir(log).filePath(QStringLiteral("10122025 143005.txt"));
        EXPECT_EQ(leArquivo(arquivo), QByteArray("14:30:05 - Pacote encerrado: x\r\n"
                                                 "14:30:05 - Gerando arquivo de log\r\n"
                                                 "14:30:05 - Criando diret\xf3rio de log: [") +
                                          QDir::toNativeSeparators(log).toLatin1() + "/]\r\n");
    }
}

TEST(TelaTranzel, AnUnwritableLogFolderIsIgnored) {
    QTemporaryDir pasta;
    // A plain file named LOG stands where the log folder must be made, so creating that folder
    // fails.
    tavik::teste::gravaArquivo(pasta.filePath(QStringLiteral("LOG")), "um arquivo, não pasta");
    Transferencia t;
    t.SalvarLog = true;
    t.GravaArquivoLog(pasta.path()); // must neither throw nor crash
    // This Transferencia has no panel. The failed attempt still leaves two lines in memory, and
    // only their count is checked.
    EXPECT_EQ(t.linhasLog().size(), 2);
}

// Nothing can ever happen in a run without its package folder, and the
// window has no close button: the run logs why, ends, and keeps its log.
TEST(Execucao, AMissingPackageFolderEndsTheRunAndKeepsItsLog) {
    for (const QString& pasta : {QString(), QStringLiteral("/nao/existe/pacotes")}) {
        PainelGravador painel;
        Transferencia t(&painel);
        t.PathPacotes = pasta;
        t.relogio = [] { return QDateTime(QDate(2025, 12, 10), QTime(14, 30, 5)); };
        // Both an empty path and a path that does not exist give the same invalid-folder line, and
        // Processo closes the panel exactly once on its own.
        t.Processo();
        EXPECT_EQ(painel.textos(),
                  (QStringList{QStringLiteral("Verificando pacotes em [") + pasta + "]",
                               QStringLiteral("Diretório de pacotes inválido")}));
        EXPECT_EQ(painel.fechamentos, 1);
        QTemporaryDir executavel;
        ASSERT_FALSE(t.SalvarLog);
        // SalvarLog stays false, yet GravaArquivoLog writes the file: a run that ended this way
        // keeps its log whatever the setting.
        t.GravaArquivoLog(executavel.path());
        const QByteArray log =
            leArquivo(executavel.filePath(QStringLiteral("LOG/10122025 143005.txt")));
        EXPECT_TRUE(log.contains("14:30:05 - Diret\xf3rio de pacotes inv\xe1lido\r\n"))
            << log.constData();
    }
}

TEST(Execucao, AnEmptyPackageFolderClosesAtOnce) {
    QTemporaryDir pasta;
    PainelGravador painel;
    Transferencia t(&painel);
    t.PathPacotes = pasta.path();
    // An existing folder with no packages logs a count of zero and closes the panel once; no other
    // step is logged.
    t.Processo();
    EXPECT_EQ(painel.textos(),
              (QStringList{QStringLiteral("Verificando pacotes em [") + pasta.path() + "]",
                           QStringLiteral("0 pacote(s) localizado(s)")}));
    EXPECT_EQ(painel.fechamentos, 1);
}
