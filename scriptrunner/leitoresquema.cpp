/*
 * Reads a Firebird database's system tables into an Esquema, running one catalog query per kind of
 * object inside a single transaction that is committed at the end. Leitor::le sets the order:
 * first the engine version and default charset, which decide whether the Firebird 3 column
 * variants are queried, then charsets, fields, relations, indexes, triggers, constraints,
 * routines, grants and descriptions. Earlier steps fill lookup tables kept in the Leitor that
 * later steps read, so the order of the calls matters. User objects are told apart from system
 * ones by the catalog system flag and by the RDB$, MON$ and SEC$ name prefixes. leEsquema is the
 * entry point and builds a new reader for each call.
 */
#include "leitoresquema.h"

#include <QHash>

namespace tavik::script {

namespace {

// Catalog CHAR columns come back blank-padded, so names are trimmed. A null value yields an empty
// array, which callers treat as "no name".
QByteArray nome(const Valor& v) {
    return v ? v->trimmed() : QByteArray();
}
// A null value reads as 0, and so does text that QByteArray::toInt cannot parse.
int inteiro(const Valor& v) {
    return v ? v->trimmed().toInt() : 0;
}
// Left untrimmed so that texts such as exception messages and descriptions keep their whitespace;
// callers trim source code themselves.
QByteArray texto(const Valor& v) {
    return v ? *v : QByteArray();
}

// Names with these prefixes are engine-generated, for example the implicit RDB$ field made for a
// column declared with its own type instead of a domain.
bool ehDeSistema(const QByteArray& n) {
    return n.startsWith("RDB$") || n.startsWith("MON$") || n.startsWith("SEC$");
}

// One RDB$FIELDS row, kept so that columns and parameters can resolve their type. idCharset stays
// -1 when the type carries no charset or the row has none; idColacao 0 is the charset's default
// collation.
struct Campo {
    Tipo tipo;
    int idCharset = -1;
    int idColacao = 0;
    bool naoNulo = false;
    QByteArray padrao, verificacao, computado;
};

// Single-use reader: le runs every query through the one transaction tr and fills the caches
// declared at the end of the class, which later readers consult.
class Leitor {
public:
    explicit Leitor(Banco& banco) : banco(banco), tr(banco) {}

    Esquema le() {
        Esquema e;
        // With no row, value(0) gives an empty Linha, so both fields below read as empty.
        const Linha info = consulta("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), "
                                    "RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")
                               .value(0);
        // The major and minor parts are packed as major*10+minor: "3.0.10" gives 3*10+0 = 30 and
        // "2.5.9" gives 25. A missing version gives 0, which selects the oldest query variants.
        const QList<QByteArray> versao = nome(info.value(0)).split('.');
        e.versaoMotor = versao.value(0).toInt() * 10 + versao.value(1).toInt();
        e.charsetPadrao = nome(info.value(1));
        // Must be set before any reader runs, because leRelacoes, leGeradoresEExcecoes, leFuncoes,
        // lePacotes and leDescricoes choose their SQL by it.
        fb3 = e.versaoMotor >= 30;
        // leCharsets must come before leCampos, which resolves charset and collation ids through
        // its maps; leCampos must come before leRelacoes, and leIndices and leGatilhos must come
        // before leRestricoes.
        leCharsets(e);
        leCampos(e);
        leRelacoes(e);
        leDependencias(e);
        leIndices();
        leGatilhos(e);
        leRestricoes(e);
        leGeradoresEExcecoes(e);
        leProcedimentos(e);
        leFuncoes(e);
        leFiltros(e);
        lePacotes(e);
        leConcessoes(e);
        leDescricoes(e);
        // Commits only after every query has succeeded.
        tr.confirma();
        return e;
    }

private:
    // Every query goes through the same transaction, so all readers see one consistent snapshot.
    QList<Linha> consulta(const QByteArray& sql) { return executa(banco, tr, sql).linhas; }

    // charsets maps each id to its name. colacoes keeps every (charset, collation) pair, system
    // ones included, because columns may use them. Only collations whose system flag is 0 go into
    // e.colacoes.
    void leCharsets(Esquema& e) {
        for (const Linha& l : consulta("SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME "
                                       "FROM RDB$CHARACTER_SETS"))
            charsets.insert(inteiro(l[0]), nome(l[1]));
        for (const Linha& l :
             consulta("SELECT RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$COLLATION_NAME, "
                      "COALESCE(RDB$SYSTEM_FLAG, 0), RDB$BASE_COLLATION_NAME, "
                      "RDB$COLLATION_ATTRIBUTES, RDB$SPECIFIC_ATTRIBUTES FROM RDB$COLLATIONS")) {
            colacoes.insert(chaveColacao(inteiro(l[0]), inteiro(l[1])), nome(l[2]));
            if (inteiro(l[3]) != 0)
                continue;
            Colacao c;
            c.nome = nome(l[2]);
            c.charset = charsets.value(inteiro(l[0]));
            c.base = nome(l[4]);
            c.atributos = inteiro(l[5]);
            c.especificos = texto(l[6]).trimmed();
            e.colacoes.insert(c.nome, c);
        }
    }
    // Charset id in the high 32 bits, collation id in the low 32: charset 4, collation 1 gives
    // 4*2^32+1 = 17179869185. The cast to quint32 stops a negative collation id from
    // sign-extending over the charset bits.
    static qint64 chaveColacao(int charset, int colacao) {
        return (static_cast<qint64>(charset) << 32) | static_cast<quint32>(colacao);
    }
    QByteArray nomeColacao(int charset, int colacao) const {
        // Collation 0 is the default one and yields an empty name, so no explicit collation is
        // recorded for it.
        return colacao ? colacoes.value(chaveColacao(charset, colacao)) : QByteArray();
    }

    void leCampos(Esquema& e) {
        // Array bounds grouped by field name. The ORDER BY keeps each list in dimension order, so
        // the first pair is the first dimension.
        QHash<QByteArray, QList<std::pair<int, int>>> dimensoes;
        for (const Linha& l : consulta("SELECT RDB$FIELD_NAME, RDB$LOWER_BOUND, RDB$UPPER_BOUND "
                                       "FROM RDB$FIELD_DIMENSIONS "
                                       "ORDER BY RDB$FIELD_NAME, RDB$DIMENSION"))
            dimensoes[nome(l[0])].append({inteiro(l[1]), inteiro(l[2])});
        for (const Linha& l : consulta(
                 "SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_LENGTH, "
                 "RDB$CHARACTER_LENGTH, RDB$FIELD_SCALE, RDB$FIELD_PRECISION, "
                 "RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, "
                 "RDB$VALIDATION_SOURCE, RDB$COMPUTED_SOURCE, RDB$SEGMENT_LENGTH "
                 "FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            Campo c;
            c.tipo.codigo = inteiro(l[1]);
            c.tipo.subtipo = inteiro(l[2]);
            c.tipo.tamanho = inteiro(l[3]);
            c.tipo.caracteres = inteiro(l[4]);
            c.tipo.escala = inteiro(l[5]);
            c.tipo.precisao = inteiro(l[6]);
            c.tipo.segmento = inteiro(l[13]);
            // Only these type codes carry a charset and collation, and 261 only with subtype 1;
            // every other field keeps idCharset -1.
            const bool temCharset = c.tipo.codigo == 14 || c.tipo.codigo == 37 ||
                                    c.tipo.codigo == 40 ||
                                    (c.tipo.codigo == 261 && c.tipo.subtipo == 1);
            // With a null charset id, the charset, collation and id stay unset.
            if (temCharset && l[7]) {
                c.idCharset = inteiro(l[7]);
                c.tipo.charset = charsets.value(c.idCharset);
                c.idColacao = inteiro(l[8]);
                c.tipo.colacao = nomeColacao(c.idCharset, c.idColacao);
            }
            // Example: a field with FIELD_LENGTH 10 and a null CHARACTER_LENGTH gets caracteres
            // 10. Type 261 is excluded because its length is not a character count.
            if (temCharset && c.tipo.caracteres == 0 && c.tipo.codigo != 261)
                c.tipo.caracteres = c.tipo.tamanho; // single-byte sets store no length
            c.naoNulo = inteiro(l[9]) != 0;
            // Yields an empty list for fields that are not arrays.
            c.tipo.dimensoes = dimensoes.value(nome(l[0]));
            c.padrao = texto(l[10]).trimmed();
            c.verificacao = texto(l[11]).trimmed();
            c.computado = texto(l[12]).trimmed();
            const QByteArray n = nome(l[0]);
            // All non-system fields are cached, implicit RDB$ ones included, since columns and
            // routine parameters typed inline point at them. Only the remaining names become
            // domains.
            campos.insert(n, c);
            if (!ehDeSistema(n)) {
                Dominio d;
                d.nome = n;
                d.tipo = c.tipo;
                d.padrao = c.padrao;
                d.naoNulo = c.naoNulo;
                d.verificacao = c.verificacao;
                e.dominios.insert(n, d);
            }
        }
    }

    // A relation with view BLR is a view and anything else a table. The column query below then
    // attaches columns to whichever of the two holds the name.
    void leRelacoes(Esquema& e) {
        QHash<QByteArray, bool> ehVisao;
        for (const Linha& l :
             consulta("SELECT RDB$RELATION_NAME, IIF(RDB$VIEW_BLR IS NULL, 0, 1), RDB$VIEW_SOURCE, "
                      "RDB$RELATION_TYPE, RDB$EXTERNAL_FILE "
                      "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            const QByteArray n = nome(l[0]);
            if (inteiro(l[1])) {
                Visao v;
                v.nome = n;
                v.fonte = texto(l[2]).trimmed();
                e.visoes.insert(n, v);
            } else {
                Tabela t;
                t.nome = n;
                t.tipoRelacao = inteiro(l[3]);
                t.arquivoExterno = texto(l[4]).trimmed();
                e.tabelas.insert(n, t);
            }
        }
        // Identity columns came with Firebird 3.
        const QByteArray identidade =
            fb3 ? "RF.RDB$IDENTITY_TYPE, G.RDB$INITIAL_VALUE FROM RDB$RELATION_FIELDS RF "
                  "LEFT JOIN RDB$GENERATORS G ON G.RDB$GENERATOR_NAME = RF.RDB$GENERATOR_NAME "
                : "NULL, NULL FROM RDB$RELATION_FIELDS RF ";
        // Before Firebird 3 the two identity columns are selected as NULL, so l[7] and l[8] stay
        // null below. The ORDER BY makes the appended columns follow field position, with the name
        // breaking ties.
        for (const Linha& l :
             consulta("SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, "
                      "RF.RDB$FIELD_SOURCE, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, "
                      "RF.RDB$COLLATION_ID, " +
                      identidade +
                      "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                      "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME")) {
            const QByteArray relacao = nome(l[0]);
            // A view only records its column names; their types come from its source.
            if (auto v = e.visoes.find(relacao); v != e.visoes.end()) {
                v->colunas.append(nome(l[1]));
                continue;
            }
            auto t = e.tabelas.find(relacao);
            // Rows whose relation was loaded as neither a table nor a view are ignored.
            if (t == e.tabelas.end())
                continue;
            Coluna c;
            c.nome = nome(l[1]);
            c.posicao = inteiro(l[2]);
            const QByteArray fonte = nome(l[3]);
            // A source missing from campos yields a default Campo, so the column gets an empty
            // type and idCharset -1.
            const Campo campo = campos.value(fonte);
            // An RDB$ source means the column was declared with its own type, so no domain is
            // named and only the copied type describes it.
            if (!ehDeSistema(fonte))
                c.dominio = fonte;
            c.tipo = campo.tipo;
            // A collation on the column overrides the field's, but only when the field has a
            // charset to look the pair up under.
            if (l[6] && campo.idCharset >= 0)
                c.tipo.colacao = nomeColacao(campo.idCharset, inteiro(l[6]));
            c.padrao = texto(l[5]).trimmed();
            c.naoNulo = inteiro(l[4]) != 0;
            c.computado = campo.computado;
            // Any non-null identity type marks an identity column; before Firebird 3 it is always
            // false.
            c.identidade = l[7].has_value();
            // Read as 64-bit; a missing generator row from the LEFT JOIN gives 0.
            c.inicioIdentidade = l[8] ? l[8]->trimmed().toLongLong() : 0;
            t->colunas.append(c);
        }
    }

    void leDependencias(Esquema& e) {
        // Type 1 is a view, 5 a procedure: what a view reads besides tables.
        for (const Linha& l : consulta(
                 "SELECT DISTINCT RDB$DEPENDENT_NAME, RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES "
                 "WHERE RDB$DEPENDENT_TYPE = 1 AND RDB$DEPENDED_ON_TYPE IN (0, 1, 5)")) {
            // Skips self-references; dependeDe merges repeated names.
            auto v = e.visoes.find(nome(l[0]));
            if (v != e.visoes.end() && nome(l[1]) != v->nome)
                v->dependeDe.insert(nome(l[1]));
        }
    }

    // Caches every non-system index, including those backing constraints; leRestricoes later
    // decides which ones are published. Segment names are grouped per index in field position
    // order.
    void leIndices() {
        for (const Linha& l : consulta("SELECT RDB$INDEX_NAME, RDB$FIELD_NAME FROM "
                                       "RDB$INDEX_SEGMENTS ORDER BY RDB$INDEX_NAME, "
                                       "RDB$FIELD_POSITION"))
            segmentos[nome(l[0])].append(nome(l[1]));
        for (const Linha& l :
             consulta("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, "
                      "RDB$INDEX_INACTIVE, RDB$EXPRESSION_SOURCE, COALESCE(RDB$SYSTEM_FLAG, 0) "
                      "FROM RDB$INDICES")) {
            if (inteiro(l[6]) != 0)
                continue;
            Indice i;
            i.nome = nome(l[0]);
            i.tabela = nome(l[1]);
            i.unico = inteiro(l[2]) != 0;
            // Any nonzero index type reads as descending; a null one reads as 0, ascending.
            i.descendente = inteiro(l[3]) != 0;
            // A null inactive flag reads as 0, so the index counts as active.
            i.ativo = inteiro(l[4]) == 0;
            i.expressao = texto(l[5]).trimmed();
            // An expression index has no segments, so its column list stays empty.
            i.colunas = segmentos.value(i.nome);
            indices.insert(i.nome, i);
        }
    }

    // Reads rows with system flag 0 or 3. Every source goes into fontesDeGatilho so that
    // leRestricoes can find check constraint bodies, but only flag-0 triggers on non-system tables
    // are published.
    void leGatilhos(Esquema& e) {
        for (const Linha& l :
             consulta("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                      "RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE, "
                      "COALESCE(RDB$SYSTEM_FLAG, 0) FROM RDB$TRIGGERS "
                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) IN (0, 3)")) {
            Gatilho g;
            g.nome = nome(l[0]);
            g.tabela = nome(l[1]);
            // The trigger type is read as 64-bit; null gives 0.
            g.tipo = l[2] ? l[2]->trimmed().toLongLong() : 0;
            g.sequencia = inteiro(l[3]);
            g.inativo = inteiro(l[4]) != 0;
            g.fonte = texto(l[5]).trimmed();
            if (inteiro(l[6]) == 0 && !ehDeSistema(g.tabela))
                e.gatilhos.insert(g.nome, g);
            fontesDeGatilho.insert(g.nome, g.fonte);
        }
    }

    // Each check constraint's source is taken from the first of its triggers met in the query;
    // later rows for the same constraint are ignored.
    void leRestricoes(Esquema& e) {
        QHash<QByteArray, QByteArray> verificacoes;
        for (const Linha& l : consulta("SELECT RDB$CONSTRAINT_NAME, RDB$TRIGGER_NAME FROM "
                                       "RDB$CHECK_CONSTRAINTS")) {
            const QByteArray gatilho = nome(l[1]);
            // Check constraints live in two system triggers; the generated
            // trigger names never collide with a user trigger's.
            e.gatilhos.remove(gatilho);
            if (fontesDeGatilho.contains(gatilho) && !verificacoes.contains(nome(l[0])))
                verificacoes.insert(nome(l[0]), fontesDeGatilho.value(gatilho));
        }
        // A constraint with the name of the unique or primary key its foreign key refers to. That
        // name is resolved in a second pass, because the referenced constraint may come later in
        // query order.
        struct Bruta {
            Restricao r;
            QByteArray unicaReferida;
        };
        QList<Bruta> brutas;
        QHash<QByteArray, qsizetype> porNome;
        QSet<QByteArray> indicesDeRestricao;
        for (const Linha& l : consulta(
                 "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$RELATION_NAME, "
                 "RC.RDB$INDEX_NAME, REF.RDB$CONST_NAME_UQ, REF.RDB$UPDATE_RULE, "
                 "REF.RDB$DELETE_RULE FROM RDB$RELATION_CONSTRAINTS RC "
                 "LEFT JOIN RDB$REF_CONSTRAINTS REF "
                 "ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME")) {
            Bruta b;
            b.r.nome = nome(l[0]);
            b.r.tipo = nome(l[1]);
            b.r.tabela = nome(l[2]);
            b.r.indice = nome(l[3]);
            // Recorded before the filters below, so an index that backs any constraint, even a
            // skipped one, is never published as a standalone index.
            if (!b.r.indice.isEmpty())
                indicesDeRestricao.insert(b.r.indice);
            // Constraints on system tables or views are skipped, since only loaded tables are
            // kept.
            if (!e.tabelas.contains(b.r.tabela))
                continue;
            // Any other constraint type is dropped; nullability is taken from RDB$RELATION_FIELDS
            // in leRelacoes instead.
            if (b.r.tipo != "PRIMARY KEY" && b.r.tipo != "UNIQUE" && b.r.tipo != "FOREIGN KEY" &&
                b.r.tipo != "CHECK")
                continue;
            // A CHECK constraint has no index, so this yields a default Indice: no columns, not
            // descending.
            const Indice indice = indices.value(b.r.indice);
            b.r.colunas = indice.colunas;
            b.r.indiceDescendente = indice.descendente;
            b.unicaReferida = nome(l[4]);
            // Rows without a matching RDB$REF_CONSTRAINTS row, which covers every constraint other
            // than a foreign key, default to RESTRICT.
            b.r.regraUpdate = l[5] ? nome(l[5]) : QByteArray("RESTRICT");
            b.r.regraDelete = l[6] ? nome(l[6]) : QByteArray("RESTRICT");
            if (b.r.tipo == "CHECK")
                b.r.fonte = verificacoes.value(b.r.nome);
            porNome.insert(b.r.nome, brutas.size());
            brutas.append(b);
        }
        for (Bruta& b : brutas) {
            // A foreign key whose referenced constraint was not kept leaves the referenced table
            // and columns empty.
            if (b.r.tipo == "FOREIGN KEY" && porNome.contains(b.unicaReferida)) {
                const Restricao& ref = brutas[porNome.value(b.unicaReferida)].r;
                b.r.tabelaReferida = ref.tabela;
                b.r.colunasReferidas = ref.colunas;
            }
            e.restricoes.append(b.r);
        }
        // Published indexes are those on loaded tables that back no constraint. The QMap gives
        // them in name order.
        for (const Indice& i : std::as_const(indices))
            if (!indicesDeRestricao.contains(i.nome) && e.tabelas.contains(i.tabela))
                e.indices.insert(i.nome, i);
    }

    void leGeradoresEExcecoes(Esquema& e) {
        // A sequence's start and step came with Firebird 3.
        for (const Linha& l :
             consulta(QByteArray("SELECT RDB$GENERATOR_NAME, ") +
                      (fb3 ? "RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT " : "0, 1 ") +
                      "FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            const QByteArray n = nome(l[0]);
            // Names with a system prefix are skipped even when their flag is 0.
            if (!ehDeSistema(n))
                e.geradores.insert(n, Gerador{n, l[1] ? l[1]->trimmed().toLongLong() : 0,
                                              l[2] ? inteiro(l[2]) : 1});
        }
        for (const Linha& l : consulta("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM "
                                       "RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            const QByteArray n = nome(l[0]);
            e.excecoes.insert(n, Excecao{n, texto(l[1])});
        }
    }

    void leProcedimentos(Esquema& e) {
        // Packaged routines (Firebird 3) belong to their package, not here.
        const bool comPacotes = e.versaoMotor >= 30;
        const char* sqlProcedimentos =
            comPacotes ? "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, RDB$ENGINE_NAME, "
                         "RDB$ENTRYPOINT FROM RDB$PROCEDURES "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL"
                       : "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, NULL, NULL "
                         "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        for (const Linha& l : consulta(sqlProcedimentos)) {
            Procedimento p;
            p.nome = nome(l[0]);
            p.fonte = texto(l[1]).trimmed();
            // A non-null engine marks an external procedure, which gets an EXTERNAL NAME ...
            // ENGINE clause built from the entry point and engine.
            if (l[2])
                p.externo = "EXTERNAL NAME " + literal(texto(l[3]).trimmed()) + " ENGINE " +
                            identificador(nome(l[2]));
            e.procedimentos.insert(p.nome, p);
        }
        // TYPE OF COLUMN came with Firebird 2.5, packages with 3.
        const QByteArray sqlParametros =
            QByteArray("SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE, "
                       "RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, "
                       "RDB$PARAMETER_MECHANISM, ") +
            (e.versaoMotor >= 25 ? "RDB$RELATION_NAME, RDB$FIELD_NAME " : "NULL, NULL ") +
            "FROM RDB$PROCEDURE_PARAMETERS " +
            (comPacotes ? "WHERE RDB$PACKAGE_NAME IS NULL " : "") +
            "ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER";
        for (const Linha& l : consulta(sqlParametros)) {
            auto p = e.procedimentos.find(nome(l[0]));
            // Skips parameters of procedures that were not loaded, such as packaged or system
            // ones.
            if (p == e.procedimentos.end())
                continue;
            Parametro par = parametro(nome(l[1]), nome(l[3]), inteiro(l[6]), nome(l[7]), nome(l[8]),
                                      l[4], l[5]);
            (inteiro(l[2]) == 0 ? p->entradas : p->saidas).append(par);
        }
    }

    // A routine's parameter or result: its own type, a domain, TYPE OF a
    // domain or TYPE OF COLUMN.
    Parametro parametro(const QByteArray& n, const QByteArray& fonte, int mecanismo,
                        const QByteArray& relacao, const QByteArray& campo, const Valor& padrao,
                        const Valor& nulo) const {
        Parametro par;
        par.nome = n;
        // A column reference wins only when both the relation and the field name are set.
        // Otherwise an RDB$ source means the type was written inline and is copied from the cached
        // field, with its collation. Any other source is a domain, prefixed by TYPE OF when the
        // mechanism is 1: source D and mechanism 1 give "TYPE OF " plus identificador of D.
        if (!relacao.isEmpty() && !campo.isEmpty()) {
            par.tipo = "TYPE OF COLUMN " + identificador(relacao) + '.' + identificador(campo);
        } else if (ehDeSistema(fonte)) {
            // A source missing from campos gives a default Tipo.
            const Tipo t = campos.value(fonte).tipo;
            par.tipo = t.texto();
            if (!t.colacao.isEmpty())
                par.tipo += " COLLATE " + identificador(t.colacao);
        } else {
            par.tipo = (mecanismo == 1 ? "TYPE OF " : "") + identificador(fonte);
        }
        par.padrao = texto(padrao).trimmed();
        par.naoNulo = inteiro(nulo) != 0;
        return par;
    }

    // Columns of RDB$FUNCTION_ARGUMENTS as read below.
    enum {
        aPosicao = 1,
        aMecanismo,
        aTipo,
        aEscala,
        aTamanho,
        aSubtipo,
        aCharset,
        aPrecisao,
        aCaracteres,
        aNome,
        aFonte,
        aPadrao,
        aNulo,
        aMecanismoArg,
        aRelacao,
        aCampo
    };

    // A legacy UDF's declaration, rebuilt from its arguments: the types are
    // stored in the argument rows, how each is passed in RDB$MECHANISM
    // (0 by value, 1 by reference, 2 by descriptor, 3 blob, 5 reference
    // with NULL; negative on the result for FREE_IT).
    QByteArray declaracaoUdf(const QByteArray& n, const QList<Linha>& args, int retorno,
                             const QByteArray& modulo, const QByteArray& entrada) const {
        // Arguments arrive ordered by position. The row with position 0 is the result, and any
        // other row is an argument.
        QByteArray lista, resultado;
        for (const Linha& a : args) {
            Tipo t;
            t.codigo = inteiro(a[aTipo]);
            t.escala = inteiro(a[aEscala]);
            t.tamanho = inteiro(a[aTamanho]);
            t.subtipo = inteiro(a[aSubtipo]);
            t.precisao = inteiro(a[aPrecisao]);
            // A null character length falls back to the byte length.
            t.caracteres = a[aCaracteres] ? inteiro(a[aCaracteres]) : t.tamanho;
            if ((t.codigo == 14 || t.codigo == 37 || t.codigo == 40) && a[aCharset])
                t.charset = charsets.value(inteiro(a[aCharset]));
            // Blob arguments are always written as plain BLOB, without subtype or charset.
            const QByteArray tipo = t.codigo == 261 ? QByteArray("BLOB") : t.texto();
            const int mecanismo = inteiro(a[aMecanismo]);
            // The sign only marks FREE_IT on the result, so the passing mode is its absolute
            // value: -2 gives mode 2, BY DESCRIPTOR, plus FREE_IT.
            const int modo = mecanismo < 0 ? -mecanismo : mecanismo;
            const QByteArray passagem = modo == 0   ? QByteArray(" BY VALUE")
                                        : modo == 2 ? QByteArray(" BY DESCRIPTOR")
                                                    : QByteArray();
            // The result keeps its FREE_IT marker but never NULL.
            if (inteiro(a[aPosicao]) == 0) {
                resultado = tipo + passagem + (mecanismo < 0 ? " FREE_IT" : "");
                continue;
            }
            // The first argument is preceded by a newline and indentation, and each later one by a
            // comma first. Mode 5 writes NULL instead of a passing clause; modes 1 and 3 write
            // none.
            lista += (lista.isEmpty() ? "\n    " : ",\n    ") + tipo +
                     (modo == 5 ? QByteArray(" NULL") : passagem);
        }
        // A nonzero RDB$RETURN_ARGUMENT means the function returns that argument, written RETURNS
        // PARAMETER n. Any result built from a position-0 row is then unused.
        return "DECLARE EXTERNAL FUNCTION " + identificador(n) + lista + "\nRETURNS " +
               (retorno != 0 ? "PARAMETER " + QByteArray::number(retorno) : resultado) +
               "\nENTRY_POINT " + literal(entrada) + " MODULE_NAME " + literal(modulo);
    }

    void leFuncoes(Esquema& e) {
        // All argument rows are grouped by function in position order before the functions are
        // read.
        QHash<QByteArray, QList<Linha>> argumentos;
        const QByteArray colunas =
            "SELECT RDB$FUNCTION_NAME, RDB$ARGUMENT_POSITION, RDB$MECHANISM, RDB$FIELD_TYPE, "
            "RDB$FIELD_SCALE, RDB$FIELD_LENGTH, RDB$FIELD_SUB_TYPE, RDB$CHARACTER_SET_ID, "
            "RDB$FIELD_PRECISION, RDB$CHARACTER_LENGTH, ";
        const QByteArray sqlArgumentos =
            colunas +
            (fb3 ? "RDB$ARGUMENT_NAME, RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, "
                   "RDB$NULL_FLAG, RDB$ARGUMENT_MECHANISM, RDB$RELATION_NAME, "
                   "RDB$FIELD_NAME FROM RDB$FUNCTION_ARGUMENTS "
                   "WHERE RDB$PACKAGE_NAME IS NULL "
                 : "NULL, NULL, NULL, NULL, NULL, NULL, NULL "
                   "FROM RDB$FUNCTION_ARGUMENTS ") +
            "ORDER BY RDB$FUNCTION_NAME, RDB$ARGUMENT_POSITION";
        for (const Linha& l : consulta(sqlArgumentos))
            argumentos[nome(l[0])].append(l);
        const QByteArray sqlFuncoes =
            fb3 ? "SELECT RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$MODULE_NAME, "
                  "RDB$ENTRYPOINT, RDB$RETURN_ARGUMENT, RDB$LEGACY_FLAG, "
                  "RDB$DETERMINISTIC_FLAG, RDB$ENGINE_NAME FROM RDB$FUNCTIONS "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL"
                : "SELECT RDB$FUNCTION_NAME, NULL, RDB$MODULE_NAME, RDB$ENTRYPOINT, "
                  "RDB$RETURN_ARGUMENT, 1, 0, NULL FROM RDB$FUNCTIONS "
                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        for (const Linha& l : consulta(sqlFuncoes)) {
            Funcao f;
            f.nome = nome(l[0]);
            const int retorno = inteiro(l[4]);
            const QList<Linha> args = argumentos.value(f.nome);
            // Legacy UDFs get a rebuilt DECLARE EXTERNAL FUNCTION statement and no parsed
            // parameters.
            if (inteiro(l[5]) == 1) {
                f.declaracaoExterna = declaracaoUdf(f.nome, args, retorno, texto(l[2]).trimmed(),
                                                    texto(l[3]).trimmed());
                e.funcoes.insert(f.nome, f);
                continue;
            }
            for (const Linha& a : args) {
                const Parametro p =
                    parametro(nome(a[aNome]), nome(a[aFonte]), inteiro(a[aMecanismoArg]),
                              nome(a[aRelacao]), nome(a[aCampo]), a[aPadrao], a[aNulo]);
                // The argument at the return position is the result and gets NOT NULL appended
                // when flagged; the rest are inputs in position order.
                if (inteiro(a[aPosicao]) == retorno)
                    f.retorno = p.naoNulo ? p.tipo + " NOT NULL" : p.tipo;
                else
                    f.entradas.append(p);
            }
            f.deterministica = inteiro(l[6]) != 0;
            // A non-null engine marks an external function, stored as a full CREATE FUNCTION text
            // built after the arguments were read. Otherwise only the PSQL source is kept.
            if (l[7])
                f.declaracaoExterna = "CREATE FUNCTION " + identificador(f.nome) + f.cabecalho() +
                                      "\nEXTERNAL NAME " + literal(texto(l[3]).trimmed()) +
                                      " ENGINE " + identificador(nome(l[7]));
            else
                f.fonte = texto(l[1]).trimmed();
            e.funcoes.insert(f.nome, f);
        }
    }

    void leFiltros(Esquema& e) {
        // Each filter is stored as a ready DECLARE FILTER statement keyed by its name.
        for (const Linha& l : consulta("SELECT RDB$FUNCTION_NAME, RDB$INPUT_SUB_TYPE, "
                                       "RDB$OUTPUT_SUB_TYPE, RDB$ENTRYPOINT, RDB$MODULE_NAME "
                                       "FROM RDB$FILTERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
            e.filtros.insert(nome(l[0]), "DECLARE FILTER " + identificador(nome(l[0])) +
                                             " INPUT_TYPE " + QByteArray::number(inteiro(l[1])) +
                                             " OUTPUT_TYPE " + QByteArray::number(inteiro(l[2])) +
                                             "\nENTRY_POINT " + literal(texto(l[3]).trimmed()) +
                                             " MODULE_NAME " + literal(texto(l[4]).trimmed()));
    }

    void lePacotes(Esquema& e) {
        // Packages exist only from Firebird 3; earlier engines leave e.pacotes empty.
        if (!fb3)
            return;
        for (const Linha& l : consulta("SELECT RDB$PACKAGE_NAME, RDB$PACKAGE_HEADER_SOURCE, "
                                       "RDB$PACKAGE_BODY_SOURCE FROM RDB$PACKAGES "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            Pacote p;
            p.nome = nome(l[0]);
            p.cabecalho = texto(l[1]).trimmed();
            p.corpo = texto(l[2]).trimmed();
            e.pacotes.insert(p.nome, p);
        }
    }

    void leConcessoes(Esquema& e) {
        for (const Linha& l : consulta("SELECT RDB$ROLE_NAME FROM RDB$ROLES "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
            e.papeis.insert(nome(l[0]));
        // Tables and views, triggers, procedures, exceptions, roles,
        // sequences, functions and packages: what GRANT can name; and the
        // kinds of object that metadata rights name.
        static const QSet<int> objetos{0,  1,  2,  5,  7,  13, 14, 15, 18, 21, 22,
                                       23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
        // Only privileges with these codes are kept; C, L and O are the metadata rights tested
        // below.
        static const QSet<QByteArray> privilegios{"S", "I", "U", "D", "R", "X",
                                                  "G", "M", "C", "L", "O"};
        for (const Linha& l :
             consulta("SELECT RDB$USER, RDB$USER_TYPE, RDB$GRANTOR, RDB$PRIVILEGE, "
                      "RDB$GRANT_OPTION, RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$OBJECT_TYPE "
                      "FROM RDB$USER_PRIVILEGES WHERE RDB$GRANTOR IS NOT NULL")) {
            Concessao c;
            c.usuario = nome(l[0]);
            c.tipoUsuario = inteiro(l[1]);
            c.privilegio = nome(l[3]);
            c.opcao = inteiro(l[4]);
            c.objeto = nome(l[5]);
            c.campo = nome(l[6]);
            c.tipoObjeto = inteiro(l[7]);
            // An owner's rights on what it made come with the object itself.
            const bool deMetadados =
                c.privilegio == "C" || c.privilegio == "L" || c.privilegio == "O";
            // The last test is an exclusive-or: metadata rights are kept only on names that
            // tipoDeMetadados recognizes, and other rights only on names it does not. For example,
            // S on such a name gives false != true and the row is skipped.
            if ((c.tipoUsuario == 8 && c.usuario == nome(l[2])) || ehDeSistema(c.objeto) ||
                !objetos.contains(c.tipoObjeto) || !privilegios.contains(c.privilegio) ||
                deMetadados != !tipoDeMetadados(c.objeto).isEmpty())
                continue;
            // Rows with the same key collapse into one entry.
            e.concessoes.insert(c.chave(), c);
        }
    }

    // COMMENT ON texts, under the object as the statement names it.
    void leDescricoes(Esquema& e) {
        // With no row or a null description, nothing is stored for the database.
        if (const Valor d = consulta("SELECT RDB$DESCRIPTION FROM RDB$DATABASE").value(0).value(0))
            e.descricoes.insert("DATABASE", *d);
        // The package filter is left empty before Firebird 3 because that column cannot be queried
        // there.
        const QByteArray semPacote = fb3 ? " AND RDB$PACKAGE_NAME IS NULL" : "";
        // Starts with WHERE, so every query built from it can have further conditions appended
        // with AND.
        const QByteArray usuario = " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        // Each entry is the kind word of the statement plus select text: the columns naming the
        // object, with NULL when a single name suffices, then FROM and the filters.
        const QList<std::pair<QByteArray, QByteArray>> consultas{
            {"TABLE",
             "RDB$RELATION_NAME, NULL FROM RDB$RELATIONS" + usuario + " AND RDB$VIEW_BLR IS NULL"},
            {"VIEW", "RDB$RELATION_NAME, NULL FROM RDB$RELATIONS" + usuario +
                         " AND RDB$VIEW_BLR IS NOT NULL"},
            {"COLUMN", "RDB$RELATION_NAME, RDB$FIELD_NAME FROM RDB$RELATION_FIELDS" + usuario},
            {"DOMAIN", "RDB$FIELD_NAME, NULL FROM RDB$FIELDS" + usuario +
                           " AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"},
            {"PROCEDURE", "RDB$PROCEDURE_NAME, NULL FROM RDB$PROCEDURES" + usuario + semPacote},
            {"PARAMETER", "RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS" +
                              usuario + semPacote},
            {fb3 ? "FUNCTION" : "EXTERNAL FUNCTION",
             "RDB$FUNCTION_NAME, NULL FROM RDB$FUNCTIONS" + usuario + semPacote},
            {"TRIGGER", "RDB$TRIGGER_NAME, NULL FROM RDB$TRIGGERS" + usuario},
            {"EXCEPTION", "RDB$EXCEPTION_NAME, NULL FROM RDB$EXCEPTIONS" + usuario},
            {"SEQUENCE", "RDB$GENERATOR_NAME, NULL FROM RDB$GENERATORS" + usuario},
            {"INDEX", "RDB$INDEX_NAME, NULL FROM RDB$INDICES" + usuario +
                          " AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"},
            {"ROLE", "RDB$ROLE_NAME, NULL FROM RDB$ROLES" + usuario},
            {"COLLATION", "RDB$COLLATION_NAME, NULL FROM RDB$COLLATIONS" + usuario},
            {"FILTER", "RDB$FUNCTION_NAME, NULL FROM RDB$FILTERS" + usuario},
        };
        // Inserts RDB$DESCRIPTION as the last column, just before the first " FROM ". For example,
        // "RDB$RELATION_NAME, NULL FROM RDB$RELATIONS WHERE ..." becomes "SELECT
        // RDB$RELATION_NAME, NULL, RDB$DESCRIPTION FROM RDB$RELATIONS WHERE ... AND
        // RDB$DESCRIPTION IS NOT NULL".
        auto le = [&](const QByteArray& tipo, const QByteArray& resto) {
            for (const Linha& l : consulta(
                     "SELECT " + resto.left(resto.indexOf(" FROM ")) + ", RDB$DESCRIPTION" +
                     resto.mid(resto.indexOf(" FROM ")) + " AND RDB$DESCRIPTION IS NOT NULL")) {
                // The names before the description: object, or its parts.
                QByteArray chave = tipo + ' ';
                // Null parts are skipped, so a table gives "TABLE " plus its quoted name and a
                // column gives "COLUMN T.C" with each part passed through identificador.
                for (qsizetype i = 0; i + 1 < l.size(); ++i)
                    if (l[i])
                        chave += (i ? "." : "") + identificador(nome(l[i]));
                e.descricoes.insert(chave, texto(l.last()));
            }
        };
        for (const auto& [tipo, resto] : consultas)
            le(tipo, resto);
        // Packages, function argument names and packaged routines are read only from Firebird 3.
        if (!fb3)
            return;
        const QByteArray noPacote = " AND RDB$PACKAGE_NAME IS NOT NULL";
        le("PACKAGE", "RDB$PACKAGE_NAME, NULL FROM RDB$PACKAGES" + usuario);
        le("FUNCTION PARAMETER", "RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME FROM "
                                 "RDB$FUNCTION_ARGUMENTS" +
                                     usuario + semPacote + " AND RDB$ARGUMENT_NAME IS NOT NULL");
        // Routines of packages, named through their package.
        le("PROCEDURE",
           "RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME FROM RDB$PROCEDURES" + usuario + noPacote);
        le("FUNCTION",
           "RDB$PACKAGE_NAME, RDB$FUNCTION_NAME FROM RDB$FUNCTIONS" + usuario + noPacote);
        le("PROCEDURE PARAMETER", "RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME FROM "
                                  "RDB$PROCEDURE_PARAMETERS" +
                                      usuario + noPacote);
        le("FUNCTION PARAMETER", "RDB$PACKAGE_NAME, RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME FROM "
                                 "RDB$FUNCTION_ARGUMENTS" +
                                     usuario + noPacote + " AND RDB$ARGUMENT_NAME IS NOT NULL");
    }

    // Must outlive the reader; every query runs on it through tr.
    Banco& banco;
    Transacao tr;
    // Set once in le from the engine version, before any query that depends on it.
    bool fb3 = false;
    QHash<int, QByteArray> charsets;
    // Keyed by chaveColacao, including system collations.
    QHash<qint64, QByteArray> colacoes;
    // Every non-system field, RDB$ implicit ones included, keyed by field name.
    QHash<QByteArray, Campo> campos;
    QHash<QByteArray, QList<QByteArray>> segmentos;
    // Every non-system index, including those that back constraints.
    QMap<QByteArray, Indice> indices;
    // Sources of every trigger read by leGatilhos, system flag 3 included, for check constraints.
    QHash<QByteArray, QByteArray> fontesDeGatilho;
};

} // namespace

Esquema leEsquema(Banco& banco) {
    return Leitor(banco).le();
}

} // namespace tavik::script
