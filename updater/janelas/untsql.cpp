/*
 * Builds the fixed-size "SCRIPTS" dialog around a read-only grid bound to a ModeloScript model,
 * with a record counter and a close button. Each show that the program asks for (not one from the
 * window system) runs FormShow, which empties the model, refills it from CarregaCatalogo under
 * executaRelatandoErro, selects the first row and updates the counter; carregado() stays false
 * until this ends. A double click asks for confirmation through dc->MsgDlgSN, imports the chosen
 * script into the shared state with the relogio clock, sets the main window's counter to one row
 * and accepts.
 */
#include "untsql.h"

#include "componentes.h"
#include "core/catalogoscripts.h"
#include "core/estadonovarel.h"
#include "dcomponent.h"
#include "estado.h"
#include "modeloscript.h"
#include "relatoerro.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

namespace tavik::novarel::janelas {

// The window flags keep only a title bar, so the title bar has no system buttons and b_Fechar is
// the visible way out.
TfrmSQL::TfrmSQL(EstadoNovarel& estado, QLabel* contadorPrincipal, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::MSWindowsFixedSizeDialogHint),
      estado(estado), contadorPrincipal(contadorPrincipal) {
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SCRIPTS"));
    setFixedSize(565, 472);
    pintaDeBranco(this);
    QFont fonte(QStringLiteral("Segoe UI Symbol"));
    fonte.setPixelSize(12);
    setFont(fonte);
    setStyleSheet(estiloDicas());

    // The body takes the height left above the 64-pixel bottom panel: 472 - 64 = 408.
    pnlCorpo = criaPainel(this, QStringLiteral("pnlCorpo"), QRect(0, 0, 565, 472 - 64));

    Label1 = new QLabel(QStringLiteral("De um duplo clique no script para importar"), pnlCorpo);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(15, 10);
    Label1->adjustSize();

    pnlGrade = new QFrame(pnlCorpo);
    pnlGrade->setObjectName(QStringLiteral("pnlGrade"));
    pnlGrade->setGeometry(15, 29, 536, 362);
    QPalette azul = pnlGrade->palette();
    azul.setColor(QPalette::Window, corMoldura());
    pnlGrade->setPalette(azul);
    pnlGrade->setAutoFillBackground(true);

    Grid = new QTableView(pnlGrade);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The grid sits 3 pixels inside its frame on each side (530 by 356), so the frame's colour
    // shows as a border.
    Grid->setGeometry(3, 3, 536 - 6, 362 - 6);
    dsSQL = new ModeloScript(this);
    Grid->setModel(dsSQL);
    QFont fonteGrade = fonte;
    fonteGrade.setPixelSize(15);
    Grid->setFont(fonteGrade);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setFrameShape(QFrame::NoFrame);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->horizontalHeader()->setSectionsClickable(false);
    Grid->setColumnWidth(ModeloScript::ColTipo, 94);
    Grid->setColumnWidth(ModeloScript::ColScript, 160);
    Grid->setColumnWidth(ModeloScript::ColDescricao, 257);
    // The clicked index is dropped; GridDblClick works from the grid's current index instead.
    connect(Grid, &QTableView::doubleClicked, this, [this] { GridDblClick(); });

    lblRegistro = new QLabel(QStringLiteral("Total de registros: 0"), pnlCorpo);
    lblRegistro->setObjectName(QStringLiteral("lblRegistro"));
    lblRegistro->setGeometry(15, 393, 300, 16);
    QPalette cinza = lblRegistro->palette();
    cinza.setColor(QPalette::WindowText, Qt::gray);
    lblRegistro->setPalette(cinza);

    pnlDetalhe = criaPainel(this, QStringLiteral("pnlDetalhe"), QRect(0, 472 - 64, 565, 64));
    criaSeparador(pnlDetalhe, QRect(0, 0, 565, 2));
    b_Fechar = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Fechar"), QStringLiteral("Fechar"),
                               QStringLiteral("Fechar"), QStyle::SP_DialogCloseButton, 26,
                               QRect(463, 12, 97, 48));
    connect(b_Fechar, &QToolButton::clicked, this, &TfrmSQL::b_FecharClick);

    // Centres the dialog on the parent's top-level window, not on the parent widget itself.
    if (pai) {
        QRect lugar(QPoint(), size());
        lugar.moveCenter(pai->window()->geometry().center());
        move(lugar.topLeft());
    }
}

void TfrmSQL::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // skipping them keeps the list from being reloaded and its selection lost.
    if (!evento->spontaneous())
        FormShow();
}

void TfrmSQL::FormShow() {
    catalogoLido = false;
    dsSQL->esvazia();
    // A registry that cannot be read leaves the catalogue empty; its error
    // goes to the error report.
    executaRelatandoErro([this] { dsSQL->defineLinhas(CarregaCatalogo()); });
    // Gives the grid a current row, which GridDblClick reads.
    if (dsSQL->rowCount() > 0)
        Grid->setCurrentIndex(dsSQL->index(0, 0));
    lblRegistro->setText(textoContadorCatalogo(dsSQL->rowCount()));
    catalogoLido = true;
}

void TfrmSQL::GridDblClick() {
    // With no rows there is no script to import.
    if (dsSQL->rowCount() == 0)
        return;
    // An invalid current index has row -1; clamping makes it the first row.
    const int linha = std::max(0, Grid->currentIndex().row());
    const QString script = dsSQL->linhas().at(std::size_t(linha)).script;
    dc->MsgDlgSN.Text = QStringLiteral("Deseja importar o script ") + script + QStringLiteral("?");
    if (dc->MsgDlgSN.Execute() != dialogos::mrYes)
        return;
    ImportaScript(estado, script, relogio());
    // The main counter may be null; then only the state changes.
    if (contadorPrincipal)
        contadorPrincipal->setText(textoContadorCatalogo(1));
    accept();
}

// The background depends only on the record number, through ModeloScript::fundo.
QVariant TfrmSQL::GridGetCellProps(int recNo) const {
    return ModeloScript::fundo(recNo);
}

void TfrmSQL::b_FecharClick() {
    reject();
}

} // namespace tavik::novarel::janelas
