/*
 * Tests how BuscaAtualizacoes fills the state's cdAtualizacao list, using the registry and files
 * that the BuscaNosServidores fixture provides: rows for the database schema, for the logos and
 * for published modules, and which files it deletes or keeps. Each test publishes schema dates or
 * modules, writes local files, runs busca and reads back the stored rows. The clock is fixed at
 * kRelogio and the hook that lets pending events through only counts its calls, so dates and
 * counts are exact.
 */
#include "banco/erro.h"
#include "core/buscaatualizacoes.h"
#include "core/datas.h"
#include "datamoduleon.h"
#include "estado.h"
#include "fixture_busca.h"

#include <QFile>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::teste;

namespace {

// Logo rows are dated by this clock: online 2507091645 (yyMMddhhmm) and shown as 09/07/2025 16:45.
const QDateTime kRelogio(QDate(2025, 7, 9), QTime(16, 45, 12));
// Backslashed paths as the rows store them; nativo turns them into paths on this machine's disk.
const QString kFerramentas = QStringLiteral("\\Tavik_Sistemas\\Ferramentas\\IBExpert\\");
const QString kSistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");

// Whole minutes are enough, since the stored stamps and shown dates stop at the minute.
QDateTime em(int ano, int mes, int dia, int hora, int minuto) {
    return QDateTime(QDate(ano, mes, dia), QTime(hora, minuto));
}

class Busca : public BuscaNosServidores {
protected:
    // Runs the search on a list emptied as the window empties it; answers
    // how often it let pending events through.
    int busca(bool logos, bool forcar) {
        // Emptying before every call is what lets the logo test's repeated searches each find
        // exactly three rows.
        estado->LimpaCampos();
        BuscaAtualizacoes b(*estado);
        int mensagens = 0;
        // The module test, with eight published modules, expects eight calls of this hook.
        b.processaMensagens = [&mensagens] { ++mensagens; };
        b.relogio = [] { return kRelogio; };
        b.executa(logos, forcar);
        return mensagens;
    }
    const std::vector<LinhaAtualizacao>& linhas() const {
        return estado->cdAtualizacao.linhasArmazenadas();
    }
    // The tool, its library and the five script files, on disk.
    QStringList arquivosDatabase() const {
        // Seven paths: the tool and its library in the tool folder, and five script files whose
        // paths come from the state's settings.
        return {estado->IBEScriptExe, kFerramentas + QStringLiteral("IBEScript.dll"),
                estado->ArqMetadata,  estado->ArqTransmissao,
                estado->ArqComparer,  estado->ArqParametros,
                estado->ArqScript};
    }
    void criaArquivosDatabase() {
        for (const QString& a : arquivosDatabase())
            gravaArquivo(nativo(a), QByteArrayLiteral("conteudo"));
    }
    // Answers 0 once the search deleted them all and 7 when it left them alone.
    int arquivosPresentes() const {
        int n = 0;
        for (const QString& a : arquivosDatabase())
            n += QFile::exists(nativo(a)) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(Busca, FirstSearchWithoutLocalSchemaDateListsTheFourDatabaseRows) {
    publicaSchema(em(2024, 3, 5, 14, 7));
    busca(false, false);

    // Schema rows come in this fixed order: the two SQL scripts, then the tool and its DLL.
    ASSERT_EQ(modulos(), (QStringList{"SQL | DATABASE Firebird", "SQL | Prepara transmissao",
                                      "IBEScript | Tools", "IBEScript | DLL"}));
    struct Esperado {
        const char* tipo;
        QString diretorio;
        QString arquivo;
        const char* script;
    };
    const Esperado esperados[] = {
        {"SQL", "\\Apps\\", "\\Apps\\DB_metadata.sql", "S"},
        {"SQL", "\\Apps\\", "\\Apps\\DB_transmissao.sql", "S"},
        {"Tools", kFerramentas, kFerramentas + "IBEScript.exe", "N"},
        {"DLL", kFerramentas, kFerramentas + "IBEScript.dll", "N"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const LinhaAtualizacao& l = linhas()[i];
        EXPECT_EQ(l.checked(), QStringLiteral("S"));
        EXPECT_EQ(l.tipo(), QString::fromUtf8(esperados[i].tipo));
        EXPECT_EQ(l.diretorio(), esperados[i].diretorio);
        EXPECT_EQ(l.arquivo(), esperados[i].arquivo);
        EXPECT_EQ(l.script(), QString::fromUtf8(esperados[i].script));
        EXPECT_EQ(l.local(), QString());
        // The online stamp is the published date as yyMMddhhmm: 2024-03-05 14:07 gives 2403051407;
        // data shows the same date as dd/MM/yyyy hh:mm.
        EXPECT_EQ(l.online(), QStringLiteral("2403051407"));
        EXPECT_EQ(l.data(), QStringLiteral("05/03/2024 14:07"));
    }
    EXPECT_EQ(estado->VersaoOnlineDB, em(2024, 3, 5, 14, 7));
    // After the search the list's current record is its first row.
    EXPECT_EQ(estado->cdAtualizacao.RecNo(), 1);
}

TEST_F(Busca, NewerOnlineSchemaShowsBothDates) {
    publicaSchema(em(2024, 3, 5, 14, 7));
    schemaLocal(em(2024, 2, 1, 9, 30));
    busca(false, false);
    ASSERT_EQ(linhas().size(), 4u);
    for (const LinhaAtualizacao& l : linhas()) {
        EXPECT_EQ(l.online(), QStringLiteral("2403051407"));
        EXPECT_EQ(l.local(), QStringLiteral("2402010930"));
        EXPECT_EQ(l.data(), QStringLiteral("05/03/2024 14:07"));
    }
    EXPECT_EQ(estado->VersaoLocalDB, em(2024, 2, 1, 9, 30));
}

TEST_F(Busca, DatabaseRowsFollowTheRule) {
    const QVariant marco = em(2024, 3, 5, 14, 7);
    const QVariant fevereiro = em(2024, 2, 1, 9, 30);
    struct Caso {
        const char* nome;
        QVariant online; // invalid: no row published
        QVariant local;
        bool forcar;
        bool linhas;
        const char* versaoOnline;
        const char* versaoLocal;
    };
    // Rows appear only when the online date is newer, when there is no local date, or when forced;
    // with forcing the online stamp can be older than the local one. With no online date ever
    // seen, a forced search still lists rows stamped 9912300000 and dated 30/12/1899 00:00.
    const Caso casos[] = {
        {"online only", marco, nulo(), false, true, "2403051407", ""},
        {"online newer", marco, fevereiro, false, true, "2403051407", "2402010930"},
        {"equal", marco, marco, false, false, "", ""},
        {"local newer", fevereiro, marco, false, false, "", ""},
        {"local newer, forced", fevereiro, marco, true, true, "2402010930", "2403051407"},
        {"online null", nulo(), nulo(), false, false, "", ""},
        {"nothing published", QVariant(), fevereiro, false, false, "", ""},
        {"forced, never an online date", QVariant(), nulo(), true, true, "9912300000", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case is a fresh run of the program.
        estado = std::make_unique<EstadoNovarel>();
        estado->leConfiguracoes(exe);
        // Clears what the previous case published, so only c.online is in the registry.
        executa(my, QStringLiteral("DELETE FROM SIDB_VERSAOMETADATA"));
        if (c.online.isValid())
            publicaSchema(c.online);
        schemaLocal(c.local);
        busca(false, c.forcar);
        ASSERT_EQ(linhas().size(), c.linhas ? 4u : 0u);
        if (!c.linhas)
            continue;
        EXPECT_EQ(linhas()[0].online(), QString::fromUtf8(c.versaoOnline));
        // Row 0 carries the online stamp and row 3 the local one; all four rows share both.
        EXPECT_EQ(linhas()[3].local(), QString::fromUtf8(c.versaoLocal));
        if (QString::fromUtf8(c.versaoOnline) == QLatin1String("9912300000"))
            EXPECT_EQ(linhas()[2].data(), QStringLiteral("30/12/1899 00:00"));
    }
}

// Local schema newer, but forced: the four rows are listed, all ticked, and all seven tool and
// script files are deleted.
TEST_F(Busca, DatabaseRowsDeleteTheToolAndTheScriptFiles) {
    publicaSchema(em(2024, 2, 1, 9, 30));
    schemaLocal(em(2024, 3, 5, 14, 7));
    criaArquivosDatabase();
    busca(false, true);
    EXPECT_EQ(linhas().size(), 4u);
    for (const LinhaAtualizacao& l : linhas())
        EXPECT_EQ(l.checked(), QStringLiteral("S"));
    EXPECT_EQ(arquivosPresentes(), 0);
}

// Equal dates list nothing, and every one of the seven files stays on disk.
TEST_F(Busca, EqualSchemaDatesLeaveTheFilesAlone) {
    publicaSchema(em(2024, 3, 5, 14, 7));
    schemaLocal(em(2024, 3, 5, 14, 7));
    criaArquivosDatabase();
    busca(false, false);
    EXPECT_TRUE(linhas().empty());
    EXPECT_EQ(arquivosPresentes(), 7);
}

// The same state is reused: after the registry is emptied, the second search still compares
// against the online date the first search read, and its rows carry that date.
TEST_F(Busca, OnlineDateOfAnEarlierSearchStillCounts) {
    publicaSchema(em(2024, 3, 5, 14, 7));
    schemaLocal(em(2024, 3, 5, 14, 7));
    busca(false, false);
    ASSERT_TRUE(linhas().empty());
    // The registry now has no date; the local one went back.
    executa(my, QStringLiteral("DELETE FROM SIDB_VERSAOMETADATA"));
    schemaLocal(em(2024, 1, 1, 0, 0));
    busca(false, false);
    ASSERT_EQ(linhas().size(), 4u);
    EXPECT_EQ(linhas()[0].online(), QStringLiteral("2403051407"));
    EXPECT_EQ(linhas()[0].local(), QStringLiteral("2401010000"));
}

// Logo files exist, but a search without the logo flag lists nothing; with it, each of two
// searches lists three IMG rows dated by the fixed clock.
TEST_F(Busca, LogoRowsAtEverySearchWhileTicked) {
    for (const char* pasta : {"Principal_Logo", "Caixa_Logo", "Relatorio_Logo"})
        gravaArquivo(nativo(QStringLiteral("\\Tavik_Sistemas\\Icones\\%1\\TAVIK.png")
                                .arg(QLatin1String(pasta))),
                     QByteArrayLiteral("png"));
    busca(false, false);
    EXPECT_TRUE(linhas().empty());
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        busca(true, false);
        ASSERT_EQ(modulos(), (QStringList{"logo_principal", "logo_caixa", "logo_relatorio"}));
        const QString pastas[] = {"Principal_Logo", "Caixa_Logo", "Relatorio_Logo"};
        for (int i = 0; i < 3; ++i) {
            const LinhaAtualizacao& l = linhas()[static_cast<std::size_t>(i)];
            const QString dir = QStringLiteral("\\Tavik_Sistemas\\Icones\\%1\\").arg(pastas[i]);
            EXPECT_EQ(l.diretorio(), dir);
            EXPECT_EQ(l.arquivo(), dir + QStringLiteral("TAVIK.png"));
            EXPECT_EQ(l.tipo(), QStringLiteral("IMG"));
            EXPECT_EQ(l.checked(), QStringLiteral("S"));
            EXPECT_EQ(l.script(), QStringLiteral("N"));
            EXPECT_EQ(l.local(), QString());
            EXPECT_EQ(l.online(), QStringLiteral("2507091645"));
            EXPECT_EQ(l.data(), QStringLiteral("09/07/2025 16:45"));
        }
    }
}

TEST_F(Busca, ModuleRowsComparePublishedAndInstalledVersionsAsText) {
    // 7 characters of "Modulo_" plus 53 make 60, longer than the 50 kept as the row's module name.
    const QString nomeLongo = QStringLiteral("Modulo_") + QString(53, QLatin1Char('x')); // 60
    ASSERT_EQ(nomeLongo.size(), 60);
    publicaModulo("Caixa", kSistemas, "1.0.0.5", em(2024, 5, 1, 8, 0));
    publicaModulo("Estoque", kSistemas, "2.0.0.1", em(2024, 5, 2, 9, 15));
    publicaModulo("Fiscal", kSistemas, "", em(2024, 5, 3, 10, 0));
    publicaModulo("Fiscal2", kSistemas, nuloTexto(), em(2024, 5, 3, 10, 0));
    publicaModulo("Gerencial", kSistemas, "3.0.0.0", nulo());
    publicaModulo("Novarel", kSistemas, "1.0.0.9", em(2024, 6, 30, 23, 59));
    publicaModulo(nomeLongo, kSistemas, "4.0.0.0", em(2024, 7, 1, 7, 7));
    publicaModulo("Caixa2", kSistemas, "1.0.0.5", em(2024, 5, 1, 8, 0));

    gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
    gravaExecutavel(nativo(kSistemas + "Caixa2.exe"), {1, 0, 0, 50});
    gravaExecutavelSemVersao(nativo(kSistemas + "Gerencial.exe"));
    gravaExecutavel(nativo(kSistemas + "Novarel.exe"), {1, 0, 0, 10});

    // One let-through per published module, listed or not: eight modules, eight calls.
    const int mensagens = busca(false, false);
    EXPECT_EQ(mensagens, 8);
    ASSERT_EQ(modulos(),
              (QStringList{"Caixa2", "Estoque", "Gerencial", nomeLongo.left(50), "Novarel"}));

    const LinhaAtualizacao& caixa2 = linhas()[0];
    EXPECT_EQ(caixa2.tipo(), QStringLiteral("Atualização"));
    EXPECT_EQ(caixa2.checked(), QStringLiteral("S"));
    EXPECT_EQ(caixa2.local(), QStringLiteral("1.0.0.50"));
    EXPECT_EQ(caixa2.online(), QStringLiteral("1.0.0.5"));

    const LinhaAtualizacao& estoque = linhas()[1];
    // A module with no executable on disk is Novo and left unticked, while updates are ticked.
    EXPECT_EQ(estoque.tipo(), QStringLiteral("Novo"));
    EXPECT_EQ(estoque.checked(), QStringLiteral("N"));
    EXPECT_EQ(estoque.local(), QString());
    EXPECT_EQ(estoque.online(), QStringLiteral("2.0.0.1"));
    EXPECT_EQ(estoque.diretorio(), kSistemas);
    EXPECT_EQ(estoque.arquivo(), kSistemas + QStringLiteral("Estoque.exe"));
    EXPECT_EQ(estoque.data(), QStringLiteral("02/05/2024 09:15"));
    EXPECT_EQ(estoque.script(), QStringLiteral("N"));

    const LinhaAtualizacao& gerencial = linhas()[2];
    EXPECT_EQ(gerencial.tipo(), QStringLiteral("Atualização"));
    EXPECT_EQ(gerencial.checked(), QStringLiteral("S"));
    // An executable with no version information is still an update, with an empty local version.
    EXPECT_EQ(gerencial.local(), QString());
    EXPECT_EQ(gerencial.data(), QString()); // MV_DATAHORA null

    // The module name is cut to 50 characters, but the file path keeps the full name.
    const LinhaAtualizacao& longo = linhas()[3];
    EXPECT_EQ(longo.modulo().size(), 50);
    EXPECT_EQ(longo.arquivo(), kSistemas + nomeLongo + QStringLiteral(".exe"));
    EXPECT_EQ(longo.tipo(), QStringLiteral("Novo"));

    // 1.0.0.9 published, 1.0.0.10 installed: different texts, listed.
    const LinhaAtualizacao& novarel = linhas()[4];
    EXPECT_EQ(novarel.tipo(), QStringLiteral("Atualização"));
    EXPECT_EQ(novarel.local(), QStringLiteral("1.0.0.10"));
    EXPECT_EQ(novarel.online(), QStringLiteral("1.0.0.9"));
    EXPECT_EQ(novarel.data(), QStringLiteral("30/06/2024 23:59"));
}

TEST_F(Busca, ModulePathIsCutTo255AndTheCutPathIsLookedUp) {
    // Directory + name + ".exe" is 256 characters long: the stored path
    // lacks the last one and names another file.
    const QString pasta =
        QStringLiteral("\\") + QString(188, QLatin1Char('p')) + QStringLiteral("\\");
    const QString nome = QStringLiteral("Gestao") + QString(56, QLatin1Char('g'));
    // 1 + 188 + 1 folder characters, a 62-character name and 4 for ".exe" give 256; cut to 255 the
    // stored path ends in ".ex".
    ASSERT_EQ((pasta + nome + QStringLiteral(".exe")).size(), 256);
    publicaModulo(nome, pasta, "1.0.0.1", nulo());
    gravaExecutavel(nativo(pasta + nome + QStringLiteral(".exe")), {1, 0, 0, 1});
    // The full path exists on disk but the cut one does not, so the row is Novo.
    busca(false, false);
    ASSERT_EQ(linhas().size(), 1u);
    EXPECT_EQ(linhas()[0].arquivo(), pasta + nome + QStringLiteral(".ex"));
    EXPECT_EQ(linhas()[0].modulo(), nome.left(50));
    EXPECT_EQ(linhas()[0].tipo(), QStringLiteral("Novo"));
}

TEST_F(Busca, CounterCountsEveryRowTickedOrNot) {
    publicaSchema(em(2024, 3, 5, 14, 7));
    publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
    publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
    gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
    busca(true, false);
    EXPECT_EQ(estado->cdAtualizacao.RecordCount(), 9);
    EXPECT_EQ(EstadoNovarel::textoContador(estado->cdAtualizacao.RecordCount()),
              QStringLiteral("Total de registros: 9"));
    // Row order: schema rows first, then logos, then modules.
    EXPECT_EQ(modulos().mid(4, 3), (QStringList{"logo_principal", "logo_caixa", "logo_relatorio"}));
    EXPECT_EQ(modulos().mid(7), (QStringList{"Caixa", "Estoque"}));
}

TEST_F(Busca, UnreachableRegistryEndsTheSearchWithTheDriversError) {
    publicaSchema(em(2024, 3, 5, 14, 7));
    publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
    // Nothing listens on the registry's port.
    instalacao->define(QStringLiteral("REGISTRO"), QStringLiteral("porta"), QStringLiteral("1"));
    // Reconnects the registry so the changed port is the one the search uses.
    DMon->configuraRegistro();
    EXPECT_THROW(busca(true, true), ErroBanco);
    EXPECT_TRUE(linhas().empty());
    // The failed search leaves the online date at dataZero instead of any published date.
    EXPECT_EQ(estado->VersaoOnlineDB, dataZero());
}
