#pragma once

#include <QString>

namespace tavik::novarel {

// The version shown in the main window's caption. A Windows executable
// carries it in its version resource (empty when it has none); an
// executable of another format cannot, and the build's own version stands
// in for it.
QString versaoDoPrograma(const QString& caminhoExecutavel, const QString& versaoDaCompilacao);

} // namespace tavik::novarel
