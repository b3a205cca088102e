/*
 * Reads the [REGISTRO] settings and holds a MySQL connection to the tables that announce versions
 * to shops. versoes returns MV_MODULOVERSAO as a name-to-version map that the publisher compares
 * against the changed executables. grava writes the module rows and, when the schema scripts
 * changed, the schema date, all in one transaction. Database errors from the shared layer are
 * rethrown as ErroPublicacao prefixed with "Registro: ".
 */
#include "registro.h"

#include "assinador.h"
#include "banco/conexao.h"
#include "banco/consulta.h"
#include "banco/erro.h"
#include "ini/arquivoini.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

namespace tavik::publica {

namespace {

ErroPublicacao erroRegistro(const ErroBanco& e) {
    return ErroPublicacao(QStringLiteral("Registro: ") + e.mensagem());
}

// Every value is bound as a named parameter, never pasted into the SQL text.
void executa(Conexao& conexao, const QString& sql, const QMap<QString, QVariant>& valores) {
    Consulta q(conexao);
    q.defineTexto(sql);
    for (auto i = valores.cbegin(); i != valores.cend(); ++i)
        q.defineParametro(i.key(), i.value());
    q.executa();
    q.fecha();
}

// Used inside grava's transaction to choose between inserting the first row and updating the
// existing ones.
bool schemaVazio(Conexao& conexao) {
    Consulta q(conexao);
    q.defineTexto(QStringLiteral("SELECT COUNT(*) AS N FROM SIDB_VERSAOMETADATA"));
    q.abre();
    const bool vazio = q.inteiro(QStringLiteral("N")) == 0;
    q.fecha();
    return vazio;
}

} // namespace

// The file's existence is checked first, so a wrong path is reported as such and not as a missing
// host.
ConfigRegistro ConfigRegistro::le(const QString& caminhoIni) {
    if (!QFileInfo(caminhoIni).isFile())
        throw ErroPublicacao(QStringLiteral("Arquivo do registro não encontrado: ") + caminhoIni);
    const ArquivoIni ini(caminhoIni);
    const QString s = QStringLiteral("REGISTRO");
    ConfigRegistro c;
    c.host = ini.leTexto(s, QStringLiteral("host"));
    // The port defaults to 3306. banco and usuario fall back to the values the struct already
    // holds.
    c.porta = ini.leInteiro(s, QStringLiteral("porta"), 3306);
    c.banco = ini.leTexto(s, QStringLiteral("banco"), c.banco);
    c.usuario = ini.leTexto(s, QStringLiteral("usuario"), c.usuario);
    c.senha = ini.leTexto(s, QStringLiteral("senha"));
    // Host is the only required key; an empty password is passed on as is.
    if (c.host.isEmpty())
        throw ErroPublicacao(QStringLiteral("[REGISTRO] sem host em ") + caminhoIni);
    return c;
}

// Only sets the connection's parameters under the fixed name "TavikPublicaRegistro". grava opens
// it through garanteConexao.
Registro::Registro(const ConfigRegistro& config)
    : conexao(std::make_unique<Conexao>(QStringLiteral("TavikPublicaRegistro"),
                                        QStringLiteral("MySQL"))) {
    conexao->host = config.host;
    conexao->porta = config.porta;
    conexao->database = config.banco;
    conexao->usuario = config.usuario;
    conexao->senha = config.senha;
}

Registro::~Registro() = default;

QMap<QString, QString> Registro::versoes() {
    QMap<QString, QString> lidas;
    try {
        Consulta q(*conexao);
        q.defineTexto(QStringLiteral("SELECT MV_NOME, MV_VERSAO FROM MV_MODULOVERSAO"));
        for (q.abre(); !q.fim(); q.proxima())
            lidas.insert(q.texto(QStringLiteral("MV_NOME")), q.texto(QStringLiteral("MV_VERSAO")));
        q.fecha();
    } catch (const ErroBanco& e) {
        throw erroRegistro(e);
    }
    return lidas;
}

std::optional<QDateTime> Registro::dataSchema() {
    try {
        Consulta q(*conexao);
        q.defineTexto(QStringLiteral("SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA"));
        q.abre();
        std::optional<QDateTime> data;
        // Only the first row is read. An empty table or a NULL date both give nullopt.
        if (!q.vazia() && !q.nulo(QStringLiteral("SIDB_DATAHORA")))
            data = q.campo(QStringLiteral("SIDB_DATAHORA")).toDateTime();
        q.fecha();
        return data;
    } catch (const ErroBanco& e) {
        throw erroRegistro(e);
    }
}

void Registro::grava(const std::vector<ModuloPublicado>& modulos, const QDateTime& agora,
                     bool schemaMudou) {
    try {
        // Everything below runs on this one connection, so the transaction covers every statement
        // executa issues.
        QSqlDatabase& banco = conexao->garanteConexao();
        if (!banco.transaction())
            throw ErroPublicacao(QStringLiteral("Registro: não foi possível iniciar a transação"));
        try {
            for (const ModuloPublicado& m : modulos) {
                // New modules get an INSERT with MV_DIRETORIO; existing ones an UPDATE that
                // changes only the version and date.
                if (m.novo)
                    executa(*conexao,
                            QStringLiteral("INSERT INTO MV_MODULOVERSAO (MV_NOME, MV_DIRETORIO, "
                                           "MV_VERSAO, MV_DATAHORA) VALUES (:nome, :diretorio, "
                                           ":versao, :datahora)"),
                            {{QStringLiteral("nome"), m.nome},
                             {QStringLiteral("diretorio"), m.diretorio},
                             {QStringLiteral("versao"), m.versao},
                             {QStringLiteral("datahora"), agora}});
                else
                    executa(*conexao,
                            QStringLiteral("UPDATE MV_MODULOVERSAO SET MV_VERSAO = :versao, "
                                           "MV_DATAHORA = :datahora WHERE MV_NOME = :nome"),
                            {{QStringLiteral("nome"), m.nome},
                             {QStringLiteral("versao"), m.versao},
                             {QStringLiteral("datahora"), agora}});
            }
            if (schemaMudou) {
                // Novarel reads the first row: every row gets the date, and
                // an empty table its first one.
                const bool vazia = schemaVazio(*conexao);
                executa(*conexao,
                        vazia ? QStringLiteral("INSERT INTO SIDB_VERSAOMETADATA (SIDB_DATAHORA) "
                                               "VALUES (:datahora)")
                              : QStringLiteral("UPDATE SIDB_VERSAOMETADATA SET SIDB_DATAHORA = "
                                               ":datahora"),
                        {{QStringLiteral("datahora"), agora}});
            }
            // A failed commit is turned into an error and also rolled back by the handler below.
            if (!banco.commit())
                throw ErroPublicacao(QStringLiteral("Registro: a transação não foi confirmada: ") +
                                     banco.lastError().text());
        } catch (...) {
            // Any failure, from the database layer or from this code, undoes the partial writes
            // before being rethrown, so the registry changes completely or not at all.
            banco.rollback();
            throw;
        }
    } catch (const ErroBanco& e) {
        // ErroBanco from the rollback path or from garanteConexao gets the "Registro: " prefix;
        // ErroPublicacao passes through unchanged.
        throw erroRegistro(e);
    }
}

} // namespace tavik::publica
