#pragma once

#include "banco/conexao.h"
#include "banco/consulta.h"

#include <QObject>

namespace tavik {

// The online connections: the vendor registry, the customer's cloud
// database and the local database through the multi-database layer.
// ConectaOnline opens them for a piece of work, DesconectaOnline closes them.
class TDMon : public QObject {
    Q_OBJECT
public:
    explicit TDMon(QObject* owner = nullptr);

    // The vendor registry (MySQL, database and user "tavik"). Its host, port
    // and password are deployment values of the vendor, read from the
    // installation's settings; it connects when a query needs it.
    Conexao ConectaTAVIK;
    Consulta QPesquisaTAVIK;
    Consulta QSqlTAVIK;
    // Set up by ConectaOnline from the customer's contract; never implicit.
    Conexao ConectaOn;
    Conexao Conecta;

    // Reads the registry's host, port and password from the settings.
    void configuraRegistro();
};

} // namespace tavik
