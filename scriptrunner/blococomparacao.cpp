/*
 * Parses the comparison block in two stages. simbolos cuts the text into names, quoted texts and
 * one-character signs, each with its line number, and drops blanks and comments. Leitor walks that
 * list with checks that throw ErroBloco naming what was expected and on which line. leBloco skips
 * the frame words and punctuation, records each connection assignment through leTextoConexao and
 * each metadata comparison, and rejects a comparison whose connection variable was not assigned
 * earlier in the text.
 */
#include "blococomparacao.h"

#include "leitorscript.h"

namespace tavik::script {

namespace {

struct Simbolo {
    enum Tipo { Nome, Texto, Sinal } tipo;
    // Number of the line on which the symbol starts.
    QByteArray valor; // names upper-cased; texts unquoted
    int linha;
};

// Characters that make up a name; digits count too, so a number comes out as a Nome symbol.
bool ehLetra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
           (c >= '0' && c <= '9');
}

QList<Simbolo> simbolos(const QByteArray& t) {
    QList<Simbolo> lista;
    int linha = 1;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        const char c = t[i];
        if (c == '\n') {
            ++linha;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            ++i;
        } else if (c == '-' && i + 1 < n && t[i + 1] == '-') {
            while (i < n && t[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            const qsizetype f = t.indexOf("*/", i + 2);
            const qsizetype fim = f < 0 ? n : f + 2;
            linha += static_cast<int>(t.mid(i, fim - i).count('\n'));
            i = fim;
        } else if (c == '\'' || c == '"') {
            QByteArray valor;
            const int linhaInicial = linha;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (t[j] == c) {
                    if (j + 1 < n && t[j + 1] == c) {
                        valor.append(c);
                        ++j;
                        continue;
                    }
                    break;
                }
                if (t[j] == '\n')
                    ++linha;
                valor.append(t[j]);
            }
            // Reaching the end without the closing quote reports the line on which the text began.
            if (j >= n)
                throw ErroBloco{"unterminated text", linhaInicial};
            lista.append({c == '\'' ? Simbolo::Texto : Simbolo::Nome,
                          c == '\'' ? valor : valor.toUpper(), linhaInicial});
            i = j + 1;
        } else if (ehLetra(c)) {
            qsizetype j = i;
            while (j < n && ehLetra(t[j]))
                ++j;
            lista.append({Simbolo::Nome, t.mid(i, j - i).toUpper(), linha});
            i = j;
        } else {
            lista.append({Simbolo::Sinal, QByteArray(1, c), linha});
            ++i;
        }
    }
    return lista;
}

class Leitor {
public:
    explicit Leitor(QList<Simbolo> s) : s(std::move(s)) {}
    bool fim() const { return i >= s.size(); }
    const Simbolo& atual() const { return s[i]; }
    bool eh(Simbolo::Tipo tipo, const char* valor) const {
        return !fim() && s[i].tipo == tipo && s[i].valor == valor;
    }
    int linha() const { return fim() ? (s.isEmpty() ? 1 : s.last().linha) : s[i].linha; }
    void espera(Simbolo::Tipo tipo, const char* valor) {
        if (!eh(tipo, valor))
            throw ErroBloco{QByteArray("expected ") + valor, linha()};
        ++i;
    }
    QByteArray texto() {
        if (fim() || s[i].tipo != Simbolo::Texto)
            throw ErroBloco{"expected a quoted text", linha()};
        return s[i++].valor;
    }
    QByteArray nome() {
        if (fim() || s[i].tipo != Simbolo::Nome)
            throw ErroBloco{"expected a name", linha()};
        return s[i++].valor;
    }
    void pula() { ++i; }
    // Arguments that the runner has no use for (the progress callback).
    void pulaArgumentoOpcional() {
        // Consumes a comma and the name after it when they are there; anything else is left for
        // the caller's next check.
        if (eh(Simbolo::Sinal, ",")) {
            ++i;
            nome();
        }
    }

private:
    QList<Simbolo> s;
    qsizetype i = 0;
};

} // namespace

bool ehBloco(const QByteArray& texto) {
    const QList<QByteArray> p = primeirasPalavras(texto, 2);
    return p.size() == 2 && p[0] == "EXECUTE" && p[1] == "IBEBLOCK";
}

ConexaoBloco leTextoConexao(const QByteArray& texto) {
    ConexaoBloco c;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n) {
        while (i < n && (texto[i] == ' ' || texto[i] == ';' || texto[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        const qsizetype igual = texto.indexOf('=', i);
        if (igual < 0)
            throw ErroBloco{"connection text: expected key=value", 0};
        const QByteArray chave = texto.mid(i, igual - i).trimmed().toUpper();
        QByteArray valor;
        i = igual + 1;
        while (i < n && texto[i] == ' ')
            ++i;
        if (i < n && texto[i] == '"') {
            const qsizetype fecha = texto.indexOf('"', i + 1);
            if (fecha < 0)
                throw ErroBloco{"connection text: unterminated quote", 0};
            valor = texto.mid(i + 1, fecha - i - 1);
            i = fecha + 1;
            while (i < n && texto[i] != ';')
                ++i;
        } else {
            const qsizetype fim = texto.indexOf(';', i);
            valor = texto.mid(i, (fim < 0 ? n : fim) - i).trimmed();
            i = fim < 0 ? n : fim;
        }
        // A repeated key keeps its last value.
        if (chave == "DBNAME")
            c.parametros.banco = valor;
        else if (chave == "USER")
            c.parametros.usuario = valor;
        else if (chave == "PASSWORD")
            c.parametros.senha = valor;
        else if (chave == "NAMES")
            c.parametros.charset = valor;
        else if (chave == "ROLE")
            c.parametros.papel = valor;
        else if (chave == "CLIENTLIB")
            c.bibliotecaCliente = valor;
        else if (chave == "SQLDIALECT") {
            // SqlDialect must parse as an integer from 1 to 3; anything else stops the parse.
            bool ok = false;
            c.parametros.dialeto = valor.toInt(&ok);
            if (!ok || c.parametros.dialeto < 1 || c.parametros.dialeto > 3)
                throw ErroBloco{"connection text: SqlDialect must be 1, 2 or 3", 0};
        }
    }
    // DBName is the one key that must be present.
    if (c.parametros.banco.isEmpty())
        throw ErroBloco{"connection text without DBName", 0};
    return c;
}

// Symbols are visited in order, and each branch consumes the whole construct it recognises, so the
// loop resumes at the start of the next statement.
BlocoComparacao leBloco(const QByteArray& texto) {
    BlocoComparacao bloco;
    Leitor l(simbolos(texto));
    while (!l.fim()) {
        const Simbolo s = l.atual();
        if (s.tipo != Simbolo::Nome) {
            l.pula(); // ";", "(", ")" of the frame
            continue;
        }
        // Frame words are skipped wherever they appear, so the nesting of begin, try, finally and
        // end is not checked.
        if (s.valor == "EXECUTE" || s.valor == "IBEBLOCK" || s.valor == "AS" ||
            s.valor == "BEGIN" || s.valor == "END" || s.valor == "TRY" || s.valor == "FINALLY" ||
            s.valor == "EXCEPT") {
            l.pula();
            continue;
        }
        // Takes four arguments: the metadata script path, the connection variable, the output path
        // and the options text. An optional fifth name is dropped. The connection must already be
        // known, so a comparison placed before its assignment is an error.
        if (s.valor == "IBEC_COMPAREMETADATA") {
            l.pula();
            l.espera(Simbolo::Sinal, "(");
            PedidoComparacao p;
            p.scriptMetadados = l.texto();
            l.espera(Simbolo::Sinal, ",");
            p.conexao = l.nome();
            l.espera(Simbolo::Sinal, ",");
            p.saida = l.texto();
            l.espera(Simbolo::Sinal, ",");
            p.opcoes = l.texto();
            l.pulaArgumentoOpcional();
            l.espera(Simbolo::Sinal, ")");
            if (!bloco.conexoes.contains(p.conexao))
                throw ErroBloco{"unknown connection " + p.conexao, s.linha};
            bloco.comparacoes.append(p);
            continue;
        }
        // Closing needs no action; only its syntax is checked.
        if (s.valor == "IBEC_CLOSECONNECTION") {
            l.pula();
            l.espera(Simbolo::Sinal, "(");
            l.nome();
            l.espera(Simbolo::Sinal, ")");
            continue;
        }
        // An assignment: a text (the progress callback) or a connection.
        const QByteArray variavel = l.nome();
        if (!l.eh(Simbolo::Sinal, "="))
            throw ErroBloco{"not understood: " + s.valor, s.linha};
        l.pula();
        if (!l.fim() && l.atual().tipo == Simbolo::Texto) {
            l.texto();
            continue;
        }
        // The line is taken before the name is read, so errors inside the connection text point at
        // the assignment.
        const int linha = l.linha();
        if (l.nome() != "IBEC_CREATECONNECTION")
            throw ErroBloco{"not understood: assignment to " + variavel, linha};
        l.espera(Simbolo::Sinal, "(");
        l.nome(); // __ctInterBase / __ctFirebird: both are Firebird here
        l.espera(Simbolo::Sinal, ",");
        try {
            // insert replaces a connection assigned earlier to the same variable.
            bloco.conexoes.insert(variavel, leTextoConexao(l.texto()));
        } catch (ErroBloco& e) {
            e.linha = linha;
            throw;
        }
        l.espera(Simbolo::Sinal, ")");
    }
    return bloco;
}

} // namespace tavik::script
