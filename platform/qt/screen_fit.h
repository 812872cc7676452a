#pragma once
// Windows fit the screen they open on: a dialog laid out larger than the screen's free area
// is made as large as that area and shows its contents in a scroll area, so that every
// field and button can still be reached.
class QWidget;

namespace vx {

// Fits `window` (a top-level widget about to be shown) to its screen.
void Screen_Fit(QWidget* window);
// Fits every dialog of the program as it is shown; installed once at start-up.
void Screen_Fit_Dialogs();

}  // namespace vx
