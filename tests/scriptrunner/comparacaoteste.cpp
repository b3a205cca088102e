/*
 * Helpers for the comparison tests. They fill the updater's comparison block for a test database,
 * reduce change scripts to their statements, and extract a database's metadata through isql so
 * that two equal schemas give equal text. The Comparacao fixture works in the database's own
 * folder. compara writes the published metadata, with a dialect and charset header, and the block,
 * runs the runner on the block and reads DB_comparer.sql back. aplica then runs that same file
 * through the runner, so it is only meaningful after compara has written a script.
 */
#include "comparacaoteste.h"

#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace tavik::teste {

QByteArray blocoDoAtualizador(const BancoTeste& alvo, const QString& metadados,
                              const QString& saida, const QByteArray& opcoes) {
    QByteArray t = "execute ibeblock as begin\n"
                   "cbb = 'execute ibeblock (LogMessage variant) as begin "
                   "ibec_progress(LogMessage); end';\n"
                   "TargetDB = ibec_CreateConnection(__ctInterBase, "
                   "'DBName=\"[HOST]:[DATABASE]\"; ClientLib=[DLL]; User=[USER]; "
                   "Password=[PASS]; Names=WIN1252; SqlDialect=3');\n"
                   "try \n"
                   "ibec_CompareMetadata('[SQL_METADATA]', TargetDB, '[SQL_COMPARER]', "
                   "'[OPCOES]', cbb);\n"
                   "finally\n"
                   "ibec_CloseConnection(TargetDB);\n"
                   "end;\n"
                   "end;\n";
    // [OPCOES] goes in first because the default options themselves hold "[VERSAO]", which the
    // later replacement turns into FB21; swapping the two steps would leave that placeholder in
    // the options.
    t.replace("[OPCOES]", opcoes);
    const auto p = alvo.parametros();
    const qsizetype dois = p.banco.indexOf(':');
    t.replace("[HOST]", p.banco.left(dois));
    t.replace("[DATABASE]", p.banco.mid(dois + 1));
    t.replace("[USER]", p.usuario);
    t.replace("[PASS]", p.senha);
    t.replace("[SQL_METADATA]", QFile::encodeName(metadados));
    t.replace("[SQL_COMPARER]", QFile::encodeName(saida));
    t.replace("[VERSAO]", "FB21");
    t.replace("[DLL]", "\\Tavik_Sistemas\\DLL\\fbclient.dll");
    return t;
}

// Only whole lines that start with "--" after trimming go; a comment after a statement stays.
// Every kept piece gets a newline, so "A;\n" splits into "A;" and "" and comes back as "A;\n\n".
QByteArray semComentarios(const QByteArray& script) {
    QByteArray t;
    for (const QByteArray& l : script.split('\n'))
        if (!l.trimmed().startsWith("--"))
            t += l + '\n';
    return t;
}

QByteArray aExecutar(const QByteArray& script) {
    QByteArray t;
    for (const QByteArray& l : semComentarios(script).split('\n')) {
        const QByteArray s = l.trimmed();
        // Blank lines and the connection frame are skipped; "SET AUTODDL ON;" and "COMMIT;" must
        // match the whole trimmed line, the others only its start.
        if (s.isEmpty() || s.startsWith("SET SQL DIALECT") || s.startsWith("SET NAMES") ||
            s.startsWith("CONNECT ") || s == "SET AUTODDL ON;" || s == "COMMIT;")
            continue;
        t += l + '\n';
    }
    return t;
}

QByteArray extracaoIsql(const BancoTeste& banco) {
    QProcess isql;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // isql-fb runs with FIREBIRD set from the sandbox, charset WIN1252 and the test database's
    // credentials; -x writes the metadata to standard output.
    ambiente.insert(QStringLiteral("FIREBIRD"), variavel("TAVIK_FB_ROOT"));
    isql.setProcessEnvironment(ambiente);
    const auto p = banco.parametros();
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("WIN1252"),
                QStringLiteral("-user"), QString::fromLocal8Bit(p.usuario),
                QStringLiteral("-password"), QString::fromLocal8Bit(p.senha),
                QString::fromLocal8Bit(p.banco)});
    // A run longer than 60 seconds or a nonzero exit records a non-fatal failure and answers
    // empty, which normalizada turns into a lone newline.
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0) {
        ADD_FAILURE() << "isql -x failed: " << isql.readAllStandardError().constData();
        return {};
    }
    return isql.readAllStandardOutput();
}

QByteArray normalizada(const QByteArray& extracao) {
    QString texto = QString::fromLatin1(extracao);
    // The commented CREATE DATABASE line carries the database's path, which differs for every test
    // database.
    texto.remove(QRegularExpression(QStringLiteral("/\\* CREATE DATABASE [^\\n]*\\*/")));
    // Names the server made up: the same schema gets other numbers elsewhere.
    texto.replace(QRegularExpression(QStringLiteral("\\b(INTEG_|RDB\\$PRIMARY|RDB\\$FOREIGN|"
                                                    "RDB\\$INDEX_|RDB\\$|SQL\\$)\\d+\\b")),
                  QStringLiteral("\\1n"));
    // isql lists views in the order they were made, which says nothing of
    // the schema: the definitions compare as a set of paragraphs.
    QStringList paragrafos = texto.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    // Trimming lets paragraphs match however much whitespace surrounds them; a paragraph of blanks
    // becomes empty and is removed before sorting.
    for (QString& p : paragrafos)
        p = p.trimmed();
    paragrafos.removeAll(QString());
    paragrafos.sort();
    return paragrafos.join(QStringLiteral("\n\n")).toLatin1() + '\n';
}

QByteArray extracaoNormalizada(const BancoTeste& banco) {
    return normalizada(extracaoIsql(banco));
}

QByteArray Comparacao::compara(const QByteArray& metadados, Execucao* execucao,
                               const QByteArray& opcoes) {
    const QString meta = alvo.escreve(QStringLiteral("DB_metadata.sql"),
                                      "SET SQL DIALECT 3;\nSET NAMES WIN1252;\n" + metadados);
    const QString bloco = alvo.escreve(QStringLiteral("DB_parametros.sql"),
                                       blocoDoAtualizador(alvo, meta, saida(), opcoes));
    const Execucao e = rodaRunner(bloco);
    // With an Execucao the caller judges the exit code itself, as the failure tests need; without
    // one a nonzero code is a test failure.
    if (execucao)
        *execucao = e;
    else
        EXPECT_EQ(e.codigo, 0) << e.erro.constData();
    return conteudo();
}

void Comparacao::aplica() {
    const Execucao e = rodaRunner(saida());
    // A failed ASSERT returns from aplica only; the calling test carries on with its next lines.
    ASSERT_EQ(e.codigo, 0) << e.erro.constData() << "\n" << conteudo().constData();
}

QByteArray Comparacao::conteudo() const {
    QFile f(saida());
    // A missing or unreadable file answers empty, which compara's callers read as no change
    // script.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Comparacao::saida() const {
    return QDir(alvo.pasta()).filePath(QStringLiteral("DB_comparer.sql"));
}

} // namespace tavik::teste
