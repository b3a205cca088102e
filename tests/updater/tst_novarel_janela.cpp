// Novarel's main window and its grid, without servers: rows are put into
// the list directly.
#include "arquivos.h"
#include "core/credenciais.h"
#include "dialogos.h"
#include "janelas/delegadogrid.h"
#include "janelas/modeloatualizacao.h"
#include "janelas/untlogin.h"
#include "janelas/untnovarel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::novarel::janelas;

// Builds a fresh TfrmNovarel for each test and fills its list directly through the table in the
// window's state. The grid, the buttons and the delegate are then checked against that table.
class JanelaNovarel : public QObject {
    Q_OBJECT

    QTemporaryDir drive;
    // Recreated in init() and destroyed in cleanup(), so every test starts with an empty list, a
    // default caption and no login window open.
    std::unique_ptr<TfrmNovarel> janela;

    // This is the table the grid shows. Rows appended here appear in the grid without any search
    // against the servers.
    TabelaAtualizacao& tabela() { return janela->estado().cdAtualizacao; }

    // Appends one row per module, with the type "Atualização". A missing tick defaults to "N"
    // through value(i, default), so modulos {A, B} with ticks {S} give A=S and B=N. The final
    // First() makes the first record current, as after a load.
    void poeLinhas(const QStringList& modulos, const QStringList& ticks) {
        for (int i = 0; i < modulos.size(); ++i) {
            LinhaAtualizacao l;
            l.define(Campo::modulo, modulos[i]);
            l.define(Campo::checked, ticks.value(i, QStringLiteral("N")));
            l.define(Campo::tipo, QStringLiteral("Atualização"));
            tabela().Append(l);
        }
        tabela().First();
    }
    // Reads the tick of every stored row, including rows hidden by the filter. That is why the
    // filter test can see four ticks while only three rows are shown.
    QStringList ticks() {
        QStringList r;
        for (const auto& l : tabela().linhasArmazenadas())
            r << l.checked();
        return r;
    }
    // Clicks the centre of the cell's visual rectangle in the viewport, optionally with modifiers.
    // If the cell is not laid out, the QVERIFY fails and returns from this helper only, so callers
    // still run their own checks afterwards.
    void clicaLinha(int linha, int coluna, Qt::KeyboardModifiers teclas = {}) {
        const QRect r = janela->Grid->visualRect(janela->Grid->model()->index(linha, coluna));
        QVERIFY(r.isValid());
        QTest::mouseClick(janela->Grid->viewport(), Qt::LeftButton, teclas, r.center());
    }
    // Moves the current index straight to column 1 of the row without a mouse click, so no tick is
    // toggled.
    void tornaAtual(int linha) {
        janela->Grid->setCurrentIndex(janela->Grid->model()->index(linha, 1));
    }

private slots:
    // Points TAVIK_DRIVE at the temporary folder before any window is built, so every test reads
    // and writes under that folder.
    void initTestCase() { qputenv("TAVIK_DRIVE", QFile::encodeName(drive.path())); }

    // Clears the dialog history so each test sees only its own messages. No executable is written
    // at "\\Apps\\Novarel.exe", so the caption falls back to the version string passed in.
    void init() {
        dialogos::limpaHistorico();
        janela = std::make_unique<TfrmNovarel>(QStringLiteral("\\Apps\\Novarel.exe"),
                                               QStringLiteral("4.3.2.1"));
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    }
    void cleanup() { janela.reset(); }

    void layoutFollowsTheDesign() {
        QCOMPARE(janela->size(), QSize(625, 512));
        // Equal minimum and maximum sizes mean the window cannot be resized; together with the
        // missing maximize hint, it keeps exactly 625x512.
        QCOMPARE(janela->minimumSize(), janela->maximumSize());
        QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(janela->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(janela->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(janela->pnlCorpo->geometry(), QRect(0, 0, 625, 448));
        QCOMPARE(janela->pnlDetalhe->geometry(), QRect(0, 448, 625, 64));
        QCOMPARE(janela->pnlGrade->geometry(), QRect(15, 72, 600, 357));
        // The blue of the grid panel shows as a 3-pixel frame, because the grid sits at (3, 3)
        // inside the panel and is 6 pixels narrower and shorter than it.
        QCOMPARE(janela->pnlGrade->palette().color(QPalette::Window), QColor(0, 188, 242));
        QCOMPARE(janela->Grid->geometry(), QRect(3, 3, 594, 351));
        QVERIFY(!janela->mIBEBlock->isVisible());
        QVERIFY(!janela->mIBEBlockpadrao->isVisible());
        QCOMPARE(janela->lblRegistro->pos(), QPoint(15, 431));
        QCOMPARE(janela->Label1->pos(), QPoint(15, 50));
        QCOMPARE(janela->Label1->text(), QStringLiteral("Módulos a serem atualizado"));

        QCOMPARE(janela->cb_logo->geometry(), QRect(15, 17, 103, 17));
        QCOMPARE(janela->cb_logo->text(), QStringLiteral("Atualizar logos"));
        QVERIFY(janela->cb_logo->isChecked());
        QCOMPARE(janela->cb_database->geometry(), QRect(127, 17, 210, 17));
        QCOMPARE(janela->cb_database->text(), QStringLiteral("Forçar atualização do database"));
        QVERIFY(!janela->cb_database->isChecked());

        struct Botao {
            QToolButton* botao;
            QRect lugar;
            const char* texto;
            const char* dica;
        };
        // Each button's place, text and tooltip are checked from this table. All of them except
        // "Buscar nova versão" sit inside pnlDetalhe, at y 12 and 48 pixels high.
        const Botao botoes[] = {
            {janela->b_Comparar,
             {496, 17, 118, 48},
             "Buscar nova versão",
             "Buscar novas atualizações online"},
            {janela->b_SQL, {3, 12, 97, 48}, "SCRIPT", "Lista de SQL para importação"},
            {janela->b_Unchecked,
             {321, 12, 97, 48},
             "Limpar seleção",
             "Desmarcar todos os registros"},
            {janela->b_Checked, {419, 12, 97, 48}, "Selecionar Todos", "Marcar todos os registros"},
            {janela->b_Sync,
             {517, 12, 97, 48},
             "Donwload",
             "Efetuar download dos módulos selecionados"},
        };
        for (const Botao& b : botoes) {
            QCOMPARE(b.botao->geometry(), b.lugar);
            QCOMPARE(b.botao->text(), QString::fromUtf8(b.texto));
            QCOMPARE(b.botao->toolTip(), QString::fromUtf8(b.dica));
        }
        // The return timer has a 1500 ms interval and is idle until something starts it.
        QCOMPARE(janela->TimerRetorno.interval(), 1500);
        QVERIFY(!janela->TimerRetorno.isActive());
    }

    // "Versões anteriores" in the free space beside "SCRIPT", looking like
    // its neighbours, and Tab goes from "SCRIPT" to it.
    void previousBuildsButtonSitsBesideScriptAndTakesTheFocusByTab() {
        QToolButton* b = janela->b_Versoes;
        QCOMPARE(b->parentWidget(), janela->pnlDetalhe);
        QCOMPARE(b->geometry(), QRect(101, 12, 118, 48));
        QCOMPARE(b->text(), QStringLiteral("Versões anteriores"));
        QCOMPARE(b->toolButtonStyle(), janela->b_SQL->toolButtonStyle());
        QCOMPARE(b->iconSize(), janela->b_SQL->iconSize());
        // The new button spans x 101 to 218, which fits between "SCRIPT" (3 to 99) and "Limpar
        // seleção" (from 321) without overlapping either.
        QVERIFY(!b->geometry().intersects(janela->b_SQL->geometry()));
        QVERIFY(!b->geometry().intersects(janela->b_Unchecked->geometry()));
        QVERIFY(b->focusPolicy() & Qt::TabFocus);
        // Keyboard focus only moves in the active window, and focus changes arrive through events.
        // That is why both focus checks poll with QTRY_COMPARE.
        janela->activateWindow();
        janela->b_SQL->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), janela->b_SQL);
        QTest::keyClick(janela->b_SQL, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), b);
    }

    void gridSettingsAndColumns() {
        QTableView* g = janela->Grid;
        QVERIFY(!g->showGrid());
        QVERIFY(!g->verticalHeader()->isVisible());
        QCOMPARE(g->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(g->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(g->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
        // Column 0 has five spaces as its title and carries the check box. Its width is only
        // bounded, below 40, while the other fixed widths are exact.
        const char* titulos[] = {"     ", "Módulo",       "Data de modificação",
                                 "Tipo",  "Versão Local", "Versão Online"};
        for (int c = 0; c < 6; ++c)
            QCOMPARE(g->model()->headerData(c, Qt::Horizontal).toString(),
                     QString::fromUtf8(titulos[c]));
        QCOMPARE(g->columnWidth(1), 198);
        QCOMPARE(g->columnWidth(3), 76);
        QCOMPARE(g->columnWidth(4), 80);
        QCOMPARE(g->columnWidth(5), 80);
        QVERIFY(g->columnWidth(0) < 40);
        // The date column must fit a timestamp written as day/month/year hour:minute in the grid's
        // own font.
        QVERIFY(g->columnWidth(2) >= QFontMetrics(g->font()).horizontalAdvance("05/03/2024 14:07"));

        // Alignment is read from a real cell, so one row is needed. Cell and header of each column
        // must agree.
        poeLinhas({QStringLiteral("A")}, {QStringLiteral("S")});
        const Qt::Alignment esperado[] = {Qt::AlignHCenter, Qt::AlignLeft,    Qt::AlignHCenter,
                                          Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignHCenter};
        for (int c = 0; c < 6; ++c) {
            const auto celula =
                g->model()->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            const auto titulo = g->model()
                                    ->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)
                                    .value<Qt::Alignment>();
            // Only the horizontal bits are compared, so any vertical alignment the model adds does
            // not matter.
            QCOMPARE(celula & Qt::AlignHorizontal_Mask, esperado[c]);
            QCOMPARE(titulo & Qt::AlignHorizontal_Mask, esperado[c]);
        }
    }

    // The default window has no executable behind its path, so its caption uses the version given
    // to the constructor.
    void captionCarriesTheProgramsVersion() {
        // Not a Windows executable: the build's version.
        QCOMPARE(janela->windowTitle(), QStringLiteral("NOVAREL | 4.3.2.1"));
        QCOMPARE(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));

        teste::gravaExecutavel(teste::nativo(QStringLiteral("D:\\Apps\\Novarel.exe")),
                               {1, 0, 0, 28});
        TfrmNovarel comVersao(QStringLiteral("D:\\Apps\\Novarel.exe"), QStringLiteral("4.3.2.1"));
        QCOMPARE(comVersao.windowTitle(), QStringLiteral("NOVAREL"));
        comVersao.show();
        QCOMPARE(comVersao.windowTitle(), QStringLiteral("NOVAREL | 1.0.0.28"));
        QCOMPARE(comVersao.estado().ArqScript, QStringLiteral("D:\\Apps\\DB_script.sql"));
    }

    // A click on any column of a row toggles its tick: "S" becomes "N" and anything else becomes
    // "S". Here row 2's "X" turns into "S". Clicking row index 1 makes record 2 current, because
    // RecNo counts from 1.
    void aClickAnywhereOnARowTogglesIt() {
        poeLinhas({"A", "B", "C"}, {"N", "N", "X"});
        clicaLinha(1, 3);
        QCOMPARE(ticks(), (QStringList{"N", "S", "X"}));
        QCOMPARE(janela->estado().cdAtualizacao.RecNo(), 2);
        clicaLinha(1, 0);
        QCOMPARE(ticks(), (QStringList{"N", "N", "X"}));
        clicaLinha(2, 5);
        QCOMPARE(ticks(), (QStringList{"N", "N", "S"}));
        // Ctrl and Shift clicks mark rows for the grid and toggle all the same.
        clicaLinha(0, 1, Qt::ControlModifier);
        QCOMPARE(ticks(), (QStringList{"S", "N", "S"}));
        clicaLinha(1, 2, Qt::ShiftModifier);
        QCOMPARE(ticks(), (QStringList{"S", "S", "S"}));
        // Neither the clicks nor rows put in through the table change the register count label.
        QCOMPARE(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));
    }

    void selectAllAndClearAllKeepTheCurrentRow() {
        QStringList nomes;
        for (int i = 1; i <= 9; ++i)
            nomes << QStringLiteral("M%1").arg(i);
        poeLinhas(nomes, {"S", "N", "N", "S", "", "N", "S", "N", "N"});
        tornaAtual(4);
        janela->b_Checked->click();
        QCOMPARE(ticks(), QStringList(9, QStringLiteral("S")));
        // Both buttons leave the current row where it was and give the focus back to the grid.
        QCOMPARE(janela->Grid->currentIndex().row(), 4);
        QVERIFY(janela->Grid->hasFocus());
        tornaAtual(7);
        janela->b_Unchecked->click();
        QCOMPARE(ticks(), QStringList(9, QStringLiteral("N")));
        QCOMPARE(janela->Grid->currentIndex().row(), 7);
        QCOMPARE(janela->Grid->model()->rowCount(), 9);
    }

    void emptyListIgnoresClicksAndButtons() {
        janela->b_Checked->click();
        janela->b_Unchecked->click();
        // The point (50, 50) lies below the header with no row under it, so the click must do
        // nothing on an empty grid.
        QTest::mouseClick(janela->Grid->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(janela->Grid->model()->rowCount(), 0);
        QCOMPARE(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));
    }

    void clearAllReachesEveryRowShownUnderTheFilter() {
        poeLinhas({"A", "B", "C", "D"}, {"S", "N", "S", "S"});
        // With the filter on, only the three ticked rows (A, C and D) are shown.
        tabela().defineFiltrada(true);
        QCOMPARE(janela->Grid->model()->rowCount(), 3);
        tornaAtual(1);
        janela->b_Unchecked->click();
        // Clearing reaches the hidden row B as well as the shown ones. Afterwards the filter shows
        // 0 rows, and the dataset is attached again after the bulk change.
        QCOMPARE(ticks(), QStringList(4, QStringLiteral("N")));
        QVERIFY(janela->dsAtualizacao->anexado());
        QCOMPARE(janela->Grid->model()->rowCount(), 0);
        // LimpaCampos also turns the filter off.
        janela->LimpaCampos();
        QVERIFY(!tabela().Filtered());
    }

    void rowsAreStripedAndTheUpdaterIsRed() {
        poeLinhas({"Caixa", "Novarel", "Estoque", "Fiscal"}, {"S", "S", "S", "S"});
        auto* modelo = janela->Grid->model();
        // The odd rows take the palette's Button colour as background, while even rows return no
        // background so the view's default applies.
        const QColor face = QGuiApplication::palette().color(QPalette::Button);
        for (int linha = 0; linha < 4; ++linha) {
            for (int c = 0; c < 6; ++c) {
                const QVariant fundo = modelo->index(linha, c).data(Qt::BackgroundRole);
                if (linha % 2 == 1)
                    QCOMPARE(fundo.value<QColor>(), face);
                else
                    QVERIFY(!fundo.isValid());
            }
        }

        QStyleOptionViewItem opcao;
        opcao.palette = janela->Grid->palette();
        opcao.state = QStyle::State_Enabled;
        const QModelIndex novarel = modelo->index(1, ModeloAtualizacao::ColModulo);
        const QModelIndex caixa = modelo->index(0, ModeloAtualizacao::ColModulo);
        DelegadoGrid* d = janela->delegado;
        // Only the updater's own name, "Novarel" in row 1, is drawn in pure red. Its background is
        // the stripe colour because row 1 is odd. "Caixa" in row 0 uses the plain Text and Base
        // colours.
        QCOMPARE(d->coresDaCelula(opcao, novarel).texto, QColor(255, 0, 0));
        QCOMPARE(d->coresDaCelula(opcao, novarel).fundo, face);
        QCOMPARE(d->coresDaCelula(opcao, caixa).texto, opcao.palette.color(QPalette::Text));
        QCOMPARE(d->coresDaCelula(opcao, caixa).fundo, opcao.palette.color(QPalette::Base));
        // Only the name is red: the row's other cells look like any other.
        QCOMPARE(d->coresDaCelula(opcao, modelo->index(1, ModeloAtualizacao::ColTipo)).texto,
                 opcao.palette.color(QPalette::Text));

        // Once selected, the red name turns white on the Highlight colour.
        opcao.state |= QStyle::State_Selected;
        QCOMPARE(d->coresDaCelula(opcao, novarel).texto, QColor(255, 255, 255));
        QCOMPARE(d->coresDaCelula(opcao, novarel).fundo, opcao.palette.color(QPalette::Highlight));
    }

    void painterShowsTheCheckBoxesAndTheRedName() {
        poeLinhas({"Caixa", "Novarel"}, {"S", "N"});
        // Clearing the selection and the current index keeps the highlight colours out of the
        // picture, so the red check only sees the normal colours.
        janela->Grid->clearSelection();
        janela->Grid->setCurrentIndex({});
        const QImage imagem = janela->Grid->viewport()->grab().toImage();
        // Some red pixels in the name cell of the second row, none in the first.
        auto vermelhos = [&imagem](const QRect& r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = imagem.pixelColor(x, y);
                    // A pixel counts as red when its red channel is above 200 and green and blue
                    // are both below 80. The name cell of the second row needs more than five such
                    // pixels.
                    n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
            return n;
        };
        auto* m = janela->Grid->model();
        QVERIFY(vermelhos(janela->Grid->visualRect(m->index(1, 1))) > 5);
        QCOMPARE(vermelhos(janela->Grid->visualRect(m->index(0, 1))), 0);
        // The ticked and the unticked box differ.
        const QImage marcada = imagem.copy(janela->Grid->visualRect(m->index(0, 0)));
        const QImage vazia = imagem.copy(janela->Grid->visualRect(m->index(1, 0)));
        QVERIFY(marcada != vazia);
    }

    void limpaCamposEmptiesTheList() {
        poeLinhas({"A", "B"}, {"S", "S"});
        janela->estado().ScriptPendente = true;
        // Detaches the dataset first, so the test can show that LimpaCampos attaches it again.
        janela->dsAtualizacao->desanexa();
        // Empties the table and grid, resets ScriptPendente and sets the count label back to 0.
        janela->LimpaCampos();
        QVERIFY(janela->dsAtualizacao->anexado());
        QCOMPARE(janela->Grid->model()->rowCount(), 0);
        QCOMPARE(tabela().RecordCount(), 0);
        QVERIFY(!janela->estado().ScriptPendente);
        QCOMPARE(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));
    }

    void loginWindowIsCreatedForOneShowingAndFreed() {
        // Stores an account for MUVO whose registry is built from the password MUVO38. The window
        // then compares what is typed against this registry.
        janela->estado().credenciais = CredenciaisOperador::de(
            QStringLiteral("MUVO"),
            CredenciaisOperador::geraRegistro(QStringLiteral("MUVO38"), 200));
        bool vista = false;
        // PedeLogin blocks in the login window's modal loop. This zero-delay timer runs inside
        // that loop, waits for frmLogin to be visible and types the login. The lower-case letters
        // are upper-cased by the edits.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(frmLogin && frmLogin->isVisible());
            vista = true;
            QTest::keyClicks(frmLogin->usuario, QStringLiteral("muvo"));
            frmLogin->senha->setFocus();
            QTRY_VERIFY(frmLogin->senha->hasFocus());
            QTest::keyClicks(frmLogin->senha, QStringLiteral("muvo38"));
            QTest::keyClick(frmLogin->senha, Qt::Key_Return);
        });
        // Never left hanging on a failed step above.
        QTimer::singleShot(10000, [] {
            if (frmLogin)
                frmLogin->reject();
        });
        // Succeeds, marks LoginOK and leaves the global frmLogin null, so the window lives only
        // for this one call.
        QVERIFY(janela->PedeLogin());
        QVERIFY(vista);
        QVERIFY(janela->estado().LoginOK);
        QCOMPARE(frmLogin, nullptr);

        // A queued answer stands for the window in other tests.
        dialogos::defineProximaResposta(dialogos::mrCancel);
        QVERIFY(!janela->PedeLogin());
        QVERIFY(!janela->estado().LoginOK);
    }
};

QTEST_MAIN(JanelaNovarel)
#include "tst_novarel_janela.moc"
