/*
 * Splits script text into statements. proxima skips blanks and comments, then scans byte by byte
 * for the current terminator. trechoProtegido lets it jump over whole comments and quoted texts,
 * so a terminator inside them is never seen. avanca is the only code that moves pos, and it counts
 * the newlines it passes, so linha stays right. SET TERM statements, recognised by
 * primeirasPalavras, replace the terminator and are swallowed.
 */
#include "leitorscript.h"

#include <cstring>

namespace tavik::script {

namespace {

bool ehEspaco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
bool ehDeIdentificador(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

char fechamentoDe(char c) {
    switch (c) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    default:
        return c;
    }
}

// Length of the comment or quoted text that starts at `i`, or 0.
qsizetype trechoProtegido(const QByteArray& t, qsizetype i) {
    const qsizetype n = t.size();
    const char c = t[i];
    if (c == '-' && i + 1 < n && t[i + 1] == '-') {
        qsizetype f = t.indexOf('\n', i);
        return (f < 0 ? n : f) - i;
    }
    if (c == '/' && i + 1 < n && t[i + 1] == '*') {
        qsizetype f = t.indexOf("*/", i + 2);
        return (f < 0 ? n : f + 2) - i;
    }
    if (c == '\'' || c == '"') {
        qsizetype j = i + 1;
        for (;;) {
            if (j >= n)
                return n - i;
            if (t[j] == c) {
                if (j + 1 < n && t[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
    }
    // The q must not end a longer name, so ab'x' is not read as a q-literal.
    if ((c == 'q' || c == 'Q') && i + 2 < n && t[i + 1] == '\'' &&
        (i == 0 || !ehDeIdentificador(t[i - 1]))) {
        // Brackets close with their partner, and any other delimiter closes with itself: q'{a;b}'
        // ends at "}'", and q'!x!' ends at "!'".
        const char fecha = fechamentoDe(t[i + 2]);
        for (qsizetype j = i + 3; j + 1 < n; ++j)
            if (t[j] == fecha && t[j + 1] == '\'')
                return j + 2 - i;
        return n - i;
    }
    return 0;
}

} // namespace

LeitorScript::LeitorScript(QByteArray texto) : texto(semMarcaDeOrdem(texto)) {}

QByteArray semMarcaDeOrdem(const QByteArray& texto) {
    return texto.startsWith("\xEF\xBB\xBF") ? texto.mid(3) : texto;
}

void LeitorScript::avanca(qsizetype n) {
    // The clamp keeps pos at or before the end of the text, whatever length the caller asks for.
    const qsizetype fim = std::min(pos + n, texto.size());
    for (qsizetype i = pos; i < fim; ++i)
        if (texto[i] == '\n')
            ++linha;
    pos = fim;
}

bool LeitorScript::pulaComentario() {
    // Two bytes are needed, so a lone final '-' or '/' stays statement text.
    if (pos + 1 >= texto.size())
        return false;
    const char c = texto[pos], d = texto[pos + 1];
    if ((c == '-' && d == '-') || (c == '/' && d == '*')) {
        avanca(trechoProtegido(texto, pos));
        return true;
    }
    return false;
}

void LeitorScript::pulaEspacosEComentarios() {
    while (pos < texto.size()) {
        if (ehEspaco(texto[pos]))
            avanca(1);
        else if (!pulaComentario())
            return;
    }
}

bool LeitorScript::proxima(Instrucao& instrucao) {
    for (;;) {
        pulaEspacosEComentarios();
        if (pos >= texto.size())
            return false;
        const qsizetype inicio = pos;
        const int linhaInicial = linha;
        qsizetype fim = -1;
        while (pos < texto.size()) {
            // The terminator is compared bytewise at each unprotected position, so a multi-byte
            // terminator such as "^^" works.
            if (texto.size() - pos >= terminador.size() &&
                std::memcmp(texto.constData() + pos, terminador.constData(), terminador.size()) ==
                    0) {
                fim = pos;
                avanca(terminador.size());
                break;
            }
            const qsizetype protegido = trechoProtegido(texto, pos);
            // Skips a whole comment or quoted text at once, otherwise a single byte.
            avanca(protegido > 0 ? protegido : 1);
        }
        // A last statement without a terminator is still returned.
        if (fim < 0)
            fim = texto.size();
        QByteArray corpo = texto.mid(inicio, fim - inicio).trimmed();
        // Empty statements, as in ";;", are skipped silently.
        if (corpo.isEmpty())
            continue;
        const QList<QByteArray> palavras = primeirasPalavras(corpo, 3);
        // A SET TERM statement ends at the old terminator. With "SET TERM ^ ;" the body is "SET
        // TERM ^", so the terminator becomes "^". "SET TERM ; ^" later restores ";".
        if (palavras.size() >= 2 && palavras[0] == "SET" && palavras[1] == "TERM") {
            if (palavras.size() < 3)
                throw ErroTerminador{linhaInicial};
            // The new terminator is taken as written, not upper-cased.
            QByteArray resto = corpo.mid(corpo.toUpper().indexOf("TERM") + 4).trimmed();
            qsizetype espaco = 0;
            // The new terminator stops at the first blank, and whatever follows it is ignored.
            while (espaco < resto.size() && !ehEspaco(resto[espaco]))
                ++espaco;
            terminador = resto.left(espaco);
            continue;
        }
        instrucao.texto = corpo;
        instrucao.linha = linhaInicial;
        return true;
    }
}

QByteArray semComentariosIniciais(const QByteArray& texto) {
    qsizetype i = 0;
    while (i < texto.size()) {
        if (ehEspaco(texto[i])) {
            ++i;
            continue;
        }
        if (i + 1 < texto.size() && ((texto[i] == '-' && texto[i + 1] == '-') ||
                                     (texto[i] == '/' && texto[i + 1] == '*'))) {
            i += trechoProtegido(texto, i);
            continue;
        }
        break;
    }
    return texto.mid(i);
}

// Words split only at blanks: "set term ^" gives {"SET","TERM","^"}, but "SET TERM^" gives "TERM^"
// and is not taken as SET TERM.
QList<QByteArray> primeirasPalavras(const QByteArray& texto, int maximo) {
    QList<QByteArray> palavras;
    const QByteArray t = semComentariosIniciais(texto);
    qsizetype i = 0;
    while (i < t.size() && palavras.size() < maximo) {
        while (i < t.size() && ehEspaco(t[i]))
            ++i;
        qsizetype j = i;
        while (j < t.size() && !ehEspaco(t[j]))
            ++j;
        // Guards against trailing blanks adding an empty word.
        if (j > i)
            palavras.append(t.mid(i, j - i).toUpper());
        i = j;
    }
    return palavras;
}

} // namespace tavik::script
