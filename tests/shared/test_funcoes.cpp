/*
 * Tests the shared helpers: the day-stamped CriptoModulo cipher, DecifraConfig, the check for
 * tavik.ini at the root of the drive named by TAVIK_DRIVE, the dialog layer, and pruning of old
 * logs. The dialog layer answers from a queue of preset answers first, then from a pluggable
 * presenter, then with the default button, and it records every text it is given. The tests that
 * touch the environment or the dialog history restore or clear that shared state at the end, so
 * test order does not matter.
 */
#include "dialogos.h"
#include "funcoes.h"
#include "pastalog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik;

namespace {

// One fixed key for every CriptoModulo test; a second key that differs only in its last byte
// proves that the key is checked.
const QByteArray chave = QByteArrayLiteral("abcdef");

// A token made in mode "C" for one day of the month must read back in mode "D" only with the same
// key and the same day.
TEST(CriptoModulo, TokenReadsBackOnlyOnTheSameDayOfTheMonth) {
    const QString token =
        CriptoModulo(QStringLiteral("  Frente de Caixa "), QStringLiteral("C"), chave, 5);
    ASSERT_FALSE(token.isEmpty());
    // "05" + the trimmed value, two hex digits a byte, upper case.
    EXPECT_EQ(token.size(), 2 * (2 + 15));
    EXPECT_EQ(token, token.toUpper());

    EXPECT_EQ(CriptoModulo(token, QStringLiteral("D"), chave, 5),
              QStringLiteral("Frente de Caixa"));
    // Spaces around a token are trimmed before deciphering, as the value's own spaces are trimmed
    // before enciphering.
    EXPECT_EQ(CriptoModulo(QStringLiteral(" ") + token + QStringLiteral(" "), QStringLiteral("D"),
                           chave, 5),
              QStringLiteral("Frente de Caixa"));
    // Hex case is ignored, and a mode other than "C" deciphers, so "x" acts like "D".
    EXPECT_EQ(CriptoModulo(token.toLower(), QStringLiteral("x"), chave, 5),
              QStringLiteral("Frente de Caixa"));
    // A token stamped for day 5 gives an empty result on day 6, and also with a key that differs
    // in one byte.
    EXPECT_TRUE(CriptoModulo(token, QStringLiteral("D"), chave, 6).isEmpty());
    EXPECT_TRUE(CriptoModulo(token, QStringLiteral("D"), QByteArrayLiteral("abcdeg"), 5).isEmpty());
    // Lower-case "c" is not the enciphering mode.
    EXPECT_NE(CriptoModulo(QStringLiteral("PDV"), QStringLiteral("c"), chave, 5),
              CriptoModulo(QStringLiteral("PDV"), QStringLiteral("C"), chave, 5));
}

TEST(CriptoModulo, DayStampIsTwoDigitsWide) {
    // Day 1 and day 10 must not be confused by a one-digit stamp.
    const QString token = CriptoModulo(QStringLiteral("0X"), QStringLiteral("C"), chave, 1);
    EXPECT_EQ(CriptoModulo(token, QStringLiteral("D"), chave, 1), QStringLiteral("0X"));
    // With a one-digit stamp, day 1 plus "0X" would be "10X", which day 10 would read as its own
    // stamp followed by "X". The two-digit "01" prevents that.
    EXPECT_TRUE(CriptoModulo(token, QStringLiteral("D"), chave, 10).isEmpty());
}

// Both modes reject a null value, a whitespace-only value and an empty key, and return an empty
// string.
TEST(CriptoModulo, BlankValuesAndAMissingKeyGiveNothing) {
    for (const QString& modo : {QStringLiteral("C"), QStringLiteral("D")}) {
        EXPECT_TRUE(CriptoModulo(QString(), modo, chave, 5).isEmpty());
        EXPECT_TRUE(CriptoModulo(QStringLiteral(" \t "), modo, chave, 5).isEmpty());
        EXPECT_TRUE(CriptoModulo(QStringLiteral("PDV"), modo, QByteArray(), 5).isEmpty());
    }
}

TEST(DecifraConfig, ReadsTheInstallationCipher) {
    // Enciphered by hand from the mask of key K31748562905637R: "SYSDBA"
    // reversed is "ABDSYS"; position i uses key byte (i mod 16)+1.
    //   i=1 'A'(41) ^ ('3'(33)+1)=34 -> 75;   i=2 'B'(42) ^ ('1'+2)=33 -> 71
    //   i=3 'D'(44) ^ ('7'+3)=3A -> 7E;       i=4 'S'(53) ^ ('4'+4)=38 -> 6B
    //   i=5 'Y'(59) ^ ('8'+5)=3D -> 64;       i=6 'S'(53) ^ ('5'+6)=3B -> 68
    EXPECT_EQ(DecifraConfig(QStringLiteral("75717E6B6468")), QStringLiteral("SYSDBA"));
    // Lower-case hex is accepted, and an empty input gives an empty output.
    EXPECT_EQ(DecifraConfig(QStringLiteral("75717e6b6468")), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(DecifraConfig(QString()).isEmpty());
}

// Only a file directly in the folder named by TAVIK_DRIVE counts; one inside the Tavik_Sistemas
// subfolder does not.
TEST(ExisteTavikIni, OnlyThePresenceAtTheDriveRootCounts) {
    QTemporaryDir drive;
    // The old value is saved and put back at the end, so later tests see the same environment.
    const QByteArray anterior = qgetenv("TAVIK_DRIVE");
    qputenv("TAVIK_DRIVE", QFile::encodeName(drive.path()));
    EXPECT_FALSE(ExisteTavikIni());
    QDir(drive.path()).mkpath(QStringLiteral("Tavik_Sistemas"));
    // The temporary QFile is opened for writing and closed when the statement ends, which leaves
    // an empty file. Its presence is all the check needs.
    QFile(drive.filePath(QStringLiteral("Tavik_Sistemas/tavik.ini"))).open(QIODevice::WriteOnly);
    EXPECT_FALSE(ExisteTavikIni());
    QFile(drive.filePath(QStringLiteral("tavik.ini"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(ExisteTavikIni());
    qputenv("TAVIK_DRIVE", anterior);
}

// Queued answers are used in the order they were queued, before any presenter runs.
TEST(Dialogos, QueuedAnswersComeFirstAndEveryTextIsRecorded) {
    dialogos::limpaHistorico();
    dialogos::defineProximaResposta(dialogos::mrYes);
    dialogos::defineProximaResposta(dialogos::mrNo);
    EXPECT_EQ(dialogos::mostra(dialogos::Tipo::Confirmacao, QStringLiteral("Um?")),
              dialogos::mrYes);
    EXPECT_EQ(dialogos::mostra(dialogos::Tipo::Confirmacao, QStringLiteral("Dois?")),
              dialogos::mrNo);
    EXPECT_FALSE(dialogos::haRespostaPendente());

    int mostrados = 0;
    // With the queue empty, the presenter answers instead. The counter proves it was called
    // exactly once.
    dialogos::defineApresentador([&](dialogos::Tipo, const QString&, const QString&) {
        ++mostrados;
        return dialogos::mrCancel;
    });
    EXPECT_EQ(dialogos::mostra(dialogos::Tipo::Informacao, QStringLiteral("Três")),
              dialogos::mrCancel);
    EXPECT_EQ(mostrados, 1);
    // An empty function removes the presenter, so the default-button path below is used.
    dialogos::defineApresentador({});

    // Without a window layer nothing blocks: the default button is taken.
    EXPECT_EQ(dialogos::mostra(dialogos::Tipo::Confirmacao, QStringLiteral("Quatro?")),
              dialogos::mrNo);
    // The history keeps every text in the order shown, whichever source answered it.
    EXPECT_EQ(dialogos::historico(),
              (QStringList{QStringLiteral("Um?"), QStringLiteral("Dois?"), QStringLiteral("Três"),
                           QStringLiteral("Quatro?")}));
    // Cleared so that this history does not leak into other tests.
    dialogos::limpaHistorico();
}

} // namespace

// removeLogsAntigos deletes only the log-named files (.txt and .log here) whose modification time
// is over thirty days old, and returns how many it deleted. Ages of 31 and 29 days sit one day on
// each side of the limit.
TEST(PastaDeLog, FilesOlderThanThirtyDaysGoOnlyTheLogs) {
    QTemporaryDir pasta;
    const QDateTime antigo = QDateTime::currentDateTime().addDays(-31);
    const QDateTime recente = QDateTime::currentDateTime().addDays(-29);
    const struct {
        const char* nome;
        QDateTime quando;
        bool fica;
    } casos[] = {{"13102026 101010.txt", antigo, false},
                 {"novarel-20261012.log", antigo, false},
                 {"novarel-20261114.log", recente, true},
                 {"leia-me.md", antigo, true}};
    for (const auto& c : casos) {
        QFile f(pasta.filePath(QString::fromLatin1(c.nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Written out first: data flushed at close would touch the time again.
        ASSERT_TRUE(f.flush());
        // Back-dating the modification time is what makes a file look old to the pruning code.
        ASSERT_TRUE(f.setFileTime(c.quando, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(removeLogsAntigos(pasta.path()), 2);
    for (const auto& c : casos)
        EXPECT_EQ(QFileInfo::exists(pasta.filePath(QString::fromLatin1(c.nome))), c.fica) << c.nome;
}
