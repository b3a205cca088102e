// "Versões anteriores" in the main window against the sandbox: the modules
// of a real search offered with the script runner, the restore and its undo
// with their activity rows, and every way out that changes nothing.
#include "arquivos.h"
#include "core/lognovarel.h"
#include "core/versoesanteriores.h"
#include "dialogos.h"
#include "fixture_download.h"
#include "funcoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::teste;

namespace {

const QString kSistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");

class VersoesNaJanela : public DownloadNaJanela {
protected:
    void SetUp() override {
        DownloadNaJanela::SetUp();
        if (HasFatalFailure())
            return;
        defineLogNovarel(nativo(QStringLiteral("\\Apps")));
        // Caixa's build is the published one: the search does not list it.
        publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
        gravaExecutavel(caixa(), {1, 0, 0, 6});
        gravaExecutavel(nativo(kSistemas + "Caixa_bkp20261212093533.exe"), {1, 0, 0, 5});
        janela->b_CompararClick();
        ASSERT_EQ(janela->estado().cdAtualizacao.RecordCount(), 3) << "the logos only";
        dialogos::limpaHistorico();
    }
    void TearDown() override {
        defineLogNovarel(QString());
        DownloadNaJanela::TearDown();
    }
    static QString caixa() { return nativo(kSistemas + "Caixa.exe"); }
    QStringList pasta() const {
        return QDir(nativo(kSistemas)).entryList(QDir::Files | QDir::Hidden);
    }
    QString logNovarel() const { return QString::fromLatin1(leBytes(arquivoLogNovarel())); }
};

} // namespace

// The newest kept build is picked when the window opens; after the restore
// the build it replaced is the newest, so the same three answers undo it.
TEST_F(VersoesNaJanela, ARestoreAndItsUndoAreEachLogged) {
    const struct {
        const char* versao;
        const char* historico;
        const char* aviso;
    } passos[] = {
        {"1.0.0.5", "RESTAUROU VERSAO ANTERIOR: Caixa de 1.0.0.6 para 1.0.0.5, operador MUVO",
         "O Caixa voltou para a versão 1.0.0.5.\nA versão 1.0.0.6 ficou guardada como Caixa_bkp"},
        {"1.0.0.6", "RESTAUROU VERSAO ANTERIOR: Caixa de 1.0.0.5 para 1.0.0.6, operador MUVO",
         "O Caixa voltou para a versão 1.0.0.6.\nA versão 1.0.0.5 ficou guardada como Caixa_bkp"},
    };
    QStringList historicos;
    for (const auto& p : passos) {
        SCOPED_TRACE(p.versao);
        dialogos::limpaHistorico();
        for (int resposta : {dialogos::mrOk, dialogos::mrYes, dialogos::mrOk})
            dialogos::defineProximaResposta(resposta);
        janela->b_VersoesClick();
        EXPECT_FALSE(dialogos::haRespostaPendente());
        const QStringList mostrados = dialogos::historico();
        ASSERT_EQ(mostrados.size(), 4) << mostrados.join('\n').toStdString();
        EXPECT_EQ(mostrados[0], QStringLiteral("frmVersoes"));
        EXPECT_TRUE(mostrados[1].startsWith(QStringLiteral("Deseja voltar o Caixa para a versão ") +
                                            QString::fromLatin1(p.versao)))
            << mostrados[1].toStdString();
        EXPECT_TRUE(mostrados[1].contains(QStringLiteral("O banco de dados não volta")));
        EXPECT_EQ(mostrados[2], QStringLiteral("frmLogin"));
        EXPECT_TRUE(mostrados[3].startsWith(QString::fromUtf8(p.aviso)))
            << mostrados[3].toStdString();
        EXPECT_EQ(VersaoArquivo(caixa()), QString::fromLatin1(p.versao));
        historicos << QString::fromLatin1(p.historico) + QStringLiteral("|3|11");
        EXPECT_EQ(historicosDeAtividade(), historicos);
        EXPECT_TRUE(logNovarel().contains(QString::fromLatin1(p.historico)))
            << logNovarel().toStdString();
    }
    EXPECT_EQ(pasta().filter(QStringLiteral("Caixa_bkp")).size(), 1) << "a swap, not a copy";
}

// Closing the list, answering No, a refused login, and a kept build that
// vanished between the list and the restore: the program, its backups and
// the activity log stay as they were.
TEST_F(VersoesNaJanela, EveryWayOutChangesNothing) {
    const QString escolhido = nativo(kSistemas + "Caixa_bkp20261212093533.exe");
    const struct {
        const char* caso;
        QList<int> respostas;
        bool apagaNaConfirmacao;
        const char* ultimaMensagem;
    } casos[] = {
        {"list closed", {dialogos::mrCancel}, false, "frmVersoes"},
        {"No", {dialogos::mrOk, dialogos::mrNo}, false, "Deseja voltar"},
        {"login cancelled",
         {dialogos::mrOk, dialogos::mrYes, dialogos::mrCancel},
         false,
         "frmLogin"},
        {"backup vanished",
         {dialogos::mrOk},
         true,
         "O backup Caixa_bkp20261212093533.exe não existe mais. Nada foi alterado."},
    };
    const QByteArray instalado = leBytes(caixa());
    const QByteArray guardado = leBytes(escolhido);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        gravaArquivo(escolhido, guardado);
        const QStringList antes = pasta();
        dialogos::limpaHistorico();
        for (int resposta : c.respostas)
            dialogos::defineProximaResposta(resposta);
        if (c.apagaNaConfirmacao)
            // The file goes while the operator reads the question.
            dialogos::defineApresentador([&](dialogos::Tipo tipo, const QString&, const QString&) {
                if (tipo == dialogos::Tipo::Confirmacao) {
                    QFile::remove(escolhido);
                    dialogos::defineProximaResposta(dialogos::mrOk);
                    return dialogos::mrYes;
                }
                return dialogos::mrOk;
            });
        janela->b_VersoesClick();
        dialogos::defineApresentador(nullptr);
        ASSERT_FALSE(dialogos::historico().isEmpty());
        EXPECT_TRUE(dialogos::historico().last().startsWith(QString::fromUtf8(c.ultimaMensagem)))
            << dialogos::historico().join('\n').toStdString();
        EXPECT_EQ(leBytes(caixa()), instalado);
        QStringList depois = pasta();
        if (c.apagaNaConfirmacao)
            depois << QFileInfo(escolhido).fileName();
        depois.sort();
        EXPECT_EQ(depois.join(QLatin1Char(' ')), antes.join(QLatin1Char(' ')));
        EXPECT_EQ(historicosDeAtividade(), QStringList());
        EXPECT_TRUE(janela->b_Versoes->isEnabled());
    }
    EXPECT_TRUE(logNovarel().contains(QStringLiteral("recusada: O backup")))
        << logNovarel().toStdString();
}

// The script runner is offered with the modules of the search, with its own
// kept builds; a module the catalogue does not name is not.
TEST_F(VersoesNaJanela, TheScriptRunnerIsOfferedBesideTheSearchsModules) {
    const QString ferramenta = nativo(janela->estado().IBEScriptExe);
    gravaExecutavel(ferramenta, {5, 0, 0, 2});
    gravaExecutavel(QFileInfo(ferramenta).absolutePath() + "/IBEScript_bkp20261201000000.exe",
                    {5, 0, 0, 1});
    gravaExecutavel(nativo(kSistemas + "Outro.exe"), {1, 0, 0, 0});
    gravaExecutavel(nativo(kSistemas + "Outro_bkp20261201000000.exe"), {0, 9, 0, 0});
    QStringList oferecidos;
    for (const VersoesDoPrograma& v : listaVersoes(programasRestauraveis(janela->estado())))
        oferecidos << v.programa.modulo + QLatin1Char('=') + v.versao + QLatin1Char('/') +
                          v.backups.value(0).versao;
    EXPECT_EQ(oferecidos, QStringList({"Caixa=1.0.0.6/1.0.0.5", "IBEScript=5.0.0.2/5.0.0.1"}));
}
