/*
 * Connects to the database with the configured settings and loads the row of the terminal named by
 * dc->Terminal into the program's global state. Every path of the load ends by closing the query
 * and disconnecting, so the connection stays open only while the row is read and, at most, the
 * module is cleared.
 */
#include "datamodule.h"
#include "dcomponent.h"
#include "estado.h"
#include "funcoes.h"

namespace tavik {

// Copies the Conf settings into DM's connection and reconnects, dropping any open link first so
// the new values are the ones used; a failed connect is swallowed, so callers learn of it only
// when a later statement fails.
void ConectaBanco() {
    Conexao& conexao = DM->SqlConecta;
    conexao.host = ConfHost;
    conexao.database = ConfDatabase;
    conexao.usuario = ConfUsuario;
    conexao.senha = ConfSenha;
    conexao.defineProvedor(ConfProtocolo);
    try {
        conexao.desconecta();
        conexao.conecta();
    } catch (...) {
        // The statements that follow meet the error themselves.
    }
}

void CarregaTerminal() {
    ConectaBanco();
    Consulta& pesquisa = DM->QPesquisa;
    // The LEFT JOINs keep the terminal row when its last user or its active store is missing;
    // their columns then come back null, and COALESCE turns a missing spool setting into 'N'.
    pesquisa.defineTexto(QStringLiteral(
        "SELECT TE_ID,TE_NOMETERMINAL,TE_STATUSSISTEMA,TE_IDULTIMOUSUARIO,TE_IDPROFILE,"
        "TE_IDLOCALATIVO,TE_MODULO,TE_RESOLUCAO,TE_IDIMPCUPOM,TE_NUMVIASCUPOM,US_NOME,US_IDNIVEL,"
        "US_IDCOLABORADOR,LO_APELIDO,LO_TIPOSISTEMA,LO_CNPJ,COALESCE(LO_SPOOLPRINTER,'N') AS "
        "LO_SPOOLPRINTER FROM TE_TERMINAL LEFT JOIN US_USUARIO ON US_ID=TE_IDULTIMOUSUARIO LEFT "
        "JOIN LO_LOJA ON LO_ID=TE_IDLOCALATIVO WHERE TE_NOMETERMINAL=:TE_NOMETERMINAL"));
    pesquisa.defineParametro(QStringLiteral("TE_NOMETERMINAL"), dc->Terminal);
    pesquisa.abre();

    auto termina = [&] {
        pesquisa.fecha();
        DM->SqlConecta.desconecta();
    };

    if (pesquisa.vazia()) {
        DM->SqlConecta.desconecta();
        dialogos::mensagem(QStringLiteral("Terminal não Cadastrado..."));
        dc->Terminal.clear();
        termina();
        return;
    }
    // A terminal with status "S" or with a blank module is left unloaded: its name is cleared
    // without any message, unlike an unknown terminal.
    if (pesquisa.texto(QStringLiteral("TE_STATUSSISTEMA")) == QLatin1String("S") ||
        TextoVazio(pesquisa.texto(QStringLiteral("TE_MODULO")))) {
        termina();
        dc->Terminal.clear();
        return;
    }

    IdTerminal = pesquisa.inteiro(QStringLiteral("TE_ID"));
    NomeTerminal = dc->Terminal;
    ModuloTerminal =
        CriptoModulo(Apara(pesquisa.texto(QStringLiteral("TE_MODULO"))), QStringLiteral("D"));
    IdUsuario = pesquisa.inteiro(QStringLiteral("TE_IDULTIMOUSUARIO"));
    IdColaborador = pesquisa.inteiro(QStringLiteral("US_IDCOLABORADOR"));
    NomeUsuario = pesquisa.texto(QStringLiteral("US_NOME"));
    IdNivel = pesquisa.inteiro(QStringLiteral("US_IDNIVEL"));
    IdLocal = pesquisa.inteiro(QStringLiteral("TE_IDLOCALATIVO"));
    ApelidoLoja = Apara(pesquisa.texto(QStringLiteral("LO_APELIDO")));
    IdProfile = pesquisa.inteiro(QStringLiteral("TE_IDPROFILE"));
    Resolucao = Apara(pesquisa.texto(QStringLiteral("TE_RESOLUCAO")));
    SpoolPrinter = pesquisa.texto(QStringLiteral("LO_SPOOLPRINTER"));
    IdImpCupom = pesquisa.inteiro(QStringLiteral("TE_IDIMPCUPOM"));
    NumViasCupom = pesquisa.inteiro(QStringLiteral("TE_NUMVIASCUPOM"));
    CnpjLoja = Apara(pesquisa.texto(QStringLiteral("LO_CNPJ")));
    dc->TipoSistema = Apara(pesquisa.texto(QStringLiteral("LO_TIPOSISTEMA")));

    // When ExisteTavikIni answers false, this terminal's stored module is set to null, so the next
    // load finds a blank module and stops at the check above.
    if (!ExisteTavikIni()) {
        Consulta& sql = DM->QSql;
        sql.defineTexto(QStringLiteral("UPDATE TE_TERMINAL SET TE_MODULO=null WHERE TE_ID=:TE_ID"));
        sql.defineParametro(QStringLiteral("TE_ID"), IdTerminal);
        sql.executa();
        sql.fecha();
    }
    termina();
}

} // namespace tavik
