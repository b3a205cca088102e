#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QTableView;
class QToolButton;

namespace tavik::novarel {
class EstadoNovarel;
}

namespace tavik::novarel::janelas {

class ModeloScript;

// "SCRIPTS": the vendor's catalogue of database scripts. A double click
// imports one: the main window's list becomes that single script row.
class TfrmSQL : public QDialog {
    Q_OBJECT
public:
    // `estado`: the main window's state, whose list an import replaces;
    // `contadorPrincipal`: the main window's row counter.
    TfrmSQL(EstadoNovarel& estado, QLabel* contadorPrincipal, QWidget* pai = nullptr);

    QWidget* pnlCorpo;
    QLabel* Label1;
    QFrame* pnlGrade;
    QTableView* Grid;
    ModeloScript* dsSQL;
    QLabel* lblRegistro;
    QWidget* pnlDetalhe;
    QToolButton* b_Fechar;

    void FormShow();
    // The catalogue has been read (the connection lets the window paint
    // while it waits, so other events can come first).
    bool carregado() const { return catalogoLido; }
    void GridDblClick();
    QVariant GridGetCellProps(int recNo) const;
    void b_FecharClick();

    // The clock of the import row; tests fix it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

protected:
    void showEvent(QShowEvent* evento) override;

private:
    bool catalogoLido = false;
    EstadoNovarel& estado;
    QLabel* contadorPrincipal;
};

inline TfrmSQL* frmSQL = nullptr;

} // namespace tavik::novarel::janelas
