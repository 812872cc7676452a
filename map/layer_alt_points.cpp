/*
 * Draws the re-mesh altitude points as red crosses and moves the read-out label that follows the
 * mouse. Points are numbered from 1 in St.Alt_Points. Every walk stops at the smaller of
 * Alt_Point_Count and the allocated size, and skips entries whose In_Use is 0. Alt_Label_Update
 * turns the kept mouse position into map coordinates, finds the point there with Alt_Point_At and
 * leaves its index in St.Alt_Point_Index.
 */
#include "map/layer_alt_points.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "map/map_surface.h"
#include "map/view.h"

namespace vx {

namespace {

// The cross of a point: 3 pixels each way, red.
void Cross_Add(Segment_Run& run, int32_t index) {
  // Index 0, or one beyond the allocation, draws nothing.
  if (index < 1 || index > St.Alt_Points.Allocated()) return;
  double sx = 0, sy = 0;
  Img_To_Screen(St.Alt_Points[index].X, St.Alt_Points[index].Y, sx, sy);
  const int32_t px = View_Px(sx), py = View_Px(sy);
  // Each arm runs from px-3 to px+3, so a cross is 7 pixels wide and 7 high.
  run.Add({px - 3, py}, {px + 3, py}, Colour_Red, Draw_Style_Solid);
  run.Add({px, py - 3}, {px, py + 3}, Colour_Red, Draw_Style_Solid);
}

}  // namespace

void Alt_Points_Draw() {
  Map_Surface& s = Surface();
  if (St.Alt_Point_Count == 0) {
    s.Set_Focus();
    return;
  }
  const int32_t last = std::min(St.Alt_Point_Count, St.Alt_Points.Allocated());
  {
    // The run lives in its own block so that it ends before the surface is refreshed.
    Segment_Run run(s.Pic());
    for (int32_t i = 1; i <= last; ++i)
      if (St.Alt_Points[i].In_Use != 0) Cross_Add(run, i);
  }
  s.Refresh();
  s.Set_Focus();
}

void Alt_Point_Draw(int32_t index) {
  Segment_Run run(Surface().Pic());
  Cross_Add(run, index);
}

int32_t Alt_Point_At(double mx, double my) {
  // Positions outside the map are rejected first: with Map_Width 1000, mx is accepted only from -2
  // to 1001.
  if (!(mx >= -2 && mx <= St.Map_Width + 1 && my >= -2 && my <= St.Map_Height + 1)) return 0;
  const int32_t last = std::min(St.Alt_Point_Count, St.Alt_Points.Allocated());
  for (int32_t i = 1; i <= last; ++i) {
    const T_Alt_Point& p = St.Alt_Points[i];
    if (p.In_Use == 0) continue;
    if (View_Px(p.Y - 2) <= my && my <= View_Px(p.Y + 2) && View_Px(p.X - 2) <= mx && mx <= View_Px(p.X + 2))
      return i;
  }
  return 0;
}

void Alt_Label_Update() {
  Map_Surface& s = Surface();
  Label_Ctl& label = s.LPtGrid();
  const double mx0 = St.Mouse_View_X, my0 = St.Mouse_View_Y;
  const double w = label.Width(), h = label.Height();
  // Beside the pointer, on its other side near the picture's right and bottom edges.
  label.Set_Left(s.Scale_Width() - 1 < w + mx0 + 5 ? mx0 - w - 5 : mx0 + 5);
  label.Set_Top(s.Scale_Height() - 1 < h + my0 + 5 ? my0 - h - 5 : my0 + 5);
  double mx = 0, my = 0;
  Screen_To_Img(mx0, my0, mx, my);
  St.Alt_Point_Index = St.Alt_Point_Count != 0 ? Alt_Point_At(mx, my) : 0;
  if (St.Alt_Point_Index != 0) {
    label.Set_Text("Altitude= " + Trim_Var(St.Alt_Points[St.Alt_Point_Index].Alt));
    label.Set_Back_Color(Colour_Label_On_Point);
    label.Set_Visible(true);
    return;
  }
  label.Set_Back_Color(Colour_Label_Elsewhere);
  label.Set_Text("");
  label.Set_Visible(St.Show_Alt_Label != 0);
}

}  // namespace vx
