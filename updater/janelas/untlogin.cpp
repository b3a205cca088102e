/*
 * Login dialog that takes a user and a password, typed in upper case, and checks them against
 * CredenciaisOperador. The result goes back through the caller's loginOK reference, set false on
 * each show and on cancel and true only on a match, as well as through accept or reject. Keys pass
 * through a NavegadorTeclas that FormShow switches on and closing switches off. Each key code is
 * stored in Tecla, and Escape cancels. Enter in the password edit moves the focus away, which
 * makes eventFilter and senhaExit try the login. The encerrando flag keeps the login from running
 * again once the dialog is closing.
 */
#include "untlogin.h"

#include "componentes.h"
#include "core/credenciais.h"
#include "dialogos.h"
#include "estado.h"
#include "funcoes.h"
#include "navegadorteclas.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QValidator>

namespace tavik::novarel::janelas {

namespace {

// Letters typed into the login edits become upper case.
class MaiusculasValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& texto, int&) const override {
        // Every text is accepted, rewritten in place in upper case, so user and password always
        // reach the check in upper case.
        texto = texto.toUpper();
        return Acceptable;
    }
};

// A person's silhouette in the suite's blue.
QPixmap iconeLogin(int lado) {
    QPixmap figura(lado, lado);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(corMoldura());
    p.drawEllipse(QRectF(lado * 0.34, lado * 0.14, lado * 0.32, lado * 0.32));
    // The upper half-chord (0 to 180 degrees, in sixteenths of a degree) draws the shoulders below
    // the circle of the head.
    p.drawChord(QRectF(lado * 0.18, lado * 0.52, lado * 0.64, lado * 0.56), 0, 180 * 16);
    return figura;
}

} // namespace

TfrmLogin::TfrmLogin(bool& loginOK, const CredenciaisOperador& credenciais, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::MSWindowsFixedSizeDialogHint),
      loginOK(loginOK), credenciais(credenciais) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("AUTENTICAÇÃO"));
    setFixedSize(302, 128);
    pintaDeBranco(this);
    setFont(fonteSegoePixels(12));
    setStyleSheet(estiloDicas());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 0, 64, 64);
    Image1->setPixmap(iconeLogin(64));

    Label1 = new QLabel(QStringLiteral("Usuário"), this);
    Label1->setFont(fonteSegoePixels(13));
    Label1->move(78, 7);
    Label1->adjustSize();
    usuario = new QLineEdit(this);
    usuario->setObjectName(QStringLiteral("usuario"));
    usuario->setGeometry(78, 24, 100, usuario->sizeHint().height());
    usuario->setValidator(new MaiusculasValidator(usuario));

    Label2 = new QLabel(QStringLiteral("Senha"), this);
    Label2->setFont(fonteSegoePixels(13));
    Label2->move(185, 7);
    Label2->adjustSize();
    senha = new QLineEdit(this);
    senha->setObjectName(QStringLiteral("senha"));
    senha->setGeometry(185, 24, 100, senha->sizeHint().height());
    senha->setValidator(new MaiusculasValidator(senha));
    senha->setEchoMode(QLineEdit::Password);
    senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // The dialog watches the password edit's own events to learn when the edit loses the focus.
    senha->installEventFilter(this);

    pnlDetalhe = criaPainel(this, QStringLiteral("pnlDetalhe"), QRect(0, 64, 302, 64));
    criaSeparador(pnlDetalhe, QRect(0, 0, 302, 2));
    b_Login = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Login"), QStringLiteral("Login"),
                              QStringLiteral("Realizar login e continuar"),
                              QStyle::SP_DialogOkButton, 26, QRect(234, 12, 70, 48));
    b_Cancelar = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Cancelar"),
                                 QStringLiteral("Cancelar"), QStringLiteral("Cancelar e retornar"),
                                 QStyle::SP_DialogCancelButton, 26, QRect(162, 12, 70, 48));
    // Picture buttons take no keyboard focus: Enter in the user edit goes
    // to the password edit, and Enter there tries the login, which is how
    // operators log in (user, Enter, password, Enter).
    b_Login->setFocusPolicy(Qt::NoFocus);
    b_Cancelar->setFocusPolicy(Qt::NoFocus);
    connect(b_Login, &QToolButton::clicked, this, &TfrmLogin::b_LoginClick);
    connect(b_Cancelar, &QToolButton::clicked, this, &TfrmLogin::b_CancelarClick);

    // With the buttons taking no focus, the user edit is followed by the password edit, so Enter
    // in the user edit moves there.
    setTabOrder(usuario, senha);

    // The navigator is parented to the dialog but stays off until FormShow.
    navegador = new NavegadorTeclas(this);

    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        QRect lugar(QPoint(), size());
        lugar.moveCenter(tela->availableGeometry().center());
        move(lugar.topLeft());
    }
    connect(navegador, &NavegadorTeclas::teclaPressionada, this, &TfrmLogin::teclaNavegador);
}

QString TfrmLogin::textoSemCredenciais() {
    return QStringLiteral("Nenhum usuário de atualização configurado. Informe \"usuario\" e "
                          "\"senha_hash\" na seção [LOGIN] do parametros.ini do Novarel.");
}

void TfrmLogin::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // FormShow runs after the base handler, so every showing starts a fresh attempt.
    FormShow();
}

void TfrmLogin::FormShow() {
    encerrando = false;
    navegador->liga();
    // Flags, edits and focus are reset on each show, so a reopened dialog forgets the last
    // attempt.
    loginOK = false;
    usuario->clear();
    senha->clear();
    usuario->setFocus();
}

void TfrmLogin::teclaNavegador(std::uint16_t codigo, bool& consumida) {
    // Tecla keeps the last key for senhaExit. Escape is marked consumed so the navigator does not
    // also move the focus backwards.
    Tecla = codigo;
    if (codigo == 27) {
        b_CancelarClick();
        consumida = true;
    }
}

bool TfrmLogin::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == senha && evento->type() == QEvent::FocusOut) {
        // Only a move of the focus inside this window leaves the edit; the
        // window losing the focus to another one does not.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
        // A focus change that comes from the window being deactivated or a popup opening is
        // ignored; Enter in the password edit moves the focus with TabFocusReason, which passes.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            senhaExit();
    }
    return QDialog::eventFilter(alvo, evento);
}

void TfrmLogin::senhaExit() {
    // Only an exit made with Enter tries the login: leaving with Tab (9) or Down (40) does not.
    if (Tecla == 13 && !encerrando)
        b_LoginClick();
}

void TfrmLogin::b_LoginClick() {
    if (encerrando)
        return;
    if (!credenciais.configuradas()) {
        // No password built into the program to fall back on.
        dialogos::mostra(dialogos::Tipo::Erro, textoSemCredenciais());
        return;
    }
    // Both texts pass through Apara before they are compared.
    if (credenciais.confere(Apara(usuario->text()), Apara(senha->text()))) {
        loginOK = true;
        encerrando = true;
        // The navigator is switched off before accept, so no more keys reach its application-wide
        // filter.
        navegador->desliga();
        accept();
        return;
    }
    // A wrong user or password gives no message: both edits are emptied and the focus returns to
    // the user edit for another try.
    usuario->clear();
    senha->clear();
    usuario->setFocus();
}

void TfrmLogin::b_CancelarClick() {
    // Cancel does not check encerrando, so it always closes the dialog and leaves loginOK false.
    loginOK = false;
    encerrando = true;
    navegador->desliga();
    reject();
}

} // namespace tavik::novarel::janelas
