// The operator login window and its keys.
#include "core/credenciais.h"
#include "dialogos.h"
#include "estado.h"
#include "janelas/navegadorteclas.h"
#include "janelas/untlogin.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::novarel::janelas;

// Opens a TfrmLogin without blocking, using open(), so each test can drive it with key events and
// watch the loginOK flag it writes to and the global Tecla.
class LoginNovarel : public QObject {
    Q_OBJECT

    CredenciaisOperador contaMuvo = CredenciaisOperador::de(
        QStringLiteral("MUVO"), CredenciaisOperador::geraRegistro(QStringLiteral("MUVO38"), 300));
    CredenciaisOperador semConta;
    // Starts true so that showResetsTheLogin can see the window set it to false when shown.
    bool loginOK = true;
    std::unique_ptr<TfrmLogin> login;

    // open() returns at once, unlike exec(). The helper waits until the window is exposed and the
    // user edit holds the focus before any keys are sent.
    void abre(const CredenciaisOperador& conta) {
        login = std::make_unique<TfrmLogin>(loginOK, conta);
        login->open();
        QVERIFY(QTest::qWaitForWindowExposed(login.get()));
        QTRY_VERIFY(login->usuario->hasFocus());
    }
    // The focus is set and polled before typing, because keyClicks must go to the edit that the
    // window sees as focused.
    void digita(QLineEdit* edit, const QString& texto) {
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, texto);
    }

private slots:
    void init() {
        dialogos::limpaHistorico();
        // Tecla keeps the code of the last key the window handled. The tests below expect 13 for
        // Return, 9 for Tab and 27 for Escape.
        Tecla = 0;
        loginOK = true;
    }
    void cleanup() { login.reset(); }

    void showResetsTheLogin() {
        abre(contaMuvo);
        QVERIFY(!loginOK);
        QVERIFY(login->usuario->text().isEmpty());
        QVERIFY(login->senha->text().isEmpty());
        QVERIFY(login->navegador->ligado());
        QCOMPARE(login->windowTitle(), QStringLiteral("AUTENTICAÇÃO"));
        QCOMPARE(login->size(), QSize(302, 128));
        QCOMPARE(login->senha->echoMode(), QLineEdit::Password);
        QCOMPARE(login->b_Login->text(), QStringLiteral("Login"));
        QCOMPARE(login->b_Login->toolTip(), QStringLiteral("Realizar login e continuar"));
        QCOMPARE(login->b_Cancelar->toolTip(), QStringLiteral("Cancelar e retornar"));
        QCOMPARE(login->usuario->geometry().topLeft(), QPoint(78, 24));
        QCOMPARE(login->senha->geometry().topLeft(), QPoint(185, 24));
    }

    void editsTurnLettersIntoUpperCase() {
        abre(contaMuvo);
        digita(login->usuario, QStringLiteral("muvo"));
        digita(login->senha, QStringLiteral("muvo38"));
        QCOMPARE(login->usuario->text(), QStringLiteral("MUVO"));
        QCOMPARE(login->senha->text(), QStringLiteral("MUVO38"));
        // The password edit masks each of the six characters with an asterisk.
        QCOMPARE(login->senha->displayText(), QStringLiteral("******"));
    }

    void enterInThePasswordLogsIn() {
        abre(contaMuvo);
        digita(login->usuario, QStringLiteral("muvo"));
        digita(login->senha, QStringLiteral("muvo38"));
        QTest::keyClick(login->senha, Qt::Key_Return);
        QTRY_VERIFY(!login->isVisible());
        QVERIFY(loginOK);
        QCOMPARE(login->result(), int(QDialog::Accepted));
        QCOMPARE(Tecla, std::uint16_t(13));
        // The key navigator is on while the window is open and off once it closes.
        QVERIFY(!login->navegador->ligado());
    }

    void tabInThePasswordDoesNotLogIn() {
        abre(contaMuvo);
        digita(login->usuario, QStringLiteral("MUVO"));
        digita(login->senha, QStringLiteral("MUVO38"));
        // Tab only moves the focus away. The window stays open, the typed password stays and
        // loginOK stays false.
        QTest::keyClick(login->senha, Qt::Key_Tab);
        QTRY_VERIFY(!login->senha->hasFocus());
        QVERIFY(login->isVisible());
        QVERIFY(!loginOK);
        QCOMPARE(Tecla, std::uint16_t(9));
        QCOMPARE(login->senha->text(), QStringLiteral("MUVO38"));
    }

    void enterInTheUserEditMovesToThePasswordWithoutLoggingIn() {
        abre(contaMuvo);
        digita(login->usuario, QStringLiteral("MUVO"));
        QTest::keyClick(login->usuario, Qt::Key_Return);
        // Return in the user edit moves the focus to the password edit and does not try a login.
        QTRY_VERIFY(login->senha->hasFocus());
        QVERIFY(login->isVisible());
        QVERIFY(!loginOK);
    }

    // How operators log in: every key goes where the focus is, as on a
    // real keyboard.
    void userEnterPasswordEnterLogsIn() {
        QFETCH(QString, senha);
        QFETCH(bool, entra);
        abre(contaMuvo);
        // Every key goes to whatever widget has the focus, so the password only lands in the right
        // edit if the first Return moved the focus there.
        auto tecla = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("muvo"));
        tecla(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), senha);
        tecla(Qt::Key_Return);
        QTRY_COMPARE(login->isVisible(), !entra);
        QCOMPARE(loginOK, entra);
        // After a login the user edit keeps the upper-cased name. After a wrong password it is
        // emptied.
        QCOMPARE(login->usuario->text(), QString(entra ? QStringLiteral("MUVO") : QString()));
        if (!entra) {
            // A wrong password: both edits empty, the user edit ready again.
            QVERIFY(login->senha->text().isEmpty());
            QTRY_VERIFY(login->usuario->hasFocus());
        }
    }
    void userEnterPasswordEnterLogsIn_data() {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("entra");
        QTest::newRow("right") << QStringLiteral("muvo38") << true;
        QTest::newRow("wrong") << QStringLiteral("muvo37") << false;
    }

    void thePictureButtonsTakeNoKeyboardFocus() {
        abre(contaMuvo);
        // Neither picture button takes focus, so Tab from the user edit goes straight to the
        // password edit.
        QCOMPARE(login->b_Login->focusPolicy(), Qt::NoFocus);
        QCOMPARE(login->b_Cancelar->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(login->usuario, Qt::Key_Tab);
        QTRY_VERIFY(login->senha->hasFocus());
    }

    void escapeCancels() {
        abre(contaMuvo);
        digita(login->usuario, QStringLiteral("MUVO"));
        QTest::keyClick(login->usuario, Qt::Key_Escape);
        QTRY_VERIFY(!login->isVisible());
        QVERIFY(!loginOK);
        QCOMPARE(login->result(), int(QDialog::Rejected));
        QCOMPARE(Tecla, std::uint16_t(27));
    }

    // Blanks around the text are trimmed and the letters upper-cased before comparing, so "  muvo
    // " with " muvo38  " logs in.
    void blanksAroundAreTrimmed() {
        abre(contaMuvo);
        login->usuario->setText(QStringLiteral("  muvo "));
        login->senha->setText(QStringLiteral(" muvo38  "));
        login->b_Login->click();
        QTRY_VERIFY(!login->isVisible());
        QVERIFY(loginOK);
    }

    void wrongLoginEmptiesBothEditsSilently() {
        abre(contaMuvo);
        digita(login->usuario, QStringLiteral("MUVO"));
        digita(login->senha, QStringLiteral("MUVO37"));
        QTest::keyClick(login->senha, Qt::Key_Return);
        QTRY_VERIFY(login->usuario->hasFocus());
        QVERIFY(login->isVisible());
        QVERIFY(!loginOK);
        QVERIFY(login->usuario->text().isEmpty());
        QVERIFY(login->senha->text().isEmpty());
        // A wrong password shows no message, so the dialog history stays empty.
        QVERIFY(dialogos::historico().isEmpty());
        // And the next try still works.
        digita(login->usuario, QStringLiteral("MUVO"));
        digita(login->senha, QStringLiteral("MUVO38"));
        login->b_Login->click();
        QTRY_VERIFY(!login->isVisible());
        QVERIFY(loginOK);
    }

    void cancelButtonGivesUp() {
        abre(contaMuvo);
        login->b_Cancelar->click();
        QTRY_VERIFY(!login->isVisible());
        QVERIFY(!loginOK);
    }

    void withoutAnAccountTheLoginRefusesWithAMessage() {
        abre(semConta);
        digita(login->usuario, QStringLiteral("MUVO"));
        digita(login->senha, QStringLiteral("MUVO38"));
        QTest::keyClick(login->senha, Qt::Key_Return);
        // Without an account the window shows exactly one message and stays open. Cancelling
        // afterwards adds no second message.
        QTRY_COMPARE(dialogos::historico(), QStringList{TfrmLogin::textoSemCredenciais()});
        QVERIFY(!loginOK);
        QVERIFY(login->isVisible());
        login->b_Cancelar->click();
        QTRY_VERIFY(!login->isVisible());
        QCOMPARE(dialogos::historico().size(), 1);
    }
};

QTEST_MAIN(LoginNovarel)
#include "tst_novarel_login.moc"
