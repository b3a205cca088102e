#include "ansi.h"
#include "core/buscaatualizacoes.h"
#include "dcomponent.h"
#include "estado.h"
#include "ferramentas.h"
#include "fixture_busca.h"
#include "indice.h"
#include "programa.h"
#include "publicacao.h"
#include "support/minisign.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace tavik;
using namespace tavik::publica;
using namespace tavik::teste;

namespace {

// Each test publishes into a folder of its own beside the one the shops
// read, so that other tests' files there stay.
QString pastaRemotaDoTeste() {
    const auto* teste = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("/www/arquivos/publicacao-%1-%2/")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromLatin1(teste->name()).section(QLatin1Char('/'), 0, 0));
}
const QString Sistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");
constexpr qint64 TamanhoModulo = 4 * 1024 * 1024;

// A value of the package's [CONEXAO], enciphered for the agent.
QString cifra(const QString& texto) {
    return QString::fromLatin1(TCriptografa::TextoParaHex(paraAnsi(texto), dc->Criptografa.Key()));
}

QString variavelDe(const QString& prefixo, const char* sufixo) {
    return variavel((prefixo + QLatin1String(sufixo)).toLatin1().constData());
}

// One release of the suite: a module, the schema script and a logo.
struct Release {
    QByteArray caixa;
    QByteArray schema;
    QByteArray logo = QByteArray("PNG logo da loja").repeated(50);
};

Release primeira() {
    return {executavel(QStringLiteral("1.0.0.27"), TamanhoModulo, 21), "CREATE TABLE A (X INT);\n"};
}

Release segunda() {
    return {executavel(QStringLiteral("1.0.0.28"), TamanhoModulo, 21,
                       {70000, TamanhoModulo / 2, TamanhoModulo - 300}),
            "CREATE TABLE A (X INT, Y INT);\n"};
}

// A publication against one of the sandbox's FTP servers, over TLS as
// Tranzel speaks it, with the sandbox's registry.
class Publicacao : public BuscaNosServidores, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        BuscaNosServidores::SetUp();
        if (HasFatalFailure())
            return;
        const QString prefixo = QString::fromLatin1(GetParam());
        pastaRemota = pastaRemotaDoTeste();
        casa = variavelDe(prefixo, "_HOME") + pastaRemota;
        QDir(casa).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(casa));
        // vsftpd writes as its own user.
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("--reference=") + casa + QStringLiteral(".."), casa});
        par = geraParMinisign(pasta.path(), QStringLiteral("fornecedor"));
        const QString porta = variavelDe(prefixo, "_PORT");
        gravaArquivo(pasta.filePath(QStringLiteral("conexao.ini")),
                     ("[CONEXAO]\r\nhost=" + cifra(QStringLiteral("localhost:") + porta) +
                      "\r\nusername=" + cifra(variavelDe(prefixo, "_USER")) + "\r\npassword=" +
                      cifra(variavelDe(prefixo, "_PASSWORD")) + "\r\npassivo=1\r\ntls=1\r\n")
                         .toLatin1());
        gravaArquivo(pasta.filePath(QStringLiteral("registro.ini")),
                     ("[REGISTRO]\r\nhost=" + variavel("TAVIK_MY_HOST") + "\r\nporta=" +
                      variavel("TAVIK_MY_PORT") + "\r\nbanco=" + variavel("TAVIK_MY_DATABASE") +
                      "\r\nusuario=" + variavel("TAVIK_MY_USER") +
                      "\r\nsenha=" + variavel("TAVIK_MY_PASSWORD") + "\r\n")
                         .toLatin1());
    }

    void TearDown() override {
        if (!casa.isEmpty()) {
            chmod(QFile::encodeName(casa).constData(), 0755);
            QDir(casa).removeRecursively();
        }
        BuscaNosServidores::TearDown();
    }

    QString releasePasta(const Release& r) {
        const QString p = pasta.filePath(QStringLiteral("release%1").arg(++releases));
        gravaArquivo(p + QStringLiteral("/Caixa.exe"), r.caixa);
        gravaArquivo(p + QStringLiteral("/DB_metadata.sql"), r.schema);
        gravaArquivo(p + QStringLiteral("/logo_caixa.png"), r.logo);
        return p;
    }

    int publica(const QString& release, const QStringList& extras = {}) {
        QStringList args{
            QStringLiteral("--chave"),        par.secreta,
            QStringLiteral("--conexao"),      pasta.filePath(QStringLiteral("conexao.ini")),
            QStringLiteral("--certificados"), variavel("TAVIK_FTP_CA"),
            QStringLiteral("--acervo"),       pasta.filePath(QStringLiteral("acervo")),
            QStringLiteral("--registro"),     pasta.filePath(QStringLiteral("registro.ini")),
            QStringLiteral("--pasta-remota"), pastaRemota};
        saida.clear();
        erros.clear();
        QTextStream s(&saida), e(&erros);
        const int codigo = ExecutaTavikPublica(args + extras + QStringList{release}, s, e, {});
        s.flush();
        e.flush();
        return codigo;
    }

    // name -> bytes of every file in the published folder.
    std::map<QString, QByteArray> servidor() const {
        std::map<QString, QByteArray> arquivos;
        for (const QString& nome : QDir(casa).entryList(QDir::Files | QDir::Hidden))
            arquivos[nome] = leArquivo(casa + nome);
        return arquivos;
    }

    IndicePublicacao indice() const {
        const auto lido = IndicePublicacao::le(leArquivo(casa + QStringLiteral("indice.ini")));
        EXPECT_TRUE(lido);
        return lido.value_or(IndicePublicacao{});
    }

    // Every signature on the server, checked by minisign against the
    // vendor's public key; how many there were.
    int assinaturasAceitas() const {
        const QString pub = par.secreta.chopped(4) + QStringLiteral(".pub");
        int n = 0;
        for (const QString& nome : QDir(casa).entryList({QStringLiteral("*.minisig")}))
            n += minisignAceita(casa + nome.chopped(8), pub) ? 1 : 0;
        return n;
    }

    QStringList linhasRegistro() {
        QStringList linhas;
        QSqlQuery q(my);
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT MV_NOME, MV_DIRETORIO, MV_VERSAO, MV_DATAHORA FROM MV_MODULOVERSAO")));
        while (q.next())
            linhas << QStringLiteral("%1|%2|%3|%4")
                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA")));
        while (q.next())
            linhas << q.value(0).toString();
        return linhas;
    }

    QDateTime dataSchemaPublicada() {
        QSqlQuery q(my);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA")));
        EXPECT_TRUE(q.next());
        return q.value(0).toDateTime();
    }

    void busca() {
        estado->LimpaCampos();
        novarel::BuscaAtualizacoes b(*estado);
        b.processaMensagens = [] {};
        b.relogio = [] { return QDateTime::currentDateTime(); };
        b.executa(false, false);
    }

    QTemporaryDir pasta;
    QString pastaRemota;
    QString casa;
    ParMinisign par;
    QString saida, erros;
    int releases = 0;
};

QStringList comoTexto(const std::vector<novarel::LinhaAtualizacao>& linhas) {
    QStringList t;
    for (const auto& l : linhas)
        t << l.modulo() + QLatin1Char('|') + l.tipo() + QLatin1Char('|') + l.local() +
                 QLatin1Char('|') + l.online();
    return t;
}

} // namespace

// Two releases in a row: the first publishes every file whole and
// compressed, the second adds a patch from the first; every signature
// holds, the patch rebuilds the new module with the zstd tool, and Novarel's
// search then offers what the registry says.
TEST_P(Publicacao, DuasVersoesSeguidasChegamAoServidorEAoRegistro) {
    const Release r1 = primeira();
    const QString pasta1 = releasePasta(r1);

    // A new module without its folder stops before anything moves.
    ASSERT_EQ(publica(pasta1), 1) << saida.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("Módulo novo sem MV_DIRETORIO")))
        << erros.toStdString();
    EXPECT_TRUE(servidor().empty());
    EXPECT_TRUE(linhasRegistro().isEmpty());

    const QStringList diretorio{QStringLiteral("--diretorio"), QStringLiteral("Caixa=") + Sistemas};
    ASSERT_EQ(publica(pasta1, diretorio), 0) << erros.toStdString();
    EXPECT_EQ(indice().sequencia, 1);
    EXPECT_EQ(assinaturasAceitas(), 4); // three files and the index
    EXPECT_EQ(servidor().at(QStringLiteral("Caixa.exe")), r1.caixa);
    const QStringList registro1 = linhasRegistro();
    ASSERT_EQ(registro1.size(), 2);
    EXPECT_TRUE(registro1[0].startsWith(QStringLiteral("Caixa|") + Sistemas +
                                        QStringLiteral("|1.0.0.27|")));

    // The shop has the first release installed.
    gravaArquivo(nativo(Sistemas + QStringLiteral("Caixa.exe")), r1.caixa);
    schemaLocal(dataSchemaPublicada());
    busca();
    EXPECT_TRUE(modulos().isEmpty()) << modulos().join(QLatin1Char(',')).toStdString();

    const Release r2 = segunda();
    const QString pasta2 = releasePasta(r2);
    // A dry run changes nothing and tells what a shop on release 1 moves.
    const auto antes = servidor();
    ASSERT_EQ(publica(pasta2, {QStringLiteral("--simulacao")}), 0) << erros.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Simulação da publicação 2"))) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("MV_MODULOVERSAO Caixa: 1.0.0.27 -> 1.0.0.28")));
    EXPECT_TRUE(saida.contains(QStringLiteral("da publicação 1 (")));
    EXPECT_TRUE(antes == servidor());
    EXPECT_EQ(linhasRegistro(), registro1);

    QThread::sleep(1); // MV_DATAHORA keeps whole seconds
    ASSERT_EQ(publica(pasta2), 0) << erros.toStdString();
    const IndicePublicacao i2 = indice();
    EXPECT_EQ(i2.sequencia, 2);
    const ArquivoPublicado* caixa = i2.arquivo(QStringLiteral("Caixa.exe"));
    ASSERT_TRUE(caixa);
    ASSERT_EQ(caixa->patches.size(), 1u);
    EXPECT_EQ(caixa->patches[0].sha256Antigo, Sha256(r1.caixa));
    EXPECT_EQ(caixa->sha256, Sha256(r2.caixa));
    EXPECT_LT(caixa->patches[0].tamanho, TamanhoModulo / 100);
    EXPECT_TRUE(i2.arquivo(QStringLiteral("logo_caixa.png"))->patches.empty());
    EXPECT_EQ(assinaturasAceitas(), 4);
    for (const auto& [nome, bytes] : servidor())
        EXPECT_FALSE(nome.contains(QStringLiteral(".publicando"))) << nome.toStdString();

    // The patch on the server, applied by the zstd tool to the installed file.
    QByteArray texto;
    ASSERT_EQ(rodaFerramenta(QStringLiteral("zstd"),
                             {"-d", "-q", "-f",
                              "--patch-from=" + nativo(Sistemas + QStringLiteral("Caixa.exe")),
                              casa + caixa->patches[0].arquivo, "-o",
                              pasta.filePath(QStringLiteral("aplicado"))},
                             {}, &texto),
              0)
        << texto.constData();
    EXPECT_TRUE(leArquivo(pasta.filePath(QStringLiteral("aplicado"))) == r2.caixa);

    // Novarel's search: the new schema date brings the database rows, the
    // module its update.
    busca();
    const QStringList linhas = comoTexto(estado->cdAtualizacao.linhasArmazenadas());
    ASSERT_EQ(linhas.size(), 5) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("SQL | DATABASE Firebird|SQL|")));
    EXPECT_EQ(linhas[4], QStringLiteral("Caixa|Atualização|1.0.0.27|1.0.0.28"));
}

// A server that refuses an upload halfway leaves the previous release as it
// was on the server and in the registry; once it takes files again, the
// same release goes out as the next number.
TEST_P(Publicacao, ServidorQueRecusaUmEnvioDeixaAPublicacaoAnteriorInteira) {
    const QStringList diretorio{QStringLiteral("--diretorio"), QStringLiteral("Caixa=") + Sistemas};
    ASSERT_EQ(publica(releasePasta(primeira()), diretorio), 0) << erros.toStdString();
    const auto antes = servidor();
    const QStringList registroAntes = linhasRegistro();

    // pyftpdlib runs as root, so a read-only folder would not stop it: the
    // index's temporary name is taken by a folder, and the last upload fails.
    // vsftpd writes as its own user: its folder turns read-only, and the
    // first upload fails.
    const bool vsftpd = QString::fromLatin1(GetParam()) == QStringLiteral("TAVIK_FTP2");
    const QString bloqueio = casa + NomeTemporario(QStringLiteral("indice.ini"), 2);
    if (vsftpd)
        ASSERT_EQ(chmod(QFile::encodeName(casa).constData(), 0555), 0);
    else
        ASSERT_TRUE(QDir().mkdir(bloqueio));

    const QString pasta2 = releasePasta(segunda());
    EXPECT_EQ(publica(pasta2), 1) << saida.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("Publicação interrompida"))) << erros.toStdString();
    EXPECT_TRUE(antes == servidor());
    EXPECT_EQ(linhasRegistro(), registroAntes);

    if (vsftpd)
        ASSERT_EQ(chmod(QFile::encodeName(casa).constData(), 0755), 0);
    else
        ASSERT_TRUE(QDir().rmdir(bloqueio));
    ASSERT_EQ(publica(pasta2), 0) << erros.toStdString();
    EXPECT_EQ(indice().sequencia, 2);
    EXPECT_EQ(indice().arquivo(QStringLiteral("Caixa.exe"))->patches.size(), 1u);
    EXPECT_NE(linhasRegistro(), registroAntes);
}

INSTANTIATE_TEST_SUITE_P(Servidores, Publicacao, ::testing::Values("TAVIK_FTP", "TAVIK_FTP2"),
                         [](const auto& info) {
                             return std::string(info.param) == "TAVIK_FTP" ? "pyftpdlib" : "vsftpd";
                         });

// With --historico 1 each file offers a patch from the version just before
// it only; the patch that falls out of the history leaves the server, and a
// file missing from the release folder stays listed as it was.
TEST_P(Publicacao, HistoricoCurtoApagaPatchesAntigosEMantemOQueNaoVeio) {
    const QByteArray logo = QByteArray("logo da loja, versao ").repeated(4000);
    QStringList pastas;
    QStringList shas;
    for (int versao = 1; versao <= 3; ++versao) {
        const QString p = pasta.filePath(QStringLiteral("logos%1").arg(versao));
        const QByteArray bytes = logo + QByteArray::number(versao);
        gravaArquivo(p + QStringLiteral("/logo_caixa.png"), bytes);
        if (versao == 1)
            gravaArquivo(p + QStringLiteral("/DB_metadata.sql"), "CREATE TABLE A (X INT);\n");
        ASSERT_EQ(publica(p, {QStringLiteral("--historico"), QStringLiteral("1")}), 0)
            << erros.toStdString();
        shas << Sha256(bytes);
    }
    const IndicePublicacao i3 = indice();
    EXPECT_EQ(i3.sequencia, 3);
    const ArquivoPublicado* logoPublicado = i3.arquivo(QStringLiteral("logo_caixa.png"));
    ASSERT_TRUE(logoPublicado);
    ASSERT_EQ(logoPublicado->patches.size(), 1u);
    EXPECT_EQ(logoPublicado->patches[0].sha256Antigo, shas[1]);
    const auto arquivos = servidor();
    EXPECT_TRUE(arquivos.count(logoPublicado->patches[0].arquivo));
    EXPECT_FALSE(
        arquivos.count(QStringLiteral("logo_caixa.png.") + shas[0] + QStringLiteral(".patch")));
    const ArquivoPublicado* schema = i3.arquivo(QStringLiteral("DB_metadata.sql"));
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->sha256, Sha256("CREATE TABLE A (X INT);\n"));
    EXPECT_TRUE(arquivos.count(QStringLiteral("DB_metadata.sql.zst")));
    EXPECT_EQ(assinaturasAceitas(), 3);
}

// The registry is written in one transaction: when the schema date cannot
// be written, the module rows written before it are rolled back, and the
// command says the files are already on the server.
TEST_P(Publicacao, RegistroQueFalhaNoMeioNaoGuardaNadaDaPublicacao) {
    const QStringList diretorio{QStringLiteral("--diretorio"), QStringLiteral("Caixa=") + Sistemas};
    ASSERT_EQ(publica(releasePasta(primeira()), diretorio), 0) << erros.toStdString();
    const QStringList registroAntes = linhasRegistro();
    executa(my, QStringLiteral("RENAME TABLE SIDB_VERSAOMETADATA TO SIDB_FORA"));
    const int codigo = publica(releasePasta(segunda()));
    executa(my, QStringLiteral("RENAME TABLE SIDB_FORA TO SIDB_VERSAOMETADATA"));
    EXPECT_EQ(codigo, 1) << saida.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("Os arquivos da publicação 2 já estão no servidor")))
        << erros.toStdString();
    EXPECT_EQ(linhasRegistro(), registroAntes);
    EXPECT_EQ(indice().sequencia, 2);
}

// Over TLS the command, like Tranzel, talks only to a server whose
// certificate names the host it was given: by address, the sandbox's
// certificate (made for "localhost") is refused before the login.
TEST_P(Publicacao, CertificadoQueNaoNomeiaOHostRecusaAPublicacao) {
    const QString prefixo = QString::fromLatin1(GetParam());
    gravaArquivo(
        pasta.filePath(QStringLiteral("conexao.ini")),
        ("[CONEXAO]\r\nhost=" + cifra(QStringLiteral("127.0.0.1:") + variavelDe(prefixo, "_PORT")) +
         "\r\nusername=" + cifra(variavelDe(prefixo, "_USER")) +
         "\r\npassword=" + cifra(variavelDe(prefixo, "_PASSWORD")) + "\r\ntls=1\r\n")
            .toLatin1());
    const QStringList diretorio{QStringLiteral("--diretorio"), QStringLiteral("Caixa=") + Sistemas};
    EXPECT_EQ(publica(releasePasta(primeira()), diretorio), 1) << saida.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("Certificado do servidor 127.0.0.1:")))
        << erros.toStdString();
    EXPECT_TRUE(servidor().empty());
    EXPECT_TRUE(linhasRegistro().isEmpty());
}
