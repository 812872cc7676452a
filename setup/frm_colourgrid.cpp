/*
 * Shows each of the seven greys as a swatch-only radio button and, on opening, checks the option
 * already stored. A user click stores the option and its colour in the shared state and closes the
 * dialog. The registered opener builds a new modal dialog each time.
 */
#include "setup/frm_colourgrid.h"

#include <QApplication>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/state.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {
namespace {

// Brightness per option, from index 0 (lightest) to 6 (darkest). Both the swatches and
// Option_Colour read this table.
constexpr int Grey_Levels[7] = {0xFF, 0xE0, 0xC0, 0xA0, 0x80, 0x40, 0x00};

}  // namespace

int32_t Frm_ColourGrid::Option_Colour(int index) {
  // Out-of-range indices are clamped, so 9 gives option 6. The same grey goes into all three
  // bytes, so byte order does not matter: option 4 gives 0x808080.
  const int g = Grey_Levels[std::clamp(index, 0, 6)];
  return (g << 16) | (g << 8) | g;
}

Frm_ColourGrid::Frm_ColourGrid(QWidget* anchor, QWidget* parent) : QDialog(parent), anchor_(anchor) {
  setObjectName("Frm_ColourGrid");
  auto* v = new QVBoxLayout(this);
  v->setSpacing(2);
  for (int i = 0; i < 7; ++i) {
    auto* o = new QRadioButton(this);
    o->setObjectName("Opt_ColourGrid");
    QPixmap swatch(90, 16);
    const int g = Grey_Levels[i];
    swatch.fill(QColor(g, g, g));
    o->setIcon(QIcon(swatch));
    o->setIconSize(swatch.size());
    Opt_ColourGrid[static_cast<std::size_t>(i)] = o;
    v->addWidget(o);
    connect(o, &QRadioButton::clicked, this, [this, i] { Opt_ColourGrid_Click(i); });
  }
  Form_Load();
}

void Frm_ColourGrid::Form_Load() {
  setWindowTitle(Tr("Couleur de la grille", "Grid colour"));
  // Under the button in screen coordinates, so the dialog follows the main window.
  if (anchor_) move(anchor_->mapToGlobal(QPoint(0, anchor_->height() + 10)));
  const int current = std::clamp<int>(St.Grid_Colour_Option, 0, 6);
  Opt_ColourGrid[static_cast<std::size_t>(current)]->setChecked(true);
  Opt_ColourGrid_Click(current);  // selecting from code runs the handler; the guard stops it
  // The guard is cleared only after the load-time call, so from here on each user click stores its
  // choice and closes.
  St.Grid_Colour_Guard = 0;
}

void Frm_ColourGrid::Opt_ColourGrid_Click(int index) {
  if (St.Grid_Colour_Guard == 1) return;
  St.Grid_Colour_Option = static_cast<int16_t>(index);
  St.Grid_Colour = Option_Colour(index);
  accept();
}

void Register_Frm_ColourGrid(std::function<QWidget*()> anchor) {
  Register_Dialog("Frm_ColourGrid", [anchor] {
    // anchor() is called at each opening, so the dialog goes under the button as it is placed at
    // that moment.
    Frm_ColourGrid dlg(anchor ? anchor() : nullptr, QApplication::activeWindow());
    dlg.exec();
  });
}

}  // namespace vx
