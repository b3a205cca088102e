#pragma once

namespace tavik::ui {

// Routes the dialog seam to real message boxes: the plain message, the
// information dialog with OK and the Yes/No confirmation, in the fonts the
// suite uses.
void instalaCaixasDeMensagem();

// Qt's own texts in the windows (a message box's "Show Details...", the
// standard buttons) in Portuguese: Qt's translation, from a folder
// "translations" beside the program (a Windows installation carries it
// there) or else from Qt's own translations folder. False when none was
// found; the texts then stay in English.
bool instalaTraducaoDoQt();

} // namespace tavik::ui
