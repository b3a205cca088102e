/*
 * Builds the update list for a search. It reads the published and the local schema dates; when the
 * schema is missing locally, newer or forced, it adds four database rows and deletes the old
 * database files. Logo rows follow when asked, then one row for each published module whose
 * installed version text differs from the published one. Every row is appended to
 * estado.cdAtualizacao, while modulosBuscados receives every module read, listed or not.
 * processaMensagens and relogio get defaults in the constructor and may be replaced by the caller.
 */
#include "buscaatualizacoes.h"

#include "datamodule.h"
#include "datamoduleon.h"
#include "datas.h"
#include "estado.h"
#include "estadonovarel.h"
#include "funcoes.h"
#include "platform/plataforma.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace tavik::novarel {

namespace {

// Values for the checked and script columns of a row.
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

// Runs a one-column query and takes its first row's date-time when it is
// not null.
bool leData(Consulta& consulta, const QString& sql, const QString& coluna, QDateTime& destino) {
    // Closing first resets a query left open by an earlier user before its text is changed.
    consulta.fecha();
    consulta.defineTexto(sql);
    consulta.abre();
    bool lida = false;
    // An empty result or a null column leaves destino as it was and answers false.
    if (!consulta.vazia() && !consulta.nulo(coluna)) {
        destino = consulta.campo(coluna).toDateTime();
        lida = true;
    }
    consulta.fecha();
    return lida;
}

bool arquivoExiste(const QString& caminho) {
    // isFile makes a directory of that name count as missing.
    return QFileInfo(plataforma::caminhoLocal(caminho)).isFile();
}

} // namespace

BuscaAtualizacoes::BuscaAtualizacoes(EstadoNovarel& estado)
    : processaMensagens([] { QCoreApplication::processEvents(); }),
      relogio([] { return QDateTime::currentDateTime(); }), estado(estado) {}

void BuscaAtualizacoes::executa(bool atualizarLogos, bool forcarDatabase) {
    ConectaOnline();

    const bool onlineLido = leData(DMon->QPesquisaTAVIK,
                                   QStringLiteral("SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA"),
                                   QStringLiteral("SIDB_DATAHORA"), estado.VersaoOnlineDB);
    const bool localLido =
        leData(DM->QPesquisa, QStringLiteral("SELECT SI_VERSAODB FROM SI_REGISTRO"),
               QStringLiteral("SI_VERSAODB"), estado.VersaoLocalDB);

    // A schema present online but never recorded locally always qualifies. Otherwise the dates
    // decide, e.g. online 10/05 against local 01/05 qualifies. The check box forces it either way.
    const bool querDatabase = (onlineLido && !localLido) ||
                              estado.VersaoOnlineDB > estado.VersaoLocalDB || forcarDatabase;
    if (querDatabase) {
        // localLido decides whether the rows show a local version or leave it blank. The rows are
        // added before the files are deleted.
        adicionaLinhasDatabase(localLido);
        apagaArquivosDatabase();
    }

    if (atualizarLogos)
        adicionaLogos();

    adicionaModulos();
    DesconectaOnline();

    // The caller receives the list standing on its first row.
    estado.cdAtualizacao.First();
}

void BuscaAtualizacoes::adicionaLinhasDatabase(bool localLido) {
    // The tool and its DLL rows both point at the folder of the configured runner.
    const QString pastaFerramenta = plataforma::pastaDe(estado.IBEScriptExe);
    struct Modelo {
        const char* modulo;
        const char* tipo;
        QString diretorio;
        QString arquivo;
        const QString& script;
    };
    // The two scripts are marked S in the script column and the runner files N. All four rows are
    // ticked.
    const Modelo modelos[] = {
        {"SQL | DATABASE Firebird", "SQL", estado.pastaExecutavel(), estado.ArqMetadata, S},
        {"SQL | Prepara transmissao", "SQL", estado.pastaExecutavel(), estado.ArqTransmissao, S},
        {"IBEScript | Tools", "Tools", pastaFerramenta, estado.IBEScriptExe, N},
        {"IBEScript | DLL", "DLL", pastaFerramenta,
         pastaFerramenta + QStringLiteral("IBEScript.dll"), N},
    };
    for (const Modelo& m : modelos) {
        LinhaAtualizacao linha;
        linha.define(Campo::checked, S);
        linha.define(Campo::modulo, QString::fromUtf8(m.modulo));
        linha.define(Campo::diretorio, m.diretorio);
        linha.define(Campo::local, localLido ? formataVersao(estado.VersaoLocalDB) : QString());
        linha.define(Campo::online, formataVersao(estado.VersaoOnlineDB));
        linha.define(Campo::arquivo, m.arquivo);
        linha.define(Campo::tipo, QString::fromUtf8(m.tipo));
        linha.define(Campo::data, formataExibicao(estado.VersaoOnlineDB));
        linha.define(Campo::script, m.script);
        estado.cdAtualizacao.Append(linha);
    }
}

// Only regular files are removed; a failed removal is ignored and the search goes on.
void BuscaAtualizacoes::apagaArquivosDatabase() {
    // The download brings the tool and the two scripts back and the upgrade
    // writes the comparison files anew; a file that cannot go stays.
    const QString arquivos[] = {
        estado.IBEScriptExe,
        plataforma::pastaDe(estado.IBEScriptExe) + QStringLiteral("IBEScript.dll"),
        estado.ArqMetadata,
        estado.ArqTransmissao,
        estado.ArqComparer,
        estado.ArqParametros,
        estado.ArqScript,
    };
    for (const QString& arquivo : arquivos) {
        const QString nativo = plataforma::caminhoLocal(arquivo);
        if (QFileInfo(nativo).isFile())
            QFile::remove(nativo);
    }
}

void BuscaAtualizacoes::adicionaLogos() {
    // Each folder is appended to the executable's drive, so each logo lands in a fixed tree on
    // that drive.
    const std::pair<const char*, const char*> logos[] = {
        {"logo_principal", "\\Tavik_Sistemas\\Icones\\Principal_Logo\\"},
        {"logo_caixa", "\\Tavik_Sistemas\\Icones\\Caixa_Logo\\"},
        {"logo_relatorio", "\\Tavik_Sistemas\\Icones\\Relatorio_Logo\\"},
    };
    for (const auto& [modulo, pasta] : logos) {
        const QString diretorio = estado.driveExecutavel() + QString::fromUtf8(pasta);
        LinhaAtualizacao linha;
        linha.define(Campo::checked, S);
        linha.define(Campo::modulo, QString::fromUtf8(modulo));
        linha.define(Campo::diretorio, diretorio);
        linha.define(Campo::local, QString());
        // The local column is always blank here, so logo rows always appear when asked for.
        linha.define(Campo::online, formataVersao(relogio()));
        linha.define(Campo::arquivo, diretorio + QStringLiteral("TAVIK.png"));
        linha.define(Campo::tipo, QStringLiteral("IMG"));
        linha.define(Campo::data, formataExibicao(relogio()));
        linha.define(Campo::script, N);
        estado.cdAtualizacao.Append(linha);
    }
}

void BuscaAtualizacoes::adicionaModulos() {
    Consulta& modulos = DMon->QPesquisaTAVIK;
    modulos.fecha();
    // Ordering by MV_NOME keeps the list and modulosBuscados in name order.
    modulos.defineTexto(QStringLiteral("SELECT MV_NOME, MV_DIRETORIO, MV_VERSAO, MV_DATAHORA FROM "
                                       "MV_MODULOVERSAO ORDER BY MV_NOME"));
    modulos.abre();
    estado.modulosBuscados.clear();
    // Columns looked up once: the list may hold thousands of modules.
    const int colNome = modulos.indiceCampo(QStringLiteral("MV_NOME"));
    const int colDiretorio = modulos.indiceCampo(QStringLiteral("MV_DIRETORIO"));
    const int colVersao = modulos.indiceCampo(QStringLiteral("MV_VERSAO"));
    const int colDataHora = modulos.indiceCampo(QStringLiteral("MV_DATAHORA"));
    auto texto = [&modulos](int coluna) {
        const QVariant valor = modulos.campo(coluna);
        // A null column becomes an empty string. A module published with no version and not
        // installed thus compares equal and is not listed.
        return valor.isNull() ? QString() : valor.toString();
    };
    while (!modulos.fim()) {
        const QString nome = texto(colNome);
        const QString diretorio = texto(colDiretorio);
        const QString versao = texto(colVersao);
        const QVariant dataHora = modulos.campo(colDataHora);

        LinhaAtualizacao linha;
        linha.define(Campo::modulo, nome);
        linha.define(Campo::diretorio, diretorio);
        // No separator is added: a folder "pasta\" and name "Caixa" give "pasta\Caixa.exe".
        linha.define(Campo::arquivo, diretorio + nome + QStringLiteral(".exe"));
        linha.define(Campo::online, versao);
        if (!dataHora.isNull())
            linha.define(Campo::data, formataExibicao(dataHora.toDateTime()));
        // An installed executable is ticked as an update and reports its file version. A missing
        // one is offered unticked as new.
        if (arquivoExiste(linha.arquivo())) {
            linha.define(Campo::checked, S);
            linha.define(Campo::tipo, QStringLiteral("Atualização"));
            linha.define(Campo::local, VersaoArquivo(linha.arquivo()));
        } else {
            linha.define(Campo::checked, N);
            linha.define(Campo::tipo, QStringLiteral("Novo"));
            linha.define(Campo::local, QString());
        }
        linha.define(Campo::script, N);
        // Every module read is kept here, including those not listed below.
        estado.modulosBuscados.push_back({linha.modulo(), linha.arquivo()});

        // Equality, not order: an older published build is listed too.
        if (linha.local() != linha.online())
            estado.cdAtualizacao.Append(linha);

        // Pending events are handled once per module, between rows.
        processaMensagens();
        modulos.proxima();
    }
    modulos.fecha();
}

} // namespace tavik::novarel
