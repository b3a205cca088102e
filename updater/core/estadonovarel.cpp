/*
 * Loads the main window's state from two parametros.ini files: the agent's, on the executable's
 * drive, and Novarel's own, beside the executable. It also keeps the folder and drive that the
 * other paths are built from.
 */
#include "estadonovarel.h"

#include "datas.h"
#include "ini/arquivoini.h"
#include "platform/plataforma.h"

namespace tavik::novarel {

namespace {
const QString kSecao = QStringLiteral("SECAO");
} // namespace

EstadoNovarel::EstadoNovarel() : VersaoOnlineDB(dataZero()), VersaoLocalDB(dataZero()) {}

void EstadoNovarel::leConfiguracoes(const QString& caminhoExecutavel) {
    // Folder and drive come first, because every path below is built from them.
    pasta = plataforma::pastaDe(caminhoExecutavel);
    drive = plataforma::driveDe(caminhoExecutavel);

    // The agent's package and return folders are read with no default here.
    const ArquivoIni agente(plataforma::caminhoLocal(
        drive + QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\parametros.ini")));
    PathPacotes = agente.leTexto(kSecao, QStringLiteral("pathpacotes"));
    PathRetorno = agente.leTexto(kSecao, QStringLiteral("pathretorno"));

    const QString proprio = plataforma::caminhoLocal(pasta + QStringLiteral("parametros.ini"));
    const ArquivoIni ini(proprio);
    // The tool paths fall back to fixed locations without a drive letter.
    IBEScriptExe =
        ini.leTexto(kSecao, QStringLiteral("ibescript"),
                    QStringLiteral("\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe"));
    FirebirdDll = ini.leTexto(kSecao, QStringLiteral("firebirddll"),
                              QStringLiteral("\\Tavik_Sistemas\\DLL\\fbclient.dll"));
    FirebirdVersao = ini.leTexto(kSecao, QStringLiteral("firebirdversao"), QStringLiteral("FB21"));
    // The operator account comes from the same file as the tool paths.
    credenciais = CredenciaisOperador::le(proprio);

    ArqMetadata = pasta + QStringLiteral("DB_metadata.sql");
    ArqTransmissao = pasta + QStringLiteral("DB_transmissao.sql");
    ArqComparer = pasta + QStringLiteral("DB_comparer.sql");
    ArqParametros = pasta + QStringLiteral("DB_parametros.sql");
    ArqScript = pasta + QStringLiteral("DB_script.sql");
}

QString EstadoNovarel::legenda(const QString& versao) {
    return QStringLiteral("NOVAREL | ") + versao;
}

QString EstadoNovarel::textoContador(int registros) {
    return QStringLiteral("Total de registros: ") + QString::number(registros);
}

// The filter is switched off before the rows are emptied, so the table is left empty and
// unfiltered.
void EstadoNovarel::LimpaCampos() {
    cdAtualizacao.defineFiltrada(false);
    cdAtualizacao.EsvaziaTudo();
    ScriptPendente = false;
}

} // namespace tavik::novarel
