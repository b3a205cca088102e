#pragma once

#include "arquivos.h"
#include "core/estadonovarel.h"
#include "support/ambiente.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavik::teste {

// Novarel's start-up state against the sandbox: the terminal loaded, the
// vendor's catalogue and the local schema date empty, Novarel's executable
// at \Apps\Novarel.exe on the throwaway drive.
class BuscaNosServidores : public AmbienteServidores {
protected:
    void SetUp() override;
    void TearDown() override;

    static QVariant nulo() { return QVariant(QMetaType::fromType<QDateTime>()); }
    static QVariant nuloTexto() { return QVariant(QMetaType::fromType<QString>()); }

    // The published schema date (a row of SIDB_VERSAOMETADATA).
    void publicaSchema(const QVariant& dataHora);
    // The local schema date (SI_REGISTRO.SI_VERSAODB).
    void schemaLocal(const QVariant& dataHora);
    // A row of MV_MODULOVERSAO.
    void publicaModulo(const QString& nome, const QString& diretorio, const QVariant& versao,
                       const QVariant& dataHora);

    // The stored rows' module names, in order.
    QStringList modulos() const;

    const QString exe = QStringLiteral("\\Apps\\Novarel.exe");
    std::unique_ptr<novarel::EstadoNovarel> estado;
};

} // namespace tavik::teste
