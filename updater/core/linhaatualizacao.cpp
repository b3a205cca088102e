/*
 * Gives each update-row field its fixed width and name, and stores a row as nine texts indexed by
 * the field's enum position. Each value is cut to its width on every define.
 */
#include "linhaatualizacao.h"

namespace tavik::novarel {

int largura(Campo campo) {
    // The one-character fields hold flags; script, for instance, holds "S" for a row that feeds
    // the database upgrade.
    switch (campo) {
    case Campo::checked:
    case Campo::script:
        return 1;
    case Campo::modulo:
        return 50;
    case Campo::diretorio:
    case Campo::arquivo:
        return 255;
    case Campo::local:
    case Campo::online:
        return 25;
    case Campo::tipo:
        return 15;
    case Campo::data:
        return 20;
    }
    return 0;
}

QString nomeCampo(Campo campo) {
    switch (campo) {
    case Campo::checked:
        return QStringLiteral("checked");
    case Campo::modulo:
        return QStringLiteral("modulo");
    case Campo::diretorio:
        return QStringLiteral("diretorio");
    case Campo::local:
        return QStringLiteral("local");
    case Campo::online:
        return QStringLiteral("online");
    case Campo::arquivo:
        return QStringLiteral("arquivo");
    case Campo::tipo:
        return QStringLiteral("tipo");
    case Campo::data:
        return QStringLiteral("data");
    case Campo::script:
        return QStringLiteral("script");
    }
    return {};
}

void LinhaAtualizacao::define(Campo campo, const QString& valor) {
    // Cutting here keeps what valor and == see equal to what the package gets; a 20-character
    // type, for example, keeps its first 15 characters.
    campos[static_cast<std::size_t>(campo)] = valor.left(largura(campo));
}

const QString& LinhaAtualizacao::valor(Campo campo) const {
    return campos[static_cast<std::size_t>(campo)];
}

} // namespace tavik::novarel
