#pragma once

#include "core/versoesanteriores.h"

#include <QDialog>
#include <optional>

class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavik::novarel::janelas {

// "VERSÕES ANTERIORES": each program with its installed build and the
// builds Tranzel kept of it, newest first. The operator picks one and
// accepts (mrOk); the main window then confirms, asks the login and
// restores. The newest kept build of the first program that has one is
// picked when the window opens.
class TfrmVersoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVersoes(const QList<VersoesDoPrograma>& versoes, QWidget* pai = nullptr);

    struct Escolha {
        ProgramaRestauravel programa;
        VersaoGuardada backup;
    };

    QLabel* lblBanco;
    QTreeWidget* tvVersoes;
    QWidget* pnlDetalhe;
    QToolButton* b_Fechar;
    QToolButton* b_Restaurar;

    // The kept build under the cursor; nothing on a program's own line.
    std::optional<Escolha> escolha() const;

    void b_RestaurarClick();
    void b_FecharClick();

    // The date and size texts of the list.
    static QString textoData(const QDateTime& data);
    static QString textoTamanho(qint64 bytes);

private:
    void preenche();
    void atualizaComandos();

    QList<VersoesDoPrograma> versoes;
};

inline TfrmVersoes* frmVersoes = nullptr;

} // namespace tavik::novarel::janelas
