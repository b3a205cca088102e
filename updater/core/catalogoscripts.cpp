/*
 * Reads the vendor's script catalogue and turns a chosen script into the update list's only row.
 * CarregaCatalogo opens the registry connection, copies each active script cut to the field
 * widths, and closes the connection on both the normal and the error path. linhaDeImportacao
 * builds the ticked row that downloads into ArqScript; ImportaScript empties the list before
 * appending it.
 */
#include "catalogoscripts.h"

#include "datamoduleon.h"
#include "datas.h"
#include "estado.h"
#include "estadonovarel.h"
#include "funcoes.h"

namespace tavik::novarel {

LinhaScript LinhaScript::de(const QString& tipo, const QString& script, const QString& descricao) {
    // left keeps at most the first 15, 30 and 50 characters; a 40-character file name keeps its
    // first 30.
    return {tipo.left(15), script.left(30), descricao.left(50)};
}

std::vector<LinhaScript> CarregaCatalogo() {
    std::vector<LinhaScript> linhas;
    ConectaOnline();
    try {
        Consulta& consulta = DMon->QPesquisaTAVIK;
        consulta.fecha();
        consulta.defineTexto(
            QStringLiteral("SELECT * FROM SC_SCRIPT WHERE SC_STATUS='A' ORDER BY SC_ID"));
        consulta.abre();
        const int tipo = consulta.indiceCampo(QStringLiteral("SC_TIPO"));
        const int script = consulta.indiceCampo(QStringLiteral("SC_SCRIPT"));
        const int descricao = consulta.indiceCampo(QStringLiteral("SC_DESCRICAO"));
        for (; !consulta.fim(); consulta.proxima())
            linhas.push_back(LinhaScript::de(consulta.campo(tipo).toString(),
                                             consulta.campo(script).toString(),
                                             consulta.campo(descricao).toString()));
        consulta.fecha();
    } catch (...) {
        DesconectaOnline();
        throw;
    }
    DesconectaOnline();
    return linhas;
}

QString textoContadorCatalogo(int registros) {
    return QStringLiteral("Total de registro(s): ") + QString::number(registros);
}

LinhaAtualizacao linhaDeImportacao(const QString& script, const EstadoNovarel& estado,
                                   const QDateTime& agora) {
    LinhaAtualizacao linha;
    linha.define(Campo::modulo, script);
    linha.define(Campo::diretorio, estado.pastaExecutavel());
    linha.define(Campo::arquivo, estado.ArqScript);
    // The version and date come from the caller's time. With the local column blank, the row
    // always differs from what is installed.
    linha.define(Campo::online, formataVersao(agora));
    linha.define(Campo::data, formataExibicao(agora));
    linha.define(Campo::checked, QStringLiteral("S"));
    linha.define(Campo::tipo, QStringLiteral("SCRIPT"));
    linha.define(Campo::local, QString());
    // The S flag marks the row as a script, as the database rows of a search are marked.
    linha.define(Campo::script, QStringLiteral("S"));
    return linha;
}

void ImportaScript(EstadoNovarel& estado, const QString& script, const QDateTime& agora) {
    estado.cdAtualizacao.EsvaziaTudo();
    estado.cdAtualizacao.Append(linhaDeImportacao(script, estado, agora));
}

} // namespace tavik::novarel
