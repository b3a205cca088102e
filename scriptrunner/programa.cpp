/*
 * Reads the file named after -N and strips its byte order mark. A comparison block runs its
 * comparisons in order. Any other text is run as SQL by ExecutorScript, and each row it reports is
 * written to saida. Failures go to erro as "name:line: message" with exit code 1.
 */
#include "programa.h"

#include "blococomparacao.h"
#include "comparacao.h"
#include "executorscript.h"
#include "leitorscript.h"
#include "platform/plataforma.h"

#include <QFile>

namespace tavik::script {

namespace {

// Columns are joined by tabs, and an absent value prints as <null>. For example, {"1", absent}
// gives "1\t<null>\n".
QByteArray linhaDeSaida(const Linha& linha) {
    QByteArray t;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        if (i)
            t += '\t';
        t += linha[i] ? *linha[i] : QByteArrayLiteral("<null>");
    }
    return t + '\n';
}

int executaBloco(const QByteArray& nome, const QByteArray& texto, QIODevice& saida,
                 QIODevice& erro) {
    BlocoComparacao bloco;
    try {
        bloco = leBloco(texto);
    } catch (const ErroBloco& e) {
        erro.write(nome + ":" + QByteArray::number(e.linha) + ": " + e.mensagem + "\n");
        return 1;
    }
    // The first failing comparison returns 1. Scripts written by earlier comparisons in the block
    // stay written.
    for (const PedidoComparacao& pedido : bloco.comparacoes) {
        try {
            const ResultadoComparacao r =
                executaComparacao(pedido, bloco.conexoes.value(pedido.conexao));
            saida.write(r.escreveuScript
                            ? "Change script written: " + r.caminhoSaida.toLocal8Bit() + "\n"
                            : QByteArray("No differences: no change script written\n"));
        } catch (const ErroComparacao& e) {
            erro.write(e.mensagem + "\n");
            return 1;
        } catch (const ErroFirebird& e) {
            erro.write(nome + ": comparison failed: " + QByteArray(e.what()) + "\n");
            return 1;
        }
    }
    return 0;
}

} // namespace

int executaPrograma(const QStringList& argumentos, QIODevice& saida, QIODevice& erro) {
    // The command line must be exactly two arguments, with a case-sensitive "-N" first.
    if (argumentos.size() != 2 || argumentos[0] != QLatin1String("-N")) {
        erro.write("usage: TavikScript -N \"<script file>\"\n");
        return 2;
    }
    const QString caminho = plataforma::caminhoLocal(argumentos[1]);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        erro.write("cannot read " + caminho.toLocal8Bit() + ": " +
                   arquivo.errorString().toLocal8Bit() + "\n");
        return 2;
    }
    const QByteArray texto = semMarcaDeOrdem(arquivo.readAll());
    arquivo.close();
    // Messages name the script as it was given, not by its local path.
    const QByteArray nome = argumentos[1].toLocal8Bit();

    if (ehBloco(texto))
        return executaBloco(nome, texto, saida, erro);

    ExecutorScript executor;
    executor.aoLerLinha = [&](const Linha& linha) { saida.write(linhaDeSaida(linha)); };
    // An empty result means every statement ran.
    if (auto falha = executor.executa(texto)) {
        erro.write(nome + ":" + QByteArray::number(falha->linha) + ": " + falha->mensagem + "\n");
        return 1;
    }
    return 0;
}

} // namespace tavik::script
