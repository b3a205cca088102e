/*
 * Splits and joins path texts on "\" and ":", and also on "/" for paths that start with "/", as
 * pure text work that never touches the file system. NomePacote combines these with UltimaPosicao
 * to get a package name from a package file's path.
 */
#include "caminhos.h"

#include "texto.h"

namespace tavik::agente {

namespace {

// Returns the index of the last separator, or -1 when there is none: "C:\A\b.ini" gives 4. A "/"
// counts only in a path that starts with "/".
qsizetype ultimoSeparador(const QString& caminho) {
    qsizetype fim =
        std::max(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char(':')));
    if (caminho.startsWith(QLatin1Char('/')))
        fim = std::max(fim, caminho.lastIndexOf(QLatin1Char('/')));
    return fim;
}

// Only ASCII a to z change, so length and positions stay those of the original text, which is
// where the position found is then used.
QString maiusculasAscii(const QString& texto) {
    QString r = texto;
    for (QChar& c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return r;
}

} // namespace

QString pastaDoCaminho(const QString& caminho) {
    const qsizetype fim = ultimoSeparador(caminho);
    return fim < 0 ? QString() : caminho.left(fim + 1);
}

QString nomeDoCaminho(const QString& caminho) {
    return caminho.mid(ultimoSeparador(caminho) + 1);
}

QString juntaCaminho(const QString& pasta, const QString& nome) {
    const QChar sep = pasta.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    if (pasta.endsWith(sep))
        return pasta + nome;
    return pasta + sep + nome;
}

QString NomePacote(const QString& caminho) {
    const int pos = UltimaPosicao(QStringLiteral(".INI"), maiusculasAscii(caminho));
    // The position is used with pos - 1 as the count of leading characters kept, and a value below
    // 1 keeps the whole path; "C:\Pacotes\Loja.ini" then gives "Loja".
    const QString antes = pos >= 1 ? caminho.left(pos - 1) : caminho;
    return nomeDoCaminho(antes);
}

} // namespace tavik::agente
