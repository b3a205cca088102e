#include "relatoerro.h"

#include "banco/erro.h"
#include "dialogos.h"

#include <QString>

namespace tavik::novarel::janelas {

bool executaRelatandoErro(const std::function<void()>& comando) {
    try {
        comando();
        return true;
    } catch (const ErroBanco& erro) {
        dialogos::mostra(dialogos::Tipo::Erro, erro.mensagem(), erro.detalhe());
    } catch (const std::exception& erro) {
        dialogos::mostra(dialogos::Tipo::Erro, QString::fromLocal8Bit(erro.what()));
    }
    return false;
}

} // namespace tavik::novarel::janelas
