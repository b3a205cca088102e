// The schema comparison against Firebird's own isql, measured in the same run
// on the same server: the comparison of a published schema of 300 tables with
// 20 columns each against a target that differs in 30 of them (the runner
// started as the updater starts it, from the comparison block), over the time
// isql takes to run the same metadata script into an empty database.
// Goal: 3 or less. Needs the sandbox (scripts/sandbox/start.sh, env.sh).

#include "esquema.h"
#include "executorscript.h"
#include "fbcliente.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavik::script;

namespace {

// Three hundred tables, each with ID plus C01 to C19, and the target differs in the tables whose
// number is a multiple of ten. With three repetitions, the median is the second of the sorted
// times.
constexpr int kTabelas = 300;
constexpr int kColunas = 20;
constexpr int kRepeticoes = 3;
// TAVIK_BENCH_MOSTRA=1 writes the change script to the error channel.

QByteArray ambiente(const char* nome) {
    // An unset or empty variable ends the program with exit code 2, which keeps a missing sandbox
    // apart from a failed measurement (code 1).
    const QByteArray v = qgetenv(nome);
    if (v.isEmpty()) {
        std::fprintf(stderr, "%s is not set: start the sandbox and source its env.sh\n", nome);
        std::exit(2);
    }
    return v;
}

const char* tipoDaColuna(int c) {
    static const char* tipos[] = {"NUMERIC(15,2) DEFAULT 0 NOT NULL",
                                  "VARCHAR(60) CHARACTER SET WIN1252",
                                  "INTEGER",
                                  "DATE",
                                  "TIMESTAMP DEFAULT CURRENT_TIMESTAMP",
                                  "CHAR(1) DEFAULT 'N' NOT NULL",
                                  "SMALLINT",
                                  "BLOB SUB_TYPE 1 CHARACTER SET WIN1252",
                                  "VARCHAR(200)",
                                  "BIGINT"};
    // Types repeat every ten columns, so C01 and C11 share one: c = 1 gives VARCHAR(60), c = 8
    // gives VARCHAR(200) and c = 19 gives BIGINT.
    return tipos[c % 10];
}

// The published schema; with `alvo`, every tenth table differs: a column
// missing, a column narrower, another default, and an index less.
QByteArray metadados(bool alvo) {
    QByteArray t = "SET SQL DIALECT 3;\nSET NAMES WIN1252;\n\n";
    for (int i = 0; i < kTabelas; ++i) {
        // For TB_000, TB_010 up to TB_290 the target drops C19, declares C01 as VARCHAR(30) and
        // C08 as VARCHAR(250), gives C05 default 'S', and has no C01 index.
        const bool difere = alvo && i % 10 == 0;
        // Numbers are zero-padded to three digits, so table 7 becomes TB_007.
        const QByteArray tabela = "TB_" + QByteArray::number(i).rightJustified(3, '0');
        t += "CREATE TABLE " + tabela + " (\n    ID INTEGER NOT NULL";
        for (int c = 1; c < kColunas; ++c) {
            if (difere && c == kColunas - 1)
                continue;
            QByteArray tipo = tipoDaColuna(c);
            if (difere && c == 1)
                tipo = "VARCHAR(30) CHARACTER SET WIN1252"; // wider in the published one
            if (difere && c == 8)
                tipo = "VARCHAR(250)"; // narrower in the published one: kept
            if (difere && c == 5)
                tipo = "CHAR(1) DEFAULT 'S' NOT NULL";
            t += ",\n    C" + QByteArray::number(c).rightJustified(2, '0') + ' ' + tipo;
        }
        // The primary key constraint closes the column list for every table, whether it differs or
        // not.
        t += ",\n    CONSTRAINT PK_" + tabela + " PRIMARY KEY (ID));\n";
        if (!difere)
            t += "CREATE INDEX IX_" + tabela + "_C01 ON " + tabela + " (C01);\n";
    }
    return t;
}

// Takes the vector by value so sorting leaves the caller's times in order; it needs at least one
// element.
double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Servidor {
    QByteArray host, usuario, senha;
    ParametrosConexao em(const QString& arquivo) const {
        ParametrosConexao p;
        // The database string is host, a colon, then the file path encoded for the local
        // filesystem. The same form is used for the library, for isql and inside the block.
        p.banco = host + ':' + QFile::encodeName(arquivo);
        p.usuario = usuario;
        p.senha = senha;
        p.charset = "WIN1252";
        return p;
    }
};

// Exits with code 1, printing what failed and the captured detail, such as the child process
// output.
void falha(const char* oque, const QByteArray& detalhe) {
    std::fprintf(stderr, "%s: %s\n", oque, detalhe.constData());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Servidor s{ambiente("TAVIK_FB_HOST"), ambiente("TAVIK_FB_USER"),
                     ambiente("TAVIK_FB_PASSWORD")};
    QTemporaryDir pasta;
    const QString meta = pasta.filePath(QStringLiteral("DB_metadata.sql"));
    {
        QFile f(meta);
        if (!f.open(QIODevice::WriteOnly))
            falha("cannot write", meta.toLocal8Bit());
        f.write(metadados(false));
    }

    // The target: the older schema, built once.
    const QString alvo = pasta.filePath(QStringLiteral("alvo.fdb"));
    // The target is created once from the differing schema and reused by every repetition.
    std::unique_ptr<Banco> bancoAlvo = Banco::cria(s.em(alvo), "WIN1252");
    {
        ExecutorScript executor(*bancoAlvo);
        if (auto f = executor.executa(metadados(true)))
            falha("cannot build the target", f->mensagem);
    }
    // Drops this process's connection before the external runner opens the same file.
    bancoAlvo->desconecta();

    const QString saida = pasta.filePath(QStringLiteral("DB_comparer.sql"));
    // The block connects to the target, compares the published metadata file against it and writes
    // the change script to saida, with cbb reporting progress. The finally branch closes the
    // connection even when the comparison raises.
    QByteArray bloco =
        "execute ibeblock as begin\n"
        "cbb = 'execute ibeblock (LogMessage variant) as begin ibec_progress(LogMessage); end';\n"
        "TargetDB = ibec_CreateConnection(__ctInterBase, 'DBName=\"" +
        s.em(alvo).banco + "\"; ClientLib=fbclient; User=" + s.usuario + "; Password=" + s.senha +
        "; Names=WIN1252; SqlDialect=3');\n"
        "try \n"
        "ibec_CompareMetadata('" +
        QFile::encodeName(meta) + "', TargetDB, '" + QFile::encodeName(saida) +
        "', 'ServerVersion=FB30; IgnoreColumnPositions; IgnoreIBEObjects', cbb);\n"
        "finally\nibec_CloseConnection(TargetDB);\nend;\nend;\n";
    const QString arquivoBloco = pasta.filePath(QStringLiteral("DB_parametros.sql"));
    {
        QFile f(arquivoBloco);
        if (!f.open(QIODevice::WriteOnly))
            falha("cannot write", arquivoBloco.toLocal8Bit());
        f.write(bloco);
    }

    std::vector<double> tempoIsql, tempoComparacao;
    for (int r = 0; r < kRepeticoes; ++r) {
        // isql: the script into a new, empty database (made beforehand).
        const QString vazio = pasta.filePath(QStringLiteral("vazio%1.fdb").arg(r));
        std::unique_ptr<Banco> bancoVazio = Banco::cria(s.em(vazio), "WIN1252");
        bancoVazio->desconecta();
        QProcess isql;
        // Merged channels let readAll on failure show both normal and error output.
        isql.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer relogio;
        relogio.start();
        // The timed span includes isql start-up. Here -b stops at the first error and -i names the
        // script, with the database as the last argument.
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                    QString::fromLocal8Bit(s.usuario), QStringLiteral("-password"),
                    QString::fromLocal8Bit(s.senha), QStringLiteral("-i"), meta,
                    QString::fromLocal8Bit(s.em(vazio).banco)});
        if (!isql.waitForFinished(-1) || isql.exitCode() != 0)
            falha("isql failed", isql.readAll());
        // Nanoseconds divided by 1e6 give milliseconds as a double.
        tempoIsql.push_back(relogio.nsecsElapsed() / 1e6);
        // Reconnects only to drop the database after timing, so a run leaves no files behind.
        bancoVazio = Banco::conecta(s.em(vazio));
        bancoVazio->apaga();

        // The runner on the comparison block, as the updater starts it.
        QFile::remove(saida);
        QProcess runner;
        runner.setProcessChannelMode(QProcess::MergedChannels);
        relogio.restart();
        // The runner gets -N and the block file, as the updater starts it; its start-up is timed
        // too.
        runner.start(QStringLiteral(TAVIK_SCRIPT_EXE), {QStringLiteral("-N"), arquivoBloco});
        if (!runner.waitForFinished(-1) || runner.exitCode() != 0)
            falha("comparison failed", runner.readAll());
        tempoComparacao.push_back(relogio.nsecsElapsed() / 1e6);
        // The target always differs, so a run with no change script counts as a failure.
        if (!QFile::exists(saida))
            falha("comparison failed", "no change script for a differing target");
    }

    // Only the last repetition's change script is inspected.
    QFile script(saida);
    script.open(QIODevice::ReadOnly);
    const QByteArray mudancas = script.readAll();
    int instrucoes = 0, comentadas = 0;
    // A line counts as a statement only if it begins with ALTER or CREATE, and as commented-out
    // only if it begins with "-- ALTER". Continuation lines count as neither.
    for (const QByteArray& l : mudancas.split('\n')) {
        if (l.startsWith("ALTER ") || l.startsWith("CREATE "))
            ++instrucoes;
        else if (l.startsWith("-- ALTER"))
            ++comentadas;
    }

    if (qEnvironmentVariableIsSet("TAVIK_BENCH_MOSTRA"))
        std::fwrite(mudancas.constData(), 1, mudancas.size(), stderr);
    // Reopens the target after all runs only to drop it.
    bancoAlvo = Banco::conecta(s.em(alvo));
    bancoAlvo->apaga();

    const double isqlMs = mediana(tempoIsql), comparacaoMs = mediana(tempoComparacao);
    // For example, a comparison at 900 ms against isql at 400 ms gives 2.25, which meets the goal.
    const double razao = comparacaoMs / isqlMs;
    std::printf("schema: %d tables x %d columns; target differs in %d tables\n", kTabelas, kColunas,
                kTabelas / 10);
    std::printf("change script: %d statements, %d left as comments\n", instrucoes, comentadas);
    std::printf("isql, metadata script into an empty database: %.0f ms (median of %d)\n", isqlMs,
                kRepeticoes);
    std::printf("runner, comparison block:                    %.0f ms (median of %d)\n",
                comparacaoMs, kRepeticoes);
    std::printf("ratio comparison / isql: %.2f (goal: 3 or less) %s\n", razao,
                razao <= 3.0 ? "met" : "NOT MET");
    // The exit code is 0 whether or not the goal is met; only setup and process failures end with
    // a nonzero code.
    return 0;
}
