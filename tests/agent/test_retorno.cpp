#include "apoio_agente.h"

#include "erro.h"
#include "retorno.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::agente;
using tavik::teste::gravaArquivo;
using tavik::teste::leArquivo;

namespace {

TabelaArquivos entradas(std::initializer_list<std::pair<const char*, const char*>> lista) {
    TabelaArquivos t;
    for (const auto& [chave, status] : lista) {
        RegistroArquivo r;
        r.defineChave(QString::fromUtf8(chave));
        r.defineStatus(QString::fromUtf8(status));
        t.push_back(r);
    }
    return t;
}

QStringList restos(const QTemporaryDir& pasta) {
    return QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(Retorno, PathAppendsRetornoToTheFolderAsGiven) {
    EXPECT_EQ(caminhoRetorno(QStringLiteral("C:\\Ret"), QStringLiteral("updatedownload")),
              QStringLiteral("C:\\Ret\\RETORNOupdatedownload.ini"));
    EXPECT_EQ(caminhoRetorno(QStringLiteral("C:\\Ret\\"), QStringLiteral("x")),
              QStringLiteral("C:\\Ret\\\\RETORNOx.ini"));
    EXPECT_EQ(caminhoRetorno(QStringLiteral("/srv/ret"), QStringLiteral("x")),
              QStringLiteral("/srv/ret/RETORNOx.ini"));
}

TEST(Retorno, WritesOneStatusPerEntryInPackageOrder) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    GravaRetorno(
        alvo,
        entradas({{"Caixa", "OK"}, {"SQL | DATABASE Firebird", "ERROR"}, {" com brancos ", "OK"}}));
    EXPECT_EQ(leArquivo(alvo), QByteArray("[Caixa]\r\nstatus=OK\r\n"
                                          "[SQL | DATABASE Firebird]\r\nstatus=ERROR\r\n"
                                          "[com brancos]\r\nstatus=OK\r\n"));
    EXPECT_EQ(restos(pasta), QStringList{QStringLiteral("RETORNOp.ini")});
}

TEST(Retorno, MergesWithAnEarlierReturnFileOfTheSameName) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    gravaArquivo(alvo, "[Antigo]\r\nstatus=OK\r\n[Caixa]\r\nstatus=ERROR\r\n");
    GravaRetorno(alvo, entradas({{"Caixa", "OK"}, {"Novo", "ERROR"}}));
    EXPECT_EQ(leArquivo(alvo), QByteArray("[Antigo]\r\nstatus=OK\r\n[Caixa]\r\nstatus=OK\r\n"
                                          "[Novo]\r\nstatus=ERROR\r\n"));
    EXPECT_EQ(restos(pasta), QStringList{QStringLiteral("RETORNOp.ini")});
}

TEST(Retorno, NoEntriesWritesNoFile) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    GravaRetorno(alvo, {});
    EXPECT_TRUE(restos(pasta).isEmpty());
}

TEST(Retorno, AFailedWriteLeavesTheEarlierFileAndNoPartialFile) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    const QByteArray antes("[Antigo]\r\nstatus=OK\r\n");
    gravaArquivo(alvo, antes);
    // A section name that an INI file cannot hold makes the write fail half
    // way through, after the first entry.
    EXPECT_THROW(GravaRetorno(alvo, entradas({{"Caixa", "OK"}, {"a]b", "OK"}})), ErroAgente);
    EXPECT_EQ(leArquivo(alvo), antes);
    EXPECT_EQ(restos(pasta), QStringList{QStringLiteral("RETORNOp.ini")});
}

TEST(Retorno, AFailedWriteOfANewFileLeavesNothing) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    EXPECT_THROW(GravaRetorno(alvo, entradas({{"Caixa", "OK"}, {"a]b", "OK"}})), ErroAgente);
    EXPECT_TRUE(restos(pasta).isEmpty());
}
