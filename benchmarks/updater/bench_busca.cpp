// Time of a catalogue search over N published modules whose files are all
// installed, over the time of reading those N files' versions alone, for
// N = 200 and N = 2000. The search's own work (two schema queries, the
// module query, the rows) should stay small next to the file reads, and its
// cost per module should not grow with N.
#include "arquivos.h"
#include "core/buscaatualizacoes.h"
#include "core/estadonovarel.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "estado.h"
#include "fixture_cena.h"
#include "funcoes.h"
#include "support/sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::teste;

namespace {

constexpr int kRepeticoes = 15;

double ms(const QElapsedTimer& relogio) {
    return static_cast<double>(relogio.nsecsElapsed()) / 1e6;
}

double mediana(std::vector<double> tempos) {
    std::sort(tempos.begin(), tempos.end());
    return tempos[tempos.size() / 2];
}

// Runs the tasks in turn, each once per round, so that a busy moment of
// the machine weighs on all of them alike; the median of each, in ms.
std::vector<double> medianas(const std::vector<std::function<void()>>& tarefas) {
    std::vector<std::vector<double>> tempos(tarefas.size());
    for (int rodada = 0; rodada < kRepeticoes; ++rodada) {
        for (std::size_t i = 0; i < tarefas.size(); ++i) {
            QElapsedTimer relogio;
            relogio.start();
            tarefas[i]();
            tempos[i].push_back(ms(relogio));
        }
    }
    std::vector<double> resultado;
    for (auto& t : tempos)
        resultado.push_back(mediana(t));
    return resultado;
}

struct Medida {
    int modulos;
    double busca;
    double leituras;
    double banco;
    int linhas;
};

// The database part alone: the connections and the three queries, every
// module row walked and its fields read, nothing else.
void soBanco() {
    ConectaOnline();
    for (const char* sql : {"SELECT SIDB_DATAHORA FROM SIDB_VERSAOMETADATA",
                            "SELECT MV_NOME, MV_DIRETORIO, MV_VERSAO, MV_DATAHORA FROM "
                            "MV_MODULOVERSAO ORDER BY MV_NOME"}) {
        Consulta& c = DMon->QPesquisaTAVIK;
        c.fecha();
        c.defineTexto(QString::fromLatin1(sql));
        c.abre();
        while (!c.fim()) {
            c.campo(c.texto().contains(QLatin1String("MV_NOME")) ? QStringLiteral("MV_NOME")
                                                                 : QStringLiteral("SIDB_DATAHORA"));
            c.proxima();
        }
        c.fecha();
    }
    DM->QPesquisa.fecha();
    DM->QPesquisa.defineTexto(QStringLiteral("SELECT SI_VERSAODB FROM SI_REGISTRO"));
    DM->QPesquisa.abre();
    DM->QPesquisa.fecha();
    DesconectaOnline();
}

Medida mede(QSqlDatabase& my, int n) {
    const QString pasta = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\N%1\\").arg(n);
    QList<ModuloPublicado> publicados;
    QStringList arquivos;
    for (int i = 0; i < n; ++i) {
        const QString nome = QStringLiteral("Modulo%1").arg(i, 5, 10, QLatin1Char('0'));
        const auto build = static_cast<std::uint16_t>(i % 300);
        // One module in ten has a newer build published.
        const int publicado = i % 10 == 0 ? build + 1 : build;
        publicados.append({nome, pasta, QStringLiteral("1.2.0.%1").arg(publicado),
                           QDateTime(QDate(2024, 6, 1), QTime(8, 0))});
        arquivos << pasta + nome + QStringLiteral(".exe");
        gravaExecutavel(nativo(arquivos.last()), {1, 2, 0, build});
    }
    QSqlQuery(my).exec(QStringLiteral("DELETE FROM MV_MODULOVERSAO"));
    publicaModulos(my, publicados);

    EstadoNovarel estado;
    estado.leConfiguracoes(QStringLiteral("\\Apps\\Novarel"));
    Medida m{n, 0, 0, 0, 0};
    int lidas = 0;
    const std::vector<double> tempos = medianas({
        [&estado] {
            estado.LimpaCampos();
            BuscaAtualizacoes(estado).executa(false, false);
        },
        [&arquivos, &lidas] {
            lidas = 0;
            for (const QString& a : arquivos)
                lidas += VersaoArquivo(a).isEmpty() ? 0 : 1;
        },
        soBanco,
    });
    m.busca = tempos[0];
    m.leituras = tempos[1];
    m.banco = tempos[2];
    m.linhas = estado.cdAtualizacao.RecordCount();
    if (lidas != n)
        std::fprintf(stderr, "only %d of %d versions read\n", lidas, n);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!sandboxPresente()) {
        std::fprintf(stderr, "source the sandbox's env.sh first (scripts/sandbox/start.sh)\n");
        return 2;
    }
    Instalacao instalacao;
    QSqlDatabase fb = firebird();
    QSqlDatabase my = mariadb();
    if (!fb.isOpen() || !my.isOpen())
        return 1;
    // Equal schema dates: no database rows, only the modules.
    const QDateTime schema(QDate(2024, 3, 5), QTime(14, 7));
    preparaCena(fb, my, schema, schema);
    DM = new TDM;
    DMon = new TDMon;
    dc = new Tdc;
    dc->Terminal = QStringLiteral("CAIXA01");
    dc->LeConfiguracao();

    std::vector<Medida> medidas;
    for (int n : {200, 2000})
        medidas.push_back(mede(my, n));

    std::printf("Novarel catalogue search vs. reading the installed files' versions "
                "(median of %d runs)\n",
                kRepeticoes);
    for (const Medida& m : medidas)
        std::printf("  %4d modules (%3d rows listed): search %8.2f ms, version reads %8.2f ms, "
                    "ratio %.2f\n"
                    "        (connections and queries alone: %.2f ms)\n",
                    m.modulos, m.linhas, m.busca, m.leituras, m.busca / m.leituras, m.banco);
    const double porModulo200 = medidas[0].busca / medidas[0].modulos;
    const double porModulo2000 = medidas[1].busca / medidas[1].modulos;
    std::printf("  search time per module at 2000 over at 200: %.2f (1.00 = linear)\n",
                porModulo2000 / porModulo200);
    std::printf("  goal: ratio at 2000 modules <= 1.50: %s\n",
                medidas[1].busca / medidas[1].leituras <= 1.5 ? "met" : "NOT met");

    delete dc;
    delete DMon;
    delete DM;
    return 0;
}
