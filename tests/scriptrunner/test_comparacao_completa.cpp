// Every kind of object a Firebird 3 metadata extract can hold: the change
// script brings a target that lacks it, and one that has its own version of
// it, to the published schema in one pass; Firebird's own extract of the
// target then equals that of the published database.
#include "comparacaoteste.h"

#include <gtest/gtest.h>
#include <ostream>
#include <tuple>

using namespace tavik::teste;

namespace {

// Column order compared too, so that the extracts can be compared line by line.
const char* const kOpcoesComPosicoes = "ServerVersion=FB30; IgnoreIBEObjects";

// One check made after the change script ran: the test passes sql to alvo.valor and compares the
// result with esperado. Each query is therefore written to yield one value, with LIST(...) folding
// several rows into one, as in the segment size and array bound queries.
struct Verificacao {
    // Firebird SQL run against the target. Several entries use EXECUTE BLOCK to insert a row and
    // read back a derived value in the same statement.
    const char* sql;
    // Compared as text with EXPECT_EQ, so numeric results carry their scale, such as "90.00" for a
    // NUMERIC(15,2). Lists keep the order their query's ORDER BY gives.
    const char* esperado;
};

// One kind of object, run twice by the parameterised test: once against a target built from base
// alone, once against a target built from base plus diferente. base and publicado are joined as
// plain text, so each of these strings is empty or ends with a newline.
struct CasoCompleto {
    // Used both in test listings through PrintTo and in the generated test names, so it stays
    // unique and made only of letters.
    const char* nome;
    const char* base;                    // in both databases
    const char* publicado;               // the kind, as the vendor publishes it
    const char* diferente;               // the target's own version of it
    // Each entry is searched for as a substring of the script, so it may be a fragment such as "ON
    // COMMIT PRESERVE ROWS" rather than a whole statement.
    std::vector<const char*> instrucoes; // in the change script for a target that lacks it
    // Both runs check these against the same expected values, so a target that started with its
    // own version must end with the published behaviour.
    std::vector<Verificacao> depois;     // once the change script ran, on either target
    // What the target had of its own and keeps (the target that differs only);
    // with any, that target's extract keeps it too.
    std::vector<Verificacao> mantidos = {};
};

// Test listings name the case rather than dump its bytes.
void PrintTo(const CasoCompleto& caso, std::ostream* saida) {
    *saida << caso.nome;
}

// Each instance gets a (case, target differs) tuple. The Comparacao base supplies alvo, compara,
// aExecutar and aplica, which the test body uses.
class ComparacaoCompleta : public Comparacao,
                           public ::testing::WithParamInterface<std::tuple<CasoCompleto, bool>> {};

// Builds a reference database from the published text, and the target from base alone or from base
// plus its own version. It then compares, applies the change script, and checks the target's
// values, a second comparison and the extracts.
TEST_P(ComparacaoCompleta, ChangeScriptBringsTheTargetToThePublishedSchemaInOnePass) {
    // difere selects the variant. With false the target is built from base only, so the script
    // must create the kind. With true, diferente is added, so the script must turn the target's
    // version into the published one.
    const auto& [caso, difere] = GetParam();
    // The published schema is base followed by publicado. In the 11 cases with an empty base, it
    // is publicado alone.
    const QByteArray publicado = QByteArray(caso.base) + caso.publicado;
    // A separate database that takes the published text directly. It is read only by the final
    // extract comparison.
    BancoTeste referencia;
    referencia.executa(publicado);
    // For the target that lacks the kind an empty string is appended, so the target holds only
    // what base creates.
    alvo.executa(QByteArray(caso.base) + (difere ? caso.diferente : ""));

    // The published text is compared against the target with kOpcoesComPosicoes. The same
    // arguments are used again after the script is applied.
    const QByteArray script = compara(publicado, nullptr, kOpcoesComPosicoes);
    // ASSERT stops this instance here, before aplica, when the script has nothing to execute.
    // Every case in both variants must therefore lead to at least one change, and the whole script
    // is printed on failure.
    ASSERT_FALSE(aExecutar(script).isEmpty()) << "nothing to execute\n" << script.constData();
    // The listed fragments are required only for the target that lacks the kind; the differing
    // target is judged by its values and the second comparison alone. Each fragment is looked for
    // in semComentarios(script), not in script itself.
    if (!difere)
        for (const char* esperada : caso.instrucoes)
            EXPECT_TRUE(semComentarios(script).contains(esperada)) << esperada << "\n--- in ---\n"
                                                                   << script.constData();
    // Applies the change script. Every check below reads the target after this point.
    aplica();
    // The same after-checks run for both variants. In Functions, for example, one row with PRECO
    // 100 passes through FN_DESCONTO with the default P = 10, giving 100 - 100 * 10 / 100 = 90,
    // which reads as "90.00".
    for (const Verificacao& v : caso.depois)
        EXPECT_EQ(alvo.valor(v.sql), v.esperado) << v.sql;
    // Kept values exist only for the differing target, since only diferente creates them. In
    // SequencesWithStartAndStep, GEN_ID(G_NOTA, 3) moved G_NOTA to 3, and it must still read 3
    // after its step became 2.
    if (difere)
        for (const Verificacao& v : caso.mantidos)
            EXPECT_EQ(alvo.valor(v.sql), v.esperado) << v.sql;

    // A second comparison after applying must find nothing left to execute, so one pass is enough.
    // The remaining script is printed when it is not empty.
    const QByteArray segunda = compara(publicado, nullptr, kOpcoesComPosicoes);
    EXPECT_EQ(aExecutar(segunda), QByteArray()) << "still different:\n" << segunda.constData();
    // The extracts are compared unless the target differs and the case lists mantidos entries.
    // Only RolesAndGrants and SequencesWithStartAndStep have such entries, so only their
    // TargetDiffers runs skip this check.
    if (!difere || caso.mantidos.empty())
        EXPECT_EQ(extracaoNormalizada(alvo), extracaoNormalizada(referencia));
}

// Seventeen cases, each run for both targets. Expected values follow their query's ordering. In
// BlobSegmentSizes, DOC's columns sorted by name are CORPO, NOTA and RESUMO, giving 400, the
// domain's 800 and the default 80. In ComputedColumns the row A = 2, B = 3 reads S = 5 and R = 'n'
// || 2, hence "5|n2". The later test runs every case's base and publicado in one database, so
// object names must not repeat across cases.
const CasoCompleto kCasos[] = {
    // As in Firebird's own sample schema: sizes other than the default 80.
    {"BlobSegmentSizes",
     "",
     "CREATE DOMAIN D_NOTA AS BLOB SUB_TYPE 1 SEGMENT SIZE 800 CHARACTER SET WIN1252;\n"
     "CREATE TABLE DOC (ID INTEGER NOT NULL, CORPO BLOB SUB_TYPE 0 SEGMENT SIZE 400,\n"
     "  NOTA D_NOTA, RESUMO BLOB SUB_TYPE 1 CHARACTER SET WIN1252);\n",
     "CREATE TABLE DOC (ID INTEGER NOT NULL);\n",
     {"CREATE DOMAIN D_NOTA AS BLOB SUB_TYPE 1 SEGMENT SIZE 800 CHARACTER SET WIN1252",
      "CORPO BLOB SUB_TYPE 0 SEGMENT SIZE 400", "RESUMO BLOB SUB_TYPE 1 CHARACTER SET WIN1252"},
     {{"SELECT LIST(S, ',') FROM (SELECT F.RDB$SEGMENT_LENGTH S FROM RDB$RELATION_FIELDS RF "
       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
       "WHERE RF.RDB$RELATION_NAME = 'DOC' AND RF.RDB$FIELD_NAME <> 'ID' "
       "ORDER BY RF.RDB$FIELD_NAME)",
       "400,800,80"}}},
    {"ArrayColumns",
     "",
     "CREATE TABLE MATRIZ (ID INTEGER NOT NULL, V INTEGER [1:5], M VARCHAR(3) [0:2, 1:4],\n"
     "  N NUMERIC(9,2) [3]);\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE SP_MATRIZ RETURNS (R INTEGER) AS\n"
     "BEGIN\n  FOR SELECT V[2] FROM MATRIZ INTO :R DO SUSPEND;\nEND^\n"
     "SET TERM ; ^\n",
     "CREATE TABLE MATRIZ (ID INTEGER NOT NULL);\n",
     {"V INTEGER [1:5]", "M VARCHAR(3) [0:2, 1:4] CHARACTER SET WIN1252", "N NUMERIC(9,2) [1:3]"},
     {{"SELECT LIST(B, ',') FROM (SELECT D.RDB$LOWER_BOUND || ':' || D.RDB$UPPER_BOUND B "
       "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELD_DIMENSIONS D ON D.RDB$FIELD_NAME = "
       "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'MATRIZ' AND RF.RDB$FIELD_NAME = 'M' "
       "ORDER BY D.RDB$DIMENSION)",
       "0:2,1:4"},
      {"SELECT COUNT(*) FROM SP_MATRIZ", "0"}}},
    {"ComputedColumns",
     "",
     "SET TERM ^ ;\n"
     "CREATE FUNCTION FN_ROTULO (X INTEGER) RETURNS VARCHAR(20) AS\n"
     "BEGIN\n  RETURN 'n' || X;\nEND^\n"
     "SET TERM ; ^\n"
     "CREATE TABLE CALC (A INTEGER, B INTEGER, S COMPUTED BY (A + B),\n"
     "  R VARCHAR(20) COMPUTED BY (FN_ROTULO(A)));\n",
     "CREATE TABLE CALC (A INTEGER, B INTEGER, S COMPUTED BY (A - B));\n",
     {"R VARCHAR(20) CHARACTER SET WIN1252 COMPUTED BY (NULL)",
      "ALTER TABLE CALC ALTER COLUMN R TYPE VARCHAR(20) CHARACTER SET WIN1252 COMPUTED BY "
      "(FN_ROTULO(A))"},
     {{"EXECUTE BLOCK RETURNS (R VARCHAR(40)) AS BEGIN INSERT INTO CALC (A, B) VALUES (2, 3); "
       "SELECT S || '|' || R FROM CALC INTO :R; SUSPEND; END",
       "5|n2"}}},
    {"TypeOfParameters",
     "CREATE DOMAIN D_COD AS VARCHAR(10);\nCREATE TABLE PRODUTO (COD D_COD, QTD INTEGER);\n",
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE SP_TIPO (A TYPE OF D_COD, B TYPE OF COLUMN PRODUTO.QTD)\n"
     "RETURNS (R TYPE OF COLUMN PRODUTO.COD) AS\n"
     "DECLARE VARIABLE X TYPE OF COLUMN PRODUTO.QTD;\n"
     "BEGIN\n  X = B * 2;\n  R = A || X;\n  SUSPEND;\nEND^\n"
     "CREATE FUNCTION FN_TIPO (A TYPE OF COLUMN PRODUTO.QTD) RETURNS TYPE OF D_COD AS\n"
     "BEGIN\n  RETURN 'q' || A;\nEND^\n"
     "SET TERM ; ^\n",
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE SP_TIPO (A VARCHAR(10), B INTEGER) RETURNS (R VARCHAR(10)) AS\n"
     "BEGIN\n  R = A;\n  SUSPEND;\nEND^\n"
     "SET TERM ; ^\n",
     {"A TYPE OF D_COD", "B TYPE OF COLUMN PRODUTO.QTD", "R TYPE OF COLUMN PRODUTO.COD",
      "RETURNS TYPE OF D_COD"},
     {{"SELECT R FROM SP_TIPO('x', 2)", "x4"},
      {"SELECT FN_TIPO(3) FROM RDB$DATABASE", "q3"},
      {"SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM "
       "RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'SP_TIPO' AND RDB$PARAMETER_NAME = "
       "'B'",
       "PRODUTO.QTD"}}},
    {"Collations",
     "",
     "CREATE COLLATION WIN_CI FOR WIN1252 FROM WIN_PTBR CASE INSENSITIVE;\n"
     "CREATE DOMAIN D_NOME_CI AS VARCHAR(20) COLLATE WIN_CI;\n"
     "CREATE TABLE PESSOA (ID INTEGER, NOME VARCHAR(20) COLLATE WIN_CI, APELIDO D_NOME_CI,\n"
     "  CIDADE VARCHAR(20) COLLATE WIN_PTBR);\n",
     "CREATE COLLATION WIN_CI FOR WIN1252 FROM WIN_PTBR CASE INSENSITIVE;\n"
     "CREATE TABLE PESSOA (ID INTEGER, NOME VARCHAR(20) COLLATE WIN_CI);\n",
     {"CREATE COLLATION WIN_CI FOR WIN1252 FROM EXTERNAL ('WIN_PTBR')",
      "NOME VARCHAR(20) CHARACTER SET WIN1252 COLLATE WIN_CI",
      "CIDADE VARCHAR(20) CHARACTER SET WIN1252 COLLATE WIN_PTBR"},
     {{"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN INSERT INTO PESSOA (ID, NOME, APELIDO) "
       "VALUES (1, 'Ana', 'Aninha'); SELECT COUNT(*) FROM PESSOA WHERE NOME = 'ANA' AND "
       "APELIDO = 'ANINHA' INTO :N; SUSPEND; END",
       "1"}}},
    {"IdentityColumns",
     "",
     "CREATE TABLE PEDIDO (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 100) NOT "
     "NULL,\n  OBS VARCHAR(10), CONSTRAINT PK_PEDIDO PRIMARY KEY (ID));\n",
     "CREATE TABLE PEDIDO (OBS VARCHAR(10));\n",
     {"ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 100) NOT NULL"},
     {{"SELECT G.RDB$INITIAL_VALUE FROM RDB$RELATION_FIELDS RF JOIN RDB$GENERATORS G ON "
       "G.RDB$GENERATOR_NAME = RF.RDB$GENERATOR_NAME WHERE RF.RDB$RELATION_NAME = 'PEDIDO' AND "
       "RF.RDB$FIELD_NAME = 'ID'",
       "100"},
      {"EXECUTE BLOCK RETURNS (R CHAR(1)) AS DECLARE N INTEGER; BEGIN INSERT INTO PEDIDO (OBS) "
       "VALUES ('a') RETURNING ID INTO :N; R = IIF(N >= 100, 'S', 'N'); SUSPEND; END",
       "S"}}},
    {"TemporaryTables",
     "",
     "CREATE GLOBAL TEMPORARY TABLE TMP_SESSAO (A INTEGER, B VARCHAR(10)) ON COMMIT PRESERVE "
     "ROWS;\n"
     "CREATE GLOBAL TEMPORARY TABLE TMP_TRANS (A INTEGER) ON COMMIT DELETE ROWS;\n",
     "CREATE GLOBAL TEMPORARY TABLE TMP_SESSAO (A INTEGER) ON COMMIT PRESERVE ROWS;\n",
     {"CREATE GLOBAL TEMPORARY TABLE TMP_SESSAO", "ON COMMIT PRESERVE ROWS",
      "CREATE GLOBAL TEMPORARY TABLE TMP_TRANS", "ON COMMIT DELETE ROWS"},
     {{"SELECT LIST(T, ',') FROM (SELECT RDB$RELATION_TYPE T FROM RDB$RELATIONS WHERE "
       "RDB$RELATION_NAME STARTING WITH 'TMP_' ORDER BY RDB$RELATION_NAME)",
       "4,5"}}},
    {"RolesAndGrants",
     "CREATE TABLE VENDA (ID INTEGER, VALOR NUMERIC(15,2));\n"
     "CREATE SEQUENCE G_VENDA;\nCREATE EXCEPTION E_VENDA 'venda';\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE SP_VENDA RETURNS (N INTEGER) AS\n"
     "BEGIN\n  SELECT COUNT(*) FROM VENDA INTO :N;\n  SUSPEND;\nEND^\n"
     "CREATE TRIGGER TR_VENDA FOR VENDA BEFORE INSERT AS\n"
     "BEGIN\n  NEW.ID = GEN_ID(G_VENDA, 1);\nEND^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW V_VENDA AS SELECT N FROM SP_VENDA;\n",
     "CREATE ROLE R_CAIXA;\n"
     "GRANT SELECT, INSERT ON VENDA TO ROLE R_CAIXA;\n"
     "GRANT R_CAIXA TO USER MARIA WITH ADMIN OPTION;\n"
     "GRANT UPDATE (VALOR) ON VENDA TO USER JOAO WITH GRANT OPTION;\n"
     "GRANT SELECT ON VENDA TO PROCEDURE SP_VENDA;\n"
     "GRANT EXECUTE ON PROCEDURE SP_VENDA TO VIEW V_VENDA;\n"
     "GRANT USAGE ON SEQUENCE G_VENDA TO TRIGGER TR_VENDA;\n"
     "GRANT USAGE ON EXCEPTION E_VENDA TO PUBLIC;\n"
     "GRANT SELECT ON V_VENDA TO PUBLIC;\n"
     "GRANT CREATE TABLE TO USER JOAO;\n"
     "GRANT ALTER ANY PROCEDURE TO ROLE R_CAIXA WITH GRANT OPTION;\n",
     "CREATE ROLE R_ANTIGO;\n"
     "GRANT SELECT ON VENDA TO USER ANTIGO;\n"
     "GRANT UPDATE (VALOR) ON VENDA TO USER JOAO;\n"
     "GRANT R_ANTIGO TO USER MARIA;\n"
     "GRANT DROP ANY TABLE TO USER ANTIGO;\n",
     {"CREATE ROLE R_CAIXA", "GRANT SELECT ON VENDA TO ROLE R_CAIXA",
      "GRANT INSERT ON VENDA TO ROLE R_CAIXA", "GRANT R_CAIXA TO USER MARIA WITH ADMIN OPTION",
      "GRANT UPDATE (VALOR) ON VENDA TO USER JOAO WITH GRANT OPTION",
      "GRANT SELECT ON VENDA TO PROCEDURE SP_VENDA",
      "GRANT EXECUTE ON PROCEDURE SP_VENDA TO VIEW V_VENDA",
      "GRANT USAGE ON SEQUENCE G_VENDA TO TRIGGER TR_VENDA",
      "GRANT USAGE ON EXCEPTION E_VENDA TO PUBLIC", "GRANT SELECT ON V_VENDA TO PUBLIC",
      "GRANT CREATE TABLE TO USER JOAO",
      "GRANT ALTER ANY PROCEDURE TO ROLE R_CAIXA WITH GRANT OPTION"},
     {{"SELECT MAX(RDB$GRANT_OPTION) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'JOAO' AND "
       "RDB$PRIVILEGE = 'U' AND RDB$FIELD_NAME = 'VALOR'",
       "1"},
      {"SELECT RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'MARIA' AND "
       "RDB$RELATION_NAME = 'R_CAIXA'",
       "2"},
      {"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER IN ('R_CAIXA', 'SP_VENDA', "
       "'V_VENDA', 'TR_VENDA', 'PUBLIC') AND RDB$RELATION_NAME IN ('VENDA', 'SP_VENDA', "
       "'G_VENDA', 'E_VENDA', 'V_VENDA')",
       "7"},
      {"SELECT TRIM(RDB$USER) || TRIM(RDB$PRIVILEGE) || RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES "
       "WHERE RDB$RELATION_NAME = 'SQL$PROCEDURES'",
       "R_CAIXAL1"}},
     {{"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ANTIGO'", "2"},
      {"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'MARIA' AND "
       "RDB$RELATION_NAME = 'R_ANTIGO'",
       "1"},
      {"SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'R_ANTIGO'", "1"},
      {"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ANTIGO' AND "
       "RDB$PRIVILEGE = 'O'",
       "1"}}},
    {"Descriptions",
     "CREATE DOMAIN D_DESC AS INTEGER;\n"
     "CREATE TABLE CLIENTE (ID INTEGER, NOME VARCHAR(30));\n"
     "CREATE INDEX IX_CLIENTE_NOME ON CLIENTE (NOME);\n"
     "CREATE SEQUENCE G_CLIENTE;\nCREATE EXCEPTION E_CLIENTE 'cliente';\n"
     "CREATE VIEW V_CLIENTE AS SELECT ID FROM CLIENTE;\nCREATE ROLE R_GERENTE;\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE SP_CLIENTE (X INTEGER) AS BEGIN END^\n"
     "CREATE FUNCTION FN_CLIENTE RETURNS INTEGER AS BEGIN RETURN 1; END^\n"
     "CREATE TRIGGER TR_CLIENTE FOR CLIENTE BEFORE INSERT AS BEGIN END^\n"
     "CREATE FUNCTION FN_DESC (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END^\n"
     "CREATE PACKAGE PK_DESC AS BEGIN PROCEDURE P (X INTEGER); FUNCTION F (Y INTEGER)\n"
     "  RETURNS INTEGER; END^\n"
     "SET TERM ; ^\n",
     "COMMENT ON DATABASE IS 'Banco da loja';\n"
     "COMMENT ON DOMAIN D_DESC IS 'dominio';\n"
     "COMMENT ON TABLE CLIENTE IS 'Clientes da loja';\n"
     "COMMENT ON COLUMN CLIENTE.NOME IS 'Nome, d''agua';\n"
     "COMMENT ON INDEX IX_CLIENTE_NOME IS 'indice';\n"
     "COMMENT ON SEQUENCE G_CLIENTE IS 'sequencia';\n"
     "COMMENT ON EXCEPTION E_CLIENTE IS 'excecao';\n"
     "COMMENT ON VIEW V_CLIENTE IS 'visao';\n"
     "COMMENT ON ROLE R_GERENTE IS 'papel';\n"
     "COMMENT ON PROCEDURE SP_CLIENTE IS 'procedimento';\n"
     "COMMENT ON PROCEDURE PARAMETER SP_CLIENTE.X IS 'parametro';\n"
     "COMMENT ON FUNCTION FN_CLIENTE IS 'funcao';\n"
     "COMMENT ON TRIGGER TR_CLIENTE IS 'gatilho';\n"
     "COMMENT ON FUNCTION PARAMETER FN_DESC.A IS 'argumento';\n"
     "COMMENT ON PACKAGE PK_DESC IS 'pacote';\n"
     "COMMENT ON PROCEDURE PK_DESC.P IS 'do pacote';\n"
     "COMMENT ON FUNCTION PK_DESC.F IS 'funcao do pacote';\n"
     "COMMENT ON PROCEDURE PARAMETER PK_DESC.P.X IS 'x do pacote';\n"
     "COMMENT ON FUNCTION PARAMETER PK_DESC.F.Y IS 'y do pacote';\n",
     "COMMENT ON TABLE CLIENTE IS 'antigo';\nCOMMENT ON COLUMN CLIENTE.NOME IS 'antigo';\n",
     {"COMMENT ON DATABASE IS 'Banco da loja'", "COMMENT ON COLUMN CLIENTE.NOME IS 'Nome, d''agua'",
      "COMMENT ON PARAMETER SP_CLIENTE.X IS 'parametro'",
      "COMMENT ON FUNCTION PARAMETER PK_DESC.F.Y IS 'y do pacote'"},
     {{"SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CLIENTE' AND "
       "RDB$FIELD_NAME = 'NOME'",
       "Nome, d'agua"},
      {"SELECT RDB$DESCRIPTION FROM RDB$DATABASE", "Banco da loja"},
      {"SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$DESCRIPTION = 'parametro'", "1"},
      {"SELECT LIST(D, '|') FROM (SELECT CAST(RDB$DESCRIPTION AS VARCHAR(30)) D FROM "
       "RDB$FUNCTION_ARGUMENTS WHERE RDB$DESCRIPTION IS NOT NULL ORDER BY 1)",
       "argumento|y do pacote"},
      {"SELECT CAST(RDB$DESCRIPTION AS VARCHAR(30)) FROM RDB$PROCEDURES WHERE "
       "RDB$PACKAGE_NAME = 'PK_DESC'",
       "do pacote"}}},
    {"Functions",
     "CREATE TABLE ITEM (ID INTEGER, PRECO NUMERIC(15,2));\n",
     "SET TERM ^ ;\n"
     "CREATE FUNCTION FN_DESCONTO (V NUMERIC(15,2), P INTEGER = 10) RETURNS NUMERIC(15,2)\n"
     "DETERMINISTIC AS\nBEGIN\n  RETURN V - V * P / 100;\nEND^\n"
     "CREATE FUNCTION FN_TOTAL RETURNS NUMERIC(15,2) AS\n"
     "DECLARE VARIABLE T NUMERIC(15,2);\n"
     "BEGIN\n  SELECT SUM(FN_DESCONTO(PRECO)) FROM ITEM INTO :T;\n"
     "  RETURN COALESCE(T, 0);\nEND^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW V_TOTAL (TOTAL) AS SELECT FN_TOTAL() FROM RDB$DATABASE;\n",
     "SET TERM ^ ;\n"
     "CREATE FUNCTION FN_DESCONTO (V NUMERIC(15,2), P INTEGER = 10) RETURNS NUMERIC(15,2) AS\n"
     "BEGIN\n  RETURN V;\nEND^\n"
     "SET TERM ; ^\n",
     {"CREATE FUNCTION FN_TOTAL", "ALTER FUNCTION FN_TOTAL", "ALTER FUNCTION FN_DESCONTO",
      "P INTEGER = 10", "RETURNS NUMERIC(15,2) DETERMINISTIC"},
     {{"EXECUTE BLOCK RETURNS (T NUMERIC(15,2)) AS BEGIN INSERT INTO ITEM VALUES (1, 100); "
       "SELECT TOTAL FROM V_TOTAL INTO :T; SUSPEND; END",
       "90.00"},
      {"SELECT RDB$DETERMINISTIC_FLAG FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = "
       "'FN_DESCONTO'",
       "1"}}},
    {"ExternalFunctions",
     "",
     "DECLARE EXTERNAL FUNCTION UDF_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE\n"
     "  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n"
     "DECLARE EXTERNAL FUNCTION UDF_SUBSTR CSTRING(255), SMALLINT, SMALLINT\n"
     "  RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';\n"
     "DECLARE EXTERNAL FUNCTION UDF_LEN CSTRING(100) NULL RETURNS INTEGER BY VALUE\n"
     "  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
     "DECLARE EXTERNAL FUNCTION UDF_BLOB BLOB RETURNS INTEGER BY VALUE\n"
     "  ENTRY_POINT 'blob_len' MODULE_NAME 'loja_udf';\n"
     "DECLARE EXTERNAL FUNCTION UDF_PARAM INTEGER, CSTRING(20) RETURNS PARAMETER 2\n"
     "  ENTRY_POINT 'f' MODULE_NAME 'loja_udf';\n"
     "DECLARE EXTERNAL FUNCTION UDF_DESC INTEGER BY DESCRIPTOR RETURNS INTEGER BY DESCRIPTOR\n"
     "  ENTRY_POINT 'g' MODULE_NAME 'loja_udf';\n",
     "DECLARE EXTERNAL FUNCTION UDF_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE\n"
     "  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n",
     {"DECLARE EXTERNAL FUNCTION UDF_SUBSTR", "RETURNS CSTRING(255) CHARACTER SET",
      "RETURNS PARAMETER 2", "BY DESCRIPTOR", "ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf'"},
     {{"SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$LEGACY_FLAG = 1", "6"},
      {"SELECT RDB$MECHANISM FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = "
       "'UDF_SUBSTR' AND RDB$ARGUMENT_POSITION = 0",
       "-1"},
      {"SELECT RDB$MECHANISM FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = 'UDF_LEN' "
       "AND RDB$ARGUMENT_POSITION = 1",
       "5"}}},
    {"BlobFilters",
     "",
     "DECLARE FILTER F_DESCRICAO INPUT_TYPE -1 OUTPUT_TYPE TEXT\n"
     "  ENTRY_POINT 'desc_filter' MODULE_NAME 'loja_filtro';\n"
     "DECLARE FILTER F_CUPOM INPUT_TYPE TEXT OUTPUT_TYPE -2\n"
     "  ENTRY_POINT 'cupom' MODULE_NAME 'loja_filtro';\n"
     "COMMENT ON FILTER F_CUPOM IS 'cupom fiscal';\n",
     "DECLARE FILTER F_DESCRICAO INPUT_TYPE -1 OUTPUT_TYPE TEXT\n"
     "  ENTRY_POINT 'desc_filter' MODULE_NAME 'loja_filtro';\n",
     {"DECLARE FILTER F_CUPOM INPUT_TYPE 1 OUTPUT_TYPE -2\nENTRY_POINT 'cupom' MODULE_NAME "
      "'loja_filtro'",
      "COMMENT ON FILTER F_CUPOM IS 'cupom fiscal'"},
     {{"SELECT LIST(F, ',') FROM (SELECT TRIM(RDB$FUNCTION_NAME) || ':' || RDB$INPUT_SUB_TYPE "
       "|| '>' || RDB$OUTPUT_SUB_TYPE F FROM RDB$FILTERS ORDER BY 1)",
       "F_CUPOM:1>-2,F_DESCRICAO:-1>1"}}},
    {"Packages",
     "CREATE TABLE CAIXA (ID INTEGER, VALOR NUMERIC(15,2));\n",
     "SET TERM ^ ;\n"
     "CREATE PACKAGE PK_CAIXA AS\nBEGIN\n  FUNCTION SALDO RETURNS NUMERIC(15,2);\n"
     "  PROCEDURE LANCA (V NUMERIC(15,2));\nEND^\n"
     "CREATE PACKAGE BODY PK_CAIXA AS\nBEGIN\n"
     "  FUNCTION SALDO RETURNS NUMERIC(15,2) AS\n  DECLARE VARIABLE S NUMERIC(15,2);\n"
     "  BEGIN\n    SELECT COALESCE(SUM(VALOR), 0) FROM CAIXA INTO :S;\n    RETURN S;\n  END\n"
     "  PROCEDURE LANCA (V NUMERIC(15,2)) AS\n"
     "  BEGIN\n    INSERT INTO CAIXA (ID, VALOR) VALUES (1, :V);\n  END\nEND^\n"
     "CREATE PROCEDURE SP_FECHA RETURNS (S NUMERIC(15,2)) AS\n"
     "BEGIN\n  EXECUTE PROCEDURE PK_CAIXA.LANCA(10);\n  S = PK_CAIXA.SALDO();\n  SUSPEND;\nEND^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW V_SALDO (S) AS SELECT PK_CAIXA.SALDO() FROM RDB$DATABASE;\n",
     "SET TERM ^ ;\n"
     "CREATE PACKAGE PK_CAIXA AS\nBEGIN\n  FUNCTION SALDO RETURNS NUMERIC(15,2);\nEND^\n"
     "CREATE PACKAGE BODY PK_CAIXA AS\nBEGIN\n"
     "  FUNCTION SALDO RETURNS NUMERIC(15,2) AS\n  BEGIN\n    RETURN 0;\n  END\nEND^\n"
     "SET TERM ; ^\n",
     {"CREATE PACKAGE PK_CAIXA", "CREATE PACKAGE BODY PK_CAIXA", "CREATE PROCEDURE SP_FECHA",
      "CREATE VIEW V_SALDO"},
     {{"SELECT S FROM SP_FECHA", "10.00"}, {"SELECT S FROM V_SALDO", "10.00"}}},
    {"DatabaseTriggers",
     "CREATE TABLE LOG_DDL (EVENTO VARCHAR(255));\n",
     "SET TERM ^ ;\n"
     "CREATE TRIGGER TR_CONECTA ACTIVE ON CONNECT POSITION 0 AS\n"
     "BEGIN\n  RDB$SET_CONTEXT('USER_SESSION', 'LOJA', '1');\nEND^\n"
     "CREATE TRIGGER TR_COMMIT INACTIVE ON TRANSACTION COMMIT POSITION 1 AS\nBEGIN\nEND^\n"
     "CREATE TRIGGER TR_DDL ACTIVE AFTER CREATE TABLE OR DROP TABLE POSITION 0 AS\n"
     "BEGIN\n  INSERT INTO LOG_DDL VALUES (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME'));\n"
     "END^\n"
     "CREATE TRIGGER TR_QUALQUER BEFORE ANY DDL STATEMENT AS\nBEGIN\nEND^\n"
     "SET TERM ; ^\n",
     "SET TERM ^ ;\n"
     "CREATE TRIGGER TR_CONECTA ACTIVE ON CONNECT POSITION 0 AS\nBEGIN\nEND^\n"
     "SET TERM ; ^\n",
     {"CREATE TRIGGER TR_COMMIT INACTIVE ON TRANSACTION COMMIT POSITION 1",
      "CREATE TRIGGER TR_DDL ACTIVE AFTER CREATE TABLE OR DROP TABLE POSITION 0",
      "CREATE TRIGGER TR_QUALQUER ACTIVE BEFORE ANY DDL STATEMENT POSITION 0"},
     {{"SELECT LIST(T, ',') FROM (SELECT RDB$TRIGGER_TYPE T FROM RDB$TRIGGERS WHERE "
       "RDB$TRIGGER_NAME IN ('TR_CONECTA', 'TR_COMMIT', 'TR_DDL', 'TR_QUALQUER') ORDER BY "
       "RDB$TRIGGER_NAME)",
       "8195,8192,16395,9223372036854767614"}}},
    {"CreateOrAlterForms",
     "",
     "RECREATE TABLE FORMA (A INTEGER, B VARCHAR(10));\n"
     "CREATE OR ALTER EXCEPTION E_FORMA 'forma';\n"
     "SET TERM ^ ;\n"
     "CREATE OR ALTER PROCEDURE SP_FORMA RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^\n"
     "CREATE OR ALTER FUNCTION FN_FORMA RETURNS INTEGER AS BEGIN RETURN 2; END^\n"
     "CREATE OR ALTER PACKAGE PK_FORMA AS BEGIN FUNCTION F RETURNS INTEGER; END^\n"
     "RECREATE PACKAGE BODY PK_FORMA AS BEGIN FUNCTION F RETURNS INTEGER AS BEGIN RETURN 3; "
     "END END^\n"
     "CREATE OR ALTER TRIGGER TR_FORMA FOR FORMA BEFORE INSERT AS BEGIN NEW.B = 'x'; END^\n"
     "SET TERM ; ^\n"
     "CREATE OR ALTER VIEW V_FORMA AS SELECT A FROM FORMA;\n",
     "CREATE TABLE FORMA (A INTEGER);\nCREATE EXCEPTION E_FORMA 'velha';\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE SP_FORMA RETURNS (N INTEGER) AS BEGIN N = 0; SUSPEND; END^\n"
     "SET TERM ; ^\n",
     {"CREATE TABLE FORMA", "CREATE PROCEDURE SP_FORMA", "CREATE FUNCTION FN_FORMA",
      "CREATE PACKAGE PK_FORMA", "CREATE TRIGGER TR_FORMA", "CREATE VIEW V_FORMA"},
     {{"SELECT N FROM SP_FORMA", "1"},
      {"SELECT FN_FORMA() + PK_FORMA.F() FROM RDB$DATABASE", "5"},
      {"SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_FORMA'", "forma"}}},
    {"DependencyOrderAcrossKinds",
     "",
     "SET TERM ^ ;\n"
     "CREATE FUNCTION FN_DOBRA (V NUMERIC(15,2)) RETURNS NUMERIC(15,2) AS\n"
     "BEGIN\n  RETURN V * 2;\nEND^\n"
     "SET TERM ; ^\n"
     "CREATE DOMAIN D_POSITIVO AS NUMERIC(15,2) CHECK (FN_DOBRA(VALUE) >= 0);\n"
     "CREATE TABLE MOVIMENTO (ID INTEGER NOT NULL, VALOR D_POSITIVO,\n"
     "  DOBRO COMPUTED BY (FN_DOBRA(VALOR)), CONSTRAINT PK_MOVIMENTO PRIMARY KEY (ID),\n"
     "  CONSTRAINT CK_MOVIMENTO CHECK (FN_DOBRA(VALOR) >= 0));\n"
     "CREATE INDEX IX_MOVIMENTO_DOBRO ON MOVIMENTO COMPUTED BY (FN_DOBRA(VALOR));\n"
     "CREATE VIEW V_ANTES (T) AS SELECT SUM(DOBRO) FROM MOVIMENTO;\n"
     "SET TERM ^ ;\n"
     "CREATE PACKAGE PK_MOV AS\nBEGIN\n  FUNCTION TOTAL RETURNS NUMERIC(15,2);\nEND^\n"
     "CREATE PROCEDURE SP_TOTAL RETURNS (T NUMERIC(15,2)) AS\n"
     "BEGIN\n  T = PK_MOV.TOTAL();\n  SUSPEND;\nEND^\n"
     "CREATE PACKAGE BODY PK_MOV AS\nBEGIN\n"
     "  FUNCTION TOTAL RETURNS NUMERIC(15,2) AS\n  DECLARE VARIABLE T NUMERIC(15,2);\n"
     "  BEGIN\n    SELECT T FROM V_ANTES INTO :T;\n    RETURN COALESCE(T, 0);\n  END\nEND^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW V_DEPOIS (T) AS SELECT T FROM SP_TOTAL;\n"
     "SET TERM ^ ;\n"
     "CREATE TRIGGER TR_MOVIMENTO FOR MOVIMENTO BEFORE INSERT AS\n"
     "BEGIN\n  IF (NEW.VALOR IS NULL) THEN NEW.VALOR = PK_MOV.TOTAL();\nEND^\n"
     "SET TERM ; ^\n",
     "CREATE TABLE MOVIMENTO (ID INTEGER NOT NULL, VALOR NUMERIC(15,2),\n"
     "  CONSTRAINT PK_MOVIMENTO PRIMARY KEY (ID));\n"
     "SET TERM ^ ;\n"
     "CREATE FUNCTION FN_DOBRA (V NUMERIC(15,2)) RETURNS NUMERIC(15,2) AS\n"
     "BEGIN\n  RETURN V;\nEND^\n"
     "SET TERM ; ^\n",
     {"DOBRO NUMERIC(18,2) COMPUTED BY (NULL)",
      "ALTER TABLE MOVIMENTO ADD CONSTRAINT CK_MOVIMENTO CHECK (FN_DOBRA(VALOR) >= 0)",
      "ALTER DOMAIN D_POSITIVO ADD CONSTRAINT CHECK (FN_DOBRA(VALUE) >= 0)",
      "CREATE INDEX IX_MOVIMENTO_DOBRO ON MOVIMENTO COMPUTED BY (FN_DOBRA(VALOR))"},
     {{"EXECUTE BLOCK RETURNS (T NUMERIC(15,2)) AS BEGIN INSERT INTO MOVIMENTO (ID, VALOR) "
       "VALUES (1, 5); SELECT T FROM V_DEPOIS INTO :T; SUSPEND; END",
       "10.00"},
      // The index holds the function's real values, not the placeholder's NULL.
      {"SELECT COUNT(*) FROM MOVIMENTO WHERE FN_DOBRA(VALOR) = 10", "1"}}},
    {"SequencesWithStartAndStep",
     "",
     "CREATE SEQUENCE G_NOTA START WITH 5 INCREMENT BY 2;\nCREATE SEQUENCE G_CUPOM;\n"
     "ALTER SEQUENCE G_CUPOM RESTART WITH 42;\n",
     "CREATE SEQUENCE G_NOTA;\nSELECT GEN_ID(G_NOTA, 3) FROM RDB$DATABASE;\n",
     {"CREATE SEQUENCE G_NOTA START WITH 5 INCREMENT BY 2",
      "ALTER SEQUENCE G_CUPOM RESTART WITH 42"},
     {{"SELECT RDB$GENERATOR_INCREMENT FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_NOTA'",
       "2"},
      {"SELECT GEN_ID(G_CUPOM, 0) FROM RDB$DATABASE", "42"}},
     // A sequence in use keeps its place; only its step follows.
     {{"SELECT GEN_ID(G_NOTA, 0) FROM RDB$DATABASE", "3"}}},
};

// Crosses every case with false and true, giving 34 instances under the prefix Tipos.
INSTANTIATE_TEST_SUITE_P(Tipos, ComparacaoCompleta,
                         ::testing::Combine(::testing::ValuesIn(kCasos), ::testing::Bool()),
                         [](const auto& info) {
                             // Test names join the case name and the variant, such as
                             // Functions_TargetLacksIt and Functions_TargetDiffers. gtest requires
                             // these names to be unique and made of letters, digits and
                             // underscores, which the nome values satisfy.
                             return std::string(std::get<0>(info.param).nome) +
                                    (std::get<1>(info.param) ? "_TargetDiffers" : "_TargetLacksIt");
                         });

} // namespace

namespace {

// Firebird's own extract of a database holding every case's published schema
// is the published metadata, as a vendor would publish it: an empty database
// built through the change script ends with the same extract.
TEST_F(Comparacao, AnIsqlExtractOfEveryKindBuildsTheSameDatabase) {
    // Base and publicado of all cases, in kCasos order, so each case's base objects exist before
    // its published ones.
    QByteArray todos;
    for (const CasoCompleto& caso : kCasos)
        todos += QByteArray(caso.base) + caso.publicado;
    // origem is built from that text directly and is never compared itself; only its isql extract
    // is used.
    BancoTeste origem;
    origem.executa(todos);
    // The extract becomes the published schema for the rest of the test, in place of the
    // hand-written texts.
    const QByteArray extracao = extracaoIsql(origem);
    // Checks that the extract reached the package body from DependencyOrderAcrossKinds before any
    // comparison. ASSERT stops the test and prints the extract if it did not.
    ASSERT_TRUE(extracao.contains("CREATE PACKAGE BODY PK_MOV")) << extracao.constData();

    // alvo gets no statements in this test, so the script must create every object the extract
    // holds.
    const QByteArray script = compara(extracao, nullptr, kOpcoesComPosicoes);
    // Runs the script on alvo. The script itself is printed only if the extracts then differ.
    aplica();
    // The target's normalised extract must equal the normalised published extract itself, not a
    // fresh extract of origem.
    EXPECT_EQ(extracaoNormalizada(alvo), normalizada(extracao)) << script.constData();
    // A second comparison against the same extract leaves nothing to execute.
    EXPECT_EQ(aExecutar(compara(extracao, nullptr, kOpcoesComPosicoes)), QByteArray());
}

// What the database has of its own, and changes the server could only make
// by losing values, stay as they are; the change script names them.
TEST_F(Comparacao, NewKindsNeverLoseDataOrWhatOnlyTheDatabaseHas) {
    // The target has its own version of each new kind, with data in HIST, TMP and SEQ. It also has
    // a role, a grant, a table comment, a package and a function that the published text lacks.
    alvo.executa("CREATE COLLATION WIN_CI FOR WIN1252 FROM WIN_PTBR NO PAD;\n"
                 "CREATE DOMAIN D_TEXTO AS VARCHAR(10);\n"
                 "CREATE TABLE HIST (ID INTEGER, V INTEGER [1:3], NOME VARCHAR(20), OBS "
                 "VARCHAR(10));\n"
                 "INSERT INTO HIST (ID, NOME, OBS) VALUES (1, 'um', 'o');\n"
                 "CREATE TABLE TMP (A INTEGER);\nINSERT INTO TMP VALUES (7);\n"
                 "CREATE TABLE SEQ (ID INTEGER NOT NULL, X INTEGER);\n"
                 "INSERT INTO SEQ VALUES (1, 2);\n"
                 "DECLARE EXTERNAL FUNCTION UDF_X INTEGER RETURNS INTEGER BY VALUE\n"
                 "  ENTRY_POINT 'x_velho' MODULE_NAME 'loja_udf';\n"
                 "CREATE ROLE R_LOCAL;\nGRANT SELECT ON HIST TO USER LOCAL;\n"
                 "COMMENT ON TABLE HIST IS 'local';\n"
                 "SET TERM ^ ;\n"
                 "CREATE PACKAGE PK_LOCAL AS BEGIN FUNCTION F RETURNS INTEGER; END^\n"
                 "CREATE FUNCTION FN_LOCAL RETURNS INTEGER AS BEGIN RETURN 1; END^\n"
                 "SET TERM ; ^\n");
    // The published text differs from the target in several ways: the collation's attribute, the
    // domain's size and collation, an array bound, a column collation, TMP becoming a global
    // temporary table, SEQ.ID becoming an identity column, and UDF_X's entry point. It also leaves
    // out R_LOCAL, the grant, the comment, PK_LOCAL and FN_LOCAL.
    const QByteArray script =
        compara("CREATE COLLATION WIN_CI FOR WIN1252 FROM WIN_PTBR CASE INSENSITIVE;\n"
                "CREATE DOMAIN D_TEXTO AS VARCHAR(20) COLLATE WIN_PTBR;\n"
                "CREATE TABLE HIST (ID INTEGER, V INTEGER [1:5], NOME VARCHAR(20) COLLATE "
                "WIN_PTBR,\n  OBS VARCHAR(10));\n"
                "CREATE GLOBAL TEMPORARY TABLE TMP (A INTEGER) ON COMMIT DELETE ROWS;\n"
                "CREATE TABLE SEQ (ID INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL, X "
                "INTEGER);\n"
                "DECLARE EXTERNAL FUNCTION UDF_X INTEGER RETURNS INTEGER BY VALUE\n"
                "  ENTRY_POINT 'x_novo' MODULE_NAME 'loja_udf';\n");
    // Only the wider domain: its collation cannot follow.
    EXPECT_EQ(aExecutar(script), "ALTER DOMAIN D_TEXTO TYPE VARCHAR(20) CHARACTER SET WIN1252;\n")
        << script.constData();
    // Each change withheld from execution must appear as a commented line. These cover statements
    // the server could make only by losing values or cannot make, and the drops and revokes of
    // what only the target has.
    for (const char* comentada :
         {"-- ALTER TABLE HIST ALTER COLUMN V TYPE INTEGER [1:5];",
          "-- ALTER TABLE HIST ALTER COLUMN NOME TYPE VARCHAR(20) CHARACTER SET WIN1252 COLLATE "
          "WIN_PTBR;",
          "-- Table TMP: permanent -> global temporary (ON COMMIT DELETE ROWS); not changed",
          "-- Column SEQ.ID: an identity column here", "-- Collation WIN_CI: defined differently",
          "-- Domain D_TEXTO: collation (default) -> WIN_PTBR; the server cannot change",
          "-- ENTRY_POINT 'x_novo' MODULE_NAME 'loja_udf';", "-- DROP ROLE R_LOCAL;",
          "-- REVOKE SELECT ON HIST FROM USER LOCAL;", "-- COMMENT ON TABLE HIST IS NULL;",
          "-- DROP PACKAGE PK_LOCAL;", "-- DROP FUNCTION FN_LOCAL;"})
        EXPECT_TRUE(script.contains(comentada)) << comentada << "\n" << script.constData();
    // Applies the script, whose only executable statement is the ALTER DOMAIN checked above.
    aplica();
    // HIST's row is unchanged, since neither V's bounds nor NOME's collation were altered.
    EXPECT_EQ(alvo.consulta("SELECT ID, NOME, OBS FROM HIST"),
              (QList<QList<QByteArray>>{{"1", "um", "o"}}));
    // TMP stays a permanent table, so its committed row 7 is still there.
    EXPECT_EQ(alvo.valor("SELECT A FROM TMP"), "7");
    // SEQ.ID was not turned into an identity column, and the row (1, 2) is intact.
    EXPECT_EQ(alvo.valor("SELECT X FROM SEQ WHERE ID = 1"), "2");
    // The grant to LOCAL appears only as a commented REVOKE, so its one privilege row remains.
    EXPECT_EQ(alvo.valor("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'LOCAL'"), "1");
}

} // namespace

namespace {

// A blob's segment size is compared: one that differs in the database is
// named in the change script, never altered (the server refuses to change a
// blob's type, and the script would stop there).
TEST_F(Comparacao, ABlobsOtherSegmentSizeIsNamedAndLeftAlone) {
    // The target's D_NOTA uses segment size 100, and CORPO has no explicit size; the published
    // text asks for 800 and 400.
    alvo.executa("CREATE DOMAIN D_NOTA AS BLOB SUB_TYPE 1 SEGMENT SIZE 100 CHARACTER SET WIN1252;\n"
                 "CREATE TABLE DOC (ID INTEGER NOT NULL, CORPO BLOB SUB_TYPE 0, NOTA D_NOTA);\n");
    // The same three objects as published. NOTA still uses D_NOTA, so its only difference comes
    // through the domain.
    const QByteArray script =
        compara("CREATE DOMAIN D_NOTA AS BLOB SUB_TYPE 1 SEGMENT SIZE 800 CHARACTER SET WIN1252;\n"
                "CREATE TABLE DOC (ID INTEGER NOT NULL, CORPO BLOB SUB_TYPE 0 SEGMENT SIZE 400,\n"
                "  NOTA D_NOTA);\n");
    // Nothing is to be executed: both differences appear only as commented lines.
    EXPECT_EQ(aExecutar(script), QByteArray()) << script.constData();
    // One commented line per blob, each giving the target's definition, then the published one
    // after "->".
    for (const char* comentada :
         {"-- Column DOC.CORPO: BLOB SUB_TYPE 0 -> BLOB SUB_TYPE 0 SEGMENT SIZE 400; the server "
          "cannot change a blob's type; not changed",
          "-- Domain D_NOTA: BLOB SUB_TYPE 1 SEGMENT SIZE 100 CHARACTER SET WIN1252 -> BLOB "
          "SUB_TYPE 1 SEGMENT SIZE 800 CHARACTER SET WIN1252; the server cannot change a blob's "
          "type; not changed"})
        EXPECT_TRUE(script.contains(comentada)) << comentada << "\n" << script.constData();
    // Applies the script even though it holds nothing to execute.
    aplica();
}

} // namespace
