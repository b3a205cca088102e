/*
 * Gives every server test the same starting point. SetUp checks that the sandbox variables are set
 * and resets the shared state and the dialog history. It forces the internet flag on, creates a
 * throwaway installation and opens the two fixture connections. It then empties the suite's tables
 * and creates the globals DM, DMon and dc. TearDown undoes this in reverse order.
 * cadastraTerminalPadrao adds one linked store, user and terminal row on top of that clean state.
 */
#include "support/ambiente.h"

#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "estado.h"
#include "funcoes.h"
#include "platform/plataforma.h"

#include <QDate>

namespace tavik::teste {

void AmbienteServidores::SetUp() {
    // ASSERT_TRUE returns from SetUp on failure, so without the sandbox no state is reset and no
    // table is touched.
    ASSERT_TRUE(sandboxPresente())
        << "the sandbox servers are not running: bash scripts/sandbox/start.sh && "
           "source sandbox/env.sh";
    reiniciaEstado();
    dialogos::limpaHistorico();
    plataforma::defineInternetParaTeste(true);
    // The installation is created before the connections and the modules, so they are all built
    // while TAVIK_DRIVE points at the throwaway drive.
    instalacao = std::make_unique<Instalacao>();
    fb = firebird();
    my = mariadb();
    ASSERT_TRUE(fb.isOpen());
    ASSERT_TRUE(my.isOpen());
    // The terminal table is emptied before the user and store tables whose ids its rows carry.
    for (const char* tabela : {"LA_LOGATIVIDADE", "TE_TERMINAL", "US_USUARIO", "LO_LOJA"})
        executa(fb, QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    for (const char* tabela :
         {"PSCL_CONTRATO", "SIDB_VERSAOMETADATA", "MV_MODULOVERSAO", "SC_SCRIPT"})
        executa(my, QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    // The modules are created last, once the tables are empty.
    DM = new TDM;
    DMon = new TDMon;
    dc = new Tdc;
}

// Deletes in the reverse order of creation and nulls each pointer, so no pointer is left to freed
// memory.
void AmbienteServidores::TearDown() {
    delete dc;
    delete DMon;
    delete DM;
    dc = nullptr;
    DMon = nullptr;
    DM = nullptr;
    // nullopt clears the override that SetUp set.
    plataforma::defineInternetParaTeste(std::nullopt);
    // Goes last; destroying the installation restores the previous TAVIK_DRIVE.
    instalacao.reset();
}

// The token depends on the day of the month at the moment of the call. A call on the 14th passes
// 14, so the stored token matches the day the test runs.
QString AmbienteServidores::tokenDeHoje(const QString& modulo) const {
    return CriptoModulo(modulo, QStringLiteral("C"), chaveModuloTeste(),
                        QDate::currentDate().day());
}

void AmbienteServidores::cadastraTerminalPadrao(const QString& nome) {
    executa(fb,
            QStringLiteral("INSERT INTO LO_LOJA (LO_ID,LO_APELIDO,LO_TIPOSISTEMA,LO_CNPJ,"
                           "LO_SPOOLPRINTER) VALUES (?,?,?,?,?)"),
            {7, QStringLiteral("  Pão de Açúcar Centro  "), QStringLiteral(" PDV "),
             QStringLiteral(" 12.345.678/0001-90 "), QVariant(QMetaType::fromType<QString>())});
    executa(fb,
            QStringLiteral("INSERT INTO US_USUARIO (US_ID,US_NOME,US_IDNIVEL,US_IDCOLABORADOR) "
                           "VALUES (?,?,?,?)"),
            {3, QStringLiteral("José Conceição "), 2, 44});
    // The terminal (id 11) refers to user 3 as its last user and store 7 as its active location,
    // matching the rows inserted just above.
    executa(fb,
            QStringLiteral("INSERT INTO TE_TERMINAL (TE_ID,TE_NOMETERMINAL,TE_STATUSSISTEMA,"
                           "TE_IDULTIMOUSUARIO,TE_IDPROFILE,TE_IDLOCALATIVO,TE_MODULO,TE_RESOLUCAO,"
                           "TE_IDIMPCUPOM,TE_NUMVIASCUPOM) VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {11, nome, QStringLiteral("N"), 3, 5, 7, tokenDeHoje(QStringLiteral("Frente de Caixa")),
             QStringLiteral(" 1024x768 "), 2, 1});
}

} // namespace tavik::teste
