// The scene of the screenshot: Novarel's main window right after a search
// against the sandbox servers, with a few rows of every kind. Writes the
// window's place on the screen ("WxH+X+Y") into the file named by its first
// argument once the list is shown, then stays up until it is ended (or 120 s
// pass). With a folder as second argument it also saves pictures of the
// login, wait and return windows there. Needs the sandbox's env.sh in the
// environment.
#include "arquivos.h"
#include "core/credenciais.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "estado.h"
#include "fixture_cena.h"
#include "janelas/untaguarde.h"
#include "janelas/untlogin.h"
#include "janelas/untnovarel.h"
#include "janelas/untretorno.h"

#include "support/sandbox.h"
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace tavik;
using namespace tavik::teste;

// Exits with 2 when the ready-file argument or the sandbox is missing, and with 1 when either
// database fails to open.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || !sandboxPresente()) {
        std::fprintf(stderr, "uso: novarel_vitrine ARQUIVO_PRONTO (com o env.sh do sandbox)\n");
        return 2;
    }
    const QString pronto = QString::fromLocal8Bit(argv[1]);
    const QString pastaJanelas = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    Instalacao instalacao;
    QSqlDatabase fb = firebird();
    QSqlDatabase my = mariadb();
    if (!fb.isOpen() || !my.isOpen())
        return 1;
    // Builds the sandbox scene in both databases from the two given moments.
    preparaCena(fb, my, QDateTime(QDate(2024, 3, 5), QTime(14, 7)),
                QDateTime(QDate(2024, 2, 1), QTime(9, 30)));
    const QString sistemas = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\");
    auto data = [](int dia, int hora) { return QDateTime(QDate(2024, 6, dia), QTime(hora, 15)); };
    // Publishes six modules online. Retaguarda gets a null date, as a QDateTime-typed QVariant
    // with no value.
    publicaModulos(
        my, {
                {QStringLiteral("Caixa"), sistemas, QStringLiteral("1.0.0.28"), data(3, 10)},
                {QStringLiteral("Estoque"), sistemas, QStringLiteral("2.4.0.1"), data(4, 11)},
                {QStringLiteral("Fiscal"), sistemas, QStringLiteral("3.0.0.7"), data(5, 9)},
                {QStringLiteral("Gerencial"), sistemas, QStringLiteral("2.1.0.4"), data(6, 16)},
                {QStringLiteral("Novarel"), sistemas, QStringLiteral("1.0.0.9"), data(7, 8)},
                {QStringLiteral("Retaguarda"), sistemas, QStringLiteral("5.2.0.12"),
                 QVariant(QMetaType::fromType<QDateTime>())},
            });
    gravaExecutavel(nativo(sistemas + QStringLiteral("Caixa.exe")), {1, 0, 0, 27});
    gravaExecutavel(nativo(sistemas + QStringLiteral("Fiscal.exe")), {3, 0, 0, 7});
    gravaExecutavel(nativo(sistemas + QStringLiteral("Gerencial.exe")), {2, 1, 0, 3});
    gravaExecutavel(nativo(sistemas + QStringLiteral("Novarel.exe")), {1, 0, 0, 10});

    // The globals DM, DMon, frmNovarel and dc are all set before show(). They are deleted after
    // the event loop ends, in the reverse order of creation.
    DM = new TDM;
    DMon = new TDMon;
    auto* janela = new novarel::janelas::TfrmNovarel(
        QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Novarel\\Novarel"),
        QStringLiteral(NOVAREL_VERSAO));
    novarel::janelas::frmNovarel = janela;
    dc = new Tdc;
    dc->Terminal = QStringLiteral("CAIXA01");
    // The configuration is read for terminal CAIXA01.
    dc->LeConfiguracao();
    janela->show();

    // Runs 300 ms after start, once the window is up. The row count is read right after the click,
    // so the search's rows must already be in the model when click() returns.
    QTimer::singleShot(300, janela, [janela, pronto, pastaJanelas] {
        janela->b_Comparar->click();
        // Tick the last module (a new one) and leave the third row current.
        const int linhas = janela->Grid->model()->rowCount();
        janela->GridCellClick(linhas - 1, 1);
        janela->Grid->setCurrentIndex(janela->Grid->model()->index(2, 1));
        if (!pastaJanelas.isEmpty()) {
            using namespace tavik::novarel::janelas;
            // The account is empty and the login is never submitted. The window is filled in only
            // to take its picture.
            const auto conta = novarel::CredenciaisOperador{};
            bool loginOK = false;
            TfrmLogin login(loginOK, conta);
            login.show();
            login.usuario->setText(QStringLiteral("MUVO"));
            login.senha->setText(QStringLiteral("MUVO38"));
            login.grab().save(pastaJanelas + QStringLiteral("/login.png"));
            login.hide();
            TfrmAguarde aguarde;
            aguarde.show();
            aguarde.grab().save(pastaJanelas + QStringLiteral("/aguarde.png"));
            // Unlike the login and wait windows, the return viewer is given the main window as
            // parent.
            TfrmRetorno retorno(janela);
            for (const char* linha :
                 {"SQL | DATABASE Firebird: OK (download) - atualização do banco falhou: "
                  "o backup do banco não pôde ser feito",
                  "SQL | Prepara transmissao: OK", "IBEScript | Tools: OK", "logo_caixa: OK",
                  "Caixa: OK",
                  "Gerencial: ERROR - Arquivo não encontrado no servidor: "
                  "/www/arquivos/atualizacao/Gerencial.exe",
                  "Fiscal: ERROR - Acesso negado pelo servidor 127.0.0.1:2121 (usuário ou senha)"})
                retorno.mLog->appendPlainText(QString::fromUtf8(linha));
            retorno.show();
            retorno.grab().save(pastaJanelas + QStringLiteral("/retorno.png"));
        }
        // Another 500 ms later, the window's geometry is written in the "WxH+X+Y" form, for
        // example 625x512+X+Y. If the file cannot be opened, nothing is written.
        QTimer::singleShot(500, janela, [janela, pronto] {
            QFile arquivo(pronto);
            if (arquivo.open(QIODevice::WriteOnly)) {
                const QRect r = janela->geometry();
                arquivo.write(QStringLiteral("%1x%2+%3+%4\n")
                                  .arg(r.width())
                                  .arg(r.height())
                                  .arg(r.x())
                                  .arg(r.y())
                                  .toLatin1());
            }
        });
    });
    // The application quits after 120 s even if nothing else ends it.
    QTimer::singleShot(120000, &app, &QApplication::quit);
    const int resultado = app.exec();
    delete janela;
    delete dc;
    delete DMon;
    delete DM;
    return resultado;
}
