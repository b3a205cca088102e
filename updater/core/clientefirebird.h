#pragma once

#include <QString>

namespace tavik::novarel {

// The Firebird client library travels inside Novarel and is written as
// "gds32.dll" into the working folder when that file is missing there; an
// existing file is never replaced, whatever its version. `origem` names the
// embedded copy (a resource path such as ":/DLL/GDS32"). Answers false, with
// the reason in `erro`, when the file was missing and could not be written.
bool garanteClienteFirebird(const QString& pasta, const QString& origem, QString* erro);

} // namespace tavik::novarel
