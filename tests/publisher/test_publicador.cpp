/*
 * Tests the publishing steps: signing with keys made by minisign and checking the signatures with
 * both minisign and the agente checks, building patches and zstd files that the external zstd tool
 * must decode, writing and reading the index text, refusing bad command lines before any folder is
 * created, and listing a release folder. Support helpers make key pairs, write and read files and
 * run external tools. Most tests work inside their own QTemporaryDir. The command-line test sets
 * the password variable for each case and clears it at the end.
 */
#include "assinador.h"
#include "assinatura.h"
#include "compressao.h"
#include "ferramentas.h"
#include "indice.h"
#include "plano.h"
#include "programa.h"
#include "support/minisign.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::publica;
using namespace tavik::teste;

namespace {

// Fixed value passed as the signing instant, so every signature in these tests gets the same
// input.
constexpr qint64 Instante = 1765000000;

// What Tranzel decides about a signature text for a published name.
agente::ResultadoAssinatura tranzelConfere(const QByteArray& minisig, const QByteArray& dados,
                                           const QString& nome, const QByteArray& chavePublica) {
    // Text that does not parse as a signature counts as Invalida, the same result as a wrong
    // digest.
    const auto assinatura = agente::LeAssinatura(minisig);
    if (!assinatura)
        return agente::ResultadoAssinatura::Invalida;
    agente::ChavePublica usada;
    // ConfereAssinatura fills usada with the matching public key, which the digest check needs. A
    // wrong published name returns DeOutroArquivo here, before any hashing.
    const auto resultado = agente::ConfereAssinatura(
        *assinatura, agente::LeChavesPublicas(QString::fromLatin1(chavePublica)), nome, &usada);
    if (resultado != agente::ResultadoAssinatura::Valida)
        return resultado;
    // The data is hashed only after the name and key checks pass. The digest is then checked
    // against the key found above.
    agente::ResumoMinisign resumo;
    resumo.acrescenta(dados.constData(), dados.size());
    return agente::ConfereResumo(*assinatura, usada, resumo.resultado())
               ? agente::ResultadoAssinatura::Valida
               : agente::ResultadoAssinatura::Invalida;
}

QString linhaPublica(const QString& arquivoPub) {
    // A minisign .pub file has a comment line and then the key line. value(1) gives an empty
    // string when the file has fewer than two lines.
    return QString::fromLatin1(leArquivo(arquivoPub).split('\n').value(1)).trimmed();
}

} // namespace

// Both forms of key that "minisign -G" writes sign files that minisign
// itself and Tranzel accept, under the name they are published with.
TEST(AssinadorDaPublicacao, ChavesDoMinisignAssinamOQueMinisignETranzelAceitam) {
    QTemporaryDir pasta;
    const ParMinisign simples = geraParMinisign(pasta.path(), QStringLiteral("simples"));
    const ParProtegido protegido = geraParComSenha(pasta.path(), "senha da loja");
    // Stops here if making either key pair already failed, since every case below would only
    // repeat that failure.
    ASSERT_FALSE(HasFailure());
    struct Caso {
        QString secreta, pub;
        QByteArray senha;
    };
    // For the unprotected pair, the public file path is the secret path minus its last four
    // characters, plus .pub. The protected pair reports its own public path.
    const Caso casos[] = {
        {simples.secreta, simples.secreta.chopped(4) + QStringLiteral(".pub"), {}},
        {protegido.secreta, protegido.publica, "senha da loja"},
    };
    const QByteArray dados = executavel(QStringLiteral("1.0.0.28"), 300000, 7);
    for (const Caso& c : casos) {
        // Counts how often the password is asked for: never for the unprotected key, exactly once
        // for the protected one.
        int pedidas = 0;
        const Assinador assinador = Assinador::leArquivo(c.secreta, [&] {
            ++pedidas;
            return c.senha;
        });
        EXPECT_EQ(pedidas, c.senha.isEmpty() ? 0 : 1);
        // The key the signer derives must match, as text, the key line that minisign wrote.
        EXPECT_EQ(QString::fromLatin1(assinador.chavePublica()), linhaPublica(c.pub));
        const QString arquivo = pasta.filePath(QStringLiteral("Caixa.exe"));
        gravaArquivo(arquivo, dados);
        // The signature binds the name Caixa.exe. That is why the check under Gerencial.exe below
        // reports another file and not Invalida.
        const QByteArray minisig = assinador.assina(dados, QStringLiteral("Caixa.exe"), Instante);
        // The data and its .minisig are written side by side so the minisign tool can check them
        // from disk.
        gravaArquivo(arquivo + QStringLiteral(".minisig"), minisig);
        EXPECT_TRUE(minisignAceita(arquivo, c.pub));
        EXPECT_EQ(
            tranzelConfere(minisig, dados, QStringLiteral("Caixa.exe"), assinador.chavePublica()),
            agente::ResultadoAssinatura::Valida);
        // Served under another name, Tranzel sees whose signature it is.
        EXPECT_EQ(tranzelConfere(minisig, dados, QStringLiteral("Gerencial.exe"),
                                 assinador.chavePublica()),
                  agente::ResultadoAssinatura::DeOutroArquivo);
        QByteArray outro = dados;
        // Flipping the lowest bit of the middle byte leaves the name and key valid, so only the
        // digest comparison can catch the change.
        outro[outro.size() / 2] = char(outro[outro.size() / 2] ^ 1);
        EXPECT_EQ(
            tranzelConfere(minisig, outro, QStringLiteral("Caixa.exe"), assinador.chavePublica()),
            agente::ResultadoAssinatura::Invalida);
    }
}

TEST(AssinadorDaPublicacao, SenhaErradaOuArquivoQueNaoEChaveSaoRecusados) {
    QTemporaryDir pasta;
    const ParProtegido protegido = geraParComSenha(pasta.path(), "certa");
    ASSERT_FALSE(HasFailure());
    // A wrong password must throw with this exact message; the command-line test looks for the
    // same text.
    try {
        Assinador::leArquivo(protegido.secreta, [] { return QByteArray("errada"); });
        ADD_FAILURE() << "a wrong password opened the key";
    } catch (const ErroPublicacao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Senha incorreta para a chave secreta"));
    }
    const QByteArray chave = leArquivo(protegido.secreta);
    const QByteArray publica = leArquivo(protegido.publica);
    // The public key file, the first half of the secret file, and a plain word must each throw
    // even when given the right password.
    for (const QByteArray& texto : {publica, chave.left(chave.size() / 2), QByteArray("nada")})
        EXPECT_THROW(Assinador::le(texto, [] { return QByteArray("certa"); }), ErroPublicacao);
}

// A module-sized file changed in a few places: the patch is a small part of
// it, and the zstd tool rebuilds the new file from the old one with it.
TEST(CompressaoDaPublicacao, PatchEZstSaoLidosPeloZstdByteAByte) {
    QTemporaryDir pasta;
    const qint64 tamanho = 6 * 1024 * 1024;
    const QByteArray antigo = executavel(QStringLiteral("1.0.0.27"), tamanho, 11);
    const QByteArray novo = executavel(QStringLiteral("1.0.0.28"), tamanho, 11,
                                       {4096, tamanho / 3, tamanho / 2 + 17, tamanho - 64});
    const QByteArray patch = FazPatch(antigo, novo);
    // Four changes across 6291456 bytes must give a patch below one hundredth of the new size,
    // about 62914 bytes.
    EXPECT_LT(patch.size(), novo.size() / 100);
    EXPECT_EQ(AplicaPatch(antigo, patch), novo);
    gravaArquivo(pasta.filePath(QStringLiteral("antigo")), antigo);
    gravaArquivo(pasta.filePath(QStringLiteral("patch")), patch);
    QByteArray saida;
    // The external zstd tool rebuilds the new file using the old one as its --patch-from base. Its
    // output is printed if it fails.
    ASSERT_EQ(rodaFerramenta(QStringLiteral("zstd"),
                             {"-d", "-q", "-f",
                              "--patch-from=" + pasta.filePath(QStringLiteral("antigo")),
                              pasta.filePath(QStringLiteral("patch")), "-o",
                              pasta.filePath(QStringLiteral("novo"))},
                             {}, &saida),
              0)
        << saida.constData();
    EXPECT_TRUE(leArquivo(pasta.filePath(QStringLiteral("novo"))) == novo);

    // The 17-byte line repeated 20000 times makes 340000 bytes. The compressed size must be below
    // 6800 bytes (one fiftieth), and zstd -c must give back the same text.
    const QByteArray texto = QByteArray("linha de script;\n").repeated(20000);
    gravaArquivo(pasta.filePath(QStringLiteral("t.zst")), Compacta(texto));
    ASSERT_EQ(rodaFerramenta(QStringLiteral("zstd"),
                             {"-d", "-q", "-c", pasta.filePath(QStringLiteral("t.zst"))}, {},
                             &saida),
              0);
    EXPECT_TRUE(saida == texto);
    EXPECT_LT(Compacta(texto).size(), texto.size() / 50);
}

// A patch applied to another base than its own, or cut, is refused rather
// than giving wrong bytes.
TEST(CompressaoDaPublicacao, PatchSobreOutraBaseOuCortadoFalha) {
    const QByteArray antigo = executavel(QStringLiteral("1.0.0.1"), 500000, 3);
    const QByteArray novo = executavel(QStringLiteral("1.0.0.2"), 500000, 3, {1000});
    // Differs from antigo only in the helper's last argument, so it is another base for the same
    // patch.
    const QByteArray outro = executavel(QStringLiteral("1.0.0.1"), 500000, 4);
    const QByteArray patch = FazPatch(antigo, novo);
    EXPECT_THROW(AplicaPatch(outro, patch), ErroPublicacao);
    // Cutting the last five bytes off the patch must also throw instead of returning partial
    // output.
    EXPECT_THROW(AplicaPatch(antigo, patch.left(patch.size() - 5)), ErroPublicacao);
}

TEST(IndiceDaPublicacao, TextoLidoDeVoltaDaOMesmoIndice) {
    IndicePublicacao indice;
    indice.sequencia = 42;
    indice.data = QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9), Qt::UTC);
    // Each hash is 64 lowercase characters; the malformed-text test rejects uppercase ones.
    const QString a(64, QLatin1Char('a')), b(64, QLatin1Char('b')), c(64, QLatin1Char('c'));
    // logo_caixa.png is listed first, so the order check below shows that texto() sorts the files
    // by name.
    indice.arquivos = {
        {QStringLiteral("logo_caixa.png"), 10, c, QStringLiteral("logo_caixa.png.zst"), 12, {}},
        {QStringLiteral("Caixa.exe"),
         5000,
         a,
         QStringLiteral("Caixa.exe.zst"),
         3000,
         {{b, QStringLiteral("Caixa.exe.") + b + QStringLiteral(".patch"), 40},
          {c, QStringLiteral("Caixa.exe.") + c + QStringLiteral(".patch"), 55}}},
    };
    const QByteArray texto = indice.texto();
    // The header uses CRLF line ends and writes the time in UTC with a Z suffix.
    EXPECT_TRUE(texto.startsWith("[INDICE]\r\nsequencia=42\r\ndata=2026-12-13T10:05:09Z\r\n"));
    // Files in name order.
    EXPECT_LT(texto.indexOf("[Caixa.exe]"), texto.indexOf("[logo_caixa.png]"));
    const auto lido = IndicePublicacao::le(texto);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->sequencia, 42);
    EXPECT_EQ(lido->data, indice.data);
    ASSERT_EQ(lido->arquivos.size(), 2u);
    const ArquivoPublicado* caixa = lido->arquivo(QStringLiteral("Caixa.exe"));
    ASSERT_TRUE(caixa);
    EXPECT_EQ(caixa->tamanho, 5000);
    EXPECT_EQ(caixa->sha256, a);
    EXPECT_EQ(caixa->tamanhoZst, 3000);
    ASSERT_EQ(caixa->patches.size(), 2u);
    // Patch entries keep their order through a round trip: the second is still the c base with 55
    // bytes.
    EXPECT_EQ(caixa->patches[1].sha256Antigo, c);
    EXPECT_EQ(caixa->patches[1].tamanho, 55);
    // Writing the read index again must give the same bytes.
    EXPECT_EQ(lido->texto(), texto);
}

TEST(IndiceDaPublicacao, TextoMalFormadoNaoEIndice) {
    // A minimal valid index. Each spoilt copy below changes one field and must make le() return
    // empty.
    const QByteArray bom = "[INDICE]\r\nsequencia=3\r\ndata=2026-12-13T10:05:09Z\r\n\r\n[A.exe]\r\n"
                           "tamanho=1\r\nsha256=" +
                           QByteArray(64, 'a') +
                           "\r\nzst=A.exe.zst\r\ntamanhozst=1\r\npatches=1\r\n"
                           "patch1.sha256=" +
                           QByteArray(64, 'b') + "\r\npatch1.arquivo=p\r\npatch1.tamanho=9\r\n";
    ASSERT_TRUE(IndicePublicacao::le(bom));
    // In order: zero sequence, non-numeric sequence, negative size, 63-character hash, uppercase
    // hash, patch count above the entries present, and empty patch file name.
    const std::pair<QByteArray, QByteArray> estragos[] = {
        {"sequencia=3", "sequencia=0"},
        {"sequencia=3", "sequencia=x"},
        {"tamanho=1\r\nsha", "tamanho=-1\r\nsha"},
        {"sha256=" + QByteArray(64, 'a'), "sha256=" + QByteArray(63, 'a')},
        {"sha256=" + QByteArray(64, 'a'), "sha256=" + QByteArray(64, 'A')},
        {"patches=1", "patches=2"},
        {"patch1.arquivo=p", "patch1.arquivo="},
    };
    for (const auto& [de, para] : estragos) {
        QByteArray texto = bom;
        texto.replace(de, para);
        EXPECT_FALSE(IndicePublicacao::le(texto)) << para.constData();
    }
    // Refused: empty, the index section name in either case, a leading space, '/', ']' or '=', the
    // index file name, and endings like the publisher's own outputs, matched in any case.
    // indice.ini.txt still passes.
    for (const char* nome : {"", "INDICE", "indice", " a.exe", "a/b", "a]b", "a=b", "indice.ini",
                             "Caixa.exe.zst", "Caixa.exe.minisig", "x.PATCH", "a.publicando3"})
        EXPECT_FALSE(NomePublicavel(QString::fromUtf8(nome))) << nome;
    EXPECT_TRUE(NomePublicavel(QStringLiteral("Caixa.exe")));
    EXPECT_TRUE(NomePublicavel(QStringLiteral("indice.ini.txt")));
}

// The command line: what is missing or wrong is refused before any work,
// and a protected key's password comes from the environment, never from an
// argument.
TEST(LinhaDeComandoDaPublicacao, ErrosDeUsoESenhaDaChave) {
    QTemporaryDir pasta;
    const ParProtegido protegido = geraParComSenha(pasta.path(), "certa");
    ASSERT_FALSE(HasFailure());
    // A complete command: key, connection file, acervo folder, and the release folder last. The
    // connection file does not exist.
    const QStringList base{QStringLiteral("--chave"),
                           protegido.secreta,
                           QStringLiteral("--conexao"),
                           pasta.filePath(QStringLiteral("nada.ini")),
                           QStringLiteral("--acervo"),
                           pasta.filePath(QStringLiteral("acervo")),
                           pasta.path()};
    struct Caso {
        QStringList argumentos;
        const char* senha; // nullptr: no TAVIK_PUBLICA_SENHA
        int codigo;
        QString mensagem;
    };
    // mid(2) drops --chave and its value, and mid(0, 6) drops the release folder; both are usage
    // errors with code 2, as are a negative --historico and a --diretorio value without
    // NOME=PASTA.
    const Caso casos[] = {
        {base.mid(2), "certa", 2, QStringLiteral("Uso: TavikPublica")},
        {base.mid(0, 6), "certa", 2, QStringLiteral("Uso: TavikPublica")},
        {QStringList{QStringLiteral("--historico"), QStringLiteral("-1")} + base, "certa", 2,
         QStringLiteral("--historico")},
        {QStringList{QStringLiteral("--diretorio"), QStringLiteral("Caixa")} + base, "certa", 2,
         QStringLiteral("NOME=PASTA")},
        {base, "errada", 1, QStringLiteral("Senha incorreta para a chave secreta")},
        {base, nullptr, 1, QStringLiteral("TAVIK_PUBLICA_SENHA")},
        // The right password opens the key; the missing connection file stops it.
        {base, "certa", 1, QStringLiteral("Arquivo de conexão não encontrado")},
    };
    for (const Caso& c : casos) {
        // Set or cleared in every case, so a value left by an earlier case cannot change the
        // result.
        if (c.senha)
            qputenv(VariavelSenha, c.senha);
        else
            qunsetenv(VariavelSenha);
        QString saida, erros;
        QTextStream s(&saida), e(&erros);
        EXPECT_EQ(ExecutaTavikPublica(c.argumentos, s, e, {}), c.codigo)
            << c.argumentos.join(' ').toStdString();
        e.flush();
        EXPECT_TRUE(erros.contains(c.mensagem)) << erros.toStdString();
        // The acervo folder must still be missing after each failure, so nothing was written
        // before the refusal.
        EXPECT_FALSE(QDir(pasta.filePath(QStringLiteral("acervo"))).exists());
    }
    // Cleared so later tests in the process do not inherit the password.
    qunsetenv(VariavelSenha);
}

TEST(PastaDaRelease, SoArquivosComNomesPublicaveisEDistintos) {
    struct Caso {
        QStringList arquivos;
        QString erro; // empty: accepted
    };
    // Names that differ only in case count as the same name. A name ending in .zst is refused, and
    // the message names the file.
    const Caso casos[] = {
        {{QStringLiteral("Caixa.exe"), QStringLiteral("DB_metadata.sql")}, {}},
        {{}, QStringLiteral("Pasta da versão vazia")},
        {{QStringLiteral("Caixa.exe"), QStringLiteral("caixa.EXE")},
         QStringLiteral("Dois arquivos com o mesmo nome")},
        {{QStringLiteral("Caixa.exe"), QStringLiteral("Caixa.exe.zst")},
         QStringLiteral("Nome de arquivo que não pode ser publicado: Caixa.exe.zst")},
    };
    for (const Caso& c : casos) {
        QTemporaryDir pasta;
        for (const QString& nome : c.arquivos)
            gravaArquivo(pasta.filePath(nome), "x");
        // Every case gets a subfolder that must not appear in the list, so only files are read.
        QDir().mkdir(pasta.filePath(QStringLiteral("subpasta")));
        try {
            const QStringList lidos = ArquivosDaRelease(pasta.path());
            EXPECT_TRUE(c.erro.isEmpty()) << c.erro.toStdString();
            // Accepted names must come back in the order listed here.
            EXPECT_EQ(lidos, c.arquivos);
        } catch (const ErroPublicacao& e) {
            // startsWith lets the message carry more detail after the expected opening.
            EXPECT_TRUE(!c.erro.isEmpty() && e.mensagem().startsWith(c.erro))
                << e.mensagem().toStdString();
        }
    }
}
