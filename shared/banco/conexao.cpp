#include "banco/conexao.h"

#include "banco/erro.h"

#include <QSqlError>

namespace tavik {

Conexao::Conexao(const QString& nome, const QString& provedor)
    : nomeConexao(QStringLiteral("%1@%2").arg(nome).arg(reinterpret_cast<quintptr>(this), 0, 16)),
      provedorAtual(provedor) {
    recriaBanco();
}

Conexao::~Conexao() {
    desconecta();
    banco = QSqlDatabase();
    QSqlDatabase::removeDatabase(nomeConexao);
}

bool Conexao::falaMySql(const QString& provedor) {
    return provedor.left(5).toUpper() == QLatin1String("MYSQL");
}

void Conexao::defineProvedor(const QString& provedor) {
    if (provedor == provedorAtual)
        return;
    const bool trocaDriver = falaMySql(provedor) != falaMySql(provedorAtual);
    provedorAtual = provedor;
    if (trocaDriver)
        recriaBanco();
}

void Conexao::recriaBanco() {
    if (banco.isValid()) {
        banco.close();
        banco = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeConexao);
    }
    banco = QSqlDatabase::addDatabase(falaMySql(provedorAtual) ? QStringLiteral("QMYSQL")
                                                               : QStringLiteral("QIBASE"),
                                      nomeConexao);
}

void Conexao::conecta() {
    if (banco.isOpen())
        banco.close();
    banco.setHostName(host);
    banco.setDatabaseName(database);
    banco.setUserName(usuario);
    banco.setPassword(senha);
    banco.setPort(porta > 0 ? porta : -1);
    if (!banco.isValid())
        throw ErroBanco(QStringLiteral("Driver de banco de dados não disponível para %1")
                            .arg(provedorAtual));
    if (!banco.open()) {
        const QString texto = banco.lastError().text();
        banco.close();
        throw ErroBanco(texto);
    }
}

void Conexao::desconecta() {
    if (banco.isOpen())
        banco.close();
}

bool Conexao::conectado() const { return banco.isOpen(); }

QSqlDatabase& Conexao::garanteConexao() {
    if (!banco.isOpen()) {
        if (!implicita)
            throw ErroBanco(QStringLiteral("Conexão não está ativa"));
        conecta();
    }
    return banco;
}

} // namespace tavik
