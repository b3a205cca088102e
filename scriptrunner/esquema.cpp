/*
 * Turns the schema model's records into Firebird SQL text: identifiers and string literals are
 * quoted as needed, routine and check sources are normalized, and types, indexes, parameters,
 * routine headers, collations, grants and trigger events are written as statement fragments. The
 * quoting in identificador runs through nearly every writer here, and normalizaFonte is applied
 * wherever stored source is compared or written, so text that differs only in line ends or
 * trailing blanks renders the same. Restricao::assinatura and Concessao::chave build flat strings
 * that serve as identities when objects are matched. No state is shared between calls; the lookup
 * tables are function-local statics built on first use.
 */
#include "esquema.h"

#include <QHash>

namespace tavik::script {

namespace {

// Joins names with ", ", quoting each one as identificador decides, so {"ID", "order"} gives ID,
// "order". An empty list gives an empty result.
QByteArray listaDeNomes(const QList<QByteArray>& nomes) {
    QByteArray texto;
    for (const QByteArray& n : nomes) {
        if (!texto.isEmpty())
            texto += ", ";
        texto += identificador(n);
    }
    return texto;
}

// Firebird's reserved words: a name that is one of them needs quotes.
const QSet<QByteArray>& reservadas() {
    // Looked up with an exact, case-sensitive match, so only upper-case names are found here;
    // identificador already quotes any name that has a lower-case letter.
    static const QSet<QByteArray> palavras{"ADD",
                                           "ADMIN",
                                           "ALL",
                                           "ALTER",
                                           "AND",
                                           "ANY",
                                           "AS",
                                           "AT",
                                           "AVG",
                                           "BEGIN",
                                           "BETWEEN",
                                           "BIGINT",
                                           "BIT_LENGTH",
                                           "BLOB",
                                           "BOOLEAN",
                                           "BOTH",
                                           "BY",
                                           "CASE",
                                           "CAST",
                                           "CHAR",
                                           "CHAR_LENGTH",
                                           "CHARACTER",
                                           "CHARACTER_LENGTH",
                                           "CHECK",
                                           "CLOSE",
                                           "COLLATE",
                                           "COLUMN",
                                           "COMMIT",
                                           "CONNECT",
                                           "CONSTRAINT",
                                           "CORR",
                                           "COUNT",
                                           "COVAR_POP",
                                           "COVAR_SAMP",
                                           "CREATE",
                                           "CROSS",
                                           "CURRENT",
                                           "CURRENT_CONNECTION",
                                           "CURRENT_DATE",
                                           "CURRENT_ROLE",
                                           "CURRENT_TIME",
                                           "CURRENT_TIMESTAMP",
                                           "CURRENT_TRANSACTION",
                                           "CURRENT_USER",
                                           "CURSOR",
                                           "DATE",
                                           "DAY",
                                           "DEC",
                                           "DECIMAL",
                                           "DECLARE",
                                           "DEFAULT",
                                           "DELETE",
                                           "DELETING",
                                           "DETERMINISTIC",
                                           "DISCONNECT",
                                           "DISTINCT",
                                           "DOUBLE",
                                           "DROP",
                                           "ELSE",
                                           "END",
                                           "ESCAPE",
                                           "EXECUTE",
                                           "EXISTS",
                                           "EXTERNAL",
                                           "EXTRACT",
                                           "FALSE",
                                           "FETCH",
                                           "FILTER",
                                           "FLOAT",
                                           "FOR",
                                           "FOREIGN",
                                           "FROM",
                                           "FULL",
                                           "FUNCTION",
                                           "GDSCODE",
                                           "GLOBAL",
                                           "GRANT",
                                           "GROUP",
                                           "HAVING",
                                           "HOUR",
                                           "IN",
                                           "INDEX",
                                           "INNER",
                                           "INSENSITIVE",
                                           "INSERT",
                                           "INSERTING",
                                           "INT",
                                           "INTEGER",
                                           "INTO",
                                           "IS",
                                           "JOIN",
                                           "LEADING",
                                           "LEFT",
                                           "LIKE",
                                           "LONG",
                                           "LOWER",
                                           "MAX",
                                           "MERGE",
                                           "MIN",
                                           "MINUTE",
                                           "MONTH",
                                           "NATIONAL",
                                           "NATURAL",
                                           "NCHAR",
                                           "NO",
                                           "NOT",
                                           "NULL",
                                           "NUMERIC",
                                           "OCTET_LENGTH",
                                           "OF",
                                           "OFFSET",
                                           "ON",
                                           "ONLY",
                                           "OPEN",
                                           "OR",
                                           "ORDER",
                                           "OUTER",
                                           "OVER",
                                           "PARAMETER",
                                           "PLAN",
                                           "POSITION",
                                           "POST_EVENT",
                                           "PRECISION",
                                           "PRIMARY",
                                           "PROCEDURE",
                                           "RDB$DB_KEY",
                                           "RDB$RECORD_VERSION",
                                           "REAL",
                                           "RECORD_VERSION",
                                           "RECREATE",
                                           "RECURSIVE",
                                           "REFERENCES",
                                           "REGR_AVGX",
                                           "REGR_AVGY",
                                           "REGR_COUNT",
                                           "REGR_INTERCEPT",
                                           "REGR_R2",
                                           "REGR_SLOPE",
                                           "REGR_SXX",
                                           "REGR_SXY",
                                           "REGR_SYY",
                                           "RELEASE",
                                           "RETURN",
                                           "RETURNING_VALUES",
                                           "RETURNS",
                                           "REVOKE",
                                           "RIGHT",
                                           "ROLLBACK",
                                           "ROW",
                                           "ROW_COUNT",
                                           "ROWS",
                                           "SAVEPOINT",
                                           "SCROLL",
                                           "SECOND",
                                           "SELECT",
                                           "SENSITIVE",
                                           "SET",
                                           "SIMILAR",
                                           "SMALLINT",
                                           "SOME",
                                           "SQLCODE",
                                           "SQLSTATE",
                                           "START",
                                           "STDDEV_POP",
                                           "STDDEV_SAMP",
                                           "SUM",
                                           "TABLE",
                                           "THEN",
                                           "TIME",
                                           "TIMESTAMP",
                                           "TO",
                                           "TRAILING",
                                           "TRIGGER",
                                           "TRIM",
                                           "TRUE",
                                           "UNION",
                                           "UNIQUE",
                                           "UNKNOWN",
                                           "UPDATE",
                                           "UPDATING",
                                           "UPPER",
                                           "USER",
                                           "USING",
                                           "VALUE",
                                           "VALUES",
                                           "VAR_POP",
                                           "VAR_SAMP",
                                           "VARCHAR",
                                           "VARIABLE",
                                           "VARYING",
                                           "VIEW",
                                           "WHEN",
                                           "WHERE",
                                           "WHILE",
                                           "WITH",
                                           "YEAR"};
    return palavras;
}

} // namespace

// A name is written bare only if it starts with A–Z, holds nothing but A–Z, digits, '_' and '$',
// and is not in the reserved set. Anything else is put in double quotes with inner quotes doubled.
// For example, CLIENTE stays bare, ORDER becomes "ORDER", Cliente becomes "Cliente", and
// RDB$DB_KEY is quoted because it is listed. An empty name fails the first test and becomes "".
QByteArray identificador(const QByteArray& nome) {
    bool simples = !nome.isEmpty() && nome[0] >= 'A' && nome[0] <= 'Z';
    for (char c : nome)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            simples = false;
    if (simples && !reservadas().contains(nome))
        return nome;
    QByteArray q = nome;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// Wraps the text in single quotes and doubles any inner quote, so O'Brien becomes 'O''Brien'; an
// empty text gives ''.
QByteArray literal(const QByteArray& texto) {
    QByteArray q = texto;
    q.replace('\'', "''");
    return '\'' + q + '\'';
}

// Gives a canonical form of stored source for comparisons and output: line ends are unified,
// blanks at the ends of lines are dropped, and leading and trailing whitespace of the whole text
// is trimmed. Blanks inside lines and blank lines in the middle are kept.
QByteArray normalizaFonte(const QByteArray& fonte) {
    QByteArray t = fonte;
    // CRLF must be replaced before lone CR; in the other order each CRLF would turn into two line
    // breaks and add an empty line.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    // Blanks at the ends of lines are not part of what the source means.
    QList<QByteArray> linhas = t.split('\n');
    for (QByteArray& l : linhas) {
        while (!l.isEmpty() && (l.back() == ' ' || l.back() == '\t'))
            l.chop(1);
    }
    // trimmed also removes blank lines at the start and end that the per-line pass leaves as empty
    // strings.
    return linhas.join('\n').trimmed();
}

// Builds the full type text as base type, then array bounds, then segment size, then character
// set. For example, an INTEGER with dimensoes {(1,10),(0,5)} gives INTEGER [1:10, 0:5].
QByteArray Tipo::texto() const {
    // An array's bounds come between the type and its character set.
    QByteArray limites;
    if (!dimensoes.isEmpty()) {
        limites = " [";
        for (qsizetype i = 0; i < dimensoes.size(); ++i)
            limites += (i ? ", " : "") + QByteArray::number(dimensoes[i].first) + ':' +
                       QByteArray::number(dimensoes[i].second);
        limites += ']';
    }
    // semCharset never writes a character set, so the character set clause below is the only place
    // one is added.
    QByteArray t = semCharset() + limites;
    // The server's own default is left unsaid, as its extracts do.
    if (codigo == 261 && segmento > 0 && segmento != segmentoPadrao)
        t += " SEGMENT SIZE " + QByteArray::number(segmento);
    if (!charset.isEmpty())
        t += " CHARACTER SET " + identificador(charset);
    return t;
}

// Picks the SQL type name from codigo. For the integer codes and 27, a nonzero subtipo or escala
// switches to NUMERIC/DECIMAL, with the storage's widest precision used when precisao is 0. Codes
// with no case here are written as BLOB with the code left in a comment.
QByteArray Tipo::semCharset() const {
    // subtipo 2 selects DECIMAL and anything else NUMERIC. The scale is stored negative, so it is
    // negated: codigo 8, subtipo 1, precisao 0, escala -2 gives NUMERIC(9,2).
    auto numerico = [&](int precisaoPadrao) {
        const QByteArray nome = subtipo == 2 ? "DECIMAL" : "NUMERIC";
        return nome + '(' + QByteArray::number(precisao ? precisao : precisaoPadrao) + ',' +
               QByteArray::number(-escala) + ')';
    };
    switch (codigo) {
    case 7:
        return (subtipo || escala) ? numerico(4) : QByteArray("SMALLINT");
    case 8:
        return (subtipo || escala) ? numerico(9) : QByteArray("INTEGER");
    case 16:
        return (subtipo || escala) ? numerico(18) : QByteArray("BIGINT");
    case 10:
        return "FLOAT";
    case 27:
        return (subtipo || escala) ? numerico(15) : QByteArray("DOUBLE PRECISION");
    case 12:
        return "DATE";
    case 13:
        return "TIME";
    case 35:
        return "TIMESTAMP";
    case 23:
        return "BOOLEAN";
    case 14:
        return "CHAR(" + QByteArray::number(caracteres) + ')';
    case 37:
        return "VARCHAR(" + QByteArray::number(caracteres) + ')';
    case 40:
        return "CSTRING(" + QByteArray::number(caracteres) + ')';
    case 261:
        return "BLOB SUB_TYPE " + QByteArray::number(subtipo);
    default:
        return "/* type " + QByteArray::number(codigo) + " */ BLOB";
    }
}

// Linear search by exact byte match of the name; returns nullptr when absent. The pointer refers
// to an element of colunas, so it is only good while that list is not changed.
const Coluna* Tabela::coluna(const QByteArray& n) const {
    for (const Coluna& c : colunas)
        if (c.nome == n)
            return &c;
    return nullptr;
}

// Identity used to match constraints between schemas; the constraint's name is not part of it, so
// two constraints with different names and the same shape compare equal. Only foreign keys add the
// referenced side and their rules, and only CHECK adds its normalized source. A primary key on
// table T over columns A and B yields PRIMARY KEY|T|A,B.
QByteArray Restricao::assinatura() const {
    QByteArray a = tipo + '|' + tabela + '|' + colunas.join(',');
    if (tipo == "FOREIGN KEY")
        a += '|' + tabelaReferida + '|' + colunasReferidas.join(',') + '|' + regraUpdate + '|' +
             regraDelete;
    if (tipo == "CHECK")
        a += '|' + normalizaFonte(fonte);
    return a;
}

// Writes the index without the CREATE keyword, starting at UNIQUE, DESCENDING or INDEX. When an
// expression is present it replaces the column list and is written normalized, with nothing added
// around it.
QByteArray Indice::definicao() const {
    QByteArray d = QByteArray(unico ? "UNIQUE " : "") + (descendente ? "DESCENDING " : "") +
                   "INDEX " + identificador(nome) + " ON " + identificador(tabela);
    if (!expressao.isEmpty())
        d += " COMPUTED BY " + normalizaFonte(expressao);
    else
        d += " (" + listaDeNomes(colunas) + ')';
    return d;
}

// tipo is already text here; padrao is appended as it stands after one space, so it must carry its
// own keyword.
QByteArray Parametro::texto() const {
    QByteArray t = identificador(nome) + ' ' + tipo;
    if (naoNulo)
        t += " NOT NULL";
    if (!padrao.isEmpty())
        t += ' ' + padrao;
    return t;
}

// Lists inputs in parentheses and outputs after RETURNS, each parameter on its own line indented
// four spaces. A procedure with neither yields an empty header, and either list is omitted when
// empty.
QByteArray Procedimento::cabecalho() const {
    auto lista = [](const QList<Parametro>& ps) {
        QByteArray t;
        for (const Parametro& p : ps) {
            if (!t.isEmpty())
                t += ",\n    ";
            t += p.texto();
        }
        return t;
    };
    QByteArray c;
    if (!entradas.isEmpty())
        c += " (\n    " + lista(entradas) + ')';
    if (!saidas.isEmpty())
        c += "\nRETURNS (\n    " + lista(saidas) + ')';
    return c;
}

// Inputs are written like a procedure's, and the parentheses are left out when there are none.
// RETURNS with the return type is always written, followed by DETERMINISTIC when set.
QByteArray Funcao::cabecalho() const {
    QByteArray c;
    for (const Parametro& p : entradas)
        c += (c.isEmpty() ? " (\n    " : ",\n    ") + p.texto();
    if (!c.isEmpty())
        c += ')';
    c += "\nRETURNS " + retorno;
    if (deterministica)
        c += " DETERMINISTIC";
    return c;
}

// Each of the three attribute bits always writes one clause or its opposite: 1 means PAD SPACE, 2
// case-insensitive, 4 accent-insensitive. atributos 3 therefore gives PAD SPACE CASE INSENSITIVE
// ACCENT SENSITIVE. especificos is added as a quoted literal only when it is not empty.
QByteArray Colacao::definicao() const {
    QByteArray t = "CREATE COLLATION " + identificador(nome) + " FOR " + identificador(charset) +
                   " FROM EXTERNAL (" + literal(base) + ")";
    t += (atributos & 1) ? " PAD SPACE" : " NO PAD";
    t += (atributos & 2) ? " CASE INSENSITIVE" : " CASE SENSITIVE";
    t += (atributos & 4) ? " ACCENT INSENSITIVE" : " ACCENT SENSITIVE";
    if (!especificos.isEmpty())
        t += ' ' + literal(especificos);
    return t;
}

namespace {

// Maps a one-letter privilege code to its SQL word; a code with no entry is returned unchanged.
QByteArray nomeDoPrivilegio(const QByteArray& p) {
    static const QHash<QByteArray, QByteArray> nomes{
        {"S", "SELECT"},     {"I", "INSERT"},  {"U", "UPDATE"}, {"D", "DELETE"},
        {"R", "REFERENCES"}, {"X", "EXECUTE"}, {"G", "USAGE"}};
    return nomes.value(p, p);
}

// The kind word that names an object in GRANT and REVOKE, by RDB$OBJECT_TYPE.
QByteArray tipoNaConcessao(int tipo) {
    // Each result ends in a space so the caller can put the name straight after it. Kinds with no
    // case, such as tables, give an empty string and the name stands alone.
    switch (tipo) {
    case 1:
        return "VIEW ";
    case 2:
        return "TRIGGER ";
    case 5:
        return "PROCEDURE ";
    case 7:
        return "EXCEPTION ";
    case 13:
        return "ROLE ";
    case 14:
        return "SEQUENCE ";
    case 15:
        return "FUNCTION ";
    case 18:
        return "PACKAGE ";
    default:
        return {};
    }
}

} // namespace

// Joins every identifying field with '|' into the key used to match grants between schemas. opcao
// is not part of the key, so the same grant with a different grant or admin option gets the same
// key.
QByteArray Concessao::chave() const {
    return privilegio + '|' + QByteArray::number(tipoObjeto) + '|' + objeto + '|' + campo + '|' +
           QByteArray::number(tipoUsuario) + '|' + usuario;
}

// Metadata rights (Firebird 3) name a kind of object through a pseudo
// object such as SQL$TABLES.
QByteArray tipoDeMetadados(const QByteArray& objeto) {
    // An object with no entry gives an empty kind, so CREATE or ALTER ANY would be written with
    // nothing after it.
    static const QHash<QByteArray, QByteArray> tipos{
        {"SQL$TABLES", "TABLE"},         {"SQL$VIEWS", "VIEW"},
        {"SQL$PROCEDURES", "PROCEDURE"}, {"SQL$FUNCTIONS", "FUNCTION"},
        {"SQL$PACKAGES", "PACKAGE"},     {"SQL$GENERATORS", "SEQUENCE"},
        {"SQL$DOMAINS", "DOMAIN"},       {"SQL$EXCEPTIONS", "EXCEPTION"},
        {"SQL$ROLES", "ROLE"},           {"SQL$CHARSETS", "CHARACTER SET"},
        {"SQL$COLLATIONS", "COLLATION"}, {"SQL$FILTERS", "FILTER"}};
    return tipos.value(objeto);
}

// Builds the part of GRANT/REVOKE between the verb and TO/FROM. Privilege M writes only the
// object's name; C, L and O write CREATE, ALTER ANY or DROP ANY with the kind taken from the
// pseudo object. Any other privilege takes its SQL word, an optional column and ON. For example, U
// on column PRECO of table ITEM (tipoObjeto 0) gives UPDATE (PRECO) ON ITEM, and X on procedure P
// (tipoObjeto 5) gives EXECUTE ON PROCEDURE P.
QByteArray Concessao::oque() const {
    if (privilegio == "M")
        return identificador(objeto);
    if (privilegio == "C")
        return "CREATE " + tipoDeMetadados(objeto);
    if (privilegio == "L")
        return "ALTER ANY " + tipoDeMetadados(objeto);
    if (privilegio == "O")
        return "DROP ANY " + tipoDeMetadados(objeto);
    QByteArray t = nomeDoPrivilegio(privilegio);
    if (!campo.isEmpty())
        t += " (" + identificador(campo) + ')';
    // Tables and views are named bare; every other object with its kind.
    return t + " ON " + (tipoObjeto <= 1 ? QByteArray() : tipoNaConcessao(tipoObjeto)) +
           identificador(objeto);
}

// Grantee kind 8 is written as USER name, except the name PUBLIC, which is written bare. Other
// kinds use the same kind words as objects, and a kind with no word leaves the name bare.
QByteArray Concessao::quem() const {
    if (tipoUsuario == 8)
        return usuario == "PUBLIC" ? QByteArray("PUBLIC") : "USER " + identificador(usuario);
    return tipoNaConcessao(tipoUsuario) + identificador(usuario);
}

// opcao 2 adds WITH ADMIN OPTION and 1 adds WITH GRANT OPTION; any other value adds nothing.
QByteArray Concessao::grant() const {
    return "GRANT " + oque() + " TO " + quem() +
           (opcao == 2   ? QByteArray(" WITH ADMIN OPTION")
            : opcao == 1 ? QByteArray(" WITH GRANT OPTION")
                         : QByteArray());
}

// No option clause is written, so the statement takes away the privilege as a whole.
QByteArray Concessao::revoke() const {
    return "REVOKE " + oque() + " FROM " + quem();
}

// Turns the stored trigger type into the event clause. The DDL test comes first, so a value with
// bit 14 set and bit 13 clear takes that branch, and any other value with bit 13 set is a database
// event. Everything else is read as a table trigger.
QByteArray Gatilho::evento() const {
    // DDL triggers: bit 0 AFTER, bit 14 the kind, one bit per statement from
    // bit 1 on, bits 13 to 15 left out.
    if ((tipo & 0x6000) == 0x4000) {
        // Indexed by bit position; the null entries at 0 and 13 to 15 mark bits that name no
        // statement, and the loop skips them.
        static const char* instrucoes[48] = {nullptr,
                                             "CREATE TABLE",
                                             "ALTER TABLE",
                                             "DROP TABLE",
                                             "CREATE PROCEDURE",
                                             "ALTER PROCEDURE",
                                             "DROP PROCEDURE",
                                             "CREATE FUNCTION",
                                             "ALTER FUNCTION",
                                             "DROP FUNCTION",
                                             "CREATE TRIGGER",
                                             "ALTER TRIGGER",
                                             "DROP TRIGGER",
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             "CREATE EXCEPTION",
                                             "ALTER EXCEPTION",
                                             "DROP EXCEPTION",
                                             "CREATE VIEW",
                                             "ALTER VIEW",
                                             "DROP VIEW",
                                             "CREATE DOMAIN",
                                             "ALTER DOMAIN",
                                             "DROP DOMAIN",
                                             "CREATE ROLE",
                                             "ALTER ROLE",
                                             "DROP ROLE",
                                             "CREATE INDEX",
                                             "ALTER INDEX",
                                             "DROP INDEX",
                                             "CREATE SEQUENCE",
                                             "ALTER SEQUENCE",
                                             "DROP SEQUENCE",
                                             "CREATE USER",
                                             "ALTER USER",
                                             "DROP USER",
                                             "CREATE COLLATION",
                                             "DROP COLLATION",
                                             "ALTER CHARACTER SET",
                                             "CREATE PACKAGE",
                                             "ALTER PACKAGE",
                                             "DROP PACKAGE",
                                             "CREATE PACKAGE BODY",
                                             "DROP PACKAGE BODY",
                                             "CREATE MAPPING",
                                             "ALTER MAPPING",
                                             "DROP MAPPING"};
        QByteArray e = (tipo & 1) ? "AFTER " : "BEFORE ";
        // Bits 0, 13 and 14 are masked out so that only statement bits remain, both for the "any"
        // test and for the loop.
        const quint64 eventos = static_cast<quint64>(tipo) & ~quint64(0x6001);
        // When every statement bit up to bit 62 is set, the single ANY DDL STATEMENT form is
        // written in place of a list.
        if (eventos == (quint64(0x7FFFFFFFFFFFFFFF) & ~quint64(0x6001)))
            return e + "ANY DDL STATEMENT";
        bool primeira = true;
        // Statements follow bit order, joined by OR: tipo 0x4006 leaves bits 1 and 2, giving
        // BEFORE CREATE TABLE OR ALTER TABLE.
        for (int i = 1; i < 48; ++i) {
            if (!instrucoes[i] || !(eventos & (quint64(1) << i)))
                continue;
            e += primeira ? "" : " OR ";
            e += instrucoes[i];
            primeira = false;
        }
        return e;
    }
    if (tipo & 0x2000) {
        static const char* eventos[] = {"CONNECT", "DISCONNECT", "TRANSACTION START",
                                        "TRANSACTION COMMIT", "TRANSACTION ROLLBACK"};
        // The low thirteen bits pick the event: 0x2002 gives ON TRANSACTION START. An index
        // outside 0 to 4 is written as CONNECT.
        const int i = tipo & 0x1fff;
        return QByteArray("ON ") + (i >= 0 && i < 5 ? eventos[i] : "CONNECT");
    }
    // Table triggers: one bit for BEFORE/AFTER, then up to three actions of
    // two bits each (1 INSERT, 2 UPDATE, 3 DELETE).
    const int t = tipo + 1;
    QByteArray e = (t & 1) ? "AFTER" : "BEFORE";
    static const char* acoes[] = {"", "INSERT", "UPDATE", "DELETE"};
    bool primeira = true;
    for (int i = 0; i < 3; ++i) {
        const int acao = (t >> (i * 2 + 1)) & 3;
        // An empty group means no further action in that slot; the loop still checks all three
        // groups.
        if (!acao)
            continue;
        e += primeira ? " " : " OR ";
        e += acoes[acao];
        primeira = false;
    }
    return e;
}

} // namespace tavik::script
