/*
 * Small text helpers: zero padding, non-overlapping replacement, a test for blank text and a
 * backward search that answers 1-based positions.
 */
#include "texto.h"

namespace tavik {

QString CompletaZeros(const QString& texto, int largura) {
    if (texto.size() >= largura)
        return texto;
    return QString(largura - texto.size(), QLatin1Char('0')) + texto;
}

// Each search resumes after the previous match, so matches never overlap: replacing "aa" by "b" in
// "aaa" finds "aa" at 0, nothing from 2, and gives "ba".
QString SubstituiTexto(const QString& texto, const QString& padrao, const QString& novo) {
    if (padrao.isEmpty())
        return texto;
    QString resultado;
    resultado.reserve(texto.size());
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype achou = texto.indexOf(padrao, inicio, Qt::CaseSensitive);
        if (achou < 0)
            break;
        resultado += QStringView(texto).mid(inicio, achou - inicio);
        resultado += novo;
        inicio = achou + padrao.size();
    }
    resultado += QStringView(texto).mid(inicio);
    return resultado;
}

QString EscolheTexto(bool flag, const QString& primeiro, const QString& segundo) {
    return flag ? primeiro : segundo;
}

bool TextoVazio(const QString& texto) {
    for (QChar c : texto) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

// Tries every start from the rightmost one that fits back to 1: ".EXE" in "A.EXE" starts at p = 5
// - 4 + 1 = 2, which matches at once.
int UltimaPosicao(const QString& padrao, const QString& texto) {
    if (padrao.isEmpty())
        return 0;
    const qsizetype tamanho = padrao.size();
    qsizetype p = texto.size() - tamanho + 1;
    while (p >= 1) {
        if (QStringView(texto).mid(p - 1, tamanho) == padrao)
            return int(p);
        --p;
    }
    return int(p);
}

} // namespace tavik
