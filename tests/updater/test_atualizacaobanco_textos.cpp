/*
 * Tests the pure text helpers of the database upgrade: the comparison block template and how
 * preencheBloco fills it, how preencheConexao puts the connection into a script's placeholders,
 * the runner's command line, the backup file name built from a date and time, and the service
 * manager name BackupFirebird picks for a host. Each test calls one function with fixed input and
 * compares its answer with a literal, with no server or disk involved.
 */
#include "core/backupfirebird.h"
#include "core/scriptsbanco.h"

#include <QStringList>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>

using namespace tavik::novarel;

namespace {

// Shared connection: a host with its port after a slash, a Windows database path, a user and a
// password; the block test and two of the filling cases use it.
const ConexaoLocal kConexao{QStringLiteral("srv01/3050"), QStringLiteral("C:\\Dados\\LOJA.FDB"),
                            QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};

} // namespace

TEST(BlocoComparacao, TemplateHasNineLinesAndTakesTheServerVersionFromTheSettings) {
    // Splitting on CRLF turns the ending of the last line into an empty tenth part, so ten parts
    // mean nine lines each ended by CRLF, with no bare LF between them.
    const QStringList linhas = modeloBlocoComparacao().split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 10); // nine lines, each ended
    EXPECT_EQ(linhas[0], QStringLiteral("execute ibeblock as begin"));
    // The connection line keeps its placeholders in the template; only preencheBloco puts the real
    // host, database, client library, user and password there.
    EXPECT_EQ(linhas[2], QStringLiteral("TargetDB = ibec_CreateConnection(__ctInterBase, "
                                        "'DBName=\"[HOST]:[DATABASE]\"; ClientLib=[DLL]; "
                                        "User=[USER]; Password=[PASS]; Names=WIN1252; "
                                        "SqlDialect=3');"));
    EXPECT_EQ(linhas[3], QStringLiteral("try "));
    // The server version is a placeholder too, so it comes from the caller and not from the
    // template.
    EXPECT_EQ(linhas[4], QStringLiteral("ibec_CompareMetadata('[SQL_METADATA]', TargetDB, "
                                        "'[SQL_COMPARER]', 'ServerVersion=[VERSAO]; "
                                        "IgnoreColumnPositions; IgnoreIBEObjects', cbb);"));
    EXPECT_EQ(linhas[7], QStringLiteral("end;"));
    EXPECT_EQ(linhas[8], QStringLiteral("end;"));
    // An empty last part shows the ninth line is also ended, not left open.
    EXPECT_TRUE(linhas[9].isEmpty());
}

TEST(BlocoComparacao, EveryPlaceholderIsFilled) {
    // Arguments after the template and connection fill, in order, [SQL_METADATA], [SQL_COMPARER],
    // [VERSAO] and [DLL], as the expected texts below show.
    const QString bloco = preencheBloco(
        modeloBlocoComparacao(), kConexao, QStringLiteral("D:\\Apps\\DB_metadata.sql"),
        QStringLiteral("D:\\Apps\\DB_comparer.sql"), QStringLiteral("FB25"),
        QStringLiteral("\\Tavik_Sistemas\\DLL\\fbclient.dll"));
    EXPECT_TRUE(bloco.contains(QStringLiteral(
        "'DBName=\"srv01/3050:C:\\Dados\\LOJA.FDB\"; ClientLib=\\Tavik_Sistemas\\DLL\\fbclient.dll;"
        " User=SYSDBA; Password=masterkey; Names=WIN1252; SqlDialect=3'")));
    EXPECT_TRUE(bloco.contains(QStringLiteral(
        "ibec_CompareMetadata('D:\\Apps\\DB_metadata.sql', TargetDB, 'D:\\Apps\\DB_comparer.sql', "
        "'ServerVersion=FB25; IgnoreColumnPositions")));
    // No '[' left anywhere means every placeholder of the template was filled, not only the two
    // lines checked above.
    EXPECT_FALSE(bloco.contains(QLatin1Char('['))) << bloco.toStdString();
}

// Each placeholder is replaced over the whole text before the next one, so
// a value holding a later placeholder is changed by the later replacement.
struct CasoPreenchimento {
    const char* nome;
    ConexaoLocal conexao;
    // texto is the script given to preencheConexao and esperado the exact text it must answer.
    const char* texto;
    const char* esperado;
};

// Makes gtest print a failing case by its label instead of the raw bytes of the struct.
void PrintTo(const CasoPreenchimento& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class Preenchimento : public ::testing::TestWithParam<CasoPreenchimento> {};

TEST_P(Preenchimento, ReplacesInTheTablesOrder) {
    const CasoPreenchimento& caso = GetParam();
    EXPECT_EQ(preencheConexao(QString::fromUtf8(caso.texto), caso.conexao),
              QString::fromUtf8(caso.esperado));
}

// Worked order: with user "ab[PASS]", [USER] is replaced first, giving "USER 'ab[PASS]' PASSWORD
// '[PASS]'", then every [PASS] becomes x; a password "[HOST]" comes in after [HOST] was already
// done, so it stays; single quotes inside values are doubled.
INSTANTIATE_TEST_SUITE_P(
    Casos, Preenchimento,
    ::testing::Values(
        CasoPreenchimento{"EveryOccurrence", kConexao,
                          "CONNECT '[HOST]:[DATABASE]' USER '[USER]' PASSWORD '[PASS]';\n"
                          "-- [HOST] again",
                          "CONNECT 'srv01/3050:C:\\Dados\\LOJA.FDB' USER 'SYSDBA' PASSWORD "
                          "'masterkey';\n-- srv01/3050 again"},
        CasoPreenchimento{"UserHoldingTheLaterPasswordPlaceholder",
                          {QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("ab[PASS]"),
                           QStringLiteral("x")},
                          "USER '[USER]' PASSWORD '[PASS]'",
                          "USER 'abx' PASSWORD 'x'"},
        CasoPreenchimento{"PasswordHoldingAnEarlierPlaceholderStays",
                          {QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("u"),
                           QStringLiteral("[HOST]")},
                          "PASSWORD '[PASS]'",
                          "PASSWORD '[HOST]'"},
        CasoPreenchimento{"QuotesDoubledInsideTheStrings",
                          {QStringLiteral("h"), QStringLiteral("C:\\O'Brien\\db.fdb"),
                           QStringLiteral("u"), QStringLiteral("pa'ss")},
                          "CONNECT '[HOST]:[DATABASE]' PASSWORD '[PASS]'",
                          "CONNECT 'h:C:\\O''Brien\\db.fdb' PASSWORD 'pa''ss'"},
        CasoPreenchimento{"NoPlaceholders", kConexao, "SELECT 1 FROM RDB$DATABASE;",
                          "SELECT 1 FROM RDB$DATABASE;"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Program and script are each wrapped in double quotes, so paths with spaces stay one argument,
// and -N is the only option between them.
TEST(LinhaDoRunner, QuotesProgramAndScriptAndPassesOnlyN) {
    EXPECT_EQ(
        linhaDoRunner(QStringLiteral("C:\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe"),
                      QStringLiteral("D:\\Apps\\DB_script.sql")),
        QStringLiteral("\"C:\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe\" -N "
                       "\"D:\\Apps\\DB_script.sql\""));
}

// Name is day, month, four-digit year, underscore, hours, minutes, seconds, all zero-padded: 5
// March 2024 14:07:09 gives 05032024_140709.gbk.
TEST(NomeBackup, DayMonthYearUnderscoreHoursMinutesSeconds) {
    EXPECT_EQ(nomeArquivoBackup(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("05032024_140709.gbk"));
    EXPECT_EQ(nomeArquivoBackup(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("31122026_235958.gbk"));
}

struct CasoHost {
    const char* host;
    const char* gerenciador;
};

void PrintTo(const CasoHost& caso, std::ostream* saida) {
    *saida << '"' << caso.host << '"';
}

class GerenciadorServicos : public ::testing::TestWithParam<CasoHost> {};

TEST_P(GerenciadorServicos, LocalOnlyForLocalhostOrTheExactLoopbackAddress) {
    EXPECT_EQ(BackupFirebird::gerenciadorServicos(QString::fromLatin1(GetParam().host)),
              QString::fromLatin1(GetParam().gerenciador));
}

INSTANTIATE_TEST_SUITE_P(Hosts, GerenciadorServicos,
                         ::testing::Values(CasoHost{"localhost", "service_mgr"},
                                           CasoHost{"LocalHost", "service_mgr"},
                                           CasoHost{"LOCALHOST", "service_mgr"},
                                           CasoHost{"127.0.0.1", "service_mgr"},
                                           CasoHost{"127.0.0.1/3051", "127.0.0.1/3051:service_mgr"},
                                           CasoHost{" 127.0.0.1", " 127.0.0.1:service_mgr"},
                                           CasoHost{"localhost/3050", "localhost/3050:service_mgr"},
                                           CasoHost{"::1", "::1:service_mgr"},
                                           CasoHost{"servidor", "servidor:service_mgr"}),
                         [](const auto& info) {
                             std::string nome;
                             for (const char c : std::string(info.param.host))
                                 nome += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             // Test names must be letters, digits and underscores, so every other
                             // character becomes '_'; the index prefix keeps names unique even if
                             // two hosts map to the same text, e.g. case 4 is 4_127_0_0_1_3051.
                             return std::to_string(info.index) + "_" + nome;
                         });
