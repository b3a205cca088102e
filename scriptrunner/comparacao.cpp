/*
 * Runs one metadata comparison from start to finish. It connects to the target and reads its
 * schema, then creates a scratch database beside it with the target's default character set and
 * runs the published metadata script into it. It reads that schema too and hands both to
 * comparaEsquemas, together with two queries that look back at the target and at the scratch
 * database. Any differences become a script file that opens its own connection with the target's
 * parameters. Rascunho ties the scratch database to the scope, so it is dropped on return and on
 * any exception.
 */
#include "comparacao.h"

#include "comparador.h"
#include "executorscript.h"
#include "leitoresquema.h"
#include "platform/plataforma.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

namespace tavik::script {

namespace {

// Drops the scratch database on every way out.
struct Rascunho {
    // Set only once the scratch database exists, so a failure before it is created drops nothing.
    std::unique_ptr<Banco> banco;
    ~Rascunho() {
        if (!banco)
            return;
        // Errors while dropping are swallowed: the destructor may be running during another
        // exception and must not throw.
        try {
            banco->apaga();
        } catch (const ErroFirebird&) {
        }
    }
};

QByteArray leArquivo(const QByteArray& caminhoSistema) {
    // The path is decoded from the local 8-bit encoding before caminhoLocal adjusts it.
    QFile arquivo(plataforma::caminhoLocal(QString::fromLocal8Bit(caminhoSistema)));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroComparacao{"cannot read " + caminhoSistema + ": " +
                             arquivo.errorString().toLocal8Bit()};
    return arquivo.readAll();
}

// The change script connects by itself, as every script of the runner does.
QByteArray cabecalho(const ParametrosConexao& p) {
    // Example with dialect 3, charset UTF8 and a user: SET SQL DIALECT 3, SET NAMES UTF8, CONNECT
    // with the literal path and USER, then SET AUTODDL ON so that each DDL statement is committed
    // as it runs.
    QByteArray t = "SET SQL DIALECT " + QByteArray::number(p.dialeto) + ";\n";
    if (!p.charset.isEmpty())
        t += "SET NAMES " + p.charset + ";\n";
    t += "\nCONNECT " + literal(p.banco);
    if (!p.usuario.isEmpty())
        t += " USER " + literal(p.usuario);
    if (!p.senha.isEmpty())
        t += " PASSWORD " + literal(p.senha);
    if (!p.papel.isEmpty())
        t += " ROLE " + literal(p.papel);
    return t + ";\n\nSET AUTODDL ON;\n\n";
}

} // namespace

QByteArray caminhoDeRascunho(const QByteArray& banco, const QByteArray& sufixo) {
    // The server part ends at the first ":" that is not a drive letter's.
    qsizetype separador = -1;
    for (qsizetype i = banco.indexOf(':'); i >= 0; i = banco.indexOf(':', i + 1)) {
        const bool letraDeDrive = (i == 1 || (i >= 2 && banco[i - 2] == ':')) &&
                                  ((banco[i - 1] >= 'A' && banco[i - 1] <= 'Z') ||
                                   (banco[i - 1] >= 'a' && banco[i - 1] <= 'z'));
        if (!letraDeDrive) {
            separador = i;
            break;
        }
    }
    const QByteArray servidor = separador < 0 ? QByteArray() : banco.left(separador + 1);
    const QByteArray caminho = separador < 0 ? banco : banco.mid(separador + 1);
    // Either kind of slash ends the folder; a path with no folder leaves only the scratch name
    // after the server part.
    const qsizetype barra = std::max(caminho.lastIndexOf('/'), caminho.lastIndexOf('\\'));
    const QByteArray pasta = barra < 0 ? QByteArray() : caminho.left(barra + 1);
    return servidor + pasta + "tavik_cmp_" + sufixo + ".fdb";
}

ResultadoComparacao executaComparacao(const PedidoComparacao& pedido, const ConexaoBloco& conexao) {
    const OpcoesComparacao opcoes = leOpcoes(pedido.opcoes);
    const QByteArray metadados = leArquivo(pedido.scriptMetadados);
    ResultadoComparacao resultado;
    resultado.caminhoSaida = plataforma::caminhoLocal(QString::fromLocal8Bit(pedido.saida));

    std::unique_ptr<Banco> alvo = Banco::conecta(conexao.parametros);
    const Esquema esquemaAlvo = leEsquema(*alvo);

    Rascunho rascunho;
    ParametrosConexao p = conexao.parametros;
    // The suffix joins the process id, the milliseconds and a random number below 100000, so
    // concurrent or repeated runs beside the same target get files of their own.
    p.banco = caminhoDeRascunho(
        p.banco, QByteArray::number(QCoreApplication::applicationPid()) + '_' +
                     QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '_' +
                     QByteArray::number(QRandomGenerator::global()->generate() % 100000));
    // Nothing of the scratch database outlives the run: its commits need not
    // wait for the disk, and building it costs no more than isql's own run.
    rascunho.banco = Banco::cria(p, esquemaAlvo.charsetPadrao, 0, false);
    {
        // The executor lives only in this block, so it is finished with the scratch database
        // before leEsquema reads it. A failing statement stops the comparison and reports the
        // script path and the line.
        ExecutorScript executor(*rascunho.banco);
        if (auto falha = executor.executa(metadados))
            throw ErroComparacao{pedido.scriptMetadados + ":" + QByteArray::number(falha->linha) +
                                 ": " + falha->mensagem};
    }
    const Esquema publicado = leEsquema(*rascunho.banco);

    Consultas consultas;
    // With an empty column, the query asks whether the table has any row at all. Each call runs in
    // a short transaction of its own on the target.
    consultas.temNulos = [&](const QByteArray& tabela, const QByteArray& coluna) {
        Transacao tr(*alvo);
        const QByteArray sql = coluna.isEmpty()
                                   ? "SELECT FIRST 1 1 FROM " + identificador(tabela)
                                   : "SELECT FIRST 1 1 FROM " + identificador(tabela) + " WHERE " +
                                         identificador(coluna) + " IS NULL";
        return !executa(*alvo, tr, sql).linhas.isEmpty();
    };
    // Reads the sequence's current value from the scratch database, where the metadata script may
    // have set it; an empty result or NULL reads as 0.
    consultas.valorGerador = [&](const QByteArray& gerador) -> qint64 {
        Transacao tr(*rascunho.banco);
        const Resultado r =
            executa(*rascunho.banco, tr,
                    "SELECT GEN_ID(" + identificador(gerador) + ", 0) FROM RDB$DATABASE");
        return r.linhas.value(0).value(0).value_or("0").toLongLong();
    };
    const QByteArray mudancas = comparaEsquemas(publicado, esquemaAlvo, opcoes, consultas);
    // The target connection is closed once the schemas are compared, before any work on files.
    alvo.reset();

    // A change script left from an earlier run must not be taken for this one's.
    if (QFile::exists(resultado.caminhoSaida) && !QFile::remove(resultado.caminhoSaida))
        throw ErroComparacao{"cannot remove the old " + pedido.saida};
    // With no differences the old file is gone, nothing is written and escreveuScript stays false.
    if (mudancas.isEmpty())
        return resultado;

    // It holds the connection's password: a new file, readable by its owner only.
    QFile saida(resultado.caminhoSaida);
    // NewOnly fails if a file has appeared since the removal, rather than overwriting it.
    if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ErroComparacao{"cannot write " + pedido.saida + ": " +
                             saida.errorString().toLocal8Bit()};
    const QByteArray conteudo = cabecalho(conexao.parametros) + mudancas + "\nCOMMIT;\n";
    // A short write or a failed flush removes the partial file, so no cut-off script is left to be
    // run.
    if (saida.write(conteudo) != conteudo.size() || !saida.flush()) {
        saida.close();
        saida.remove();
        throw ErroComparacao{"cannot write " + pedido.saida};
    }
    saida.close();
    resultado.escreveuScript = true;
    return resultado;
}

} // namespace tavik::script
