/*
 * Builds the local database module; both queries run on the one SqlConecta connection.
 */
#include "datamodule.h"

namespace tavik {

TDM::TDM(QObject* owner)
    : QObject(owner), SqlConecta(QStringLiteral("SqlConecta"), QStringLiteral("firebird-2.1")),
      QPesquisa(SqlConecta), QSql(SqlConecta) {}

} // namespace tavik
