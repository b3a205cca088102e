/*
 * Runs a command and turns an ErroBanco or std::exception it throws into a log line and an error
 * box, answering whether the command finished.
 */
#include "relatoerro.h"

#include "banco/erro.h"
#include "core/lognovarel.h"
#include "dialogos.h"

#include <QString>

namespace tavik::novarel::janelas {

bool executaRelatandoErro(const std::function<void()>& comando) {
    try {
        comando();
        return true;
    } catch (const ErroBanco& erro) {
        // A database error's detail, when present, follows the message in parentheses in the log
        // and goes to the box as its second text.
        registraLog(
            QStringLiteral("Erro: ") + erro.mensagem() +
            (erro.detalhe().isEmpty() ? QString() : QStringLiteral(" (") + erro.detalhe() + ')'));
        dialogos::mostra(dialogos::Tipo::Erro, erro.mensagem(), erro.detalhe());
    } catch (const std::exception& erro) {
        registraLog(QStringLiteral("Erro: ") + QString::fromLocal8Bit(erro.what()));
        dialogos::mostra(dialogos::Tipo::Erro, QString::fromLocal8Bit(erro.what()));
    }
    // Reached only after one of the two catches; other exception types are not caught here.
    return false;
}

} // namespace tavik::novarel::janelas
