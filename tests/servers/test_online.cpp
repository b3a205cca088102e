/*
 * Tests ConectaOnline and DesconectaOnline. Each test inserts contract rows into PSCL_CONTRATO,
 * and ConectaOnline looks them up by CnpjLoja to fill CodigoLoja, IdPessoa and CaseSensitive and
 * to prepare DMon's connections. ConectaOn is configured from the contract but left closed,
 * Conecta is opened on the local database from the Conf settings, and ConectaTAVIK reaches the
 * registry. DesconectaOnline closes both open connections. The tests also cover escaping of the
 * CNPJ, the mapping from protocol to provider, the marker file, working offline, a blank CNPJ and
 * an unreachable registry.
 */
#include "support/ambiente.h"

#include "banco/erro.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "estado.h"
#include "funcoes.h"
#include "platform/plataforma.h"

using namespace tavik;
using namespace tavik::teste;

namespace {

class ConexoesOnline : public AmbienteServidores {
protected:
    // Loading CAIXA01 sets CnpjLoja and the Conf settings that ConectaOnline relies on. The fatal
    // assertion stops a test whose terminal did not load before its body runs.
    void SetUp() override {
        AmbienteServidores::SetUp();
        cadastraTerminalPadrao();
        dc->Terminal = QStringLiteral("CAIXA01");
        dc->LeConfiguracao();
        ASSERT_EQ(IdTerminal, 11);
    }
    // Every row gets the same host, database and user, and IdPessoa is "P-" plus the code, so
    // "0042" gives "P-0042". The default caseSensitive is a typed null, which stores NULL; the
    // first test shows that this reads back as "U".
    void contrato(const QString& cnpj, const QString& codigo, const QString& protocolo,
                  const QVariant& caseSensitive = QVariant(QMetaType::fromType<QString>())) {
        executa(my,
                QStringLiteral("INSERT INTO PSCL_CONTRATO (PSCL_CNPJ,PSCL_THOSTNAME,"
                               "PSCL_TDATABASE,PSCL_TUSER,PSCL_TPASSWORD,PSCL_TPROTOCOL,"
                               "PSCL_CODIGOLOJA,PSCL_IDPESSOA,PSCL_CASESENSITIVE) "
                               "VALUES (?,?,?,?,?,?,?,?,?)"),
                {cnpj, QStringLiteral("nuvem.exemplo"), QStringLiteral("/dados/cliente.fdb"),
                 QStringLiteral("cliente"), QStringLiteral("s3nh@"), protocolo, codigo,
                 QStringLiteral("P-") + codigo, caseSensitive});
    }
};

TEST_F(ConexoesOnline, FindsTheContractAndPreparesBothConnections) {
    contrato(QStringLiteral("12.345.678/0001-90"), QStringLiteral("0042"),
             QStringLiteral("firebird-2.5"));
    // The inserted CNPJ is the one CAIXA01's store loads into CnpjLoja, so this row is the one
    // that matches.
    ConectaOnline();
    EXPECT_EQ(CodigoLoja, QStringLiteral("0042"));
    EXPECT_EQ(IdPessoa, QStringLiteral("P-0042"));
    EXPECT_EQ(CaseSensitive, QStringLiteral("U"));
    EXPECT_TRUE(DMon->ConectaTAVIK.conectado());
    // The registry stays connected, but its query is not left open after the lookup.
    EXPECT_FALSE(DMon->QPesquisaTAVIK.aberta());

    EXPECT_EQ(DMon->ConectaOn.host, QStringLiteral("nuvem.exemplo"));
    EXPECT_EQ(DMon->ConectaOn.database, QStringLiteral("/dados/cliente.fdb"));
    EXPECT_EQ(DMon->ConectaOn.usuario, QStringLiteral("cliente"));
    // "firebird-2.5" gives the InterBase provider, and the cloud connection is only configured,
    // not opened.
    EXPECT_EQ(DMon->ConectaOn.provedor(), QStringLiteral("InterBase"));
    EXPECT_FALSE(DMon->ConectaOn.conectado());

    // The local database through the multi-database layer, connected.
    EXPECT_EQ(DMon->Conecta.host, ConfHost);
    EXPECT_EQ(DMon->Conecta.database, ConfDatabase);
    EXPECT_EQ(DMon->Conecta.provedor(), QStringLiteral("InterBase"));
    EXPECT_TRUE(DMon->Conecta.conectado());

    DesconectaOnline();
    EXPECT_FALSE(DMon->Conecta.conectado());
    EXPECT_FALSE(DMon->ConectaTAVIK.conectado());
}

TEST_F(ConexoesOnline, CnpjWithQuoteAndBackslashMatchesOnlyItself) {
    // On MySQL a backslash escapes the next character, so doubling quotes
    // alone would let these two values meet.
    const QString cnpj = QStringLiteral("12'34\\'5");
    // This decoy row would match the real CNPJ if quotes were only doubled; the lookup must pick
    // "CERTA".
    contrato(QStringLiteral("12'34'5"), QStringLiteral("ERRADA"), QStringLiteral("mysql"));
    contrato(cnpj, QStringLiteral("CERTA"), QStringLiteral("mysql"));
    CnpjLoja = cnpj;
    ConectaOnline();
    EXPECT_EQ(CodigoLoja, QStringLiteral("CERTA"));
    DesconectaOnline();
}

TEST_F(ConexoesOnline, ProviderFollowsTheProtocolName) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("mysql-5"), QStringLiteral("MySQL")},
        {QStringLiteral("MySql"), QStringLiteral("MySQL")},
        {QStringLiteral("mysq"), QStringLiteral("InterBase")},
        {QStringLiteral(""), QStringLiteral("InterBase")},
        {QStringLiteral("firebird-2.1"), QStringLiteral("InterBase")},
    };
    // Each case replaces the single contract. Protocols containing "mysql" in any letter case give
    // MySQL, while "mysq", an empty name and a Firebird name give InterBase.
    for (const auto& [protocolo, provedor] : casos) {
        SCOPED_TRACE(protocolo.toStdString());
        executa(my, QStringLiteral("DELETE FROM PSCL_CONTRATO"));
        contrato(CnpjLoja, QStringLiteral("1"), protocolo, QStringLiteral("S"));
        ConectaOnline();
        EXPECT_EQ(DMon->ConectaOn.provedor(), provedor);
        // An explicit "S" in the contract is kept as it is.
        EXPECT_EQ(CaseSensitive, QStringLiteral("S"));
        DesconectaOnline();
    }
}

TEST_F(ConexoesOnline, MarkerFilePointsTheCloudAtServerCloud) {
    contrato(CnpjLoja, QStringLiteral("7"), QStringLiteral("mysql"));
    // With the marker file present, the cloud host becomes "ServerCloud" instead of the contract's
    // host.
    instalacao->criaMarcador();
    ConectaOnline();
    EXPECT_EQ(DMon->ConectaOn.host, QStringLiteral("ServerCloud"));
    DesconectaOnline();
}

TEST_F(ConexoesOnline, OfflineEmptiesOnlyTheStoreCode) {
    contrato(CnpjLoja, QStringLiteral("9"), QStringLiteral("mysql"));
    ConectaOnline();
    ASSERT_EQ(CodigoLoja, QStringLiteral("9"));
    DesconectaOnline();

    // With the internet reported as down, CodigoLoja is emptied, IdPessoa keeps "P-9" and the
    // registry is not connected.
    plataforma::defineInternetParaTeste(false);
    ConectaOnline();
    EXPECT_TRUE(CodigoLoja.isEmpty());
    EXPECT_EQ(IdPessoa, QStringLiteral("P-9"));
    EXPECT_FALSE(DMon->ConectaTAVIK.conectado());
}

TEST_F(ConexoesOnline, BlankCnpjIsFetchedFromTheActiveStore) {
    contrato(QStringLiteral(" 12.345.678/0001-90 "), QStringLiteral("33"), QStringLiteral("mysql"));
    // A CNPJ made only of blanks counts as empty, so ConectaOnline reads it from the active store.
    // The stored value, spaces and all, then matches the contract.
    CnpjLoja = QStringLiteral("   ");
    ConectaOnline();
    // Read untrimmed, as the store holds it.
    EXPECT_EQ(CnpjLoja, QStringLiteral(" 12.345.678/0001-90 "));
    EXPECT_EQ(CodigoLoja, QStringLiteral("33"));
    // The connection used to fetch the CNPJ is closed again.
    EXPECT_FALSE(DM->SqlConecta.conectado());
    DesconectaOnline();
}

TEST_F(ConexoesOnline, UnreachableRegistryIsSilentAndStatementsMeetTheError) {
    contrato(CnpjLoja, QStringLiteral("5"), QStringLiteral("mysql"));
    CodigoLoja = QStringLiteral("anterior");
    // Registry port 1 leaves the registry unreached. ConectaOnline must neither throw nor change
    // the earlier CodigoLoja.
    instalacao->define(QStringLiteral("REGISTRO"), QStringLiteral("porta"), QStringLiteral("1"));
    EXPECT_NO_THROW(ConectaOnline());
    EXPECT_EQ(CodigoLoja, QStringLiteral("anterior"));
    EXPECT_FALSE(DMon->ConectaTAVIK.conectado());

    DMon->QPesquisaTAVIK.defineTexto(
        QStringLiteral("SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA"));
    // The failure only surfaces when a statement runs on the registry query.
    EXPECT_THROW(DMon->QPesquisaTAVIK.abre(), ErroBanco);
    DesconectaOnline();
}

TEST_F(ConexoesOnline, RegistryQueriesConnectOnDemand) {
    executa(my, QStringLiteral("INSERT INTO SIDB_VERSAOMETADATA (SIDB_DATAHORA) VALUES (?)"),
            {QDateTime(QDate(2025, 12, 10), QTime(14, 30))});
    // The registry starts disconnected, and opening QPesquisaTAVIK connects it on demand and reads
    // the inserted value back.
    ASSERT_FALSE(DMon->ConectaTAVIK.conectado());
    DMon->QPesquisaTAVIK.defineTexto(
        QStringLiteral("SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA"));
    DMon->QPesquisaTAVIK.abre();
    EXPECT_EQ(DMon->QPesquisaTAVIK.campo(QStringLiteral("SIDB_DATAHORA")).toDateTime(),
              QDateTime(QDate(2025, 12, 10), QTime(14, 30)));
    DesconectaOnline();
}

} // namespace
