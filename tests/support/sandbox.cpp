/*
 * Ties the tests to the sandbox servers through environment variables. variavel reads one and
 * fails the test softly when it is empty. firebird and mariadb each register a named connection
 * once per process and reuse it afterwards. executa prepares a statement, binds values by position
 * and runs it. Instalacao makes a temporary drive, points TAVIK_DRIVE at it and writes a
 * config.ini for the sandbox with enciphered credentials and module key. It restores the previous
 * TAVIK_DRIVE when destroyed.
 */
#include "support/sandbox.h"

#include "ansi.h"
#include "criptografa.h"
#include "ini/arquivoini.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tavik::teste {

QString variavel(const char* nome) {
    const QString valor = qEnvironmentVariable(nome);
    // ADD_FAILURE does not stop the test: the empty value is returned and the caller goes on with
    // it.
    if (valor.isEmpty())
        ADD_FAILURE() << nome
                      << " is not set: these tests need the sandbox servers "
                         "(bash scripts/sandbox/start.sh, then source sandbox/env.sh)";
    return valor;
}

bool sandboxPresente() {
    // Checks only these two variables, as a sign that env.sh was sourced.
    return !qEnvironmentVariable("TAVIK_FB_HOST").isEmpty() &&
           !qEnvironmentVariable("TAVIK_MY_PORT").isEmpty();
}

QSqlDatabase firebird() {
    const QString nome = QStringLiteral("fixture-firebird");
    // Later calls return the connection already registered under this name, without reading the
    // variables again. QSqlDatabase::database also opens it if it is closed.
    if (QSqlDatabase::contains(nome))
        return QSqlDatabase::database(nome);
    QSqlDatabase banco = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
    banco.setHostName(variavel("TAVIK_FB_HOST"));
    banco.setDatabaseName(variavel("TAVIK_FB_DATABASE"));
    banco.setUserName(variavel("TAVIK_FB_USER"));
    banco.setPassword(variavel("TAVIK_FB_PASSWORD"));
    if (!banco.open())
        ADD_FAILURE() << "Firebird sandbox: " << banco.lastError().text().toStdString();
    return banco;
}

QSqlDatabase mariadb() {
    const QString nome = QStringLiteral("fixture-mariadb");
    if (QSqlDatabase::contains(nome))
        return QSqlDatabase::database(nome);
    QSqlDatabase banco = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
    banco.setHostName(variavel("TAVIK_MY_HOST"));
    // The port text is converted to an integer; a non-numeric value gives 0.
    banco.setPort(variavel("TAVIK_MY_PORT").toInt());
    banco.setDatabaseName(variavel("TAVIK_MY_DATABASE"));
    banco.setUserName(variavel("TAVIK_MY_USER"));
    banco.setPassword(variavel("TAVIK_MY_PASSWORD"));
    if (!banco.open())
        ADD_FAILURE() << "MariaDB sandbox: " << banco.lastError().text().toStdString();
    return banco;
}

void executa(QSqlDatabase& banco, const QString& sql, const QVariantList& valores) {
    QSqlQuery query(banco);
    // ASSERT_TRUE here returns only from executa. A caller continues after a failed statement
    // unless it checks HasFatalFailure.
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString() << "\n"
                                    << sql.toStdString();
    // Values bind in order to the statement's '?' placeholders.
    for (const QVariant& valor : valores)
        query.addBindValue(valor);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString() << "\n"
                              << sql.toStdString();
}

QString cifraConfig(const QString& texto) {
    TCriptografa cifra;
    cifra.setKey(QByteArrayLiteral("K31748562905637R"));
    cifra.setText(paraAnsi(texto));
    // CriptoHex yields hex digits, which Latin-1 reads unchanged.
    return QString::fromLatin1(cifra.CriptoHex());
}

QByteArray chaveModuloTeste() {
    return QByteArrayLiteral("qwerty");
}

Instalacao::Instalacao() : pasta(std::make_unique<QTemporaryDir>()) {
    // qgetenv returns a null QByteArray when the variable is unset, which the destructor tells
    // apart from a set but empty value.
    driveAnterior = qgetenv("TAVIK_DRIVE");
    qputenv("TAVIK_DRIVE", QFile::encodeName(pasta->path()));
    // The folder must exist before define, because each define writes config.ini inside it.
    QDir(pasta->path()).mkpath(QStringLiteral("Tavik_Sistemas"));
    define(QStringLiteral("SECAO"), QStringLiteral("conf_protocolo"),
           QStringLiteral("firebird-2.1"));
    define(QStringLiteral("SECAO"), QStringLiteral("conf_host"),
           qEnvironmentVariable("TAVIK_FB_HOST"));
    define(QStringLiteral("SECAO"), QStringLiteral("conf_database"),
           qEnvironmentVariable("TAVIK_FB_DATABASE"));
    define(QStringLiteral("SECAO"), QStringLiteral("conf_usuario"),
           cifraConfig(qEnvironmentVariable("TAVIK_FB_USER")));
    define(QStringLiteral("SECAO"), QStringLiteral("conf_senha"),
           cifraConfig(qEnvironmentVariable("TAVIK_FB_PASSWORD")));
    // The module key is stored enciphered and is the same word tokenDeHoje uses for tokens.
    define(QStringLiteral("SEGURANCA"), QStringLiteral("chave_modulo"),
           cifraConfig(QString::fromLatin1(chaveModuloTeste())));
    define(QStringLiteral("REGISTRO"), QStringLiteral("host"),
           qEnvironmentVariable("TAVIK_MY_HOST"));
    define(QStringLiteral("REGISTRO"), QStringLiteral("porta"),
           qEnvironmentVariable("TAVIK_MY_PORT"));
    define(QStringLiteral("REGISTRO"), QStringLiteral("senha"),
           cifraConfig(qEnvironmentVariable("TAVIK_MY_PASSWORD")));
}

Instalacao::~Instalacao() {
    // A null saved value means the variable was unset before, so it is removed rather than set to
    // empty.
    if (driveAnterior.isNull())
        qunsetenv("TAVIK_DRIVE");
    else
        qputenv("TAVIK_DRIVE", driveAnterior);
}

QString Instalacao::raiz() const {
    return pasta->path();
}

QString Instalacao::caminho(const QString& relativo) const {
    return pasta->filePath(relativo);
}

void Instalacao::define(const QString& secao, const QString& chave, const QString& valor) {
    // Each call opens the file anew, so keys written by earlier calls stay and a repeated key is
    // overwritten.
    ArquivoIni ini(caminho(QStringLiteral("Tavik_Sistemas/config.ini")));
    ASSERT_TRUE(ini.escreveTexto(secao, chave, valor));
}

void Instalacao::removeConfig() {
    QFile::remove(caminho(QStringLiteral("Tavik_Sistemas/config.ini")));
}

void Instalacao::criaMarcador() {
    QFile marcador(caminho(QStringLiteral("tavik.ini")));
    // Opening for writing creates an empty file, which QFile closes when it goes out of scope.
    ASSERT_TRUE(marcador.open(QIODevice::WriteOnly));
}

} // namespace tavik::teste
