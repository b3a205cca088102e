#pragma once

#include "banco/conexao.h"
#include "banco/consulta.h"

#include <QObject>

namespace tavik {

// The local Firebird database: its connection and the two queries that
// every routine of the foundation runs its statements on.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* owner = nullptr);

    // Host, database, user, password and protocol are set by ConectaBanco;
    // the port stays the driver's default.
    Conexao SqlConecta;
    // For statements that return rows.
    Consulta QPesquisa;
    // For inserts and updates.
    Consulta QSql;
};

} // namespace tavik
