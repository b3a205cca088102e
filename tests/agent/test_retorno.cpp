/*
 * Exercises the return-file writer: caminhoRetorno builds the file's path, GravaRetorno writes one
 * section per entry with its status and an optional reason, and SecaoRetorno picks a section for
 * names an INI section cannot hold. Files are compared byte for byte, so CRLF line ends, section
 * order and the single-byte encoding all count. Each test works in its own QTemporaryDir, and
 * restos checks that no temporary or partial file is left beside the target, whether the write
 * succeeds or fails.
 */
#include "apoio_agente.h"

#include "erro.h"
#include "retorno.h"

#include "ini/arquivoini.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::agente;
using tavik::teste::gravaArquivo;
using tavik::teste::leArquivo;

namespace {

// Builds the table in the given order, one RegistroArquivo per pair with only its key and status
// set; mensagem stays empty unless a test sets it afterwards.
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

// Lists the folder's files, hidden ones included, sorted by name. Folders are left out, so a
// directory made to block a write never shows here.
QStringList restos(const QTemporaryDir& pasta) {
    return QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The separator follows the folder's own style: a backslash after a backslashed folder and a slash
// after a slashed one. A trailing separator is kept, hence the doubled backslash in the second
// case.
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
    // The third key shows that blanks around a key are trimmed from its section name; the bar and
    // spaces inside the second key are kept as written.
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
    // Caixa already exists with ERROR. It is updated in place and keeps its position before Novo,
    // and Antigo, which is absent from this table, is left alone.
    GravaRetorno(alvo, entradas({{"Caixa", "OK"}, {"Novo", "ERROR"}}));
    EXPECT_EQ(leArquivo(alvo), QByteArray("[Antigo]\r\nstatus=OK\r\n[Caixa]\r\nstatus=OK\r\n"
                                          "[Novo]\r\nstatus=ERROR\r\n"));
    EXPECT_EQ(restos(pasta), QStringList{QStringLiteral("RETORNOp.ini")});
}

TEST(Retorno, NoEntriesWritesNoFile) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    // An empty table makes no file at all, not even an empty one.
    GravaRetorno(alvo, {});
    EXPECT_TRUE(restos(pasta).isEmpty());
}

namespace {

// Makes the next write of alvo fail: a folder stands where the file is made.
void bloqueiaEscrita(const QString& alvo) {
    // The folder must carry exactly the partial file's name: the target, a dot, this process's id
    // and '.parcial'.
    ASSERT_TRUE(QDir().mkpath(
        alvo + QStringLiteral(".%1.parcial").arg(QCoreApplication::applicationPid())));
}

} // namespace

TEST(Retorno, AFailedWriteLeavesTheEarlierFileAndNoPartialFile) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    const QByteArray antes("[Antigo]\r\nstatus=OK\r\n");
    gravaArquivo(alvo, antes);
    bloqueiaEscrita(alvo);
    // The failure comes out as ErroAgente rather than being swallowed, so the caller learns that
    // no return file was written.
    EXPECT_THROW(GravaRetorno(alvo, entradas({{"Caixa", "OK"}, {"Outro", "OK"}})), ErroAgente);
    EXPECT_EQ(leArquivo(alvo), antes);
    EXPECT_EQ(restos(pasta), QStringList{QStringLiteral("RETORNOp.ini")});
}

TEST(Retorno, AFailedWriteOfANewFileLeavesNothing) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    bloqueiaEscrita(alvo);
    EXPECT_THROW(GravaRetorno(alvo, entradas({{"Caixa", "OK"}, {"Outro", "OK"}})), ErroAgente);
    // restos leaves out the blocking folder, so an empty list means the failed write made no file
    // of its own.
    EXPECT_TRUE(restos(pasta).isEmpty());
}

// One entry whose name cannot be a section no longer costs every status:
// each goes under a readable replacement, the others as they are.
TEST(Retorno, NamesThatCannotBeSectionsGoUnderAReplacement) {
    struct Caso {
        const char* chave;
        const char* secao;
    };
    // Positions count from 1 in table order. The empty key is the first entry and becomes
    // arquivo1, and the blank one is the second and becomes arquivo2. ']' becomes '_', and a line
    // break is replaced the same way.
    const Caso casos[] = {{"", "arquivo1"}, {"   ", "arquivo2"}, {"]", "_"},         {"a]b", "a_b"},
                          {"x\ny", "x_y"},  {"arq1", "arq1"},    {"Caixa", "Caixa"}, {"] ", "__2"}};
    TabelaArquivos tabela;
    for (const Caso& c : casos) {
        RegistroArquivo r;
        r.defineChave(QString::fromUtf8(c.chave));
        r.defineStatus(QStringLiteral("OK"));
        tabela.push_back(r);
    }
    // "] " gives "_", which the third entry took: "__2".
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    const QList<SecaoTrocada> trocadas = GravaRetorno(alvo, tabela);
    tavik::ArquivoIni ini(alvo);
    QStringList esperadas;
    for (const Caso& c : casos)
        esperadas << QString::fromUtf8(c.secao);
    // secoes() lists sections in file order, so this also checks that replaced names keep their
    // entries' positions.
    EXPECT_EQ(ini.secoes(), esperadas) << ini.secoes().join(QLatin1Char('|')).toStdString();
    for (const QString& secao : esperadas)
        EXPECT_EQ(ini.leTexto(secao, QStringLiteral("status")), QStringLiteral("OK"))
            << secao.toStdString();
    // Six keys needed a new name: the empty key, the blank key, ']', 'a]b', 'x\ny' and '] '. arq1
    // and Caixa pass unchanged and are not reported, so index 3 is the fourth replaced key, 'a]b'.
    ASSERT_EQ(trocadas.size(), 6);
    EXPECT_EQ(trocadas[3].chave, QStringLiteral("a]b"));
    EXPECT_EQ(trocadas[3].secao, QStringLiteral("a_b"));
}

TEST(Retorno, AReplacementGivesWayToSectionsOfAnEarlierFile) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
    gravaArquivo(alvo, "[arquivo1]\r\nstatus=ERROR\r\n");
    // The empty key at position 1 would become arquivo1, but the earlier file already holds that
    // section with ERROR. The new entry takes arquivo1_2 instead of overwriting it.
    GravaRetorno(alvo, entradas({{"", "OK"}}));
    EXPECT_EQ(leArquivo(alvo),
              QByteArray("[arquivo1]\r\nstatus=ERROR\r\n[arquivo1_2]\r\nstatus=OK\r\n"));
}

TEST(Retorno, ReplacementNames) {
    const QStringList tomadas{QStringLiteral("_"), QStringLiteral("arquivo3")};
    // Taken names are matched without regard to case here; SecaoRetorno asks this lambda about
    // each candidate it tries.
    auto ocupado = [&](const QString& nome) { return tomadas.contains(nome, Qt::CaseInsensitive); };
    struct Caso {
        const char* chave;
        int posicao;
        const char* secao;
    };
    // A key that needs no replacement comes back untouched, blanks included. A key that does need
    // one is trimmed first, so ']' and '] ' both give '_', which is taken, and then '__2'. ' \t'
    // at position 3 gives arquivo3, which is taken, then arquivo3_2. Each of the two characters of
    // the line end in 'a\r\nb' becomes its own '_'.
    for (const Caso& c :
         {Caso{"Caixa", 1, "Caixa"}, Caso{" com brancos ", 1, " com brancos "},
          Caso{"", 2, "arquivo2"}, Caso{" \t", 3, "arquivo3_2"}, Caso{"]", 1, "__2"},
          Caso{"] ", 1, "__2"}, Caso{"a]b", 1, "a_b"}, Caso{"a\r\nb", 1, "a__b"}})
        EXPECT_EQ(SecaoRetorno(QString::fromUtf8(c.chave), c.posicao, ocupado),
                  QString::fromUtf8(c.secao))
            << c.chave;
}

// A run repeated after a kill finds its own earlier answer in the return
// file: an entry that now has no reason must not keep the old one.
TEST(Retorno, AnEntryWithoutAReasonLeavesNoReasonOfAnEarlierRun) {
    struct Caso {
        const char* status;
        const char* mensagem;
        const char* caixa; // the section [Caixa] afterwards
    };
    const Caso casos[] = {
        {"OK", "", "[Caixa]\r\nstatus=OK\r\n"},
        {"OK", "ignorada", "[Caixa]\r\nstatus=OK\r\n"},
        {"ERROR", "", "[Caixa]\r\nstatus=ERROR\r\n"},
        {"ERROR", "nova", "[Caixa]\r\nstatus=ERROR\r\nmensagem=nova\r\n"},
    };
    // Each case starts from the same earlier file, where Caixa has a stale reason and Outro has
    // one that must survive.
    for (const Caso& c : casos) {
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
        gravaArquivo(alvo, "[Caixa]\r\nstatus=ERROR\r\nmensagem=velha\r\n"
                           "[Outro]\r\nstatus=ERROR\r\nmensagem=fica\r\n");
        TabelaArquivos tabela = entradas({{"Caixa", c.status}});
        // A mensagem line is written only beside ERROR and only when the reason is non-empty.
        // Every other combination drops Caixa's old mensagem line.
        tabela[0].mensagem = QString::fromUtf8(c.mensagem);
        GravaRetorno(alvo, tabela);
        EXPECT_EQ(leArquivo(alvo).toStdString(),
                  std::string(c.caixa) + "[Outro]\r\nstatus=ERROR\r\nmensagem=fica\r\n")
            << c.status << " " << c.mensagem;
    }
}

// A reason is whatever the failure said: it goes in as a value that reads
// back as written, and never costs the return file.
TEST(Retorno, AReasonGoesInAsItReadsBack) {
    struct Caso {
        const char16_t* mensagem;
        const char* linha; // what follows "status=ERROR\r\n"
    };
    // Surrounding blanks and the line end are trimmed, an inner line break becomes a space,
    // enclosing quotes are removed, and a reason left empty writes no line at all. The file is
    // single-byte: an accented letter becomes one byte, and a character the encoding cannot hold
    // becomes '?'.
    const Caso casos[] = {
        {u"Falhou\r\n", "mensagem=Falhou\r\n"},
        {u" a\nb ", "mensagem=a b\r\n"},
        {u"'Permiss\u00e3o negada'", "mensagem=Permiss\xe3o negada\r\n"},
        {u"\"\"", ""},
        {u"\u4e2d \u20ac", "mensagem=? \x80\r\n"},
    };
    for (const Caso& c : casos) {
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(QStringLiteral("RETORNOp.ini"));
        TabelaArquivos tabela = entradas({{"Caixa", "ERROR"}});
        tabela[0].mensagem = QString::fromUtf16(c.mensagem);
        EXPECT_NO_THROW(GravaRetorno(alvo, tabela)) << tabela[0].mensagem.toStdString();
        EXPECT_EQ(leArquivo(alvo).toStdString(),
                  std::string("[Caixa]\r\nstatus=ERROR\r\n") + c.linha)
            << tabela[0].mensagem.toStdString();
    }
}
