#include "map/view.h"

#include <cmath>

#include "core/numbers.h"
#include "core/state.h"

namespace vx {

void Screen_To_Img(const double& sx, const double& sy, double& x, double& y) {
  const double z = St.Zoom;
  x = ((St.Map_Width * z) / 2 + sx - St.View_Centre_X - St.Scroll_X * z) / z;
  y = ((St.Map_Height * z) / 2 + sy - St.View_Centre_Y - St.Scroll_Y * z) / z;
}

void Img_To_Screen(const double& x, const double& y, double& sx, double& sy) {
  double x0 = 0, y0 = 0;
  Screen_To_Img(0.0, 0.0, x0, y0);
  sx = (x - x0) * St.Zoom;
  sy = (y - y0) * St.Zoom;
}

int32_t Scroll_Bar_Value(double scroll, double span, int32_t max) {
  if (max <= 0) return 0;
  if (!(span > 0)) return max / 2;
  double v = max / 2.0 - scroll * max / span;
  // Compare before rounding: a far-away vertex gives values beyond any integer.
  if (!(v > 0)) return 0;
  if (v > max) return max;
  return Round_Sym(v);
}

double Scroll_Of_Bar_Value(int32_t value, int32_t max, double span) {
  return (max / 2.0 - value) * span / max;
}

void Scroll_Spans_Set(double pic_width, double pic_height) {
  // The view centre may travel from half a view inside one edge of the map to half a view
  // inside the other: twice the offset from the map's centre to either end.
  auto span = [](double map_side, double pic_side, double grid_span) {
    if (map_side > 0 && St.Zoom > 0) return std::fabs(map_side - pic_side / St.Zoom);
    // No map (nothing to follow): the grid, as the bars have always done.
    return grid_span > 0 ? 2 * grid_span : 2.0 * map_side;
  };
  St.Scroll_Span_X = span(St.Map_Width, pic_width, St.Grid_East_X - St.Grid_West_X);
  St.Scroll_Span_Y = span(St.Map_Height, pic_height, St.Grid_South_Y - St.Grid_North_Y);
}

void View_Reset_State(double pic_width, double pic_height, int32_t h_max, int32_t v_max, int32_t& h_value,
                      int32_t& v_value) {
  St.View_Centre_Y = pic_height / 2;
  St.View_Centre_X = pic_width / 2;
  St.Map_Half_Height = St.Map_Height / 2.0;
  St.Map_Half_Width = St.Map_Width / 2.0;
  St.Scroll_Y = St.Map_Half_Height - St.View_Centre_Y;
  St.Scroll_X = St.Map_Half_Width - St.View_Centre_X;
  Scroll_Spans_Set(pic_width, pic_height);
  v_value = Scroll_Bar_Value(St.Scroll_Y, St.Scroll_Span_Y, v_max);
  h_value = Scroll_Bar_Value(St.Scroll_X, St.Scroll_Span_X, h_max);
}

void View_Centre_State(int32_t p, int32_t h_max, int32_t v_max, int32_t& h_value, int32_t& v_value) {
  St.Scroll_Y = St.Map_Half_Height - St.Points[p].Y;
  St.Scroll_X = St.Map_Half_Width - St.Points[p].X;
  v_value = Scroll_Bar_Value(St.Scroll_Y, St.Scroll_Span_Y, v_max);
  h_value = Scroll_Bar_Value(St.Scroll_X, St.Scroll_Span_X, h_max);
}

bool Zoom_In_Step(double& zoom) {
  if (std::fabs(zoom - 1) < 0.01) zoom = 1.0;
  if (!(zoom <= Zoom_Max_Before_Step)) return false;
  zoom *= Zoom_Step;
  return true;
}

bool Zoom_Out_Step(double& zoom) {
  if (std::fabs(zoom - 1) < 0.01) zoom = 1.0;
  if (zoom / Zoom_Step < Zoom_Min) return false;
  zoom /= Zoom_Step;
  return true;
}

}  // namespace vx
