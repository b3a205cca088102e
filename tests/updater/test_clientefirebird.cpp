/*
 * Checks garanteClienteFirebird. The function takes a work folder and a source file, and places
 * the source's bytes in the work folder as gds32.dll. It copies them exactly when the file is
 * absent and leaves an existing gds32.dll untouched. It reports an error naming gds32.dll when the
 * folder refuses new files. Each test writes its source file with grava and reads the results back
 * with le.
 */
#include "core/clientefirebird.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::novarel;

namespace {
// Returns an empty array when the file cannot be opened, so a missing gds32.dll compares unequal
// to any non-empty expected content.
QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void grava(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(ClienteFirebird, WrittenByteForByteWhenMissing) {
    QTemporaryDir origem;
    QTemporaryDir trabalho;
    QByteArray biblioteca;
    // 70000 bytes, more than 65536, and every byte value appears: i*31 mod 256 gives 0, 31, 62 and
    // so on, and i=9 gives 279-256=23.
    for (int i = 0; i < 70000; ++i)
        biblioteca.append(static_cast<char>(i * 31 % 256));
    grava(origem.filePath(QStringLiteral("cliente")), biblioteca);
    QString erro;
    ASSERT_TRUE(
        garanteClienteFirebird(trabalho.path(), origem.filePath(QStringLiteral("cliente")), &erro))
        << erro.toStdString();
    EXPECT_EQ(le(trabalho.filePath(QStringLiteral("gds32.dll"))), biblioteca);
    // Afterwards the work folder must hold gds32.dll and nothing else, with no temporary or
    // leftover file beside it.
    EXPECT_EQ(QDir(trabalho.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("gds32.dll")});
}

TEST(ClienteFirebird, AnExistingFileIsNeverReplaced) {
    QTemporaryDir origem;
    QTemporaryDir trabalho;
    grava(origem.filePath(QStringLiteral("cliente")), QByteArrayLiteral("nova"));
    grava(trabalho.filePath(QStringLiteral("gds32.dll")), QByteArrayLiteral("antiga"));
    QString erro;
    EXPECT_TRUE(
        garanteClienteFirebird(trabalho.path(), origem.filePath(QStringLiteral("cliente")), &erro));
    EXPECT_EQ(le(trabalho.filePath(QStringLiteral("gds32.dll"))), QByteArrayLiteral("antiga"));
}

TEST(ClienteFirebird, AFolderThatTakesNoFilesIsAnError) {
    QTemporaryDir origem;
    grava(origem.filePath(QStringLiteral("cliente")), QByteArrayLiteral("x"));
    QString erro;
    // Not even root can create files in /proc.
    EXPECT_FALSE(garanteClienteFirebird(QStringLiteral("/proc"),
                                        origem.filePath(QStringLiteral("cliente")), &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("gds32.dll"))) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/gds32.dll")));
}
