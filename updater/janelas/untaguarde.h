#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace tavik::novarel::janelas {

class AnimacaoEspera;

// "AGUARDE...": shown without being modal while a search or a download
// request runs. No behaviour of its own; its callers create, show and free it.
class TfrmAguarde : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAguarde(QWidget* pai = nullptr);

    QLabel* imgDetalhe;
    QLabel* lblDetalhe;
    QFrame* bsDetalhe;
    AnimacaoEspera* animacao;
};

// The one wait window, when there is one.
inline TfrmAguarde* frmAguarde = nullptr;

} // namespace tavik::novarel::janelas
