#include "support/telavirtual.h"

#include <QElapsedTimer>
#include <QThread>
#include <signal.h>
#include <sys/prctl.h>

namespace tavik::teste {

TelaVirtual::TelaVirtual() {
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    // The display goes with the test program, however that ends.
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // -displayfd: Xvfb takes the first free number and writes it here once
    // it accepts connections.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000))
        return;
    QElapsedTimer relogio;
    relogio.start();
    QByteArray saida;
    while (!saida.contains('\n') && relogio.elapsed() < 15000 &&
           xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(200);
        saida += xvfb.readAllStandardOutput();
    }
    if (saida.contains('\n') && xvfb.state() == QProcess::Running)
        display = QStringLiteral(":") + QString::fromLatin1(saida.trimmed());
}

TelaVirtual::~TelaVirtual() {
    xvfb.kill();
    xvfb.waitForFinished(5000);
}

QProcessEnvironment TelaVirtual::ambiente() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

std::optional<QString> TelaVirtual::xdotool(const QStringList& argumentos) const {
    QProcess p;
    p.setProcessEnvironment(ambiente());
    p.start(QStringLiteral("xdotool"), argumentos);
    if (!p.waitForStarted(5000))
        return std::nullopt;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList TelaVirtual::janelas(const QString& titulo) const {
    const auto saida = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), titulo});
    return saida ? saida->split('\n', Qt::SkipEmptyParts) : QStringList();
}

QString TelaVirtual::esperaJanela(const QString& titulo, int ms) const {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        const QStringList achadas = janelas(titulo);
        if (!achadas.isEmpty())
            return achadas.first();
        QThread::msleep(150);
    }
    return {};
}

} // namespace tavik::teste
