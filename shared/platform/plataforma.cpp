/*
 * Path text helpers that take "\" and "/" alike, so both the system's form and native paths work
 * on any machine.
 */
#include "platform/plataforma.h"

#include <algorithm>

namespace tavik::plataforma {

// Path texts may use either separator, whatever the machine.
QString pastaDe(const QString& caminho) {
    // Example: "C:\Apps/x" has "\" at 2 and "/" at 7, so fim is 7 and the folder is "C:\Apps/". A
    // text with neither gives -1 and the empty text.
    const qsizetype fim =
        std::max(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char('/')));
    return fim < 0 ? QString() : caminho.left(fim + 1);
}

QString juntaCaminho(const QString& pasta, const QString& nome) {
    if (pasta.endsWith(QLatin1Char('\\')) || pasta.endsWith(QLatin1Char('/')))
        return pasta + nome;
    // A folder that does not start with "/" takes "\", the empty one included: "" and "a" give
    // "\a".
    const QChar separador =
        pasta.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return pasta + separador + nome;
}

} // namespace tavik::plataforma
