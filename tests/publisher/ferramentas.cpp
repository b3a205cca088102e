/*
 * Helpers for the publisher tests. They run outside tools through one QProcess wrapper, make and
 * check minisign keys and signatures with it, build test executables of a given version and size,
 * and read files. Failures are recorded with ADD_FAILURE or EXPECT instead of aborting, so callers
 * get -1 or empty results and carry on.
 */
#include "ferramentas.h"

#include "shared/pe_construtor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace tavik::teste {

// Output and errors are merged into one stream, so saida gets everything the tool printed. The
// result is -1 when the tool does not start within 10 s, runs past 120 s, or crashes; otherwise it
// is the tool's exit code.
int rodaFerramenta(const QString& programa, const QStringList& argumentos,
                   const QByteArray& entrada, QByteArray* saida) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << programa.toStdString() << " is not installed (scripts/install-deps.sh)";
        return -1;
    }
    p.write(entrada);
    // Closing the write channel gives the tool end of input, so a tool reading standard input
    // stops waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << programa.toStdString() << " did not end";
        p.kill();
        // After the kill, waiting collects the process before the QProcess object goes away.
        p.waitForFinished();
        return -1;
    }
    const QByteArray texto = p.readAll();
    if (saida)
        *saida = texto;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The key files are named protegida.key and protegida.pub in pasta. Their paths are returned even
// when key generation failed.
ParProtegido geraParComSenha(const QString& pasta, const QByteArray& senha) {
    ParProtegido par{QDir(pasta).filePath(QStringLiteral("protegida.key")),
                     QDir(pasta).filePath(QStringLiteral("protegida.pub"))};
    QByteArray saida;
    // minisign reads the password twice from its input when that is no
    // terminal.
    EXPECT_EQ(rodaFerramenta(QStringLiteral("minisign"),
                             {"-G", "-p", par.publica, "-s", par.secreta},
                             senha + "\n" + senha + "\n", &saida),
              0)
        << saida.constData();
    return par;
}

bool minisignAceita(const QString& arquivo, const QString& arquivoPub) {
    QByteArray saida;
    const int codigo = rodaFerramenta(
        QStringLiteral("minisign"),
        {"-V", "-q", "-p", arquivoPub, "-m", arquivo, "-x", arquivo + QStringLiteral(".minisig")},
        {}, &saida);
    if (codigo != 0)
        ADD_FAILURE() << "minisign -V refused " << arquivo.toStdString() << ": "
                      << saida.constData();
    return codigo == 0;
}

QByteArray executavel(const QString& versao, qint64 tamanho, quint32 semente,
                      const QList<qint64>& mudancas) {
    OpcoesPe opcoes;
    const QStringList numeros = versao.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        opcoes.versao[size_t(i)] = std::uint16_t(numeros.value(i).toUInt());
    const Bytes imagem = construirPe(opcoes).bytes;
    QByteArray dados(reinterpret_cast<const char*>(imagem.data()), qsizetype(imagem.size()));
    QByteArray corpo(tamanho, Qt::Uninitialized);
    // A fixed seed gives the same body on every call, so two builds differ only at the changed
    // offsets.
    QRandomGenerator gerador(semente);
    gerador.fillRange(reinterpret_cast<quint32*>(corpo.data()), corpo.size() / 4);
    for (qint64 posicao : mudancas)
        corpo.replace(posicao, 16, QByteArray("mudanca-de-build").left(16));
    return dados + corpo;
}

QByteArray leArquivo(const QString& caminho) {
    QFile f(caminho);
    // If the file cannot be opened, the failure names the path and the result is empty.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return f.readAll();
}

} // namespace tavik::teste
