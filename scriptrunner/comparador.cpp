/*
 * Turns the differences between a published schema and a target schema into a Firebird change
 * script meant to run through in one pass. Escritor visits each kind of object in a fixed order.
 * It appends plain statements to secoes, and it appends routine and trigger bodies to corpos,
 * which fechaCorpos flushes inside a SET TERM ^ pair. Changes the server cannot make, or that
 * could lose data, become commented statements for a person. Objects found only in the target go
 * to a separate trailing list of commented drops. Work that must wait, such as domain checks and
 * computed-column expressions, is kept in member lists and written later in gera.
 */
#include "comparador.h"

#include <QHash>

namespace tavik::script {

namespace {

// Comma-separated names, each passed through identificador; used for key, reference and view
// column lists.
QByteArray nomes(const QList<QByteArray>& lista) {
    QByteArray t;
    for (const QByteArray& n : lista) {
        if (!t.isEmpty())
            t += ", ";
        t += identificador(n);
    }
    return t;
}

// "DEFAULT 0" as stored → "0"; Firebird keeps the keyword in the source.
QByteArray semPalavraDefault(const QByteArray& padrao) {
    QByteArray t = padrao.trimmed();
    if (t.toUpper().startsWith("DEFAULT"))
        t = t.mid(7).trimmed();
    return t;
}

// Commented lines: every line of the statement behind "-- ".
QByteArray comoComentario(const QByteArray& motivo, const QByteArray& instrucao) {
    // An empty statement yields only the reason line.
    QByteArray t = "-- " + motivo + "\n";
    if (!instrucao.isEmpty())
        for (const QByteArray& linha : instrucao.split('\n'))
            t += "-- " + linha + "\n";
    return t;
}

// Digits to the left of the decimal point. Without a stored precision, one is taken from the type
// code (4, 9 or 18). Example: precision 9, scale -2 gives 7.
int digitosInteiros(const Tipo& t) {
    int precisao = t.precisao;
    if (!precisao)
        precisao = t.codigo == 7 ? 4 : t.codigo == 8 ? 9 : 18;
    return precisao + t.escala; // escala is negative
}

bool ehTexto(int c) {
    return c == 14 || c == 37;
}
bool ehExato(int c) {
    return c == 7 || c == 8 || c == 16;
}

class Escritor {
public:
    Escritor(const Esquema& pub, const Esquema& alvo, const OpcoesComparacao& op,
             const Consultas& consultas)
        : pub(pub), alvo(alvo), op(op), consultas(consultas) {
        // The script must run on the target as it is: its own engine version
        // decides the syntax; the version named in the options stands in
        // only when the server does not tell its own.
        versao = alvo.versaoMotor ? alvo.versaoMotor : op.versaoServidor ? op.versaoServidor : 30;
    }

    // Each kind comes after what it may use, so that the script runs through
    // in one pass: routines are first made with empty bodies (their headers
    // are all that views and other routines need), computed columns first
    // compute NULL, and both get their real text once everything exists.
    QByteArray gera() {
        colacoes();
        dominios();
        excecoes();
        geradores();
        funcoesExternas();
        tabelas();
        restricoes({"PRIMARY KEY", "UNIQUE", "FOREIGN KEY"});
        indices(false);
        esbocosDeRotinas();
        visoes();
        funcoes();
        procedimentos();
        corposDePacotes();
        computadas();
        // Domain checks held back by dominios are added here, after routines have their real
        // bodies.
        for (const QByteArray& v : verificacoesDeDominio)
            instrucao(v);
        restricoes({"CHECK"});
        restricoesApenasNoAlvo();
        indices(true);
        gatilhos();
        papeis();
        concessoes();
        descricoes();
        // Nothing to change and nothing found only in the target gives an empty result, and
        // executaComparacao then writes no file.
        if (secoes.isEmpty() && soNoAlvo.isEmpty())
            return {};
        QByteArray script = secoes;
        if (!soNoAlvo.isEmpty())
            script += "\n-- Only in the database, kept as they are:\n" + soNoAlvo;
        return script;
    }

private:
    // With IgnoreIBEObjects, names starting with IBE$ are skipped on both sides.
    bool ignorado(const QByteArray& nome) const {
        return op.ignoraObjetosIbe && nome.startsWith("IBE$");
    }
    void instrucao(const QByteArray& texto) { secoes += texto + ";\n"; }
    void corpo(const QByteArray& texto) { corpos += texto + "^\n\n"; }
    void fechaCorpos() {
        if (corpos.isEmpty())
            return;
        // Each flush is a SET TERM block of its own, so ^ ends statements only inside it; clearing
        // corpos lets the next group start empty.
        secoes += "\nSET TERM ^ ;\n\n" + corpos + "SET TERM ; ^\n\n";
        corpos.clear();
    }
    void comentario(const QByteArray& motivo, const QByteArray& sql = {}) {
        // The statement gets its ";" before it is commented out, so removing the "-- " marks gives
        // a statement ready to run.
        secoes += comoComentario(motivo, sql.isEmpty() ? sql : sql + ";");
    }
    void apenasNoAlvo(const QByteArray& tipo, const QByteArray& drop) {
        soNoAlvo += comoComentario(tipo, drop.isEmpty() ? drop : drop + ";");
    }

    // --------------------------------------------------------- collations
    // A collation cannot be altered, and dropping one needs every column
    // that uses it gone first: a different one is left for a person.
    void colacoes() {
        // A missing collation is created; one with the same name is compared only by its whole
        // definition text.
        for (const Colacao& c : pub.colacoes) {
            if (ignorado(c.nome))
                continue;
            auto a = alvo.colacoes.find(c.nome);
            if (a == alvo.colacoes.end())
                instrucao(c.definicao());
            else if (a->definicao() != c.definicao())
                comentario("Collation " + c.nome + ": defined differently; not changed",
                           c.definicao());
        }
        // Objects found only in the target are never dropped: apenasNoAlvo lists the DROP as a
        // comment after the script.
        for (const Colacao& c : alvo.colacoes)
            if (!pub.colacoes.contains(c.nome) && !ignorado(c.nome))
                apenasNoAlvo("Collation " + c.nome, "DROP COLLATION " + identificador(c.nome));
    }

    // A blob's sub-type, character set or segment size is fixed once made:
    // the server refuses to change a blob's type.
    static constexpr const char* semMudancaDeBlob =
        "; the server cannot change a blob's type; not changed";

    // ------------------------------------------------------------ domains
    static QByteArray definicaoDominio(const Dominio& d) {
        // Clauses come in the order DEFAULT, NOT NULL, check, COLLATE; padrao and verificacao
        // already hold their own keywords.
        QByteArray t = "CREATE DOMAIN " + identificador(d.nome) + " AS " + d.tipo.texto();
        if (!d.padrao.isEmpty())
            t += "\n    " + d.padrao;
        if (d.naoNulo)
            t += "\n    NOT NULL";
        if (!d.verificacao.isEmpty())
            t += "\n    " + d.verificacao;
        if (!d.tipo.colacao.isEmpty())
            t += "\n    COLLATE " + identificador(d.tipo.colacao);
        return t;
    }

    void dominios() {
        for (const Dominio& d : pub.dominios) {
            if (ignorado(d.nome))
                continue;
            auto a = alvo.dominios.find(d.nome);
            if (a == alvo.dominios.end()) {
                // Its check may call a function that is made later.
                Dominio semVerificacao = d;
                semVerificacao.verificacao.clear();
                instrucao(definicaoDominio(semVerificacao));
                // The check is queued in verificacoesDeDominio, which gera writes after routines
                // get their bodies.
                if (!d.verificacao.isEmpty())
                    verificacoesDeDominio.append("ALTER DOMAIN " + identificador(d.nome) +
                                                 " ADD CONSTRAINT " + d.verificacao);
                continue;
            }
            const QByteArray nome = identificador(d.nome);
            // The server changes a domain's type but not its collation; a
            // domain with a collation of its own keeps its type with it.
            const bool outraColacao = a->tipo.colacao != d.tipo.colacao;
            // The type change is judged with the target's collation swapped in, so a collation
            // difference alone never counts as loss of data. A change between blobs, a change that
            // could lose data, or a change on a domain that also has a different collation of its
            // own is only commented.
            if (a->tipo.texto() != d.tipo.texto()) {
                const QByteArray sql = "ALTER DOMAIN " + nome + " TYPE " + d.tipo.texto();
                Tipo comColacaoDoAlvo = d.tipo;
                comColacaoDoAlvo.colacao = a->tipo.colacao;
                if (a->tipo.codigo == 261 && d.tipo.codigo == 261)
                    comentario("Domain " + d.nome + ": " + a->tipo.texto() + " -> " +
                                   d.tipo.texto() + semMudancaDeBlob,
                               sql);
                else if (!mudancaSemPerda(a->tipo, comColacaoDoAlvo))
                    comentario("Domain " + d.nome + ": " + a->tipo.texto() + " -> " +
                                   d.tipo.texto() + " could lose data; not changed",
                               sql);
                else if (outraColacao && !a->tipo.colacao.isEmpty())
                    comentario("Domain " + d.nome + ": its collation differs too; not changed",
                               sql);
                else
                    instrucao(sql);
            }
            // A collation difference is reported on its own, whether or not the type also differs.
            if (outraColacao)
                comentario("Domain " + d.nome + ": collation " +
                           (a->tipo.colacao.isEmpty() ? QByteArray("(default)") : a->tipo.colacao) +
                           " -> " +
                           (d.tipo.colacao.isEmpty() ? QByteArray("(default)") : d.tipo.colacao) +
                           "; the server cannot change a domain's collation; not changed");
            // Defaults and checks are compared after normalizaFonte, so texts that differ only in
            // what it evens out write nothing.
            if (normalizaFonte(a->padrao) != normalizaFonte(d.padrao))
                instrucao("ALTER DOMAIN " + nome +
                          (d.padrao.isEmpty() ? QByteArray(" DROP DEFAULT")
                                              : " SET DEFAULT " + semPalavraDefault(d.padrao)));
            if (normalizaFonte(a->verificacao) != normalizaFonte(d.verificacao)) {
                // The old check is dropped before the new one is added; either side may be empty.
                if (!a->verificacao.isEmpty())
                    instrucao("ALTER DOMAIN " + nome + " DROP CONSTRAINT");
                if (!d.verificacao.isEmpty())
                    instrucao("ALTER DOMAIN " + nome + " ADD CONSTRAINT " + d.verificacao);
            }
            if (a->naoNulo != d.naoNulo) {
                const QByteArray sql =
                    "ALTER DOMAIN " + nome + (d.naoNulo ? " SET NOT NULL" : " DROP NOT NULL");
                // Only dropping NOT NULL, and only from version 3.0 on, is written. Setting NOT
                // NULL could meet existing NULLs, so it is always left as a comment.
                if (!d.naoNulo && versao >= 30)
                    instrucao(sql);
                else
                    comentario("Domain " + d.nome +
                                   ": nullability differs; columns of the "
                                   "domain may hold NULLs; not changed",
                               sql);
            }
        }
        for (const Dominio& d : alvo.dominios)
            if (!pub.dominios.contains(d.nome) && !ignorado(d.nome))
                apenasNoAlvo("Domain " + d.nome, "DROP DOMAIN " + identificador(d.nome));
    }

    // --------------------------------------------------------- exceptions
    void excecoes() {
        for (const Excecao& e : pub.excecoes) {
            if (ignorado(e.nome))
                continue;
            auto a = alvo.excecoes.find(e.nome);
            // Only the message of an existing exception is compared and altered.
            if (a == alvo.excecoes.end())
                instrucao("CREATE EXCEPTION " + identificador(e.nome) + ' ' + literal(e.mensagem));
            else if (a->mensagem != e.mensagem)
                instrucao("ALTER EXCEPTION " + identificador(e.nome) + ' ' + literal(e.mensagem));
        }
        for (const Excecao& e : alvo.excecoes)
            if (!pub.excecoes.contains(e.nome) && !ignorado(e.nome))
                apenasNoAlvo("Exception " + e.nome, "DROP EXCEPTION " + identificador(e.nome));
    }

    // --------------------------------------------------------- sequences
    void geradores() {
        // For a sequence present on both sides, only the step is changed and a different start is
        // commented; a new one is created.
        for (const auto& g : pub.geradores) {
            if (ignorado(g.nome))
                continue;
            auto a = alvo.geradores.find(g.nome);
            if (a != alvo.geradores.end()) {
                // The step is how values are taken from now on; the start
                // value of a sequence in use is history, not changed.
                if (a->incremento != g.incremento)
                    instrucao("ALTER SEQUENCE " + identificador(g.nome) + " INCREMENT BY " +
                              QByteArray::number(g.incremento));
                if (a->inicio != g.inicio)
                    comentario("Sequence " + g.nome + ": starts at " +
                                   QByteArray::number(g.inicio) +
                                   " in the published schema; a sequence in use keeps its value",
                               "ALTER SEQUENCE " + identificador(g.nome) + " RESTART WITH " +
                                   QByteArray::number(g.inicio));
                continue;
            }
            // START WITH is written only when it is not 0, and INCREMENT BY only when it is not 1.
            QByteArray sql = "CREATE SEQUENCE " + identificador(g.nome);
            if (g.inicio != 0)
                sql += " START WITH " + QByteArray::number(g.inicio);
            if (g.incremento != 1)
                sql += " INCREMENT BY " + QByteArray::number(g.incremento);
            instrucao(sql);
            // A new sequence is restarted at the value the metadata script left in the scratch
            // database, so it carries on from there; a value of 0 adds nothing.
            const qint64 valor = consultas.valorGerador ? consultas.valorGerador(g.nome) : 0;
            if (valor != 0)
                instrucao("ALTER SEQUENCE " + identificador(g.nome) + " RESTART WITH " +
                          QByteArray::number(valor));
        }
        for (const auto& g : alvo.geradores)
            if (!pub.geradores.contains(g.nome) && !ignorado(g.nome))
                apenasNoAlvo("Sequence " + g.nome, "DROP SEQUENCE " + identificador(g.nome));
    }

    // ------------------------------------------------------------ tables
    static bool naoNuloEfetivo(const Coluna& c, const Esquema& e) {
        // A column counts as NOT NULL when it says so itself or when its domain does.
        return c.naoNulo || (!c.dominio.isEmpty() && e.dominios.value(c.dominio).naoNulo);
    }
    QByteArray tipoDaColuna(const Coluna& c) const {
        if (!c.dominio.isEmpty())
            return identificador(c.dominio);
        return c.tipo.texto();
    }
    // COLLATE is written only when the column has a collation and it differs from its domain's;
    // otherwise the collation comes with the domain.
    QByteArray colacaoDaColuna(const Coluna& c, const Esquema& e) const {
        const QByteArray base =
            c.dominio.isEmpty() ? QByteArray() : e.dominios.value(c.dominio).tipo.colacao;
        return c.tipo.colacao != base && !c.tipo.colacao.isEmpty()
                   ? " COLLATE " + identificador(c.tipo.colacao)
                   : QByteArray();
    }
    // A computed column is made computing NULL with its type; its expression
    // comes once the functions and tables it may use exist (computadas).
    QByteArray definicaoColuna(const Coluna& c, bool comNaoNulo = true) {
        QByteArray t = identificador(c.nome) + ' ';
        if (!c.computado.isEmpty()) {
            // The name is queued in computadasPendentes, and the caller turns it into an entry of
            // expressoes.
            computadasPendentes.append(c.nome);
            return t + c.tipo.texto() + " COMPUTED BY (NULL)";
        }
        t += tipoDaColuna(c);
        if (c.identidade) {
            t += " GENERATED BY DEFAULT AS IDENTITY";
            // An identity start of 0 is left implicit.
            if (c.inicioIdentidade != 0)
                t += " (START WITH " + QByteArray::number(c.inicioIdentidade) + ')';
        }
        if (!c.padrao.isEmpty())
            t += ' ' + c.padrao;
        if (c.naoNulo && comNaoNulo)
            t += " NOT NULL";
        return t + colacaoDaColuna(c, pub);
    }

    void tabelas() {
        // A new table is created whole; an existing one gets column changes, even when its form
        // differs and is only commented.
        for (const Tabela& t : pub.tabelas) {
            if (ignorado(t.nome))
                continue;
            auto a = alvo.tabelas.find(t.nome);
            if (a == alvo.tabelas.end()) {
                criaTabela(t);
                continue;
            }
            // Rows of a permanent table cannot move into a temporary or
            // external one, nor back.
            if (a->tipoRelacao != t.tipoRelacao || a->arquivoExterno != t.arquivoExterno)
                comentario("Table " + t.nome + ": " + formaDaTabela(*a) + " -> " +
                           formaDaTabela(t) + "; not changed");
            colunas(t, *a);
        }
        for (const Tabela& t : alvo.tabelas)
            if (!pub.tabelas.contains(t.nome) && !ignorado(t.nome))
                apenasNoAlvo("Table " + t.nome, "DROP TABLE " + identificador(t.nome));
    }

    // Labels for the comment on a changed table form; any tipoRelacao other than 2, 4 or 5 reads
    // as permanent unless an external file is named.
    static QByteArray formaDaTabela(const Tabela& t) {
        switch (t.tipoRelacao) {
        case 2:
            return "external file " + literal(t.arquivoExterno);
        case 4:
            return "global temporary (ON COMMIT PRESERVE ROWS)";
        case 5:
            return "global temporary (ON COMMIT DELETE ROWS)";
        default:
            return t.arquivoExterno.isEmpty() ? QByteArray("permanent")
                                              : "external file " + literal(t.arquivoExterno);
        }
    }

    // computadasPendentes is cleared first, so only this table's computed columns are queued for
    // their expressions.
    void criaTabela(const Tabela& t) {
        const bool temporaria = t.tipoRelacao == 4 || t.tipoRelacao == 5;
        QByteArray sql =
            QByteArray(temporaria ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") +
            identificador(t.nome);
        if (!t.arquivoExterno.isEmpty())
            sql += " EXTERNAL FILE " + literal(t.arquivoExterno);
        sql += " (";
        computadasPendentes.clear();
        for (qsizetype i = 0; i < t.colunas.size(); ++i)
            sql += QByteArray(i ? ",\n    " : "\n    ") + definicaoColuna(t.colunas[i]);
        sql += ")";
        if (temporaria)
            sql += t.tipoRelacao == 4 ? "\nON COMMIT PRESERVE ROWS" : "\nON COMMIT DELETE ROWS";
        instrucao(sql);
        // expressoes keeps a pointer to the published table, which lives in pub for the whole of
        // gera.
        for (const QByteArray& c : computadasPendentes)
            expressoes.append({&t, c});
    }

    void colunas(const Tabela& t, const Tabela& a) {
        const QByteArray tabela = identificador(t.nome);
        const QByteArray alter = "ALTER TABLE " + tabela + " ALTER COLUMN ";
        // Each published column is added if it is new. Computed forms are handled apart. Otherwise
        // type, default and nullability are compared, in that order.
        for (qsizetype i = 0; i < t.colunas.size(); ++i) {
            const Coluna& c = t.colunas[i];
            const Coluna* ca = a.coluna(c.nome);
            const QByteArray nome = identificador(c.nome);
            if (!ca) {
                adicionaColuna(t, c);
                continue;
            }
            // When either side is computed, only the expression and the type matter. Two computed
            // forms get the new expression later; a stored form against a computed one is only
            // commented.
            if (!c.computado.isEmpty() || !ca->computado.isEmpty()) {
                if (normalizaFonte(c.computado) == normalizaFonte(ca->computado) &&
                    c.tipo == ca->tipo)
                    continue;
                if (!c.computado.isEmpty() && !ca->computado.isEmpty())
                    expressoes.append({&t, c.nome});
                else
                    comentario("Column " + t.nome + "." + c.nome +
                                   ": stored and computed forms differ; not changed",
                               ca->computado.isEmpty() ? QByteArray() : expressao(t, c));
                continue;
            }
            if (c.identidade != ca->identidade)
                comentario("Column " + t.nome + "." + c.nome + ": " +
                           (c.identidade ? "an identity column here; the server cannot make an "
                                           "existing column one"
                                         : "an identity column in the database only") +
                           "; not changed");
            // A column whose type is kept for a person to decide on keeps its
            // default and nullability too: half a change helps nobody.
            bool tipoMantido = false;
            const QByteArray coluna = "Column " + t.nome + "." + c.nome;
            // Columns of one domain change with it (ALTER DOMAIN above).
            if (c.dominio != ca->dominio || (c.dominio.isEmpty() && !(c.tipo == ca->tipo))) {
                const QByteArray sql =
                    alter + nome + " TYPE " + tipoDaColuna(c) + colacaoDaColuna(c, pub);
                // A NOT NULL domain makes the column NOT NULL with it.
                const bool ganhaNaoNulo = naoNuloEfetivo(c, pub) && !naoNuloEfetivo(*ca, alvo);
                // tipoMantido is cleared only when the type statement is really written, so every
                // commented branch also holds back the default and the nullability below.
                tipoMantido = true;
                const auto nomeDaColacao = [](const QByteArray& c) {
                    return c.isEmpty() ? QByteArray("the default collation") : c;
                };
                if (c.tipo.colacao != ca->tipo.colacao)
                    comentario(coluna + ": " + nomeDaColacao(ca->tipo.colacao) + " -> " +
                                   nomeDaColacao(c.tipo.colacao) +
                                   "; the server cannot change a column's collation; not changed",
                               sql);
                else if (ca->tipo.codigo == 261 && c.tipo.codigo == 261)
                    comentario(coluna + ": " + ca->tipo.texto() + " -> " + c.tipo.texto() +
                                   semMudancaDeBlob,
                               sql);
                else if (!mudancaSemPerda(ca->tipo, c.tipo))
                    comentario(coluna + ": " + ca->tipo.texto() + " -> " + c.tipo.texto() +
                                   " could lose data; not changed",
                               sql);
                else if (ganhaNaoNulo && !c.naoNulo && consultas.temNulos &&
                         consultas.temNulos(t.nome, c.nome))
                    comentario(coluna + ": holds NULLs, so the NOT NULL domain was not set", sql);
                else {
                    instrucao(sql);
                    tipoMantido = false;
                }
            }
            // The default is set or dropped unless the type was held back.
            if (normalizaFonte(c.padrao) != normalizaFonte(ca->padrao)) {
                const QByteArray sql =
                    alter + nome +
                    (c.padrao.isEmpty() ? QByteArray(" DROP DEFAULT")
                                        : " SET DEFAULT " + semPalavraDefault(c.padrao));
                if (tipoMantido)
                    comentario(coluna + ": default kept with the type", sql);
                else
                    instrucao(sql);
            }
            if (c.naoNulo != ca->naoNulo) {
                const QByteArray sql =
                    alter + nome + (c.naoNulo ? " SET NOT NULL" : " DROP NOT NULL");
                if (tipoMantido)
                    comentario(coluna + ": nullability kept with the type", sql);
                else if (versao < 30)
                    comentario(coluna + ": nullability differs; the server cannot change it here",
                               sql);
                else if (c.naoNulo && consultas.temNulos && consultas.temNulos(t.nome, c.nome))
                    comentario(coluna + ": holds NULLs, so NOT NULL was not set", sql);
                else
                    instrucao(sql);
            }
        }
        // Columns found only in the target stay, and their DROP goes to the trailing list.
        for (const Coluna& ca : a.colunas)
            if (!t.coluna(ca.nome))
                apenasNoAlvo("Column " + t.nome + "." + ca.nome,
                             "ALTER TABLE " + tabela + " DROP " + identificador(ca.nome));
        // Positions are reordered unless IgnoreColumnPositions was given.
        if (!op.ignoraPosicoes)
            ordena(t, a);
    }

    // After the change the published columns come first, in their order, and
    // the columns found only in the target after them.
    void ordena(const Tabela& t, const Tabela& a) {
        // atual is the order after the changes: target columns, then new ones appended by ADD.
        // Example: target A, X, B and published B, A, C give atual A, X, B, C and desejada B, A,
        // C, X. These differ, so B, A and C get positions 1, 2 and 3; only published columns get a
        // POSITION.
        QList<QByteArray> atual, desejada;
        for (const Coluna& c : a.colunas)
            atual.append(c.nome);
        for (const Coluna& c : t.colunas) {
            desejada.append(c.nome);
            if (!a.coluna(c.nome))
                atual.append(c.nome);
        }
        for (const Coluna& c : a.colunas)
            if (!t.coluna(c.nome))
                desejada.append(c.nome);
        if (atual == desejada)
            return;
        for (qsizetype i = 0; i < t.colunas.size(); ++i)
            instrucao("ALTER TABLE " + identificador(t.nome) + " ALTER COLUMN " +
                      identificador(t.colunas[i].nome) + " POSITION " + QByteArray::number(i + 1));
    }

    // A NOT NULL column without a default cannot join a table that has rows:
    // it joins without NOT NULL (or with its domain's own type), and the rest
    // is left for a person, who first fills the column.
    void adicionaColuna(const Tabela& t, const Coluna& c) {
        const QByteArray tabela = identificador(t.nome);
        const QByteArray alter = "ALTER TABLE " + tabela + " ALTER COLUMN " + identificador(c.nome);
        const Dominio dominio = pub.dominios.value(c.dominio);
        const bool semPadrao = c.padrao.isEmpty() && dominio.padrao.isEmpty();
        // A value is needed only for a stored column that is NOT NULL, by itself or through its
        // domain, with no default anywhere, in a table that has rows. temNulos with an empty
        // column asks for any row. Without temNulos the column is added as published.
        const bool precisaValor = c.computado.isEmpty() && semPadrao &&
                                  (c.naoNulo || dominio.naoNulo) && consultas.temNulos &&
                                  consultas.temNulos(t.nome, {});
        if (!precisaValor) {
            computadasPendentes.clear();
            instrucao("ALTER TABLE " + tabela + " ADD " + definicaoColuna(c));
            if (!computadasPendentes.isEmpty())
                expressoes.append({&t, c.nome});
            return;
        }
        // The column is added without NOT NULL. With a NOT NULL domain it is added with the
        // domain's bare type instead, and the move onto the domain is commented.
        Coluna semNaoNulo = c;
        semNaoNulo.naoNulo = false;
        if (dominio.naoNulo)
            semNaoNulo.dominio.clear();
        instrucao("ALTER TABLE " + tabela + " ADD " + definicaoColuna(semNaoNulo));
        const QByteArray coluna = "Column " + t.nome + "." + c.nome;
        if (dominio.naoNulo)
            comentario(coluna + ": its domain is NOT NULL without a default and the table has "
                                "rows, so the column was added with the domain's type",
                       alter + " TYPE " + identificador(c.dominio));
        if (c.naoNulo)
            comentario(coluna + ": NOT NULL without a default; the table has rows, so the column "
                                "was added without it",
                       alter + " SET NOT NULL");
    }

    // ------------------------------------------------------- constraints
    QByteArray adicionaRestricao(const Restricao& r) const {
        // Constraints named INTEG_ carry server-given names, so they are written without a name
        // and the server names them again.
        QByteArray t = "ALTER TABLE " + identificador(r.tabela) + " ADD ";
        if (!r.nome.startsWith("INTEG_"))
            t += "CONSTRAINT " + identificador(r.nome) + ' ';
        // A CHECK's fonte holds its whole clause.
        if (r.tipo == "CHECK")
            return t + r.fonte;
        t += r.tipo + " (" + nomes(r.colunas) + ')';
        if (r.tipo == "FOREIGN KEY") {
            t += " REFERENCES " + identificador(r.tabelaReferida) + " (" +
                 nomes(r.colunasReferidas) + ')';
            // RESTRICT is left implicit; other rules are written out.
            if (r.regraUpdate != "RESTRICT")
                t += " ON UPDATE " + r.regraUpdate;
            if (r.regraDelete != "RESTRICT")
                t += " ON DELETE " + r.regraDelete;
        }
        // USING INDEX is added when the backing index has a name of its own (neither RDB$ nor the
        // constraint's name) or is descending, so the same index comes back.
        const bool indiceProprio = !r.indice.startsWith("RDB$") && r.indice != r.nome;
        if (indiceProprio || r.indiceDescendente)
            t += QByteArray(" USING") + (r.indiceDescendente ? " DESC" : "") + " INDEX " +
                 identificador(r.indice);
        return t;
    }

    void restricoes(std::initializer_list<const char*> tipos) {
        // A published constraint whose assinatura is already in the target is skipped, whatever
        // its name.
        QSet<QByteArray> noAlvo;
        QHash<QByteArray, const Restricao*> chavePrimariaAlvo, alvoPorNome;
        for (const Restricao& r : alvo.restricoes) {
            noAlvo.insert(r.assinatura());
            alvoPorNome.insert(r.nome, &r);
            if (r.tipo == "PRIMARY KEY")
                chavePrimariaAlvo.insert(r.tabela, &r);
        }
        // Keys first, so that the foreign keys find what they refer to.
        for (const char* tipo : tipos) {
            for (const Restricao& r : pub.restricoes) {
                if (r.tipo != tipo || ignorado(r.tabela) || noAlvo.contains(r.assinatura()))
                    continue;
                // Otherwise the constraint is blocked, and only commented, by a target constraint
                // with the same user-given name or by any target primary key on the same table.
                // INTEG_ names are not compared.
                const Restricao* mesmoNome =
                    r.nome.startsWith("INTEG_") ? nullptr : alvoPorNome.value(r.nome);
                const Restricao* pk =
                    r.tipo == "PRIMARY KEY" ? chavePrimariaAlvo.value(r.tabela) : nullptr;
                if (pk || mesmoNome)
                    comentario("Constraint " + r.nome + " on " + r.tabela +
                                   ": the database has a different one in its place "
                                   "(" +
                                   (pk ? pk->nome : mesmoNome->nome) + "); not changed",
                               adicionaRestricao(r));
                else
                    instrucao(adicionaRestricao(r));
            }
        }
    }

    // Runs after the CHECK pass. Matching is by assinatura, so a constraint that changed shows up
    // both as an added one and as a commented drop.
    void restricoesApenasNoAlvo() {
        QSet<QByteArray> noPublicado;
        for (const Restricao& r : pub.restricoes)
            noPublicado.insert(r.assinatura());
        for (const Restricao& r : alvo.restricoes)
            if (!noPublicado.contains(r.assinatura()) && !ignorado(r.tabela))
                apenasNoAlvo(r.tipo + " " + r.nome + " on " + r.tabela,
                             "ALTER TABLE " + identificador(r.tabela) + " DROP CONSTRAINT " +
                                 identificador(r.nome));
    }

    // ----------------------------------------------------------- indices
    void criaIndice(const Indice& i) {
        // An inactive published index is created and then switched inactive with a second
        // statement.
        instrucao("CREATE " + i.definicao());
        if (!i.ativo)
            instrucao("ALTER INDEX " + identificador(i.nome) + " INACTIVE");
    }

    // Indices on expressions come once the functions they may call have
    // their bodies: an index built over a placeholder would hold wrong keys.
    void indices(bool deExpressao) {
        for (const Indice& i : pub.indices) {
            // The first pass takes plain indices and the second those on expressions, so each
            // index is handled in exactly one pass.
            if (ignorado(i.nome) || ignorado(i.tabela) || i.expressao.isEmpty() == deExpressao)
                continue;
            auto a = alvo.indices.find(i.nome);
            if (a == alvo.indices.end()) {
                criaIndice(i);
            } else if (a->definicao() != i.definicao()) {
                // An index holds no data of its own: building it again loses nothing.
                instrucao("DROP INDEX " + identificador(i.nome));
                criaIndice(i);
            } else if (a->ativo != i.ativo) {
                instrucao("ALTER INDEX " + identificador(i.nome) +
                          (i.ativo ? " ACTIVE" : " INACTIVE"));
            }
        }
        // Indices found only in the target are listed once, in the second pass.
        if (!deExpressao)
            return;
        for (const Indice& i : alvo.indices)
            if (!pub.indices.contains(i.nome) && !ignorado(i.nome))
                apenasNoAlvo("Index " + i.nome + " on " + i.tabela,
                             "DROP INDEX " + identificador(i.nome));
    }

    // -------------------------------------------------- computed columns
    static QByteArray expressao(const Tabela& t, const Coluna& c) {
        // Statement that gives a computed column its real expression, repeating its type.
        return "ALTER TABLE " + identificador(t.nome) + " ALTER COLUMN " + identificador(c.nome) +
               " TYPE " + c.tipo.texto() + " COMPUTED BY " + c.computado;
    }

    void computadas() {
        // Runs after routines and views exist; each column is looked up again by name in its
        // table.
        for (const auto& [tabela, coluna] : expressoes)
            instrucao(expressao(*tabela, *tabela->coluna(coluna)));
    }

    // ------------------------------------- external functions and filters
    // A UDF's or blob filter's declaration is all there is of it: a
    // different one cannot be altered, and dropping it would break whatever
    // calls it.
    void funcoesExternas() {
        // Filters are held as name and declaration text and are compared as text.
        for (auto f = pub.filtros.begin(); f != pub.filtros.end(); ++f) {
            if (ignorado(f.key()))
                continue;
            auto a = alvo.filtros.find(f.key());
            if (a == alvo.filtros.end())
                instrucao(*f);
            else if (*a != *f)
                comentario("Filter " + f.key() + ": declared differently; not changed", *f);
        }
        for (auto f = alvo.filtros.begin(); f != alvo.filtros.end(); ++f)
            if (!pub.filtros.contains(f.key()) && !ignorado(f.key()))
                apenasNoAlvo("Filter " + f.key(), "DROP FILTER " + identificador(f.key()));
        for (const Funcao& f : pub.funcoes) {
            if (ignorado(f.nome) || !f.externa())
                continue;
            auto a = alvo.funcoes.find(f.nome);
            // An engine's function (CREATE FUNCTION … ENGINE) can be altered in place.
            const bool deMotor = f.declaracaoExterna.startsWith("CREATE ");
            if (a == alvo.funcoes.end())
                instrucao(f.declaracaoExterna);
            else if (normalizaFonte(a->declaracaoExterna) == normalizaFonte(f.declaracaoExterna))
                continue;
            else if (deMotor && a->declaracaoExterna.startsWith("CREATE "))
                instrucao("ALTER " + f.declaracaoExterna.mid(7));
            else
                comentario("Function " + f.nome + ": declared differently; not changed",
                           f.declaracaoExterna);
        }
    }

    // -------------------------------------------------------- procedures
    // New routines are made first with an empty body, so that views,
    // triggers and other routines that call them can be written in any
    // order; their bodies come after the views. Package headers are all
    // that a caller needs of a package.
    void esbocosDeRotinas() {
        // Only PSQL functions missing from the target get a placeholder returning NULL; existing
        // ones keep their bodies until funcoes alters them.
        for (const Funcao& f : pub.funcoes) {
            if (ignorado(f.nome) || f.externa() || alvo.funcoes.contains(f.nome))
                continue;
            corpo("CREATE FUNCTION " + identificador(f.nome) + f.cabecalho() +
                  "\nAS\nBEGIN\n  RETURN NULL;\nEND");
        }
        for (const Pacote& p : pub.pacotes) {
            if (ignorado(p.nome))
                continue;
            auto a = alvo.pacotes.find(p.nome);
            // New or changed package headers are written in full here, before anything that calls
            // them.
            if (a == alvo.pacotes.end())
                corpo("CREATE PACKAGE " + identificador(p.nome) + "\nAS\n" + p.cabecalho);
            else if (normalizaFonte(a->cabecalho) != normalizaFonte(p.cabecalho))
                corpo("ALTER PACKAGE " + identificador(p.nome) + "\nAS\n" + p.cabecalho);
        }
        for (const Procedimento& p : pub.procedimentos) {
            if (ignorado(p.nome) || alvo.procedimentos.contains(p.nome))
                continue;
            // An engine's routine has no body to wait for.
            if (!p.externo.isEmpty())
                corpo("CREATE PROCEDURE " + identificador(p.nome) + p.cabecalho() + '\n' +
                      p.externo);
            else
                corpo("CREATE PROCEDURE " + identificador(p.nome) + p.cabecalho() +
                      "\nAS\nBEGIN\n" +
                      // Selectable from the start, for callers that select from it.
                      (p.saidas.isEmpty() ? "  EXIT;" : "  SUSPEND;") + "\nEND");
        }
        // The placeholders are flushed as one SET TERM block before the views.
        fechaCorpos();
    }

    void funcoes() {
        for (const Funcao& f : pub.funcoes) {
            if (ignorado(f.nome) || f.externa())
                continue;
            auto a = alvo.funcoes.find(f.nome);
            // A PSQL function cannot take the place of an external one with the same name in the
            // target, so it is only commented.
            if (a != alvo.funcoes.end() && a->externa()) {
                comentario("Function " + f.nome +
                               ": external in the database, PSQL here; not changed",
                           "CREATE FUNCTION " + identificador(f.nome) + f.cabecalho() + "\nAS\n" +
                               f.fonte);
                continue;
            }
            if (a != alvo.funcoes.end() && a->cabecalho() == f.cabecalho() &&
                normalizaFonte(a->fonte) == normalizaFonte(f.fonte))
                continue;
            // New functions already exist as placeholders, so every body written here, new or
            // changed, is an ALTER.
            corpo("ALTER FUNCTION " + identificador(f.nome) + f.cabecalho() + "\nAS\n" + f.fonte);
        }
        fechaCorpos();
        // External functions found only in the target are listed with DROP EXTERNAL FUNCTION.
        for (const Funcao& f : alvo.funcoes)
            if (!pub.funcoes.contains(f.nome) && !ignorado(f.nome))
                apenasNoAlvo("Function " + f.nome,
                             (f.externa() ? "DROP EXTERNAL FUNCTION " : "DROP FUNCTION ") +
                                 identificador(f.nome));
    }

    // A changed header leaves the body to be made again.
    void corposDePacotes() {
        for (const Pacote& p : pub.pacotes) {
            if (ignorado(p.nome) || p.corpo.isEmpty())
                continue;
            auto a = alvo.pacotes.find(p.nome);
            // A body missing from the target is created. RECREATE covers a header that
            // esbocosDeRotinas changed, even when the body text is the same.
            if (a == alvo.pacotes.end() || a->corpo.isEmpty())
                corpo("CREATE PACKAGE BODY " + identificador(p.nome) + "\nAS\n" + p.corpo);
            else if (normalizaFonte(a->cabecalho) != normalizaFonte(p.cabecalho) ||
                     normalizaFonte(a->corpo) != normalizaFonte(p.corpo))
                corpo("RECREATE PACKAGE BODY " + identificador(p.nome) + "\nAS\n" + p.corpo);
        }
        fechaCorpos();
        for (const Pacote& p : alvo.pacotes)
            if (!pub.pacotes.contains(p.nome) && !ignorado(p.nome))
                apenasNoAlvo("Package " + p.nome, "DROP PACKAGE " + identificador(p.nome));
    }

    void procedimentos() {
        for (const Procedimento& p : pub.procedimentos) {
            if (ignorado(p.nome))
                continue;
            auto a = alvo.procedimentos.find(p.nome);
            if (a == alvo.procedimentos.end() && !p.externo.isEmpty())
                continue; // made whole with the placeholders
            if (a != alvo.procedimentos.end() && a->cabecalho() == p.cabecalho() &&
                normalizaFonte(a->fonte) == normalizaFonte(p.fonte) && a->externo == p.externo)
                continue;
            // Placeholders and changed procedures alike are altered; an external procedure keeps
            // its external clause in place of AS and a body.
            corpo("ALTER PROCEDURE " + identificador(p.nome) + p.cabecalho() +
                  (p.externo.isEmpty() ? "\nAS\n" + p.fonte : '\n' + p.externo));
        }
        fechaCorpos();
        for (const Procedimento& p : alvo.procedimentos)
            if (!pub.procedimentos.contains(p.nome) && !ignorado(p.nome))
                apenasNoAlvo("Procedure " + p.nome, "DROP PROCEDURE " + identificador(p.nome));
    }

    // ------------------------------------------------------------- views
    void visoes() {
        QList<const Visao*> pendentes;
        // Only new views, or views whose column list or normalised source changed, are written.
        for (const Visao& v : pub.visoes) {
            if (ignorado(v.nome))
                continue;
            auto a = alvo.visoes.find(v.nome);
            if (a != alvo.visoes.end() && a->colunas == v.colunas &&
                normalizaFonte(a->fonte) == normalizaFonte(v.fonte))
                continue;
            pendentes.append(&v);
        }
        // Views that read other views come after them.
        QSet<QByteArray> feitas;
        QSet<QByteArray> aFazer;
        for (const Visao* v : pendentes)
            aFazer.insert(v->nome);
        // Each round takes the first pending view whose pending dependencies are done;
        // dependencies on views left unchanged do not count. When none is ready, index 0 is taken,
        // so the loop always ends.
        while (!pendentes.isEmpty()) {
            qsizetype escolhida = 0;
            for (qsizetype i = 0; i < pendentes.size(); ++i) {
                bool pronta = true;
                for (const QByteArray& d : pendentes[i]->dependeDe)
                    if (aFazer.contains(d) && !feitas.contains(d))
                        pronta = false;
                if (pronta) {
                    escolhida = i;
                    break;
                }
            }
            const Visao& v = *pendentes.takeAt(escolhida);
            feitas.insert(v.nome);
            const bool existe = alvo.visoes.contains(v.nome);
            // Existing views are replaced with CREATE OR ALTER VIEW from version 2.5 on, and with
            // RECREATE VIEW before that.
            const QByteArray comando = !existe        ? "CREATE VIEW "
                                       : versao >= 25 ? "CREATE OR ALTER VIEW "
                                                      : "RECREATE VIEW ";
            instrucao(comando + identificador(v.nome) + " (" + nomes(v.colunas) + ")\nAS\n" +
                      v.fonte);
        }
        for (const Visao& v : alvo.visoes)
            if (!pub.visoes.contains(v.nome) && !ignorado(v.nome))
                apenasNoAlvo("View " + v.nome, "DROP VIEW " + identificador(v.nome));
    }

    // ---------------------------------------------------------- triggers
    static QByteArray definicaoGatilho(const QByteArray& comando, const Gatilho& g) {
        // With an empty tabela no FOR clause is written.
        QByteArray t = comando + identificador(g.nome);
        if (!g.tabela.isEmpty())
            t += " FOR " + identificador(g.tabela);
        t += g.inativo ? " INACTIVE " : " ACTIVE ";
        t += g.evento() + " POSITION " + QByteArray::number(g.sequencia) + "\n" + g.fonte;
        return t;
    }

    void gatilhos() {
        for (const Gatilho& g : pub.gatilhos) {
            if (ignorado(g.nome) || ignorado(g.tabela))
                continue;
            auto a = alvo.gatilhos.find(g.nome);
            if (a == alvo.gatilhos.end()) {
                corpo(definicaoGatilho("CREATE TRIGGER ", g));
                continue;
            }
            // Table, kind, position, active state and normalised source together decide whether a
            // trigger changed.
            if (a->tabela == g.tabela && a->tipo == g.tipo && a->sequencia == g.sequencia &&
                a->inativo == g.inativo && normalizaFonte(a->fonte) == normalizaFonte(g.fonte))
                continue;
            // A trigger holds no data; moving it to another table needs a new one.
            corpo(definicaoGatilho(
                a->tabela == g.tabela ? "CREATE OR ALTER TRIGGER " : "RECREATE TRIGGER ", g));
        }
        fechaCorpos();
        for (const Gatilho& g : alvo.gatilhos)
            if (!pub.gatilhos.contains(g.nome) && !ignorado(g.nome))
                apenasNoAlvo("Trigger " + g.nome, "DROP TRIGGER " + identificador(g.nome));
    }

    // ----------------------------------------------- roles and privileges
    void papeis() {
        // Roles are only created here; what they may do comes from concessoes.
        for (const QByteArray& p : pub.papeis)
            if (!alvo.papeis.contains(p) && !ignorado(p))
                instrucao("CREATE ROLE " + identificador(p));
        for (const QByteArray& p : alvo.papeis)
            if (!pub.papeis.contains(p) && !ignorado(p))
                apenasNoAlvo("Role " + p, "DROP ROLE " + identificador(p));
    }

    // A privilege found only in the database stays: someone gave it there.
    void concessoes() {
        for (const Concessao& c : pub.concessoes) {
            if (ignorado(c.objeto) || ignorado(c.usuario))
                continue;
            auto a = alvo.concessoes.find(c.chave());
            // Grants are matched by chave. A grant that is missing, or whose option ranks lower in
            // the target, is given. One with a higher option in the target is only noted, with no
            // revoke.
            if (a == alvo.concessoes.end() || a->opcao < c.opcao)
                instrucao(c.grant());
            else if (a->opcao > c.opcao)
                apenasNoAlvo("Grant " + c.grant() + ": given with " +
                                 (a->opcao == 2 ? "ADMIN" : "GRANT") + " OPTION in the database",
                             {});
        }
        for (const Concessao& c : alvo.concessoes)
            if (!pub.concessoes.contains(c.chave()) && !ignorado(c.objeto) && !ignorado(c.usuario))
                apenasNoAlvo("Grant " + c.oque() + " to " + c.quem(), c.revoke());
    }

    // ------------------------------------------------------ descriptions
    void descricoes() {
        for (auto d = pub.descricoes.begin(); d != pub.descricoes.end(); ++d) {
            // The IBE$ filter here looks anywhere in the COMMENT ON key, not only at its start.
            if (op.ignoraObjetosIbe && d.key().contains("IBE$"))
                continue;
            auto a = alvo.descricoes.find(d.key());
            if (a == alvo.descricoes.end() || *a != *d)
                instrucao("COMMENT ON " + d.key() + " IS " + literal(*d));
        }
        for (auto d = alvo.descricoes.begin(); d != alvo.descricoes.end(); ++d)
            if (!pub.descricoes.contains(d.key()) &&
                !(op.ignoraObjetosIbe && d.key().contains("IBE$")))
                apenasNoAlvo("Description of " + d.key(), "COMMENT ON " + d.key() + " IS NULL");
    }

    const Esquema& pub;
    const Esquema& alvo;
    const OpcoesComparacao& op;
    const Consultas& consultas;
    int versao = 30; // major * 10 + minor
    // secoes is the script body, corpos holds bodies waiting for the next SET TERM block, and
    // soNoAlvo is the commented list put at the end.
    QByteArray secoes, corpos, soNoAlvo;
    // Computed columns made computing NULL, whose expressions come later.
    QList<std::pair<const Tabela*, QByteArray>> expressoes;
    // Computed columns met while writing one table or one added column; cleared before each use.
    QList<QByteArray> computadasPendentes;
    QList<QByteArray> verificacoesDeDominio;
};

} // namespace

// Columns are equal when their names are; types and other fields take no part.
bool operator==(const Coluna& a, const Coluna& b) {
    return a.nome == b.nome;
}

// Decides whether a type change keeps every stored value. Texts need the same charset, no move
// from code 37 to code 14, and no fewer characters. Exact numbers need a scale no smaller, no
// fewer integer digits and no smaller size: precision 9, scale -2 to precision 18, scale -2
// passes, while 9, -2 to 9, -4 fails on integer digits (5 against 7).
bool mudancaSemPerda(const Tipo& de, const Tipo& para) {
    if (de == para)
        return true;
    // An array's elements live apart from the row: other bounds are another column.
    if (de.dimensoes != para.dimensoes)
        return false;
    if (ehTexto(de.codigo) && ehTexto(para.codigo))
        return de.charset == para.charset && !(de.codigo == 37 && para.codigo == 14) &&
               para.caracteres >= de.caracteres;
    if (ehExato(de.codigo) && ehExato(para.codigo))
        return -para.escala >= -de.escala && digitosInteiros(para) >= digitosInteiros(de) &&
               para.tamanho >= de.tamanho;
    if (de.codigo == 10 && para.codigo == 27)
        return !(para.subtipo || para.escala);
    // Blobs need the same subtype and charset; their other fields are not compared.
    if (de.codigo == 261 && para.codigo == 261)
        return de.subtipo == para.subtipo && de.charset == para.charset;
    return false;
}

OpcoesComparacao leOpcoes(const QByteArray& texto) {
    OpcoesComparacao op;
    // Options are separated by ";" and match in any case; unknown ones are ignored.
    for (const QByteArray& parte : texto.split(';')) {
        const QByteArray p = parte.trimmed().toUpper();
        if (p == "IGNORECOLUMNPOSITIONS")
            op.ignoraPosicoes = true;
        else if (p == "IGNOREIBEOBJECTS")
            op.ignoraObjetosIbe = true;
        else if (p.startsWith("SERVERVERSION=")) {
            // "FB21", "FB25", "FB30", "FB3": major * 10 + minor.
            QByteArray digitos;
            // The digits after SERVERVERSION= are gathered wherever they are. One digit is the
            // major version (FB3 gives 30); otherwise the first two give major and minor (FB21
            // gives 21, FB251 gives 25).
            for (char c : p.mid(14))
                if (c >= '0' && c <= '9')
                    digitos += c;
            if (!digitos.isEmpty())
                op.versaoServidor =
                    digitos.size() == 1 ? digitos.toInt() * 10 : digitos.left(2).toInt();
        }
    }
    return op;
}

QByteArray comparaEsquemas(const Esquema& publicado, const Esquema& alvo,
                           const OpcoesComparacao& opcoes, const Consultas& consultas) {
    // A new Escritor for each call, because it gathers its output in its members.
    return Escritor(publicado, alvo, opcoes, consultas).gera();
}

} // namespace tavik::script
