// Signed updates against both of the sandbox's FTP servers: the vendor's
// signatures are made by the real minisign tool at test time, and a download
// takes its destination's place only when one of the listed keys signed it.
#include "apoio_agente.h"
#include "execucao_avulsa.h"

#include "support/minisign.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::teste;

namespace {

// The vendor's key pairs, made once for all the cases.
class Chaves {
public:
    // A function-local static, so the two key pairs are made on first use and shared by every case
    // in the test binary.
    static Chaves& todas() {
        static Chaves c;
        return c;
    }
    ParMinisign a, b;

private:
    // All members, pasta included, are built before this body runs, so pasta's folder already
    // exists although it is declared after the pairs.
    Chaves() {
        a = geraParMinisign(pasta.path(), QStringLiteral("a"));
        b = geraParMinisign(pasta.path(), QStringLiteral("b"));
    }
    QTemporaryDir pasta;
};

// One signature scenario; cases that omit aceitaLegada keep it false.
struct Caso {
    const char* nome;
    qsizetype tamanho;
    // Settings: which keys the shop lists ("a", "b", "a,b", or a text).
    const char* chaves;
    // What the vendor publishes beside the file.
    enum {
        Boa,
        Legada,
        Adulterada,
        LegadaAdulterada,
        Ausente,
        ChaveB,
        DeOutro,
        ComentarioTrocado
    } assinatura;
    const char* motivo;        // the log's reason, empty when the file goes in
    bool baixa;                // whether the file itself is fetched
    bool aceitaLegada = false; // the shop's assinaturalegada=1
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const Caso& c, std::ostream* saida) {
    *saida << c.nome;
}

// Fourteen cases, with sizes from 0 bytes to 3 MiB; baixa is true only for good signatures and
// tampered contents, where the file has to be fetched before it can be accepted or refused.
const Caso Casos[] = {
    {"Good", 300 * 1024, "a", Caso::Boa, "", true},
    {"Legacy", 300 * 1024, "a", Caso::Legada, "", true, true},
    {"LegacyRefusedByDefault", 5000, "a", Caso::Legada,
     "Assinatura em formato antigo recusada: Caixa", false},
    {"EmptyFile", 0, "a", Caso::Boa, "", true},
    {"TwoKeysSecondSigns", 5000, "a,b", Caso::ChaveB, "", true},
    {"TwoKeysBlanksAround", 5000, " b , a ", Caso::Boa, "", true},
    {"Tampered", 300 * 1024, "a", Caso::Adulterada, "Assinatura inválida: Caixa", true},
    {"TamperedLargeKeepsNoPart", 3 * 1024 * 1024, "a", Caso::Adulterada,
     "Assinatura inválida: Caixa", true},
    {"TamperedLegacy", 5000, "a", Caso::LegadaAdulterada, "Assinatura inválida: Caixa", true, true},
    {"Missing", 5000, "a", Caso::Ausente, "Assinatura ausente: Caixa", false},
    {"KeyNotListed", 5000, "a", Caso::ChaveB, "Assinatura inválida: Caixa", false},
    {"AnotherFilesSignature", 5000, "a", Caso::DeOutro, "Assinatura de outro arquivo: Caixa",
     false},
    {"TrustedCommentChanged", 5000, "a", Caso::ComentarioTrocado, "Assinatura inválida: Caixa",
     false},
    {"UnreadableKeyStillDemandsSignature", 5000, "lixo", Caso::Boa, "Assinatura inválida: Caixa",
     false},
};

// One test instance: the environment prefix and label of a sandbox server, with the case to run
// against it.
struct Parametro {
    const char* prefixo;
    const char* servidor;
    Caso caso;
};

void PrintTo(const Parametro& p, std::ostream* saida) {
    *saida << p.servidor << " " << p.caso.nome;
}

class Assinatura : public ::testing::TestWithParam<Parametro> {};

// The setting's text: each "a" or "b" between the commas becomes that key,
// the blanks around it kept.
QString chavesDe(const char* texto) {
    // Splitting " b , a " on commas gives " b " and " a "; each trims to a key name, so its one
    // letter becomes that public key with the blanks kept, giving " <b's key> , <a's key> ". A
    // text such as "lixo" stays as it is.
    QStringList pedacos = QString::fromUtf8(texto).split(QLatin1Char(','));
    for (QString& p : pedacos) {
        if (p.trimmed() == QLatin1String("a"))
            p.replace(QLatin1Char('a'), Chaves::todas().a.publica);
        else if (p.trimmed() == QLatin1String("b"))
            p.replace(QLatin1Char('b'), Chaves::todas().b.publica);
    }
    return pedacos.join(QLatin1Char(','));
}

} // namespace

TEST_P(Assinatura, OnlyAFileSignedByAListedKeyReplacesTheOldOne) {
    const Caso& caso = GetParam().caso;
    const ServidorFtp servidor =
        ServidorFtp::doSandbox(GetParam().prefixo, QString::fromUtf8(GetParam().servidor));
    // Stops the case when the server's address could not be read.
    ASSERT_FALSE(servidor.host.isEmpty());
    const ParMinisign& a = Chaves::todas().a;
    const ParMinisign& b = Chaves::todas().b;
    const QString remota = servidor.pastaRemota(QStringLiteral("assinatura"));
    const QByteArray dados = conteudoDeTeste(caso.tamanho, 's');

    QByteArray publicado = dados;
    QByteArray minisig;
    switch (caso.assinatura) {
    case Caso::Boa:
        minisig = assinaMinisign(dados, "Caixa.exe", a);
        break;
    case Caso::Legada:
        minisig = assinaMinisign(dados, "Caixa.exe", a, true);
        break;
    case Caso::Adulterada:
        minisig = assinaMinisign(dados, "Caixa.exe", a);
        // The bit is flipped after signing, so the signature still covers the original bytes; only
        // the empty-file case has size 0, and it uses Boa, so this index never meets an empty
        // array.
        publicado[publicado.size() / 2] = char(publicado[publicado.size() / 2] ^ 1);
        break;
    case Caso::LegadaAdulterada:
        minisig = assinaMinisign(dados, "Caixa.exe", a, true);
        // Appending a byte after signing makes the legacy signature wrong for the published file.
        publicado.append('x');
        break;
    case Caso::Ausente:
        break;
    case Caso::ChaveB:
        minisig = assinaMinisign(dados, "Caixa.exe", b);
        break;
    case Caso::DeOutro:
        // A genuine signature of another published file, put beside this one.
        minisig = assinaMinisign(dados, "Balcao.exe", a);
        break;
    case Caso::ComentarioTrocado: {
        // Signs with a trusted comment naming Outro.exe, then rewrites it to Caixa.exe, so the
        // comment reads correctly but no longer matches what the key signed.
        minisig = assinaMinisign(dados, "Caixa.exe", a, false, "timestamp:1\tfile:Outro.exe");
        minisig.replace("file:Outro.exe", "file:Caixa.exe");
        break;
    }
    }
    servidor.poe(remota + "/Caixa.exe", publicado);
    // Ausente publishes the file alone, with no .minisig beside it.
    if (!minisig.isEmpty())
        servidor.poe(remota + "/Caixa.exe.minisig", minisig);

    ExecucaoAvulsa e;
    e.exigeAssinatura(chavesDe(caso.chaves), caso.aceitaLegada);
    const QString pasta = e.local.filePath(QStringLiteral("sistemas"));
    const QString destino = pasta + "/Caixa.exe";
    const QByteArray velho("programa antigo");
    // The old program at the destination lets each branch check whether it was replaced or kept.
    gravaArquivo(destino, velho);

    const QString motivo = QString::fromUtf8(caso.motivo);
    const QString status =
        e.executa({{"Caixa", remota + "/Caixa.exe", destino, "DOWNLOAD"}}, servidor);
    const QStringList log = e.painel.textos();
    // An empty motivo marks a case where the download must replace the program; any other text is
    // the reason expected both in the log and in the full return file.
    if (motivo.isEmpty()) {
        EXPECT_EQ(status, QStringLiteral("[Caixa]\r\nstatus=OK\r\n"))
            << log.join('\n').toStdString();
        EXPECT_EQ(leArquivo(destino), dados);
        EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden).size(), 2)
            << "the new file and the old one's backup";
        EXPECT_TRUE(log.contains(QStringLiteral("Assinatura verificada: Caixa")));
    } else {
        EXPECT_EQ(status, QStringLiteral("[Caixa]\r\nstatus=ERROR\r\n"));
        EXPECT_TRUE(log.contains(motivo)) << log.join('\n').toStdString();
        EXPECT_TRUE(e.retornoCompleto.contains(QStringLiteral("mensagem=") + motivo))
            << e.retornoCompleto.toStdString();
        EXPECT_EQ(leArquivo(destino), velho);
        EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Caixa.exe")})
            << "no backup, no part kept for a resume";
        EXPECT_FALSE(log.contains(QStringLiteral("Assinatura verificada: Caixa")));
    }
    // Only the unreadable-key case expects the key to be reported as invalid; its motivo shows
    // that a signature is still demanded.
    if (QByteArray(caso.chaves) == "lixo")
        EXPECT_TRUE(log.contains(QStringLiteral("Chave pública inválida: lixo")));
    // A signature that cannot hold is refused before the file is fetched.
    EXPECT_EQ(log.contains(QStringLiteral("Iniciando download: Caixa")), caso.baixa);
    QDir(servidor.local(remota)).removeRecursively();
}

// Without exigeAssinatura no key is set, so the download must go through as before and no log line
// may start with "Assinatura".
TEST(AssinaturaSemChave, WithoutAKeyNothingIsAskedAndNothingChanges) {
    const ServidorFtp servidor = ServidorFtp::doSandbox("TAVIK_FTP", QStringLiteral("pyftpdlib"));
    ASSERT_FALSE(servidor.host.isEmpty());
    const QString remota = servidor.pastaRemota(QStringLiteral("semchave"));
    servidor.poe(remota + "/Caixa.exe", "novo");
    ExecucaoAvulsa e;
    // The destination lies directly in the temporary folder, which already exists.
    const QString destino = e.local.filePath(QStringLiteral("Caixa.exe"));
    EXPECT_EQ(e.executa({{"Caixa", remota + "/Caixa.exe", destino, "DOWNLOAD"}}, servidor),
              QStringLiteral("[Caixa]\r\nstatus=OK\r\n"));
    EXPECT_EQ(leArquivo(destino), QByteArray("novo"));
    for (const QString& linha : e.painel.textos())
        EXPECT_FALSE(linha.startsWith(QStringLiteral("Assinatura"))) << linha.toStdString();
    QDir(servidor.local(remota)).removeRecursively();
}

namespace {

// The genuine ".minisig" with its algorithm bytes "ED" (pre-hashed) turned
// into "Ed" (legacy); key id, signature, trusted comment and global
// signature stay as the vendor made them.
QByteArray comoLegada(const QByteArray& minisig) {
    // The second line of a .minisig holds the base64 signature body, whose first two bytes name
    // the algorithm; only the second byte changes, from 'D' to 'd', and then the body is encoded
    // again and the lines are rejoined.
    QList<QByteArray> linhas = minisig.split('\n');
    QByteArray corpo = QByteArray::fromBase64(linhas.value(1).trimmed());
    EXPECT_TRUE(corpo.startsWith("ED")) << minisig.constData();
    corpo[1] = 'd';
    linhas[1] = corpo.toBase64();
    return linhas.join('\n');
}

// The digest of all the bytes in one piece, which is the value a pre-hashed signature signs;
// served as file content, it therefore satisfies the same signature read in the legacy form.
QByteArray blake2b512(const QByteArray& dados) {
    ResumoMinisign resumo;
    resumo.acrescenta(dados.constData(), dados.size());
    return resumo.resultado();
}

} // namespace

// Someone who can write to the FTP server, or change plain FTP on the way,
// serves as Caixa.exe the 64 bytes of the genuine file's BLAKE2b-512 beside
// the genuine signature turned legacy, which holds for those 64 bytes. A
// shop that did not ask for legacy signatures keeps its program and its
// backups.
TEST(AssinaturaRebaixada, TheDigestServedWithTheSignatureTurnedLegacyIsRefused) {
    const ParMinisign& a = Chaves::todas().a;
    const QByteArray genuino = conteudoDeTeste(300 * 1024, 'g');
    const QByteArray forjado = blake2b512(genuino);
    const QByteArray assinaturaForjada = comoLegada(assinaMinisign(genuino, "Caixa.exe", a));
    {
        // The forged pair passes every check of the legacy form.
        const auto lida = LeAssinatura(assinaturaForjada);
        // The rewritten body reads as the legacy form, and both the key check and the file check
        // accept the 64-byte digest as Caixa.exe, so below only the refusal of the legacy form can
        // stop it.
        ASSERT_TRUE(lida && !lida->preHash);
        ChavePublica chave;
        ASSERT_EQ(ConfereAssinatura(*lida, LeChavesPublicas(a.publica), "Caixa.exe", &chave),
                  ResultadoAssinatura::Valida);
        QTemporaryDir pasta;
        gravaArquivo(pasta.filePath("Caixa.exe"), forjado);
        QFile arquivo(pasta.filePath("Caixa.exe"));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        ASSERT_TRUE(ConfereArquivo(arquivo, *lida, chave));
    }
    const QByteArray velho("programa antigo");
    // Three older backups beside the program show whether the refused update prunes any of them.
    const QStringList backups{"Caixa_bkp20250101080000.exe", "Caixa_bkp20250201080000.exe",
                              "Caixa_bkp20250301080000.exe"};
    for (const auto& [prefixo, nome] :
         {std::pair{"TAVIK_FTP", "pyftpdlib"}, std::pair{"TAVIK_FTP2", "vsftpd"}}) {
        // Adds the server's name to every failure inside this pass of the loop.
        SCOPED_TRACE(nome);
        const ServidorFtp servidor = ServidorFtp::doSandbox(prefixo, QString::fromUtf8(nome));
        ASSERT_FALSE(servidor.host.isEmpty());
        const QString remota = servidor.pastaRemota(QStringLiteral("rebaixada"));
        servidor.poe(remota + "/Caixa.exe", forjado);
        servidor.poe(remota + "/Caixa.exe.minisig", assinaturaForjada);
        ExecucaoAvulsa e;
        // Only key a is listed, and legacy signatures stay refused, the default of
        // exigeAssinatura.
        e.exigeAssinatura(a.publica);
        const QString pasta = e.local.filePath(QStringLiteral("sistemas"));
        const QString destino = pasta + "/Caixa.exe";
        gravaArquivo(destino, velho);
        for (const QString& b : backups)
            gravaArquivo(pasta + "/" + b, b.toLatin1());

        EXPECT_EQ(e.executa({{"Caixa", remota + "/Caixa.exe", destino, "DOWNLOAD"}}, servidor),
                  QStringLiteral("[Caixa]\r\nstatus=ERROR\r\n"));
        const QStringList log = e.painel.textos();
        EXPECT_TRUE(log.contains(QStringLiteral("Assinatura em formato antigo recusada: Caixa")))
            << log.join('\n').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Assinatura verificada: Caixa")));
        EXPECT_EQ(leArquivo(destino), velho);
        QStringList esperados = backups;
        esperados << QStringLiteral("Caixa.exe");
        esperados.sort();
        // Both lists are sorted by name, so the joined texts are equal only when the folder holds
        // exactly the backups and the program.
        EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(", "),
                  esperados.join(", "))
            << "no backup pruned, nothing left beside the program";
        for (const QString& b : backups)
            EXPECT_EQ(leArquivo(pasta + "/" + b), b.toLatin1());
        QDir(servidor.local(remota)).removeRecursively();
    }
}

namespace {

// Crosses the two sandbox servers with the fourteen cases into 28 instances, the pyftpdlib ones
// first.
std::vector<Parametro> parametros() {
    std::vector<Parametro> r;
    for (const auto& [prefixo, nome] :
         {std::pair{"TAVIK_FTP", "pyftpdlib"}, std::pair{"TAVIK_FTP2", "vsftpd"}})
        for (const Caso& c : Casos)
            r.push_back({prefixo, nome, c});
    return r;
}

} // namespace

// Names each instance by server and case, as in "vsftpd_Tampered", which gtest shows after the
// suite and test names.
INSTANTIATE_TEST_SUITE_P(Casos, Assinatura, ::testing::ValuesIn(parametros()),
                         [](const ::testing::TestParamInfo<Parametro>& info) {
                             return std::string(info.param.servidor) + "_" + info.param.caso.nome;
                         });
