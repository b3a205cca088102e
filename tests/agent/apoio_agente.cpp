#include "apoio_agente.h"

#include "support/sandbox.h"

#include "ansi.h"
#include "criptografa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

namespace tavik::teste {

QString cifraPacote(const QString& texto) {
    return QString::fromLatin1(
        TCriptografa::TextoParaHex(paraAnsi(texto), QByteArrayLiteral("418062")));
}

QByteArray leArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void gravaArquivo(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    ASSERT_EQ(f.write(conteudo), conteudo.size());
}

QByteArray conteudoDeTeste(qsizetype n, char semente) {
    QByteArray dados(n, Qt::Uninitialized);
    quint32 x = 2463534242u ^ quint8(semente);
    for (qsizetype i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        dados[i] = char(x);
    }
    return dados;
}

ServidorFtp ServidorFtp::doSandbox(const char* prefixo, const QString& nome) {
    const QByteArray p(prefixo);
    ServidorFtp s;
    s.nome = nome;
    s.host = variavel((p + "_HOST").constData());
    s.usuario = variavel((p + "_USER").constData());
    s.senha = variavel((p + "_PASSWORD").constData());
    s.home = variavel((p + "_HOME").constData());
    s.donoProprio = p == "TAVIK_FTP2";
    return s;
}

QString ServidorFtp::local(const QString& caminhoRemoto) const {
    return home + caminhoRemoto;
}

QString ServidorFtp::pastaRemota(const QString& nomeTeste) const {
    const QString remota = QStringLiteral("/www/arquivos/atualizacao/%1-%2")
                               .arg(nomeTeste)
                               .arg(QRandomGenerator::global()->generate());
    QDir(local(remota)).removeRecursively();
    QDir().mkpath(local(remota));
    if (donoProprio)
        QFile::setPermissions(local(remota), QFileDevice::Permissions(0x7777));
    return remota;
}

void ServidorFtp::poe(const QString& caminhoRemoto, const QByteArray& conteudo) const {
    gravaArquivo(local(caminhoRemoto), conteudo);
}

ServidorPrivado::ServidorPrivado(int bytesPorSegundo) : pasta(std::make_unique<QTemporaryDir>()) {
    QDir().mkpath(pasta->filePath(QStringLiteral("www/arquivos/atualizacao")));
    dados.nome = QStringLiteral("privado");
    dados.usuario = QStringLiteral("privado");
    dados.senha = QStringLiteral("senha#privada@1");
    dados.home = pasta->path();
    QString script = qEnvironmentVariable("TAVIK_FTP_SCRIPT");
    if (script.isEmpty())
        script = QStringLiteral(TAVIK_FTP_SCRIPT_FONTE);
    // The server logs every command to stderr; a pipe that nobody reads
    // would stall it once full.
    processo.setStandardErrorFile(QProcess::nullDevice());
    // The server goes when this process goes, however it ends.
    processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    processo.start(QStringLiteral("bash"),
                   {script, QStringLiteral("serve"), dados.home, QStringLiteral("0"), dados.usuario,
                    dados.senha, QString::number(bytesPorSegundo)});
    if (!processo.waitForStarted(10000)) {
        ADD_FAILURE() << "could not start " << script.toStdString();
        return;
    }
    QElapsedTimer relogio;
    relogio.start();
    QByteArray saida;
    while (relogio.elapsed() < 15000 && !saida.contains('\n')) {
        processo.waitForReadyRead(200);
        saida += processo.readAllStandardOutput();
    }
    const QByteArray linha = saida.left(saida.indexOf('\n')).trimmed();
    if (!linha.startsWith("PORT ")) {
        ADD_FAILURE() << "private FTP server did not start: " << saida.constData();
        return;
    }
    dados.host = QStringLiteral("127.0.0.1:") + QString::fromLatin1(linha.mid(5));
}

ServidorPrivado::~ServidorPrivado() {
    mata();
}

void ServidorPrivado::pausa() {
    ::kill(pid_t(processo.processId()), SIGSTOP);
}
void ServidorPrivado::continua() {
    ::kill(pid_t(processo.processId()), SIGCONT);
}

void ServidorPrivado::mata() {
    if (processo.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(processo.processId()), SIGCONT);
    processo.kill();
    processo.waitForFinished(5000);
}

} // namespace tavik::teste
