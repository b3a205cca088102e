// The main window's download request, its return handling and the script
// catalogue.
#include "core/lognovarel.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "estado.h"
#include "modeloatualizacao.h"
#include "relatoerro.h"
#include "untaguarde.h"
#include "untnovarel.h"
#include "untretorno.h"
#include "untsql.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace tavik::novarel::janelas {

void TfrmNovarel::b_SyncClick() {
    if (ocupada())
        return;
    // The return poll never runs inside the confirmation, the login or the
    // writing of the package.
    pedidoEmCurso = true;
    executaRelatandoErro([this] {
        if (!download.filtraMarcadas())
            return;
        // Without the vendor's connection no package can reach the files:
        // say so before the operator is asked anything.
        const ConexaoPacote conexao = download.conexao();
        if (!conexao.configurada()) {
            download.desfazFiltro();
            dialogos::mensagem(
                QStringLiteral("A conexão com o servidor de atualizações não está configurada "
                               "(seção CONEXAO de ") +
                nucleo.pastaExecutavel() + QStringLiteral("parametros.ini)."));
            return;
        }
        dc->MsgDlgSN.Text = QStringLiteral("Deseja realizar sincronização dos itens selecionados?");
        if (dc->MsgDlgSN.Execute() != dialogos::mrYes) {
            download.desfazFiltro();
            return;
        }
        // A refused login leaves the list filtered to the ticked rows.
        if (!PedeLogin())
            return;

        if (!frmAguarde)
            frmAguarde = new TfrmAguarde(this);
        frmAguarde->show();
        habilitaComandos(false);
        dsAtualizacao->desanexa();
        try {
            download.gravaPacote(conexao, [] { QCoreApplication::processEvents(); });
        } catch (...) {
            // Nothing was handed over: the window goes back to the list.
            voltaAoInicio();
            throw;
        }
        registraLog(QStringLiteral("Pacote de download gravado: ") + download.arquivoPacote() +
                    QStringLiteral(" (") + download.secoesGravadas().join(QStringLiteral(", ")) +
                    QLatin1Char(')'));
        if (!download.iniciaAgente()) {
            download.desfazPacote();
            desisteDoPedido();
            return;
        }
        registraLog(QStringLiteral("Agente de transferência iniciado: ") +
                    download.programaAgente() + QLatin1Char(' ') + download.argumentoAgente());
        download.confirmaPedido();
        // Search, "Donwload" and "SCRIPT" wait for the return.
        aguardandoRetorno = true;
        pollsAposAgente = 0;
        TimerRetorno.start();
    });
    pedidoEmCurso = false;
}

void TfrmNovarel::voltaAoInicio() {
    delete frmAguarde;
    frmAguarde = nullptr;
    download.desfazFiltro();
    nucleo.ScriptPendente = false;
    aguardandoRetorno = false;
    dsAtualizacao->anexa();
    posicionaGrade();
    habilitaComandos(true);
}

void TfrmNovarel::desisteDoPedido() {
    registraLog(QStringLiteral("Não foi possível iniciar o agente de transferência: ") +
                download.programaAgente() + QStringLiteral("; pacote desfeito"));
    voltaAoInicio();
    dialogos::mensagem(QStringLiteral("Não foi possível iniciar o agente de transferência:\n") +
                       download.programaAgente());
}

void TfrmNovarel::TimerRetornoTimer() {
    TimerRetorno.stop();
    // A search or a request yields to the event loop; the return waits
    // until it is done, so it never empties a list being filled.
    if (buscaEmCurso || pedidoEmCurso) {
        TimerRetorno.start();
        return;
    }
    if (download.retornoPronto()) {
        TrataRetorno();
        return;
    }
    if (download.agenteEncerrado() && ++pollsAposAgente >= kPollsAposAgente) {
        desisteDoRetorno();
        return;
    }
    TimerRetorno.start();
}

void TfrmNovarel::desisteDoRetorno() {
    // Nothing came back, so nothing is upgraded or stamped; the rows stay
    // for another try.
    registraLog(QStringLiteral("O agente de transferência terminou sem gravar o retorno ") +
                download.arquivoRetorno());
    voltaAoInicio();
    dialogos::mostra(dialogos::Tipo::Erro,
                     QStringLiteral("O agente de transferência terminou sem gravar o arquivo de "
                                    "retorno:\n") +
                         download.arquivoRetorno() +
                         QStringLiteral("\n\nNenhum arquivo foi confirmado. A lista foi mantida "
                                        "para uma nova tentativa."));
}

void TfrmNovarel::TrataRetorno() {
    const bool concluido = executaRelatandoErro([this] {
        if (!frmRetorno)
            frmRetorno = new TfrmRetorno(this);
        download.apagaRetorno();
        // The viewer also says when files arrived but the upgrade they were
        // for failed: the operator must not read "OK" as "upgraded".
        const QString falhaBanco = download.preparaAtualizacaoBanco() ? ExecutaSQL() : QString();
        registraLog(QStringLiteral("Retorno recebido"));
        for (const QString& linha : download.linhasRetorno(falhaBanco)) {
            frmRetorno->mLog->appendPlainText(linha);
            registraLog(QStringLiteral("  ") + linha);
        }
        // Nothing arrived: nothing to stamp.
        download.carimbaAtualizacao();
        delete frmAguarde;
        frmAguarde = nullptr;
        dialogos::executaModal(QStringLiteral("frmRetorno"), [] {
            return frmRetorno->exec() == QDialog::Accepted ? dialogos::mrOk : dialogos::mrCancel;
        });
    });
    // The return file is gone either way: after an error (a stamp the
    // registry or the database refused, already reported) the window goes
    // back to idle instead of waiting under the wait window for ever.
    delete frmRetorno;
    frmRetorno = nullptr;
    if (!concluido) {
        delete frmAguarde;
        frmAguarde = nullptr;
    }
    aguardandoRetorno = false;
    LimpaCampos();
    habilitaComandos(true);
}

void TfrmNovarel::b_SQLClick() {
    if (ocupada())
        return;
    if (!frmSQL)
        frmSQL = new TfrmSQL(nucleo, lblRegistro, this);
    dialogos::executaModal(QStringLiteral("frmSQL"), [] {
        return frmSQL->exec() == QDialog::Accepted ? dialogos::mrOk : dialogos::mrCancel;
    });
    delete frmSQL;
    frmSQL = nullptr;
}

} // namespace tavik::novarel::janelas
