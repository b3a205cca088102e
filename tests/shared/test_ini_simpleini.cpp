// Why ArquivoIni exists: Debian's SimpleIni (libsimpleini-dev 4.19, CSimpleIniA,
// case-insensitive) was considered first. Each test below runs SimpleIni and
// ArquivoIni on the same bytes and shows where SimpleIni departs from the INI rules
// the system needs (the Windows profile-file behaviour).
// Every SimpleIni result asserted here was checked empirically against the
// installed library; the last test records where the two agree.

// SimpleIni's default converter on Linux (SI_CONVERT_GENERIC) includes
// "ConvertUTF.h", which Debian does not ship. CSimpleIniA never converts anyway,
// so no conversion is selected; the template code itself is in libsimpleini.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "ini/arquivoini.h"

#include "dados_teste.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

using namespace tavik;

namespace {

class SimpleIniVersusArquivoIni : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Loads the bytes into SimpleIni and writes them to the file of ArquivoIni.
    void carrega(const QByteArray& bytes) {
        ASSERT_EQ(m_simple.LoadData(bytes.constData(), size_t(bytes.size())), SI_OK);
        QFile f(caminho());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QString caminho() const { return QDir::toNativeSeparators(m_dir.filePath("t.ini")); }
    QByteArray arquivo() const {
        QFile f(caminho());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::string simple(const char* secao, const char* chave) const {
        return m_simple.GetValue(secao, chave, "<padrao>");
    }

    QTemporaryDir m_dir;
    // case-insensitive, not UTF-8, no multi-keys, no multi-line values
    CSimpleIniA m_simple{false, false, false};
};

const QByteArray kArquivo = teste::kIniRico;

} // namespace

// Windows strips a matching pair of quotes from a value; SimpleIni keeps them.
TEST_F(SimpleIniVersusArquivoIni, QuotedValuesKeepTheirQuotesInSimpleIni) {
    carrega("[S]\r\nk=\"a b\"\r\ns=' x '\r\nc=\"host=ftp;porta=21\"\r\n");
    EXPECT_EQ(simple("S", "k"), "\"a b\"");
    EXPECT_EQ(simple("S", "s"), "' x '");
    EXPECT_EQ(simple("S", "c"), "\"host=ftp;porta=21\"");

    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "k"), QStringLiteral("a b"));
    EXPECT_EQ(ini.leTexto("S", "s"), QStringLiteral(" x "));
    EXPECT_EQ(ini.leTexto("S", "c"), QStringLiteral("host=ftp;porta=21"));
}

// Windows returns the first of two equal keys; SimpleIni the last.
TEST_F(SimpleIniVersusArquivoIni, DuplicateKeyLastWinsInSimpleIni) {
    carrega("[S]\r\nk=primeiro\r\nK=segundo\r\n");
    EXPECT_EQ(simple("s", "k"), "segundo");

    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("s", "k"), QStringLiteral("primeiro"));
}

// Windows searches only the first section of a name and lists a repeated name
// again; SimpleIni merges the sections into one.
TEST_F(SimpleIniVersusArquivoIni, DuplicateSectionsAreMergedInSimpleIni) {
    carrega("[S]\r\nk=1\r\n[X]\r\n[s]\r\nk=3\r\nso2=y\r\n");
    EXPECT_EQ(simple("S", "so2"), "y");
    EXPECT_EQ(simple("S", "k"), "3");
    CSimpleIniA::TNamesDepend secoes;
    m_simple.GetAllSections(secoes);
    EXPECT_EQ(secoes.size(), 2u);

    // Even with multi-keys on (first value wins there), the sections stay merged.
    CSimpleIniA multi(false, true, false);
    const QByteArray b = "[S]\r\nk=1\r\n[X]\r\n[s]\r\nk=3\r\nso2=y\r\n";
    ASSERT_EQ(multi.LoadData(b.constData(), size_t(b.size())), SI_OK);
    EXPECT_STREQ(multi.GetValue("S", "k"), "1");
    EXPECT_STREQ(multi.GetValue("S", "so2", "<padrao>"), "y");

    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "so2", "<padrao>"), QStringLiteral("<padrao>"));
    EXPECT_EQ(ini.leTexto("S", "k"), QStringLiteral("1"));
    EXPECT_EQ(ini.secoes(), (QStringList{"S", "X", "s"}));
}

// Only ';' starts a comment for Windows; SimpleIni also drops '#' lines.
TEST_F(SimpleIniVersusArquivoIni, HashLinesAreCommentsInSimpleIni) {
    carrega("[S]\r\n#k=1\r\nb=2\r\n");
    EXPECT_EQ(simple("S", "#k"), "<padrao>");
    CSimpleIniA::TNamesDepend chaves;
    m_simple.GetAllKeys("S", chaves);
    EXPECT_EQ(chaves.size(), 1u);

    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "#k"), QStringLiteral("1"));
    EXPECT_EQ(ini.chaves("S"), (QStringList{"#k", "b"}));
}

// Integers may be hexadecimal after "$"; SimpleIni knows only "0x".
TEST_F(SimpleIniVersusArquivoIni, DollarHexIsNotAnIntegerInSimpleIni) {
    carrega("[N]\r\nh=$1F\r\nx=0x1F\r\n");
    EXPECT_EQ(m_simple.GetLongValue("N", "h", -999), -999);
    EXPECT_EQ(m_simple.GetLongValue("N", "x", -999), 31); // agrees on "0x"

    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leInteiro("N", "h", -999), 31);
    EXPECT_EQ(ini.leInteiro("N", "x", -999), 31);
}

// A Boolean is an integer (0 false, any other integer true; a word gives the
// default). SimpleIni looks at the first character instead.
TEST_F(SimpleIniVersusArquivoIni, BooleansAreWordsInSimpleIni) {
    carrega("[B]\r\nt=true\r\ny=yes\r\nm=-1\r\nd=2\r\nx=12abc\r\n");
    EXPECT_TRUE(m_simple.GetBoolValue("B", "t", false));  // needed: default
    EXPECT_TRUE(m_simple.GetBoolValue("B", "y", false));  // needed: default
    EXPECT_FALSE(m_simple.GetBoolValue("B", "m", false)); // needed: true
    EXPECT_FALSE(m_simple.GetBoolValue("B", "d", false)); // needed: true
    EXPECT_TRUE(m_simple.GetBoolValue("B", "x", false));  // needed: default

    ArquivoIni ini(caminho());
    EXPECT_FALSE(ini.leBooleano("B", "t", false));
    EXPECT_FALSE(ini.leBooleano("B", "y", false));
    EXPECT_TRUE(ini.leBooleano("B", "m", false));
    EXPECT_TRUE(ini.leBooleano("B", "d", false));
    EXPECT_FALSE(ini.leBooleano("B", "x", false));
}

// Windows compares names without regard to case for accented letters too
// ("SEÇÃO" is "seção"); SimpleIni folds ASCII letters only.
TEST_F(SimpleIniVersusArquivoIni, CaseFoldingIsAsciiOnlyInSimpleIni) {
    carrega("[SE\xC7\xC3O]\r\nk=v\r\n");
    EXPECT_EQ(simple("se\xE7\xE3o", "k"), "<padrao>");
    EXPECT_EQ(simple("SE\xC7\xC3O", "K"), "v");

    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto(QString::fromUtf16(u"seção"), "k"), QStringLiteral("v"));
}

// Writing a key must leave every other byte of the file as it was. SimpleIni
// regenerates the whole file: line endings become its own ("\n" on Linux), blank
// lines are inserted, spacing around "=" is rewritten.
TEST_F(SimpleIniVersusArquivoIni, SimpleIniSaveRewritesTheWholeFile) {
    carrega(kArquivo);

    // Even without any change the output differs from the input.
    std::string semMudanca;
    ASSERT_EQ(m_simple.Save(semMudanca), SI_OK);
    EXPECT_NE(semMudanca, kArquivo.toStdString());

    ASSERT_GE(m_simple.SetValue("SECAO", "salvarlog", "0"), 0);
    std::string saida;
    ASSERT_EQ(m_simple.Save(saida), SI_OK);

    QByteArray esperado = kArquivo;
    esperado.replace("salvarlog = 1\r\n", "salvarlog=0\r\n");

    EXPECT_NE(saida, esperado.toStdString());
    EXPECT_EQ(saida.find('\r'), std::string::npos); // CRLF lost
    EXPECT_NE(saida.find("\npathpacotes = C:\\Tavik_Sistemas\\Pacotes\n"),
              std::string::npos);                                       // spacing rewritten
    EXPECT_NE(saida.find("; Tranzel\n\n\n[SECAO]"), std::string::npos); // blank line added
    EXPECT_NE(saida.find("\nsalvarlog = 0\n"), std::string::npos);

    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("SECAO", "salvarlog", "0"));
    EXPECT_EQ(arquivo(), esperado);
}

// Where SimpleIni already behaves as needed (so these are not reasons).
TEST_F(SimpleIniVersusArquivoIni, WhereTheyAgree) {
    carrega("[Secao]\r\n  Chave  =   valor com ; ponto e virgula   \r\n;c=1\r\nsemigual\r\n"
            "[Z]\r\n[A]\r\n");
    ArquivoIni ini(caminho());

    // trimmed values, ASCII case-insensitive names, ';' inside a value is text
    EXPECT_EQ(simple("SECAO", "chave"), "valor com ; ponto e virgula");
    EXPECT_EQ(ini.leTexto("SECAO", "chave"), QStringLiteral("valor com ; ponto e virgula"));
    // ';' lines are comments, lines without '=' are not keys
    EXPECT_EQ(simple("Secao", ";c"), "<padrao>");
    EXPECT_EQ(simple("Secao", "semigual"), "<padrao>");
    EXPECT_EQ(ini.leTexto("Secao", ";c", "<padrao>"), QStringLiteral("<padrao>"));
    EXPECT_EQ(ini.leTexto("Secao", "semigual", "<padrao>"), QStringLiteral("<padrao>"));

    // File order of sections: SimpleIni gives it after sorting by load order.
    CSimpleIniA::TNamesDepend secoes;
    m_simple.GetAllSections(secoes);
    secoes.sort(CSimpleIniA::Entry::LoadOrder());
    std::string ordem;
    for (const auto& s : secoes)
        ordem += std::string(s.pItem) + ",";
    EXPECT_EQ(ordem, "Secao,Z,A,");
    EXPECT_EQ(ini.secoes(), (QStringList{"Secao", "Z", "A"}));
}
