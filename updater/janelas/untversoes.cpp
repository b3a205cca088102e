/*
 * Builds the "VERSÕES ANTERIORES" dialog from a list of VersoesDoPrograma kept in the member
 * versoes. preenche shows each program as a bold top-level line with its kept builds as child
 * lines, storing on every line, in column 0, the program's index in versoes and the build's index
 * in its backups (-1 on program lines and on the "nenhum backup" placeholder). escolha maps the
 * current line back through those two indices and returns nothing unless both are in range;
 * atualizaComandos enables Restaurar and b_RestaurarClick accepts only when it returns a value, so
 * an accepted dialog always has a choice for the caller to read.
 */
#include "untversoes.h"

#include "componentes.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QTreeWidget>

namespace tavik::novarel::janelas {

namespace {

// The bottom panel takes the last 64 of the 400 pixels.
constexpr int kLargura = 620;
constexpr int kAltura = 400;
// Where a line's program and kept build sit in the list.
constexpr int kPrograma = Qt::UserRole;
// -1 under this role marks a line that is not a kept build.
constexpr int kBackup = Qt::UserRole + 1;

} // namespace

// The list must outlive the dialog's lines, since their stored indices point into it.
TfrmVersoes::TfrmVersoes(const QList<VersoesDoPrograma>& versoes, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::MSWindowsFixedSizeDialogHint),
      versoes(versoes) {
    setObjectName(QStringLiteral("frmVersoes"));
    setWindowTitle(QStringLiteral("VERSÕES ANTERIORES"));
    setFixedSize(kLargura, kAltura);
    pintaDeBranco(this);
    setFont(fonteSegoePixels(12));
    setStyleSheet(estiloDicas());

    lblBanco = new QLabel(
        QStringLiteral("O banco de dados não volta: só o programa escolhido volta à versão do "
                       "backup."),
        this);
    lblBanco->setObjectName(QStringLiteral("lblBanco"));
    lblBanco->setGeometry(10, 8, kLargura - 20, 18);

    tvVersoes = new QTreeWidget(this);
    tvVersoes->setObjectName(QStringLiteral("tvVersoes"));
    // Height 400 - 64 - 38 = 298: from y 30 the list ends at 328, 8 pixels above the bottom panel
    // at 336.
    tvVersoes->setGeometry(10, 30, kLargura - 20, kAltura - 64 - 38);
    tvVersoes->setHeaderLabels({QStringLiteral("Módulo / backup"), QStringLiteral("Versão"),
                                QStringLiteral("Data"), QStringLiteral("Tamanho")});
    tvVersoes->setRootIsDecorated(false);
    tvVersoes->setItemsExpandable(false);
    tvVersoes->setAllColumnsShowFocus(true);
    tvVersoes->header()->setSectionsClickable(false);
    tvVersoes->setColumnWidth(0, 290);
    tvVersoes->setColumnWidth(1, 80);
    tvVersoes->setColumnWidth(2, 125);

    pnlDetalhe =
        criaPainel(this, QStringLiteral("pnlDetalhe"), QRect(0, kAltura - 64, kLargura, 64));
    criaSeparador(pnlDetalhe, QRect(0, 0, kLargura, 2));
    b_Fechar = criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Fechar"), QStringLiteral("Fechar"),
                               QStringLiteral("Fechar sem restaurar"), QStyle::SP_DialogCloseButton,
                               26, QRect(kLargura - 196, 12, 97, 48));
    b_Restaurar =
        criaBotaoImagem(pnlDetalhe, QStringLiteral("b_Restaurar"), QStringLiteral("Restaurar"),
                        QStringLiteral("Voltar o módulo para o backup escolhido"),
                        QStyle::SP_ArrowBack, 26, QRect(kLargura - 99, 12, 97, 48));
    connect(b_Fechar, &QToolButton::clicked, this, &TfrmVersoes::b_FecharClick);
    connect(b_Restaurar, &QToolButton::clicked, this, &TfrmVersoes::b_RestaurarClick);
    // Enter on a kept build restores it, as the button does.
    connect(tvVersoes, &QTreeWidget::itemActivated, this, [this] { b_RestaurarClick(); });
    // Keeps Restaurar enabled only while the cursor is on a kept build.
    connect(tvVersoes, &QTreeWidget::currentItemChanged, this, [this] { atualizaComandos(); });

    // Runs after the buttons exist, because it ends in atualizaComandos, which uses b_Restaurar.
    preenche();
    if (pai) {
        QRect lugar(QPoint(), size());
        lugar.moveCenter(pai->window()->geometry().center());
        move(lugar.topLeft());
    }
    tvVersoes->setFocus();
}

QString TfrmVersoes::textoData(const QDateTime& data) {
    // An invalid date leaves the cell empty.
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

QString TfrmVersoes::textoTamanho(qint64 bytes) {
    // Rounds up to whole kilobytes with Brazilian grouping: 1 byte gives 1 KB, 1025 gives 2, 0
    // gives 0, 1536000 gives "1.500 KB".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString((bytes + 1023) / 1024) +
           QStringLiteral(" KB");
}

void TfrmVersoes::preenche() {
    // The first kept build in list order, across all programs.
    QTreeWidgetItem* primeiroBackup = nullptr;
    for (int i = 0; i < versoes.size(); ++i) {
        const VersoesDoPrograma& v = versoes[i];
        auto* programa = new QTreeWidgetItem(tvVersoes);
        programa->setText(0, v.programa.modulo + (v.instalado ? QStringLiteral(" (instalado)")
                                                              : QStringLiteral(" (ausente)")));
        programa->setText(1, v.versao);
        programa->setText(2, textoData(v.data));
        // An absent program gets no size.
        if (v.instalado)
            programa->setText(3, textoTamanho(v.tamanho));
        programa->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        QFont negrito = programa->font(0);
        negrito.setBold(true);
        for (int c = 0; c < 4; ++c)
            programa->setFont(c, negrito);
        programa->setData(0, kPrograma, i);
        programa->setData(0, kBackup, -1);
        // The placeholder carries -1 as its build, so escolha returns nothing for it.
        if (v.backups.isEmpty()) {
            auto* nenhum = new QTreeWidgetItem(programa);
            nenhum->setText(0, QStringLiteral("    nenhum backup guardado"));
            nenhum->setData(0, kPrograma, i);
            nenhum->setData(0, kBackup, -1);
        }
        for (int b = 0; b < v.backups.size(); ++b) {
            const VersaoGuardada& g = v.backups[b];
            auto* item = new QTreeWidgetItem(programa);
            item->setText(0, QStringLiteral("    ") + g.nome);
            item->setText(1, g.versao.isEmpty() ? QStringLiteral("sem versão") : g.versao);
            item->setText(2, textoData(g.data));
            item->setText(3, textoTamanho(g.tamanho));
            item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            item->setData(0, kPrograma, i);
            item->setData(0, kBackup, b);
            if (!primeiroBackup)
                primeiroBackup = item;
        }
    }
    // Users cannot collapse or expand lines, so every child is shown from the start.
    tvVersoes->expandAll();
    // With no kept build anywhere the cursor lands on the first program line and Restaurar stays
    // disabled.
    if (primeiroBackup)
        tvVersoes->setCurrentItem(primeiroBackup);
    else if (tvVersoes->topLevelItemCount() > 0)
        tvVersoes->setCurrentItem(tvVersoes->topLevelItem(0));
    atualizaComandos();
}

std::optional<TfrmVersoes::Escolha> TfrmVersoes::escolha() const {
    const QTreeWidgetItem* item = tvVersoes->currentItem();
    if (!item)
        return std::nullopt;
    const int programa = item->data(0, kPrograma).toInt();
    const int backup = item->data(0, kBackup).toInt();
    // Rejects program lines and placeholders (-1) and any index outside versoes.
    if (programa < 0 || programa >= versoes.size() || backup < 0 ||
        backup >= versoes[programa].backups.size())
        return std::nullopt;
    // Returns the program and build by value, so the result stays valid after the dialog is freed.
    return Escolha{versoes[programa].programa, versoes[programa].backups[backup]};
}

void TfrmVersoes::atualizaComandos() {
    b_Restaurar->setEnabled(escolha().has_value());
}

void TfrmVersoes::b_RestaurarClick() {
    // itemActivated reaches here on any line; only a kept build accepts.
    if (escolha())
        accept();
}

// Rejecting closes the dialog with no choice for the caller to act on.
void TfrmVersoes::b_FecharClick() {
    reject();
}

} // namespace tavik::novarel::janelas
