/*
 * Tests how LeConfiguracao loads a terminal by name. It reads config.ini from the installation and
 * looks the name up in TE_TERMINAL. It then fills the global state (terminal, user, level, store,
 * printer and cupom settings, CnpjLoja, TipoSistema) and consumes the module token in TE_MODULO by
 * setting it to NULL. carrega sets the name and loads, moduloNoBanco reads TE_MODULO back to tell
 * whether the token was consumed, and dialogos::historico records any message shown. The cases
 * cover status and token rules, quoted names, null columns, a missing or empty config, and the
 * marker file that keeps the token.
 */
#include "support/ambiente.h"

#include "banco/erro.h"
#include "datamodule.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "estado.h"
#include "funcoes.h"

#include <QDate>
#include <QFile>
#include <QSqlQuery>

using namespace tavik;
using namespace tavik::teste;

namespace {

class CargaDoTerminal : public AmbienteServidores {
protected:
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function. With no
    // row, the invalid QVariant returned is null.
    QVariant moduloNoBanco(int id) {
        QSqlQuery q(fb);
        q.prepare(QStringLiteral("SELECT TE_MODULO FROM TE_TERMINAL WHERE TE_ID=?"));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q.value(0);
    }
    // LeConfiguracao reads the name from dc->Terminal, which it empties again when it refuses the
    // terminal.
    void carrega(const QString& terminal) {
        dc->Terminal = terminal;
        dc->LeConfiguracao();
    }
};

TEST_F(CargaDoTerminal, LoadsEveryValueWithAccentsAndConsumesTheToken) {
    cadastraTerminalPadrao();
    carrega(QStringLiteral("CAIXA01"));

    EXPECT_EQ(dc->Terminal, QStringLiteral("CAIXA01"));
    EXPECT_EQ(IdTerminal, 11);
    EXPECT_EQ(NomeTerminal, QStringLiteral("CAIXA01"));
    EXPECT_EQ(ModuloTerminal, QStringLiteral("Frente de Caixa"));
    EXPECT_EQ(IdUsuario, 3);
    EXPECT_EQ(IdColaborador, 44);
    EXPECT_EQ(NomeUsuario, QStringLiteral("José Conceição ")); // untrimmed
    EXPECT_EQ(IdNivel, 2);
    EXPECT_EQ(IdLocal, 7);
    EXPECT_EQ(ApelidoLoja, QStringLiteral("Pão de Açúcar Centro"));
    EXPECT_EQ(IdProfile, 5);
    EXPECT_EQ(Resolucao, QStringLiteral("1024x768"));
    EXPECT_EQ(SpoolPrinter, QStringLiteral("N")); // null column
    EXPECT_EQ(IdImpCupom, 2);
    EXPECT_EQ(NumViasCupom, 1);
    EXPECT_EQ(CnpjLoja, QStringLiteral("12.345.678/0001-90"));
    EXPECT_EQ(dc->TipoSistema, QStringLiteral("PDV"));
    EXPECT_TRUE(dialogos::historico().isEmpty());
    // The token was consumed, so TE_MODULO is now NULL.
    EXPECT_TRUE(moduloNoBanco(11).isNull());
    // The connection is not left open after loading.
    EXPECT_FALSE(DM->SqlConecta.conectado());

    // The same start again is refused silently: the token is gone.
    reiniciaEstado();
    carrega(QStringLiteral("CAIXA01"));
    EXPECT_TRUE(dc->Terminal.isEmpty());
    EXPECT_EQ(IdTerminal, 0);
    EXPECT_TRUE(dialogos::historico().isEmpty());
}

TEST_F(CargaDoTerminal, NamesWithQuotesAndBackslashesMatchExactly) {
    const QString estranho = QStringLiteral("CX'01\\");
    // A quote and a backslash in the name must be matched literally.
    cadastraTerminalPadrao(estranho);
    carrega(estranho);
    EXPECT_EQ(IdTerminal, 11);
    EXPECT_EQ(NomeTerminal, estranho);

    // A name that would widen a hand-built WHERE finds nothing.
    reiniciaEstado();
    // The injection-shaped name matches no row and is reported like any unknown terminal.
    carrega(QStringLiteral("X' OR '1'='1"));
    EXPECT_TRUE(dc->Terminal.isEmpty());
    EXPECT_EQ(IdTerminal, 0);
    EXPECT_EQ(dialogos::historico(), QStringList{QStringLiteral("Terminal não Cadastrado...")});
}

TEST_F(CargaDoTerminal, UnknownTerminalIsReportedAndLeavesTheStateAlone) {
    cadastraTerminalPadrao();
    carrega(QStringLiteral("CAIXA99"));
    EXPECT_EQ(dialogos::historico(), QStringList{QStringLiteral("Terminal não Cadastrado...")});
    EXPECT_TRUE(dc->Terminal.isEmpty());
    EXPECT_EQ(IdTerminal, 0);
    EXPECT_TRUE(NomeTerminal.isEmpty());
    // A failed lookup leaves the default terminal's token in place.
    EXPECT_FALSE(moduloNoBanco(11).isNull());
    EXPECT_FALSE(DM->SqlConecta.conectado());
}

// Only an uppercase "S" status refuses even a valid token, while "s" loads. With "N", a blank or
// NULL token refuses and today's token loads. Every refusal is silent.
TEST_F(CargaDoTerminal, StatusAndTokenDecideWhetherTheTerminalLoads) {
    struct Caso {
        const char* status;
        QVariant modulo;
        bool carrega;
    };
    // A token for "Retaguarda" sets ModuloTerminal to a value different from the default
    // terminal's module.
    const QString token = tokenDeHoje(QStringLiteral("Retaguarda"));
    // A typed null so that the bound value writes NULL into TE_MODULO.
    const QVariant nulo(QMetaType::fromType<QString>());
    const Caso casos[] = {
        {"S", token, false}, {"s", token, true}, {"N", QStringLiteral("   "), false},
        {"N", nulo, false},  {"N", token, true},
    };
    cadastraTerminalPadrao();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.status);
        // Resetting state and dialog history keeps one case from leaking into the next.
        reiniciaEstado();
        dialogos::limpaHistorico();
        executa(fb,
                QStringLiteral("UPDATE TE_TERMINAL SET TE_STATUSSISTEMA=?, TE_MODULO=? "
                               "WHERE TE_ID=11"),
                {QString::fromLatin1(caso.status), caso.modulo});
        carrega(QStringLiteral("CAIXA01"));
        EXPECT_EQ(dc->Terminal.isEmpty(), !caso.carrega);
        EXPECT_EQ(IdTerminal, caso.carrega ? 11 : 0);
        EXPECT_EQ(ModuloTerminal, caso.carrega ? QStringLiteral("Retaguarda") : QString());
        EXPECT_TRUE(dialogos::historico().isEmpty());
    }
}

TEST_F(CargaDoTerminal, TokenOfAnotherDayLoadsWithoutModuleAndIsConsumed) {
    cadastraTerminalPadrao();
    // Any day other than today: 1, or 2 when today is the 1st.
    const int outroDia = QDate::currentDate().day() == 1 ? 2 : 1;
    executa(fb, QStringLiteral("UPDATE TE_TERMINAL SET TE_MODULO=? WHERE TE_ID=11"),
            {CriptoModulo(QStringLiteral("Retaguarda"), QStringLiteral("C"), chaveModuloTeste(),
                          outroDia)});
    // A token for another day still loads the terminal, but without a module, and it is still
    // consumed.
    carrega(QStringLiteral("CAIXA01"));
    EXPECT_EQ(IdTerminal, 11);
    EXPECT_TRUE(ModuloTerminal.isEmpty());
    EXPECT_TRUE(moduloNoBanco(11).isNull());
}

TEST_F(CargaDoTerminal, MarkerFileKeepsTheTokenForAnotherStart) {
    cadastraTerminalPadrao();
    // With the marker file present, the token stays in TE_MODULO, so a second start loads the
    // module again.
    instalacao->criaMarcador();
    carrega(QStringLiteral("CAIXA01"));
    EXPECT_EQ(ModuloTerminal, QStringLiteral("Frente de Caixa"));
    EXPECT_EQ(moduloNoBanco(11).toString(), tokenDeHoje(QStringLiteral("Frente de Caixa")));

    reiniciaEstado();
    carrega(QStringLiteral("CAIXA01"));
    EXPECT_EQ(IdTerminal, 11);
    EXPECT_EQ(ModuloTerminal, QStringLiteral("Frente de Caixa"));
}

TEST_F(CargaDoTerminal, NullIntegersReadAsZeroAndAMissingStoreAsEmpty) {
    // Only the id, name, token and store id are set. The other integers are NULL and read as 0,
    // and store 999 gives empty store fields while IdLocal keeps 999.
    executa(fb,
            QStringLiteral("INSERT INTO TE_TERMINAL (TE_ID,TE_NOMETERMINAL,TE_MODULO,"
                           "TE_IDLOCALATIVO) VALUES (?,?,?,?)"),
            {21, QStringLiteral("NOVO"), tokenDeHoje(QStringLiteral("PDV")), 999});
    carrega(QStringLiteral("NOVO"));
    EXPECT_EQ(IdTerminal, 21);
    EXPECT_EQ(IdUsuario, 0);
    EXPECT_EQ(IdColaborador, 0);
    EXPECT_EQ(IdNivel, 0);
    EXPECT_EQ(IdProfile, 0);
    EXPECT_EQ(IdImpCupom, 0);
    EXPECT_EQ(NumViasCupom, 0);
    EXPECT_EQ(IdLocal, 999);
    EXPECT_TRUE(NomeUsuario.isEmpty());
    EXPECT_TRUE(ApelidoLoja.isEmpty());
    EXPECT_TRUE(CnpjLoja.isEmpty());
    EXPECT_TRUE(dc->TipoSistema.isEmpty());
    // A NULL SpoolPrinter reads as "N".
    EXPECT_EQ(SpoolPrinter, QStringLiteral("N"));
}

TEST_F(CargaDoTerminal, MissingConfigEndsTheProgramWithoutLoading) {
    cadastraTerminalPadrao();
    // Without config.ini, the message names the path searched and program termination is
    // requested. Nothing is loaded and the token is left in place.
    instalacao->removeConfig();
    carrega(QStringLiteral("CAIXA01"));
    EXPECT_EQ(dialogos::historico(),
              QStringList{QStringLiteral("Não encontrado arquivo Config.ini\n\nProcurado em: ") +
                          instalacao->caminho(QStringLiteral("Tavik_Sistemas/config.ini"))});
    EXPECT_TRUE(terminacaoPedida());
    EXPECT_TRUE(ConfHost.isEmpty());
    EXPECT_EQ(IdTerminal, 0);
    EXPECT_FALSE(moduloNoBanco(11).isNull());
}

TEST_F(CargaDoTerminal, PortSettingIsKeptButNotUsed) {
    cadastraTerminalPadrao();
    // Blanks around the value, as a hand-edited file has them.
    instalacao->define(QStringLiteral("secao"), QStringLiteral("CONF_PORTA"),
                       QStringLiteral("4050"));
    QFile config(instalacao->caminho(QStringLiteral("Tavik_Sistemas/config.ini")));
    ASSERT_TRUE(config.open(QIODevice::ReadWrite));
    // readAll leaves the position at the end, so the file is truncated and rewound before the
    // padded text is written back.
    const QByteArray texto = config.readAll().replace("CONF_PORTA=4050", "CONF_PORTA=  4050  ");
    ASSERT_TRUE(config.resize(0) && config.seek(0) && config.write(texto) == texto.size());
    config.close();
    carrega(QStringLiteral("CAIXA01"));
    // The blanks around the value are trimmed, but the value never reaches the connection's porta.
    EXPECT_EQ(ConfPorta, QStringLiteral("4050"));
    EXPECT_EQ(IdTerminal, 11);
    EXPECT_EQ(DM->SqlConecta.porta, 0);
}

TEST_F(CargaDoTerminal, WrongPasswordIsSilentUntilTheFirstQuery) {
    cadastraTerminalPadrao();
    // A wrong password makes LeConfiguracao throw ErroBanco without a dialog, and ConfSenha holds
    // the deciphered text.
    instalacao->define(QStringLiteral("SECAO"), QStringLiteral("conf_senha"),
                       cifraConfig(QStringLiteral("errada")));
    dc->Terminal = QStringLiteral("CAIXA01");
    EXPECT_THROW(dc->LeConfiguracao(), ErroBanco);
    EXPECT_EQ(ConfSenha, QStringLiteral("errada"));
    EXPECT_TRUE(dialogos::historico().isEmpty());

    // ConectaBanco on its own reports nothing and leaves the connection closed.
    EXPECT_NO_THROW(ConectaBanco());
    EXPECT_FALSE(DM->SqlConecta.conectado());
}

TEST_F(CargaDoTerminal, EmptySectionTakesTheDefaults) {
    // A fresh config.ini with the secrets only.
    instalacao->removeConfig();
    instalacao->define(QStringLiteral("SECAO"), QStringLiteral("outra"), QStringLiteral("x"));
    instalacao->define(QStringLiteral("SEGURANCA"), QStringLiteral("conf_usuario"),
                       cifraConfig(QStringLiteral("SYSDBA")));
    instalacao->define(QStringLiteral("SEGURANCA"), QStringLiteral("conf_senha"),
                       cifraConfig(QStringLiteral("masterkey")));
    dc->Terminal = QStringLiteral("CAIXA01");
    try {
        // The defaults are already in place when connecting fails, so the checks below still hold
        // after the caught error.
        dc->LeConfiguracao();
    } catch (const ErroBanco&) {
        // No server answers for the default database here.
    }
    EXPECT_EQ(ConfProtocolo, QStringLiteral("firebird-2.1"));
    EXPECT_EQ(ConfHost, QStringLiteral("localhost"));
    EXPECT_EQ(ConfDatabase, QStringLiteral("\\Tavik_Sistemas\\database\\tavik.fdb"));
    EXPECT_EQ(ConfPorta, QStringLiteral("0"));
    EXPECT_EQ(ConfUsuario, QStringLiteral("SYSDBA"));
    EXPECT_EQ(ConfSenha, QStringLiteral("masterkey"));
}

} // namespace
