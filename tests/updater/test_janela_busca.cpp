// The main window running the search against the sandbox servers.
#include "dialogos.h"
#include "fixture_busca.h"
#include "janelas/modeloatualizacao.h"
#include "janelas/untaguarde.h"
#include "janelas/untnovarel.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::novarel::janelas;
using namespace tavik::teste;

namespace {

// Folder prefix of the published modules; it is joined with a file name and passed through
// nativo() before the installed executable is written.
const QString kSistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");

class JanelaBusca : public BuscaNosServidores {
protected:
    void SetUp() override {
        BuscaNosServidores::SetUp();
        // After a fatal failure in the base setup nothing is published and no window is made;
        // gtest then skips the test body.
        if (HasFatalFailure())
            return;
        publicaSchema(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
        publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
        gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
        janela = std::make_unique<TfrmNovarel>(exe, QStringLiteral("9.9.9.9"));
        janela->show();
    }
    void TearDown() override {
        // The window is destroyed before the base fixture tears down the sandbox it searched
        // against.
        janela.reset();
        BuscaNosServidores::TearDown();
    }
    // True only if all five command buttons are enabled. The tests use it to see that a search
    // disables them while it runs and enables them again after success or failure.
    bool comandosHabilitados() const {
        return janela->b_Comparar->isEnabled() && janela->b_Checked->isEnabled() &&
               janela->b_Unchecked->isEnabled() && janela->b_Sync->isEnabled() &&
               janela->b_SQL->isEnabled();
    }
    std::unique_ptr<TfrmNovarel> janela;
};

} // namespace

TEST_F(JanelaBusca, SearchFillsTheGridAndTheCounterAndFreesTheWaitWindow) {
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("NOVAREL | 9.9.9.9"));
    janela->b_Comparar->click();
    // With logos ticked there are nine rows. The second search below, without logos, gives 9 - 3 =
    // 6, so three rows are logos.
    EXPECT_EQ(janela->Grid->model()->rowCount(), 9);
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 9"));
    EXPECT_EQ(janela->Grid->currentIndex().row(), 0);
    // RecNo is 1-based: grid row 0 is record 1.
    EXPECT_EQ(janela->estado().cdAtualizacao.RecNo(), 1);
    // Null, not just hidden: the wait window is freed when the search ends.
    EXPECT_EQ(frmAguarde, nullptr);
    EXPECT_TRUE(comandosHabilitados());
    // Row 8, the last one, holds the new module Estoque.
    EXPECT_EQ(janela->Grid->model()->index(8, ModeloAtualizacao::ColModulo).data().toString(),
              QStringLiteral("Estoque"));

    // Unticked logos: three rows fewer at the next search.
    janela->cb_logo->setChecked(false);
    janela->b_Comparar->click();
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 6"));
}

TEST_F(JanelaBusca, NoSecondCommandInterleavesWithARunningSearch) {
    bool visto = false;
    bool habilitadosDurante = true;
    bool aguardeVisivel = false;
    // A zero-delay timer fires only when the event loop runs, which happens inside the search
    // started by the click below. This lets it look at the window mid-search and fire the commands
    // an operator might try.
    QTimer::singleShot(0, janela.get(), [&] {
        visto = true;
        habilitadosDurante = comandosHabilitados();
        aguardeVisivel = frmAguarde && frmAguarde->isVisible();
        // What a quick operator could do meanwhile.
        janela->b_CompararClick();
        janela->b_UncheckedClick();
        janela->GridCellClick(0, 0);
    });
    janela->b_Comparar->click();
    // If the timer never fired, the checks below would prove nothing about interleaving.
    ASSERT_TRUE(visto);
    EXPECT_FALSE(habilitadosDurante);
    EXPECT_TRUE(aguardeVisivel);
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 9"));
    // The search ticks every row but Estoque. Had the queued "uncheck all" or cell click acted,
    // some other row would not hold "S".
    for (const auto& linha : janela->estado().cdAtualizacao.linhasArmazenadas())
        if (linha.modulo() != QLatin1String("Estoque"))
            EXPECT_EQ(linha.checked(), QStringLiteral("S")) << linha.modulo().toStdString();
    EXPECT_TRUE(comandosHabilitados());
}

TEST_F(JanelaBusca, ClosingDuringTheSearchWaitsForItsEnd) {
    bool abertaAposPedido = false;
    // close() is asked for mid-search: the window is still visible right after, and hidden only
    // once the search has loaded all nine rows.
    QTimer::singleShot(0, janela.get(), [&] {
        janela->close();
        abertaAposPedido = janela->isVisible();
    });
    janela->b_Comparar->click();
    EXPECT_TRUE(abertaAposPedido);
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 9);
}

TEST_F(JanelaBusca, AFailedSearchShowsTheErrorAndTakesTheWaitWindowAway) {
    // Cleared so that the size check below counts only this search's error.
    dialogos::limpaHistorico();
    // Nothing listens on the registry's port.
    instalacao->define(QStringLiteral("REGISTRO"), QStringLiteral("porta"), QStringLiteral("1"));
    bool aguardeNoErro = false;
    // Stands in for the message box: it records whether the wait window was up when the error
    // showed, and answers OK so nothing blocks.
    dialogos::defineApresentador([&](dialogos::Tipo, const QString&, const QString&) {
        aguardeNoErro = frmAguarde && frmAguarde->isVisible();
        return dialogos::mrOk;
    });
    janela->b_Comparar->click();
    // Reset before any ASSERT can return, since the presenter captures this test's locals by
    // reference.
    dialogos::defineApresentador(nullptr);
    ASSERT_EQ(dialogos::historico().size(), 1);
    EXPECT_FALSE(dialogos::historico().first().isEmpty());
    // A failed search leaves the count at zero.
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));
    EXPECT_TRUE(aguardeNoErro) << "the wait window was not up when the error showed";
    EXPECT_EQ(frmAguarde, nullptr);
    EXPECT_TRUE(comandosHabilitados());

    // The next search works as usual.
    instalacao->define(QStringLiteral("REGISTRO"), QStringLiteral("porta"),
                       qEnvironmentVariable("TAVIK_MY_PORT"));
    janela->b_Comparar->click();
    EXPECT_EQ(frmAguarde, nullptr);
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 9"));
}
