/*
 * Base fixture for the database update tests, built on AmbienteServidores. SetUp creates a test
 * database on servidorDoAlvo loaded with the old schema and an Apps folder whose parametros.ini
 * names the script runner. It then fills the global connection settings for that database,
 * connects, and reads the settings for the program path. executa runs AtualizacaoBanco and records
 * the backup file, the failure reason and how often each callback fired. restaura and leRestaurado
 * restore a gbak backup and read it back.
 */
#include "fixture_atualizacaobanco.h"

#include "datamodule.h"
#include "estado.h"
#include "funcoes.h"
#include "ini/arquivoini.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace tavik::teste {

// The old schema: two SI_REGISTRO rows with a null version, and three clients, one with an
// accented letter and one with a quote written as ''.
const QByteArray kEsquemaAntigo =
    "CREATE TABLE SI_REGISTRO (SI_ID INTEGER NOT NULL PRIMARY KEY, SI_VERSAODB TIMESTAMP);\n"
    "CREATE TABLE CL_CLIENTE (CL_ID INTEGER NOT NULL PRIMARY KEY, CL_NOME VARCHAR(40));\n"
    "COMMIT;\n"
    "INSERT INTO SI_REGISTRO VALUES (1, NULL);\n"
    "INSERT INTO SI_REGISTRO VALUES (2, NULL);\n"
    "INSERT INTO CL_CLIENTE VALUES (1, 'Ana');\n"
    "INSERT INTO CL_CLIENTE VALUES (2, 'José');\n"
    "INSERT INTO CL_CLIENTE VALUES (3, 'O''Neil');\n"
    "COMMIT;\n";

// The published schema adds CL_EMAIL and a PE_PEDIDO table referring to clients. It begins with
// dialect and charset lines and carries no data or COMMIT.
const QByteArray kEsquemaPublicado =
    "SET SQL DIALECT 3;\nSET NAMES WIN1252;\n"
    "CREATE TABLE SI_REGISTRO (SI_ID INTEGER NOT NULL PRIMARY KEY, SI_VERSAODB TIMESTAMP);\n"
    "CREATE TABLE CL_CLIENTE (CL_ID INTEGER NOT NULL PRIMARY KEY, CL_NOME VARCHAR(40),\n"
    "  CL_EMAIL VARCHAR(80));\n"
    "CREATE TABLE PE_PEDIDO (PE_ID INTEGER NOT NULL PRIMARY KEY,\n"
    "  PE_IDCLIENTE INTEGER NOT NULL REFERENCES CL_CLIENTE (CL_ID), PE_VALOR NUMERIC(15,2));\n";

// A CONNECT line with bracketed fields in place of host, database, user and password.
const QByteArray kConnect = "CONNECT '[HOST]:[DATABASE]' USER '[USER]' PASSWORD '[PASS]';\n";

void AtualizacaoBancoBase::SetUp() {
    AmbienteServidores::SetUp();
    // An ASSERT in the base SetUp returns only from it, so the fatal failure is checked here to
    // stop before touching the database.
    if (HasFatalFailure())
        return;
    alvo = std::make_unique<BancoTeste>(servidorDoAlvo);
    alvo->executa(kEsquemaAntigo);
    if (HasFatalFailure())
        return;
    QDir().mkpath(instalacao->caminho(QStringLiteral("Apps")));
    // The runner path comes from the TAVIK_SCRIPT_EXE macro, read as local 8-bit text.
    defineRunner(QString::fromLocal8Bit(TAVIK_SCRIPT_EXE));

    // An empty servidorDoAlvo means the sandbox host from TAVIK_FB_HOST.
    ConfHost =
        servidorDoAlvo.isEmpty() ? variavel("TAVIK_FB_HOST") : QString::fromLatin1(servidorDoAlvo);
    ConfDatabase = alvo->pasta() + QStringLiteral("/alvo.fdb");
    ConfUsuario = variavel("TAVIK_FB_USER");
    ConfSenha = variavel("TAVIK_FB_PASSWORD");
    ConfProtocolo = QStringLiteral("firebird-2.1");
    // Connects only after every Conf* setting above is in place.
    ConectaBanco();

    // A drive-relative path with backslashes, resolved against the throwaway installation.
    estado.leConfiguracoes(QStringLiteral("\\Apps\\Novarel.exe"));
    estado.VersaoOnlineDB = QDateTime(QDate(2026, 11, 30), QTime(17, 45, 12));
}

void AtualizacaoBancoBase::TearDown() {
    // The database goes only once every connection to it is closed.
    AmbienteServidores::TearDown();
    // alvo goes after the base TearDown has deleted DM, DMon and dc.
    alvo.reset();
}

void AtualizacaoBancoBase::defineRunner(const QString& caminho) {
    ArquivoIni ini(arquivo(QStringLiteral("parametros.ini")));
    // ASSERT_TRUE here returns only from defineRunner; SetUp goes on after it.
    ASSERT_TRUE(ini.escreveTexto(QStringLiteral("SECAO"), QStringLiteral("ibescript"), caminho));
}

QString AtualizacaoBancoBase::arquivo(const QString& nome) const {
    return instalacao->caminho(QStringLiteral("Apps/") + nome);
}

void AtualizacaoBancoBase::escreve(const QString& nome, const QByteArray& conteudo) const {
    QFile f(arquivo(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

QByteArray AtualizacaoBancoBase::le(const QString& nome) const {
    QFile f(arquivo(nome));
    // "<missing>" tells an unreadable file from an empty one in a comparison's output.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool AtualizacaoBancoBase::existe(const QString& nome) const {
    return QFile::exists(arquivo(nome));
}

QStringList AtualizacaoBancoBase::backups() const {
    // Only file names, not full paths.
    return QDir(arquivo(QStringLiteral("DBBackup"))).entryList(QDir::Files);
}

novarel::AtualizacaoBanco::Resultado AtualizacaoBancoBase::executa() {
    novarel::AtualizacaoBanco atualizacao(estado);
    // Each callback only counts, so a test can check how many times waiting and bringing to the
    // front happened.
    atualizacao.aguardando = [this] { ++esperas; };
    atualizacao.trazParaFrente = [this] { ++trazidas; };
    const auto resultado = atualizacao.ExecutaSQL();
    // Backup and reason are read after ExecutaSQL, while the local updater still exists.
    backup = atualizacao.arquivoBackup();
    motivo = atualizacao.motivoFalha();
    return resultado;
}

QByteArray AtualizacaoBancoBase::versaoGravada() {
    // LIST(DISTINCT ...) gives one text with each different value once, a null as "<null>". The
    // two rows of the old schema give just "<null>"; two different versions give a comma-separated
    // list.
    return alvo->valor("SELECT LIST(DISTINCT COALESCE(CAST(SI_VERSAODB AS VARCHAR(30)), "
                       "'<null>')) FROM SI_REGISTRO");
}

std::pair<int, QByteArray> AtualizacaoBancoBase::restaura(const QString& arquivoGbk,
                                                          const QString& destino,
                                                          const QString& servidor) {
    QProcess gbak;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // FIREBIRD is set to the sandbox's root for the gbak process.
    ambiente.insert(QStringLiteral("FIREBIRD"), variavel("TAVIK_FB_ROOT"));
    gbak.setProcessEnvironment(ambiente);
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    // -c creates a new database at servidor:destino from the backup file.
    gbak.start(QStringLiteral("gbak"),
               {QStringLiteral("-c"), QStringLiteral("-user"), variavel("TAVIK_FB_USER"),
                QStringLiteral("-password"), variavel("TAVIK_FB_PASSWORD"), arquivoGbk,
                servidor + QLatin1Char(':') + destino});
    // After 120 s the result is -1 with a fixed message.
    if (!gbak.waitForFinished(120000))
        return {-1, "gbak did not end"};
    // A crash gives -1; otherwise gbak's exit code, with its merged output.
    return {gbak.exitStatus() == QProcess::NormalExit ? gbak.exitCode() : -1, gbak.readAll()};
}

std::pair<QByteArray, QByteArray> AtualizacaoBancoBase::leRestaurado(const QByteArray& conexao) {
    script::ParametrosConexao p = alvo->parametros();
    // The same parameters as the target database, with only the database replaced by conexao.
    p.banco = conexao;
    auto banco = script::Banco::conecta(p);
    std::pair<QByteArray, QByteArray> lido;
    {
        script::Transacao tr(*banco);
        const auto clientes = script::executa(*banco, tr, "SELECT COUNT(*) FROM CL_CLIENTE");
        // First cell of the first row, or "?" when there is none.
        lido.first = clientes.linhas.value(0).value(0).value_or("?").trimmed();
        const auto colunas = script::executa(
            *banco, tr,
            "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'CL_EMAIL'");
        lido.second = colunas.linhas.value(0).value(0).value_or("?").trimmed();
        // Confirmed inside its own scope, so the transaction is gone before banco->apaga() is
        // called.
        tr.confirma();
    }
    banco->apaga();
    return lido;
}

} // namespace tavik::teste
