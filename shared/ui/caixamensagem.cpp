/*
 * Builds the suite's message boxes, hands them to the dialogos seam as its presenter, and loads
 * Qt's Portuguese translation for Qt's own texts.
 */
#include "caixamensagem.h"

#include "dialogos.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace tavik::ui {

namespace {

// A confirmation answers mrYes only when Sim was clicked, so closing the box any other way counts
// as mrNo; every other kind shows a single OK button and always answers mrOk.
int mostraCaixa(dialogos::Tipo tipo, const QString& texto, const QString& detalhes) {
    QMessageBox caixa;
    caixa.setWindowTitle(QApplication::applicationDisplayName());
    caixa.setText(texto);
    if (!detalhes.isEmpty())
        caixa.setDetailedText(detalhes);
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPixelSize(11);
    caixa.setFont(fonte);
    switch (tipo) {
    case dialogos::Tipo::Confirmacao: {
        caixa.setIcon(QMessageBox::Question);
        QPushButton* sim = caixa.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        caixa.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        caixa.setDefaultButton(sim);
        caixa.exec();
        return caixa.clickedButton() == sim ? dialogos::mrYes : dialogos::mrNo;
    }
    case dialogos::Tipo::Informacao:
        caixa.setIcon(QMessageBox::Information);
        break;
    case dialogos::Tipo::Erro:
        caixa.setIcon(QMessageBox::Critical);
        break;
    case dialogos::Tipo::Simples:
        break;
    }
    caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    caixa.exec();
    return dialogos::mrOk;
}

} // namespace

void instalaCaixasDeMensagem() {
    dialogos::defineApresentador(mostraCaixa);
}

bool instalaTraducaoDoQt() {
    // The translator's parent is the application, so once installed it lives as long as the
    // application; the folder beside the program is tried first, the first successful load wins,
    // and when none loads the translator is deleted and false is returned.
    auto* traducao = new QTranslator(QCoreApplication::instance());
    const QStringList pastas = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& pasta : pastas) {
        if (traducao->load(QStringLiteral("qtbase_pt_BR"), pasta))
            return QCoreApplication::installTranslator(traducao);
    }
    delete traducao;
    return false;
}

} // namespace tavik::ui
