/*
 * Runs the script runner program on SQL files written into the test database's folder, then checks
 * its exit code, its error and output text, and what the script left in the database. The
 * fixture's `roda` writes the body with `BancoTeste::escreve` and hands the file to `rodaRunner`;
 * the tests then query the database through the same `BancoTeste`. Exit code 0 means the whole
 * script ran. Code 1 means a statement or the connection failed, and the error names the file and
 * the line. Code 2 comes from a bad command line or a missing file.
 */
#include "ansi.h"
#include "bancoteste.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tavik::teste;

namespace {

class ExecucaoDeScript : public ::testing::Test {
protected:
    // Writes the body under the given file name and runs the runner on it. The name matters
    // because failures are reported with it, as in "script.sql:7:".
    Execucao roda(const QByteArray& corpo, const QString& nome = QStringLiteral("script.sql")) {
        return rodaRunner(banco.escreve(nome, corpo));
    }
    // Each test gets a fresh database. Its folder holds the scripts, and its connection parameters
    // and query helpers check the results.
    BancoTeste banco;
};

// Semicolons inside a quoted identifier, inside string literals and inside block and line comments
// must not end a statement. The same holds for '^' and ';' inside the SET TERM procedure and
// trigger bodies. The trigger fires for both the procedure's insert (7) and the direct insert (8),
// so LOG_ must get two rows.
TEST_F(ExecucaoDeScript, RunsBodiesQuotedTerminatorsAndCommentsAsOneStatementEach) {
    const Execucao e = roda("SET SQL DIALECT 3;\nSET NAMES WIN1252;\n" + connectPara(banco) +
                            "/* a comment; with a terminator */\n"
                            "CREATE TABLE \"Nota;Fiscal\" (ID INTEGER NOT NULL, OBS VARCHAR(40));\n"
                            "CREATE TABLE LOG_ (TEXTO VARCHAR(40));\n"
                            "SET TERM ^ ;\n"
                            "CREATE PROCEDURE SP_NOVA (ID INTEGER) AS\n"
                            "BEGIN\n"
                            "  INSERT INTO \"Nota;Fiscal\" (ID, OBS) VALUES (:ID, 'a;b^c');\n"
                            "END^\n"
                            "CREATE TRIGGER TR_NOTA FOR \"Nota;Fiscal\" AFTER INSERT AS\n"
                            "BEGIN\n"
                            "  INSERT INTO LOG_ VALUES ('nota; ' || NEW.ID); -- ; ^\n"
                            "END^\n"
                            "SET TERM ; ^\n"
                            "EXECUTE PROCEDURE SP_NOVA 7;\n"
                            "INSERT INTO \"Nota;Fiscal\" VALUES (8, 'it''s; fine');\n");
    // Stops here if the script failed, so the queries below never run against a half-made
    // database; the runner's error text is printed.
    ASSERT_EQ(e.codigo, 0) << e.erro.constData();
    // A successful run must also leave the error stream empty.
    EXPECT_TRUE(e.erro.isEmpty());
    // Work without COMMIT is committed at the end of the script.
    EXPECT_EQ(banco.consulta("SELECT ID, OBS FROM \"Nota;Fiscal\" ORDER BY ID"),
              (QList<QList<QByteArray>>{{"7", "a;b^c"}, {"8", "it's; fine"}}));
    // One log row per insert shows the trigger was created and fired for both the procedure call
    // and the plain INSERT.
    EXPECT_EQ(banco.consulta("SELECT TEXTO FROM LOG_ ORDER BY 1"),
              (QList<QList<QByteArray>>{{"nota; 7"}, {"nota; 8"}}));
}

// NULL into the NOT NULL column fails, so the runner exits with 1. The line reported is 7, where
// the failing statement begins, not 6 (the comment) or 8 (where it ends). Row 2 was not committed,
// so it is rolled back. Row 3 is never tried, which leaves only row 1.
TEST_F(ExecucaoDeScript, FailedStatementGivesItsLineAndUndoesUncommittedWork) {
    const Execucao e = roda(connectPara(banco) +                      // line 1
                            "CREATE TABLE T (ID INTEGER NOT NULL);\n" // 2, committed (AUTODDL)
                            "INSERT INTO T VALUES (1);\n"             // 3
                            "COMMIT;\n"                               // 4
                            "INSERT INTO T VALUES (2);\n"             // 5, undone
                            "/* the next one fails */\n"              // 6
                            "INSERT INTO T\n"                         // 7: reported line
                            "  VALUES (NULL);\n"                      // 8
                            "INSERT INTO T VALUES (3);\n");           // 9, never runs
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains("script.sql:7:")) << e.erro.constData();
    EXPECT_TRUE(e.erro.contains("ID")) << e.erro.constData(); // the server's own text
    EXPECT_EQ(banco.consulta("SELECT ID FROM T ORDER BY ID"), (QList<QList<QByteArray>>{{"1"}}));
}

// With AUTODDL off, DDL waits for the transaction. The ROLLBACK undoes DESFEITA, and FICA exists
// only because of the explicit COMMIT. Both are checked through their count in RDB$RELATIONS.
TEST_F(ExecucaoDeScript, AutoddlOffLeavesDdlToCommitAndRollback) {
    const Execucao e = roda(connectPara(banco) + "SET AUTODDL OFF;\n"
                                                 "CREATE TABLE DESFEITA (ID INTEGER);\n"
                                                 "ROLLBACK;\n"
                                                 "SET TRANSACTION SNAPSHOT;\n"
                                                 "CREATE TABLE FICA (ID INTEGER);\n"
                                                 "COMMIT;\n");
    ASSERT_EQ(e.codigo, 0) << e.erro.constData();
    EXPECT_EQ(
        banco.valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'DESFEITA'"),
        "0");
    EXPECT_EQ(banco.valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'FICA'"),
              "1");
}

TEST_F(ExecucaoDeScript, TextsTravelInTheNamedCharacterSet) {
    // The name goes into the script as WIN1252 bytes. SET NAMES WIN1252 must carry them unchanged
    // both ways. Each output row is the columns joined by a tab and ended by a newline.
    const QByteArray nome = tavik::paraAnsi(QStringLiteral("Conceição Ávila"));
    const Execucao e = roda("SET NAMES WIN1252;\n" + connectPara(banco) +
                            "CREATE TABLE P (NOME VARCHAR(30) CHARACTER SET WIN1252);\n"
                            "INSERT INTO P VALUES ('" +
                            nome +
                            "');\n"
                            "SELECT CHAR_LENGTH(NOME), NOME FROM P;\n");
    ASSERT_EQ(e.codigo, 0) << e.erro.constData();
    // 15 characters: one byte each in WIN1252, not the UTF-8 pairs.
    EXPECT_EQ(e.saida, "15\t" + nome + "\n");
}

TEST_F(ExecucaoDeScript, CreateDatabaseThenStatementsGoToIt) {
    // The new database sits in the fixture's folder, so the file check at the end can see whether
    // DROP DATABASE removed it.
    const QString novo = QDir(banco.pasta()).filePath(QStringLiteral("novo.fdb"));
    const auto p = banco.parametros();
    // Keeps the server prefix of the fixture's connection string up to and including the first ':'
    // and swaps in the new path. For "host:/x/t.fdb" that gives "host:" plus the new path. With no
    // ':', indexOf gives -1 and left(0) is empty, so only the path remains.
    const QByteArray conexao = p.banco.left(p.banco.indexOf(':') + 1) + QFile::encodeName(novo);
    // No CONNECT follows CREATE DATABASE, so the statements after it must run in the new database.
    const Execucao e = roda("SET SQL DIALECT 3;\nCREATE DATABASE '" + conexao + "' USER '" +
                            p.usuario + "' PASSWORD '" + p.senha +
                            "' DEFAULT CHARACTER SET WIN1252;\n"
                            "CREATE TABLE N (ID INTEGER);\nINSERT INTO N VALUES (5);\n"
                            "SELECT ID FROM N;\nDROP DATABASE;\n");
    EXPECT_EQ(e.codigo, 0) << e.erro.constData();
    EXPECT_EQ(e.saida, "5\n");
    EXPECT_FALSE(QFile::exists(novo));
}

TEST_F(ExecucaoDeScript, WindowsFileWithByteOrderMarkRuns) {
    // A UTF-8 byte order mark and CRLF line ends must not disturb SET TERM or the procedure body.
    const Execucao e = roda("\xEF\xBB\xBFSET SQL DIALECT 3;\r\n" + connectPara(banco) +
                            "SET TERM ^ ;\r\nCREATE PROCEDURE SP_W RETURNS (R INTEGER) AS\r\n"
                            "BEGIN\r\n  R = 3;\r\n  SUSPEND;\r\nEND^\r\nSET TERM ; ^\r\n"
                            "SELECT R FROM SP_W;\r\n");
    EXPECT_EQ(e.codigo, 0) << e.erro.constData();
    EXPECT_EQ(e.saida, "3\n");
}

TEST_F(ExecucaoDeScript, SqlDialectDecidesWhatDoubleQuotesMean) {
    const Execucao e = roda(connectPara(banco) + "SET SQL DIALECT 1;\n"
                                                 "SELECT \"texto\" FROM RDB$DATABASE;\n"
                                                 "SET SQL DIALECT 3;\n"
                                                 "SELECT \"texto\" FROM RDB$DATABASE;\n");
    EXPECT_EQ(e.codigo, 1);
    // Dialect 1 reads a text; dialect 3 a column name, which does not exist.
    EXPECT_EQ(e.saida, "texto\n");
    EXPECT_TRUE(e.erro.contains(":5:")) << e.erro.constData();
}

TEST_F(ExecucaoDeScript, StatementBeforeAnyConnectionFails) {
    const Execucao e = roda("\n\nCREATE TABLE X (ID INTEGER);\n");
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(":3:")) << e.erro.constData();
}

TEST_F(ExecucaoDeScript, WrongPasswordIsAFailureOfTheConnectLine) {
    const auto p = banco.parametros();
    const Execucao e = roda("SET NAMES WIN1252;\nCONNECT '" + p.banco + "' USER '" + p.usuario +
                            "' PASSWORD 'not-the-password';\nCREATE TABLE X (ID INTEGER);\n");
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(":2:")) << e.erro.constData();
    EXPECT_FALSE(e.erro.contains("not-the-password"));
}

TEST_F(ExecucaoDeScript, CommandLineIsExactlyDashNAndTheScript) {
    // An empty script run the normal way succeeds. Each argument list below differs from "-N
    // <script>" by a missing, wrong or extra argument and must give 2.
    const QString arquivo = banco.escreve(QStringLiteral("vazio.sql"), "");
    EXPECT_EQ(rodaRunner(arquivo).codigo, 0);
    const QStringList errados[] = {{},
                                   {QStringLiteral("-N")},
                                   {arquivo},
                                   {QStringLiteral("-X"), arquivo},
                                   {QStringLiteral("-N"), arquivo, QStringLiteral("extra")}};
    for (const QStringList& args : errados) {
        QProcess p;
        p.start(QStringLiteral(TAVIK_SCRIPT_EXE), args);
        // The 30 second bound stops a hung runner from stalling the suite, and ASSERT ends the
        // loop on the first hang.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
    EXPECT_EQ(rodaRunner(QDir(banco.pasta()).filePath(QStringLiteral("missing.sql"))).codigo, 2);
}

// The updater starts the runner as a command line: "<program>" -N "<script>".
TEST_F(ExecucaoDeScript, TheProgramRunsFromTheUpdatersCommandLine) {
    // A folder name with a space and a non-ASCII letter checks that the quoted path survives the
    // command line.
    QDir(banco.pasta()).mkpath(QStringLiteral("com espaço"));
    const QString arquivo =
        banco.escreve(QStringLiteral("com espaço/DB_script.sql"),
                      connectPara(banco) + "CREATE TABLE PELA_LINHA (ID INTEGER);\nCOMMIT;\n");
    // Builds "\"<program>\" -N \"<script>\"" exactly as the updater does.
    const QString linha = QLatin1Char('"') + QStringLiteral(TAVIK_SCRIPT_EXE) +
                          QStringLiteral("\" -N \"") + arquivo + QLatin1Char('"');
    EXPECT_EQ(tavik::plataforma::executaEEspera(linha), 0);
    EXPECT_EQ(
        banco.valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PELA_LINHA'"),
        "1");

    const QString falha =
        banco.escreve(QStringLiteral("falha.sql"), connectPara(banco) + "\nSELECT * FROM NADA;\n");
    QProcess p;
    p.start(QStringLiteral(TAVIK_SCRIPT_EXE), {QStringLiteral("-N"), falha});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("falha.sql:3:"));
}

} // namespace
