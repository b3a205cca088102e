// The main window's download request and its refusals, the return handling's
// stamps, and the script catalogue, against the sandbox servers.
#include "arquivos.h"
#include "core/lognovarel.h"
#include "core/pedidodownload.h"
#include "dialogos.h"
#include "estado.h"
#include "fixture_download.h"
#include "ini/arquivoini.h"
#include "janelas/modeloatualizacao.h"
#include "janelas/modeloscript.h"
#include "janelas/untaguarde.h"
#include "janelas/untretorno.h"
#include "janelas/untsql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::novarel::janelas;
using namespace tavik::teste;

namespace {

// The exact confirmation text shown by the sync button. dialogos records each message text and
// form name shown, and the tests compare that history against this text.
const QString kPergunta = QStringLiteral("Deseja realizar sincronização dos itens selecionados?");

// Seeds the main window's list with three rows, two of them ticked (S). It then clears the dialog
// history so each test sees only what it triggers itself.
class PedidoNaJanela : public DownloadNaJanela {
protected:
    void SetUp() override {
        DownloadNaJanela::SetUp();
        // A fatal failure in the base SetUp leaves janela unusable, so this returns before
        // touching it.
        if (HasFatalFailure())
            return;
        poeLinha("Caixa", "Atualização", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe", "S");
        poeLinha("Estoque", "Novo", "\\Tavik_Sistemas\\Sistemas\\Estoque.exe", "N");
        poeLinha("IBEScript | Tools", "Tools",
                 "\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe", "S");
        dialogos::limpaHistorico();
    }
    // Counts the rows the grid's model shows, which drop to the ticked ones while the list is
    // filtered.
    int linhasNaGrade() const { return janela->Grid->model()->rowCount(); }
    // Module names of every stored row, filtered or not, in stored order.
    QStringList modulosDaJanela() const {
        QStringList nomes;
        for (const auto& linha : janela->estado().cdAtualizacao.linhasArmazenadas())
            nomes << linha.modulo();
        return nomes;
    }
};

} // namespace

// b_UncheckedClick clears every tick, so the sync has nothing to send. No question, filter,
// package or wait dialog follows.
TEST_F(PedidoNaJanela, NothingTickedChangesNothingAndShowsNothing) {
    janela->b_UncheckedClick();
    janela->b_Sync->click();
    EXPECT_TRUE(dialogos::historico().isEmpty()) << dialogos::historico().join('|').toStdString();
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_EQ(linhasNaGrade(), 3);
    EXPECT_FALSE(QFileInfo::exists(pacote()));
    EXPECT_EQ(frmAguarde, nullptr);
}

// Answering no to the single question keeps the list whole. No package or activity record is
// written, and the return poll never starts.
TEST_F(PedidoNaJanela, AnsweringNoLeavesEveryRowAndWritesNothing) {
    dialogos::defineProximaResposta(dialogos::mrNo);
    janela->b_Sync->click();
    EXPECT_EQ(dialogos::historico(), QStringList{kPergunta});
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_EQ(linhasNaGrade(), 3);
    EXPECT_FALSE(QFileInfo::exists(pacote()));
    EXPECT_TRUE(historicosDeAtividade().isEmpty());
    EXPECT_FALSE(janela->TimerRetorno.isActive());
}

// Yes to the question, then cancel at the login form. The list stays filtered to the two ticked
// rows even though nothing is sent.
TEST_F(PedidoNaJanela, ACancelledLoginLeavesOnlyTheTickedRowsInView) {
    dialogos::defineProximaResposta(dialogos::mrYes);
    dialogos::defineProximaResposta(dialogos::mrCancel);
    janela->b_Sync->click();
    EXPECT_EQ(dialogos::historico(), (QStringList{kPergunta, QStringLiteral("frmLogin")}));
    EXPECT_FALSE(janela->estado().LoginOK);
    EXPECT_TRUE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_EQ(linhasNaGrade(), 2);
    EXPECT_FALSE(QFileInfo::exists(pacote()));
    EXPECT_TRUE(historicosDeAtividade().isEmpty());
    EXPECT_EQ(frmAguarde, nullptr);
}

// With the CONEXAO section removed from the own settings, the only entry in the history is a
// message naming the section and the file. The confirmation question is never shown.
TEST_F(PedidoNaJanela, WithoutTheFtpConnectionSettingNothingIsAsked) {
    ArquivoIni(nativo(QStringLiteral("\\Apps\\parametros.ini")))
        .apagaSecao(QStringLiteral("CONEXAO"));
    janela->b_Sync->click();
    ASSERT_EQ(dialogos::historico().size(), 1);
    EXPECT_TRUE(dialogos::historico()[0].contains(QStringLiteral("CONEXAO")));
    EXPECT_TRUE(dialogos::historico()[0].contains(QStringLiteral("\\Apps\\parametros.ini")));
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_FALSE(QFileInfo::exists(pacote()));
}

TEST_F(PedidoNaJanela, AnAgentThatCannotStartIsReportedAndTheWindowGoesBackToIdle) {
    // No Tranzel installed on this drive; a logo row is ticked too.
    poeLinha("logo_caixa", "IMG", "\\Tavik_Sistemas\\Icones\\Caixa_Logo\\TAVIK.png", "S");
    gravaArquivo(nativo(QStringLiteral("\\Tavik_Sistemas\\Icones\\Caixa_Logo\\TAVIK.png")),
                 "logo antigo");
    dialogos::defineProximaResposta(dialogos::mrYes);
    // mrOk answers the login form. The third history entry is the start failure.
    dialogos::defineProximaResposta(dialogos::mrOk);
    janela->b_Sync->click();
    const QStringList vistos = dialogos::historico();
    ASSERT_EQ(vistos.size(), 3) << vistos.join('|').toStdString();
    EXPECT_EQ(vistos[2], QStringLiteral("Não foi possível iniciar o agente de transferência:\n"
                                        "\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\Tranzel.exe"));
    EXPECT_EQ(frmAguarde, nullptr);
    EXPECT_FALSE(janela->TimerRetorno.isActive());
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    // After the failure the filter is dropped, all four rows are back and the commands are
    // enabled.
    EXPECT_EQ(linhasNaGrade(), 4);
    EXPECT_TRUE(janela->b_Sync->isEnabled());
    EXPECT_TRUE(janela->b_Comparar->isEnabled());
    // Nothing was handed over, so nothing changed: no package with the FTP
    // password left behind, the logo in place, no activity row.
    EXPECT_FALSE(QFileInfo::exists(pacote()));
    EXPECT_EQ(leBytes(nativo(QStringLiteral("\\Tavik_Sistemas\\Icones\\Caixa_Logo\\TAVIK.png"))),
              "logo antigo");
    EXPECT_TRUE(historicosDeAtividade().isEmpty());
}

// The agent as far as Novarel sees it: a program that starts and ends; the
// test drops the return file itself.
class PedidoComAgente : public PedidoNaJanela {
protected:
    // Installs an agent that exits at once, and points the log at the \Apps folder so tests can
    // read it.
    void SetUp() override {
        PedidoNaJanela::SetUp();
        if (HasFatalFailure())
            return;
        instalaAgente("exit 0\n");
        defineLogNovarel(nativo(QStringLiteral("\\Apps")));
    }
    // Switches the log off before the base teardown, so the log setting does not carry into the
    // next test.
    void TearDown() override {
        defineLogNovarel(QString());
        PedidoNaJanela::TearDown();
    }
    QByteArray logNovarel() const { return leBytes(arquivoLogNovarel()); }
    // The agent is a shell script written at the executable's path with the owner's execute bit
    // set, so it can be started as a process here.
    void instalaAgente(const QByteArray& script) {
        const QString agente =
            nativo(QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\Tranzel.exe"));
        gravaArquivo(agente, "#!/bin/sh\n" + script);
        QFile::setPermissions(agente, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The five commands that must be disabled while a download is outstanding and enabled again
    // afterwards.
    QList<QToolButton*> comandos() const {
        return {janela->b_Comparar, janela->b_Sync, janela->b_SQL, janela->b_Checked,
                janela->b_Unchecked};
    }
};

TEST_F(PedidoComAgente, CommandsWaitWhileTheDownloadIsOutstanding) {
    dialogos::defineProximaResposta(dialogos::mrYes);
    dialogos::defineProximaResposta(dialogos::mrOk);
    janela->b_Sync->click();
    // downloadPendente holds from the hand-over until the return is handled or the agent is given
    // up on.
    ASSERT_TRUE(janela->downloadPendente()) << dialogos::historico().join('|').toStdString();
    ASSERT_TRUE(janela->TimerRetorno.isActive());
    EXPECT_EQ(historicosDeAtividade(), QStringList{"ATUALIZOU SISTEMA|3|11"});
    for (QToolButton* comando : comandos())
        EXPECT_FALSE(comando->isEnabled()) << comando->objectName().toStdString();
    // Called anyway (a queued click, a shortcut): nothing starts.
    const int vistos = dialogos::historico().size();
    // Calling the handlers directly bypasses the disabled buttons. The handlers must check the
    // pending state themselves, which the unchanged history shows they do.
    janela->b_CompararClick();
    janela->b_SyncClick();
    janela->b_SQLClick();
    EXPECT_EQ(dialogos::historico().size(), vistos);
    EXPECT_TRUE(QFileInfo::exists(pacote()));
    // Only the two ticked rows remain while the request is outstanding.
    EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 2) << "the request's rows";

    // The return arrives: handled, and the commands are back.
    gravaArquivo(retorno(), "[Caixa]\r\nstatus=OK\r\n[IBEScript | Tools]\r\nstatus=OK\r\n");
    dialogos::defineProximaResposta(dialogos::mrOk);
    // The poll runs on a timer, so the test keeps the event loop running for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!janela->downloadPendente(), 10000);
    EXPECT_TRUE(dialogos::historico().contains(QStringLiteral("frmRetorno")));
    for (QToolButton* comando : comandos())
        EXPECT_TRUE(comando->isEnabled()) << comando->objectName().toStdString();
    // Handling the return empties the list.
    EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 0);
}

// However the agent ends, the wait ends: with the return handled, or, once
// the agent has gone without one, with a message, the list kept for another
// try and nothing stamped.
struct FimDoAgente {
    // The case name, used in the generated test name and by PrintTo.
    const char* nome;
    const char* script; // RETORNO: the return file, PID: a file for the agent's pid
    // Whether the agent leaves a return file for the window to handle.
    bool retorno;
};

// Prints only the case name in gtest output instead of the struct's raw bytes.
void PrintTo(const FimDoAgente& c, std::ostream* saida) {
    *saida << c.nome;
}

class AgenteTermina : public PedidoComAgente, public ::testing::WithParamInterface<FimDoAgente> {};

TEST_P(AgenteTermina, TheWaitEndsWithTheReturnOrAMessage) {
    const FimDoAgente& c = GetParam();
    const QString pid = nativo(QStringLiteral("\\agente.pid"));
    // The RETORNO and PID placeholders in the script are replaced with the real paths before the
    // agent is installed.
    instalaAgente(QString::fromUtf8(c.script)
                      .replace(QStringLiteral("RETORNO"), retorno())
                      .replace(QStringLiteral("PID"), pid)
                      .toUtf8());
    dialogos::defineProximaResposta(dialogos::mrYes);
    dialogos::defineProximaResposta(dialogos::mrOk);
    janela->b_Sync->click();
    ASSERT_TRUE(janela->downloadPendente()) << dialogos::historico().join('|').toStdString();
    // In the killed case the agent writes its pid and then execs sleep 60, so the pid belongs to
    // the sleeping process. Killing it ends the agent without a return long before the 60 seconds
    // run out.
    if (QString::fromUtf8(c.nome) == QLatin1String("killed")) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pid), 5000);
        const pid_t agente = static_cast<pid_t>(leBytes(pid).trimmed().toLongLong());
        // Rejects a pid of 0, 1 or a negative value read from a bad file, since kill on 0 or -1
        // signals a whole group of processes.
        ASSERT_GT(agente, 1);
        ::kill(agente, SIGKILL);
    }
    // One answer covers whichever ends the wait: the return viewer or the failure message.
    dialogos::defineProximaResposta(dialogos::mrOk); // the viewer or the message
    QElapsedTimer espera;
    espera.start();
    QTRY_VERIFY_WITH_TIMEOUT(!janela->downloadPendente(), 15000);
    // A few polls after the agent's end, not a minute.
    EXPECT_LT(espera.elapsed(), (TfrmNovarel::kPollsAposAgente + 2) * 1500 + 2000);
    const QStringList vistos = dialogos::historico();
    for (QToolButton* comando : comandos())
        EXPECT_TRUE(comando->isEnabled()) << comando->objectName().toStdString();
    EXPECT_EQ(frmAguarde, nullptr);
    // A written return is handled like a normal one: the viewer is shown last, the log lines are
    // written, today's stamp is set and the list is emptied.
    if (c.retorno) {
        EXPECT_EQ(vistos.last(), QStringLiteral("frmRetorno"));
        EXPECT_TRUE(logNovarel().contains("Retorno recebido\r\n")) << logNovarel().constData();
        EXPECT_TRUE(logNovarel().contains(" -   Caixa: OK\r\n")) << logNovarel().constData();
        EXPECT_EQ(carimboRegistro(), QDate::currentDate());
        EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 0);
        return;
    }
    // Without a return the viewer never appears. The message is shown instead, and neither the
    // registry nor terminal 11 is stamped.
    ASSERT_FALSE(vistos.contains(QStringLiteral("frmRetorno")));
    EXPECT_TRUE(vistos.last().startsWith(
        QStringLiteral("O agente de transferência terminou sem gravar o arquivo de retorno")))
        << vistos.last().toStdString();
    EXPECT_FALSE(carimboRegistro().isValid());
    EXPECT_FALSE(carimboTerminal(11).isValid());
    // The support desk reads what happened in Novarel's log.
    const QByteArray log = logNovarel();
    EXPECT_TRUE(log.contains("Pacote de download gravado: ")) << log.constData();
    EXPECT_TRUE(log.contains("Agente de transfer\xeancia iniciado: ")) << log.constData();
    EXPECT_TRUE(log.contains("O agente de transfer\xeancia terminou sem gravar o retorno"))
        << log.constData();
    // The log must hold neither the FTP password nor its package cipher.
    EXPECT_FALSE(log.contains(cifraPacote(kSenhaFtpFicticia).toLatin1()));
    EXPECT_FALSE(log.contains(kSenhaFtpFicticia.toLatin1()));
    // Every row back in view, for another try.
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_EQ(linhasNaGrade(), 3);
}

// Four ways the agent can end: writing the return; exiting without one; failing because a folder
// occupies the return's path; being killed while it sleeps.
INSTANTIATE_TEST_SUITE_P(
    Casos, AgenteTermina,
    ::testing::Values(
        FimDoAgente{"return_written", "printf '[Caixa]\\r\\nstatus=OK\\r\\n' > 'RETORNO'\n", true},
        FimDoAgente{"no_return", "exit 0\n", false},
        FimDoAgente{"return_cannot_be_written", "mkdir -p 'RETORNO'\nexit 1\n", false},
        FimDoAgente{"killed", "echo $$ > 'PID'\nexec sleep 60\n", false}),
    [](const auto& info) { return std::string(info.param.nome); });

// A return that shows up while a search fills the list waits for the end of
// the search: the whole list stays, and the return is handled afterwards.
TEST_F(PedidoNaJanela, AReturnDuringASearchIsHandledAfterTheSearch) {
    // Three published modules, so the comparison finds at least three rows.
    publicaModulo("Caixa", QStringLiteral("\\Tavik_Sistemas\\Sistemas\\"), "1.0.0.6", nulo());
    publicaModulo("Estoque", QStringLiteral("\\Tavik_Sistemas\\Sistemas\\"), "2.0.0.1", nulo());
    publicaModulo("Fiscal", QStringLiteral("\\Tavik_Sistemas\\Sistemas\\"), "3.0.0.1", nulo());
    // What the search finds when nothing comes in between.
    janela->b_CompararClick();
    const QStringList achados = modulosDaJanela();
    ASSERT_GE(achados.size(), 3);
    // A request is outstanding; its poll runs.
    poeLinha("Caixa", "Atualização", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe", "S");
    // A request is made by hand on the same list: filtered to the ticked row, package written and
    // poll started, without any agent.
    ASSERT_TRUE(janela->pedido().filtraMarcadas());
    janela->pedido().gravaPacote(ConexaoPacote{"AA", "BB", "CC"});
    janela->TimerRetorno.start();

    int passos = 0;
    bool retornoDuranteBusca = false;
    // The search calls bombaDaBusca while it runs. The first call drops a complete return and
    // waits two poll intervals, so a poll fires during the search. If the return file is gone
    // afterwards, that poll handled it mid-search.
    janela->bombaDaBusca = [&] {
        if (passos++ == 0) {
            gravaArquivo(retorno(), "[Caixa]\r\nstatus=OK\r\n");
            // Long enough for the poll to come round, inside the search.
            QTest::qWait(2 * janela->TimerRetorno.interval());
            retornoDuranteBusca = !QFileInfo::exists(retorno());
        }
        // Every call pumps events, which the search loop expects of its pump.
        QCoreApplication::processEvents();
    };
    dialogos::limpaHistorico();
    dialogos::defineProximaResposta(dialogos::mrOk);
    janela->b_CompararClick();
    EXPECT_GT(passos, 0) << "the search did not pump messages";
    EXPECT_FALSE(retornoDuranteBusca) << "the return was handled inside the search";
    // The pending request leaves the search result unchanged: the same modules, and a count label
    // that matches them.
    EXPECT_EQ(modulosDaJanela(), achados);
    EXPECT_EQ(janela->lblRegistro->text(),
              QStringLiteral("Total de registros: %1").arg(achados.size()));
    EXPECT_TRUE(QFileInfo::exists(retorno()));
    EXPECT_FALSE(dialogos::historico().contains(QStringLiteral("frmRetorno")));

    // After the search, a later poll takes the return.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(retorno()), 10000);
    EXPECT_TRUE(dialogos::historico().contains(QStringLiteral("frmRetorno")));
}

// Drives TimerRetornoTimer by hand through three states: no return, a partial return, and a
// complete one.
TEST_F(PedidoNaJanela, APollTakesOnlyACompleteReturnThenShowsItStampsAndResets) {
    ASSERT_TRUE(janela->pedido().filtraMarcadas());
    janela->pedido().gravaPacote(ConexaoPacote{"AA", "BB", "CC"});
    janela->TimerRetorno.start();

    janela->TimerRetornoTimer();
    EXPECT_TRUE(janela->TimerRetorno.isActive()) << "no return yet: the poll goes on";
    // Half a return: left for the next poll.
    gravaArquivo(retorno(), "[Caixa]\r\nstatus=OK\r\n[IBEScript | Tools]\r\nstatus=ERR");
    janela->TimerRetornoTimer();
    EXPECT_TRUE(janela->TimerRetorno.isActive());
    EXPECT_TRUE(QFileInfo::exists(retorno()));
    EXPECT_FALSE(dialogos::historico().contains(QStringLiteral("frmRetorno")));

    gravaArquivo(retorno(), "[Caixa]\r\nstatus=OK\r\n[IBEScript | Tools]\r\nstatus=ERROR\r\n");
    QStringList linhas;
    bool timerDuranteVisor = true;
    // Acts once the viewer is up (the stamps' connections let the window's
    // events run before it shows).
    QTimer olha;
    olha.setInterval(20);
    QElapsedTimer desde;
    desde.start();
    QObject::connect(&olha, &QTimer::timeout, janela.get(), [&] {
        if (desde.elapsed() > 20000) {
            olha.stop();
            ADD_FAILURE() << "no return viewer";
            if (frmRetorno)
                frmRetorno->reject();
            return;
        }
        if (!frmRetorno || !frmRetorno->isVisible())
            return;
        olha.stop();
        timerDuranteVisor = janela->TimerRetorno.isActive();
        linhas = frmRetorno->mLog->toPlainText().split('\n');
        frmRetorno->b_Fechar->click();
    });
    olha.start();
    janela->TimerRetornoTimer();
    EXPECT_EQ(linhas, (QStringList{"Caixa: OK", "IBEScript | Tools: ERROR"}));
    // The poll timer was already stopped while the viewer was showing, so a second poll cannot
    // take the same return.
    EXPECT_FALSE(timerDuranteVisor);
    EXPECT_FALSE(janela->TimerRetorno.isActive());
    EXPECT_FALSE(QFileInfo::exists(retorno()));
    EXPECT_EQ(frmRetorno, nullptr);
    // The complete return stamps the registry with today's date and stamps terminal 11. It then
    // empties the list and drops its filter.
    EXPECT_EQ(carimboRegistro(), QDate::currentDate());
    EXPECT_TRUE(carimboTerminal(11).isValid());
    EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 0);
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));
}

// ---- the stamps ---------------------------------------------------------

class CarimbosDoRetorno : public DownloadNaJanela {
protected:
    // Adds terminal 12 with no stamp and terminal 13 with an old one. It then builds a two-row
    // request directly through PedidoDownload, with the package and return folders set.
    void SetUp() override {
        DownloadNaJanela::SetUp();
        if (HasFatalFailure())
            return;
        executa(fb, QStringLiteral(
                        "INSERT INTO TE_TERMINAL (TE_ID, TE_NOMETERMINAL) VALUES (12, 'SEM')"));
        executa(fb,
                QStringLiteral("INSERT INTO TE_TERMINAL (TE_ID, TE_NOMETERMINAL, "
                               "TE_DATAHORAULTATUALIZACAO) VALUES (13, 'ANTIGO', ?)"),
                {antigo});
        estado->PathPacotes = QStringLiteral("\\Tavik_Sistemas\\Pacotes");
        estado->PathRetorno = QStringLiteral("\\Tavik_Sistemas\\Retorno");
        pedido = std::make_unique<PedidoDownload>(*estado);
        LinhaAtualizacao l;
        l.define(Campo::checked, QStringLiteral("S"));
        l.define(Campo::modulo, QStringLiteral("Caixa"));
        l.define(Campo::arquivo, QStringLiteral("\\S\\Caixa.exe"));
        estado->cdAtualizacao.Append(l);
        // The same LinhaAtualizacao is reused and only the module changes, so both rows stay
        // ticked and share one file.
        l.define(Campo::modulo, QStringLiteral("Estoque"));
        estado->cdAtualizacao.Append(l);
        ASSERT_TRUE(pedido->filtraMarcadas());
        pedido->gravaPacote(ConexaoPacote{"AA", "BB", "CC"});
    }
    // Writes the return and requires the request to see it as complete before any stamping.
    void retorna(const QByteArray& conteudo) {
        gravaArquivo(retorno(), conteudo);
        ASSERT_TRUE(pedido->retornoPronto());
    }
    const QDateTime antigo{QDate(2020, 1, 2), QTime(3, 4, 5)};
    std::unique_ptr<PedidoDownload> pedido;
};

TEST_F(CarimbosDoRetorno, OneFileThatArrivedStampsTheContractAndTheTerminals) {
    // One OK among the statuses is enough to stamp: ERROR for Caixa does not prevent it.
    retorna("[Caixa]\r\nstatus=ERROR\r\n[Estoque]\r\nstatus=OK\r\n");
    // A lower bound for the new stamps, with two seconds of slack.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    EXPECT_TRUE(pedido->carimbaAtualizacao());
    EXPECT_EQ(carimboRegistro(), QDate::currentDate());
    EXPECT_GE(carimboTerminal(11), antes);
    // Other terminals never stamped get the stamp too; a stamped one keeps it.
    EXPECT_GE(carimboTerminal(12), antes);
    EXPECT_EQ(carimboTerminal(13), antigo);
    // The other contract row keeps a null date, so only the matching contract is stamped.
    QSqlQuery outro(my);
    outro.exec(QStringLiteral("SELECT PSCL_DATAULTATUALIZACAO FROM PSCL_CONTRATO WHERE "
                              "PSCL_CNPJ='99.999.999/0001-99'"));
    ASSERT_TRUE(outro.next());
    EXPECT_TRUE(outro.value(0).isNull());
}

TEST_F(CarimbosDoRetorno, NoFileThatArrivedStampsNothing) {
    // Neither ERROR nor an empty status counts as arrived, so carimbaAtualizacao returns false and
    // changes nothing.
    retorna("[Caixa]\r\nstatus=ERROR\r\n[Estoque]\r\nstatus=\r\n");
    EXPECT_FALSE(pedido->carimbaAtualizacao());
    EXPECT_FALSE(carimboRegistro().isValid());
    EXPECT_FALSE(carimboTerminal(11).isValid());
    EXPECT_FALSE(carimboTerminal(12).isValid());
    EXPECT_EQ(carimboTerminal(13), antigo);
}

// ---- the script catalogue -----------------------------------------------

class CatalogoNaJanela : public DownloadNaJanela {
protected:
    // Two rows and a count label of 2, so the tests can see whether the catalogue changes the main
    // list.
    void SetUp() override {
        DownloadNaJanela::SetUp();
        if (HasFatalFailure())
            return;
        poeLinha("Caixa", "Atualização", "\\Tavik_Sistemas\\Sistemas\\Caixa.exe", "S");
        poeLinha("Estoque", "Novo", "\\Tavik_Sistemas\\Sistemas\\Estoque.exe", "N");
        janela->lblRegistro->setText(QStringLiteral("Total de registros: 2"));
        dialogos::limpaHistorico();
    }
    void publicaScript(int id, const QString& nome, const QString& status) {
        executa(
            my,
            QStringLiteral("INSERT INTO SC_SCRIPT (SC_ID, SC_TIPO, SC_SCRIPT, SC_DESCRICAO, "
                           "SC_STATUS) VALUES (?,?,?,?,?)"),
            {id, QStringLiteral("Correção"), nome, QStringLiteral("Descrição de ") + nome, status});
    }
    // Opens the catalogue and runs `acao` on it while it is shown.
    void abreCatalogo(const std::function<void(TfrmSQL&)>& acao) {
        // Set exactly once, either when the action runs or when the 20 s limit is hit, so the
        // action can never run twice.
        bool visto = false;
        // Acts once the catalogue has been read: the registry's connection
        // lets the window's events run while it waits.
        QTimer olha;
        olha.setInterval(20);
        QElapsedTimer desde;
        desde.start();
        QObject::connect(&olha, &QTimer::timeout, janela.get(), [&] {
            if (!visto && desde.elapsed() > 20000) {
                visto = true;
                olha.stop();
                ADD_FAILURE() << "the catalogue was not read";
                if (frmSQL)
                    frmSQL->reject();
                return;
            }
            // Waits until frmSQL exists and has finished reading the catalogue.
            if (visto || !frmSQL || !frmSQL->carregado())
                return;
            visto = true;
            olha.stop();
            TfrmSQL& catalogo = *frmSQL;
            acao(catalogo);
            // The action may already have closed the catalogue itself, as an import does. Only a
            // catalogue still visible is closed here.
            if (frmSQL && frmSQL->isVisible())
                frmSQL->b_Fechar->click();
        });
        olha.start();
        // click runs the catalogue as a modal window, so it returns only after the timer has
        // closed it.
        janela->b_SQL->click();
        EXPECT_TRUE(visto);
        // The catalogue pointer is cleared once the catalogue closes.
        EXPECT_EQ(frmSQL, nullptr);
    }
    // The single click selects the cell first, then the double click opens the import question for
    // that row.
    void clicaDuasVezes(TfrmSQL& catalogo, int linha) {
        const QRect celula =
            catalogo.Grid->visualRect(catalogo.dsSQL->index(linha, ModeloScript::ColScript));
        QTest::mouseClick(catalogo.Grid->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(catalogo.Grid->viewport(), Qt::LeftButton, {}, celula.center());
    }
    QStringList modulosPrincipais() const {
        QStringList nomes;
        for (const auto& l : janela->estado().cdAtualizacao.linhasArmazenadas())
            nomes << l.modulo();
        return nomes;
    }
};

// Only status A scripts are listed, ordered by id whatever the insert order. Rows alternate
// between white and the palette's button color, starting with white.
TEST_F(CatalogoNaJanela, ListsOnlyActiveScriptsInIdOrderWithStripes) {
    publicaScript(30, "terceiro.sql", "A");
    publicaScript(10, "primeiro.sql", "A");
    publicaScript(20, "inativo.sql", "I");
    abreCatalogo([&](TfrmSQL& catalogo) {
        EXPECT_EQ(catalogo.windowTitle(), QStringLiteral("SCRIPTS"));
        EXPECT_EQ(catalogo.size(), QSize(565, 472));
        EXPECT_EQ(catalogo.Label1->text(),
                  QStringLiteral("De um duplo clique no script para importar"));
        EXPECT_EQ(catalogo.Label1->pos(), QPoint(15, 10));
        EXPECT_EQ(catalogo.pnlGrade->geometry(), QRect(15, 29, 536, 362));
        EXPECT_EQ(catalogo.lblRegistro->pos(), QPoint(15, 393));
        EXPECT_EQ(catalogo.b_Fechar->geometry(), QRect(463, 12, 97, 48));
        EXPECT_EQ(catalogo.b_Fechar->text(), QStringLiteral("Fechar"));
        EXPECT_EQ(catalogo.Grid->columnWidth(ModeloScript::ColTipo), 94);
        EXPECT_EQ(catalogo.Grid->columnWidth(ModeloScript::ColScript), 160);
        EXPECT_EQ(catalogo.Grid->columnWidth(ModeloScript::ColDescricao), 257);
        ASSERT_EQ(catalogo.dsSQL->rowCount(), 2);
        EXPECT_EQ(catalogo.dsSQL->linhas()[0].script, QStringLiteral("primeiro.sql"));
        EXPECT_EQ(catalogo.dsSQL->linhas()[1].script, QStringLiteral("terceiro.sql"));
        EXPECT_EQ(catalogo.dsSQL->linhas()[0].tipo, QStringLiteral("Correção"));
        EXPECT_EQ(catalogo.dsSQL->linhas()[0].descricao,
                  QStringLiteral("Descrição de primeiro.sql"));
        EXPECT_EQ(catalogo.lblRegistro->text(), QStringLiteral("Total de registro(s): 2"));
        EXPECT_EQ(catalogo.Grid->currentIndex().row(), 0);
        const QColor primeira =
            catalogo.dsSQL->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        const QColor segunda =
            catalogo.dsSQL->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        EXPECT_EQ(primeira, QColor(Qt::white));
        EXPECT_EQ(segunda, QApplication::palette().color(QPalette::Button));
        EXPECT_EQ(catalogo.dsSQL->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("Nome"));
    });
    // Just opening and closing the catalogue leaves the main list alone.
    EXPECT_EQ(modulosPrincipais(), (QStringList{"Caixa", "Estoque"}));
}

TEST_F(CatalogoNaJanela, AnsweringNoLeavesTheListAndTheCatalogueOpen) {
    publicaScript(1, "corrige_estoque.sql", "A");
    bool abertoDepois = false;
    abreCatalogo([&](TfrmSQL& catalogo) {
        dialogos::defineProximaResposta(dialogos::mrNo);
        clicaDuasVezes(catalogo, 0);
        // The catalogue is still open after the no answer.
        abertoDepois = catalogo.isVisible();
    });
    EXPECT_EQ(dialogos::historico(),
              (QStringList{QStringLiteral("frmSQL"),
                           QStringLiteral("Deseja importar o script corrige_estoque.sql?")}));
    EXPECT_TRUE(abertoDepois);
    EXPECT_EQ(modulosPrincipais(), (QStringList{"Caixa", "Estoque"}));
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 2"));
}

// Yes on the second row replaces both main rows with a single ticked SCRIPT row, whose file is the
// state's ArqScript, and closes the catalogue.
TEST_F(CatalogoNaJanela, ImportingReplacesEveryRowWithTheScriptRow) {
    publicaScript(1, "vendas_dia.sql", "A");
    publicaScript(2, "corrige_estoque.sql", "A");
    abreCatalogo([&](TfrmSQL& catalogo) {
        dialogos::defineProximaResposta(dialogos::mrYes);
        clicaDuasVezes(catalogo, 1);
        EXPECT_FALSE(catalogo.isVisible());
    });
    EXPECT_EQ(modulosPrincipais(), QStringList{"corrige_estoque.sql"});
    const LinhaAtualizacao& l = janela->estado().cdAtualizacao.linhasArmazenadas()[0];
    EXPECT_EQ(l.tipo(), QStringLiteral("SCRIPT"));
    EXPECT_EQ(l.checked(), QStringLiteral("S"));
    EXPECT_EQ(l.script(), QStringLiteral("S"));
    EXPECT_EQ(l.arquivo(), janela->estado().ArqScript);
    // The main label takes on the catalogue's "registro(s)" wording.
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registro(s): 1"));
    EXPECT_EQ(janela->Grid->model()->rowCount(), 1);
}

TEST_F(CatalogoNaJanela, AnEmptyCatalogueCountsZeroAndImportsNothing) {
    abreCatalogo([&](TfrmSQL& catalogo) {
        EXPECT_EQ(catalogo.lblRegistro->text(), QStringLiteral("Total de registro(s): 0"));
        // A double click with no rows asks nothing and imports nothing.
        catalogo.GridDblClick();
    });
    EXPECT_EQ(dialogos::historico(), QStringList{QStringLiteral("frmSQL")});
    EXPECT_EQ(modulosPrincipais(), (QStringList{"Caixa", "Estoque"}));
}
