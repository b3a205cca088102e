/*
 * POSIX branch of the platform calls. System-form paths are mapped below the TAVIK_DRIVE root,
 * programs are started and waited on through QProcess, and a process is checked through /proc or
 * kill. The internet state is read from the interfaces unless a test has fixed it, and the version
 * comes from the PE reader. Functions are looked up only in libraries already loaded, and SIGTERM
 * and SIGINT are made to end the process.
 */
#include "platform/plataforma.h"

#include "pe/leitorpe.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>

#include <cerrno>
#include <dlfcn.h>
#include <signal.h>

namespace tavik::plataforma {

namespace {
std::optional<bool> internetDeTeste;

// isLetter accepts non-ASCII letters too; the check below 128 keeps only A–Z and a–z, so "C:"
// counts and "é:" does not.
bool comecaComLetraDeDrive(const QString& caminho) {
    return caminho.size() >= 2 && caminho[1] == QLatin1Char(':') && caminho[0].isLetter() &&
           caminho[0].unicode() < 128;
}
} // namespace

QString raizDoDrive() {
    const QString raiz = qEnvironmentVariable("TAVIK_DRIVE");
    return raiz.isEmpty() ? QStringLiteral("/") : raiz;
}

// Example with TAVIK_DRIVE "/srv/c/": "C:\Tavik_Sistemas\config.ini" gives resto
// "/Tavik_Sistemas/config.ini" and root "/srv/c", so the result is
// "/srv/c/Tavik_Sistemas/config.ini". "C:foo" gives "/srv/c/foo", while a relative "a\b" only
// becomes "a/b".
QString caminhoLocal(const QString& caminhoSistema) {
    if (caminhoSistema.startsWith(QLatin1Char('/')))
        return caminhoSistema;
    QString resto;
    if (comecaComLetraDeDrive(caminhoSistema))
        resto = caminhoSistema.mid(2);
    else if (caminhoSistema.startsWith(QLatin1Char('\\')))
        resto = caminhoSistema;
    else
        return QString(caminhoSistema).replace(QLatin1Char('\\'), QLatin1Char('/'));
    resto.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString raiz = raizDoDrive();
    // Closing slashes are dropped but one character always stays, so "/" and "///" both end as
    // "/", which the next branch handles without doubling the slash.
    while (raiz.size() > 1 && raiz.endsWith(QLatin1Char('/')))
        raiz.chop(1);
    if (raiz == QLatin1String("/"))
        return resto.startsWith(QLatin1Char('/')) ? resto : QLatin1Char('/') + resto;
    return resto.startsWith(QLatin1Char('/')) ? raiz + resto : raiz + QLatin1Char('/') + resto;
}

QString driveDe(const QString& caminho) {
    Q_UNUSED(caminho);
    return {};
}

bool iniciaDesanexado(const QString& programa, const QStringList& argumentos,
                      const QString& pastaDeTrabalho, qint64* idProcesso) {
    qint64 id = 0;
    // Both the program and the working folder are mapped; an empty folder stays empty, so the
    // child starts in this process's working directory.
    const bool iniciado = QProcess::startDetached(
        caminhoLocal(programa), argumentos,
        pastaDeTrabalho.isEmpty() ? QString() : caminhoLocal(pastaDeTrabalho), &id);
    if (idProcesso)
        *idProcesso = iniciado ? id : 0;
    return iniciado;
}

bool processoEmExecucao(qint64 idProcesso) {
    if (idProcesso <= 0)
        return false;
    // A process that has ended but not been reaped yet (its parent is a
    // reaper that has not got round to it) no longer runs.
    QFile estado(QStringLiteral("/proc/%1/stat").arg(idProcesso));
    if (estado.open(QIODevice::ReadOnly)) {
        const QByteArray linha = estado.readAll();
        // A stat line reads "pid (name) state …"; the name may itself hold ")" or blanks, so the
        // last ")" is searched and the state letter is two characters after it. Z and X are ended
        // processes.
        const qsizetype fim = linha.lastIndexOf(')');
        return fim >= 0 && fim + 2 < linha.size() && linha.at(fim + 2) != 'Z' &&
               linha.at(fim + 2) != 'X';
    }
    // Without /proc, kill with signal 0 only probes; EPERM means the process exists but belongs to
    // someone else.
    return ::kill(static_cast<pid_t>(idProcesso), 0) == 0 || errno == EPERM;
}

std::optional<int> executaEEspera(const QString& linhaDeComando) {
    // Only the first word is mapped with caminhoLocal; the arguments pass as split.
    QStringList pedacos = QProcess::splitCommand(linhaDeComando);
    if (pedacos.isEmpty())
        return std::nullopt;
    QProcess processo;
    // The child reads this process's input and writes to its outputs directly, so nothing has to
    // be drained while waiting.
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.setInputChannelMode(QProcess::ForwardedInputChannel);
    const QString programa = caminhoLocal(pedacos.takeFirst());
    processo.start(programa, pedacos);
    if (!processo.waitForStarted(-1))
        return std::nullopt;
    processo.waitForFinished(-1);
    // After a crash a zero exit code becomes -1, so a crashed command never reads as success.
    if (processo.exitStatus() != QProcess::NormalExit)
        return processo.exitCode() != 0 ? processo.exitCode() : -1;
    return processo.exitCode();
}

bool temInternet() {
    if (internetDeTeste)
        return *internetDeTeste;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}

void defineInternetParaTeste(std::optional<bool> estado) {
    internetDeTeste = estado;
}

QString versaoExecutavel(const QString& caminhoSistema) {
    const QByteArray nativo = QFile::encodeName(caminhoLocal(caminhoSistema));
    return QString::fromStdString(pe::versaoDoArquivo(nativo.toStdString()));
}

QFunctionPointer funcaoDeBibliotecaCarregada(const QStringList& nomes, const char* funcao) {
    for (const QString& nome : nomes) {
        // RTLD_NOLOAD: the handle of the copy already in the process, if any.
        void* biblioteca = ::dlopen(QFile::encodeName(nome).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!biblioteca)
            continue;
        // A name whose library lacks the function falls through to the next name, so the list is
        // in order of preference.
        void* endereco = ::dlsym(biblioteca, funcao);
        // The process keeps the library loaded; this handle only counted once more.
        ::dlclose(biblioteca);
        if (endereco)
            return reinterpret_cast<QFunctionPointer>(endereco);
    }
    return nullptr;
}

namespace {

// Async-signal-safe: the default action is put back and the signal raised
// again, so the process ends as killed by it.
void terminaPorSinal(int sinal) {
    ::signal(sinal, SIG_DFL);
    ::raise(sinal);
}

} // namespace

void obedeceTermino() {
    for (int sinal : {SIGTERM, SIGINT}) {
        // The value-initialised sa_flags is 0: no SA_RESTART, and the handler stays installed
        // until it puts the default action back itself.
        struct sigaction acao {};
        acao.sa_handler = terminaPorSinal;
        sigemptyset(&acao.sa_mask);
        ::sigaction(sinal, &acao, nullptr);
    }
}

} // namespace tavik::plataforma
