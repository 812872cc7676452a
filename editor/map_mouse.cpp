// The map picture's mouse handlers: each records what the editor keeps of the event and
// hands the work to the current mode.
#include <QLabel>

#include "core/numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_alt_points.h"
#include "map/readout.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"

namespace vx {

// Does nothing until a map is shown. The raw button, shift and view position are stored first, so
// image mode, which returns before the clamping below, sees the press unclamped.
void Frm::Pic_MouseDown(int button, int shift, double x, double y) {
  if (St.Map_Displayed == 0) return;
  St.Click_Button = static_cast<int16_t>(button);
  St.Click_Shift = static_cast<int16_t>(shift);
  St.Click_View_X = x;
  St.Click_View_Y = y;
  if (St.Mode_Images == 1) {
    Image_Press();
    return;
  }
  // The press is brought onto the grid area.
  double wx = 0, ny = 0, ex = 0, sy = 0;
  // The grid's north-west and south-east corners, taken into view coordinates, bound the press: a
  // press left of the grid takes the grid's west edge, and Click_Img_X/Y are computed from the
  // clamped point.
  Img_To_Screen(St.Grid_West_X, St.Grid_North_Y, wx, ny);
  Img_To_Screen(St.Grid_East_X, St.Grid_South_Y, ex, sy);
  if (St.Click_View_X < wx) St.Click_View_X = wx;
  if (St.Click_View_X > ex) St.Click_View_X = ex;
  if (St.Click_View_Y < ny) St.Click_View_Y = ny;
  if (St.Click_View_Y > sy) St.Click_View_Y = sy;
  Screen_To_Img(St.Click_View_X, St.Click_View_Y, St.Click_Img_X, St.Click_Img_Y);

  if (St.Mode_Objects == 1) {
    Object_Press(button);
  } else if (St.Mode_Lod_Areas == 1) {
    // Area mode keeps the press as it came.
    St.Click_Button = static_cast<int16_t>(button);
    // Only the view fields go back to the raw press; Click_Img_X/Y keep the clamped values
    // computed above.
    St.Click_Shift = static_cast<int16_t>(shift);
    St.Click_View_X = x;
    St.Click_View_Y = y;
  } else if (St.Mode_Lod8_Cells == 1 || St.Mode_Excl == 1 || St.Mode_LC == 1 || St.Mode_WC == 1) {
    // These modes work by double-click.
  } else if (St.Mode_Alt_Points == 1) {
    Alt_Point_Press();
  }
}

// Every release goes to Image_Release, without the map and mode checks the other handlers make.
void Frm::Pic_MouseUp(int, int, double x, double y) { Image_Release(x, y); }

// Clamps the cursor to the picture (0 to Scale_Width()-1, so 799 for a width of 800), then to the
// grid, and stores the rounded image point in Click_Map_X/Y. It returns true only when no grid
// bound moved the point; the picture clamp never sets outside.
bool Frm::Mouse_Position_Keep(double x, double y) {
  St.Mouse_View_X = x < 0 ? 0 : x;
  St.Mouse_View_Y = y < 0 ? 0 : y;
  const float w1 = static_cast<float>(Pic->Scale_Width() - 1), h1 = static_cast<float>(Pic->Scale_Height() - 1);
  if (static_cast<float>(St.Mouse_View_X) > w1) St.Mouse_View_X = w1;
  if (static_cast<float>(St.Mouse_View_Y) > h1) St.Mouse_View_Y = h1;
  double wx = 0, ny = 0, ex = 0, sy = 0;
  Img_To_Screen(St.Grid_West_X, St.Grid_North_Y, wx, ny);
  Img_To_Screen(St.Grid_East_X, St.Grid_South_Y, ex, sy);
  bool outside = false;
  if (St.Mouse_View_X < wx) St.Mouse_View_X = wx, outside = true;
  if (St.Mouse_View_X > ex) St.Mouse_View_X = ex, outside = true;
  if (St.Mouse_View_Y < ny) St.Mouse_View_Y = ny, outside = true;
  if (St.Mouse_View_Y > sy) St.Mouse_View_Y = sy, outside = true;
  double mx = 0, my = 0;
  Screen_To_Img(St.Mouse_View_X, St.Mouse_View_Y, mx, my);
  St.Click_Map_X = Round_Sym(mx);
  St.Click_Map_Y = Round_Sym(my);
  return !outside;
}

// The labels take the texts in this order. The loop runs over t.size(), so Readout_Texts must not
// hold more than these seven. Outside the grid, a default Readout_Texts is shown.
void Frm::Readout_Show(bool inside) {
  Readout_Texts t;
  if (inside) t = Readout_Of(St.Click_Map_X, St.Click_Map_Y);
  QLabel* labels[] = {L_MouseBmp, LLat, LLon, LLatDec, LLonDec, L_NumCell_Area, L_CustomBmp};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const QString text = To_Q(t[i]);
    // An unchanged caption is not set again: a move costs a few property changes.
    if (labels[i]->text() != text) labels[i]->setText(text);
  }
}

void Frm::Pic_MouseMove(int, int, double x, double y) {
  if (St.Map_Displayed == 0) return;
  // With the tooltip on, a move leaves the stored position and the readout as they were.
  if (St.Mode_Alt_Points == 1 && St.Alt_Tooltip_On == 1) return;
  const bool inside = Mouse_Position_Keep(x, y);
  Readout_Show(inside);
  if (St.Mode_Images == 1) {
    Image_Move();
  } else if (St.Mode_Objects == 1) {
    // Object mode overwrites the clamped view position with the raw one; only the band following
    // waits for a point inside the grid.
    St.Mouse_View_X = x;
    St.Mouse_View_Y = y;
    if (inside) Object_Bands_Follow();
  } else if (St.Mode_Alt_Points == 1) {
    if (St.Alt_Tooltip_On != 1) Alt_Label_Update();
  }
}

void Frm::Pic_DblClick() {
  if (St.Map_Displayed == 0) return;
  // The first mode that is set wins; only the exclusion cells pass false.
  if (St.Mode_Images == 1)
    Image_DblClick();
  else if (St.Mode_Excl == 1)
    Cell_DblClick("Frm_Excl", St.Excl_Result, false);
  else if (St.Mode_Lod_Areas == 1)
    Cell_DblClick("Frm_LOD", St.Lod_Result, true);
  else if (St.Mode_Lod8_Cells == 1)
    Cell_DblClick("Frm_LOD8", St.Lod_Result, true);
  else if (St.Mode_LC == 1)
    Cell_DblClick("Frm_LC", St.LC_Result, true);
  else if (St.Mode_WC == 1)
    Cell_DblClick("Frm_WC", St.WC_Result, true);
  else if (St.Mode_Objects == 1)
    Object_DblClick();
}

}  // namespace vx
