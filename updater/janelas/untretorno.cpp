/*
 * Builds the fixed-size RETORNO dialog: a read-only, unwrapped monospace log above a 64-pixel
 * strip whose only button, Fechar, accepts the dialog.
 */
#include "untretorno.h"

#include "componentes.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace tavik::novarel::janelas {

TfrmRetorno::TfrmRetorno(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmRetorno"));
    setWindowTitle(QStringLiteral("RETORNO"));
    setFixedSize(366, 398);
    pintaDeBranco(this);
    setFont(fonteSegoePixels(12));
    setStyleSheet(estiloDicas());

    mLog = new QPlainTextEdit(this);
    mLog->setObjectName(QStringLiteral("mLog"));
    // 334 pixels high, leaving the bottom 64 to pnlDetalhe.
    mLog->setGeometry(0, 0, 366, 398 - 64);
    mLog->setReadOnly(true);
    mLog->setFrameShape(QFrame::NoFrame);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont consolas(QStringLiteral("Consolas"));
    consolas.setStyleHint(QFont::Monospace);
    consolas.setPixelSize(12);
    mLog->setFont(consolas);

    pnlDetalhe = criaPainel(this, QStringLiteral("pnlDetalhe"), QRect(0, 398 - 64, 366, 64));
    criaSeparador(pnlDetalhe, QRect(0, 0, 366, 2));
    b_Fechar = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Fechar"), QStringLiteral("Fechar"),
                               QStringLiteral("Fechar"), QStyle::SP_DialogCloseButton, 26,
                               QRect(258, 12, 97, 48));
    connect(b_Fechar, &QToolButton::clicked, this, &TfrmRetorno::b_FecharClick);

    // Centred on the parent's top-level window; without a parent Qt places it.
    if (pai) {
        QRect lugar(QPoint(), size());
        lugar.moveCenter(pai->window()->geometry().center());
        move(lugar.topLeft());
    }
    // Each TfrmRetorno is deleted after one showing in TrataRetorno, so each showing starts empty.
    FormCreate();
}

void TfrmRetorno::FormCreate() {
    mLog->clear();
}

void TfrmRetorno::b_FecharClick() {
    // Accepting makes exec return Accepted, which the caller turns into mrOk.
    accept();
}

void TfrmRetorno::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    mLog->moveCursor(QTextCursor::Start);
    mLog->ensureCursorVisible();
}

} // namespace tavik::novarel::janelas
