// ArquivoIni: the INI (Windows profile file) rules the system's files follow.
#include "ini/arquivoini.h"

#include "dados_teste.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavik;

namespace {

// Gives each test its own temporary folder, with helpers to write raw bytes, read them back and
// list the folder.
class Ini : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Native separators, so ArquivoIni gets paths written as they are on Windows.
    QString caminho(const QString& nome = QStringLiteral("teste.ini")) const {
        return QDir::toNativeSeparators(m_dir.filePath(nome));
    }
    // Writes the bytes exactly as given, with no encoding or line-ending change, so tests control
    // CR/LF and Windows-1252 bytes.
    void grava(const QByteArray& bytes, const QString& nome = QStringLiteral("teste.ini")) const {
        QFile f(caminho(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The "<missing>" result makes a file that was never created fail visibly, instead of
    // comparing equal to empty content.
    QByteArray le(const QString& nome = QStringLiteral("teste.ini")) const {
        QFile f(caminho(nome));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }
    // Hidden and system files are listed too, so a leftover temporary file shows up whatever its
    // attributes.
    QStringList arquivosDaPasta() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_dir;
};

// The shared sample file. The tests below show that it holds the sections SECAO and Outra, comment
// and blank lines, a padded key line and a Windows-1252 value.
const QByteArray kRico = teste::kIniRico;

} // namespace

// ---------------------------------------------------------------- reading

TEST_F(Ini, ReadsTrimmedValuesCaseInsensitively) {
    grava(kRico);
    ArquivoIni ini(caminho());
    // Section and key names compare without regard to case, and values lose the spaces around
    // them.
    EXPECT_EQ(ini.leTexto("SECAO", "pathpacotes"), QStringLiteral("C:\\Tavik_Sistemas\\Pacotes"));
    EXPECT_EQ(ini.leTexto("secao", "PATHPACOTES"), QStringLiteral("C:\\Tavik_Sistemas\\Pacotes"));
    EXPECT_EQ(ini.leTexto("SeCaO", "PathRetorno"), QStringLiteral("C:\\Tavik_Sistemas\\Retorno"));
    EXPECT_EQ(ini.leTexto(" SECAO ", " salvarlog "), QStringLiteral("1"));  // names trimmed
    EXPECT_EQ(ini.leTexto("OUTRA", "Nome"), QString::fromUtf16(u"João €")); // Windows-1252
}

TEST_F(Ini, MissingFileSectionOrKeyGivesDefault) {
    // A missing file reads like an empty one: each lookup returns its default.
    ArquivoIni semArquivo(caminho("nao_existe.ini"));
    EXPECT_EQ(semArquivo.leTexto("SECAO", "k"), QString());
    EXPECT_EQ(semArquivo.leTexto("SECAO", "k", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(semArquivo.leInteiro("SECAO", "k", 7), 7);
    EXPECT_TRUE(semArquivo.secoes().isEmpty());
    EXPECT_FALSE(semArquivo.existeSecao("SECAO"));
    EXPECT_FALSE(QFile::exists(caminho("nao_existe.ini"))); // reading creates nothing

    grava(kRico);
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("NAOHA", "pathpacotes", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("SECAO", "naoha", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("SECAO", "nome", "pd"), QStringLiteral("pd")); // key of another section
    // With no default given, a missing key yields a null QString, not just an empty one.
    EXPECT_TRUE(ini.leTexto("SECAO", "naoha").isNull());
}

// A key that is present with an empty or blank value returns an empty string, not the default.
// This is how present is told apart from missing.
TEST_F(Ini, EmptyValueIsNotMissing) {
    grava("[S]\r\nk=\r\nb =   \r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "k", "pd"), QString());
    EXPECT_EQ(ini.leTexto("S", "b", "pd"), QString());
}

TEST_F(Ini, ValueIsTextAfterFirstEquals) {
    // The value starts after the first '=' and is trimmed of spaces and tabs. A ';' or '#' inside
    // it is kept.
    grava("[S]\r\nk = a=b = c \r\ntab=\t x \t\r\nsemi=a ; b\r\nhash=#x\r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "k"), QStringLiteral("a=b = c"));
    EXPECT_EQ(ini.leTexto("S", "tab"), QStringLiteral("x"));
    EXPECT_EQ(ini.leTexto("S", "semi"), QStringLiteral("a ; b")); // no end-of-line comments
    EXPECT_EQ(ini.leTexto("S", "hash"), QStringLiteral("#x"));
}

TEST_F(Ini, QuotedValuesLoseTheirOuterQuotes) {
    // After trimming, one pair of matching quotes of the same kind around the whole value is
    // removed. For example, keep=  " espacos "  trims to " espacos " and then loses the pair, so
    // the inner spaces stay.
    grava("[S]\r\n"
          "d=\"a b\"\r\n"
          "s=' x '\r\n"
          "keep=  \" espacos \"  \r\n"
          "mix=\"abc'\r\n"
          "one=\"\r\n"
          "two=\"\"\r\n"
          "inner=\"a\"b\"\r\n"
          "dbl=\"\"x\"\"\r\n"
          "half=\"abc\r\n"
          "mid=a\"b\"\r\n"
          "chave=\"host=ftp.x;porta=21\"\r\n"
          "secao=\"[OUTRA]\"\r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "d"), QStringLiteral("a b"));
    EXPECT_EQ(ini.leTexto("S", "s"), QStringLiteral(" x "));
    EXPECT_EQ(ini.leTexto("S", "keep"), QStringLiteral(" espacos "));
    EXPECT_EQ(ini.leTexto("S", "mix"), QStringLiteral("\"abc'")); // not a matching pair
    EXPECT_EQ(ini.leTexto("S", "one"), QStringLiteral("\""));     // a single quote character
    EXPECT_EQ(ini.leTexto("S", "two"), QString());
    EXPECT_EQ(ini.leTexto("S", "inner"), QStringLiteral("a\"b")); // only the outer pair
    EXPECT_EQ(ini.leTexto("S", "dbl"), QStringLiteral("\"x\""));
    EXPECT_EQ(ini.leTexto("S", "half"), QStringLiteral("\"abc"));
    EXPECT_EQ(ini.leTexto("S", "mid"), QStringLiteral("a\"b\""));
    // A key and a section inside a quoted value are just text.
    EXPECT_EQ(ini.leTexto("S", "chave"), QStringLiteral("host=ftp.x;porta=21"));
    EXPECT_EQ(ini.leTexto("S", "secao"), QStringLiteral("[OUTRA]"));
    // A quoted value is only that line's text, so "porta" is no key and [OUTRA] is no section.
    EXPECT_EQ(ini.leTexto("S", "porta", "pd"), QStringLiteral("pd"));
    EXPECT_FALSE(ini.existeSecao("OUTRA"));
}

TEST_F(Ini, FirstOccurrenceWins) {
    // Key and section names repeat here in other cases. Reads take the first match, and chaves
    // lists the keys of the first matching section as the file spells them.
    grava("[S]\r\nk=primeiro\r\nK=segundo\r\n[x]\r\n[s]\r\nk=terceiro\r\nso2=y\r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "k"), QStringLiteral("primeiro"));
    // Only the first section of a name is searched.
    EXPECT_EQ(ini.leTexto("S", "so2", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.chaves("s"), (QStringList{"k", "K"}));
}

// Lines before any header are ignored, even when asked for with an empty section name. A line
// whose first non-blank character is ';' is a comment, and a line without '=' is skipped and not
// listed.
TEST_F(Ini, CommentsAndLinesOutsideSections) {
    grava("k=antes\r\n"
          "[S]\r\n"
          ";a=1\r\n"
          "   ;b=2\r\n"
          "\t;c=3\r\n"
          "#d=4\r\n"
          "e;=5\r\n"
          "semigual\r\n"
          "f=6\r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("S", "k", "pd"), QStringLiteral("pd")); // before any section
    EXPECT_EQ(ini.leTexto("", "k", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("S", ";a", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("S", "a", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("S", "b", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("S", "c", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.leTexto("S", "#d"), QStringLiteral("4")); // '#' is no comment on Windows
    EXPECT_EQ(ini.leTexto("S", "e;"), QStringLiteral("5"));
    EXPECT_EQ(ini.leTexto("S", "semigual", "pd"), QStringLiteral("pd"));
    EXPECT_EQ(ini.chaves("S"), (QStringList{"#d", "e;", "f"}));
}

TEST_F(Ini, SectionHeaders) {
    // A header's name is trimmed and runs up to ']', or to the end of the line if there is none.
    // Anything after ']' is dropped, even if it looks like a key.
    grava("  [ Com Espacos ]  \r\n"
          "a=1\r\n"
          "[Depois] ; texto ignorado\r\n"
          "b=2\r\n"
          "[SemFecho\r\n"
          "c=3\r\n"
          "[Colado]d=4\r\n"
          "e=5\r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.secoes(), (QStringList{"Com Espacos", "Depois", "SemFecho", "Colado"}));
    EXPECT_EQ(ini.leTexto("com espacos", "a"), QStringLiteral("1"));
    EXPECT_EQ(ini.leTexto("DEPOIS", "b"), QStringLiteral("2"));
    EXPECT_EQ(ini.leTexto("semfecho", "c"), QStringLiteral("3"));
    EXPECT_EQ(ini.leTexto("Colado", "d", "pd"), QStringLiteral("pd")); // text after ']' ignored
    EXPECT_EQ(ini.leTexto("Colado", "e"), QStringLiteral("5"));
}

TEST_F(Ini, CaseInsensitiveBeyondAscii) {
    // The raw bytes are Windows-1252, and names match without regard to case past ASCII. secoes
    // still returns the name in the file's case.
    grava("[SE\xC7\xC3O]\r\nCHAV\xC9=v\r\n");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto(QString::fromUtf16(u"seção"), QString::fromUtf16(u"chavé")),
              QStringLiteral("v"));
    EXPECT_TRUE(ini.existeSecao(QString::fromUtf16(u"Seção")));
    EXPECT_EQ(ini.secoes(), QStringList{QString::fromUtf16(u"SEÇÃO")});
}

TEST_F(Ini, LineEndings) {
    // LF, CRLF and a lone CR each end a line, and the last line may have no ending.
    grava("[A]\nx=1\n[B]\r\ny=2\r[C]\rz=3");
    ArquivoIni ini(caminho());
    EXPECT_EQ(ini.leTexto("A", "x"), QStringLiteral("1"));
    EXPECT_EQ(ini.leTexto("B", "y"), QStringLiteral("2"));
    EXPECT_EQ(ini.leTexto("C", "z"), QStringLiteral("3"));
    EXPECT_EQ(ini.secoes(), (QStringList{"A", "B", "C"}));
}

TEST_F(Ini, Integers) {
    struct Caso {
        const char* valor;
        int esperado;
    };
    // Decimal with an optional sign, or hex with a "$" or "0x" prefix. Up to eight hex digits wrap
    // into 32 bits, so $FFFFFFFF gives -1 and 0x80000000 gives the minimum. Decimal must fit in
    // range.
    const Caso casos[] = {
        {"12", 12},
        {"-7", -7},
        {"+5", 5},
        {"0", 0},
        {"007", 7},
        {"$1F", 31},
        {"$ff", 255},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"0x80000000", -2147483647 - 1},
        {"\"42\"", 42}, // quotes are removed before the number is read
    };
    // Anything that is not a whole number gives the default: empty, words, inner spaces, decimals,
    // exponents, a doubled sign, a bare prefix or decimal overflow.
    const char* invalidos[] = {"",
                               "true",
                               "false",
                               "12abc",
                               "1 2",
                               "0x",
                               "$",
                               "-",
                               "+",
                               "$G",
                               "0x1G",
                               "1e3",
                               "1.5",
                               "2147483648",
                               "-2147483649",
                               "$100000000",
                               "99999999999999999999",
                               "--1",
                               "x1F",
                               "' 12'"};
    // All cases become keys v0, v1… and bad0, bad1… in one section, so a single file covers every
    // case.
    QByteArray conteudo = "[N]\r\n";
    int i = 0;
    for (const auto& c : casos)
        conteudo += "v" + QByteArray::number(i++) + "=" + c.valor + "\r\n";
    int j = 0;
    for (const char* v : invalidos)
        conteudo += "bad" + QByteArray::number(j++) + "=" + v + "\r\n";
    grava(conteudo);

    ArquivoIni ini(caminho());
    i = 0;
    for (const auto& c : casos) {
        EXPECT_EQ(ini.leInteiro("N", "v" + QString::number(i), -999), c.esperado) << c.valor;
        ++i;
    }
    j = 0;
    for (const char* v : invalidos) {
        // Two different defaults, so a bad value cannot pass by happening to equal the default.
        EXPECT_EQ(ini.leInteiro("N", "bad" + QString::number(j), -999), -999) << v;
        EXPECT_EQ(ini.leInteiro("N", "bad" + QString::number(j), 5), 5) << v;
        ++j;
    }
    EXPECT_EQ(ini.leInteiro("N", "naoha", 123), 123);

    int r = 0;
    // Only ASCII digits count. converteInteiro is static and reports success through its return
    // value.
    EXPECT_FALSE(ArquivoIni::converteInteiro(QString::fromUtf16(u"١٢"), &r)); // Arabic-Indic digits
}

TEST_F(Ini, Booleans) {
    // Booleans follow the integer rules: zero is false and any other number is true. Words, empty
    // values and missing keys give the default, and quoted "0" is false because the quotes go
    // first.
    grava("[B]\r\nzero=0\r\num=1\r\nmenos=-1\r\ndois=2\r\nhex0=$0\r\nhexa=0x10\r\n"
          "t=true\r\nf=false\r\ns=S\r\nvazio=\r\nq=\"0\"\r\n");
    ArquivoIni ini(caminho());
    // Both defaults are checked, so a result that merely equals the default is caught.
    for (bool padrao : {false, true}) {
        EXPECT_FALSE(ini.leBooleano("B", "zero", padrao));
        EXPECT_TRUE(ini.leBooleano("B", "um", padrao));
        EXPECT_TRUE(ini.leBooleano("B", "menos", padrao));
        EXPECT_TRUE(ini.leBooleano("B", "dois", padrao));
        EXPECT_FALSE(ini.leBooleano("B", "hex0", padrao));
        EXPECT_TRUE(ini.leBooleano("B", "hexa", padrao));
        EXPECT_FALSE(ini.leBooleano("B", "q", padrao));
        // Words, empty values and missing keys give the default.
        EXPECT_EQ(ini.leBooleano("B", "t", padrao), padrao);
        EXPECT_EQ(ini.leBooleano("B", "f", padrao), padrao);
        EXPECT_EQ(ini.leBooleano("B", "s", padrao), padrao);
        EXPECT_EQ(ini.leBooleano("B", "vazio", padrao), padrao);
        EXPECT_EQ(ini.leBooleano("B", "naoha", padrao), padrao);
        EXPECT_EQ(ini.leBooleano("NAOHA", "um", padrao), padrao);
    }
}

TEST_F(Ini, SectionsAndKeysInFileOrder) {
    // secoes lists each header in file order, repeats included. existeSecao needs a whole-name
    // match, so "alf" fails.
    grava("[Zeta]\r\nb=1\r\na=2\r\n[alfa]\r\n[Meio]\r\nz=1\r\ny=2\r\nx=3\r\n[ZETA]\r\nc=3\r\n");
    ArquivoIni ini(caminho());
    // Windows lists a repeated section name again.
    EXPECT_EQ(ini.secoes(), (QStringList{"Zeta", "alfa", "Meio", "ZETA"}));
    EXPECT_EQ(ini.chaves("zeta"), (QStringList{"b", "a"})); // first section only
    EXPECT_EQ(ini.chaves("MEIO"), (QStringList{"z", "y", "x"}));
    EXPECT_TRUE(ini.chaves("alfa").isEmpty());
    EXPECT_TRUE(ini.chaves("naoha").isEmpty());
    EXPECT_TRUE(ini.existeSecao("ALFA"));
    EXPECT_TRUE(ini.existeSecao("zeta"));
    EXPECT_FALSE(ini.existeSecao("alf"));
}

// ---------------------------------------------------------------- writing

TEST_F(Ini, WriteCreatesFileSectionAndKey) {
    // The first write creates the file with CRLF lines, and each new section is appended at the
    // end.
    ArquivoIni ini(caminho("novo.ini"));
    ASSERT_FALSE(QFile::exists(caminho("novo.ini")));
    EXPECT_TRUE(ini.escreveTexto("updatedownload", "status", "OK"));
    EXPECT_EQ(le("novo.ini"), QByteArray("[updatedownload]\r\nstatus=OK\r\n"));
    EXPECT_TRUE(ini.escreveTexto("updatedownload", "nome", "x"));
    EXPECT_TRUE(ini.escreveTexto("OUTRA", "status", "ERROR"));
    EXPECT_EQ(le("novo.ini"), QByteArray("[updatedownload]\r\nstatus=OK\r\nnome=x\r\n"
                                         "[OUTRA]\r\nstatus=ERROR\r\n"));
    EXPECT_EQ(ini.leTexto("outra", "STATUS"), QStringLiteral("ERROR"));
}

// Missing folders are not created: the write returns false and leaves no trace.
TEST_F(Ini, WriteDoesNotCreateFolders) {
    const QString dentro = QDir::toNativeSeparators(m_dir.filePath("naoha/sub/x.ini"));
    ArquivoIni ini(dentro);
    EXPECT_FALSE(ini.escreveTexto("S", "k", "v"));
    EXPECT_FALSE(QDir(m_dir.filePath("naoha")).exists());
}

// A replace rewrites only that line, as key=value with the key spelled as in the file. Padding,
// comments and every other line keep their bytes.
TEST_F(Ini, ReplaceKeepsEveryOtherByte) {
    grava(kRico);
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("secao", "PATHPACOTES", "D:\\Pacotes"));
    QByteArray esperado = kRico;
    esperado.replace("  pathpacotes =  C:\\Tavik_Sistemas\\Pacotes   \r\n",
                     "pathpacotes=D:\\Pacotes\r\n"); // the key as the file spells it
    EXPECT_EQ(le(), esperado);

    ASSERT_TRUE(ini.escreveTexto("Outra", "nome", QString::fromUtf16(u"Ação € ok")));
    // ç, ã and € are stored as single Windows-1252 bytes.
    esperado.replace("nome=Jo\xE3o \x80\r\n", "nome=A\xE7\xE3o \x80 ok\r\n");
    EXPECT_EQ(le(), esperado);
    EXPECT_EQ(ini.leTexto("OUTRA", "nome"), QString::fromUtf16(u"Ação € ok"));
}

// A new key goes right after the section's last key line, ahead of blank lines and comments that
// lead into the next section.
TEST_F(Ini, NewKeyGoesAfterLastKeyOfItsSection) {
    grava(kRico);
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("SECAO", "novo", "n"));
    QByteArray esperado = kRico;
    // after "salvarlog = 1", before the blank line and the comment of [Outra]
    esperado.replace("salvarlog = 1\r\n", "salvarlog = 1\r\nnovo=n\r\n");
    EXPECT_EQ(le(), esperado);
    EXPECT_EQ(ini.chaves("SECAO"),
              (QStringList{"pathpacotes", "pathretorno", "salvarlog", "novo"}));
}

TEST_F(Ini, NewKeyInSectionWithoutKeysGoesAfterHeader) {
    // If the section has no keys, the new key goes straight after the header, ahead of any
    // comments.
    grava("[A]\r\n; so comentario\r\n\r\n[B]\r\nx=1\r\n");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("a", "k", "v"));
    EXPECT_EQ(le(), QByteArray("[A]\r\nk=v\r\n; so comentario\r\n\r\n[B]\r\nx=1\r\n"));
}

TEST_F(Ini, NewSectionGoesAtTheEnd) {
    grava(kRico);
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("Nova", "k", "v"));
    EXPECT_EQ(le(), kRico + "[Nova]\r\nk=v\r\n");
    EXPECT_EQ(ini.secoes(), (QStringList{"SECAO", "Outra", "Nova"}));
}

TEST_F(Ini, LfFileGetsLfLines) {
    // New lines take the line ending the file already uses, so an LF file gets LF lines.
    const QByteArray lf = "# cabecalho\n[A]\nx = 1\n\n[B]\ny=2\n";
    grava(lf);
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("A", "z", "3"));
    ASSERT_TRUE(ini.escreveTexto("C", "w", "4"));
    ASSERT_TRUE(ini.escreveTexto("B", "y", "22"));
    EXPECT_EQ(le(), QByteArray("# cabecalho\n[A]\nx = 1\nz=3\n\n[B]\ny=22\n[C]\nw=4\n"));
}

TEST_F(Ini, ReplacedLineKeepsItsOwnLineEnding) {
    // In a mixed file, a replaced line keeps its own ending rather than the file's first one.
    grava("[A]\r\nx=1\ny=2\r\n");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("A", "x", "9"));
    EXPECT_EQ(le(), QByteArray("[A]\r\nx=9\ny=2\r\n"));
}

TEST_F(Ini, FileWithoutFinalLineEnding) {
    // Replacing the last line keeps its missing ending. Adding a line first ends the last line
    // with the file's style. A lone "[A]" has no ending to copy, so CRLF is used.
    grava("[A]\r\nx=1");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("A", "x", "2"));
    EXPECT_EQ(le(), QByteArray("[A]\r\nx=2")); // still no final line ending
    ASSERT_TRUE(ini.escreveTexto("A", "y", "3"));
    EXPECT_EQ(le(), QByteArray("[A]\r\nx=2\r\ny=3\r\n"));

    grava("[A]\nx=1");
    ASSERT_TRUE(ini.escreveTexto("B", "k", "v"));
    EXPECT_EQ(le(), QByteArray("[A]\nx=1\n[B]\nk=v\n"));

    grava("[A]");
    ASSERT_TRUE(ini.escreveTexto("A", "k", "v"));
    EXPECT_EQ(le(), QByteArray("[A]\r\nk=v\r\n"));
}

TEST_F(Ini, WriteToEmptyFile) {
    grava("");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("S", "k", "v"));
    EXPECT_EQ(le(), QByteArray("[S]\r\nk=v\r\n"));
}

TEST_F(Ini, WriteGoesToFirstOfDuplicateSectionsAndKeys) {
    // Only the first matching section and the first matching key in it are rewritten; later
    // duplicates stay as they were.
    grava("[S]\r\nk=1\r\nk=2\r\n[s]\r\nk=3\r\n");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.escreveTexto("S", "K", "9"));
    EXPECT_EQ(le(), QByteArray("[S]\r\nk=9\r\nk=2\r\n[s]\r\nk=3\r\n"));
    EXPECT_EQ(ini.leTexto("s", "k"), QStringLiteral("9"));
}

TEST_F(Ini, ValueWrittenAsGiven) {
    ArquivoIni ini(caminho());
    // The value is written verbatim. Its first and last characters differ, so no quote pair is
    // stripped and it reads back unchanged.
    ASSERT_TRUE(ini.escreveTexto("S", "k", "\"a b\" ; c"));
    EXPECT_EQ(le(), QByteArray("[S]\r\nk=\"a b\" ; c\r\n"));
    EXPECT_EQ(ini.leTexto("S", "k"), QStringLiteral("\"a b\" ; c"));
    ASSERT_TRUE(ini.escreveTexto(" S ", " k ", "")); // names are trimmed
    EXPECT_EQ(le(), QByteArray("[S]\r\nk=\r\n"));
}

// A value is written only when it reads back exactly as given; any other is
// refused, as a character outside the code page is, and the file stays as it
// was. The reader trims values, drops a pair of quotes around the whole and
// ends a value at a line break.
TEST_F(Ini, AValueIsWrittenOnlyWhenItReadsBackAsGiven) {
    // A leading or trailing space would be trimmed and a matching outer pair stripped, so such
    // values are refused. A trailing form feed survives reading, while a trailing vertical tab
    // does not.
    struct Caso {
        const char16_t* valor;
        bool gravado;
    };
    const Caso casos[] = {
        {u"", true},           {u"x", true},
        {u"a b", true},        {u"'x", true},
        {u"x'", true},         {u"\"x'", true},
        {u"'x\"", true},       {u"\"", true},
        {u"'", true},          {u"a=b", true},
        {u";x", true},         {u"[x]", true},
        {u"a\fb\f", true},     {u"\u00e7\u20ac", true},
        {u"x\n", false},       {u"x\r", false},
        {u"a\r\nb=c", false},  {u"\nx", false},
        {u" x", false},        {u"x ", false},
        {u"\tx", false},       {u"x\t", false},
        {u"x\v", false},       {u" ", false},
        {u"'x'", false},       {u"\"x\"", false},
        {u"''", false},        {u"\"\"", false},
        {u"'a' e 'b'", false}, {u"  \"a b\" ; c  ", false},
        {u"\u0100", false},
    };
    // Each case starts from a fresh sample file, so a refused write can be shown to leave every
    // byte as it was.
    for (const Caso& c : casos) {
        const QString valor = QString::fromUtf16(c.valor);
        grava(kRico);
        ArquivoIni ini(caminho());
        // valorGravavel is the static check, and it must agree with what escreveTexto accepts.
        EXPECT_EQ(ArquivoIni::valorGravavel(valor), c.gravado) << valor.toStdString();
        ASSERT_EQ(ini.escreveTexto("SECAO", "novo", valor), c.gravado) << valor.toStdString();
        if (c.gravado)
            EXPECT_EQ(ini.leTexto("SECAO", "novo", "<missing>"), valor) << valor.toStdString();
        else
            EXPECT_EQ(le(), kRico) << valor.toStdString();
    }
}

// The program's own texts (a reason for the return file) are made into a
// value that is written and read back as it is.
TEST_F(Ini, OwnTextsAreCleanedIntoAValueThatReadsBack) {
    struct Caso {
        const char16_t* texto;
        const char16_t* valor;
    };
    // valorLimpo turns each CR and each LF into a space, then trims and strips matching outer
    // quotes until nothing changes. For example, " \"'x' \" " goes to "'x' ", then "'x'", then
    // "x". Characters outside the code page become '?'.
    const Caso casos[] = {
        {u"Falhou", u"Falhou"},
        {u"Falhou\r\n", u"Falhou"},
        {u" a\r\nb\nc ", u"a  b c"},
        {u"'x'", u"x"},
        {u" \"'x' \" ", u"x"},
        {u"\"a\" e \"b\"", u"a\" e \"b"},
        {u"\"x'", u"\"x'"},
        {u"''", u""},
        {u"\t\v ", u""},
        {u"a\u4e2db", u"a?b"},
    };
    // One instance serves every case; each write replaces the same key.
    ArquivoIni ini(caminho());
    for (const Caso& c : casos) {
        const QString valor = ArquivoIni::valorLimpo(QString::fromUtf16(c.texto));
        EXPECT_EQ(valor, QString::fromUtf16(c.valor));
        ASSERT_TRUE(ini.escreveTexto("S", "mensagem", valor)) << valor.toStdString();
        EXPECT_EQ(ini.leTexto("S", "mensagem"), valor);
    }
}

// Names that would read back as something else are refused: blank section names, empty keys, line
// breaks, ']' in a section, '=' in a key, or a key starting with ';' or '['. The file is left
// unchanged.
TEST_F(Ini, InvalidWritesAreRefusedAndChangeNothing) {
    grava(kRico);
    ArquivoIni ini(caminho());
    EXPECT_FALSE(ini.escreveTexto("", "k", "v"));
    EXPECT_FALSE(ini.escreveTexto("  ", "k", "v"));
    EXPECT_FALSE(ini.escreveTexto("S", "", "v"));
    EXPECT_FALSE(ini.escreveTexto("S", "k", "a\r\nb=c"));
    EXPECT_FALSE(ini.escreveTexto("S", "k", "a\nb"));
    EXPECT_FALSE(ini.escreveTexto("S\n[T]", "k", "v"));
    EXPECT_FALSE(ini.escreveTexto("S]x", "k", "v"));
    EXPECT_FALSE(ini.escreveTexto("S", "a=b", "v"));
    EXPECT_FALSE(ini.escreveTexto("S", ";k", "v"));
    EXPECT_FALSE(ini.escreveTexto("S", "[k]", "v"));
    EXPECT_EQ(le(), kRico);
}

// Reads reflect the file at the time of the call, so one instance sees another's writes and
// deletions at once.
TEST_F(Ini, AnotherInstanceSeesWrites) {
    ArquivoIni leitor(caminho());
    ArquivoIni escritor(caminho());
    EXPECT_EQ(leitor.leTexto("S", "k", "pd"), QStringLiteral("pd"));
    ASSERT_TRUE(escritor.escreveTexto("S", "k", "1"));
    EXPECT_EQ(leitor.leTexto("S", "k"), QStringLiteral("1"));
    ASSERT_TRUE(escritor.escreveTexto("S", "k", "2"));
    EXPECT_EQ(leitor.leInteiro("S", "k", 0), 2);
    ASSERT_TRUE(escritor.apagaChave("S", "k"));
    EXPECT_EQ(leitor.leTexto("S", "k", "pd"), QStringLiteral("pd"));
}

// Repeated writes leave only the ini file in the folder.
TEST_F(Ini, WriteLeavesNoTemporaryFiles) {
    grava(kRico);
    ArquivoIni ini(caminho());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ini.escreveTexto("SECAO", "n", QString::number(i)));
    EXPECT_EQ(arquivosDaPasta(), QStringList{"teste.ini"});
}

// A character that Windows-1252 cannot hold would come back as '?': such a
// write is refused like any other name or value that cannot be read back.
TEST_F(Ini, NamesAndValuesOutsideTheCodePageAreRefusedAndChangeNothing) {
    grava(kRico);
    ArquivoIni ini(caminho());
    struct Caso {
        const char16_t* secao;
        const char16_t* chave;
        const char16_t* valor;
    };
    // A refused name or value, whether in the section, the key or the value, leaves both the file
    // and the folder unchanged.
    for (const Caso& c : {Caso{u"Se\u00e7\u0107o", u"k", u"v"}, Caso{u"S", u"chave\u4e2d", u"v"},
                          Caso{u"S", u"k", u"a\u4e2db"}, Caso{u"S", u"k", u"\U0001F600"},
                          Caso{u"S", u"k", u"\u0100"}}) {
        const QString secao = QString::fromUtf16(c.secao);
        const QString chave = QString::fromUtf16(c.chave);
        EXPECT_FALSE(ini.escreveTexto(secao, chave, QString::fromUtf16(c.valor)))
            << secao.toStdString() << " " << chave.toStdString();
    }
    EXPECT_EQ(le(), kRico);
    EXPECT_EQ(arquivosDaPasta(), QStringList{"teste.ini"});
}

TEST_F(Ini, EveryWindows1252CharacterIsWrittenAndReadBack) {
    ArquivoIni ini(caminho());
    // A literal '?' is accepted because the code page holds it. Every other character here maps to
    // exactly one byte, as the expected file shows.
    const QString valor = QString::fromUtf16(u"a?b\u20ac\u00e7\u00e3\u0153\u017e\u00ff");
    const QString secao = QString::fromUtf16(u"Se\u00e7\u00e3o");
    ASSERT_TRUE(ini.escreveTexto(secao, "k", valor));
    EXPECT_EQ(le(), QByteArray("[Se\xe7\xe3o]\r\nk=a?b\x80\xe7\xe3\x9c\x9e\xff\r\n"));
    EXPECT_EQ(ini.leTexto(secao, "k"), valor);
    // Writing again must find the section by its non-ASCII name, not add a second header.
    ASSERT_TRUE(ini.escreveTexto(secao, "k", "2"));
    EXPECT_EQ(ini.secoes(), QStringList{secao}) << "written again into the same section";
}

// ---------------------------------------------------------------- deleting

TEST_F(Ini, DeleteSectionKeepsCommentsAndTheRest) {
    grava(kRico);
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.apagaSecao("secao"));
    // Header and entries go; comments and blank lines inside it stay (as Windows).
    EXPECT_EQ(le(), QByteArray("; Tranzel\r\n"
                               "\r\n"
                               "; 1 grava o log\r\n"
                               "\r\n"
                               "; outra se\xE7\xE3o\r\n"
                               "[Outra]\r\n"
                               "nome=Jo\xE3o \x80\r\n"));
    EXPECT_FALSE(ini.existeSecao("SECAO"));
    EXPECT_EQ(ini.leTexto("Outra", "nome"), QString::fromUtf16(u"João €"));
}

// Every section of that name, in any case, goes with its key lines and its lines that lack '='.
TEST_F(Ini, DeleteSectionRemovesEveryOccurrence) {
    grava("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\nlixo sem igual\r\n");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.apagaSecao("A"));
    EXPECT_EQ(le(), QByteArray("[B]\r\ny=2\r\n"));
}

TEST_F(Ini, DeleteMissingSectionOrFileChangesNothing) {
    // Deleting something that is absent succeeds, writes nothing and creates no file.
    ArquivoIni semArquivo(caminho("nao.ini"));
    EXPECT_TRUE(semArquivo.apagaSecao("S"));
    EXPECT_TRUE(semArquivo.apagaChave("S", "k"));
    EXPECT_FALSE(QFile::exists(caminho("nao.ini")));

    grava(kRico);
    ArquivoIni ini(caminho());
    EXPECT_TRUE(ini.apagaSecao("NAOHA"));
    EXPECT_TRUE(ini.apagaChave("NAOHA", "nome"));
    EXPECT_TRUE(ini.apagaChave("SECAO", "nome"));
    EXPECT_EQ(le(), kRico);
}

TEST_F(Ini, DeleteKey) {
    grava(kRico);
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.apagaChave("SECAO", "PATHPACOTES"));
    QByteArray esperado = kRico;
    // The key's whole line goes, padding and line ending included.
    esperado.replace("  pathpacotes =  C:\\Tavik_Sistemas\\Pacotes   \r\n", "");
    EXPECT_EQ(le(), esperado);
    EXPECT_EQ(ini.leTexto("SECAO", "pathpacotes", "pd"), QStringLiteral("pd"));
}

TEST_F(Ini, DeleteKeyRemovesEveryOccurrence) {
    // Every occurrence of the key goes from every section of that name, in any case. The same key
    // in another section stays, and the missing final line ending is kept.
    grava("[S]\r\nk=1\r\nx=0\r\nK=2\r\n[s]\r\nk=3\r\n[T]\r\nk=4");
    ArquivoIni ini(caminho());
    ASSERT_TRUE(ini.apagaChave("s", "k"));
    EXPECT_EQ(le(), QByteArray("[S]\r\nx=0\r\n[s]\r\n[T]\r\nk=4"));
}
