/*
 * Builds a scene for code outside the fixtures. preparaCena empties the tables the scene uses on
 * the local (fb) and vendor (my) connections, registers store 7, user 3 and terminal 11 "CAIXA01",
 * and sets both schema dates. publicaModulos fills MV_MODULOVERSAO with multi-row INSERTs. Both go
 * through roda, which prepares the statement, binds values in order and executes it, throwing
 * std::runtime_error on any failure so a broken scene stops the caller at once.
 */
#include "fixture_cena.h"

#include "funcoes.h"
#include "support/sandbox.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace tavik::teste {

namespace {
// Values bind to the ? marks positionally, in list order, so their count must match the marks. A
// failed exec appends the SQL to the message, so the failing statement can be seen.
void roda(QSqlDatabase& banco, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(banco);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString() + "\n" + sql.toStdString());
}
} // namespace

void preparaCena(QSqlDatabase& fb, QSqlDatabase& my, const QVariant& schemaOnline,
                 const QVariant& schemaLocal) {
    // The deletes run from the activity log down to the store, the reverse of the inserts below.
    for (const char* tabela : {"LA_LOGATIVIDADE", "TE_TERMINAL", "US_USUARIO", "LO_LOJA"})
        roda(fb, QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    for (const char* tabela :
         {"PSCL_CONTRATO", "SIDB_VERSAOMETADATA", "MV_MODULOVERSAO", "SC_SCRIPT"})
        roda(my, QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    roda(fb,
         QStringLiteral("INSERT INTO LO_LOJA (LO_ID,LO_APELIDO,LO_TIPOSISTEMA,LO_CNPJ) "
                        "VALUES (?,?,?,?)"),
         {7, QStringLiteral("Loja Centro"), QStringLiteral("PDV"),
          QStringLiteral("12.345.678/0001-90")});
    roda(fb,
         QStringLiteral("INSERT INTO US_USUARIO (US_ID,US_NOME,US_IDNIVEL,US_IDCOLABORADOR) "
                        "VALUES (?,?,?,?)"),
         {3, QStringLiteral("Operador"), 2, 44});
    // TE_MODULO is computed by CriptoModulo with today's day of the month as one of its inputs, so
    // the token depends on the day the scene is built.
    roda(fb,
         QStringLiteral("INSERT INTO TE_TERMINAL (TE_ID,TE_NOMETERMINAL,TE_STATUSSISTEMA,"
                        "TE_IDULTIMOUSUARIO,TE_IDPROFILE,TE_IDLOCALATIVO,TE_MODULO,TE_RESOLUCAO,"
                        "TE_IDIMPCUPOM,TE_NUMVIASCUPOM) VALUES (?,?,?,?,?,?,?,?,?,?)"),
         {11, QStringLiteral("CAIXA01"), QStringLiteral("N"), 3, 5, 7,
          CriptoModulo(QStringLiteral("Frente de Caixa"), QStringLiteral("C"), chaveModuloTeste(),
                       QDate::currentDate().day()),
          QStringLiteral("1024x768"), 2, 1});
    roda(fb, QStringLiteral("DELETE FROM SI_REGISTRO"));
    // An invalid schemaLocal is bound as a typed null QDateTime, which writes NULL. A valid one is
    // bound as given.
    roda(fb, QStringLiteral("INSERT INTO SI_REGISTRO (SI_ID, SI_VERSAODB) VALUES (1, ?)"),
         {schemaLocal.isValid() ? schemaLocal : QVariant(QMetaType::fromType<QDateTime>())});
    // Without a valid online date, SIDB_VERSAOMETADATA stays empty, meaning no published schema.
    if (schemaOnline.isValid())
        roda(my, QStringLiteral("INSERT INTO SIDB_VERSAOMETADATA (SIDB_DATAHORA) VALUES (?)"),
             {schemaOnline});
}

void publicaModulos(QSqlDatabase& my, const QList<ModuloPublicado>& modulos) {
    // Each batch is at most 200 rows, which is 800 bound values. For 450 modules the loop runs
    // [0,200), [200,400) and [400,450), three statements.
    constexpr int kLote = 200;
    for (qsizetype inicio = 0; inicio < modulos.size(); inicio += kLote) {
        // The last batch is cut at the list's end. An empty list runs no statement at all.
        const qsizetype fim = std::min<qsizetype>(inicio + kLote, modulos.size());
        QStringList marcas;
        QVariantList valores;
        for (qsizetype i = inicio; i < fim; ++i) {
            // One (?,?,?,?) group per module, joined by commas, with the four values appended in
            // column order so the positional binding lines up.
            marcas << QStringLiteral("(?,?,?,?)");
            const ModuloPublicado& m = modulos[i];
            valores << m.nome << m.diretorio << m.versao << m.dataHora;
        }
        roda(my,
             QStringLiteral("INSERT INTO MV_MODULOVERSAO (MV_NOME, MV_DIRETORIO, MV_VERSAO, "
                            "MV_DATAHORA) VALUES ") +
                 marcas.join(QLatin1Char(',')),
             valores);
    }
}

} // namespace tavik::teste
