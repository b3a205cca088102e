// The whole update as an operator does it, from outside: the installed
// Novarel program runs on a virtual X display (Xvfb, no window manager)
// and is driven with xdotool: "Buscar nova versão", "Donwload", the
// confirmation, the login. Novarel starts the installed Tranzel program
// itself, Tranzel fetches the files from the sandbox's FTP server, and
// Novarel reads the return, stamps the update and shows the return viewer.
// Nothing in either program knows it is being driven.
#include "arquivos.h"
#include "fixture_processo.h"
#include "ini/arquivoini.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/types.h>
#include <xcb/xcb.h>

using namespace tavik::teste;

namespace {

const QString kSistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");

void espera(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

using Geometria = TelaVirtual::Geometria;

class NovarelProcesso : public NovarelInstalado {
protected:
    void SetUp() override {
        NovarelInstalado::SetUp();
        if (HasFatalFailure())
            return;
        const QString ftpHost = variavel("TAVIK_FTP_HOST");
        const QString ftpHome = variavel("TAVIK_FTP_HOME");
        ASSERT_FALSE(ftpHost.isEmpty());
        defineConexao(ftpHost, variavel("TAVIK_FTP_USER"), variavel("TAVIK_FTP_PASSWORD"));
        // Tranzel installed as the suite installs it, where Novarel starts it.
        tranzel = nativo(QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\Tranzel.exe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIK_TRANZEL), tranzel));
        publicados = ftpHome + QStringLiteral("/www/arquivos/atualizacao/");
        QDir().mkpath(publicados);
    }

    void TearDown() override {
        encerra(novarelProc);
        // A table the schema upgrade added to the sandbox's database goes
        // again; other tests know the schema as it was.
        if (fb.isOpen()) {
            QSqlQuery q(fb);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                      "WHERE RDB$RELATION_NAME = 'PE_PEDIDO'")) &&
                q.next() && q.value(0).toInt() > 0) {
                q.finish();
                q.exec(QStringLiteral("DROP TABLE PE_PEDIDO"));
            }
        }
        // The agent is Novarel's child, not ours: found by its executable.
        for (int i = 0; i < 100 && agentePid(); ++i) {
            if (i == 50)
                ::kill(*agentePid(), SIGKILL);
            espera(100);
        }
        NovarelInstalado::TearDown();
    }

    // The display's own commands, with Novarel as the program a wait
    // watches.
    bool xdo(const QStringList& argumentos) { return tela.xdo(argumentos); }
    QStringList janelas(const QString& titulo) const { return tela.janelas(titulo); }
    QString esperaJanela(const QString& titulo, int ms) {
        return tela.esperaJanela(titulo, ms, novarelProc.get());
    }
    bool esperaSumir(const QString& titulo, int ms) { return tela.esperaSumir(titulo, ms); }
    Geometria geometria(const QString& janela) const { return tela.geometria(janela); }
    bool clica(const Geometria& g, int x, int y) { return tela.clica(g, x, y); }
    bool foca(const QString& janela) { return tela.foca(janela); }
    double brilho(int x, int y, int largura, int altura) const {
        return tela.brilho(x, y, largura, altura);
    }
    std::string titulosVisiveis() const { return tela.titulosVisiveis(); }

    // What a window manager sends when the operator clicks a window's close
    // button (xdotool of this release has no such command; its windowclose
    // destroys the window under the program's feet).
    bool pedeFechamento(const QString& janela) const {
        xcb_connection_t* conexao = xcb_connect(tela.display().toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(conexao)) {
            xcb_disconnect(conexao);
            return false;
        }
        auto atomo = [conexao](const char* nome) -> xcb_atom_t {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                conexao, xcb_intern_atom(conexao, 0, std::strlen(nome), nome), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(r);
            return a;
        };
        xcb_client_message_event_t evento{};
        evento.response_type = XCB_CLIENT_MESSAGE;
        evento.format = 32;
        evento.window = janela.toUInt();
        evento.type = atomo("WM_PROTOCOLS");
        evento.data.data32[0] = atomo("WM_DELETE_WINDOW");
        evento.data.data32[1] = XCB_CURRENT_TIME;
        const bool ok = evento.type != XCB_ATOM_NONE && evento.data.data32[0] != XCB_ATOM_NONE;
        if (ok) {
            xcb_send_event(conexao, 0, evento.window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&evento));
            // A round trip: the server has taken the request before this
            // connection goes, or it may drop it with the connection.
            std::free(xcb_get_input_focus_reply(conexao, xcb_get_input_focus(conexao), nullptr));
        }
        xcb_disconnect(conexao);
        return ok;
    }

    std::optional<pid_t> agentePid() const {
        const QString alvo = QFileInfo(tranzel).canonicalFilePath();
        if (alvo.isEmpty())
            return std::nullopt;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toInt() <= 0)
                continue;
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == alvo)
                return static_cast<pid_t>(pid.toInt());
        }
        return std::nullopt;
    }

    // The main window ("NOVAREL | <version>", 625x512, no frame), then
    // "Buscar nova versão": the search is over when its wait window is gone
    // and the grid shows rows.
    void buscaNaJanela(QString& principal, Geometria& g) {
        principal = esperaJanela(QStringLiteral("^NOVAREL \\|"), 20000);
        ASSERT_FALSE(principal.isEmpty()) << "no main window; Novarel: " << saidaNovarel();
        g = geometria(principal);
        ASSERT_EQ(g.largura, 625);
        ASSERT_EQ(g.altura, 512);
        const int gradeX = g.x + 15 + 3, gradeY = g.y + 72 + 3 + 30, gradeL = 594, gradeA = 120;
        const double vazia = brilho(gradeX, gradeY, gradeL, gradeA);
        ASSERT_GE(vazia, 0) << "no screenshot";
        ASSERT_TRUE(clica(g, 496 + 59, 17 + 24));
        QElapsedTimer busca;
        busca.start();
        bool listada = false;
        while (!listada && busca.elapsed() < 20000) {
            espera(200);
            const double agora = brilho(gradeX, gradeY, gradeL, gradeA);
            listada = agora >= 0 && std::abs(agora - vazia) > 0.01 &&
                      janelas(QStringLiteral("^AGUARDE")).isEmpty();
        }
        ASSERT_TRUE(listada) << "the grid shows no rows after the search";
    }

    void publica(const QString& nome, const QByteArray& conteudo) {
        QFile::remove(publicados + nome);
        gravaArquivo(publicados + nome, conteudo);
    }

    QString tranzel;
    QString publicados;
};

} // namespace

TEST_F(NovarelProcesso, OperatorRunsTheWholeUpdateThroughTheRealPrograms) {
    // What the vendor published, and what the workstation has: Caixa is an
    // update (ticked by the search), Estoque is new (not ticked), the logos
    // are always offered.
    publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
    publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
    gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
    const QByteArray caixaAntigo = leBytes(nativo(kSistemas + "Caixa.exe"));
    const QByteArray caixaNovo = QByteArray(400 * 1024, 'n') + "fim";
    publica("Caixa.exe", caixaNovo);
    const QStringList logos{"Principal", "Caixa", "Relatorio"};
    for (const QString& logo : logos)
        publica(QStringLiteral("logo_%1.png").arg(logo.toLower()),
                "\x89PNG logo " + logo.toLatin1());
    gravaArquivo(nativo(QStringLiteral("\\Tavik_Sistemas\\Icones\\Caixa_Logo\\TAVIK.png")),
                 "logo antigo");

    QElapsedTimer total;
    total.start();
    iniciaNovarel();
    QString principal;
    Geometria g;
    buscaNaJanela(principal, g);
    if (HasFatalFailure())
        return;

    // "Donwload", then the confirmation: "Sim" is its default button.
    ASSERT_TRUE(clica(g, 517 + 48, 448 + 12 + 24));
    const QString pergunta = esperaJanela(QStringLiteral("^Atualizador de m"), 10000);
    ASSERT_FALSE(pergunta.isEmpty()) << "no confirmation; Novarel: " << saidaNovarel();
    ASSERT_TRUE(foca(pergunta));
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}));

    // The login: the user edit has the focus; Enter in the password edit
    // logs in. The edits take lower case and keep upper case.
    const QString login = esperaJanela(QStringLiteral("^AUTENTICA"), 10000);
    ASSERT_FALSE(login.isEmpty()) << "no login; Novarel: " << saidaNovarel();
    ASSERT_TRUE(esperaSumir(QStringLiteral("^Atualizador de m"), 5000));
    ASSERT_TRUE(foca(login));
    const Geometria gl = geometria(login);
    ASSERT_EQ(gl.largura, 302);
    ASSERT_TRUE(xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QStringLiteral("muvo")}));
    ASSERT_TRUE(clica(gl, 185 + 50, 24 + 8));
    ASSERT_TRUE(xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QStringLiteral("muvo38")}));
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}));

    // Novarel starts Tranzel, which fetches the files; the return viewer
    // shows when Novarel has read the return and stamped the update.
    const QString retorno = esperaJanela(QStringLiteral("^RETORNO$"), 90000);
    ASSERT_FALSE(retorno.isEmpty())
        << "no return viewer; package " << QFileInfo::exists(pacote()) << ", return "
        << QFileInfo::exists(this->retorno()) << ", agent running " << agentePid().has_value()
        << ", windows " << titulosVisiveis() << "; Novarel: " << saidaNovarel();

    // The agent's work: the files in place, the replaced ones kept as backups.
    EXPECT_TRUE(leBytes(nativo(kSistemas + "Caixa.exe")) == caixaNovo)
        << "Caixa.exe holds " << leBytes(nativo(kSistemas + "Caixa.exe")).size() << " bytes";
    const QStringList backups =
        QDir(nativo(kSistemas)).entryList({QStringLiteral("Caixa_bkp*.exe")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1) << QDir(nativo(kSistemas)).entryList().join(' ').toStdString();
    EXPECT_TRUE(leBytes(nativo(kSistemas + backups[0])) == caixaAntigo) << "backup differs";
    for (const QString& logo : logos)
        EXPECT_EQ(leBytes(nativo(
                      QStringLiteral("\\Tavik_Sistemas\\Icones\\%1_Logo\\TAVIK.png").arg(logo))),
                  "\x89PNG logo " + logo.toLatin1())
            << logo.toStdString();
    EXPECT_FALSE(QFileInfo::exists(nativo(kSistemas + "Estoque.exe"))) << "Estoque was not ticked";
    // The package handed over and the return read and cleared.
    EXPECT_FALSE(QFileInfo::exists(pacote()));
    EXPECT_FALSE(QFileInfo::exists(this->retorno()));
    // The activity of the operator's login on this terminal, and the stamps.
    EXPECT_EQ(historicosDeAtividade(), QStringList{"ATUALIZOU SISTEMA|3|11"});
    EXPECT_EQ(carimboRegistro(), QDate::currentDate());
    EXPECT_TRUE(carimboTerminal(11).isValid());

    // The viewer's "Fechar", then the operator closes Novarel.
    const Geometria gr = geometria(retorno);
    ASSERT_EQ(gr.largura, 366);
    ASSERT_TRUE(clica(gr, 258 + 48, 334 + 12 + 24));
    EXPECT_TRUE(esperaSumir(QStringLiteral("^RETORNO$"), 10000));
    EXPECT_EQ(novarelProc->state(), QProcess::Running) << saidaNovarel();
    // The pointer leaves the window for its close button, where a window
    // manager would have it.
    EXPECT_TRUE(xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"),
                     QStringLiteral("0")}));
    EXPECT_TRUE(pedeFechamento(principal));
    const bool fim = novarelProc->waitForFinished(15000);
    ASSERT_TRUE(fim) << "Novarel did not end; windows: " << (fim ? "" : titulosVisiveis())
                     << saidaNovarel();
    EXPECT_TRUE(janelas(QStringLiteral("^NOVAREL")).isEmpty());
    EXPECT_EQ(novarelProc->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(novarelProc->exitCode(), 0) << saidaNovarel();
    // The agent ended by itself once its work was done.
    QElapsedTimer agente;
    agente.start();
    while (agentePid() && agente.elapsed() < 20000)
        espera(100);
    EXPECT_FALSE(agentePid().has_value()) << "Tranzel is still running";
    std::printf("[ processo ] the whole update took %lld ms\n",
                static_cast<long long>(total.elapsed()));
}

// A working folder that takes no files: Novarel cannot write the Firebird
// client library, says so in a box the operator sees, and ends when it is
// closed.
TEST_F(NovarelProcesso, AClientLibraryThatCannotBeWrittenIsShownBeforeTheEnd) {
    novarelProc = std::make_unique<QProcess>();
    novarelProc->setProcessEnvironment(tela.ambiente(temporario.path()));
    novarelProc->setWorkingDirectory(QStringLiteral("/proc"));
    // Its output in a file, as in the other runs: nothing reads a pipe here
    // while the test waits for the box.
    saida = temporario.filePath(QStringLiteral("novarel.log"));
    novarelProc->setStandardOutputFile(saida);
    novarelProc->setStandardErrorFile(saida, QIODevice::Append);
    novarelProc->start(novarel, {QStringLiteral("CAIXA01")});
    ASSERT_TRUE(novarelProc->waitForStarted(10000));
    const QString caixa = esperaJanela(QStringLiteral("^Atualizador de m"), 20000);
    // (xdotool lists the root window too, with no name.)
    ASSERT_FALSE(caixa.isEmpty()) << "no message; Novarel "
                                  << (novarelProc->state() == QProcess::Running ? "running"
                                                                                : "ended")
                                  << ", windows " << titulosVisiveis()
                                  << "; output: " << saidaNovarel();
    EXPECT_TRUE(janelas(QStringLiteral("^NOVAREL")).isEmpty()) << "the main window opened";
    ASSERT_TRUE(foca(caixa));
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(novarelProc->waitForFinished(15000));
    EXPECT_EQ(novarelProc->exitCode(), 1);
    EXPECT_TRUE(leBytes(saida).contains("gds32.dll")) << saidaNovarel();
}

// A service manager or a test harness asks Novarel to end once its window
// is up and the database was reached (the Firebird client loaded and
// attached): it ends, as killed by the request, and does not go on.
TEST_F(NovarelProcesso, ARequestToEndIsObeyedOnceTheDatabaseWasReached) {
    iniciaNovarel();
    const QString principal = esperaJanela(QStringLiteral("^NOVAREL \\|"), 20000);
    ASSERT_FALSE(principal.isEmpty()) << "no main window; Novarel: " << saidaNovarel();
    for (int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        if (sinal == SIGINT) {
            iniciaNovarel();
            ASSERT_FALSE(esperaJanela(QStringLiteral("^NOVAREL \\|"), 20000).isEmpty())
                << "no main window at the second start; Novarel "
                << (novarelProc->state() == QProcess::Running
                        ? std::string("running")
                        : "ended with " + std::to_string(novarelProc->exitCode()))
                << ": " << saidaNovarel();
        }
        ASSERT_EQ(::kill(static_cast<pid_t>(novarelProc->processId()), sinal), 0);
        ASSERT_TRUE(novarelProc->waitForFinished(10000)) << "Novarel went on after the signal";
        EXPECT_EQ(novarelProc->exitStatus(), QProcess::CrashExit);
    }
}

#ifdef TAVIK_SCRIPT_EXE
// The whole update on an installation in native folders of this machine,
// with every row ticked, the database rows among them: the published schema
// is newer than the local one, so the return brings the script runner and
// the two database scripts, and Novarel backs the database up, upgrades it
// and records the new schema version. The login is typed as operators type
// it: user, Enter, password, Enter.
TEST_F(NovarelProcesso, OperatorUpgradesTheDatabaseWithEveryRowTicked) {
    const QDateTime publicado(QDate(2026, 11, 30), QTime(17, 45, 12));
    publicaSchema(publicado);
    schemaLocal(QDateTime(QDate(2024, 1, 15), QTime(8, 30)));
    publicaModulo("Caixa", kSistemas, "1.0.0.6", nulo());
    publicaModulo("Estoque", kSistemas, "2.0.0.1", nulo());
    gravaExecutavel(nativo(kSistemas + "Caixa.exe"), {1, 0, 0, 5});
    publica("Caixa.exe", QByteArray(64 * 1024, 'c'));
    publica("Estoque.exe", QByteArray(32 * 1024, 'e'));
    for (const char* logo : {"logo_principal", "logo_caixa", "logo_relatorio"})
        publica(QString::fromLatin1(logo) + ".png", "\x89PNG " + QByteArray(logo));

    // The script tool named by a native path, published as the runner
    // itself; the search removes the installed copy, the download brings it.
    const QString ferramenta = nativo(QStringLiteral("\\Ferramentas\\IBExpert\\IBEScript.exe"));
    ASSERT_TRUE(ferramenta.startsWith(QLatin1Char('/')));
    ASSERT_TRUE(
        tavik::ArquivoIni(nativo(QStringLiteral("\\Apps\\parametros.ini")))
            .escreveTexto(QStringLiteral("SECAO"), QStringLiteral("ibescript"), ferramenta));
    publica("IBEScript.exe", leBytes(QStringLiteral(TAVIK_SCRIPT_EXE)));
    publica("IBEScript.dll", "biblioteca da ferramenta");
    QFile esquema(QStringLiteral(TAVIK_ESQUEMA_FIREBIRD));
    ASSERT_TRUE(esquema.open(QIODevice::ReadOnly));
    publica("DB_metadata.sql", esquema.readAll() +
                                   "\nCREATE TABLE PE_PEDIDO (PE_ID INTEGER NOT NULL PRIMARY KEY,\n"
                                   "  PE_VALOR NUMERIC(15,2));\nCOMMIT;\n");
    publica("DB_transmissao.sql",
            "CONNECT '[HOST]:[DATABASE]' USER '[USER]' PASSWORD '[PASS]';\n"
            "INSERT INTO PE_PEDIDO (PE_ID, PE_VALOR) VALUES (1, 12.50);\nCOMMIT;\n");

    iniciaNovarel();
    QString principal;
    Geometria g;
    buscaNaJanela(principal, g);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(QFileInfo::exists(ferramenta)) << "the search keeps the old tool";

    // "Selecionar Todos" ticks the new module too, then "Donwload".
    ASSERT_TRUE(clica(g, 419 + 48, 448 + 12 + 24));
    espera(300);
    ASSERT_TRUE(clica(g, 517 + 48, 448 + 12 + 24));
    const QString pergunta = esperaJanela(QStringLiteral("^Atualizador de m"), 10000);
    ASSERT_FALSE(pergunta.isEmpty()) << "no confirmation; Novarel: " << saidaNovarel();
    ASSERT_TRUE(foca(pergunta));
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}));

    const QString login = esperaJanela(QStringLiteral("^AUTENTICA"), 10000);
    ASSERT_FALSE(login.isEmpty()) << "no login; Novarel: " << saidaNovarel();
    ASSERT_TRUE(esperaSumir(QStringLiteral("^Atualizador de m"), 5000));
    ASSERT_TRUE(foca(login));
    for (const char* tecla : {"muvo", "\n", "muvo38", "\n"}) {
        if (tecla[0] == '\n')
            ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
        else
            ASSERT_TRUE(xdo({QStringLiteral("type"), QStringLiteral("--delay"),
                             QStringLiteral("30"), QString::fromLatin1(tecla)}));
        espera(150);
    }

    // Tranzel brings the files, Novarel upgrades the database, then shows
    // the return viewer.
    const QString retorno = esperaJanela(QStringLiteral("^RETORNO$"), 150000);
    ASSERT_FALSE(retorno.isEmpty())
        << "no return viewer; login still up " << !janelas(QStringLiteral("^AUTENTICA")).isEmpty()
        << ", package " << QFileInfo::exists(pacote()) << ", agent running "
        << agentePid().has_value() << ", windows " << titulosVisiveis()
        << "; Novarel: " << saidaNovarel();
    EXPECT_TRUE(janelas(QStringLiteral("^Atualizador de m")).isEmpty())
        << "a message is up (the upgrade failed?); Novarel: " << saidaNovarel();

    // The tool arrived and ran: a backup of the database in DBBackup, named
    // for its moment, the new table with the transmission script's row, and
    // the published schema version.
    EXPECT_TRUE(QFileInfo(ferramenta).isFile());
    const QStringList backups = QDir(nativo(QStringLiteral("\\Apps\\DBBackup")))
                                    .entryList({QStringLiteral("*.gbk")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1)
        << QDir(nativo(QStringLiteral("\\Apps"))).entryList().join(' ').toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.gbk$")).match(backups[0]).hasMatch())
        << backups[0].toStdString();
    EXPECT_GT(QFileInfo(nativo(QStringLiteral("\\Apps\\DBBackup\\")) + backups[0]).size(), 0);
    QSqlQuery q(fb);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT PE_VALOR FROM PE_PEDIDO WHERE PE_ID = 1")))
        << "the new table is missing; Novarel: " << saidaNovarel();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("12.5"));
    q.finish();
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT SI_VERSAODB FROM SI_REGISTRO")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime(), publicado);
    q.finish();
    // No prepared script with the database's password stays behind.
    for (const char* nome : {"DB_parametros.sql", "DB_comparer.sql", "DB_transmissao.sql"})
        EXPECT_FALSE(QFileInfo::exists(nativo(QStringLiteral("\\Apps\\") + nome))) << nome;
    EXPECT_EQ(historicosDeAtividade(), QStringList{"ATUALIZOU SISTEMA|3|11"});
    EXPECT_EQ(carimboRegistro(), QDate::currentDate());
    EXPECT_TRUE(carimboTerminal(11).isValid());
    EXPECT_TRUE(QFileInfo::exists(nativo(kSistemas + "Estoque.exe"))) << "\"Selecionar Todos\"";

    const Geometria gr = geometria(retorno);
    ASSERT_TRUE(clica(gr, 258 + 48, 334 + 12 + 24));
    EXPECT_TRUE(esperaSumir(QStringLiteral("^RETORNO$"), 10000));
    EXPECT_TRUE(pedeFechamento(principal));
    EXPECT_TRUE(novarelProc->waitForFinished(15000)) << saidaNovarel();
}
#endif
