/*
 * Builds the online connections: the MySQL registry with its two queries, and two InterBase
 * connections that are never implicit.
 */
#include "datamoduleon.h"

#include "segredos.h"

namespace tavik {

TDMon::TDMon(QObject* owner)
    : QObject(owner), ConectaTAVIK(QStringLiteral("ConectaTAVIK"), QStringLiteral("MySQL")),
      QPesquisaTAVIK(ConectaTAVIK), QSqlTAVIK(ConectaTAVIK),
      ConectaOn(QStringLiteral("ConectaOn"), QStringLiteral("InterBase")),
      Conecta(QStringLiteral("Conecta"), QStringLiteral("InterBase")) {
    ConectaTAVIK.database = QStringLiteral("tavik");
    ConectaTAVIK.usuario = QStringLiteral("tavik");
    // configuraRegistro, called at the end of the constructor, overwrites this port with the value
    // from the settings.
    ConectaTAVIK.porta = 3306;
    ConectaOn.implicita = false;
    Conecta.implicita = false;
    configuraRegistro();
}

// Replaces only host, port and password; database and user keep what the constructor set.
void TDMon::configuraRegistro() {
    const RegistroOnline registro = leRegistroOnline();
    ConectaTAVIK.host = registro.host;
    ConectaTAVIK.porta = registro.porta;
    ConectaTAVIK.senha = registro.senha;
}

} // namespace tavik
