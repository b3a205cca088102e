/*
 * Supports the agent's transfer tests with helpers that cipher package fields, read and write
 * files and make reproducible content, and with handles on FTP servers. ServidorFtp describes a
 * sandbox server from environment variables and maps remote paths onto its local home, where tests
 * place files directly. ServidorPrivado runs its own server over a temporary home, logging to a
 * file that bytesEnviados parses, and can pause, resume or kill it; RelayCorte runs a cutting
 * relay before a server and answers the relay's address. Each handle kills its process and waits
 * for it when destroyed.
 */
#include "apoio_agente.h"

#include "support/ajudante.h"
#include "support/sandbox.h"

#include "ansi.h"
#include "criptografa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

namespace tavik::teste {

// Turns the text into the system's ANSI bytes, ciphers them to hex with the fixed key and answers
// the hex as Latin-1 text.
QString cifraPacote(const QString& texto) {
    return QString::fromLatin1(
        TCriptografa::TextoParaHex(paraAnsi(texto), QByteArrayLiteral("418062")));
}

// "[Caixa]\r\nstatus=ERROR\r\nmensagem=X\r\n" splits into "[Caixa]", "status=ERROR", "mensagem=X"
// and "", and rejoins without the third as "[Caixa]\r\nstatus=ERROR\r\n".
QString semMensagens(const QString& retorno) {
    QStringList linhas = retorno.split(QStringLiteral("\r\n"));
    linhas.removeIf([](const QString& l) { return l.startsWith(QLatin1String("mensagem=")); });
    return linhas.join(QStringLiteral("\r\n"));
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
    // A failed ASSERT returns only from this helper; the calling test is marked failed but goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    ASSERT_EQ(f.write(conteudo), conteudo.size());
}

QByteArray conteudoDeTeste(qsizetype n, char semente) {
    QByteArray dados(n, Qt::Uninitialized);
    // A xorshift generator with shifts 13, 17 and 5, seeded from the seed byte; each output byte
    // is the state's low byte, so the same n and seed always give the same bytes.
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
    // The log alone is read straight from the environment, so an unset one is just empty.
    s.log = qEnvironmentVariable((p + "_LOG").constData());
    s.donoProprio = p == "TAVIK_FTP2";
    return s;
}

QString ServidorFtp::local(const QString& caminhoRemoto) const {
    return home + caminhoRemoto;
}

QString ServidorFtp::pastaRemota(const QString& nomeTeste) const {
    // A random number after the test's name keeps runs of the same test apart, as in
    // "/www/arquivos/atualizacao/assinatura-123456"; any leftover folder of that name is removed
    // before it is made.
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

ServidorPrivado::ServidorPrivado(int bytesPorSegundo) : ServidorPrivado(Opcoes{bytesPorSegundo}) {}

ServidorPrivado::ServidorPrivado(const Opcoes& opcoes) : pasta(std::make_unique<QTemporaryDir>()) {
    QDir().mkpath(pasta->filePath(QStringLiteral("www/arquivos/atualizacao")));
    dados.nome = QStringLiteral("privado");
    dados.usuario = opcoes.usuario;
    dados.senha = opcoes.senha;
    dados.home = pasta->path();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    if (opcoes.semRest)
        ambiente.insert(QStringLiteral("TAVIK_FTP_SEM_REST"), QStringLiteral("1"));
    processo.setProcessEnvironment(ambiente);
    // Runs "bash ftp.sh serve home 0 user password rate" with its log in servidor.log, which
    // bytesEnviados reads; the host is set only when a port comes back, so a failed start leaves
    // it empty.
    const QString porta = iniciaComPorta(
        processo, QStringLiteral("bash"),
        {scriptSandbox(QStringLiteral("ftp.sh")), QStringLiteral("serve"), dados.home,
         QStringLiteral("0"), dados.usuario, dados.senha, QString::number(opcoes.bytesPorSegundo)},
        pastaLog.filePath(QStringLiteral("servidor.log")));
    if (!porta.isEmpty())
        dados.host = QStringLiteral("127.0.0.1:") + porta;
}

ServidorPrivado::~ServidorPrivado() {
    // Runs before the members are destroyed, so the server stops before its temporary folders are
    // removed.
    mata();
}

QList<qint64> ServidorPrivado::bytesEnviados(const QString& caminhoRemoto) const {
    // pyftpdlib logs each transfer as "RETR <local path> completed=1 bytes=N ...".
    const QRegularExpression transferencia(QStringLiteral("RETR (.*) completed=1 bytes=(\\d+) "));
    QList<qint64> enviados;
    const QList<QByteArray> linhas =
        leArquivo(pastaLog.filePath(QStringLiteral("servidor.log"))).split('\n');
    for (const QByteArray& linha : linhas) {
        const QRegularExpressionMatch m = transferencia.match(QString::fromUtf8(linha));
        // The log names the local path, the home followed by the remote path, so a suffix match on
        // the remote path picks out that file's transfers.
        if (m.hasMatch() && m.captured(1).endsWith(caminhoRemoto))
            enviados << m.captured(2).toLongLong();
    }
    return enviados;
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

RelayCorte::RelayCorte(const ServidorFtp& servidor, qint64 corteApos, double atrasoControle)
    : dados(servidor) {
    const QString host = servidor.host.section(QLatin1Char(':'), 0, 0);
    const QString portaServidor = servidor.host.section(QLatin1Char(':'), 1);
    const QString porta =
        iniciaComPorta(processo, QStringLiteral("python3"),
                       {scriptSandbox(QStringLiteral("corte-ftp.py")), host, portaServidor,
                        QString::number(corteApos), QString::number(atrasoControle)});
    dados.host = porta.isEmpty() ? QString() : QStringLiteral("127.0.0.1:") + porta;
}

RelayCorte::~RelayCorte() {
    processo.kill();
    processo.waitForFinished(5000);
}

} // namespace tavik::teste
