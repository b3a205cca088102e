/*
 * Prepares each test of the start-up search. After the base environment is up, it registers the
 * default terminal, leaves SI_REGISTRO with one row and no schema date, loads the configuration
 * for CAIXA01 and builds a fresh EstadoNovarel from the executable's path. Tests publish rows with
 * the helpers before driving the state, then read back the stored module names.
 */
#include "fixture_busca.h"

#include "dcomponent.h"
#include "estado.h"

namespace tavik::teste {

void BuscaNosServidores::SetUp() {
    AmbienteServidores::SetUp();
    // A fatal failure in the base SetUp ends this one here, so none of the statements below run.
    if (HasFatalFailure())
        return;
    cadastraTerminalPadrao();
    executa(fb, QStringLiteral("DELETE FROM SI_REGISTRO"));
    // Exactly one row (SI_ID 1) remains, so the unfiltered UPDATE in schemaLocal always sets that
    // single row.
    executa(fb, QStringLiteral("INSERT INTO SI_REGISTRO (SI_ID, SI_VERSAODB) VALUES (1, NULL)"));
    dc->Terminal = QStringLiteral("CAIXA01");
    dc->LeConfiguracao();
    // The state built below depends on the configuration load having resolved CAIXA01 to terminal
    // 11.
    ASSERT_EQ(IdTerminal, 11);
    estado = std::make_unique<novarel::EstadoNovarel>();
    estado->leConfiguracoes(exe);
}

void BuscaNosServidores::TearDown() {
    // Released before the base TearDown, the reverse of the order in SetUp.
    estado.reset();
    AmbienteServidores::TearDown();
}

void BuscaNosServidores::publicaSchema(const QVariant& dataHora) {
    executa(my, QStringLiteral("INSERT INTO SIDB_VERSAOMETADATA (SIDB_DATAHORA) VALUES (?)"),
            {dataHora});
}

void BuscaNosServidores::schemaLocal(const QVariant& dataHora) {
    executa(fb, QStringLiteral("UPDATE SI_REGISTRO SET SI_VERSAODB = ?"), {dataHora});
}

void BuscaNosServidores::publicaModulo(const QString& nome, const QString& diretorio,
                                       const QVariant& versao, const QVariant& dataHora) {
    executa(my,
            QStringLiteral("INSERT INTO MV_MODULOVERSAO (MV_NOME, MV_DIRETORIO, MV_VERSAO, "
                           "MV_DATAHORA) VALUES (?,?,?,?)"),
            {nome, diretorio, versao, dataHora});
}

QStringList BuscaNosServidores::modulos() const {
    QStringList nomes;
    for (const auto& linha : estado->cdAtualizacao.linhasArmazenadas())
        nomes << linha.modulo();
    return nomes;
}

} // namespace tavik::teste
