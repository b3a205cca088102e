// Measures Tranzel's transfer path (its window and run, the same code the
// program runs once its start timer fires) against the curl command-line
// tool, both against one private pyftpdlib server on 127.0.0.1:
//
//  (a) throughput of one 512 MiB download, Tranzel over curl (goal >= 0.9)
//  (b) a package of 500 small files against curl doing connect, SIZE,
//      RETR, QUIT for each file, Tranzel's time over curl's (goal <= 1.25)
//  (c) peak resident memory while moving the 512 MiB file over the idle
//      footprint with the window up (goal < 1.5)
//  (d) the 512 MiB download with its link dropped at half (a relay,
//      scripts/sandbox/corte-ftp.py, between Tranzel and the server), then
//      run again: bytes fetched by the second run over the file's size
//      (goal <= 0.55)
//  (e) the 512 MiB download with a signature checked, over plain FTP and
//      over FTP with TLS (the sandbox's vsftpd, its authority and
//      certificate name), its throughput over the plain download's of (a)
//  (f) what checking the signature of the 512 MiB file costs, over reading
//      the file from the page cache: the check a download does after its
//      last byte (the digest is fed while the bytes arrive; goal <= 1.5);
//      what feeding the digest adds to the download; and checking a file at
//      rest, against minisign -V checking the same file
//
//  (g) a shop's link (see secaoEnlace): a package of 40 files of 256 KiB
//      behind a relay of our own on loopback, scripts/sandbox/enlace-lento.py,
//      that delays every chunk by 25 ms each way and lets 20 Mbit/s through
//      per direction, shared by all connections (one first-in-first-out
//      queue per direction, 50 ms of router buffer); a server on 127.0.0.2
//      is reached through it on 127.0.0.1 on the same ports. Tranzel with
//      conexoes 1 and 3, signatures off and on, against curl fetching the
//      same files in one invocation (one connection reused) and against the
//      bytes' own time (size / rate). Goals: Tranzel (3 connections,
//      unsigned) <= 0.7 x curl and <= 1.5 x the bytes' time; signed <= 1.1
//      x unsigned
//
// Options: --mib N (size of the large file, 512), --arquivos N (500),
//          --rodadas N (repetitions of (a), best taken, 3),
//          --servidor pyftpdlib (a private pyftpdlib even when the sandbox's
//          vsftpd runs; the sandbox's env.sh names it), --enlace so (only
//          (g), its rounds --rodadas).
#include "assinatura.h"
#include "criptografa.h"
#include "dcomponent.h"
#include "estado.h"
#include "parametros.h"
#include "untTranzel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace tavik;

namespace {

QString cifra(const QString& texto) {
    return QString::fromLatin1(TCriptografa::TextoParaHex(texto.toLatin1(), dc->Criptografa.Key()));
}

long statusKb(const char* campo) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(int(strlen(campo))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void zeraPico() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void escreve(const QString& caminho, const QByteArray& dados) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(caminho));
        std::exit(2);
    }
}

struct Servidor {
    QProcess processo;
    QString home, host, usuario = QStringLiteral("bench"), senha = QStringLiteral("bench-1");
    // A private pyftpdlib on a free port, or on the port, passive ports and
    // loopback address given.
    bool inicia(const QString& pasta, int porta = 0, int pasvLo = 0, int pasvHi = 0,
                const QString& endereco = {}) {
        home = pasta;
        QString script = qEnvironmentVariable("TAVIK_FTP_SCRIPT");
        if (script.isEmpty())
            script = QStringLiteral(TAVIK_FTP_SCRIPT_FONTE);
        // The server logs every command; nobody reads that here, and a full
        // pipe would stall it.
        processo.setStandardErrorFile(QProcess::nullDevice());
        // The server goes when this process goes, however it ends.
        processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList argumentos{
            script, QStringLiteral("serve"), home, QString::number(porta), usuario, senha};
        if (pasvLo > 0)
            argumentos << QStringLiteral("0") << QString::number(pasvLo) << QString::number(pasvHi);
        if (!endereco.isEmpty()) {
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QStringLiteral("TAVIK_FTP_ENDERECO"), endereco);
            processo.setProcessEnvironment(ambiente);
        }
        processo.start(QStringLiteral("bash"), argumentos);
        if (!processo.waitForStarted(10000))
            return false;
        QByteArray saida;
        QElapsedTimer t;
        t.start();
        while (!saida.contains('\n') && t.elapsed() < 15000) {
            processo.waitForReadyRead(200);
            saida += processo.readAllStandardOutput();
        }
        if (!saida.startsWith("PORT "))
            return false;
        host = QStringLiteral("127.0.0.1:") +
               QString::fromLatin1(saida.mid(5, saida.indexOf('\n') - 5).trimmed());
        return true;
    }
    ~Servidor() {
        if (processo.state() == QProcess::NotRunning)
            return;
        processo.kill();
        processo.waitForFinished(5000);
    }
};

// One Tranzel: its window, with parametros.ini in its own folder.
struct Agente {
    QString pasta, pacotes, retorno;
    std::unique_ptr<TfrmTranzel> frm;
    explicit Agente(const QString& base) {
        pasta = base + "/Tranzel";
        pacotes = base + "/Pacotes";
        retorno = base + "/Retorno";
        QDir().mkpath(pacotes);
        escreve(pasta + "/parametros.ini", ("[SECAO]\r\npathpacotes=" + pacotes +
                                            "\r\npathretorno=" + retorno + "\r\nsalvarlog=0\r\n")
                                               .toUtf8());
        frm = std::make_unique<TfrmTranzel>(pasta);
        frm->show();
        frm->tStartProcesso.stop(); // the benchmark starts the run itself
        QCoreApplication::processEvents();
    }
    void pacote(const Servidor& s, const QList<QPair<QString, QString>>& arquivos,
                bool tls = false) {
        QByteArray texto;
        for (int i = 0; i < arquivos.size(); ++i) {
            texto += "[arquivo" + QByteArray::number(i) + "]\r\nnome=arquivo" +
                     QByteArray::number(i) + "\r\norigem=" + arquivos[i].first.toUtf8() +
                     "\r\ndestino=" + arquivos[i].second.toUtf8() + "\r\nacao=DOWNLOAD\r\n";
        }
        texto += "[CONEXAO]\r\nhost=" + cifra(s.host).toLatin1() +
                 "\r\nusername=" + cifra(s.usuario).toLatin1() +
                 "\r\npassword=" + cifra(s.senha).toLatin1() + "\r\npassivo=1\r\n";
        if (tls)
            texto += "tls=1\r\n";
        escreve(pacotes + "/updatedownload.ini", texto);
    }
    double executa() {
        QDir(retorno).removeRecursively();
        frm->show();
        QElapsedTimer t;
        t.start();
        frm->nucleo.Processo();
        return t.nsecsElapsed() / 1e9;
    }
};

bool minisign(const QStringList& argumentos) {
    QProcess p;
    p.start(QStringLiteral("minisign"), argumentos);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double curl(const QString& configuracao, const QStringList& argumentos) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("curl"),
            QStringList{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-K"),
                        configuracao, QStringLiteral("--ftp-method"), QStringLiteral("nocwd")} +
                argumentos);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", p.readAllStandardError().constData());
        std::exit(2);
    }
    return t.nsecsElapsed() / 1e9;
}

// The first of `quantas` consecutive ports free on both loopback addresses.
int portasLivres(int quantas) {
    for (int base = 30000 + int(QCoreApplication::applicationPid() % 2000) * 13; base < 64000;
         base += quantas) {
        bool livres = true;
        for (int p = base; livres && p < base + quantas; ++p)
            for (const char* endereco : {"127.0.0.1", "127.0.0.2"}) {
                QTcpServer teste;
                livres = livres && teste.listen(QHostAddress(QLatin1String(endereco)), quint16(p));
            }
        if (livres)
            return base;
    }
    return 0;
}

// Starts a helper that prints `pronto` once ready; false when it did not.
bool iniciaAjudante(QProcess& processo, const QString& programa, const QStringList& argumentos,
                    const QByteArray& pronto) {
    processo.setStandardErrorFile(QProcess::nullDevice());
    processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    processo.start(programa, argumentos);
    QByteArray saida;
    QElapsedTimer espera;
    espera.start();
    while (!saida.contains('\n') && espera.elapsed() < 15000 && processo.waitForStarted(1000)) {
        processo.waitForReadyRead(200);
        saida += processo.readAllStandardOutput();
    }
    return saida.startsWith(pronto);
}

// (g) A shop's link: Tranzel and curl behind scripts/sandbox/enlace-lento.py
// (a one-way delay on every chunk, and one queue per direction that lets
// `Mbits` through, shared by all connections, with a router buffer of
// `FilaMs`) in front of a private pyftpdlib on 127.0.0.2.
int secaoEnlace(Agente& agente, const QString& base, int rodadas) {
    constexpr int Arquivos = 40;
    constexpr qint64 Tamanho = 256 * 1024;
    constexpr int LatenciaMs = 25; // each way: a round trip of 50 ms
    constexpr double Mbits = 20;
    constexpr int FilaMs = 50;
    constexpr int PortasPassivas = 20;
    const QString home = base + "/enlace-ftp";
    const QString remoto = QStringLiteral("/www/arquivos/atualizacao/enlace");
    const QString chaves = base + "/enlace-chaves";
    QDir().mkpath(home + remoto);
    QDir().mkpath(chaves);
    quint32 x = 88172645u;
    for (int i = 0; i < Arquivos; ++i) {
        QByteArray dados(Tamanho, Qt::Uninitialized);
        for (char& c : dados) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        escreve(home + remoto + QStringLiteral("/f%1.bin").arg(i), dados);
    }
    if (!minisign({"-G", "-W", "-p", chaves + "/v.pub", "-s", chaves + "/v.key"})) {
        std::printf("(g) not measured: minisign missing or failed\n");
        return 0;
    }
    for (int i = 0; i < Arquivos; ++i)
        if (!minisign({"-S", "-s", chaves + "/v.key", "-m",
                       home + remoto + QStringLiteral("/f%1.bin").arg(i)}))
            return 2;
    QFile pub(chaves + "/v.pub");
    pub.open(QIODevice::ReadOnly);
    const QString chave = QString::fromLatin1(pub.readAll().split('\n').value(1)).trimmed();

    const int porta = portasLivres(PortasPassivas + 1);
    Servidor servidor;
    QProcess relay;
    QString script = qEnvironmentVariable("TAVIK_FTP_SCRIPT");
    if (script.isEmpty())
        script = QStringLiteral(TAVIK_FTP_SCRIPT_FONTE);
    if (porta == 0 ||
        !servidor.inicia(home, porta, porta + 1, porta + PortasPassivas,
                         QStringLiteral("127.0.0.2")) ||
        !iniciaAjudante(
            relay, QStringLiteral("python3"),
            {QFileInfo(script).absoluteDir().filePath(QStringLiteral("enlace-lento.py")),
             QStringLiteral("127.0.0.2"), QString::number(LatenciaMs),
             QString::number(Mbits * 1e6, 'f', 0), QString::number(FilaMs), QString::number(porta),
             QStringLiteral("%1-%2").arg(porta + 1).arg(porta + PortasPassivas)},
            "PRONTO")) {
        std::fprintf(stderr, "could not start the server on 127.0.0.2 or the link in front\n");
        return 2;
    }
    const QString configuracao = base + "/enlace-curl.cfg";
    escreve(configuracao,
            ("user = \"" + servidor.usuario + ":" + servidor.senha + "\"\n").toUtf8());
    const QString destino = base + "/enlace-destino";
    QList<QPair<QString, QString>> arquivos;
    QStringList argumentosCurl;
    for (int i = 0; i < Arquivos; ++i) {
        const QString nome = QStringLiteral("/f%1.bin").arg(i);
        arquivos.append({remoto + nome, destino + nome});
        argumentosCurl << QStringLiteral("ftp://") + servidor.host + remoto + nome << "-o"
                       << destino + nome;
    }
    const double bytes = double(Arquivos) * double(Tamanho);
    const double tempoBytes = bytes * 8 / (Mbits * 1e6);
    std::printf("\n(g) a shop's link: %d ms round trip, %.0f Mbit/s each way shared by all "
                "connections, a package of %d files of %lld KiB; the bytes alone take %.2f s\n",
                2 * LatenciaMs, Mbits, Arquivos, static_cast<long long>(Tamanho / 1024),
                tempoBytes);

    double melhorCurl = 1e9;
    for (int r = 0; r < rodadas; ++r) {
        QDir(destino).removeRecursively();
        QDir().mkpath(destino);
        melhorCurl = std::min(melhorCurl, curl(configuracao, argumentosCurl));
    }
    std::printf("    curl, one invocation with all the URLs (one connection reused): %.2f s\n",
                melhorCurl);

    // The best of the rounds of Tranzel with these settings; 0 when a file
    // did not arrive.
    auto tranzel = [&](int conexoes, bool assinado) {
        tavik::agente::ParametrosAgente p;
        p.PathPacotes = agente.pacotes;
        p.PathRetorno = agente.retorno;
        p.Conexoes = conexoes;
        if (assinado)
            p.ChavePublica = chave;
        agente.frm->nucleo.aplicaParametros(p);
        double melhor = 1e9;
        for (int r = 0; r < rodadas; ++r) {
            QDir(destino).removeRecursively();
            agente.pacote(servidor, arquivos);
            // The log of the window keeps every run; this one's lines.
            const qsizetype antes = agente.frm->nucleo.linhasLog().size();
            const double t = agente.executa();
            const QStringList log = agente.frm->nucleo.linhasLog().mid(antes);
            const int recebidos = int(QDir(destino).entryList(QDir::Files).size());
            const qsizetype verificados =
                log.filter(QStringLiteral("Assinatura verificada")).size();
            if (recebidos != Arquivos || (assinado && verificados != Arquivos)) {
                std::fprintf(stderr, "Tranzel moved %d of %d files:\n%s\n", recebidos, Arquivos,
                             qPrintable(log.join('\n')));
                return 0.0;
            }
            melhor = std::min(melhor, t);
            std::printf(
                "    Tranzel, conexoes=%d, signatures %s: %.2f s, %lld login(s)\n", conexoes,
                assinado ? "on" : "off", t,
                static_cast<long long>(log.filter(QStringLiteral("Conectado ao servidor")).size()));
        }
        return melhor;
    };
    const double um = tranzel(1, false), umAssinado = tranzel(1, true);
    const double tres = tranzel(3, false), tresAssinado = tranzel(3, true);
    relay.kill();
    relay.waitForFinished(5000);
    if (um == 0 || umAssinado == 0 || tres == 0 || tresAssinado == 0)
        return 2;
    const double sobreCurl = tres / melhorCurl;
    const double sobreBytes = tres / tempoBytes;
    const double assinatura = tresAssinado / tres;
    std::printf("(g) Tranzel with 3 connections over curl reusing one: %.2f (goal <= 0.7) %s; "
                "over the bytes' own time: %.2f (goal <= 1.5) %s\n",
                sobreCurl, sobreCurl <= 0.7 ? "MET" : "NOT MET", sobreBytes,
                sobreBytes <= 1.5 ? "MET" : "NOT MET");
    std::printf("    signatures on over off, 3 connections: %.2f (goal <= 1.1) %s; one by one: "
                "%.2f s, %.2f s signed\n",
                assinatura, assinatura <= 1.1 ? "MET" : "NOT MET", um, umAssinado);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int mib = 512, quantos = 500, rodadas = 3;
    QString servidorPedido;
    bool soEnlace = false;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--mib"))
            mib = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--arquivos"))
            quantos = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rodadas"))
            rodadas = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--servidor"))
            servidorPedido = args[i + 1];
        else if (args[i] == QLatin1String("--enlace"))
            soEnlace = args[i + 1] == QLatin1String("so");
    }
    dc = new Tdc;

    QTemporaryDir base;
    if (soEnlace) {
        int resultado = 0;
        {
            Agente agente(base.filePath(QStringLiteral("agente")));
            resultado = secaoEnlace(agente, base.path(), rodadas);
        }
        delete dc;
        dc = nullptr;
        return resultado;
    }
    // The sandbox's vsftpd when it runs (source the sandbox's env.sh), else
    // a private pyftpdlib: both tools always meet the same server.
    const bool vsftpd = servidorPedido != QLatin1String("pyftpdlib") &&
                        !qEnvironmentVariableIsEmpty("TAVIK_FTP2_HOST");
    const QString home =
        vsftpd ? qEnvironmentVariable("TAVIK_FTP2_HOME") : base.filePath(QStringLiteral("ftp"));
    const QString remoto = QStringLiteral("/www/arquivos/atualizacao/bench-%1")
                               .arg(QCoreApplication::applicationPid());
    struct Limpa {
        QString pasta;
        ~Limpa() { QDir(pasta).removeRecursively(); }
    } limpaRemoto{home + remoto};
    QDir().mkpath(home + remoto + "/pequenos");
    {
        // The large file, from a repeated pseudo-random block.
        QByteArray bloco(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : bloco) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        QFile f(home + remoto + "/grande.bin");
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        for (int i = 0; i < mib; ++i) {
            bloco[0] = char(i);
            f.write(bloco);
        }
    }
    for (int i = 0; i < quantos; ++i)
        escreve(home + remoto + QStringLiteral("/pequenos/p%1.dat").arg(i),
                QByteArray(512 + (i * 37) % 3584, char('a' + i % 26)));

    Servidor servidor;
    if (vsftpd) {
        servidor.home = home;
        servidor.host = qEnvironmentVariable("TAVIK_FTP2_HOST");
        servidor.usuario = qEnvironmentVariable("TAVIK_FTP2_USER");
        servidor.senha = qEnvironmentVariable("TAVIK_FTP2_PASSWORD");
    } else if (!servidor.inicia(home)) {
        std::fprintf(stderr, "could not start the FTP server (scripts/sandbox/ftp.sh serve)\n");
        return 2;
    }
    const QString configuracao = base.filePath(QStringLiteral("curl.cfg"));
    escreve(configuracao,
            ("user = \"" + servidor.usuario + ":" + servidor.senha + "\"\n").toUtf8());
    const QString url = QStringLiteral("ftp://") + servidor.host + "/";
    const qint64 bytes = qint64(mib) << 20;
    std::printf("Tranzel benchmark: %s on %s, passive mode, loopback\n\n",
                vsftpd ? "vsftpd" : "pyftpdlib", qPrintable(servidor.host));

    Agente agente(base.filePath(QStringLiteral("agente")));
    const QString destino = base.filePath(QStringLiteral("destino"));
    QDir().mkpath(destino);

    // (c) and (a): the large download.
    QCoreApplication::processEvents();
    const long ocioso = statusKb("VmRSS:");
    double melhorTranzel = 1e9, melhorCurl = 1e9, melhorCurlSync = 1e9;
    long pico = 0;
    for (int r = 0; r < rodadas; ++r) {
        QFile::remove(destino + "/grande.bin");
        agente.pacote(servidor, {{remoto + "/grande.bin", destino + "/grande.bin"}});
        zeraPico();
        const double t = agente.executa();
        pico = std::max(pico, statusKb("VmHWM:"));
        if (QFileInfo(destino + "/grande.bin").size() != bytes ||
            agente.frm->nucleo.linhasLog()
                .filter(QStringLiteral("Download finalizado"))
                .isEmpty()) {
            std::fprintf(stderr, "Tranzel did not download the file\n");
            return 2;
        }
        melhorTranzel = std::min(melhorTranzel, t);
        QFile::remove(destino + "/grande.bin");
        const double c = curl(configuracao, {url + "/" + remoto.mid(1) + "/grande.bin", "-o",
                                             destino + "/grande.bin"});
        melhorCurl = std::min(melhorCurl, c);
        // Tranzel syncs a download to disk before it takes the destination's
        // place; curl followed by the same sync does the same work.
        QElapsedTimer sync;
        sync.start();
        const int fd = ::open(QFile::encodeName(destino + "/grande.bin").constData(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
        const double cs = c + sync.nsecsElapsed() / 1e9;
        melhorCurlSync = std::min(melhorCurlSync, cs);
        std::printf("  round %d: Tranzel %.3f s, curl %.3f s, curl and sync %.3f s\n", r + 1, t, c,
                    cs);
    }
    QFile::remove(destino + "/grande.bin");
    const double mibs = double(bytes) / (1 << 20);
    const double razaoA = (mibs / melhorTranzel) / (mibs / melhorCurl);
    std::printf("(a) %d MiB download: Tranzel %.0f MiB/s, curl %.0f MiB/s -> ratio %.2f "
                "(goal >= 0.9) %s\n",
                mib, mibs / melhorTranzel, mibs / melhorCurl, razaoA,
                razaoA >= 0.9 ? "MET" : "NOT MET");
    std::printf("    the same over curl followed by a sync of its file to disk, as Tranzel "
                "syncs every download: curl %.0f MiB/s -> ratio %.2f\n",
                mibs / melhorCurlSync, melhorCurlSync / melhorTranzel);
    const double razaoC = double(pico) / double(ocioso);
    std::printf("(c) resident memory: idle %ld KiB, peak while moving %d MiB %ld KiB -> ratio "
                "%.2f (goal < 1.5) %s\n",
                ocioso, mib, pico, razaoC, razaoC < 1.5 ? "MET" : "NOT MET");

    // (b) many small files.
    QList<QPair<QString, QString>> pequenos;
    for (int i = 0; i < quantos; ++i)
        pequenos.append({remoto + QStringLiteral("/pequenos/p%1.dat").arg(i),
                         destino + QStringLiteral("/pequenos/p%1.dat").arg(i)});
    QDir(destino + "/pequenos").removeRecursively();
    agente.pacote(servidor, pequenos);
    const double tPacote = agente.executa();
    const int ok = int(QDir(destino + "/pequenos").entryList(QDir::Files).size());
    if (ok != quantos) {
        std::fprintf(stderr, "Tranzel moved %d of %d small files\n", ok, quantos);
        return 2;
    }
    QDir(destino + "/pequenos").removeRecursively();
    QDir().mkpath(destino + "/pequenos");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < quantos; ++i)
        curl(configuracao, {url + remoto + QStringLiteral("/pequenos/p%1.dat").arg(i), "-o",
                            destino + QStringLiteral("/pequenos/p%1.dat").arg(i)});
    const double tCurl = t.nsecsElapsed() / 1e9;
    const double razaoB = tPacote / tCurl;
    std::printf("(b) package of %d small files: Tranzel %.2f s, curl (one connection per file) "
                "%.2f s -> ratio %.2f (goal <= 1.25) %s\n",
                quantos, tPacote, tCurl, razaoB, razaoB <= 1.25 ? "MET" : "NOT MET");

    // (d) a resumed download: the link drops at half the file.
    {
        QProcess relay;
        relay.setStandardErrorFile(QProcess::nullDevice());
        relay.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QString script = qEnvironmentVariable("TAVIK_FTP_SCRIPT");
        if (script.isEmpty())
            script = QStringLiteral(TAVIK_FTP_SCRIPT_FONTE);
        relay.start(QStringLiteral("python3"),
                    {QFileInfo(script).absoluteDir().filePath(QStringLiteral("corte-ftp.py")),
                     servidor.host.section(QLatin1Char(':'), 0, 0),
                     servidor.host.section(QLatin1Char(':'), 1), QString::number(bytes / 2)});
        QByteArray saida;
        QElapsedTimer espera;
        espera.start();
        while (!saida.contains('\n') && espera.elapsed() < 15000 && relay.waitForStarted(1000)) {
            relay.waitForReadyRead(200);
            saida += relay.readAllStandardOutput();
        }
        if (!saida.startsWith("PORT ")) {
            std::fprintf(stderr, "could not start the relay (scripts/sandbox/corte-ftp.py)\n");
            return 2;
        }
        Servidor peloRelay;
        peloRelay.host = QStringLiteral("127.0.0.1:") +
                         QString::fromLatin1(saida.mid(5, saida.indexOf('\n') - 5).trimmed());
        peloRelay.usuario = servidor.usuario;
        peloRelay.senha = servidor.senha;
        const QString alvo = destino + "/grande.bin";
        QFile::remove(alvo);
        agente.pacote(peloRelay, {{remoto + "/grande.bin", alvo}});
        agente.executa();
        const qint64 primeira = agente.frm->nucleo.BytesRecebidos;
        agente.pacote(peloRelay, {{remoto + "/grande.bin", alvo}});
        const double t = agente.executa();
        const qint64 segunda = agente.frm->nucleo.BytesRecebidos;
        relay.kill();
        relay.waitForFinished(5000);
        // The resumed file is the published one, byte for byte.
        QFile a(alvo), b(home + remoto + "/grande.bin");
        bool igual =
            a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
        while (igual && !a.atEnd())
            igual = a.read(1 << 20) == b.read(1 << 20);
        if (!igual) {
            std::fprintf(stderr, "the resumed file differs from the published one\n");
            return 2;
        }
        const double razaoD = double(segunda) / double(bytes);
        std::printf("(d) %d MiB download cut at half, then run again: first run %lld bytes, "
                    "second run %lld bytes (%.2f s) -> %.2f of the file (goal <= 0.55) %s\n",
                    mib, static_cast<long long>(primeira), static_cast<long long>(segunda), t,
                    razaoD, razaoD <= 0.55 ? "MET" : "NOT MET");
        QFile::remove(alvo);
    }

    // (e) signatures and TLS.
    const QString ca = qEnvironmentVariable("TAVIK_FTP_CA");
    const QString grande = home + remoto + "/grande.bin";
    const QString chaves = base.filePath(QStringLiteral("chaves"));
    QDir().mkpath(chaves);
    const bool assinado =
        minisign({"-G", "-W", "-p", chaves + "/v.pub", "-s", chaves + "/v.key"}) &&
        minisign({"-S", "-s", chaves + "/v.key", "-m", grande});
    double melhorAssinado = 0;
    if (!assinado) {
        std::printf("(e), (f) not measured: minisign missing or failed\n");
    } else {
        QFile pub(chaves + "/v.pub");
        pub.open(QIODevice::ReadOnly);
        const QString chave = QString::fromLatin1(pub.readAll().split('\n').value(1)).trimmed();
        escreve(agente.pasta + "/parametros.ini",
                ("[SECAO]\r\npathpacotes=" + agente.pacotes + "\r\npathretorno=" + agente.retorno +
                 "\r\nsalvarlog=0\r\n[SEGURANCA]\r\nchavepublica=" + chave +
                 "\r\ncertificados=" + ca + "\r\n")
                    .toUtf8());
        agente.frm->nucleo.aplicaParametros(tavik::agente::leParametros(agente.pasta));
        // The best of the rounds of a signed download; 0 when one failed.
        auto assinada = [&](const Servidor& s, bool tls, const char* como) {
            double melhor = 1e9;
            for (int r = 0; r < rodadas; ++r) {
                QFile::remove(destino + "/grande.bin");
                agente.pacote(s, {{remoto + "/grande.bin", destino + "/grande.bin"}}, tls);
                const double t = agente.executa();
                if (QFileInfo(destino + "/grande.bin").size() != bytes ||
                    agente.frm->nucleo.linhasLog()
                        .filter(QStringLiteral("Assinatura verificada"))
                        .isEmpty()) {
                    std::fprintf(stderr, "Tranzel did not download the signed file %s:\n%s\n", como,
                                 qPrintable(agente.frm->nucleo.linhasLog().join('\n')));
                    return 0.0;
                }
                melhor = std::min(melhor, t);
                std::printf("  round %d: Tranzel with a signature, %s %.3f s\n", r + 1, como, t);
            }
            return melhor;
        };
        melhorAssinado = assinada(servidor, false, "plain FTP");
        if (melhorAssinado == 0)
            return 2;
        std::printf("(e) %d MiB download with a signature, plain FTP: %.0f MiB/s, unsigned %.0f "
                    "MiB/s -> ratio %.2f\n",
                    mib, mibs / melhorAssinado, mibs / melhorTranzel,
                    melhorTranzel / melhorAssinado);
        if (!vsftpd || ca.isEmpty()) {
            std::printf("(e) with TLS not measured: needs the sandbox's vsftpd with TLS (source "
                        "env.sh)\n");
        } else {
            Servidor seguro;
            seguro.host = qEnvironmentVariable("TAVIK_FTP_TLS_NAME") + ":" +
                          servidor.host.section(QLatin1Char(':'), 1);
            seguro.usuario = servidor.usuario;
            seguro.senha = servidor.senha;
            const double melhor = assinada(seguro, true, "over TLS");
            if (melhor == 0)
                return 2;
            std::printf("(e) %d MiB download with TLS and a signature: %.0f MiB/s, plain %.0f "
                        "MiB/s -> ratio %.2f\n",
                        mib, mibs / melhor, mibs / melhorTranzel, melhorTranzel / melhor);
        }
    }
    // (f) checking a signature against reading the file, both warm.
    if (assinado) {
        QFile sig(grande + ".minisig");
        sig.open(QIODevice::ReadOnly);
        const auto assinatura = tavik::agente::LeAssinatura(sig.readAll());
        QFile pub(chaves + "/v.pub");
        pub.open(QIODevice::ReadOnly);
        const auto lidas = tavik::agente::LeChavesPublicas(
            QString::fromLatin1(pub.readAll().split('\n').value(1)));
        if (!assinatura || lidas.size() != 1) {
            std::fprintf(stderr, "cannot read the signature or the key\n");
            return 2;
        }
        double leitura = 1e9, aoFim = 1e9, emRepouso = 1e9, peloMinisign = 1e9;
        QByteArray bloco(1 << 20, Qt::Uninitialized);
        for (int r = 0; r < 3; ++r) {
            QFile f(grande);
            f.open(QIODevice::ReadOnly);
            QElapsedTimer t;
            t.start();
            while (f.read(bloco.data(), bloco.size()) > 0) {
            }
            leitura = std::min(leitura, t.nsecsElapsed() / 1e9);

            // A download feeds the digest block by block as the bytes come
            // (untimed here: that is the download's share, in (e)); after
            // the last one only the signature over the digest is checked.
            f.seek(0);
            tavik::agente::ResumoMinisign resumo;
            while (const qint64 lidos = f.read(bloco.data(), bloco.size()))
                resumo.acrescenta(bloco.constData(), lidos);
            t.restart();
            const bool okFim =
                tavik::agente::ConfereResumo(*assinatura, lidas[0], resumo.resultado());
            aoFim = std::min(aoFim, t.nsecsElapsed() / 1e9);

            f.close();
            f.open(QIODevice::ReadOnly);
            t.restart();
            const bool ok = tavik::agente::ConfereArquivo(f, *assinatura, lidas[0]);
            emRepouso = std::min(emRepouso, t.nsecsElapsed() / 1e9);

            t.restart();
            const bool okMinisign = minisign({"-V", "-q", "-p", chaves + "/v.pub", "-m", grande});
            peloMinisign = std::min(peloMinisign, t.nsecsElapsed() / 1e9);
            if (!okFim || !ok || !okMinisign) {
                std::fprintf(stderr, "the signature did not hold\n");
                return 2;
            }
        }
        const double razaoF = aoFim / leitura;
        std::printf("(f) checking the signature of the %d MiB download after its last byte: "
                    "%.6f s, reading the file %.3f s -> ratio %.4f (goal <= 1.5) %s\n",
                    mib, aoFim, leitura, razaoF, razaoF <= 1.5 ? "MET" : "NOT MET");
        if (melhorAssinado > 0)
            std::printf("    feeding the digest while the bytes arrive adds %.3f s to the plain "
                        "FTP download -> %.2f of reading the file\n",
                        melhorAssinado - melhorTranzel, (melhorAssinado - melhorTranzel) / leitura);
        std::printf("    checking the file at rest: Tranzel %.3f s, minisign -V %.3f s -> ratio "
                    "%.2f; over reading it %.2f (BLAKE2b-512 runs at %.0f MiB/s here)\n",
                    emRepouso, peloMinisign, emRepouso / peloMinisign, emRepouso / leitura,
                    mibs / emRepouso);
    }

    if (const int r = secaoEnlace(agente, base.path(), 1))
        return r;

    agente.frm.reset();
    delete dc;
    dc = nullptr;
    return 0;
}
