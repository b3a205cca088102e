/*
 * Reads the agent's settings from "parametros.ini" in the given folder: the two folders and the
 * log switch from "SECAO", the key, legacy-signature switch and certificate file from "SEGURANCA".
 * Each number that falls outside its range falls back to its default instead of failing.
 */
#include "parametros.h"

#include "ini/arquivoini.h"

#include <QDir>

namespace tavik::agente {

ParametrosAgente leParametros(const QString& pastaExecutavel) {
    const ArquivoIni ini(QDir(pastaExecutavel).filePath(QStringLiteral("parametros.ini")));
    const QString secao = QStringLiteral("SECAO");
    ParametrosAgente p;
    p.PathPacotes = ini.leTexto(secao, QStringLiteral("pathpacotes"));
    p.PathRetorno = ini.leTexto(secao, QStringLiteral("pathretorno"));
    p.SalvarLog = ini.leBooleano(secao, QStringLiteral("salvarlog"), false);
    const int limite = ini.leInteiro(secao, QStringLiteral("limitesemdados"), LimiteSemDadosPadrao);
    // A limit of 0 or less would end every transfer at once, so it gives 60.
    p.LimiteSemDados = limite > 0 ? limite : LimiteSemDadosPadrao;
    const int manter = ini.leInteiro(secao, QStringLiteral("manterbackups"), ManterBackupsPadrao);
    // Unlike the limits, 0 is kept here (every backup stays); only a negative count, such as -1,
    // gives 3.
    p.ManterBackups = manter >= 0 ? manter : ManterBackupsPadrao;
    const int conexao = ini.leInteiro(secao, QStringLiteral("limiteconexao"), LimiteConexaoPadrao);
    p.LimiteConexao = conexao > 0 ? conexao : LimiteConexaoPadrao;
    const QString seguranca = QStringLiteral("SEGURANCA");
    p.ChavePublica = ini.leTexto(seguranca, QStringLiteral("chavepublica"));
    p.AssinaturaLegada = ini.leBooleano(seguranca, QStringLiteral("assinaturalegada"), false);
    p.Certificados = ini.leTexto(seguranca, QStringLiteral("certificados"));
    return p;
}

} // namespace tavik::agente
