#pragma once

#include "criptografa.h"
#include "dialogos.h"

#include <QObject>
#include <QString>

namespace tavik {

// A message dialog that a caller fills with its text and runs modally.
class MensagemDialogo {
public:
    explicit MensagemDialogo(dialogos::Tipo tipo) : tipo(tipo) {}
    QString Text;
    // The modal result: mrYes (6) confirms a yes/no question.
    int Execute() const { return dialogos::mostra(tipo, Text); }

private:
    dialogos::Tipo tipo;
};

// The data-component holder: never shown, it only carries what both
// programs share (the terminal name, the store's system type, the two
// message dialogs and the package cipher).
class Tdc : public QObject {
    Q_OBJECT
public:
    explicit Tdc(QObject* owner = nullptr);

    QString Caption = QStringLiteral("Data Component");
    // The terminal name from the command line; emptied when the terminal
    // cannot be loaded.
    QString Terminal;
    QString TipoSistema = QStringLiteral("TipoSistema");
    MensagemDialogo MsgDlgSN{dialogos::Tipo::Confirmacao};
    MensagemDialogo MsgDlgOK{dialogos::Tipo::Informacao};
    // Packages carry the FTP connection enciphered under this key.
    TCriptografa Criptografa;

    // Reads config.ini into the shared state, deciphers the database
    // account and loads the terminal record.
    void LeConfiguracao();
};

} // namespace tavik
