#pragma once

#include "core/estadonovarel.h"
#include "core/pedidodownload.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace tavik::novarel::janelas {

class DelegadoGrid;
class ModeloAtualizacao;

// Novarel's main window: the search for updates, the list of update rows
// with their check boxes, and the commands on them.
class TfrmNovarel : public QWidget {
    Q_OBJECT
public:
    // `caminhoExecutavel`: Novarel's own executable, whose folder holds its
    // settings and scripts; `versaoDaCompilacao`: the build's version, for an
    // executable that carries no Windows version record.
    TfrmNovarel(const QString& caminhoExecutavel, const QString& versaoDaCompilacao,
                QWidget* pai = nullptr);
    ~TfrmNovarel() override;

    EstadoNovarel& estado() { return nucleo; }

    // Controls, named as the rest of the program refers to them.
    QWidget* pnlCorpo;
    QCheckBox* cb_logo;
    QCheckBox* cb_database;
    QToolButton* b_Comparar;
    QLabel* Label1;
    QFrame* pnlGrade;
    QTableView* Grid;
    QPlainTextEdit* mIBEBlock;
    QPlainTextEdit* mIBEBlockpadrao;
    QLabel* lblRegistro;
    QWidget* pnlDetalhe;
    QToolButton* b_SQL;
    QToolButton* b_Versoes;
    QToolButton* b_Unchecked;
    QToolButton* b_Checked;
    QToolButton* b_Sync;
    ModeloAtualizacao* dsAtualizacao;
    DelegadoGrid* delegado;
    QTimer TimerRetorno;

    void FormShow();
    void ConfiguraTela();
    void LimpaCampos();

    void b_CompararClick();
    void GridCellClick(int linha, int coluna);
    void b_CheckedClick();
    void b_UncheckedClick();

    // The operator login window, created for one showing and freed again.
    // Answers LoginOK.
    bool PedeLogin();

    // The download request, its return poll, the database upgrade and the
    // script catalogue.
    void b_SyncClick();
    void TimerRetornoTimer();
    // Answers why the upgrade failed; empty when it did not.
    QString ExecutaSQL();
    void b_SQLClick();
    // "Versões anteriores": a build Tranzel kept put back in a program's
    // place, after a confirmation and the login of the download.
    void b_VersoesClick();
    PedidoDownload& pedido() { return download; }

    bool buscando() const { return buscaEmCurso; }
    // A request was handed to the agent and its return is not handled yet.
    bool downloadPendente() const { return aguardandoRetorno; }

    // Polls that still look for the return once the agent has ended: it may
    // have written the file just before it went.
    static constexpr int kPollsAposAgente = 3;

    // Lets the window handle pending events between the search's steps.
    std::function<void()> bombaDaBusca;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void montaCorpo();
    void montaGrade();
    void montaDetalhe();
    void habilitaComandos(bool habilitados);
    // A search, a request or an outstanding download holds the commands.
    bool ocupada() const { return buscaEmCurso || pedidoEmCurso || aguardandoRetorno; }
    void marcaTodas(const QString& valor);
    // The grid's current row follows the table's record number.
    void posicionaGrade();
    // The return handling of a download, once the poll found the return.
    void TrataRetorno();
    // Back to idle after a request that could not be handed to the agent.
    void desisteDoPedido();
    // Back to idle, the list kept, when the agent ended without a return.
    void desisteDoRetorno();
    void voltaAoInicio();

    EstadoNovarel nucleo;
    PedidoDownload download{nucleo};
    QString caminhoExecutavel;
    QString versaoDaCompilacao;
    bool mostrada = false;
    bool buscaEmCurso = false;
    bool pedidoEmCurso = false;
    bool aguardandoRetorno = false;
    // Polls since the agent was seen to have ended without a return.
    int pollsAposAgente = 0;
    bool fecharAoTerminar = false;
};

// The application's main window.
inline TfrmNovarel* frmNovarel = nullptr;

} // namespace tavik::novarel::janelas
