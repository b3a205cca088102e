/*
 * Supports tests that use sandbox scripts and helper processes. scriptSandbox finds a script
 * beside the FTP script named by TAVIK_FTP_SCRIPT, or beside the source tree's copy when that
 * variable is empty. iniciaComPorta starts a helper, reads its first stdout line and returns the
 * port it announces.
 */
#include "support/ajudante.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

namespace tavik::teste {

QString scriptSandbox(const QString& nome) {
    QString ftp = qEnvironmentVariable("TAVIK_FTP_SCRIPT");
    if (ftp.isEmpty())
        ftp = QStringLiteral(TAVIK_SCRIPTS_SANDBOX "/ftp.sh");
    return QFileInfo(ftp).absoluteDir().filePath(nome);
}

QString iniciaComPorta(QProcess& processo, const QString& programa, const QStringList& argumentos,
                       const QString& arquivoLog) {
    // The helper logs to stderr; a pipe that nobody reads would stall it.
    processo.setStandardErrorFile(arquivoLog.isEmpty() ? QProcess::nullDevice() : arquivoLog);
    // It goes when this process goes, however it ends.
    processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    processo.start(programa, argumentos);
    if (!processo.waitForStarted(10000)) {
        ADD_FAILURE() << "could not start " << argumentos.value(0).toStdString();
        return {};
    }
    QElapsedTimer relogio;
    relogio.start();
    QByteArray saida;
    // waitForReadyRead returns after at most 200 ms, so the 15 s limit is checked even when the
    // helper prints nothing.
    while (relogio.elapsed() < 15000 && !saida.contains('\n')) {
        processo.waitForReadyRead(200);
        saida += processo.readAllStandardOutput();
    }
    const QByteArray linha = saida.left(saida.indexOf('\n')).trimmed();
    if (!linha.startsWith("PORT ")) {
        ADD_FAILURE() << argumentos.value(0).toStdString()
                      << " did not start: " << saida.constData();
        return {};
    }
    // "PORT 2121" yields "2121", the text after the five-character prefix.
    return QString::fromLatin1(linha.mid(5));
}

} // namespace tavik::teste
