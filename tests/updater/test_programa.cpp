// The program entry, run as the suite runs it.
#ifdef NOVAREL_EXECUTAVEL

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A missing or unreadable file gives an empty array, so comparing against it fails instead of
// stopping the test.
QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Execucao {
    // Stays -1 on a timeout or a crash, so neither can pass as exit code 0.
    int codigo = -1;
    QByteArray erros;
};

class ProgramaNovarel : public ::testing::Test {
protected:
    void SetUp() override {
        ambiente = QProcessEnvironment::systemEnvironment();
        // Offscreen, so the program starts without a display.
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A drive without config.ini: a start with a terminal stops at the
        // message about it and waits there.
        ambiente.insert(QStringLiteral("TAVIK_DRIVE"), drive.path());
    }

    // An ASSERT here returns only from this helper, so its caller carries on even when the start
    // failed.
    void inicia(QProcess& p, const QString& pasta, const QStringList& argumentos) {
        p.setProcessEnvironment(ambiente);
        p.setWorkingDirectory(pasta);
        p.start(QStringLiteral(NOVAREL_EXECUTAVEL), argumentos);
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    Execucao roda(const QString& pasta, const QStringList& argumentos = {}) {
        QProcess p;
        inicia(p, pasta, argumentos);
        Execucao e;
        // Allows 15 seconds. On a timeout the process is killed and reaped before the failure is
        // recorded.
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "Novarel did not end";
            return e;
        }
        e.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        e.erros = p.readAllStandardError();
        return e;
    }

    QTemporaryDir drive;
    QProcessEnvironment ambiente;
};

} // namespace

// Without a terminal argument, the program writes gds32.dll into its working folder, byte for byte
// the library built in, and exits with 0.
TEST_F(ProgramaNovarel, WithoutTerminalWritesTheClientLibraryAndEndsSilently) {
    QTemporaryDir trabalho;
    const Execucao e = roda(trabalho.path());
    EXPECT_EQ(e.codigo, 0) << e.erros.toStdString();
    const QByteArray escrita = le(trabalho.filePath(QStringLiteral("gds32.dll")));
    EXPECT_EQ(escrita.size(), le(QStringLiteral(NOVAREL_CLIENTE_EMBUTIDO)).size());
    EXPECT_TRUE(escrita == le(QStringLiteral(NOVAREL_CLIENTE_EMBUTIDO)));
}

// A gds32.dll already in the working folder is not overwritten, even with other content.
TEST_F(ProgramaNovarel, AnExistingClientLibraryIsKept) {
    QTemporaryDir trabalho;
    QFile antiga(trabalho.filePath(QStringLiteral("gds32.dll")));
    ASSERT_TRUE(antiga.open(QIODevice::WriteOnly));
    antiga.write("versao antiga");
    antiga.close();
    EXPECT_EQ(roda(trabalho.path()).codigo, 0);
    EXPECT_EQ(le(trabalho.filePath(QStringLiteral("gds32.dll"))),
              QByteArrayLiteral("versao antiga"));
}

TEST_F(ProgramaNovarel, AWorkingFolderThatTakesNoFilesStopsTheProgramAtAMessage) {
    // The message waits for the operator (the real box is answered in the
    // test that drives Novarel on a display); nothing else runs meanwhile.
    QProcess p;
    // The program cannot create gds32.dll in /proc, so it reports the failure on stderr.
    inicia(p, QStringLiteral("/proc"), {QStringLiteral("CAIXA01")});
    QByteArray erros;
    // Reads stderr for up to about 10 seconds until the library's name appears.
    for (int i = 0; i < 100 && !erros.contains("gds32.dll"); ++i) {
        p.waitForReadyRead(100);
        erros += p.readAllStandardError();
    }
    EXPECT_TRUE(erros.contains("gds32.dll")) << erros.toStdString();
    // Still running a second later, because it waits at the message.
    EXPECT_FALSE(p.waitForFinished(1000)) << "ended without showing the error";
    p.kill();
    p.waitForFinished();
}

TEST_F(ProgramaNovarel, ASecondStartEndsWhileTheFirstRuns) {
    QTemporaryDir trabalho;
    QProcess primeira;
    inicia(primeira, trabalho.path(), {QStringLiteral("CAIXA01")});
    // The first start holds the instance and waits at its message.
    EXPECT_FALSE(primeira.waitForFinished(2000));
    ASSERT_EQ(primeira.state(), QProcess::Running);

    // A second start, whether with another terminal or with none, exits with 0 while the first
    // keeps running.
    EXPECT_EQ(roda(trabalho.path(), {QStringLiteral("CAIXA02")}).codigo, 0);
    EXPECT_EQ(roda(trabalho.path()).codigo, 0);
    EXPECT_EQ(primeira.state(), QProcess::Running);
    primeira.kill();
    primeira.waitForFinished();
}

#endif
