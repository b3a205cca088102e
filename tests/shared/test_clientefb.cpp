// The run-time loading of the Firebird client library: which file is taken
// from where, and what a failure says.
#include "firebird/bibliotecadinamica.h"
#include "firebird/clientefb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::firebird;

namespace {

const QString naoExiste = QStringLiteral("libtavik-nao-existe.so.9");

TEST(ClienteFirebird, AFolderComesBeforeTheSystemSearchPath) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // A copy of the real client under the first name: found in the folder,
    // though the system has the library too.
    const QString copia = pasta.filePath(QStringLiteral("libfbclient.so.2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIK_FBCLIENT_REAL), copia));
    BibliotecaDinamica biblioteca({naoExiste, QStringLiteral("libfbclient.so.2")});
    ASSERT_TRUE(biblioteca.carrega({pasta.path()}));
    EXPECT_EQ(QDir::cleanPath(biblioteca.arquivo()), QDir::cleanPath(copia));
    EXPECT_NE(biblioteca.funcao("isc_attach_database"), nullptr);
    EXPECT_EQ(biblioteca.funcao("isc_nao_existe"), nullptr);
    // The earlier name in the same folder was looked for first.
    EXPECT_TRUE(
        biblioteca.tentativas().contains(QDir::toNativeSeparators(pasta.filePath(naoExiste))))
        << qPrintable(biblioteca.tentativas());
}

TEST(ClienteFirebird, AFailureSaysWhichFileWasLookedForWhere) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Present but no library: the loader's own reason must be given.
    const QString falsa = pasta.filePath(QStringLiteral("libfbclient-falsa.so"));
    QFile arquivo(falsa);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("isto não é uma biblioteca");
    arquivo.close();

    BibliotecaDinamica biblioteca({naoExiste, QStringLiteral("libfbclient-falsa.so")});
    EXPECT_FALSE(biblioteca.carrega({pasta.path()}));
    EXPECT_FALSE(biblioteca.carregada());
    EXPECT_EQ(biblioteca.funcao("isc_attach_database"), nullptr);
    const QStringList linhas = biblioteca.tentativas().split(QLatin1Char('\n'));
    ASSERT_EQ(linhas.size(), 4) << qPrintable(biblioteca.tentativas());
    EXPECT_EQ(linhas[0],
              QDir::toNativeSeparators(pasta.filePath(naoExiste)) + QStringLiteral(": não existe"));
    EXPECT_TRUE(linhas[1].startsWith(QDir::toNativeSeparators(falsa) + QStringLiteral(": ")));
    EXPECT_GT(linhas[1].size(), falsa.size() + 2);
    EXPECT_TRUE(
        linhas[2].startsWith(naoExiste + QStringLiteral(" no caminho de busca do sistema: ")));
    EXPECT_TRUE(linhas[3].startsWith(
        QStringLiteral("libfbclient-falsa.so no caminho de busca do sistema: ")));

    // Asking again does not repeat the report.
    EXPECT_FALSE(biblioteca.carrega({pasta.path()}));
    EXPECT_EQ(biblioteca.tentativas().split(QLatin1Char('\n')).size(), 4);
}

TEST(ClienteFirebird, TheProgramsClientComesFromTheSearchPathWhenNoFolderHasIt) {
    QTemporaryDir vazia;
    ASSERT_TRUE(vazia.isValid());
    QString erro;
    ASSERT_TRUE(carregaCliente({vazia.path()}, &erro)) << qPrintable(erro);
    EXPECT_FALSE(clienteCarregado().isEmpty());
    EXPECT_NE(funcaoDoCliente("isc_vax_integer"), nullptr);
    try {
        funcaoDoCliente("isc_nao_existe");
        FAIL() << "a missing function must raise";
    } catch (const ErroClienteFirebird& e) {
        EXPECT_NE(std::string(e.what()).find("isc_nao_existe"), std::string::npos) << e.what();
    }
}

} // namespace
