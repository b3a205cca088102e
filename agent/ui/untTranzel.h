#pragma once

#include "painel.h"
#include "transferencia.h"

#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tavik {

// Tranzel's only window: a compact box at the bottom right of the screen
// with the package and file being moved, the FTP state in the caption, a
// progress bar and, on demand, the log. No menus, no buttons: the run
// closes it when it is done.
class TfrmTranzel : public QWidget, public agente::PainelTranzel {
    Q_OBJECT
public:
    // pastaExecutavel: where parametros.ini and the LOG folder live
    // (native); the program's own folder by default.
    explicit TfrmTranzel(const QString& pastaExecutavel = {}, QWidget* parent = nullptr);

    static constexpr int LarguraCliente = 449;
    static constexpr int AlturaSemLog = 183;
    static constexpr int AlturaComLog = 360;

    agente::Transferencia nucleo;

    QFrame* pnlCorpo;
    QLabel* lblProcesso;
    QLabel* lblProgresso;
    QProgressBar* pbProgresso;
    QLabel* lblArquivo;
    QLabel* lblDestino;
    QLabel* lblRegistros;
    QFrame* pnlLog;
    QPlainTextEdit* mLog;
    QFrame* pnlDetalhe;
    QLabel* imgDetalhe;
    QLabel* lblDetalhe;
    QList<QPixmap> ImageList;
    QTimer tStartProcesso;

    void ConfiguraTela();
    void MostraDetalhes(bool mostrar);
    void imgDetalheClick();
    void LimpaCampos();
    void Log(const QString& texto);
    void tStartProcessoTimer();

    // The label's marked-up text as Qt rich text: FONT size (in points),
    // face, color and bgcolor become span styles.
    static QString marcacaoParaRichText(const QString& marcado);

    // PainelTranzel
    void defineTitulo(const QString& texto) override;
    void defineRotulo(agente::Rotulo rotulo, const QString& texto) override;
    void defineBarra(std::int64_t maximo, std::int64_t posicao) override;
    void acrescentaLinhaLog(const QString& linha) override;
    void limpaLog() override;
    void processaEventos() override;
    void fecha() override;

protected:
    void showEvent(QShowEvent* evento) override;   // FormShow
    void closeEvent(QCloseEvent* evento) override; // FormClose
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void FormCreate();
    QString pastaExecutavel;
    bool mostrada = false;
};

} // namespace tavik
