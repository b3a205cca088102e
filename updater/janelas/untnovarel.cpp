/*
 * Builds the main window's widgets by hand, shows the core's update table in a grid through a
 * ModeloAtualizacao, and runs the update search and the database upgrade from it. The table lives
 * in `nucleo`. The model is detached while the table changes in bulk and attached again
 * afterwards. Then posicionaGrade puts the grid's current row back on the table's 1-based record
 * number. The flags read by ocupada() keep commands from overlapping, and closeEvent puts off
 * closing while a search runs. The settings are read on the first showing, not in the constructor.
 */
#include "untnovarel.h"

#include "componentes.h"
#include "core/atualizacaobanco.h"
#include "core/buscaatualizacoes.h"
#include "core/lognovarel.h"
#include "core/versaoprograma.h"
#include "delegadogrid.h"
#include "dialogos.h"
#include "modeloatualizacao.h"
#include "relatoerro.h"
#include "untaguarde.h"
#include "untlogin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QToolButton>

namespace tavik::novarel::janelas {

// The hints give a title bar with system menu, minimise and close buttons but no maximise button;
// together with setFixedSize the window cannot be resized.
TfrmNovarel::TfrmNovarel(const QString& caminhoExecutavel, const QString& versaoDaCompilacao,
                         QWidget* pai)
    : QWidget(pai, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      caminhoExecutavel(caminhoExecutavel), versaoDaCompilacao(versaoDaCompilacao) {
    setObjectName(QStringLiteral("frmNovarel"));
    setWindowTitle(QStringLiteral("NOVAREL"));
    setFixedSize(625, 512);
    pintaDeBranco(this);
    setFont(fonteSegoe(9));
    setStyleSheet(estiloDicas());

    // montaGrade parents its frame to pnlCorpo, so montaCorpo must run first.
    montaCorpo();
    montaGrade();
    montaDetalhe();

    // Handed to BuscaAtualizacoes in b_CompararClick. It processes every pending event, user input
    // included, which is why the search disables the commands and closeEvent defers.
    bombaDaBusca = [] { QCoreApplication::processEvents(); };
    // TimerRetornoTimer stops the timer and starts it again on each poll, so polls are at least
    // 1.5 s apart. With kPollsAposAgente at 3, that is about 4.5 s after the agent is seen to end
    // before giving up.
    TimerRetorno.setInterval(1500);
    connect(&TimerRetorno, &QTimer::timeout, this, &TfrmNovarel::TimerRetornoTimer);

    // Centred on the primary screen's available area; with no primary screen the window keeps the
    // position Qt gives it.
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        QRect lugar(QPoint(), size());
        lugar.moveCenter(tela->availableGeometry().center());
        move(lugar.topLeft());
    }
}

TfrmNovarel::~TfrmNovarel() {
    // The list goes before the child widgets do: the grid must not ask for
    // it on its way out.
    dsAtualizacao->desanexa();
    // Deleting pnlCorpo takes the grid, its delegate, the check boxes and the hidden text boxes
    // with it; the model is parented to this window and was detached just above.
    delete pnlCorpo;
    // The wait window is a child of this one and goes with it.
    if (frmAguarde && frmAguarde->parentWidget() == this)
        frmAguarde = nullptr;
    // Cleared only while the global still points at this window.
    if (frmNovarel == this)
        frmNovarel = nullptr;
}

// The upper 448 pixels of the 512-pixel window; montaDetalhe fills the last 64.
void TfrmNovarel::montaCorpo() {
    pnlCorpo = criaPainel(this, QStringLiteral("pnlCorpo"), QRect(0, 0, 625, 448));

    cb_logo = new QCheckBox(QStringLiteral("Atualizar logos"), pnlCorpo);
    cb_logo->setObjectName(QStringLiteral("cb_logo"));
    cb_logo->setGeometry(15, 17, 103, 17);
    // Logos are on by default and the forced database update is off; b_CompararClick passes both
    // states to BuscaAtualizacoes::executa.
    cb_logo->setChecked(true);

    cb_database = new QCheckBox(QStringLiteral("Forçar atualização do database"), pnlCorpo);
    cb_database->setObjectName(QStringLiteral("cb_database"));
    cb_database->setGeometry(127, 17, 210, 17);

    b_Comparar = criaBotaoImagem(pnlCorpo, QStringLiteral("b_Comparar"),
                                 QStringLiteral("Buscar nova versão"),
                                 QStringLiteral("Buscar novas atualizações online"),
                                 QStyle::SP_BrowserReload, 32, QRect(496, 17, 118, 48));
    connect(b_Comparar, &QToolButton::clicked, this, &TfrmNovarel::b_CompararClick);

    Label1 = new QLabel(QStringLiteral("Módulos a serem atualizado"), pnlCorpo);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(15, 50);
    Label1->adjustSize();

    lblRegistro = new QLabel(EstadoNovarel::textoContador(0), pnlCorpo);
    lblRegistro->setObjectName(QStringLiteral("lblRegistro"));
    lblRegistro->setGeometry(15, 431, 300, 16);
    QPalette cinza = lblRegistro->palette();
    cinza.setColor(QPalette::WindowText, Qt::gray);
    lblRegistro->setPalette(cinza);
}

void TfrmNovarel::montaGrade() {
    pnlGrade = new QFrame(pnlCorpo);
    pnlGrade->setObjectName(QStringLiteral("pnlGrade"));
    // The grid is inset 3 pixels on each side (594x351), so the frame colour shows as a 3-pixel
    // border.
    pnlGrade->setGeometry(15, 72, 600, 357);
    QPalette azul = pnlGrade->palette();
    azul.setColor(QPalette::Window, corMoldura());
    pnlGrade->setPalette(azul);
    pnlGrade->setAutoFillBackground(true);

    // Never shown: ExecutaSQL uses them as text holders, with mIBEBlockpadrao carrying the
    // comparison template into AtualizacaoBanco.
    mIBEBlock = new QPlainTextEdit(pnlGrade);
    mIBEBlock->setObjectName(QStringLiteral("mIBEBlock"));
    mIBEBlock->hide();
    mIBEBlockpadrao = new QPlainTextEdit(pnlGrade);
    mIBEBlockpadrao->setObjectName(QStringLiteral("mIBEBlockpadrao"));
    mIBEBlockpadrao->hide();

    Grid = new QTableView(pnlGrade);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(3, 3, 600 - 6, 357 - 6);
    // Parented to the window rather than the grid, so the destructor can still detach it after the
    // grid is gone.
    dsAtualizacao = new ModeloAtualizacao(nucleo.cdAtualizacao, this);
    delegado = new DelegadoGrid(Grid);
    Grid->setModel(dsAtualizacao);
    Grid->setItemDelegate(delegado);
    Grid->setFont(fonteSegoe(9));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Ticks are toggled by GridCellClick on a click, never through an editor.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setShowGrid(false);
    Grid->setFrameShape(QFrame::NoFrame);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->hide();
    Grid->setCursor(Qt::PointingHandCursor);
    Grid->viewport()->setCursor(Qt::PointingHandCursor);
    QPalette branco = Grid->palette();
    branco.setColor(QPalette::Base, Qt::white);
    Grid->setPalette(branco);

    QHeaderView* titulos = Grid->horizontalHeader();
    titulos->setFont(fonteSegoe(9));
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    titulos->setHighlightSections(false);
    // A click on a title selects nothing.
    titulos->setSectionsClickable(false);
    titulos->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: white; border: none;"
                       " padding: 2px 4px; }"));
    Grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(fonteSegoe(9)).height() + 6);

    const QFontMetrics medida(fonteSegoe(9));
    // At least 22 pixels, or the width of five spaces plus 10 when that is wider.
    Grid->setColumnWidth(ModeloAtualizacao::ColChecked,
                         std::max(22, medida.horizontalAdvance(QStringLiteral("     ")) + 10));
    Grid->setColumnWidth(ModeloAtualizacao::ColModulo, 198);
    // Room for 20 average characters plus 8 pixels.
    Grid->setColumnWidth(ModeloAtualizacao::ColData, medida.averageCharWidth() * 20 + 8);
    Grid->setColumnWidth(ModeloAtualizacao::ColTipo, 76);
    Grid->setColumnWidth(ModeloAtualizacao::ColLocal, 80);
    Grid->setColumnWidth(ModeloAtualizacao::ColOnline, 80);

    // A click anywhere in a row toggles its tick; the column is ignored.
    connect(Grid, &QTableView::clicked, this,
            [this](const QModelIndex& indice) { GridCellClick(indice.row(), indice.column()); });
    // Keeps the table's record number on the grid's current row (row 0 is RecNo 1). It does this
    // only while attached, so bulk changes made while detached do not move it.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (atual.isValid() && dsAtualizacao->anexado())
                    nucleo.cdAtualizacao.defineRecNo(atual.row() + 1);
            });
}

void TfrmNovarel::montaDetalhe() {
    // A 15-pixel separator tops the strip, and every button sits at y 12, 48 pixels high.
    pnlDetalhe = criaPainel(this, QStringLiteral("pnlDetalhe"), QRect(0, 448, 625, 64));
    criaSeparador(pnlDetalhe, QRect(0, 0, 625, 15));

    b_SQL = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_SQL"), QStringLiteral("SCRIPT"),
                            QStringLiteral("Lista de SQL para importação"),
                            QStyle::SP_FileDialogDetailedView, 26, QRect(3, 12, 97, 48));
    // In the free space beside "SCRIPT": the other buttons keep their places.
    b_Versoes = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Versoes"),
                                QStringLiteral("Versões anteriores"),
                                QStringLiteral("Voltar um módulo para um backup guardado"),
                                QStyle::SP_ArrowBack, 26, QRect(101, 12, 118, 48));
    b_Unchecked =
        criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Unchecked"), QStringLiteral("Limpar seleção"),
                        QStringLiteral("Desmarcar todos os registros"),
                        QStyle::SP_DialogResetButton, 26, QRect(321, 12, 97, 48));
    b_Checked =
        criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Checked"), QStringLiteral("Selecionar Todos"),
                        QStringLiteral("Marcar todos os registros"), QStyle::SP_DialogApplyButton,
                        26, QRect(419, 12, 97, 48));
    b_Sync = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Sync"), QStringLiteral("Donwload"),
                             QStringLiteral("Efetuar download dos módulos selecionados"),
                             QStyle::SP_ArrowDown, 32, QRect(517, 12, 97, 48));

    connect(b_SQL, &QToolButton::clicked, this, &TfrmNovarel::b_SQLClick);
    connect(b_Versoes, &QToolButton::clicked, this, &TfrmNovarel::b_VersoesClick);
    connect(b_Unchecked, &QToolButton::clicked, this, &TfrmNovarel::b_UncheckedClick);
    connect(b_Checked, &QToolButton::clicked, this, &TfrmNovarel::b_CheckedClick);
    connect(b_Sync, &QToolButton::clicked, this, &TfrmNovarel::b_SyncClick);
}

// `mostrada` makes FormShow run only on the first showing, not after a minimise and restore.
void TfrmNovarel::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!mostrada) {
        mostrada = true;
        FormShow();
    }
}

void TfrmNovarel::closeEvent(QCloseEvent* evento) {
    // The search yields to the event loop; the window goes when it is done.
    if (buscaEmCurso) {
        // b_CompararClick reads this flag once the search ends and calls close() again.
        fecharAoTerminar = true;
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}

void TfrmNovarel::FormShow() {
    ConfiguraTela();
}

// Reads the settings from the executable's folder, puts the program version into the title, then
// empties the list.
void TfrmNovarel::ConfiguraTela() {
    nucleo.leConfiguracoes(caminhoExecutavel);
    setWindowTitle(EstadoNovarel::legenda(versaoDoPrograma(caminhoExecutavel, versaoDaCompilacao)));
    LimpaCampos();
}

// Re-attaches the model, has the core clear its fields and table, and sets the counter back to 0.
void TfrmNovarel::LimpaCampos() {
    dsAtualizacao->anexa();
    nucleo.LimpaCampos();
    lblRegistro->setText(EstadoNovarel::textoContador(0));
}

// Only the six buttons change state. The check boxes and the grid stay enabled; grid clicks are
// held back by ocupada() instead.
void TfrmNovarel::habilitaComandos(bool habilitados) {
    for (QWidget* comando : {static_cast<QWidget*>(b_Comparar), static_cast<QWidget*>(b_SQL),
                             static_cast<QWidget*>(b_Versoes), static_cast<QWidget*>(b_Unchecked),
                             static_cast<QWidget*>(b_Checked), static_cast<QWidget*>(b_Sync)})
        comando->setEnabled(habilitados);
}

// The grid's row is RecNo − 1 (RecNo 5 becomes row 4). It keeps the current column, or column 0
// when there is no current index, since max turns −1 into 0. It does nothing when detached or when
// RecNo is below 1.
void TfrmNovarel::posicionaGrade() {
    const int recNo = nucleo.cdAtualizacao.RecNo();
    if (!dsAtualizacao->anexado() || recNo < 1)
        return;
    const int coluna = std::max(0, Grid->currentIndex().column());
    Grid->setCurrentIndex(dsAtualizacao->index(recNo - 1, coluna));
}

void TfrmNovarel::b_CompararClick() {
    // A search during a download would empty the list the return belongs
    // to and delete the database files the agent is bringing.
    if (ocupada())
        return;
    // Set before anything yields, so closeEvent, the return poll and the other commands hold off
    // until the end of this method.
    buscaEmCurso = true;
    habilitaComandos(false);

    // A wait window that is already up is reused, not doubled.
    if (!frmAguarde)
        frmAguarde = new TfrmAguarde(this);
    frmAguarde->show();

    // LimpaCampos leaves the model attached, so it is detached right after the list is emptied.
    LimpaCampos();
    // The list fills without the grid following every row.
    dsAtualizacao->desanexa();
    // `concluida` is false when the work inside did not finish.
    const bool concluida = executaRelatandoErro([this] {
        registraLog(QStringLiteral("Busca de atualizações iniciada"));
        BuscaAtualizacoes busca(nucleo);
        busca.processaMensagens = bombaDaBusca;
        busca.executa(cb_logo->isChecked(), cb_database->isChecked());
        QCoreApplication::processEvents();
        // Attached only after the search has filled the table, then the row and the counter are
        // brought up to date.
        dsAtualizacao->anexa();
        posicionaGrade();
        lblRegistro->setText(EstadoNovarel::textoContador(nucleo.cdAtualizacao.RecordCount()));
        registraLog(QStringLiteral("Busca concluída: %1 registro(s)")
                        .arg(nucleo.cdAtualizacao.RecordCount()));
        delete frmAguarde;
        frmAguarde = nullptr;
    });
    if (!concluida) {
        // What the list holds is what a download would take: show it. The
        // wait window goes too: it has no close button and would sit on
        // the grid until a later search succeeded.
        dsAtualizacao->anexa();
        delete frmAguarde;
        frmAguarde = nullptr;
    }

    // Reached on success and on failure alike, so the commands always come back and a deferred
    // close is carried out.
    buscaEmCurso = false;
    habilitaComandos(true);
    if (fecharAoTerminar)
        close();
}

// The row is turned into a 1-based record number and its tick toggled. It does nothing while busy,
// while detached or on an empty table.
void TfrmNovarel::GridCellClick(int linha, int coluna) {
    Q_UNUSED(coluna);
    TabelaAtualizacao& tabela = nucleo.cdAtualizacao;
    if (ocupada() || !dsAtualizacao->anexado() || tabela.vazia())
        return;
    tabela.defineRecNo(linha + 1);
    tabela.alternaChecked(tabela.RecNo());
}

// `valor` is "S" to tick or "N" to untick every row. The grid's current row is saved into RecNo
// first, so posicionaGrade can return to it after the detach and attach.
void TfrmNovarel::marcaTodas(const QString& valor) {
    TabelaAtualizacao& tabela = nucleo.cdAtualizacao;
    if (ocupada() || tabela.RecordCount() < 1)
        return;
    if (Grid->currentIndex().isValid())
        tabela.defineRecNo(Grid->currentIndex().row() + 1);
    dsAtualizacao->desanexa();
    tabela.marcaTodas(valor);
    dsAtualizacao->anexa();
    posicionaGrade();
    Grid->setFocus();
}

void TfrmNovarel::b_CheckedClick() {
    marcaTodas(QStringLiteral("S"));
}

void TfrmNovarel::b_UncheckedClick() {
    marcaTodas(QStringLiteral("N"));
}

bool TfrmNovarel::PedeLogin() {
    // Kept in the global so the capture-free lambda below can reach it. The dialog writes through
    // its reference to LoginOK, but the line after the dialog closes sets LoginOK from the answer
    // alone.
    frmLogin = new TfrmLogin(nucleo.LoginOK, nucleo.credenciais, this);
    const int resposta = dialogos::executaModal(QStringLiteral("frmLogin"), [] {
        return frmLogin->exec() == QDialog::Accepted ? dialogos::mrOk : dialogos::mrCancel;
    });
    delete frmLogin;
    frmLogin = nullptr;
    nucleo.LoginOK = resposta == dialogos::mrOk;
    return nucleo.LoginOK;
}

QString TfrmNovarel::ExecutaSQL() {
    mIBEBlock->clear();
    mIBEBlockpadrao->setPlainText(modeloBlocoComparacao());

    // The wait window stays on screen while the backup and the runner work;
    // one already shown by the caller is left to the caller.
    const bool aguardeProprio = !frmAguarde;
    if (aguardeProprio)
        frmAguarde = new TfrmAguarde(this);
    frmAguarde->show();
    frmAguarde->raise();

    AtualizacaoBanco atualizacao(nucleo);
    atualizacao.modelo = mIBEBlockpadrao->toPlainText();
    // Paints and timers go on; clicks and keys wait, so no command starts
    // in the middle of the upgrade.
    atualizacao.aguardando = [] {
        // Runs while the upgrade waits, so the window keeps painting.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Restores a minimised window and brings it forward when the upgrade needs the operator.
    atualizacao.trazParaFrente = [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    };
    // Only the Falhou result yields a reason; any other result returns an empty string.
    const bool falhou = atualizacao.ExecutaSQL() == AtualizacaoBanco::Resultado::Falhou;

    // Deleted only when this call created it and it still exists.
    if (aguardeProprio && frmAguarde) {
        delete frmAguarde;
        frmAguarde = nullptr;
    }
    return falhou ? atualizacao.motivoFalha() : QString();
}

} // namespace tavik::novarel::janelas
