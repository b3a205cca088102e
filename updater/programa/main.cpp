// Novarel, the module updater. Started by the suite with the terminal name
// as its only argument.
#include "ativacao.h"
#include "banco/vigia.h"
#include "caixamensagem.h"
#include "core/clientefirebird.h"
#include "core/lognovarel.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "estado.h"
#include "firebird/clientefb.h"
#include "janelas/relatoerro.h"
#include "janelas/untnovarel.h"
#include "platform/instanciaunica.h"
#include "platform/plataforma.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

using namespace tavik;
using namespace tavik::novarel;

namespace {

void liberaContainers() {
    delete janelas::frmNovarel;
    janelas::frmNovarel = nullptr;
    delete dc;
    dc = nullptr;
    delete DMon;
    DMon = nullptr;
    delete DM;
    DM = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    plataforma::obedeceTermino();
    QApplication app(argc, argv);
    ui::instalaTraducaoDoQt();
    // The application's title: the name in the task bar and on message boxes.
    const QString titulo = QStringLiteral("Atualizador de módulos online");
    QCoreApplication::setApplicationName(titulo);
    // Before anything else, whatever the arguments: the database layers
    // need the client library in the working folder. Novarel is a windowed
    // program, so a failure is shown, not only written to standard error.
    QString erro;
    if (!garanteClienteFirebird(QDir::currentPath(), QStringLiteral(":/DLL/GDS32"), &erro)) {
        const QString texto = QStringLiteral("Não foi possível gravar a biblioteca do Firebird "
                                             "(gds32.dll) na pasta ") +
                              QDir::toNativeSeparators(QDir::currentPath()) + QStringLiteral(".");
        std::fprintf(stderr, "Novarel: gds32.dll: %s\n", erro.toLocal8Bit().constData());
        ui::instalaCaixasDeMensagem();
        dialogos::mostra(dialogos::Tipo::Erro, texto, erro);
        return 1;
    }
    // Nothing needs the client library before this point: it is loaded now,
    // first from the working folder where it was just written. Without it
    // Novarel still runs; the database backup reports what was looked for.
    if (!firebird::carregaCliente({QDir::currentPath()}, &erro))
        std::fprintf(stderr, "Novarel: %s\n", erro.toLocal8Bit().constData());

    const QStringList argumentos = QCoreApplication::arguments();
    const QString terminal = argumentos.size() > 1 ? argumentos.at(1) : QString();

    plataforma::InstanciaUnica instancia;
    if (!instancia.primeira(QStringLiteral("Novarel"), titulo))
        return 0;
    if (terminal.isEmpty())
        return 0;

    ui::instalaCaixasDeMensagem();
    defineLogNovarel(QCoreApplication::applicationDirPath());
    // A statement the client cannot stop at the read limit is said here.
    defineRegistroVigia(registraLog);
    registraLog(QStringLiteral("Novarel %1 iniciado para o terminal %2")
                    .arg(QStringLiteral(NOVAREL_VERSAO), terminal));

    DM = new TDM;
    DMon = new TDMon;
    janelas::frmNovarel =
        new janelas::TfrmNovarel(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                                 QStringLiteral(NOVAREL_VERSAO));
    dc = new Tdc;

    janelas::frmNovarel->estado().ParamTerminal = terminal;
    dc->Terminal = terminal;
    const bool configurado = janelas::executaRelatandoErro([] { dc->LeConfiguracao(); });
    if (!configurado || terminacaoPedida()) {
        liberaContainers();
        return configurado ? 0 : 1;
    }

    ui::ativaAoPedido(instancia, janelas::frmNovarel);
    janelas::frmNovarel->show();
    const int resultado = app.exec();
    liberaContainers();
    return resultado;
}
