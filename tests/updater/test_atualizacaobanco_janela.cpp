// The main window's database upgrade: the wait window stays on screen and
// the window keeps painting while the script runner works. The runner here
// is a small shell program that records what it was given and takes a
// second; the real runner against the server is tested elsewhere.
#include "dialogos.h"
#include "estado.h"
#include "ini/arquivoini.h"
#include "janelas/untaguarde.h"
#include "janelas/untnovarel.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tavik;
using namespace tavik::novarel::janelas;

namespace {

// Counts the paint events of a window's widgets (the panels cover the
// window itself, so they are the ones painted).
class ContaPinturas : public QObject {
public:
    explicit ContaPinturas(QWidget* janela) : janela(janela) {}
    int pinturas = 0;
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && alvo->isWidgetType() &&
            static_cast<QWidget*>(alvo)->window() == janela)
            ++pinturas;
        return QObject::eventFilter(alvo, evento);
    }

private:
    QWidget* janela;
};

} // namespace

class AtualizacaoNaJanela : public QObject {
    Q_OBJECT

    QTemporaryDir drive;
    std::unique_ptr<TfrmNovarel> janela;

    QString apps(const QString& nome) const {
        return drive.filePath(QStringLiteral("Apps/") + nome);
    }

    // The runner: keeps its arguments and the script it was given (the
    // system path mapped below the drive), works a second, ends with `codigo`.
    void instalaRunner(int codigo) {
        const QString runner = drive.filePath(QStringLiteral("runner.sh"));
        QFile f(runner);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n"
                "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                "cp \"$TAVIK_DRIVE$(printf '%s' \"$2\" | tr '\\\\' '/')\" \"$0.script\"\n"
                "sleep 1\n"
                "exit " +
                QByteArray::number(codigo) + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        ArquivoIni ini(apps(QStringLiteral("parametros.ini")));
        QVERIFY(ini.escreveTexto(QStringLiteral("SECAO"), QStringLiteral("ibescript"), runner));
    }
    QByteArray le(const QString& caminho) const {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    struct Observado {
        int tiques = 0;
        int tiquesComAguarde = 0;
        int pinturas = 0;
    };
    // Runs the upgrade while a timer asks the window to repaint and looks
    // at the wait window.
    Observado executaObservando() {
        Observado o;
        ContaPinturas contador(janela.get());
        qApp->installEventFilter(&contador);
        QTimer relogio;
        relogio.setInterval(50);
        connect(&relogio, &QTimer::timeout, [&] {
            ++o.tiques;
            if (frmAguarde && frmAguarde->isVisible())
                ++o.tiquesComAguarde;
            janela->update();
        });
        relogio.start();
        janela->ExecutaSQL();
        relogio.stop();
        o.pinturas = contador.pinturas;
        qApp->removeEventFilter(&contador);
        return o;
    }

private slots:
    void initTestCase() {
        qputenv("TAVIK_DRIVE", QFile::encodeName(drive.path()));
        QVERIFY(QDir(drive.path()).mkpath(QStringLiteral("Apps")));
    }

    void init() {
        dialogos::limpaHistorico();
        ConfHost = QStringLiteral("servidor");
        ConfDatabase = QStringLiteral("C:\\Dados\\LOJA.FDB");
        ConfUsuario = QStringLiteral("SYSDBA");
        ConfSenha = QStringLiteral("segredo");
        janela = std::make_unique<TfrmNovarel>(QStringLiteral("\\Apps\\Novarel.exe"),
                                               QStringLiteral("4.3.2.1"));
    }
    void cleanup() {
        janela.reset();
        QFile::remove(apps(QStringLiteral("DB_script.sql")));
    }

    void catalogueRunKeepsTheWindowAliveAndDeletesTheScript() {
        instalaRunner(0);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        QFile script(apps(QStringLiteral("DB_script.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("CONNECT '[HOST]:[DATABASE]' USER '[USER]' PASSWORD '[PASS]';\n");
        script.close();

        const Observado o = executaObservando();

        // About a second of running: the timer ran and the window painted
        // all along, with the wait window on screen.
        QVERIFY2(o.tiques >= 10, qPrintable(QString::number(o.tiques)));
        QCOMPARE(o.tiquesComAguarde, o.tiques);
        // A window blocked for the second would paint nothing at all.
        QVERIFY2(o.pinturas >= 2, qPrintable(QString::number(o.pinturas)));
        QVERIFY(!frmAguarde);

        const QString runner = drive.filePath(QStringLiteral("runner.sh"));
        QCOMPARE(le(runner + QStringLiteral(".args")), QByteArray("-N\n\\Apps\\DB_script.sql\n"));
        QCOMPARE(le(runner + QStringLiteral(".script")),
                 QByteArray("CONNECT 'servidor:C:\\Dados\\LOJA.FDB' USER 'SYSDBA' PASSWORD "
                            "'segredo';\n"));
        QVERIFY(!QFile::exists(apps(QStringLiteral("DB_script.sql"))));
        QVERIFY(dialogos::historico().isEmpty());
        QVERIFY(janela->mIBEBlockpadrao->toPlainText().contains(
            QStringLiteral("ServerVersion=[VERSAO]")));
    }

    void failingRunnerShowsTheMessage() {
        instalaRunner(1);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        QFile script(apps(QStringLiteral("DB_script.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("SELECT 1 FROM RDB$DATABASE;\n");
        script.close();

        executaObservando();

        QCOMPARE(dialogos::historico(),
                 QStringList{QStringLiteral("Erro ao atualizar banco de dados.")});
        QVERIFY(!QFile::exists(apps(QStringLiteral("DB_script.sql"))));
        QVERIFY(!frmAguarde);
    }

    void waitWindowOfTheCallerStays() {
        instalaRunner(0);
        janela->show();
        frmAguarde = new TfrmAguarde(janela.get());
        frmAguarde->show();
        QFile script(apps(QStringLiteral("DB_script.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("COMMIT;\n");
        script.close();

        janela->ExecutaSQL();

        QVERIFY(frmAguarde);
        QVERIFY(frmAguarde->isVisible());
        delete frmAguarde;
        frmAguarde = nullptr;
    }
};

QTEST_MAIN(AtualizacaoNaJanela)
#include "test_atualizacaobanco_janela.moc"
