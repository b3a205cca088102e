/*
 * Tests the platform layer: how Windows-style system paths map below the drive root given by
 * TAVIK_DRIVE, how folders and names are split and joined, running a command line and waiting for
 * its exit code, starting a process without waiting, fixing the internet state, and the
 * single-instance guard. DriveTemporario sets the variable per case and puts back what was there
 * before, so no case leaks a root into the next case or into later tests.
 */
#include "platform/instanciaunica.h"
#include "platform/plataforma.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavik::plataforma;

namespace {

// Sets TAVIK_DRIVE for the life of the object.
class DriveTemporario {
public:
    // anterior keeps the value from before the change; a null raiz unsets the variable so the case
    // with no drive root can be tested.
    explicit DriveTemporario(const QByteArray& raiz) : anterior(qgetenv("TAVIK_DRIVE")) {
        if (raiz.isNull())
            qunsetenv("TAVIK_DRIVE");
        else
            qputenv("TAVIK_DRIVE", raiz);
    }
    // A null anterior means the variable was unset, so it is unset again rather than left set to
    // an empty value.
    ~DriveTemporario() {
        if (anterior.isNull())
            qunsetenv("TAVIK_DRIVE");
        else
            qputenv("TAVIK_DRIVE", anterior);
    }

private:
    QByteArray anterior;
};

TEST(Plataforma, SystemPathsLandBelowTheDriveRoot) {
    struct Caso {
        QByteArray raiz;
        QString sistema;
        QString nativo;
    };
    // A trailing slash on the root is not doubled, and drive letters of either case are dropped.
    // "C:relativo" still lands below the root, while a POSIX absolute path passes unchanged. A
    // relative backslash path only swaps separators. With no root, or root "/", the path starts at
    // "/": "/srv/drive/" plus "\Tavik_Sistemas\config.ini" gives
    // "/srv/drive/Tavik_Sistemas/config.ini", with one slash between them.
    const Caso casos[] = {
        {"/srv/drive", "\\Tavik_Sistemas\\config.ini", "/srv/drive/Tavik_Sistemas/config.ini"},
        {"/srv/drive/", "\\Tavik_Sistemas\\config.ini", "/srv/drive/Tavik_Sistemas/config.ini"},
        {"/srv/drive", "C:\\Tavik_Sistemas\\Sistemas\\", "/srv/drive/Tavik_Sistemas/Sistemas/"},
        {"/srv/drive", "d:\\x", "/srv/drive/x"},
        {"/srv/drive", "C:relativo", "/srv/drive/relativo"},
        {"/srv/drive", "/var/lib/x.fdb", "/var/lib/x.fdb"},
        {"/srv/drive", "LOG\\a.txt", "LOG/a.txt"},
        {"/srv/drive", "\\tavik.ini", "/srv/drive/tavik.ini"},
        {QByteArray(), "\\Tavik_Sistemas\\config.ini", "/Tavik_Sistemas/config.ini"},
        {"/", "\\tavik.ini", "/tavik.ini"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.sistema.toStdString());
        // Built inside the loop so each case sets its own root and the destructor restores the
        // variable before the next case.
        DriveTemporario drive(caso.raiz);
        EXPECT_EQ(caminhoLocal(caso.sistema), caso.nativo);
    }
}

TEST(Plataforma, PosixFilesHaveNoDriveAndFoldersKeepTheirSeparator) {
    EXPECT_EQ(driveDe(QStringLiteral("/opt/tavik/Novarel")), QString());
    // Even a path with a drive letter yields no drive here.
    EXPECT_EQ(driveDe(QStringLiteral("C:\\x")), QString());
    // The folder keeps its trailing separator in the path's own form; a bare name with no
    // separator yields an empty folder.
    EXPECT_EQ(pastaDe(QStringLiteral("C:\\Tavik\\Tools\\Tranzel.exe")),
              QStringLiteral("C:\\Tavik\\Tools\\"));
    EXPECT_EQ(pastaDe(QStringLiteral("/opt/tavik/Novarel")), QStringLiteral("/opt/tavik/"));
    EXPECT_EQ(pastaDe(QStringLiteral("Novarel")), QString());
}

TEST(Plataforma, ANameJoinsAFolderInTheFoldersOwnForm) {
    const struct {
        const char* pasta;
        const char* esperado;
    } casos[] = {
        {"/opt/tavik/Novarel/DBBackup", "/opt/tavik/Novarel/DBBackup/x.gbk"},
        {"/opt/tavik/Novarel/", "/opt/tavik/Novarel/x.gbk"},
        {"D:\\Apps\\DBBackup", "D:\\Apps\\DBBackup\\x.gbk"},
        {"\\Tavik_Sistemas\\Retorno\\", "\\Tavik_Sistemas\\Retorno\\x.gbk"},
        {"", "\\x.gbk"},
    };
    // The separator added is the folder's own, and only when it does not already end with one; an
    // empty folder gets a backslash.
    for (const auto& c : casos)
        EXPECT_EQ(juntaCaminho(QString::fromUtf8(c.pasta), QStringLiteral("x.gbk")),
                  QString::fromUtf8(c.esperado))
            << c.pasta;
}

TEST(Plataforma, WaitsForTheExitCodeOfACommandLine) {
    QTemporaryDir pasta;
    const QString marca = pasta.filePath(QStringLiteral("feito com espaço"));
    // The program is quoted and the marker path has a space, so the line must be split by its
    // double quotes; the marker proves the shell ran, and "exit 3" must come back as 3.
    const auto codigo =
        executaEEspera(QStringLiteral("\"/bin/sh\" -c \"touch '%1'; exit 3\"").arg(marca));
    ASSERT_TRUE(codigo.has_value());
    EXPECT_EQ(*codigo, 3);
    EXPECT_TRUE(QFile::exists(marca));

    EXPECT_EQ(executaEEspera(QStringLiteral("\"/bin/true\"")), std::optional<int>(0));
    // A program that does not exist, or an empty line, gives no value at all rather than an exit
    // code.
    EXPECT_FALSE(executaEEspera(QStringLiteral("\"/nao/existe/programa\" -N x")).has_value());
    EXPECT_FALSE(executaEEspera(QString()).has_value());
}

TEST(Plataforma, StartsDetachedWithoutWaiting) {
    QTemporaryDir pasta;
    const QString marca = pasta.filePath(QStringLiteral("iniciado"));
    EXPECT_TRUE(
        iniciaDesanexado(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("sleep 0.2; touch \"$0\""), marca}));
    // The child sleeps 0.2 s before touching the marker, so its absence right after the call shows
    // the call did not wait.
    EXPECT_FALSE(QFile::exists(marca));
    QDeadlineTimer prazo(5000);
    while (!QFile::exists(marca) && !prazo.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marca));
    EXPECT_FALSE(iniciaDesanexado(QStringLiteral("/nao/existe/Tranzel"), {}));
}

TEST(Plataforma, InternetStateCanBeFixedForTests) {
    defineInternetParaTeste(false);
    EXPECT_FALSE(temInternet());
    defineInternetParaTeste(true);
    EXPECT_TRUE(temInternet());
    // Resets the override so later tests see the real state.
    defineInternetParaTeste(std::nullopt);
}

TEST(Plataforma, SecondInstanceEndsAndAsksTheFirstToComeForward) {
    // The pid in the name keeps concurrent runs of the test program from sharing one instance.
    const QString nome = QStringLiteral("TesteInstancia%1").arg(QCoreApplication::applicationPid());
    InstanciaUnica primeira;
    int pedidos = 0;
    QObject::connect(&primeira, &InstanciaUnica::ativacaoPedida, [&] { ++pedidos; });
    ASSERT_TRUE(primeira.primeira(nome, QStringLiteral("Titulo")));

    InstanciaUnica segunda;
    EXPECT_FALSE(segunda.primeira(nome, QStringLiteral("Titulo")));
    QDeadlineTimer prazo(5000);
    // The request reaches the first instance through the event loop, so events are pumped until it
    // arrives or 5 s pass; exactly one is expected.
    while (pedidos == 0 && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(pedidos, 1);

    // Another name is its own first instance.
    InstanciaUnica outra;
    EXPECT_TRUE(outra.primeira(nome + QStringLiteral("B"), QStringLiteral("Titulo")));
}

} // namespace
