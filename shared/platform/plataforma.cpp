#include "platform/plataforma.h"

#include <algorithm>

namespace tavik::plataforma {

// Path texts may use either separator, whatever the machine.
QString pastaDe(const QString& caminho) {
    const qsizetype fim =
        std::max(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char('/')));
    return fim < 0 ? QString() : caminho.left(fim + 1);
}

} // namespace tavik::plataforma
