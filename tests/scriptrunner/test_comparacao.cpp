/*
 * End-to-end tests of the comparison, run through the runner against a real Firebird database.
 * Most of them follow one path. alvo.executa builds the target, compara hands the runner the
 * published metadata and answers the change script, and semComentarios keeps only the executable
 * lines for checking. aplica then runs the script, queries check the data, and a second compara
 * expects nothing. Other tests cover changes that must stay commented out because they could lose
 * data, stale output, broken or redirecting metadata scripts, a refused login, tool objects, file
 * permissions, the column-order option and the forced-writes setting of the scratch database.
 */
#include "comparacao.h"
#include "comparacaoteste.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavik::teste;

namespace {

// One check after the change: a query whose single value, as BancoTeste::valor gives it in text,
// must equal esperado.
struct Verificacao {
    const char* sql;
    const char* esperado;
};

struct CasoObjeto {
    const char* nome;
    const char* alvo;                    // the database before the upgrade
    const char* publicado;               // the published metadata script
    std::vector<const char*> instrucoes; // each must be in the change script
    std::vector<Verificacao> depois;     // checks once the change script ran
};

// The Comparacao fixture with a CasoObjeto parameter; gtest builds a new fixture, and so a new
// target database, for each instance.
class ComparacaoPorTipo : public Comparacao, public ::testing::WithParamInterface<CasoObjeto> {};

// Each kind of object: the target differs, the change script holds the
// statements that mend it, it runs, and a second comparison finds nothing.
TEST_P(ComparacaoPorTipo, ChangeScriptBringsTheTargetToThePublishedSchema) {
    const CasoObjeto& caso = GetParam();
    alvo.executa(caso.alvo);
    const QByteArray script = compara(caso.publicado);
    ASSERT_FALSE(script.isEmpty()) << "no change script";
    // Commented-out lines are dropped first, so a statement the script only shows as "-- …" does
    // not count as present.
    const QByteArray instrucoes = semComentarios(script);
    for (const char* esperada : caso.instrucoes)
        EXPECT_TRUE(instrucoes.contains(esperada)) << esperada << "\n--- in ---\n"
                                                   << script.constData();
    // aplica runs the change script itself, not the expected statements, so the checks below see
    // what the script really did.
    aplica();
    for (const Verificacao& v : caso.depois)
        EXPECT_EQ(alvo.valor(v.sql), v.esperado) << v.sql;
    // An empty second result shows the change converged; any difference left would write the file
    // again.
    EXPECT_EQ(compara(caso.publicado), QByteArray()) << "still different after the change";
}

// Worked values: in TablesAndColumns PRECO gains scale 4 and DOBRO becomes QTD * 3, so the row
// reads "um|1.5000|3|9"; CODIGO may turn NOT NULL because its row holds 'c'. Keys counts five
// constraints: PAI's primary and unique keys, and FILHO's primary, foreign and check constraints.
// V0_TOPO needs V9_BASE though its name sorts first, and reads (1 + 2) * 2 = 6. SP_B gives SP_C's
// 10 + 1 = 11, and SP_A(4) takes Z's default 0. In Triggers the SELECT … INTO needs T to hold one
// row, and "7|2" shows that TR_A's new body ran while the now inactive TR_X left A alone.
INSTANTIATE_TEST_SUITE_P(
    Objetos, ComparacaoPorTipo,
    ::testing::Values(
        CasoObjeto{
            "Domains",
            "CREATE DOMAIN D_TXT AS VARCHAR(20);\n"
            "CREATE DOMAIN D_VAL AS INTEGER DEFAULT 1 CHECK (VALUE > 0);\n"
            "CREATE DOMAIN D_OPC AS INTEGER NOT NULL;\n",
            "CREATE DOMAIN D_TXT AS VARCHAR(40) DEFAULT 'x';\n"
            "CREATE DOMAIN D_VAL AS BIGINT DEFAULT 2 CHECK (VALUE > 1);\n"
            "CREATE DOMAIN D_OPC AS INTEGER;\n"
            "CREATE DOMAIN D_NOVO AS CHAR(2) CHARACTER SET WIN1252 NOT NULL COLLATE WIN_PTBR;\n",
            {"ALTER DOMAIN D_TXT TYPE VARCHAR(40)", "ALTER DOMAIN D_TXT SET DEFAULT 'x'",
             "ALTER DOMAIN D_VAL TYPE BIGINT", "ALTER DOMAIN D_VAL DROP CONSTRAINT",
             "ALTER DOMAIN D_VAL ADD CONSTRAINT CHECK (VALUE > 1)",
             "ALTER DOMAIN D_OPC DROP NOT NULL", "CREATE DOMAIN D_NOVO AS CHAR(2)"},
            {{"SELECT C.RDB$COLLATION_NAME FROM RDB$FIELDS F JOIN RDB$COLLATIONS C ON "
              "C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID AND C.RDB$COLLATION_ID = "
              "F.RDB$COLLATION_ID WHERE F.RDB$FIELD_NAME = 'D_NOVO'",
              "WIN_PTBR"}}},
        CasoObjeto{
            "TablesAndColumns",
            "CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(20), PRECO NUMERIC(9,2),\n"
            "  QTD SMALLINT, OBS VARCHAR(10) DEFAULT 'a', ATIVO CHAR(1) NOT NULL,\n"
            "  CODIGO VARCHAR(10), DOBRO COMPUTED BY (QTD * 2));\n"
            "INSERT INTO T (ID, NOME, PRECO, QTD, ATIVO, CODIGO) VALUES (1, 'um', 1.5, 3, 'S', "
            "'c');\n",
            "CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(50), PRECO NUMERIC(15,4),\n"
            "  QTD INTEGER, OBS VARCHAR(10) DEFAULT 'b', ATIVO CHAR(1),\n"
            "  CODIGO VARCHAR(10) NOT NULL, DOBRO COMPUTED BY (QTD * 3),\n"
            "  CRIADO TIMESTAMP DEFAULT CURRENT_TIMESTAMP, SALDO NUMERIC(15,2) DEFAULT 0 NOT "
            "NULL);\n"
            "CREATE TABLE NOVA (A INTEGER, B BLOB SUB_TYPE 1 CHARACTER SET WIN1252);\n",
            {"ALTER TABLE T ALTER COLUMN NOME TYPE VARCHAR(50)",
             "ALTER TABLE T ALTER COLUMN PRECO TYPE NUMERIC(15,4)",
             "ALTER TABLE T ALTER COLUMN QTD TYPE INTEGER",
             "ALTER TABLE T ALTER COLUMN OBS SET DEFAULT 'b'",
             "ALTER TABLE T ALTER COLUMN ATIVO DROP NOT NULL",
             "ALTER TABLE T ALTER COLUMN CODIGO SET NOT NULL",
             "ALTER TABLE T ALTER COLUMN DOBRO TYPE BIGINT COMPUTED BY (QTD * 3)",
             "ALTER TABLE T ADD CRIADO TIMESTAMP DEFAULT CURRENT_TIMESTAMP",
             "ALTER TABLE T ADD SALDO NUMERIC(15,2) DEFAULT 0 NOT NULL", "CREATE TABLE NOVA ("},
            {{"SELECT NOME || '|' || PRECO || '|' || QTD || '|' || DOBRO FROM T", "um|1.5000|3|9"},
             {"SELECT COUNT(*) FROM NOVA", "0"}}},
        CasoObjeto{
            "Keys",
            "CREATE TABLE PAI (ID INTEGER NOT NULL, COD VARCHAR(5) NOT NULL);\n"
            "CREATE TABLE FILHO (ID INTEGER NOT NULL, PAI_ID INTEGER, VALOR INTEGER);\n"
            "INSERT INTO PAI VALUES (1, 'A');\nINSERT INTO FILHO VALUES (1, 1, 5);\n",
            "CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, COD VARCHAR(5) NOT NULL,\n"
            "  CONSTRAINT UQ_PAI_COD UNIQUE (COD));\n"
            "CREATE TABLE FILHO (ID INTEGER NOT NULL, PAI_ID INTEGER, VALOR INTEGER,\n"
            "  CONSTRAINT PK_FILHO PRIMARY KEY (ID),\n"
            "  CONSTRAINT FK_FILHO_PAI FOREIGN KEY (PAI_ID) REFERENCES PAI (ID) ON DELETE "
            "CASCADE,\n"
            "  CHECK (VALOR >= 0));\n",
            {"ALTER TABLE PAI ADD PRIMARY KEY (ID)",
             "ALTER TABLE PAI ADD CONSTRAINT UQ_PAI_COD UNIQUE (COD)",
             "ALTER TABLE FILHO ADD CONSTRAINT PK_FILHO PRIMARY KEY (ID)",
             "ALTER TABLE FILHO ADD CONSTRAINT FK_FILHO_PAI FOREIGN KEY (PAI_ID) REFERENCES PAI "
             "(ID) ON DELETE CASCADE",
             "ALTER TABLE FILHO ADD CHECK (VALOR >= 0)"},
            {{"SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME IN ('PAI', "
              "'FILHO') AND RDB$CONSTRAINT_TYPE <> 'NOT NULL'",
              "5"}}},
        CasoObjeto{
            "Indices",
            "CREATE TABLE T (A INTEGER, B VARCHAR(10));\n"
            "CREATE INDEX IX_A ON T (A);\nCREATE INDEX IX_B ON T (B);\n",
            "CREATE TABLE T (A INTEGER, B VARCHAR(10));\n"
            "CREATE INDEX IX_A ON T (A, B);\nCREATE INDEX IX_B ON T (B);\n"
            "ALTER INDEX IX_B INACTIVE;\n"
            "CREATE DESCENDING INDEX IX_C ON T (B);\n"
            "CREATE UNIQUE INDEX IX_D ON T COMPUTED BY (UPPER(B));\n",
            {"DROP INDEX IX_A", "CREATE INDEX IX_A ON T (A, B)", "ALTER INDEX IX_B INACTIVE",
             "CREATE DESCENDING INDEX IX_C ON T (B)",
             "CREATE UNIQUE INDEX IX_D ON T COMPUTED BY (UPPER(B))"},
            {{"SELECT RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_B'", "1"},
             {"SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = 'IX_A'", "2"}}},
        CasoObjeto{"Sequences",
                   "CREATE SEQUENCE G_A;\n",
                   "CREATE SEQUENCE G_A;\nCREATE SEQUENCE G_NOVA;\n"
                   "ALTER SEQUENCE G_NOVA RESTART WITH 42;\nCREATE GENERATOR G_ZERO;\n",
                   {"CREATE SEQUENCE G_NOVA", "ALTER SEQUENCE G_NOVA RESTART WITH 42",
                    "CREATE SEQUENCE G_ZERO"},
                   {{"SELECT GEN_ID(G_NOVA, 0) FROM RDB$DATABASE", "42"},
                    {"SELECT GEN_ID(G_ZERO, 0) FROM RDB$DATABASE", "0"}}},
        CasoObjeto{"Exceptions",
                   "CREATE EXCEPTION E_A 'velha';\n",
                   "CREATE EXCEPTION E_A 'nova, d''agua';\nCREATE EXCEPTION E_B 'b';\n",
                   {"ALTER EXCEPTION E_A 'nova, d''agua'", "CREATE EXCEPTION E_B 'b'"},
                   {{"SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_A'",
                     "nova, d'agua"}}},
        CasoObjeto{"Views",
                   "CREATE TABLE T (A INTEGER, B INTEGER);\nINSERT INTO T VALUES (1, 2);\n"
                   "CREATE VIEW V1 AS SELECT A FROM T;\n",
                   "CREATE TABLE T (A INTEGER, B INTEGER);\n"
                   "CREATE VIEW V1 (A, B) AS SELECT A, B FROM T;\n"
                   "CREATE VIEW V9_BASE (S) AS SELECT A + B FROM T;\n"
                   "CREATE VIEW V0_TOPO (S2) AS SELECT S * 2 FROM V9_BASE;\n",
                   {"CREATE OR ALTER VIEW V1 (A, B)", "CREATE VIEW V9_BASE (S)",
                    "CREATE VIEW V0_TOPO (S2)"},
                   {{"SELECT S2 FROM V0_TOPO", "6"}, {"SELECT B FROM V1", "2"}}},
        CasoObjeto{
            "Procedures",
            "SET TERM ^ ;\nCREATE PROCEDURE SP_A (X INTEGER) RETURNS (Y INTEGER) AS\n"
            "BEGIN\n  Y = X;\n  SUSPEND;\nEND^\nSET TERM ; ^\n",
            "SET TERM ^ ;\n"
            "CREATE PROCEDURE SP_C RETURNS (R INTEGER) AS\nBEGIN\n  R = 10;\n  SUSPEND;\nEND^\n"
            "CREATE PROCEDURE SP_B RETURNS (R INTEGER) AS\nBEGIN\n"
            "  SELECT R + 1 FROM SP_C INTO :R;\n  SUSPEND;\nEND^\n"
            "CREATE PROCEDURE SP_A (X INTEGER, Z INTEGER = 0) RETURNS (Y INTEGER) AS\n"
            "DECLARE VARIABLE K INTEGER;\nBEGIN\n  K = X + Z;\n  Y = K;\n  SUSPEND;\nEND^\n"
            "SET TERM ; ^\n",
            {"CREATE PROCEDURE SP_B", "CREATE PROCEDURE SP_C", "ALTER PROCEDURE SP_A",
             "Z INTEGER = 0"},
            {{"SELECT Y FROM SP_A(2, 3)", "5"},
             {"SELECT Y FROM SP_A(4)", "4"},
             {"SELECT R FROM SP_B", "11"}}},
        CasoObjeto{"Triggers",
                   "CREATE TABLE T (A INTEGER, B INTEGER);\nCREATE TABLE LOG_ (N INTEGER);\n"
                   "SET TERM ^ ;\n"
                   "CREATE TRIGGER TR_A FOR T ACTIVE BEFORE INSERT POSITION 0 AS\n"
                   "BEGIN\n  NEW.B = 1;\nEND^\n"
                   "CREATE TRIGGER TR_X FOR T ACTIVE BEFORE INSERT POSITION 5 AS\n"
                   "BEGIN\n  NEW.A = -1;\nEND^\n"
                   "SET TERM ; ^\n",
                   "CREATE TABLE T (A INTEGER, B INTEGER);\nCREATE TABLE LOG_ (N INTEGER);\n"
                   "SET TERM ^ ;\n"
                   "CREATE TRIGGER TR_A FOR T ACTIVE BEFORE INSERT POSITION 0 AS\n"
                   "BEGIN\n  NEW.B = 2;\nEND^\n"
                   "CREATE TRIGGER TR_X FOR T INACTIVE BEFORE INSERT POSITION 5 AS\n"
                   "BEGIN\n  NEW.A = -1;\nEND^\n"
                   "CREATE TRIGGER TR_N FOR T ACTIVE AFTER INSERT OR UPDATE POSITION 1 AS\n"
                   "BEGIN\n  INSERT INTO LOG_ VALUES (NEW.A);\nEND^\n"
                   "CREATE TRIGGER TR_CON ACTIVE ON CONNECT POSITION 0 AS\nBEGIN\nEND^\n"
                   "SET TERM ; ^\n"
                   "INSERT INTO T (A) VALUES (7);\n",
                   {"CREATE OR ALTER TRIGGER TR_A FOR T ACTIVE BEFORE INSERT POSITION 0",
                    "CREATE OR ALTER TRIGGER TR_X FOR T INACTIVE BEFORE INSERT POSITION 5",
                    "CREATE TRIGGER TR_N FOR T ACTIVE AFTER INSERT OR UPDATE POSITION 1",
                    "CREATE TRIGGER TR_CON ACTIVE ON CONNECT POSITION 0"},
                   {{"EXECUTE BLOCK RETURNS (R VARCHAR(20)) AS BEGIN INSERT INTO T (A) VALUES (7); "
                     "SELECT A || '|' || B FROM T INTO :R; SUSPEND; END",
                     "7|2"},
                    {"SELECT N FROM LOG_", "7"}}}),
    [](const auto& info) { return std::string(info.param.nome); });

// The published schema would narrow TXT below its stored text, change CODIGO's type and OBS's
// charset, make N NOT NULL over a NULL, add NOVA NOT NULL to a table with a row, and drop EXTRA,
// SO_AQUI, its view and the sequence. Each such step must appear only as a "-- " line, so that the
// row and the view survive intact.
TEST_F(Comparacao, NeverLosesDataOfTheTarget) {
    alvo.executa("CREATE TABLE T (ID INTEGER NOT NULL, TXT VARCHAR(40), CODIGO VARCHAR(10),\n"
                 "  OBS VARCHAR(10) CHARACTER SET WIN1252, EXTRA VARCHAR(10), N INTEGER);\n"
                 "CREATE TABLE SO_AQUI (X INTEGER);\n"
                 "CREATE VIEW V_SO_AQUI AS SELECT X FROM SO_AQUI;\n"
                 "CREATE SEQUENCE G_SO_AQUI;\n"
                 "INSERT INTO T VALUES (1, 'um texto longo demais', 'x1', 'o', 'e', NULL);\n"
                 "INSERT INTO SO_AQUI VALUES (5);\n");
    const QByteArray script =
        compara("CREATE TABLE T (ID INTEGER NOT NULL, TXT VARCHAR(5) DEFAULT 'x' NOT NULL,\n"
                "  CODIGO INTEGER,\n"
                "  OBS VARCHAR(10) CHARACTER SET UTF8, N INTEGER NOT NULL,\n"
                "  NOVA INTEGER NOT NULL);\n");
    ASSERT_FALSE(script.isEmpty());
    const QByteArray instrucoes = semComentarios(script);
    // "DROP" alone bars any executable drop, and "TXT SET" bars both TXT's new default and its NOT
    // NULL.
    for (const char* proibida : {"TXT TYPE", "CODIGO TYPE", "OBS TYPE", "DROP", "N SET NOT NULL",
                                 "NOVA SET NOT NULL", "TXT SET"})
        EXPECT_FALSE(instrucoes.contains(proibida)) << proibida << "\n" << script.constData();
    // What was left out is there for a person to see.
    for (const char* comentada :
         {"-- ALTER TABLE T ALTER COLUMN TXT TYPE VARCHAR(5)", "-- ALTER TABLE T DROP EXTRA;",
          "-- DROP TABLE SO_AQUI;", "-- DROP VIEW V_SO_AQUI;", "-- DROP SEQUENCE G_SO_AQUI;",
          "-- ALTER TABLE T ALTER COLUMN N SET NOT NULL;",
          "-- ALTER TABLE T ALTER COLUMN NOVA SET NOT NULL;",
          "-- ALTER TABLE T ALTER COLUMN TXT SET DEFAULT 'x';",
          "-- ALTER TABLE T ALTER COLUMN TXT SET NOT NULL;"})
        EXPECT_TRUE(script.contains(comentada)) << comentada << "\n" << script.constData();
    aplica();
    // NOVA exists but is NULL, so it was added without its NOT NULL.
    EXPECT_EQ(alvo.consulta("SELECT ID, TXT, CODIGO, OBS, EXTRA, N, NOVA FROM T"),
              (QList<QList<QByteArray>>{
                  {"1", "um texto longo demais", "x1", "o", "e", "<null>", "<null>"}}));
    EXPECT_EQ(alvo.valor("SELECT X FROM V_SO_AQUI"), "5");
}

// An identical schema must answer empty with exit code 0, and the stale DB_comparer.sql written
// beforehand must be gone afterwards.
TEST_F(Comparacao, SameSchemaWritesNoFileAndRemovesAnOldOne) {
    const QByteArray schema = "CREATE DOMAIN D_X AS VARCHAR(10) DEFAULT 'a';\n"
                              "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, X D_X,\n"
                              "  Y NUMERIC(15,2) DEFAULT 0 NOT NULL CHECK (Y >= 0));\n"
                              "CREATE INDEX IX_T ON T (X);\nCREATE SEQUENCE G_T;\n"
                              "CREATE EXCEPTION E_T 'e';\nCREATE VIEW V_T AS SELECT X FROM T;\n"
                              "SET TERM ^ ;\n"
                              "CREATE PROCEDURE SP_T (A INTEGER) RETURNS (B INTEGER) AS\n"
                              "BEGIN\n  B = A;\n  SUSPEND;\nEND^\n"
                              "CREATE TRIGGER TR_T FOR T BEFORE INSERT AS\nBEGIN\nEND^\n"
                              "SET TERM ; ^\n";
    alvo.executa(schema);
    alvo.escreve(QStringLiteral("DB_comparer.sql"), "-- from an earlier run\n");
    Execucao e;
    EXPECT_EQ(compara(schema, &e), QByteArray());
    EXPECT_EQ(e.codigo, 0) << e.erro.constData();
    // compara answers empty both when no file is written and when the file is absent;
    // QFile::exists shows that the stale file was removed.
    EXPECT_FALSE(QFile::exists(saida()));
}

TEST_F(Comparacao, BrokenMetadataScriptFailsWithItsLineAndLeavesNothingBehind) {
    Execucao e;
    EXPECT_EQ(compara("CREATE TABLE A (ID INTEGER);\n\nCREATE TABLE B (ID INTEGR);\n", &e),
              QByteArray());
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains("DB_metadata.sql:5:")) << e.erro.constData();
    // The scratch database beside the target is gone.
    const QStringList restos =
        QDir(alvo.pasta()).entryList({QStringLiteral("tavik_cmp_*")}, QDir::Files);
    EXPECT_TRUE(restos.isEmpty()) << restos.join(' ').toStdString();
    // A is absent from the target, so the published script did not run in the target.
    EXPECT_EQ(alvo.valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'A'"), "0");
}

TEST_F(Comparacao, TheMetadataScriptsOwnDatabaseStatementsAreNotFollowed) {
    const QString outro = QDir(alvo.pasta()).filePath(QStringLiteral("outro.fdb"));
    const auto p = alvo.parametros();
    const QByteArray servidor = p.banco.left(p.banco.indexOf(':') + 1);
    const QByteArray script = compara("CREATE DATABASE '" + servidor + QFile::encodeName(outro) +
                                      "' USER '" + p.usuario + "' PASSWORD '" + p.senha +
                                      "';\n"
                                      "CONNECT '" +
                                      servidor + QFile::encodeName(outro) + "' USER '" + p.usuario +
                                      "' PASSWORD '" + p.senha +
                                      "';\n"
                                      "CREATE TABLE A (ID INTEGER);\n");
    // No outro.fdb appears, yet table A still reaches the change script, so the statements after
    // CREATE DATABASE and CONNECT were compared while those two were not carried out.
    EXPECT_FALSE(QFile::exists(outro));
    EXPECT_TRUE(script.contains("CREATE TABLE A (")) << script.constData();
}

TEST_F(Comparacao, RefusedTargetFailsWithoutWritingAFile) {
    const QString meta =
        alvo.escreve(QStringLiteral("DB_metadata.sql"), "CREATE TABLE A (ID INTEGER);\n");
    QByteArray bloco = blocoDoAtualizador(alvo, meta, saida(), kOpcoesDoAtualizador);
    const QByteArray senha = alvo.parametros().senha;
    // Only the block's password changes; the match needs the exact "Password=…;" text the template
    // wrote.
    bloco.replace("Password=" + senha + ";", "Password=not-the-password;");
    const Execucao e = rodaRunner(alvo.escreve(QStringLiteral("DB_parametros.sql"), bloco));
    // Exit code 1 and "comparison failed" mark a target the block could not log into.
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains("comparison failed")) << e.erro.constData();
    // The wrong password must not be echoed in the runner's error output.
    EXPECT_FALSE(e.erro.contains("not-the-password"));
    EXPECT_FALSE(QFile::exists(saida()));
}

TEST_F(Comparacao, ToolObjectsAreLeftOut) {
    // Objects with the IBE$ prefix are left out on both sides: one found only in the target and
    // one found only in the published text still give no script.
    alvo.executa("CREATE TABLE IBE$LOG (X INTEGER);\n");
    EXPECT_EQ(compara("CREATE TABLE IBE$VERSION_HISTORY (X INTEGER);\n"), QByteArray());
}

TEST_F(Comparacao, ChangeScriptNamesTheTargetAndIsReadableByItsOwnerOnly) {
    const QByteArray script = compara("CREATE TABLE A (ID INTEGER);\n");
    // The CONNECT line carries the target's own connection text.
    EXPECT_TRUE(script.contains("CONNECT '" + alvo.conexao() + "' USER")) << script.constData();
    // In Qt's permission flags 0x0077 holds the group and others' read, write and execute bits;
    // all of them must be clear.
    EXPECT_EQ(QFile::permissions(saida()) & 0x0077, 0) << "group or others may read it";
}

TEST_F(Comparacao, ColumnOrderFollowsThePublishedOneOnlyWhenAsked) {
    alvo.executa("CREATE TABLE T (A INTEGER, C INTEGER, X INTEGER);\n"
                 "INSERT INTO T VALUES (1, 3, 9);\n");
    const QByteArray publicado = "CREATE TABLE T (C INTEGER, A INTEGER, X INTEGER);\n";
    // The default options hold IgnoreColumnPositions, so swapping A and C yields no script.
    EXPECT_EQ(compara(publicado), QByteArray()) << "positions compared although ignored";

    const QByteArray comOrdem = "CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER);\n";
    // These options lack IgnoreColumnPositions: B joins the table and is put at position 2,
    // between A and C.
    const QByteArray script = compara(comOrdem, nullptr, "ServerVersion=FB30");
    EXPECT_TRUE(semComentarios(script).contains("ALTER TABLE T ALTER COLUMN B POSITION 2"))
        << script.constData();
    aplica();
    // The column found only in the database stays, after the published ones.
    EXPECT_EQ(alvo.consulta("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                            "RDB$RELATION_NAME = 'T' ORDER BY RDB$FIELD_POSITION"),
              (QList<QList<QByteArray>>{{"A"}, {"B"}, {"C"}, {"X"}}));
    // The existing row keeps its values, with B NULL.
    EXPECT_EQ(alvo.consulta("SELECT A, B, C, X FROM T"),
              (QList<QList<QByteArray>>{{"1", "<null>", "3", "9"}}));
    // Only the executable text must be free of ALTER; commented lines may remain, so the whole
    // script need not be empty.
    EXPECT_FALSE(
        semComentarios(compara(comOrdem, nullptr, "ServerVersion=FB30")).contains("ALTER"));
}

// On T, which holds a row, a NOT NULL column without a default joins as nullable: X takes D_NN's
// base type INTEGER and Y loses its NOT NULL, both kept only as comments. Z's default 4 fills the
// row, so Z keeps D_NN, and the empty VAZIA takes X D_NN as published.
TEST_F(Comparacao, NotNullColumnWithoutDefaultJoinsATableWithRowsWithoutNotNull) {
    alvo.executa("CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\n"
                 "CREATE TABLE VAZIA (A INTEGER);\n");
    const QByteArray script =
        compara("CREATE DOMAIN D_NN AS INTEGER NOT NULL;\n"
                "CREATE TABLE T (A INTEGER, X D_NN, Y INTEGER NOT NULL, Z D_NN DEFAULT 4);\n"
                "CREATE TABLE VAZIA (A INTEGER, X D_NN);\n");
    const QByteArray instrucoes = semComentarios(script);
    for (const char* esperada :
         {"ALTER TABLE T ADD X INTEGER;", "ALTER TABLE T ADD Y INTEGER;",
          "ALTER TABLE T ADD Z D_NN DEFAULT 4;", "ALTER TABLE VAZIA ADD X D_NN;"})
        EXPECT_TRUE(instrucoes.contains(esperada)) << esperada << "\n" << script.constData();
    for (const char* comentada : {"-- ALTER TABLE T ALTER COLUMN X TYPE D_NN;",
                                  "-- ALTER TABLE T ALTER COLUMN Y SET NOT NULL;"})
        EXPECT_TRUE(script.contains(comentada)) << comentada << "\n" << script.constData();
    aplica();
    // The row shows 4 in Z from its default and NULL in the two relaxed columns.
    EXPECT_EQ(alvo.consulta("SELECT A, X, Y, Z FROM T"),
              (QList<QList<QByteArray>>{{"1", "<null>", "<null>", "4"}}));
}

} // namespace

namespace {

// The comparison's scratch database is thrown away after the run: it is made
// without forced writes, while a database made otherwise keeps them.
TEST_F(Comparacao, ScratchDatabaseIsMadeWithoutForcedWrites) {
    using namespace tavik::script;
    // Reads MON$FORCED_WRITES in a transaction of its own; a missing row or a NULL cell answers
    // "?".
    auto forcada = [](Banco& banco) {
        Transacao tr(banco);
        return executa(banco, tr, "SELECT MON$FORCED_WRITES FROM MON$DATABASE")
            .linhas.value(0)
            .value(0)
            .value_or("?")
            .trimmed();
    };
    ParametrosConexao p = alvo.parametros();
    // The scratch path is derived from the target's connection text and "teste".
    p.banco = caminhoDeRascunho(p.banco, "teste");
    // The call with the extra arguments must give a database without forced writes.
    std::unique_ptr<Banco> rascunho = Banco::cria(p, "WIN1252", 0, false);
    EXPECT_EQ(forcada(*rascunho), "0");
    // Both databases use the same path p, so the scratch one is dropped before the plain one is
    // made there, and that one is dropped at the end.
    rascunho->apaga();
    std::unique_ptr<Banco> comum = Banco::cria(p, "WIN1252");
    EXPECT_EQ(forcada(*comum), "1");
    comum->apaga();
}

} // namespace
