/*
 * Runs its own Xvfb and drives it from outside with xdotool and ImageMagick's import. inicia must
 * succeed first: it reads the display number from Xvfb's output and stores it as ":N" in nome.
 * Every later command is pointed at that display. Most actions go through roda, which bounds each
 * command in time and turns any failure into an empty result. The waiting helpers poll janelas
 * every 150 ms until a deadline. The destructor kills Xvfb.
 */
#include "support/telavirtual.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <signal.h>
#include <sys/prctl.h>

namespace tavik::teste {

namespace {

void espera(int ms) {
    // A plain blocking sleep: no event loop runs meanwhile.
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace

TelaVirtual::~TelaVirtual() {
    if (xvfb) {
        // Kills Xvfb and waits up to 5 s for it to end before the QProcess is destroyed.
        xvfb->kill();
        xvfb->waitForFinished(5000);
    }
}

QStringList TelaVirtual::faltam() {
    QStringList r;
    for (const char* programa : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty())
            r << QString::fromLatin1(programa);
    return r;
}

bool TelaVirtual::inicia() {
    auto processo = std::make_unique<QProcess>();
    // Xvfb's error output is discarded; only standard output, where the display number appears, is
    // read.
    processo->setStandardErrorFile(QProcess::nullDevice());
    // The display goes with the test program, however that ends.
    processo->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // -displayfd: Xvfb takes the first free number and writes it here once
    // it accepts connections. -noreset: by default an X server resets when
    // its last client goes, and refuses the next program that connects
    // meanwhile (a program ended and another started at once).
    processo->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    if (!processo->waitForStarted(5000))
        return false;
    QElapsedTimer relogio;
    relogio.start();
    QByteArray saida;
    // Stops on the first newline, after 15 s, or when Xvfb exits. Each wait lasts at most 200 ms,
    // so the deadline and an exit are noticed promptly.
    while (!saida.contains('\n') && relogio.elapsed() < 15000 &&
           processo->state() == QProcess::Running) {
        processo->waitForReadyRead(200);
        saida += processo->readAllStandardOutput();
    }
    // Without a complete number line, or with Xvfb gone, the process is killed and no display is
    // kept.
    if (!saida.contains('\n') || processo->state() != QProcess::Running) {
        processo->kill();
        processo->waitForFinished(5000);
        return false;
    }
    // trimmed drops the newline: an output of "99\n" gives ":99".
    nome = QStringLiteral(":") + QString::fromLatin1(saida.trimmed());
    // The process is kept only on success, so the destructor only ever kills a display that
    // started.
    xvfb = std::move(processo);
    return true;
}

QProcessEnvironment TelaVirtual::ambiente(const QString& tmp) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), nome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // With an empty tmp, the inherited TMPDIR stays.
    if (!tmp.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

std::optional<QString> TelaVirtual::roda(const QString& programa, const QStringList& argumentos,
                                         int ms) const {
    QProcess p;
    // Only DISPLAY is overridden; xdotool and import are not Qt programs, so QT_QPA_PLATFORM is
    // left alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), nome);
    p.setProcessEnvironment(env);
    p.start(programa, argumentos);
    if (!p.waitForStarted(5000))
        return std::nullopt;
    // A command that outruns ms is killed and given up to 2 s to end, then reads as no result.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(2000);
        return std::nullopt;
    }
    // Any non-zero exit reads as no result, the same as a timeout. A search that exits non-zero
    // when nothing matches therefore reads as nothing found.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    // Only standard output is returned; error output is not read.
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool TelaVirtual::xdo(const QStringList& argumentos) const {
    return roda(QStringLiteral("xdotool"), argumentos).has_value();
}

bool TelaVirtual::digita(const QString& texto) const {
    // 30 ms between keystrokes.
    return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), texto});
}

bool TelaVirtual::tecla(const QString& nomeTecla) const {
    const bool ok = xdo({QStringLiteral("key"), nomeTecla});
    // The 150 ms pause happens even when xdotool failed, giving the program time to react before
    // the next step.
    espera(150);
    return ok;
}

QStringList TelaVirtual::janelas(const QString& titulo) const {
    const auto saida =
        roda(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), titulo});
    // xdotool prints one window id per line; empty lines are dropped.
    return saida ? saida->split('\n', Qt::SkipEmptyParts) : QStringList();
}

QString TelaVirtual::esperaJanela(const QString& titulo, int ms, QProcess* programa) const {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        const QStringList achadas = janelas(titulo);
        if (!achadas.isEmpty())
            return achadas.first();
        // Nothing here runs the event loop: only a wait notices the end.
        if (programa) {
            programa->waitForFinished(0);
            // Once the program has ended, the wait stops early and returns no window instead of
            // running to the deadline.
            if (programa->state() != QProcess::Running)
                break;
        }
        espera(150);
    }
    return {};
}

bool TelaVirtual::esperaSumir(const QString& titulo, int ms) const {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        // Returns true at the first poll that finds no match, and false if matches remain until ms
        // runs out.
        if (janelas(titulo).isEmpty())
            return true;
        espera(150);
    }
    return false;
}

TelaVirtual::Geometria TelaVirtual::geometria(const QString& janela) const {
    Geometria g;
    const auto saida = roda(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                        QStringLiteral("--shell"), janela});
    if (!saida)
        return g;
    for (const QString& linha : saida->split('\n', Qt::SkipEmptyParts)) {
        // Each line reads like "X=100"; section splits at the first '='. Keys other than the four
        // are ignored, and a missing key leaves its field at 0.
        const QString chave = linha.section('=', 0, 0);
        const int valor = linha.section('=', 1).toInt();
        if (chave == QLatin1String("X"))
            g.x = valor;
        else if (chave == QLatin1String("Y"))
            g.y = valor;
        else if (chave == QLatin1String("WIDTH"))
            g.largura = valor;
        else if (chave == QLatin1String("HEIGHT"))
            g.altura = valor;
    }
    return g;
}

bool TelaVirtual::clica(const Geometria& g, int x, int y) const {
    // Screen point is window origin plus offset. A window at X=100, Y=50 clicked at (10,20) gets
    // the pointer at (110,70). --sync waits for the pointer to arrive before clicking.
    return xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(g.x + x),
                QString::number(g.y + y), QStringLiteral("click"), QStringLiteral("1")});
}

bool TelaVirtual::foca(const QString& janela) const {
    if (!xdo({QStringLiteral("windowfocus"), janela}))
        return false;
    // Waits 200 ms after focusing, and only when focusing succeeded.
    espera(200);
    return true;
}

bool TelaVirtual::fotografa(const QString& janela, const QString& arquivoPng) const {
    return roda(QStringLiteral("import"),
                {QStringLiteral("-display"), nome, QStringLiteral("-window"), janela, arquivoPng})
        .has_value();
}

double TelaVirtual::brilho(int x, int y, int largura, int altura) const {
    const auto saida =
        roda(QStringLiteral("import"),
             {QStringLiteral("-display"), nome, QStringLiteral("-window"), QStringLiteral("root"),
              QStringLiteral("-crop"),
              QStringLiteral("%1x%2+%3+%4").arg(largura).arg(altura).arg(x).arg(y),
              QStringLiteral("-format"), QStringLiteral("%[fx:mean]"), QStringLiteral("info:")});
    bool ok = false;
    // No output, or output that is not a number, gives -1, outside the 0 to 1 range of a real
    // reading.
    const double valor = saida ? saida->trimmed().toDouble(&ok) : -1;
    return ok ? valor : -1;
}

std::string TelaVirtual::titulosVisiveis() const {
    std::string titulos;
    // ".*" matches every visible window. Each title is fetched separately, and "?" stands for one
    // that cannot be read.
    for (const QString& j : janelas(QStringLiteral(".*")))
        titulos += "[" +
                   roda(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), j})
                       .value_or(QStringLiteral("?"))
                       .trimmed()
                       .toStdString() +
                   "] ";
    return titulos;
}

} // namespace tavik::teste
