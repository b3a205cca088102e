/*
 * Shared helpers for the script runner tests. BancoTeste creates a WIN1252 Firebird database file
 * in its own folder, runs scripts and queries on it, writes files beside it, and drops the
 * database when destroyed. connectPara turns its connection parameters into a CONNECT statement
 * for scripts. rodaRunner runs the program on a script file and keeps the exit code, output and
 * errors in memory.
 */
#include "bancoteste.h"

#include "esquema.h"
#include "executorscript.h"
#include "programa.h"
#include "support/sandbox.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace tavik::teste {

using namespace script;

ParametrosConexao BancoTeste::parametros() const {
    ParametrosConexao p;
    // Without a given server, the host comes from TAVIK_FB_HOST. The database string is host, a
    // colon, then the file path.
    p.banco =
        (servidor.isEmpty() ? variavel("TAVIK_FB_HOST").toLocal8Bit() : servidor) + ':' + caminho;
    p.usuario = variavel("TAVIK_FB_USER").toLocal8Bit();
    p.senha = variavel("TAVIK_FB_PASSWORD").toLocal8Bit();
    p.charset = "WIN1252";
    return p;
}

BancoTeste::BancoTeste(const QByteArray& s) : servidor(s) {
    // caminho must be set before parametros() is called, because it forms the part after the
    // colon.
    caminho = QFile::encodeName(dir.filePath(QStringLiteral("alvo.fdb")));
    try {
        banco = Banco::cria(parametros(), "WIN1252");
    } catch (const ErroFirebird& e) {
        ADD_FAILURE() << "cannot create a database on the Firebird sandbox: " << e.what();
    }
}

BancoTeste::~BancoTeste() {
    // Nothing to drop when creation failed.
    if (!banco)
        return;
    try {
        banco->apaga();
    } catch (const ErroFirebird& e) {
        ADD_FAILURE() << "cannot drop the test database: " << e.what();
    }
}

void BancoTeste::executa(const QByteArray& texto) {
    ASSERT_TRUE(banco);
    ExecutorScript executor(*banco);
    const auto falha = executor.executa(texto);
    // An ASSERT inside this helper returns only from the helper; the calling test keeps running.
    ASSERT_FALSE(falha) << "line " << falha->linha << ": " << falha->mensagem.constData();
}

QList<QList<QByteArray>> BancoTeste::consulta(const QByteArray& sql) {
    QList<QList<QByteArray>> linhas;
    if (!banco) {
        ADD_FAILURE() << "no database";
        return linhas;
    }
    try {
        Transacao tr(*banco);
        for (const Linha& l : script::executa(*banco, tr, sql).linhas) {
            QList<QByteArray> linha;
            for (const Valor& v : l)
                linha.append(v ? v->trimmed() : QByteArrayLiteral("<null>"));
            linhas.append(linha);
        }
        // Reached only when every row was read without an error.
        tr.confirma();
    } catch (const ErroFirebird& e) {
        ADD_FAILURE() << sql.constData() << ": " << e.what();
    }
    return linhas;
}

QByteArray BancoTeste::valor(const QByteArray& sql) {
    // Gives an empty QByteArray when the query returns no rows.
    return consulta(sql).value(0).value(0);
}

QString BancoTeste::escreve(const QString& nome, const QByteArray& conteudo) const {
    const QString arquivo = dir.filePath(nome);
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
    return arquivo;
}

QByteArray connectPara(const BancoTeste& banco) {
    const ParametrosConexao p = banco.parametros();
    return "CONNECT " + literal(p.banco) + " USER " + literal(p.usuario) + " PASSWORD " +
           literal(p.senha) + ";\n";
}

Execucao rodaRunner(const QString& scriptPath) {
    QBuffer saida, erro;
    saida.open(QIODevice::WriteOnly);
    erro.open(QIODevice::WriteOnly);
    Execucao e;
    // The exit code is returned, not asserted, so each test can check the code it expects.
    e.codigo = executaPrograma({QStringLiteral("-N"), scriptPath}, saida, erro);
    e.saida = saida.data();
    e.erro = erro.data();
    return e;
}

} // namespace tavik::teste
