#pragma once

namespace tavik::ui {

// Routes the dialog seam to real message boxes: the plain message, the
// information dialog with OK and the Yes/No confirmation, in the fonts the
// suite uses.
void instalaCaixasDeMensagem();

} // namespace tavik::ui
