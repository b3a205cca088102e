/*
 * Tests the rules that schema comparison works by. These cover when a column type may change, how
 * the template's options are read and where the scratch database goes. They also cover how names,
 * types, grants and trigger events are written, and how routine sources are compared. The helpers
 * at the top build Tipo values field by field, so each case states only what matters to it. The
 * last test runs comparaEsquemas on small schemas of external routines and checks the script it
 * writes.
 */
#include "comparacao.h"
#include "comparador.h"
#include "esquema.h"

#include <gtest/gtest.h>

using namespace tavik::script;

namespace {

// Character types get tamanho equal to caracteres, as if each character took one byte.
Tipo texto(int codigo, int caracteres, const char* charset = "WIN1252") {
    Tipo t;
    t.codigo = codigo;
    t.caracteres = caracteres;
    t.tamanho = caracteres;
    t.charset = charset;
    return t;
}
// The scale is given in positive digits and stored negated, so 2 becomes -2. A subtype is set only
// when a precision is given. The size follows codigo: 7 gives 2, 8 gives 4 and any other gives 8.
Tipo numero(int codigo, int precisao, int escala, int subtipo = 1) {
    Tipo t;
    t.codigo = codigo;
    t.precisao = precisao;
    t.escala = -escala;
    t.subtipo = precisao ? subtipo : 0;
    t.tamanho = codigo == 7 ? 2 : codigo == 8 ? 4 : 8;
    return t;
}
Tipo simples(int codigo) {
    Tipo t;
    t.codigo = codigo;
    return t;
}
// Each pair holds a lower and an upper bound of one dimension.
Tipo matriz(Tipo t, QList<std::pair<int, int>> dimensoes) {
    t.dimensoes = dimensoes;
    return t;
}

struct CasoMudanca {
    const char* nome;
    Tipo de, para;
    bool semPerda;
};

class MudancaDeTipo : public ::testing::TestWithParam<CasoMudanca> {};

TEST_P(MudancaDeTipo, IsAllowedOnlyWhenNoValueCanBeLost) {
    // On failure, both types are printed through texto() so the pair can be read at once.
    EXPECT_EQ(mudancaSemPerda(GetParam().de, GetParam().para), GetParam().semPerda)
        << GetParam().de.texto().constData() << " -> " << GetParam().para.texto().constData();
}

// Digits left before the point decide the numeric cases. NUMERIC(9,2) keeps 7 and scale 4 keeps
// only 5, so ScaleEatsIntegerDigits is lossy. An INTEGER can need 10 digits, which NUMERIC(15,2)'s
// 13 can hold but NUMERIC(9,2)'s 7 cannot. Arrays must keep the same bounds, but their elements
// may widen.
INSTANTIATE_TEST_SUITE_P(
    Casos, MudancaDeTipo,
    ::testing::Values(
        CasoMudanca{"VarcharLonger", texto(37, 20), texto(37, 40), true},
        CasoMudanca{"VarcharShorter", texto(37, 40), texto(37, 20), false},
        CasoMudanca{"CharToLongerVarchar", texto(14, 10), texto(37, 10), true},
        CasoMudanca{"VarcharToChar", texto(37, 10), texto(14, 20), false},
        CasoMudanca{"OtherCharset", texto(37, 10), texto(37, 10, "UTF8"), false},
        CasoMudanca{"SmallintToInteger", numero(7, 0, 0), numero(8, 0, 0), true},
        CasoMudanca{"BigintToInteger", numero(16, 0, 0), numero(8, 0, 0), false},
        CasoMudanca{"MoreDigitsAndScale", numero(8, 9, 2), numero(16, 15, 4), true},
        CasoMudanca{"LessScale", numero(16, 15, 4), numero(16, 15, 2), false},
        CasoMudanca{"ScaleEatsIntegerDigits", numero(8, 9, 2), numero(8, 9, 4), false},
        CasoMudanca{"IntegerToNumeric152", numero(8, 0, 0), numero(16, 15, 2), true},
        CasoMudanca{"IntegerToNumeric92", numero(8, 0, 0), numero(8, 9, 2), false},
        CasoMudanca{"FloatToDouble", simples(10), simples(27), true},
        CasoMudanca{"DoubleToFloat", simples(27), simples(10), false},
        CasoMudanca{"IntegerToVarchar", numero(8, 0, 0), texto(37, 20), false},
        CasoMudanca{"DateToTimestamp", simples(12), simples(35), false},
        CasoMudanca{"ArrayOtherBounds", matriz(numero(8, 0, 0), {{1, 3}}),
                    matriz(numero(8, 0, 0), {{1, 5}}), false},
        CasoMudanca{"ArrayWiderElements", matriz(texto(37, 3), {{1, 3}}),
                    matriz(texto(37, 9), {{1, 3}}), true},
        CasoMudanca{"ScalarToArray", numero(8, 0, 0), matriz(numero(8, 0, 0), {{1, 5}}), false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(OpcoesDaComparacao, ReadTheTemplatesOptions) {
    // Options are separated by ';' and blanks around them are ignored. FB21 reads as 21 and FB3 as
    // 30. An empty text turns on nothing.
    const OpcoesComparacao op =
        leOpcoes(" ServerVersion=FB21; IgnoreColumnPositions;IgnoreIBEObjects ");
    EXPECT_TRUE(op.ignoraPosicoes);
    EXPECT_TRUE(op.ignoraObjetosIbe);
    EXPECT_EQ(op.versaoServidor, 21);
    EXPECT_EQ(leOpcoes("ServerVersion=FB3").versaoServidor, 30);
    const OpcoesComparacao nenhuma = leOpcoes("");
    EXPECT_FALSE(nenhuma.ignoraPosicoes);
    EXPECT_FALSE(nenhuma.ignoraObjetosIbe);
}

TEST(BancoDeRascunho, SitsBesideTheTargetOnItsServer) {
    // The scratch file keeps the target's server prefix and folder, and only the file name becomes
    // tavik_cmp_<suffix>.fdb. The drive colon in "C:\\Dados" is not taken as a server prefix. For
    // an alias with no folder, the name goes right after the colon.
    EXPECT_EQ(caminhoDeRascunho("127.0.0.1/3050:C:\\Dados\\LOJA.FDB", "1"),
              "127.0.0.1/3050:C:\\Dados\\tavik_cmp_1.fdb");
    EXPECT_EQ(caminhoDeRascunho("servidor:/var/db/loja.fdb", "1"),
              "servidor:/var/db/tavik_cmp_1.fdb");
    EXPECT_EQ(caminhoDeRascunho("C:\\Dados\\LOJA.FDB", "2"), "C:\\Dados\\tavik_cmp_2.fdb");
    EXPECT_EQ(caminhoDeRascunho("localhost:loja", "3"), "localhost:tavik_cmp_3.fdb");
}

TEST(Nomes, AreQuotedOnlyWhenTheyMustBe) {
    // Mixed case and a reserved word such as DATE need quotes. An embedded double quote is
    // doubled, and a single quote is doubled inside a literal.
    EXPECT_EQ(identificador("CLIENTE_1"), "CLIENTE_1");
    EXPECT_EQ(identificador("Cliente"), "\"Cliente\"");
    EXPECT_EQ(identificador("DATE"), "\"DATE\"");
    EXPECT_EQ(identificador("A\"B"), "\"A\"\"B\"");
    EXPECT_EQ(literal("it's"), "'it''s'");
}

TEST(Tipos, ArrayBoundsComeBeforeTheCharacterSet) {
    EXPECT_EQ(matriz(numero(8, 0, 0), {{1, 5}}).texto(), "INTEGER [1:5]");
    EXPECT_EQ(matriz(texto(37, 3), {{0, 2}, {1, 4}}).texto(),
              "VARCHAR(3) [0:2, 1:4] CHARACTER SET WIN1252");
}

TEST(Concessoes, AreWrittenForEveryKindOfGrantee) {
    // Grant option 1 adds WITH GRANT OPTION, and option 2 on a role grant adds WITH ADMIN OPTION.
    // REVOKE leaves the option out. The later cases check the object and grantee words the code
    // writes for each stored type.
    Concessao c;
    c.privilegio = "U";
    c.objeto = "T";
    c.campo = "NOME";
    c.usuario = "JOAO";
    c.opcao = 1;
    EXPECT_EQ(c.grant(), "GRANT UPDATE (NOME) ON T TO USER JOAO WITH GRANT OPTION");
    EXPECT_EQ(c.revoke(), "REVOKE UPDATE (NOME) ON T FROM USER JOAO");
    Concessao x;
    x.privilegio = "X";
    x.tipoObjeto = 18;
    x.objeto = "PK_A";
    x.tipoUsuario = 2;
    x.usuario = "TR_T";
    EXPECT_EQ(x.grant(), "GRANT EXECUTE ON PACKAGE PK_A TO TRIGGER TR_T");
    Concessao m;
    m.privilegio = "M";
    m.tipoObjeto = 13;
    m.objeto = "R_CAIXA";
    m.usuario = "PUBLIC";
    m.opcao = 2;
    EXPECT_EQ(m.grant(), "GRANT R_CAIXA TO PUBLIC WITH ADMIN OPTION");
    Concessao d;
    d.privilegio = "L";
    d.tipoObjeto = 23;
    d.objeto = "SQL$PROCEDURES";
    d.tipoUsuario = 13;
    d.usuario = "R_CAIXA";
    EXPECT_EQ(d.grant(), "GRANT ALTER ANY PROCEDURE TO ROLE R_CAIXA");
    EXPECT_EQ(d.revoke(), "REVOKE ALTER ANY PROCEDURE FROM ROLE R_CAIXA");
}

TEST(Gatilhos, EventsAreDecodedFromTheStoredType) {
    // Values beyond 32 bits, such as 17179885568, need qint64. The large values are the DDL and
    // connection events, so the whole range of the stored type is covered.
    const std::pair<qint64, const char*> casos[] = {
        {1, "BEFORE INSERT"},
        {2, "AFTER INSERT"},
        {3, "BEFORE UPDATE"},
        {6, "AFTER DELETE"},
        {17, "BEFORE INSERT OR UPDATE"},
        {114, "AFTER INSERT OR UPDATE OR DELETE"},
        {8192, "ON CONNECT"},
        {8196, "ON TRANSACTION ROLLBACK"},
        {16386, "BEFORE CREATE TABLE"},
        {16399, "AFTER CREATE TABLE OR ALTER TABLE OR DROP TABLE"},
        {540672, "BEFORE CREATE VIEW"},
        {17179885568, "BEFORE CREATE USER"},
        {8796093038592, "BEFORE CREATE PACKAGE BODY"},
        {140737488371712, "BEFORE DROP MAPPING"},
        {9223372036854767615, "AFTER ANY DDL STATEMENT"}};
    for (const auto& [tipo, evento] : casos) {
        Gatilho g;
        g.tipo = tipo;
        EXPECT_EQ(g.evento(), evento) << tipo;
    }
}

TEST(Fontes, CompareWithoutLineEndsAndTrailingBlanks) {
    // Carriage returns and trailing blanks or tabs on each line, and a final line end, do not
    // count. A change in the body itself still does.
    EXPECT_EQ(normalizaFonte("BEGIN \r\n  X = 1;\t\r\nEND\r\n"),
              normalizaFonte("BEGIN\n  X = 1;\nEND"));
    EXPECT_NE(normalizaFonte("BEGIN X = 1; END"), normalizaFonte("BEGIN X = 2; END"));
}

} // namespace

namespace {

// Routines of an engine (UDR) have no body: they are made whole at once and
// altered in place. Checked on the written script, as the sandbox's server
// has no UDR module to load.
TEST(RotinasDeMotor, AreMadeWholeAndAlteredInPlace) {
    // Builds a schema with engine version 30 holding one external procedure and one external
    // function, both of which use the given entry point.
    auto esquema = [](const char* entrada) {
        Esquema e;
        e.versaoMotor = 30;
        Procedimento p;
        p.nome = "P_UDR";
        p.entradas = {Parametro{"A", "INTEGER", {}, false}};
        p.externo = QByteArray("EXTERNAL NAME '") + entrada + "' ENGINE UDR";
        e.procedimentos.insert(p.nome, p);
        Funcao f;
        f.nome = "F_UDR";
        f.retorno = "INTEGER";
        f.declaracaoExterna = "CREATE FUNCTION F_UDR\nRETURNS INTEGER\nEXTERNAL NAME '" +
                              QByteArray(entrada) + "' ENGINE UDR";
        e.funcoes.insert(f.nome, f);
        return e;
    };
    // Against an empty schema, both routines are created whole. The procedure ends with '^' like
    // SET TERM bodies, and the function ends with ';'.
    const QByteArray novo = comparaEsquemas(esquema("loja!p"), Esquema{}, {}, {});
    EXPECT_TRUE(novo.contains("CREATE PROCEDURE P_UDR (\n    A INTEGER)\nEXTERNAL NAME 'loja!p' "
                              "ENGINE UDR^"))
        << novo.constData();
    EXPECT_TRUE(novo.contains("CREATE FUNCTION F_UDR\nRETURNS INTEGER\nEXTERNAL NAME 'loja!p' "
                              "ENGINE UDR;"))
        << novo.constData();
    EXPECT_FALSE(novo.contains("ALTER")) << novo.constData();

    // A changed entry point gives ALTER of the same routine in place rather than a drop and
    // create.
    const QByteArray outro = comparaEsquemas(esquema("loja!p2"), esquema("loja!p"), {}, {});
    EXPECT_TRUE(outro.contains("ALTER PROCEDURE P_UDR (\n    A INTEGER)\nEXTERNAL NAME 'loja!p2' "
                               "ENGINE UDR^"))
        << outro.constData();
    EXPECT_TRUE(outro.contains("ALTER FUNCTION F_UDR\nRETURNS INTEGER\nEXTERNAL NAME 'loja!p2'"))
        << outro.constData();
    // Identical schemas give an empty script.
    EXPECT_EQ(comparaEsquemas(esquema("loja!p"), esquema("loja!p"), {}, {}), QByteArray());
}

} // namespace
