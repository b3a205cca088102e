/*
 * Connects to the online registry and, through it, sets up the store's cloud connection and
 * connects a copy of the local connection. The store's CNPJ is looked up in the local database
 * only while CnpjLoja is empty. The registry's contract row for that CNPJ fills CodigoLoja,
 * IdPessoa, CaseSensitive and the cloud connection settings. DesconectaOnline closes those
 * connections, the registry's two statements and the registry connection.
 */
#include "datamodule.h"
#include "datamoduleon.h"
#include "estado.h"
#include "funcoes.h"
#include "platform/plataforma.h"

namespace tavik {

namespace {
// Any protocol that Conexao::falaMySql does not recognise is taken as InterBase.
QString provedorDe(const QString& protocolo) {
    return Conexao::falaMySql(protocolo) ? QStringLiteral("MySQL") : QStringLiteral("InterBase");
}
} // namespace

void ConectaOnline() {
    // The local connection is opened just for this lookup and disconnected right after it.
    if (TextoVazio(CnpjLoja)) {
        ConectaBanco();
        Consulta& pesquisa = DM->QPesquisa;
        pesquisa.fecha();
        pesquisa.defineTexto(QStringLiteral("SELECT LO_CNPJ FROM LO_LOJA WHERE LO_ID=:LO_ID"));
        pesquisa.defineParametro(QStringLiteral("LO_ID"), IdLocal);
        pesquisa.abre();
        CnpjLoja = pesquisa.texto(QStringLiteral("LO_CNPJ"));
        pesquisa.fecha();
        DM->SqlConecta.desconecta();
    }

    // Without internet, CodigoLoja is cleared and no registry connection is tried.
    if (!plataforma::temInternet()) {
        CodigoLoja.clear();
        return;
    }

    // Any exception is swallowed, so the caller gets no error from here. Globals assigned before
    // the failure keep their new values.
    try {
        DMon->configuraRegistro();
        DMon->ConectaTAVIK.conecta();
        Consulta& pesquisa = DMon->QPesquisaTAVIK;
        pesquisa.defineTexto(QStringLiteral(
            "SELECT PSCL_THOSTNAME,PSCL_TDATABASE,PSCL_TUSER,PSCL_TPASSWORD, "
            "PSCL_TPROTOCOL,PSCL_CODIGOLOJA,PSCL_IDPESSOA, COALESCE(PSCL_CASESENSITIVE,'U') AS "
            "PSCL_CASESENSITIVE FROM PSCL_CONTRATO WHERE PSCL_CNPJ=:PSCL_CNPJ"));
        pesquisa.defineParametro(QStringLiteral("PSCL_CNPJ"), CnpjLoja);
        pesquisa.abre();
        // When the CNPJ has no contract, the globals keep their previous values and no connection
        // is set up.
        if (!pesquisa.vazia()) {
            CodigoLoja = pesquisa.texto(QStringLiteral("PSCL_CODIGOLOJA"));
            IdPessoa = pesquisa.texto(QStringLiteral("PSCL_IDPESSOA"));
            CaseSensitive = pesquisa.texto(QStringLiteral("PSCL_CASESENSITIVE"));

            Conexao& nuvem = DMon->ConectaOn;
            // When ExisteTavikIni() holds, the host is the fixed name ServerCloud instead of the
            // registry's host name. ConectaOn is only configured here, not connected.
            nuvem.host = ExisteTavikIni() ? QStringLiteral("ServerCloud")
                                          : pesquisa.texto(QStringLiteral("PSCL_THOSTNAME"));
            nuvem.database = pesquisa.texto(QStringLiteral("PSCL_TDATABASE"));
            nuvem.usuario = pesquisa.texto(QStringLiteral("PSCL_TUSER"));
            nuvem.senha = pesquisa.texto(QStringLiteral("PSCL_TPASSWORD"));
            nuvem.defineProvedor(provedorDe(pesquisa.texto(QStringLiteral("PSCL_TPROTOCOL"))));

            const Conexao& local = DM->SqlConecta;
            Conexao& conecta = DMon->Conecta;
            // DMon->Conecta copies the local connection's host, database and credentials and is
            // then connected.
            conecta.host = local.host;
            conecta.database = local.database;
            conecta.usuario = local.usuario;
            conecta.senha = local.senha;
            conecta.defineProvedor(provedorDe(local.provedor()));
            conecta.conecta();
        }
        pesquisa.fecha();
    } catch (...) {
        // The callers meet a dead registry on their own statements.
    }
}

// The two database connections close first, then the registry's statements, then the registry
// connection itself.
void DesconectaOnline() {
    DMon->Conecta.desconecta();
    DMon->ConectaOn.desconecta();
    DMon->QPesquisaTAVIK.fecha();
    DMon->QSqlTAVIK.fecha();
    DMon->ConectaTAVIK.desconecta();
}

} // namespace tavik
