/*
 * Qt Test suite for the TfrmTranzel window, each test building the form over a fresh temporary
 * folder. The tests check how the window is shown and driven: its size and place at the bottom
 * right of the work area, the detail bar that opens and closes the log panel, long labels cut at
 * the edge, the process label drawn as rich text, timestamped log lines, progress scaling, and the
 * single run that the tStartProcesso timer starts after showing. init and cleanup give every test
 * function its own Tdc in dc.
 */
#include "untTranzel.h"

#include "dcomponent.h"
#include "estado.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace tavik;

class JanelaTranzel : public QObject {
    Q_OBJECT

private:
    // Writes the raw bytes as parametros.ini into the folder the form is given, so the caller
    // supplies the section header and the CRLF line ends itself.
    static void parametros(const QTemporaryDir& pasta, const QByteArray& conteudo) {
        QFile f(pasta.filePath(QStringLiteral("parametros.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

private slots:
    // Qt Test calls init before and cleanup after every test function, so no test sees a Tdc left
    // over from another.
    void init() { dc = new Tdc; }
    void cleanup() {
        delete dc;
        dc = nullptr;
    }

    // Collapsed, the window is 183 by 449. Opening the log makes it 360 high, and the 37-pixel
    // detail bar moves to the bottom: 323 + 37 = 360 when open, 146 + 37 = 183 when closed.
    void theDetailBarOpensAndClosesTheLog() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QCOMPARE(frm.height(), 183);
        QCOMPARE(frm.width(), 449);
        QVERIFY(!frm.pnlLog->isVisible());
        QCOMPARE(frm.lblDetalhe->text(), QStringLiteral("Mais detalhes"));
        // With room below, the log opens downwards.
        const QRect area = frm.screen()->availableGeometry();
        // Near the top left there is room below for the taller window. QTRY_COMPARE waits because
        // the window manager applies the move later.
        frm.move(area.left() + 10, area.top() + 10);
        QTRY_COMPARE(frm.frameGeometry().top(), area.top() + 10);
        // The top edge is kept so the test can check that opening downwards leaves it where it
        // was.
        const int topo = frm.y();

        QTest::mouseClick(frm.lblDetalhe, Qt::LeftButton);
        QCOMPARE(frm.height(), 360);
        QVERIFY(frm.pnlLog->isVisible());
        QCOMPARE(frm.lblDetalhe->text(), QStringLiteral("Menos detalhes"));
        QCOMPARE(frm.imgDetalhe->pixmap().toImage(), frm.ImageList[1].toImage());
        QCOMPARE(frm.y(), topo);
        QCOMPARE(frm.pnlDetalhe->geometry(), QRect(0, 323, 449, 37));

        // The icon toggles the panel as well as the label, and switches back to ImageList[0].
        QTest::mouseClick(frm.imgDetalhe, Qt::LeftButton);
        QCOMPARE(frm.height(), 183);
        QVERIFY(!frm.pnlLog->isVisible());
        QCOMPARE(frm.imgDetalhe->pixmap().toImage(), frm.ImageList[0].toImage());
        QCOMPARE(frm.pnlDetalhe->geometry(), QRect(0, 146, 449, 37));
    }

    // At the bottom of the screen, where it waits, the log would open below
    // the screen's edge: the whole window stays on the work area instead.
    void theOpenedLogStaysOnTheScreen() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        const QRect area = frm.screen()->availableGeometry();
        // QRect's bottom() is inclusive, hence the +1 to compare it with a height.
        QCOMPARE(frm.frameGeometry().bottom() + 1, area.height());
        QTest::mouseClick(frm.lblDetalhe, Qt::LeftButton);
        QCOMPARE(frm.height(), 360);
        // The window grows by 177 pixels, so it has to move up until its bottom meets the work
        // area's bottom. The move is applied later, hence QTRY.
        QTRY_COMPARE(frm.frameGeometry().bottom(), area.bottom());
        QVERIFY(area.contains(frm.frameGeometry()));
        QTest::mouseClick(frm.lblDetalhe, Qt::LeftButton);
        QCOMPARE(frm.height(), 183);
        QVERIFY(area.contains(frm.frameGeometry()));
    }

    // Several files in flight and a deep destination do not run past the
    // window's edge: the label is cut there, whole in its tooltip; a text
    // that fits is shown as it is.
    void aLongLabelIsCutAtTheWindowsEdge() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // Six entries of roughly 33 characters each make a label far wider than the window.
        QString longo = QStringLiteral("Arquivo: ");
        for (int i = 0; i < 6; ++i)
            longo += QStringLiteral("ModuloDeRetaguarda%1 (30720Kb), ").arg(i);
        frm.defineRotulo(agente::Rotulo::Arquivo, longo);
        QVERIFY(frm.lblArquivo->geometry().right() < TfrmTranzel::LarguraCliente);
        // U+2026, the ellipsis, marks where the text was cut.
        QVERIFY(frm.lblArquivo->text().endsWith(QChar(0x2026)));
        QCOMPARE(frm.lblArquivo->toolTip(), longo);
        // A short text after a long one shows that the tooltip is cleared and not left from the
        // cut text.
        frm.defineRotulo(agente::Rotulo::Arquivo, QStringLiteral("Arquivo: Caixa (30Kb)"));
        QCOMPARE(frm.lblArquivo->text(), QStringLiteral("Arquivo: Caixa (30Kb)"));
        QVERIFY(frm.lblArquivo->toolTip().isEmpty());
    }

    void theWindowWaitsAtTheBottomRight() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        const QRect area = frm.screen()->availableGeometry();
        // The right edge is inclusive, so +1 puts the frame flush with the work area's width.
        QCOMPARE(frm.frameGeometry().right() + 1, area.width());
        QCOMPARE(frm.frameGeometry().bottom() + 1, area.height());
        QCOMPARE(frm.windowTitle(), QStringLiteral("Tranzel | Aguarde..."));
        QCOMPARE(frm.lblProgresso->text(), QStringLiteral("Processando..."));
        QCOMPARE(frm.pbProgresso->value(), 0);
        // CustomizeWindowHint without the close and minimize hints takes those buttons off the
        // title bar.
        QVERIFY(frm.windowFlags().testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!frm.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!frm.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }

    void theProcessLabelIsRenderedNotShownAsTags() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        // textoProcesso returns HTML. Parsing it in a QTextDocument lets the test check both the
        // plain text and the formats of its runs.
        frm.defineRotulo(agente::Rotulo::Processo,
                         agente::Transferencia::textoProcesso(2, QStringLiteral("updatedownload")));
        QTextDocument documento;
        documento.setHtml(frm.lblProcesso->text());
        QCOMPARE(documento.toPlainText(),
                 QStringLiteral("Sincronizando 2 arquivo(s) do pacote updatedownload"));
        QTextCursor cursor(&documento);
        // charFormat gives the format of the character before the cursor, so +1 lands inside the
        // run that starts at the match.
        cursor.setPosition(documento.toPlainText().indexOf(QLatin1String("2 arq")) + 1);
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(cursor.charFormat().fontPointSize(), 9.0);
        cursor.setPosition(documento.toPlainText().indexOf(QLatin1String("update")) + 1);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(0x00, 0xBC, 0xF2));
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Normal));
    }

    void logLinesCarryTheTime() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        frm.Log(QStringLiteral("Iniciando pacote: x"));
        const QString linha = frm.mLog->toPlainText();
        // The whole log must be one line: a valid HH:MM:SS time (hours 00 to 23), " - ", then the
        // message.
        QVERIFY2(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d - "
                                                   "Iniciando pacote: x$"))
                     .match(linha)
                     .hasMatch(),
                 qPrintable(linha));
    }

    void theRunStartsOnce1500msAfterShowingAndClosesTheWindow() {
        QTemporaryDir pasta;
        QDir().mkpath(pasta.filePath(QStringLiteral("pacotes")));
        // An existing but empty packages folder makes the run find 0 packages, and salvarlog=1
        // makes it write a log file on closing.
        parametros(pasta, "[SECAO]\r\npathpacotes=" + pasta.filePath("pacotes").toUtf8() +
                              "\r\nsalvarlog=1\r\n");
        TfrmTranzel frm(pasta.path());
        QElapsedTimer relogio;
        relogio.start();
        frm.show();
        // At 1200 ms the 1500 ms delay has not passed, so the window is still up and nothing has
        // been logged.
        QTest::qWait(1200);
        QVERIFY(frm.isVisible());
        QVERIFY(frm.mLog->toPlainText().isEmpty());
        // The run hides the window itself when it ends; up to 5 s are allowed for that.
        QTRY_VERIFY_WITH_TIMEOUT(!frm.isVisible(), 5000);
        QVERIFY(relogio.elapsed() >= 1500);
        QVERIFY(!frm.tStartProcesso.isActive());
        QVERIFY(frm.mLog->toPlainText().contains(QStringLiteral("0 pacote(s) localizado(s)")));
        // The log file written on closing holds the whole run.
        const QStringList logs = QDir(pasta.filePath(QStringLiteral("LOG"))).entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile arquivo(pasta.filePath(QStringLiteral("LOG/")) + logs[0]);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QByteArray conteudo = arquivo.readAll();
        QVERIFY(conteudo.contains(" - Verificando pacotes em ["));
        // Either ending is accepted: the log's closing line about generating it, or a log that
        // holds the line for creating the log folder.
        QVERIFY(conteudo.endsWith(" - Gerando arquivo de log\r\n") ||
                conteudo.contains(" - Criando diret\xf3rio de log: ["));
        // Showing the window again does not start a second run.
        frm.show();
        QVERIFY(!frm.tStartProcesso.isActive());
    }

    void progressFollowsTheTransfer() {
        QTemporaryDir pasta;
        TfrmTranzel frm(pasta.path());
        frm.defineBarra(1000, 500);
        QCOMPARE(frm.pbProgresso->maximum(), 1000);
        QCOMPARE(frm.pbProgresso->value(), 500);
        // 8 GiB is beyond QProgressBar's int range. Only the ratio is checked, so the bar may
        // scale both values by any factor as long as half stays half.
        frm.defineBarra(8LL * 1024 * 1024 * 1024, 4LL * 1024 * 1024 * 1024);
        QCOMPARE(double(frm.pbProgresso->value()) / frm.pbProgresso->maximum(), 0.5);
    }
};

QTEST_MAIN(JanelaTranzel)
#include "tst_tranzel_janela.moc"
