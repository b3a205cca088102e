// A guided run of Novarel for the sandbox demo, where nobody sits at the
// screen: it opens the same main window as Novarel on a terminal, presses
// "Buscar nova versão", "Selecionar Todos" (the database rows too, so the
// schema upgrade runs after the download), "Donwload", answers the confirmation and the login as an
// operator would, waits for Tranzel's return and prints each step.
//
//   NovarelDemo TERMINAL NOVAREL_EXE [PASSWORD]
//
// NOVAREL_EXE is the path of the installed Novarel executable (its folder
// holds parametros.ini); PASSWORD is the operator's (default MUVO38).
#include "caixamensagem.h"
#include "core/buscaatualizacoes.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "estado.h"
#include "janelas/relatoerro.h"
#include "janelas/untlogin.h"
#include "janelas/untnovarel.h"
#include "janelas/untretorno.h"
#include "platform/plataforma.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace tavik;
using namespace tavik::novarel;
using namespace tavik::novarel::janelas;

namespace {

QTextStream& saida() {
    static QTextStream fluxo(stdout);
    return fluxo;
}

void diz(const QString& texto) {
    saida() << "[Novarel] " << texto << Qt::endl;
}

// Answers whatever modal window comes up, once each.
class Operador : public QObject {
public:
    Operador(QString senha, QObject* pai) : QObject(pai), senha(std::move(senha)) {
        connect(&relogio, &QTimer::timeout, this, [this] { olha(); });
        relogio.start(100);
    }
    bool retornoVisto = false;

private:
    void olha() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == ultimo)
            return;
        ultimo = modal;
        if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
            diz(QStringLiteral("message: ") + caixa->text());
            if (!caixa->detailedText().isEmpty())
                diz(QStringLiteral("  details: ") + caixa->detailedText());
            QAbstractButton* escolhido = caixa->buttons().value(0);
            for (QAbstractButton* b : caixa->buttons())
                if (caixa->buttonRole(b) == QMessageBox::YesRole)
                    escolhido = b;
            diz(QStringLiteral("  answered: ") + escolhido->text().remove(QLatin1Char('&')));
            escolhido->click();
        } else if (modal == frmLogin) {
            diz(QStringLiteral("login window: user MUVO and the operator's password"));
            frmLogin->usuario->setText(QStringLiteral("MUVO"));
            frmLogin->senha->setText(senha);
            frmLogin->b_Login->click();
        } else if (modal == frmRetorno) {
            retornoVisto = true;
            diz(QStringLiteral("return viewer (RETORNO):"));
            for (const QString& linha : frmRetorno->mLog->toPlainText().split(QLatin1Char('\n')))
                diz(QStringLiteral("  ") + linha);
            frmRetorno->b_Fechar->click();
        }
    }
    QString senha;
    QTimer relogio;
    // A window freed meanwhile lets its address be taken by the next one.
    QPointer<QWidget> ultimo;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: NovarelDemo TERMINAL NOVAREL_EXE [PASSWORD]\n");
        return 2;
    }
    const QString terminal = args.at(1);
    const QString senha = args.value(3, QStringLiteral("MUVO38"));
    QCoreApplication::setApplicationName(QStringLiteral("Atualizador de módulos online"));
    ui::instalaCaixasDeMensagem();

    DM = new TDM;
    DMon = new TDMon;
    frmNovarel = new TfrmNovarel(args.at(2), QStringLiteral(NOVAREL_VERSAO));
    dc = new Tdc;
    frmNovarel->estado().ParamTerminal = terminal;
    dc->Terminal = terminal;
    if (!executaRelatandoErro([] { dc->LeConfiguracao(); }) || terminacaoPedida())
        return 1;
    diz(QStringLiteral("terminal %1 (id %2), store %3")
            .arg(NomeTerminal)
            .arg(IdTerminal)
            .arg(CnpjLoja));

    Operador operador(senha, &app);
    int resultado = 1;
    QTimer::singleShot(0, frmNovarel, [&] {
        TfrmNovarel& janela = *frmNovarel;
        diz(QStringLiteral("pressing \"Buscar nova versão\""));
        janela.b_Comparar->click();
        TabelaAtualizacao& tabela = janela.estado().cdAtualizacao;
        diz(QStringLiteral("pressing \"Selecionar Todos\""));
        janela.b_Checked->click();
        diz(QStringLiteral("%1 update row(s):").arg(tabela.RecordCount()));
        for (int recNo = 1; recNo <= tabela.RecordCount(); ++recNo) {
            const LinhaAtualizacao& l = tabela.linha(recNo);
            diz(QStringLiteral("  [%1] %2 | %3 | local %4 | online %5%6")
                    .arg(l.checked() == QLatin1String("S") ? QLatin1Char('x') : QLatin1Char(' '))
                    .arg(l.modulo(), l.tipo(), l.local(), l.online(),
                         l.script() == QLatin1String("S")
                             ? QStringLiteral(" (database upgrade after the download)")
                             : QString()));
        }
        diz(QStringLiteral("pressing \"Donwload\""));
        janela.b_Sync->click();
        QFile pacote(plataforma::caminhoLocal(janela.pedido().arquivoPacote()));
        if (pacote.open(QIODevice::ReadOnly)) {
            diz(QStringLiteral("package written for Tranzel (%1):").arg(pacote.fileName()));
            for (QByteArray linha : pacote.readAll().split('\n')) {
                linha = linha.trimmed();
                // The connection travels enciphered, but is not for the console.
                for (const char* chave : {"host=", "username=", "password="})
                    if (linha.startsWith(chave))
                        linha = chave + QByteArray("(enciphered)");
                if (!linha.isEmpty())
                    diz(QStringLiteral("  ") + QString::fromLatin1(linha));
            }
        }
        if (!janela.TimerRetorno.isActive()) {
            diz(QStringLiteral("the request did not go out"));
            app.exit(1);
            return;
        }
        diz(QStringLiteral("Tranzel started; waiting for its return file"));
        auto* espera = new QTimer(&app);
        QObject::connect(espera, &QTimer::timeout, &app, [&, espera] {
            if (!operador.retornoVisto || frmRetorno)
                return;
            espera->stop();
            diz(QStringLiteral("list reset: %1").arg(janela.lblRegistro->text()));
            resultado = 0;
            app.exit(0);
        });
        espera->start(200);
    });
    // Nobody waits forever for an agent that never answers.
    QTimer::singleShot(180000, &app, [&] {
        diz(QStringLiteral("no return from Tranzel after 180 s"));
        app.exit(1);
    });
    frmNovarel->show();
    app.exec();
    delete frmNovarel;
    frmNovarel = nullptr;
    delete dc;
    delete DMon;
    delete DM;
    return resultado;
}
