#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tavik::novarel {
class CredenciaisOperador;
}

namespace tavik::novarel::janelas {

class NavegadorTeclas;

// "AUTENTICAÇÃO": the operator login before a download. The account comes
// from Novarel's own parametros.ini (user name and password hash). Accepts
// (mrOk) when the login succeeded; `loginOK` is the main window's flag.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(bool& loginOK, const CredenciaisOperador& credenciais, QWidget* pai = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QLineEdit* usuario;
    QLabel* Label2;
    QLineEdit* senha;
    QWidget* pnlDetalhe;
    QToolButton* b_Login;
    QToolButton* b_Cancelar;
    NavegadorTeclas* navegador;

    void FormShow();
    void teclaNavegador(std::uint16_t codigo, bool& consumida);
    void senhaExit();
    void b_LoginClick();
    void b_CancelarClick();

    // The text shown when no operator account is configured.
    static QString textoSemCredenciais();

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    bool& loginOK;
    const CredenciaisOperador& credenciais;
    bool encerrando = false;
};

inline TfrmLogin* frmLogin = nullptr;

} // namespace tavik::novarel::janelas
