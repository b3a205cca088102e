/*
 * Tests LeitorScript, which cuts a script's bytes into statements, each with its text and the line
 * where it starts. It also tests primeirasPalavras, which reads a statement's leading words. A
 * parameterized table pairs a script with the statements `proxima` must return in order. Separate
 * tests check the error thrown by an incomplete SET TERM and the word reader.
 */
#include "leitorscript.h"

#include <gtest/gtest.h>

using namespace tavik::script;

namespace {

struct Esperada {
    const char* texto;
    int linha;
};

struct CasoLeitor {
    const char* nome;
    const char* script;
    std::vector<Esperada> instrucoes;
};

// Calls proxima until it returns false and collects each text with its line. The texts are kept in
// a static vector so the returned char pointers outlive this call and can be compared with
// EXPECT_STREQ.
std::vector<Esperada> corta(const char* script) {
    LeitorScript leitor{QByteArray(script)};
    Instrucao i;
    std::vector<Esperada> saida;
    static std::vector<QByteArray> guarda;
    while (leitor.proxima(i)) {
        guarda.push_back(i.texto);
        saida.push_back({guarda.back().constData(), i.linha});
    }
    return saida;
}

class CorteDeScript : public ::testing::TestWithParam<CasoLeitor> {};

TEST_P(CorteDeScript, SplitsAtTheTerminatorOnly) {
    const CasoLeitor& caso = GetParam();
    const std::vector<Esperada> obtidas = corta(caso.script);
    ASSERT_EQ(obtidas.size(), caso.instrucoes.size());
    for (size_t i = 0; i < obtidas.size(); ++i) {
        EXPECT_STREQ(obtidas[i].texto, caso.instrucoes[i].texto) << "statement " << i;
        EXPECT_EQ(obtidas[i].linha, caso.instrucoes[i].linha) << "statement " << i;
    }
}

// The SET TERM lines never come back as statements. A last statement needs no terminator, and
// empty statements between terminators are dropped.
INSTANTIATE_TEST_SUITE_P(
    Casos, CorteDeScript,
    ::testing::Values(
        CasoLeitor{"Simple",
                   "SELECT 1 FROM A;\nSELECT 2 FROM B;",
                   {{"SELECT 1 FROM A", 1}, {"SELECT 2 FROM B", 2}}},
        CasoLeitor{"StringHoldsTerminator",
                   "INSERT INTO T VALUES ('a;b', 'it''s;');\nCOMMIT;",
                   {{"INSERT INTO T VALUES ('a;b', 'it''s;')", 1}, {"COMMIT", 2}}},
        CasoLeitor{"QuotedIdentifierHoldsTerminator",
                   "CREATE TABLE \"A;\"\"B\" (X INTEGER);",
                   {{"CREATE TABLE \"A;\"\"B\" (X INTEGER)", 1}}},
        CasoLeitor{"CommentsHoldTerminators",
                   "/* first; */\n-- second;\nSELECT 1 /* ; */ FROM A -- ;\n;",
                   {{"SELECT 1 /* ; */ FROM A -- ;", 3}}},
        CasoLeitor{"QStringHoldsTerminator",
                   "SELECT q'{a;'b}' FROM RDB$DATABASE;",
                   {{"SELECT q'{a;'b}' FROM RDB$DATABASE", 1}}},
        CasoLeitor{"SetTermBody",
                   "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND^\nSET TERM ; ^\n"
                   "COMMIT;",
                   {{"CREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND", 2}, {"COMMIT", 7}}},
        CasoLeitor{"LongTerminatorAndLowerCase",
                   "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!\nSELECT 1 FROM A;",
                   {{"EXECUTE BLOCK AS BEGIN END", 2}, {"SELECT 1 FROM A", 4}}},
        CasoLeitor{"TerminatorInsideBodyString",
                   "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXCEPTION E 'x^y'; END^\nSET TERM ; ^",
                   {{"EXECUTE BLOCK AS BEGIN EXCEPTION E 'x^y'; END", 2}}},
        CasoLeitor{"LastStatementWithoutTerminator",
                   "SELECT 1 FROM A;\n\nSELECT 2 FROM B\n",
                   {{"SELECT 1 FROM A", 1}, {"SELECT 2 FROM B", 3}}},
        CasoLeitor{"EmptyStatementsSkipped", ";;\n  ;\nCOMMIT;", {{"COMMIT", 3}}},
        CasoLeitor{"WindowsLineEndsAndByteOrderMark",
                   "\xEF\xBB\xBFSET TERM ^ ;\r\nCREATE TRIGGER X AS\r\nBEGIN\r\nEND^\r\n"
                   "SET TERM ; ^\r\nCOMMIT;\r\n",
                   {{"CREATE TRIGGER X AS\r\nBEGIN\r\nEND", 2}, {"COMMIT", 6}}},
        CasoLeitor{"LineAfterMultiLineComment",
                   "/* a\nb\nc */ SELECT 1\nFROM A;",
                   {{"SELECT 1\nFROM A", 3}}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(CorteDeScriptErros, SetTermWithoutTerminatorNamesItsLine) {
    LeitorScript leitor(QByteArray("COMMIT;\n\nSET TERM ;"));
    Instrucao i;
    ASSERT_TRUE(leitor.proxima(i));
    try {
        leitor.proxima(i);
        FAIL() << "no error";
    } catch (const LeitorScript::ErroTerminador& e) {
        EXPECT_EQ(e.linha, 3);
    }
}

TEST(PalavrasIniciais, SkipCommentsAndUpperCase) {
    // Comments and runs of blanks or tabs are skipped, the words come back in upper case, and at
    // most the requested count is returned.
    const QList<QByteArray> p = primeirasPalavras("/* x */ -- y\n set  sql\tdialect 3", 3);
    EXPECT_EQ(p, (QList<QByteArray>{"SET", "SQL", "DIALECT"}));
}

} // namespace
