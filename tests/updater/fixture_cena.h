#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace tavik::teste {

// A scene outside the test fixtures (the screenshot, the benchmark): the
// suite's and the vendor's tables emptied, the store, user and terminal
// "CAIXA01" registered, the schema dates set (a null QVariant: no value).
void preparaCena(QSqlDatabase& fb, QSqlDatabase& my, const QVariant& schemaOnline,
                 const QVariant& schemaLocal);

// Publishes many modules at once (one statement per batch).
struct ModuloPublicado {
    QString nome;
    QString diretorio;
    QString versao;
    QVariant dataHora;
};
void publicaModulos(QSqlDatabase& my, const QList<ModuloPublicado>& modulos);

} // namespace tavik::teste
