#pragma once

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace tavik::novarel::janelas {

// "RETORNO": one line per entry of the transfer agent's return file, shown
// modally; each showing starts from an empty log.
class TfrmRetorno : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRetorno(QWidget* pai = nullptr);

    QPlainTextEdit* mLog;
    QWidget* pnlDetalhe;
    QToolButton* b_Fechar;

    void FormCreate();
    void b_FecharClick();

protected:
    // The log opens at its first line and first column: long lines (an
    // agent's reason) would otherwise leave it scrolled to their ends.
    void showEvent(QShowEvent* evento) override;
};

inline TfrmRetorno* frmRetorno = nullptr;

} // namespace tavik::novarel::janelas
