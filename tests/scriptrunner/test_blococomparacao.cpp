/*
 * Tests of the block reader: ehBloco tells a comparison block from a plain script, leBloco turns
 * the filled template into one comparison and its named connection, and malformed blocks raise
 * ErroBloco carrying the line at fault.
 */
#include "blococomparacao.h"

#include <gtest/gtest.h>

using namespace tavik::script;

namespace {

// The updater's nine-line template with its placeholders filled.
QByteArray blocoPreenchido(const QByteArray& senha) {
    // The same template blocoDoAtualizador fills, with fixed paths, and the password put in raw so
    // a test can place SQL quoting inside it.
    return "execute ibeblock as begin\n"
           "cbb = 'execute ibeblock (LogMessage variant) as begin ibec_progress(LogMessage); "
           "end';\n"
           "TargetDB = ibec_CreateConnection(__ctInterBase, 'DBName=\"127.0.0.1/3050:C:\\Dados\\"
           "LOJA.FDB\"; ClientLib=\\Tavik_Sistemas\\DLL\\fbclient.dll; User=SYSDBA; Password=" +
           senha +
           "; Names=WIN1252; SqlDialect=3');\n"
           "try \n"
           "ibec_CompareMetadata('C:\\Novarel\\DB_metadata.sql', TargetDB, "
           "'C:\\Novarel\\DB_comparer.sql', 'ServerVersion=FB21; IgnoreColumnPositions; "
           "IgnoreIBEObjects', cbb);\n"
           "finally\n"
           "ibec_CloseConnection(TargetDB);\n"
           "end;\n"
           "end;\n";
}

TEST(BlocoComparacao, ReadsTheTemplateAsTheUpdaterFillsIt) {
    const QByteArray texto = blocoPreenchido("m@ster''key");
    ASSERT_TRUE(ehBloco(texto));
    const BlocoComparacao bloco = leBloco(texto);
    ASSERT_EQ(bloco.comparacoes.size(), 1);
    const PedidoComparacao& p = bloco.comparacoes[0];
    EXPECT_EQ(p.scriptMetadados, "C:\\Novarel\\DB_metadata.sql");
    EXPECT_EQ(p.saida, "C:\\Novarel\\DB_comparer.sql");
    EXPECT_EQ(p.opcoes, "ServerVersion=FB21; IgnoreColumnPositions; IgnoreIBEObjects");
    // The comparison names its connection by the variable it was assigned to, which is the key
    // into conexoes.
    ASSERT_TRUE(bloco.conexoes.contains(p.conexao));
    const ConexaoBloco& c = bloco.conexoes.value(p.conexao);
    EXPECT_EQ(c.parametros.banco, "127.0.0.1/3050:C:\\Dados\\LOJA.FDB");
    EXPECT_EQ(c.parametros.usuario, "SYSDBA");
    // The doubled quote of the SQL text is one quote of the password.
    EXPECT_EQ(c.parametros.senha, "m@ster'key");
    EXPECT_EQ(c.parametros.charset, "WIN1252");
    EXPECT_EQ(c.parametros.dialeto, 3);
    EXPECT_EQ(c.bibliotecaCliente, "\\Tavik_Sistemas\\DLL\\fbclient.dll");
}

TEST(BlocoComparacao, PlainScriptsAreNoBlock) {
    EXPECT_FALSE(ehBloco("CONNECT 'x';\nexecute block as begin end;"));
    // Recognition passes over a leading comment, letter case and runs of spaces.
    EXPECT_TRUE(ehBloco("/* generated */\n  EXECUTE   IBEBLOCK AS BEGIN END"));
}

struct CasoInvalido {
    const char* nome;
    const char* texto;
    int linha;
};

class BlocoInvalido : public ::testing::TestWithParam<CasoInvalido> {};

TEST_P(BlocoInvalido, IsRefusedWithItsLine) {
    try {
        leBloco(GetParam().texto);
        FAIL() << "accepted";
    } catch (const ErroBloco& e) {
        EXPECT_EQ(e.linha, GetParam().linha) << e.mensagem.constData();
    }
}

// The lambda names each instance after its nome field.
INSTANTIATE_TEST_SUITE_P(
    Casos, BlocoInvalido,
    ::testing::Values(
        CasoInvalido{"UnknownFunction", "execute ibeblock as begin\n\nibec_DropFile('x');\nend", 3},
        CasoInvalido{"UnknownConnection",
                     "execute ibeblock as begin\nibec_CompareMetadata('a', Db, 'b', '');\nend", 2},
        CasoInvalido{"ConnectionWithoutDatabase",
                     "execute ibeblock as begin\nDb = ibec_CreateConnection(__ctInterBase, "
                     "'User=SYSDBA');\nend",
                     2},
        CasoInvalido{"UnterminatedText", "execute ibeblock as begin\nx = 'abc\nend", 2}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
