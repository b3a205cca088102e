/*
 * Reads and edits INI files in the ANSI code page by re-reading and re-parsing the whole file on
 * every call: analisa splits the text into Linha records holding each line's offsets, kind, and
 * parsed name and value, and lookups take the first matching section and key case-insensitively.
 * Writes splice new text into the original string at those offsets, so comments, blank lines,
 * duplicates and line endings elsewhere stay as they were, and then replace the file through
 * QSaveFile. Names and values the reader could not return unchanged are refused before any write.
 */
#include "ini/arquivoini.h"

#include "ansi.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace tavik {

namespace {

// Vazia is a blank line; Entrada is any other line that is neither header nor comment, with or
// without '='.
enum class Tipo { Vazia, Comentario, Secao, Entrada };

struct Linha {
    qsizetype inicio = 0;   // first character of the line
    qsizetype fimTexto = 0; // end of the line's text (start of its line ending)
    qsizetype fim = 0;      // end of the line ending (start of the next line)
    Tipo tipo = Tipo::Vazia;
    QString nome;          // section name, or key name of an entry with '='
    QString valor;         // value of an entry with '=', trimmed, quotes kept
    bool temIgual = false; // an entry holding '=' (a key)
};

struct Arquivo {
    QString texto;
    QList<Linha> linhas;
    QString eol; // the file's line ending: that of its first line, "\r\n" if none
};

bool ehBranco(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v';
}

QStringView aparaBrancos(QStringView s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && ehBranco(s[a]))
        ++a;
    while (b > a && ehBranco(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

bool mesmoNome(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A header starts with '[' after blanks; text after ']' is ignored and a header without ']' takes
// the rest of the line, so "[ Rede ] x" names section "Rede".
Linha analisaLinha(QStringView linha) {
    Linha l;
    const QStringView t = aparaBrancos(linha);
    if (t.isEmpty()) {
        l.tipo = Tipo::Vazia;
    } else if (t.front() == u'[') {
        l.tipo = Tipo::Secao;
        QStringView nome = t.mid(1);
        const qsizetype fecha = nome.indexOf(u']');
        if (fecha >= 0)
            nome = nome.left(fecha);
        l.nome = aparaBrancos(nome).toString();
    } else if (t.front() == u';') {
        l.tipo = Tipo::Comentario;
    } else {
        l.tipo = Tipo::Entrada;
        // Only the first '=' splits, so "url=a=b" has key "url" and value "a=b"; a line without
        // '=' stays an Entrada that no key lookup matches.
        const qsizetype igual = t.indexOf(u'=');
        if (igual >= 0) {
            l.temIgual = true;
            l.nome = aparaBrancos(t.left(igual)).toString();
            l.valor = aparaBrancos(t.mid(igual + 1)).toString();
        }
    }
    return l;
}

Arquivo analisa(const QString& texto) {
    Arquivo a;
    a.texto = texto;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        // Splits on "\r\n", a lone "\r" or a lone "\n". Example: "a\r\nb" gives lines with
        // inicio/fimTexto/fim 0/1/3 and 3/4/4, the second without an ending.
        qsizetype j = i;
        while (j < n && texto[j] != u'\n' && texto[j] != u'\r')
            ++j;
        qsizetype fim = j;
        if (j < n) {
            if (texto[j] == u'\r' && j + 1 < n && texto[j + 1] == u'\n')
                fim = j + 2;
            else
                fim = j + 1;
            if (a.eol.isEmpty())
                a.eol = texto.mid(j, fim - j);
        }
        Linha l = analisaLinha(QStringView(texto).mid(i, j - i));
        l.inicio = i;
        l.fimTexto = j;
        l.fim = fim;
        a.linhas.append(l);
        i = fim;
    }
    // An empty file, or one line without an ending, gets "\r\n" for the lines that writes add.
    if (a.eol.isEmpty())
        a.eol = QStringLiteral("\r\n");
    return a;
}

// Index of the header of the first section of that name, or -1.
qsizetype primeiraSecao(const Arquivo& a, QStringView secao) {
    for (qsizetype i = 0; i < a.linhas.size(); ++i) {
        const Linha& l = a.linhas[i];
        if (l.tipo == Tipo::Secao && mesmoNome(l.nome, secao))
            return i;
    }
    return -1;
}

// Index just past the section whose header is at cabecalho.
qsizetype fimDaSecao(const Arquivo& a, qsizetype cabecalho) {
    // Comments and blank lines up to the next header count as part of the section.
    qsizetype i = cabecalho + 1;
    while (i < a.linhas.size() && a.linhas[i].tipo != Tipo::Secao)
        ++i;
    return i;
}

// Index of the first line of that key in the section at cabecalho, or -1.
qsizetype primeiraChave(const Arquivo& a, qsizetype cabecalho, QStringView chave) {
    // Only the first section of that name is searched, so a key under a later duplicate header is
    // invisible to reads and to escreveTexto.
    const qsizetype fim = fimDaSecao(a, cabecalho);
    for (qsizetype i = cabecalho + 1; i < fim; ++i) {
        const Linha& l = a.linhas[i];
        if (l.tipo == Tipo::Entrada && l.temIgual && mesmoNome(l.nome, chave))
            return i;
    }
    return -1;
}

bool entreAspas(QStringView valor) {
    if (valor.size() < 2)
        return false;
    const QChar q = valor.front();
    return (q == u'"' || q == u'\'') && valor.back() == q;
}

QString tiraAspas(const QString& valor) {
    return entreAspas(valor) ? valor.mid(1, valor.size() - 2) : valor;
}

bool temQuebra(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

// Whether every character survives the file's code page: one that does not
// would be written as '?' and never read back as given.
bool cabeEmAnsi(const QString& s) {
    for (const QChar c : s) {
        // A '?' in the input maps to itself, so only characters that become '?' without being one
        // are refused.
        if (c != u'?' && charParaAnsi(c.unicode()) == '?')
            return false;
    }
    return true;
}

int valorDigito(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = 10 + (u - u'a');
    else if (u >= u'A' && u <= u'F')
        d = 10 + (u - u'A');
    // A hex letter in base 10 gives 10 or more and is refused, as 'A' in a decimal number.
    return d < base ? d : -1;
}

// The text without the lines whose indexes are marked.
QString semLinhas(const Arquivo& a, const QList<bool>& remover) {
    QString r;
    r.reserve(a.texto.size());
    for (qsizetype i = 0; i < a.linhas.size(); ++i) {
        if (!remover[i])
            r += QStringView(a.texto).mid(a.linhas[i].inicio, a.linhas[i].fim - a.linhas[i].inicio);
    }
    return r;
}

} // namespace

ArquivoIni::ArquivoIni(const QString& caminho) : m_caminho(caminho) {}

// A missing or unreadable file returns false and leaves conteudo untouched.
bool ArquivoIni::le(QString* conteudo) const {
    QFile f(m_caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    *conteudo = deAnsi(bytes);
    return true;
}

bool ArquivoIni::grava(const QString& conteudo) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves the old file as it was.
    QSaveFile f(m_caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = paraAnsi(conteudo);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString ArquivoIni::leTexto(const QString& secao, const QString& chave,
                            const QString& padrao) const {
    QString conteudo;
    if (!le(&conteudo))
        return padrao;
    const Arquivo a = analisa(conteudo);
    const qsizetype s = primeiraSecao(a, aparaBrancos(secao));
    if (s < 0)
        return padrao;
    const qsizetype k = primeiraChave(a, s, aparaBrancos(chave));
    if (k < 0)
        return padrao;
    // One pair of matching quotes is removed, so "\"abc\"" reads as abc; a key that is present but
    // empty reads as an empty string, not padrao.
    return tiraAspas(a.linhas[k].valor);
}

bool ArquivoIni::converteInteiro(const QString& texto, int* resultado) {
    const qsizetype n = texto.size();
    qsizetype i = 0;
    bool negativo = false;
    // Accepts an optional sign, then "$" or "0x" for hex, then digits only; empty text, a lone
    // prefix or any blank fails.
    if (i < n && (texto[i] == u'+' || texto[i] == u'-')) {
        negativo = texto[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && texto[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && texto[i] == u'0' && (texto[i + 1] == u'x' || texto[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    // Hex allows any 32-bit pattern; decimal allows up to 2147483648 so that "-2147483648" fits,
    // and checking after each digit keeps v from growing past 64 bits.
    const quint64 limite = base == 16 ? 0xFFFFFFFFull : 0x80000000ull;
    quint64 v = 0;
    for (; i < n; ++i) {
        const int d = valorDigito(texto[i], base);
        if (d < 0)
            return false;
        v = v * quint64(base) + quint64(d);
        if (v > limite)
            return false;
    }
    if (base == 16) {
        // A 32-bit pattern, as Delphi reads it: $FFFFFFFF is -1.
        quint32 u = quint32(v);
        // Example: "$FFFFFFFF" gives -1, and "-$1" gives 0 - 1 = 0xFFFFFFFF, also -1.
        if (negativo)
            u = 0u - u;
        *resultado = static_cast<qint32>(u);
        return true;
    }
    // Example: "2147483648" fails, while "-2147483648" gives the smallest int through 64-bit
    // negation.
    if (!negativo && v > 0x7FFFFFFFull)
        return false;
    *resultado = negativo ? int(-qint64(v)) : int(v);
    return true;
}

int ArquivoIni::leInteiro(const QString& secao, const QString& chave, int padrao) const {
    int valor = 0;
    // A missing key, or a value such as "abc" or "1.5" that does not convert, yields padrao.
    if (converteInteiro(leTexto(secao, chave), &valor))
        return valor;
    return padrao;
}

bool ArquivoIni::leBooleano(const QString& secao, const QString& chave, bool padrao) const {
    // Any non-zero integer is true; text such as "true" does not convert and yields padrao.
    return leInteiro(secao, chave, padrao ? 1 : 0) != 0;
}

QStringList ArquivoIni::secoes() const {
    QStringList nomes;
    QString conteudo;
    if (!le(&conteudo))
        return nomes;
    const Arquivo a = analisa(conteudo);
    for (const Linha& l : a.linhas) {
        // A duplicated header is listed each time it appears, in file order.
        if (l.tipo == Tipo::Secao)
            nomes.append(l.nome);
    }
    return nomes;
}

QStringList ArquivoIni::chaves(const QString& secao) const {
    QStringList nomes;
    QString conteudo;
    if (!le(&conteudo))
        return nomes;
    const Arquivo a = analisa(conteudo);
    const qsizetype s = primeiraSecao(a, aparaBrancos(secao));
    if (s < 0)
        return nomes;
    const qsizetype fim = fimDaSecao(a, s);
    for (qsizetype i = s + 1; i < fim; ++i) {
        const Linha& l = a.linhas[i];
        // Keys of the first section of that name only; lines without '=' are skipped.
        if (l.tipo == Tipo::Entrada && l.temIgual)
            nomes.append(l.nome);
    }
    return nomes;
}

bool ArquivoIni::existeSecao(const QString& secao) const {
    QString conteudo;
    if (!le(&conteudo))
        return false;
    return primeiraSecao(analisa(conteudo), aparaBrancos(secao)) >= 0;
}

bool ArquivoIni::secaoGravavel(const QString& secao) {
    const QString nome = aparaBrancos(secao).toString();
    // The name must be non-empty after trimming, fit on one line, hold no ']' where the reader
    // would cut it, and be representable in ANSI.
    return !nome.isEmpty() && !temQuebra(nome) && !nome.contains(u']') && cabeEmAnsi(nome);
}

bool ArquivoIni::valorGravavel(const QString& valor) {
    // The value must come back from leTexto unchanged: no line break, no outer blanks (the reader
    // trims them), not wrapped in matching quotes (the reader strips them) and representable in
    // ANSI.
    return !temQuebra(valor) && aparaBrancos(valor).size() == valor.size() && !entreAspas(valor) &&
           cabeEmAnsi(valor);
}

QString ArquivoIni::comoLido(const QString& valor) {
    // What leTexto would return for a value written as given.
    return tiraAspas(aparaBrancos(valor).toString());
}

QString ArquivoIni::valorLimpo(const QString& texto) {
    // The ANSI round trip turns unmappable characters into '?', line breaks become spaces, then
    // blanks and matching quotes are peeled repeatedly: " '\"x\"' " becomes x.
    QString valor = deAnsi(paraAnsi(texto));
    valor.replace(u'\r', u' ');
    valor.replace(u'\n', u' ');
    QStringView resto = aparaBrancos(valor);
    while (entreAspas(resto))
        resto = aparaBrancos(resto.mid(1, resto.size() - 2));
    return resto.toString();
}

bool ArquivoIni::escreveTexto(const QString& secao, const QString& chave, const QString& valor) {
    const QString nomeSecao = aparaBrancos(secao).toString();
    const QString nomeChave = aparaBrancos(chave).toString();
    // A key is refused when it contains '=', where the reader splits, or begins with ';' or '[',
    // which would read as a comment or a header.
    if (!secaoGravavel(nomeSecao) || nomeChave.isEmpty() || temQuebra(nomeChave) ||
        nomeChave.contains(u'=') || nomeChave.front() == u';' || nomeChave.front() == u'[' ||
        !cabeEmAnsi(nomeChave) || !valorGravavel(valor))
        return false;

    QString conteudo;
    // A missing file counts as empty, so the first write creates it; an existing file that cannot
    // be read is never overwritten.
    if (QFile::exists(m_caminho) && !le(&conteudo))
        return false;
    const Arquivo a = analisa(conteudo);
    QString novo = conteudo;

    const qsizetype s = primeiraSecao(a, nomeSecao);
    if (s < 0) {
        // A new section at the end of the file.
        if (!novo.isEmpty() && a.linhas.last().fim == a.linhas.last().fimTexto)
            novo += a.eol; // the last line had no line ending
        // Example: on "[A]\nx=1" with no final ending, writing section B, key y, value 2 gives
        // "[A]\nx=1\n[B]\ny=2\n", using the first line's ending.
        novo += u'[' + nomeSecao + u']' + a.eol + nomeChave + u'=' + valor + a.eol;
        return grava(novo);
    }

    const qsizetype k = primeiraChave(a, s, nomeChave);
    if (k >= 0) {
        // Replace the existing line's text; its line ending stays.
        const Linha& l = a.linhas[k];
        // The stored key name is kept, so writing "HOST" over "host=..." leaves "host"; only the
        // first matching line changes and later duplicates stay.
        novo.replace(l.inicio, l.fimTexto - l.inicio, l.nome + u'=' + valor);
        return grava(novo);
    }

    // A new key after the last entry line of the section (or after its header).
    qsizetype depois = s;
    // Comments and blank lines after the section's last entry stay below the new key.
    const qsizetype fim = fimDaSecao(a, s);
    for (qsizetype i = s + 1; i < fim; ++i) {
        if (a.linhas[i].tipo == Tipo::Entrada)
            depois = i;
    }
    const Linha& l = a.linhas[depois];
    const QString linhaNova = nomeChave + u'=' + valor + a.eol;
    // Example: "[A]\nx=1" with key y and value 2 gives "[A]\nx=1\ny=2\n".
    if (l.fim == l.fimTexto) // the last line of the file, without a line ending
        novo.insert(l.fim, a.eol + linhaNova);
    else
        novo.insert(l.fim, linhaNova);
    return grava(novo);
}

bool ArquivoIni::apagaSecao(const QString& secao) {
    if (!QFile::exists(m_caminho))
        return true;
    QString conteudo;
    if (!le(&conteudo))
        return false;
    const Arquivo a = analisa(conteudo);
    const QStringView nome = aparaBrancos(secao);
    // Every header of that name goes, with the entry lines under it; comments and blank lines
    // inside the section stay in the file.
    QList<bool> remover(a.linhas.size(), false);
    bool achou = false;
    bool dentro = false;
    for (qsizetype i = 0; i < a.linhas.size(); ++i) {
        const Linha& l = a.linhas[i];
        if (l.tipo == Tipo::Secao) {
            dentro = mesmoNome(l.nome, nome);
            remover[i] = dentro;
            achou = achou || dentro;
        } else if (dentro && l.tipo == Tipo::Entrada) {
            remover[i] = true;
        }
    }
    // Nothing matched, so the file is left untouched rather than rewritten.
    if (!achou)
        return true;
    return grava(semLinhas(a, remover));
}

bool ArquivoIni::apagaChave(const QString& secao, const QString& chave) {
    if (!QFile::exists(m_caminho))
        return true;
    QString conteudo;
    if (!le(&conteudo))
        return false;
    const Arquivo a = analisa(conteudo);
    const QStringView nomeSecao = aparaBrancos(secao);
    const QStringView nomeChave = aparaBrancos(chave);
    QList<bool> remover(a.linhas.size(), false);
    bool achou = false;
    bool dentro = false;
    for (qsizetype i = 0; i < a.linhas.size(); ++i) {
        const Linha& l = a.linhas[i];
        if (l.tipo == Tipo::Secao) {
            // Every matching key line in every section of that name is removed, duplicates
            // included.
            dentro = mesmoNome(l.nome, nomeSecao);
        } else if (dentro && l.tipo == Tipo::Entrada && l.temIgual &&
                   mesmoNome(l.nome, nomeChave)) {
            remover[i] = true;
            achou = true;
        }
    }
    if (!achou)
        return true;
    return grava(semLinhas(a, remover));
}

} // namespace tavik
