/*
 * A small modal box asks for the altitude of the re-mesh point St.Alt_Point_Index and sits beside
 * the point clicked on the map view. Form_Load places it with Placement and shows the point's
 * altitude, or the last value entered for a point not yet in use. Enter runs Alt_Validate, which
 * stores a value inside the range into the point, marks it in use and closes the box. Escape
 * cancels.
 */
#include "dialogs/frm_ptgrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "map/view.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {

Frm_PtGrid::Frm_PtGrid(QWidget* map_view, QWidget* parent) : QDialog(parent), map_view_(map_view) {
  setObjectName("Frm_PtGrid");
  setWindowTitle("Altitude ");
  Label1 = Label(this, "Label1", "Altitude :");
  Alt = Edit(this, "Alt");
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(4, 4, 4, 4);
  h->addWidget(Label1);
  h->addWidget(Alt);
  // A very small box beside the clicked point, in the main window's small dialog font.
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  // The size is fixed, so Placement gets the same width and height at every opening.
  setFixedSize(Client_Width, Client_Height);
  Form_Load();
}

QPoint Frm_PtGrid::Placement(int w, int h, int view_w, int view_h, double mx, double my) {
  // If the box would pass the view's right or bottom edge, it goes to the left of or above the
  // click. For example, with a 131 x 33 box, an 800 x 600 view and a click at (700, 100): 799 <
  // 135 + 700 + 5, so left = 700 - 135 - 5 = 560; 599 is not < 37 + 100 + 5, so top = 105.
  const double left = (view_w - 1 < (w + 4) + mx + 5) ? mx - (w + 4) - 5 : mx + 5;
  const double top = (view_h - 1 < (h + 4) + my + 5) ? my - (h + 4) - 5 : my + 5;
  return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))};
}

void Frm_PtGrid::Form_Load() {
  if (map_view_) {
    // Beside the click in screen coordinates, wherever the main window is.
    const QPoint p = Placement(width(), height(), map_view_->width(), map_view_->height(), St.Mouse_View_X,
                               St.Mouse_View_Y);
    move(map_view_->mapToGlobal(p));
  }
  const int32_t i = St.Alt_Point_Index;
  // A point counts as existing only if its index is between 1 and Alt_Point_Count and it is marked
  // in use.
  const bool existing = i >= 1 && i <= St.Alt_Point_Count && St.Alt_Points[i].In_Use != 0;
  Alt->setText(To_Q(Trim_Var(existing ? St.Alt_Points[i].Alt : St.Last_Alt_Value)));
  Alt->selectAll();
}

void Frm_PtGrid::Alt_KeyDown(int key_code) {
  if (key_code == 13) Alt_Validate();
  if (key_code == 27) reject();
}

bool Frm_PtGrid::Alt_Validate() {
  const std::string text = Trim(From_Q(Alt->text()));
  Alt->setText(To_Q(text));
  const std::optional<double> v = Str_To_Dbl(text);
  const int32_t i = St.Alt_Point_Index;
  // The bounds are exclusive, so -999 and 30000 are both refused. An index outside
  // 1..Alt_Point_Count is refused with the same message.
  if (!v || !(*v > -999 && *v < 30000) || i < 1 || i > St.Alt_Point_Count) {
    Number_Refused(Tr("plus de -999 et moins de 30000", "more than -999 and less than 30000"));
    // The message box took the keyboard: give it back to the box, text selected.
    activateWindow();
    Alt->setFocus(Qt::OtherFocusReason);
    Alt->selectAll();
    return false;
  }
  T_Alt_Point& p = St.Alt_Points[i];
  p.Alt = static_cast<float>(*v);
  // A new point takes its image position from the clicked screen position. A point already in use
  // keeps its position and only gets a new altitude.
  if (p.In_Use == 0) Screen_To_Img(St.Mouse_View_X, St.Mouse_View_Y, p.X, p.Y);
  p.In_Use = 1;
  St.PtGrid_Result = 0;
  // The next new point opens with this altitude.
  St.Last_Alt_Value = p.Alt;
  accept();
  return true;
}

void Frm_PtGrid::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Both Return and the keypad Enter validate, and Escape cancels; QDialog's own default-button
    // handling is skipped for these keys.
    Alt_KeyDown(13);
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    Alt_KeyDown(27);
    return;
  }
  QDialog::keyPressEvent(e);
}

void Register_Frm_PtGrid(std::function<QWidget*()> map_view) {
  Register_Dialog("Frm_PtGrid", [map_view] {
    // The box lives on the stack for one modal run, so each opening builds it anew and runs
    // Form_Load again.
    Frm_PtGrid dlg(map_view ? map_view() : nullptr, QApplication::activeWindow());
    dlg.exec();
  });
}

}  // namespace vx
