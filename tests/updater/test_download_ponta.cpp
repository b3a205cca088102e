// The whole update, end to end: the real Novarel window asks, writes the
// package and starts the real Tranzel program, which fetches the files from
// the sandbox's FTP server; Novarel then reads the return, stamps the
// update in the vendor registry and the local database and resets itself.
// The confirmation, the login and the return viewer are the real windows.
#include "arquivos.h"
#include "caixamensagem.h"
#include "dialogos.h"
#include "estado.h"
#include "fixture_download.h"
#include "ini/arquivoini.h"
#include "janelas/modeloatualizacao.h"
#include "janelas/untaguarde.h"
#include "janelas/untlogin.h"
#include "janelas/untretorno.h"
#include "support/minisign.h"
#include "support/sandbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::novarel::janelas;
using namespace tavik::teste;

namespace {

const QString kSistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");
// Operador compares a box's text with this exact string, so any change in the window's wording
// sends the question to outrasMensagens instead, where its first button is clicked rather than
// Yes.
const QString kPergunta = QStringLiteral("Deseja realizar sincronização dos itens selecionados?");

// Answers the real dialogs as an operator would, from a timer, and keeps
// what each one showed.
class Operador : public QObject {
public:
    // The timer polls every 50 ms. A QTimer also fires inside a modal dialog's own nested event
    // loop, which is how the operator answers dialogs opened by a click that has not yet returned.
    explicit Operador(QObject* pai) : QObject(pai) {
        connect(&relogio, &QTimer::timeout, this, [this] { olha(); });
        relogio.start(50);
    }
    // Leaves the windows of a later run to another operator.
    void encerra() { relogio.stop(); }
    // perguntas holds only the confirmations that matched kPergunta, outrasMensagens the text of
    // every other message box, logins the number of login windows filled in, and linhasDoRetorno
    // the return viewer's log split into lines.
    QStringList perguntas;
    QStringList outrasMensagens;
    int logins = 0;
    QStringList linhasDoRetorno;
    bool retornoVisto = false;

private:
    // Acts only on the active modal widget, and only once per window: ultimo keeps the last one
    // handled, so a dialog still open at the next tick is not answered twice. Message boxes are
    // checked first, then the login, then the return viewer. Any other modal is left alone.
    void olha() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == ultimo)
            return;
        if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
            ultimo = modal;
            // For the expected question the Yes-role button is clicked. If the box has no such
            // button, it falls through and is handled like any other message.
            if (caixa->text() == kPergunta) {
                perguntas << caixa->text();
                for (QAbstractButton* b : caixa->buttons())
                    if (caixa->buttonRole(b) == QMessageBox::YesRole) {
                        b->click();
                        return;
                    }
            }
            outrasMensagens << caixa->text();
            // Any other box is dismissed with its first button, whatever its role. Its text stays
            // behind for the assertions that expect this list to be empty.
            caixa->buttons().value(0)->click();
            return;
        }
        // The windows are told apart by comparing pointers with frmLogin and frmRetorno. Focus is
        // set before typing so the key clicks reach each line edit, and Return submits the login.
        if (modal == frmLogin) {
            ultimo = modal;
            ++logins;
            frmLogin->usuario->setFocus();
            QTest::keyClicks(frmLogin->usuario, QStringLiteral("muvo"));
            frmLogin->senha->setFocus();
            QTest::keyClicks(frmLogin->senha, QStringLiteral("muvo38"));
            QTest::keyClick(frmLogin->senha, Qt::Key_Return);
            return;
        }
        if (modal == frmRetorno) {
            ultimo = modal;
            retornoVisto = true;
            // The log is read before the close click because esperaFim takes frmRetorno turning
            // null as the end of the run.
            linhasDoRetorno = frmRetorno->mLog->toPlainText().split('\n');
            frmRetorno->b_Fechar->click();
        }
    }
    QTimer relogio;
    // A window freed meanwhile lets its address be taken by the next one.
    QPointer<QWidget> ultimo;
};

// Each test copies the built agent into the sandbox installation and serves files from the FTP
// home's publication folder. TearDown waits for the agent to exit before the base teardown runs.
class AtualizacaoPontaAPonta : public DownloadNaJanela {
protected:
    void SetUp() override {
        // Tranzel refuses a second copy of itself: this run's copy has a
        // lock of its own.
        ASSERT_TRUE(temporario.isValid());
        // A null value means TMPDIR was unset, so TearDown can unset it again rather than leave it
        // set to an empty string.
        tmpAnterior = qgetenv("TMPDIR");
        // This must come before the base SetUp so that everything started from then on, the agent
        // included, inherits this run's directory.
        qputenv("TMPDIR", QFile::encodeName(temporario.path()));
        DownloadNaJanela::SetUp();
        // An ASSERT inside the base SetUp only returns from that call, so the fatal failure is
        // checked here before going on.
        if (HasFatalFailure())
            return;
        ui::instalaCaixasDeMensagem();
        ftpHost = variavel("TAVIK_FTP_HOST");
        ftpHome = variavel("TAVIK_FTP_HOME");
        ASSERT_FALSE(ftpHost.isEmpty());
        defineConexao(ftpHost, variavel("TAVIK_FTP_USER"), variavel("TAVIK_FTP_PASSWORD"));
        // The agent as the suite installs it.
        tranzel = nativo(QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\Tranzel.exe"));
        // QFile::copy does not overwrite an existing file, so this assertion also requires that no
        // agent is already installed at that path.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIK_TRANZEL), tranzel));
        // The folder the package's origem entries point to: a file placed here is served as
        // /www/arquivos/atualizacao/<name>.
        publicados = ftpHome + QStringLiteral("/www/arquivos/atualizacao/");
        QDir().mkpath(publicados);
    }
    void TearDown() override {
        // Runs before the base teardown so the sandbox is not torn down while an agent started by
        // the test is still running. The wait ends after at most 20 s.
        esperaAgenteEncerrar();
        DownloadNaJanela::TearDown();
        if (tmpAnterior.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpAnterior);
    }

    void publica(const QString& nome, const QByteArray& conteudo) {
        // Any earlier copy on the server is removed first, so a file published by an earlier step
        // never survives under the same name.
        QFile::remove(publicados + nome);
        gravaArquivo(publicados + nome, conteudo);
    }
    // Finds the row by matching the stored line's module, assuming grid row i shows stored line i.
    // It clicks the centre of the check cell in viewport coordinates, as a mouse would. An unknown
    // module only records a non-fatal failure and the test goes on.
    void clicaLinha(const QString& modulo) {
        const auto& linhas = janela->estado().cdAtualizacao.linhasArmazenadas();
        for (std::size_t i = 0; i < linhas.size(); ++i)
            if (linhas[i].modulo() == modulo) {
                const QRect celula = janela->Grid->visualRect(
                    janela->Grid->model()->index(int(i), ModeloAtualizacao::ColChecked));
                QTest::mouseClick(janela->Grid->viewport(), Qt::LeftButton, {}, celula.center());
                return;
            }
        ADD_FAILURE() << "no row " << modulo.toStdString();
    }
    // Returns modules whose checked value is "S", in stored order, not in the order they were
    // clicked.
    QStringList marcadas() const {
        QStringList nomes;
        for (const auto& l : janela->estado().cdAtualizacao.linhasArmazenadas())
            if (l.checked() == QLatin1String("S"))
                nomes << l.modulo();
        return nomes;
    }
    // Runs the event loop until the return viewer has come and gone and the
    // window has reset itself.
    bool esperaFim(Operador& operador, int ms = 90000) {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (operador.retornoVisto && frmRetorno == nullptr)
                return true;
        }
        return false;
    }
    // Whether a copy of this test's agent is still running.
    bool agenteRodando() const {
        // canonicalFilePath resolves links and is empty when the file is missing. In that case
        // nothing matches and the result is false.
        const QString alvo = QFileInfo(tranzel).canonicalFilePath();
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // Non-numeric /proc entries such as "self" give 0 and are skipped. On Linux,
            // /proc/<pid>/exe links to the running executable's path.
            if (pid.toInt() <= 0)
                continue;
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (!alvo.isEmpty() && exe == alvo)
                return true;
        }
        return false;
    }
    void esperaAgenteEncerrar() {
        QElapsedTimer relogio;
        relogio.start();
        // tranzel is empty when SetUp failed before installing the agent, and then there is
        // nothing to wait for. qWait keeps events flowing while polling every 100 ms.
        while (!tranzel.isEmpty() && agenteRodando() && relogio.elapsed() < 20000)
            QTest::qWait(100);
    }
    void zeraCarimbos() {
        // Clearing both stamps lets the second run show on its own whether it stamped anything.
        executa(my, QStringLiteral("UPDATE PSCL_CONTRATO SET PSCL_DATAULTATUALIZACAO=NULL"));
        executa(fb, QStringLiteral("UPDATE TE_TERMINAL SET TE_DATAHORAULTATUALIZACAO=NULL"));
    }

    // Held as a member so the directory outlives TearDown's restoration of TMPDIR. It is removed
    // when the fixture is destroyed.
    QTemporaryDir temporario;
    QByteArray tmpAnterior;
    QString ftpHost;
    QString ftpHome;
    QString publicados;
    QString tranzel;
};

} // namespace

TEST_F(AtualizacaoPontaAPonta, SearchTickDownloadReturnStampAndReset) {
    // What the vendor published, and what the workstation has.
    publicaSchema(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    schemaLocal(QDateTime(QDate(2024, 1, 15), QTime(8, 30)));
    publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
    publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
    gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
    // Kept to check that the backup the agent makes holds the replaced program.
    const QByteArray caixaAntigo = leBytes(nativo(kSistemas + "Caixa.exe"));
    const QString logo = QStringLiteral("\\Tavik_Sistemas\\Icones\\Caixa_Logo\\TAVIK.png");
    gravaArquivo(nativo(logo), "logo antigo");
    // 300 × 1024 + 3 = 307,203 bytes. The trailing "fim" shows the download arrived whole.
    const QByteArray caixaNovo = QByteArray(300 * 1024, 'c') + "fim";
    const QByteArray ibescript = "MZ ferramenta de scripts";
    const QByteArray logoNovo = "\x89PNG logo novo";
    publica("Caixa.exe", caixaNovo);
    publica("IBEScript.exe", ibescript);
    publica("logo_caixa.png", logoNovo);
    // With Estoque.exe absent from the server, its entry must fail while the other three succeed.
    QFile::remove(publicados + "Estoque.exe");

    Operador operador(janela.get());
    janela->b_Comparar->click();
    ASSERT_GE(janela->Grid->model()->rowCount(), 9) << janela->lblRegistro->text().toStdString();
    // Clears every tick so that only the four clicked rows are marked.
    janela->b_Unchecked->click();
    for (const char* modulo : {"IBEScript | Tools", "logo_caixa", "Caixa", "Estoque"})
        clicaLinha(QString::fromUtf8(modulo));
    // The package sections below appear in this same order.
    ASSERT_EQ(marcadas(), (QStringList{"IBEScript | Tools", "logo_caixa", "Caixa", "Estoque"}));

    // The click returns only after the confirmation and login dialogs, both answered by the
    // operator, so the package can be checked right away.
    janela->b_Sync->click();
    // The request is written and the agent started; the agent waits a
    // moment after its window shows, so the package is still there.
    EXPECT_EQ(operador.perguntas, QStringList{kPergunta});
    EXPECT_EQ(operador.logins, 1);
    ASSERT_TRUE(operador.outrasMensagens.isEmpty())
        << operador.outrasMensagens.join('|').toStdString();
    // One CRLF-terminated section per ticked module, naming the server origin and the Windows
    // destination, followed by CONEXAO with host, user and password passed through cifraPacote and
    // passive=false.
    const QString esperado =
        QStringLiteral("[IBEScript | Tools]\r\n"
                       "nome=IBEScript | Tools\r\n"
                       "origem=/www/arquivos/atualizacao/IBEScript.exe\r\n"
                       "destino=\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe\r\n"
                       "acao=DOWNLOAD\r\n"
                       "[logo_caixa]\r\n"
                       "nome=logo_caixa\r\n"
                       "origem=/www/arquivos/atualizacao/logo_caixa.png\r\n"
                       "destino=\\Tavik_Sistemas\\Icones\\Caixa_Logo\\TAVIK.png\r\n"
                       "acao=DOWNLOAD\r\n"
                       "[Caixa]\r\n"
                       "nome=Caixa\r\n"
                       "origem=/www/arquivos/atualizacao/Caixa.exe\r\n"
                       "destino=\\Tavik_Sistemas\\Sistemas\\Caixa.exe\r\n"
                       "acao=DOWNLOAD\r\n"
                       "[Estoque]\r\n"
                       "nome=Estoque\r\n"
                       "origem=/www/arquivos/atualizacao/Estoque.exe\r\n"
                       "destino=\\Tavik_Sistemas\\Sistemas\\Estoque.exe\r\n"
                       "acao=DOWNLOAD\r\n"
                       "[CONEXAO]\r\n"
                       "host=%1\r\n"
                       "username=%2\r\n"
                       "password=%3\r\n"
                       "passive=false\r\n")
            .arg(cifraPacote(ftpHost), cifraPacote(variavel("TAVIK_FTP_USER")),
                 cifraPacote(variavel("TAVIK_FTP_PASSWORD")));
    EXPECT_EQ(QString::fromLatin1(leBytes(pacote())), esperado);
    EXPECT_FALSE(QFileInfo::exists(nativo(logo))) << "the ticked logo goes before the agent runs";
    EXPECT_EQ(historicosDeAtividade(), QStringList{"ATUALIZOU SISTEMA|3|11"});
    // While the agent works, the waiting window is shown and TimerRetorno looks for the return
    // every 1500 ms.
    EXPECT_EQ(janela->Grid->model()->rowCount(), 0) << "the grid lets go of the list meanwhile";
    ASSERT_NE(frmAguarde, nullptr);
    EXPECT_TRUE(frmAguarde->isVisible());
    EXPECT_TRUE(janela->TimerRetorno.isActive());
    EXPECT_EQ(janela->TimerRetorno.interval(), 1500);

    ASSERT_TRUE(esperaFim(operador))
        << "no return handled; package " << QFileInfo::exists(pacote());
    // A failed entry carries the agent's reason.
    const QString naoEncontrado =
        QStringLiteral(": ERROR - Arquivo não encontrado no servidor: /www/arquivos/atualizacao/");
    // The return lines follow the package order. A failed line names the full server path it
    // looked for.
    EXPECT_EQ(operador.linhasDoRetorno,
              (QStringList{"IBEScript | Tools: OK", "logo_caixa: OK", "Caixa: OK",
                           "Estoque" + naoEncontrado + "Estoque.exe"}));
    EXPECT_TRUE(operador.outrasMensagens.isEmpty())
        << operador.outrasMensagens.join('|').toStdString();
    // The agent's work: files in place, the replaced one kept as a backup.
    EXPECT_FALSE(QFileInfo::exists(pacote()));
    EXPECT_FALSE(QFileInfo::exists(retorno()));
    EXPECT_EQ(leBytes(nativo(kSistemas + "Caixa.exe")), caixaNovo);
    const QStringList backups =
        QDir(nativo(kSistemas)).entryList({QStringLiteral("Caixa_bkp*.exe")}, QDir::Files);
    // Exactly one Caixa_bkp*.exe is expected, holding the program that was replaced.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(leBytes(nativo(kSistemas + backups[0])), caixaAntigo);
    EXPECT_EQ(
        leBytes(nativo(QStringLiteral("\\Tavik_Sistemas\\Ferramentas\\IBExpert\\IBEScript.exe"))),
        ibescript);
    EXPECT_EQ(leBytes(nativo(logo)), logoNovo);
    // The failed entry leaves no Estoque program behind.
    EXPECT_FALSE(QFileInfo::exists(nativo(kSistemas + "Estoque.exe")));
    // The stamps.
    EXPECT_EQ(carimboRegistro(), QDate::currentDate());
    EXPECT_TRUE(carimboTerminal(11).isValid());
    // Back to idle.
    EXPECT_EQ(frmAguarde, nullptr);
    EXPECT_FALSE(janela->TimerRetorno.isActive());
    EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 0);
    EXPECT_FALSE(janela->estado().cdAtualizacao.Filtered());
    EXPECT_EQ(janela->lblRegistro->text(), QStringLiteral("Total de registros: 0"));
    EXPECT_FALSE(janela->estado().ScriptPendente);

    // A second run in which nothing arrives stamps nothing.
    esperaAgenteEncerrar();
    zeraCarimbos();
    QFile::remove(publicados + "Caixa.exe");
    // Stopped because two operators would both answer the same dialogs: each keeps its own ultimo.
    operador.encerra();
    Operador segundo(janela.get());
    janela->b_Comparar->click();
    janela->b_Unchecked->click();
    clicaLinha(QStringLiteral("Estoque"));
    clicaLinha(QStringLiteral("logo_principal"));
    // The row was already ticked from the comparison, so removing the file now only makes its
    // download fail. Both entries fail in this run.
    QFile::remove(publicados + "logo_principal.png");
    janela->b_Sync->click();
    ASSERT_TRUE(esperaFim(segundo))
        << "questions " << segundo.perguntas.size() << ", logins " << segundo.logins
        << ", messages " << segundo.outrasMensagens.join('|').toStdString() << ", package "
        << QFileInfo::exists(pacote()) << ", return " << QFileInfo::exists(retorno())
        << ", agent running " << agenteRodando();
    // logo_principal comes first although Estoque was ticked first, because the order follows the
    // stored list.
    EXPECT_EQ(segundo.linhasDoRetorno,
              (QStringList{"logo_principal" + naoEncontrado + "logo_principal.png",
                           "Estoque" + naoEncontrado + "Estoque.exe"}));
    EXPECT_FALSE(carimboRegistro().isValid());
    EXPECT_FALSE(carimboTerminal(11).isValid());
    // The second run still adds an activity entry, even though it stamps nothing.
    EXPECT_EQ(historicosDeAtividade().size(), 2);
    EXPECT_EQ(janela->estado().cdAtualizacao.RecordCount(), 0);
}

// The same update with the vendor's signatures checked and FTP over TLS:
// Novarel asks for TLS in the package, Tranzel verifies the server's
// certificate against the installation's authority and replaces a program
// only with a file the vendor's key signed.
TEST_F(AtualizacaoPontaAPonta, SignedFilesOverTls) {
    QTemporaryDir chaves;
    const ParMinisign par = geraParMinisign(chaves.path(), QStringLiteral("fornecedor"));
    ASSERT_FALSE(par.publica.isEmpty());
    // The server is named by its TLS host name with the port appended after a colon.
    defineConexao(variavel("TAVIK_FTP_TLS_NAME") + QLatin1Char(':') + variavel("TAVIK_FTP_PORT"),
                  variavel("TAVIK_FTP_USER"), variavel("TAVIK_FTP_PASSWORD"));
    // tls=1 in the installation's parameters is what makes Novarel end the package with tls=1.
    ASSERT_TRUE(
        ArquivoIni(nativo(QStringLiteral("\\Apps\\parametros.ini")))
            .escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("tls"), QStringLiteral("1")));
    const QString agente = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\");
    // The authority file and the vendor's public key go into the agent's own parametros.ini. The
    // certificate path is given in the same backslash form the installation uses.
    ASSERT_TRUE(QFile::copy(variavel("TAVIK_FTP_CA"), nativo(agente + "autoridades.pem")));
    ArquivoIni parametros(nativo(agente + QStringLiteral("parametros.ini")));
    ASSERT_TRUE(parametros.escreveTexto(QStringLiteral("SEGURANCA"), QStringLiteral("chavepublica"),
                                        par.publica));
    ASSERT_TRUE(parametros.escreveTexto(QStringLiteral("SEGURANCA"), QStringLiteral("certificados"),
                                        agente + QStringLiteral("autoridades.pem")));

    publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
    publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
    gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
    // Estoque exists locally here, so the test can show that the unsigned download leaves it
    // untouched.
    gravaExecutavel(nativo(kSistemas + "Estoque.exe"), {2, 0, 0, 0});
    const QByteArray estoqueAntigo = leBytes(nativo(kSistemas + "Estoque.exe"));
    const QByteArray caixaNovo = QByteArray(300 * 1024, 'c') + "assinado";
    publica("Caixa.exe", caixaNovo);
    publica("Caixa.exe.minisig", assinaMinisign(caixaNovo, QStringLiteral("Caixa.exe"), par));
    // Published without a signature: it must not replace the old one.
    publica("Estoque.exe", "estoque sem assinatura");
    // Any signature left on the server by an earlier test is removed, so Estoque is truly
    // unsigned.
    QFile::remove(publicados + "Estoque.exe.minisig");

    Operador operador(janela.get());
    janela->b_Comparar->click();
    janela->b_Unchecked->click();
    clicaLinha(QStringLiteral("Caixa"));
    clicaLinha(QStringLiteral("Estoque"));
    janela->b_Sync->click();
    ASSERT_TRUE(operador.outrasMensagens.isEmpty())
        << operador.outrasMensagens.join('|').toStdString();
    EXPECT_TRUE(QString::fromLatin1(leBytes(pacote())).endsWith(QStringLiteral("tls=1\r\n")));

    ASSERT_TRUE(esperaFim(operador))
        << "no return handled; package " << QFileInfo::exists(pacote());
    EXPECT_EQ(operador.linhasDoRetorno,
              (QStringList{"Caixa: OK", "Estoque: ERROR - Assinatura ausente: Estoque"}));
    EXPECT_EQ(leBytes(nativo(kSistemas + "Caixa.exe")), caixaNovo);
    EXPECT_EQ(leBytes(nativo(kSistemas + "Estoque.exe")), estoqueAntigo);
    // No backup is made for a file that was rejected.
    EXPECT_TRUE(
        QDir(nativo(kSistemas)).entryList({QStringLiteral("Estoque_bkp*")}, QDir::Files).isEmpty());
    // The registry is stamped today even though Estoque failed, whereas the first test's second
    // run, in which every entry failed, left it unset.
    EXPECT_EQ(carimboRegistro(), QDate::currentDate());
}
