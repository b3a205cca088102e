// The wait window and the return viewer.
#include "janelas/animacaoespera.h"
#include "janelas/untaguarde.h"
#include "janelas/untretorno.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace tavik::novarel::janelas;

class AguardeRetorno : public QObject {
    Q_OBJECT

private slots:
    void waitWindowAnimatesWhileShown() {
        TfrmAguarde aguarde;
        QCOMPARE(aguarde.windowTitle(), QStringLiteral("AGUARDE..."));
        QCOMPARE(aguarde.size(), QSize(256, 119));
        QCOMPARE(aguarde.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(aguarde.lblDetalhe->text(), QStringLiteral("Processando..."));
        QCOMPARE(aguarde.animacao->geometry(), QRect(0, 96, 256, 23));
        QVERIFY(!aguarde.isModal());
        QVERIFY(!aguarde.animacao->animando());

        aguarde.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aguarde));
        QVERIFY(aguarde.animacao->animando());
        const int inicio = aguarde.animacao->quadro();
        QTRY_VERIFY(aguarde.animacao->quadro() != inicio);
        const QImage a = aguarde.animacao->grab().toImage();
        QTRY_VERIFY(aguarde.animacao->grab().toImage() != a);

        aguarde.hide();
        QVERIFY(!aguarde.animacao->animando());
    }

    void returnViewerStartsEmptyAndCloses() {
        // Runs the same checks on two viewers built one after the other, so the second must also
        // start empty and close with Accepted. This holds even though the first viewer had a line
        // appended before it closed.
        for (int vez = 0; vez < 2; ++vez) {
            TfrmRetorno retorno;
            QCOMPARE(retorno.windowTitle(), QStringLiteral("RETORNO"));
            QCOMPARE(retorno.size(), QSize(366, 398));
            QVERIFY(retorno.mLog->toPlainText().isEmpty());
            QVERIFY(retorno.mLog->isReadOnly());
            QCOMPARE(retorno.mLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(retorno.mLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(retorno.b_Fechar->geometry(), QRect(258, 12, 97, 48));
            QCOMPARE(retorno.b_Fechar->text(), QStringLiteral("Fechar"));
            retorno.mLog->appendPlainText(QStringLiteral("Caixa.exe - OK"));

            // exec() blocks in the dialog's own event loop. This zero-delay timer fires inside
            // that loop, waits until the dialog is visible and then presses "Fechar". Binding the
            // timer to &retorno drops it if the dialog is destroyed first.
            QTimer::singleShot(0, &retorno, [&retorno] {
                QTRY_VERIFY(retorno.isVisible());
                retorno.b_Fechar->click();
            });
            // The test passes only if "Fechar" ends the dialog with Accepted, not Rejected.
            QCOMPARE(retorno.exec(), int(QDialog::Accepted));
        }
    }
};

QTEST_MAIN(AguardeRetorno)
#include "tst_novarel_aguarde_retorno.moc"
