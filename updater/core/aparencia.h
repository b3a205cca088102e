#pragma once

#include <QString>

namespace tavik::novarel {

// Rows 2, 4, 6… of the grid take the button-face background.
inline bool linhaListrada(int recNo) {
    return recNo % 2 == 0;
}

// The updater itself listed as a module is drawn in the warning colour.
inline bool moduloEmDestaque(const QString& modulo) {
    return modulo == QLatin1String("Novarel");
}

} // namespace tavik::novarel
