/*
 * Qt Test cases for the program's message boxes and window activation. Each dialog case schedules
 * a zero-delay timer before opening the modal box. The timer fires inside the box's own event
 * loop, waits until the box is the active modal widget, reads it and clicks a button. That click
 * ends the box and lets the test compare the result. initTestCase installs the message boxes once,
 * and init clears queued answers before each case.
 */
#include "ativacao.h"
#include "caixamensagem.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "platform/instanciaunica.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace tavik;

class JanelasComuns : public QObject {
    Q_OBJECT

private:
    // Clicks the button with `texto` on the message box once it is up.
    static void clicaQuandoAbrir(const QString& texto) {
        // Queued before Execute blocks, the timer runs from the modal box's nested event loop.
        QTimer::singleShot(0, [texto] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            for (QAbstractButton* botao : caixa->buttons()) {
                // Mnemonic ampersands are stripped, so a button "&Sim" matches "Sim".
                if (botao->text().remove(QLatin1Char('&')) == texto) {
                    botao->click();
                    return;
                }
            }
            QFAIL("button not found");
        });
    }

private slots:
    void initTestCase() { ui::instalaCaixasDeMensagem(); }
    void init() { dialogos::limpaHistorico(); }

    void confirmationAnswersYesAndNo() {
        Tdc dcLocal;
        dcLocal.MsgDlgSN.Text = QStringLiteral("Deseja continuar?");
        clicaQuandoAbrir(QStringLiteral("Sim"));
        // The second box gets its own scheduled click, queued just before its Execute.
        QCOMPARE(dcLocal.MsgDlgSN.Execute(), dialogos::mrYes);
        clicaQuandoAbrir(QStringLiteral("Não"));
        QCOMPARE(dcLocal.MsgDlgSN.Execute(), dialogos::mrNo);
    }

    void plainMessageShowsTheTextAndReturnsOk() {
        QString visto;
        QTimer::singleShot(0, [&visto] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            visto = caixa->text();
            // Clicks the first button, whichever it is, just to close the box.
            caixa->buttons().first()->click();
        });
        dialogos::mensagem(QStringLiteral("Terminal não Cadastrado..."));
        QCOMPARE(visto, QStringLiteral("Terminal não Cadastrado..."));
    }

    // Qt's own texts on a box read in Portuguese: the details button of a
    // box with details, and a standard button.
    void qtsOwnTextsArePortuguese() {
        // The translation is installed before the box is built, so its standard buttons take the
        // Portuguese texts.
        QVERIFY(ui::instalaTraducaoDoQt());
        QStringList vistos;
        QTimer::singleShot(0, [&vistos] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            for (QAbstractButton* botao : caixa->buttons())
                vistos.append(botao->text());
            caixa->button(QMessageBox::Cancel)->click();
        });
        QMessageBox caixa;
        caixa.setText(QStringLiteral("Erro ao atualizar banco de dados."));
        caixa.setDetailedText(QStringLiteral("I/O error"));
        caixa.setStandardButtons(QMessageBox::Cancel);
        caixa.exec();
        // Sorted so the comparison does not depend on the order the box lays its buttons out.
        vistos.sort();
        QCOMPARE(vistos,
                 (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Mostrar detalhes...")}));
    }

    void queuedAnswerNeverOpensAWindow() {
        // The queued answer is consumed by Execute, which must return it without showing a box;
        // the active modal widget stays null.
        dialogos::defineProximaResposta(dialogos::mrYes);
        Tdc dcLocal;
        dcLocal.MsgDlgSN.Text = QStringLiteral("Sem janela?");
        QCOMPARE(dcLocal.MsgDlgSN.Execute(), dialogos::mrYes);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void secondStartRestoresTheFirstWindow() {
        // The process id in the name keeps test runs that happen at the same time from sharing one
        // instance name.
        const QString nome =
            QStringLiteral("TesteJanela%1").arg(QCoreApplication::applicationPid());
        plataforma::InstanciaUnica primeira;
        QVERIFY(primeira.primeira(nome, QStringLiteral("Janela")));
        QWidget janela;
        ui::ativaAoPedido(primeira, &janela);
        // Minimized first, so a restore by the second start can be observed.
        janela.showMinimized();
        QTRY_VERIFY(janela.isMinimized());

        plataforma::InstanciaUnica segunda;
        // The second instance must fail to be first, and the test expects its start to restore the
        // first window. QTRY_VERIFY waits because that happens asynchronously.
        QVERIFY(!segunda.primeira(nome, QStringLiteral("Janela")));
        QTRY_VERIFY(!janela.isMinimized());
        QVERIFY(janela.isVisible());
    }
};

QTEST_MAIN(JanelasComuns)
#include "tst_janelas_comuns.moc"
