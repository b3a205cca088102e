#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tavik::dialogos {

// Every message box and modal dialog of both programs goes through here, so
// a test can answer it in advance and no test ever blocks on a window.
enum class Tipo { Simples, Informacao, Confirmacao, Erro };

// Modal results, as the dialogs report them.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// The window layer installs a presenter that shows a real message box;
// `detalhes` (often empty) goes behind the box's details button.
using Apresentador = std::function<int(Tipo, const QString& texto, const QString& detalhes)>;
void defineApresentador(Apresentador apresentador);

// Answers the next message with `resposta` without showing anything. Answers
// queue up in order; a message with nothing queued goes to the presenter.
void defineProximaResposta(int resposta);
bool haRespostaPendente();

// Every text shown since the last limpaHistorico(), in order, and the
// details that went with each (empty when none).
QStringList historico();
QStringList historicoDetalhes();
void limpaHistorico();

// Shows the message (or takes the queued answer) and returns the modal
// result. Without a presenter and without a queued answer nothing is shown:
// the text is written to standard error and the default button is taken
// (OK, or No for a confirmation), so code without a window never waits.
int mostra(Tipo tipo, const QString& texto, const QString& detalhes = {});

// ShowMessage: a plain message box with an OK button.
void mensagem(const QString& texto);

// Modal dialogs other than message boxes (login, wait windows) register
// their "show" here so tests can answer them the same way.
int executaModal(const QString& nome, const std::function<int()>& mostra);

} // namespace tavik::dialogos
