/*
 * Finds which LOD13 grid lines fall in the view and draws the grid, the hatched cell layers and
 * the finer mesh sub-grid. Grid_View_Window turns the grid's extent in degrees and map pixels into
 * cell sizes on screen. It writes the first and last visible row and column, with their positions,
 * into St; the drawing routines read those, and a first row or column of 0 means the grid is not
 * shown. Cell layers put their records into a Cell_Key_Index, which is searched by packed row key
 * and then by column key. Marked_Cells_Walk matches the visible cells against that index.
 */
#include "map/layer_grid.h"

#include <cmath>

#include "core/grid.h"
#include "core/numbers.h"
#include "core/utils.h"
#include "map/view.h"

namespace vx {

namespace {

// The world holds 16384 LOD13 rows and 24576 columns; a count beyond that is no grid.
constexpr double Max_Grid_Lines = 1 << 16;

// Number of whole LOD13 cells over a span of degrees, as the grid counts them.
int32_t Cells_Over(double span_degrees, double cell) {
  // The 0.1 absorbs rounding below a whole count: a quotient of 3.9999 counts 4 cells, and 3.85
  // counts 3. A count outside 1 to 65536 gives 0.
  const double n = std::trunc(span_degrees / cell + 0.1);
  return n >= 1 && n <= Max_Grid_Lines ? static_cast<int32_t>(n) : 0;
}

// One axis of the visible window. lo_edge and hi_edge are the grid's first and last line
// on screen, cell the screen size of a cell, size the picture's size along the axis.
void Axis_Window(double lo_edge, double hi_edge, double cell, int32_t cells, int32_t size, int32_t& first,
                 double& first_pos, int32_t& last, double& last_pos) {
  if (lo_edge < 0) {
    // For a grid that starts left of the view: with lo_edge -25 and cell 10, k is -2, so first is
    // 3 and first_pos is 2*10-25 = -5.
    const double k = std::trunc(lo_edge / cell);
    // The grid ends before the view begins.
    if (-k > cells + 1.0) {
      first = 0;
      return;
    }
    first = static_cast<int32_t>(-k) + 1;
    first_pos = (first - 1) * cell + lo_edge;  // the last line at or before the view's edge
  } else {
    first = 1;
    first_pos = lo_edge;
  }
  // When the first line is already past the picture's far edge, nothing is visible.
  if (View_F32(first_pos) > static_cast<float>(size - 1)) {
    first = 0;
    return;
  }
  // This goes one line past the picture: with size 100, first_pos -5 and cell 10, l is 3+10+1 =
  // 14, at position 105.
  double l = first + std::trunc((size - first_pos) / cell) + 1;
  // When the grid's far edge is inside the picture, the grid's own closing line is the last one.
  if (hi_edge <= size - 1) l = cells + 1;
  // Never a line beyond the grid's last one.
  last = static_cast<int32_t>(std::min(l, cells + 1.0));
  last_pos = (last - first) * cell + first_pos;
  // A negative last position means the whole grid lies before the view.
  if (last_pos < 0) first = 0;
}

// LOD8 boundaries are drawn red and solid; the other lines are drawn dotted in the grid colour.
void Grid_Line(Segment_Run& run, Point32 a, Point32 b, bool lod8) {
  if (lod8)
    run.Add(a, b, Colour_Red, Draw_Style_Solid);
  else
    run.Add(a, b, St.Grid_Colour, Draw_Style_Dot);
}

enum class Cell_Layer { None, Lod_Areas, Lod8_Cells, Excl_Areas };

// Only one layer is hatched, chosen in this order of priority.
Cell_Layer Cell_Layer_Of_Mode() {
  if (St.Mode_Lod_Areas == 1 && St.Lod_Area_Count > 0) return Cell_Layer::Lod_Areas;
  if (St.Mode_Lod8_Cells == 1 && St.Lod8_Cell_Count > 0) return Cell_Layer::Lod8_Cells;
  if (St.Mode_Excl == 1 && St.Excl_Area_Count > 0) return Cell_Layer::Excl_Areas;
  return Cell_Layer::None;
}

void Cell_Layer_Draw(const Grid_Window& g, Cell_Layer layer) {
  // Both statics are reused between draws and refilled for the chosen layer on every call.
  static Cell_Key_Index index;
  // Each record's hatching colour, taken while the index reads its key: the records are
  // large, and reading them again in the cells' order would fetch them one by one.
  static std::vector<int32_t> colour_of;
  const bool lod8 = layer == Cell_Layer::Lod8_Cells;
  switch (layer) {
    case Cell_Layer::Lod_Areas: {
      const int32_t count = std::min(St.Lod_Area_Count, St.Lod_Areas.Allocated());
      // There is one slot per record plus slot 0, because records are numbered from 1; a negative
      // count leaves only slot 0.
      colour_of.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
      index.Build(count, [](int32_t i) {
        colour_of[static_cast<std::size_t>(i)] = Lod_Area_Colour(i);
        return St.Lod_Areas[i].Key;
      });
      break;
    }
    case Cell_Layer::Lod8_Cells: {
      const int32_t count = std::min(St.Lod8_Cell_Count, St.Lod8_Cells.Allocated());
      colour_of.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
      index.Build(count, [](int32_t i) {
        colour_of[static_cast<std::size_t>(i)] = Lod8_Cell_Colour(i);
        // LOD8 cells carry LOD13 parts of 0, and row_key and col_key zero those parts for this
        // layer, so the keys compare equal.
        return T_Cell_Key{St.Lod8_Cells[i].Col8, St.Lod8_Cells[i].Row8, 0, 0};
      });
      break;
    }
    case Cell_Layer::Excl_Areas: {
      const int32_t count = std::min(St.Excl_Area_Count, St.Excl_Areas.Allocated());
      colour_of.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, Colour_Grey);
      index.Build(count, [](int32_t i) { return St.Excl_Areas[i].Key; });
      break;
    }
    case Cell_Layer::None: return;
  }
  // The key of a drawn cell is that of the cell holding its centre; its row part comes from
  // the centre's y alone and its column part from its x alone.
  auto cell_of = [](double sx, double sy, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13) {
    double x = 0, y = 0;
    Screen_To_Img(sx, sy, x, y);
    int16_t u = 0, v = 0;
    Pixel_To_Cell_Pos_LOD8(x, y, col8, row8, col13, row13, u, v);
  };
  auto row_key = [&](const Visible_Cell& c) {
    int16_t col8 = 0, row8 = 0, col13 = 0, row13 = 0;
    cell_of((c.Left + c.Right) / 2.0, (c.Top + c.Bottom) / 2.0, col8, row8, col13, row13);
    return Cell_Axis_Key{row8, lod8 ? int16_t{0} : row13};
  };
  auto col_key = [&](const Visible_Cell& c) {
    int16_t col8 = 0, row8 = 0, col13 = 0, row13 = 0;
    cell_of((c.Left + c.Right) / 2.0, (c.Top + c.Bottom) / 2.0, col8, row8, col13, row13);
    return Cell_Axis_Key{col8, lod8 ? int16_t{0} : col13};
  };
  const int16_t n = Hatch_Count(g.Cw);
  Segment_Run run(Surface().Pic());
  Marked_Cells_Walk(g, index, row_key, col_key, [&](const Visible_Cell& c, int32_t rec) {
    const int32_t colour = colour_of[static_cast<std::size_t>(rec)];
    for (int16_t m = 1; m <= n; ++m) Hatch_Line(run, c, View_Px((g.Cw / (n + 1)) * m + c.Left), colour);
  });
}

// The sub-grid's lines along one axis, each position drawn once: all lines are black, so
// the picture is the same whatever the order, and a solid line covers a dotted one.
void Sub_Grid_Axis(int32_t cells, double cell, double first_pos, double step, int32_t k_max, int32_t size,
                   std::vector<uint8_t>& style_at) {
  // There is one byte per pixel along the axis: 0 means no line, 1 a dotted line, 2 a solid line.
  style_at.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
  for (int32_t i = 0; i < cells; ++i) {
    const int32_t top = View_Px(i * cell + first_pos);
    for (int32_t k = 0; k <= k_max; ++k) {
      // Sub-line k lies step*cell/255*k past its cell's line. With Mesh_Lod 4, step is 32 and
      // k_max is 7, so each cell gets eight lines, the last about 0.88 of a cell in.
      const int32_t at = View_Px(step * cell / 255 * k + top);
      if (at < 0 || at >= size) continue;
      uint8_t& s = style_at[static_cast<std::size_t>(at)];
      // The max lets a solid cell line win over a dotted sub-line that rounds to the same pixel.
      s = std::max<uint8_t>(s, k == 0 ? 2 : 1);
    }
  }
}

}  // namespace

Grid_Window Grid_View_Window(int32_t scale_width, int32_t scale_height) {
  Grid_Window g;
  g.Rows13 = Cells_Over(St.Grid_North_Lat - St.Grid_South_Lat, Lod13_Height);
  g.Cols13 = Cells_Over(St.Grid_East_Lon - St.Grid_West_Lon, Lod13_Width);
  if (g.Rows13 > 0) g.Ch = (St.Grid_South_Y - St.Grid_North_Y) * St.Zoom / g.Rows13;
  // For example, a grid 600 map pixels wide at zoom 0.5 over 30 columns gives a Cw of 10.
  if (g.Cols13 > 0) g.Cw = (St.Grid_East_X - St.Grid_West_X) * St.Zoom / g.Cols13;
  // A zero count, zero zoom, reversed edges or a NaN marks the grid as hidden, and the window's
  // other fields are left as they were.
  if (!(g.Ch > 0) || !(g.Cw > 0) || !std::isfinite(g.Ch) || !std::isfinite(g.Cw)) {
    St.Grid_First_Col = 0;
    St.Grid_First_Row = 0;
    return g;
  }
  double wx = 0, ny = 0, ex = 0, sy = 0;
  Img_To_Screen(St.Grid_West_X, St.Grid_North_Y, wx, ny);
  Img_To_Screen(St.Grid_East_X, St.Grid_South_Y, ex, sy);
  Axis_Window(wx, ex, g.Cw, g.Cols13, scale_width, St.Grid_First_Col, St.Grid_First_X, St.Grid_Last_Col,
              St.Grid_Last_X);
  Axis_Window(ny, sy, g.Ch, g.Rows13, scale_height, St.Grid_First_Row, St.Grid_First_Y, St.Grid_Last_Row,
              St.Grid_Last_Y);
  return g;
}

int16_t Hatch_Count(double cw) {
  // For example, a cw of 20 gives 2 hatches and a cw of 200 gives 6.
  if (cw < 11) return 1;
  if (cw < 31) return 2;
  if (cw < 81) return 3;
  if (cw < 150) return 4;
  return 6;
}

bool Lod8_Boundary(double degrees, double lod8_size) {
  const double q = degrees / lod8_size;
  // trunc rounds toward zero, so for negative degrees f is negative; only a fraction within 0.0001
  // of zero on the upper side counts.
  const double f = q - std::trunc(q);
  return -0.0001 < f && f < 0.0001;
}

void Grid_Lines_Draw(const Grid_Window& g) {
  // A first row or column of 0 means the grid is not shown, so nothing is drawn.
  if (St.Grid_First_Row == 0 || St.Grid_First_Col == 0) return;
  Segment_Run run(Surface().Pic());
  const int32_t left = View_Px(St.Grid_First_X), right = View_Px(St.Grid_Last_X);
  for (int32_t i = 0; i <= St.Grid_Last_Row - St.Grid_First_Row; ++i) {
    const int32_t y = View_Px(i * g.Ch + St.Grid_First_Y);
    // Line i lies i+First_Row-1 cells south of the grid's north edge.
    const double lat = St.Grid_North_Lat - (i + St.Grid_First_Row - 1) * Lod13_Height;
    Grid_Line(run, {left, y}, {right, y}, Lod8_Boundary(lat, Lod8_Height));
  }
  const int32_t top = View_Px(St.Grid_First_Y), bottom = View_Px(St.Grid_Last_Y);
  for (int32_t j = 0; j <= St.Grid_Last_Col - St.Grid_First_Col; ++j) {
    const int32_t x = View_Px(j * g.Cw + St.Grid_First_X);
    const double lon = St.Grid_West_Lon + (j + St.Grid_First_Col - 1) * Lod13_Width;
    Grid_Line(run, {x, top}, {x, bottom}, Lod8_Boundary(lon, Lod8_Width));
  }
}

void Hatch_Line(Segment_Run& run, const Visible_Cell& c, int32_t x, int32_t colour) {
  run.Add({x, c.Top}, {x, c.Bottom}, colour, Draw_Style_Dot);
}

Cell_Key_Index::Row_Entries Cell_Key_Index::Row(Cell_Axis_Key row) const {
  const uint32_t r = Pack(row);
  const Entry* begin = entries_.data();
  const Entry* end = begin + entries_.size();
  // These are the entries of one packed row, assuming the entries are ordered by row and then by
  // column.
  const Entry* lo = std::lower_bound(begin, end, r, [](const Entry& e, uint32_t v) { return e.Row < v; });
  const Entry* hi = std::upper_bound(lo, end, r, [](uint32_t v, const Entry& e) { return v < e.Row; });
  return {lo, hi};
}

int32_t Cell_Key_Index::Find(Row_Entries row, Cell_Axis_Key col) {
  const uint32_t c = Pack(col);
  const Entry* it = std::lower_bound(row.first, row.second, c, [](const Entry& e, uint32_t v) { return e.Col < v; });
  // A result of 0 means no record, because record indices start at 1.
  return it != row.second && it->Col == c ? it->Index : 0;
}

int32_t Lod_Area_Colour(int32_t i) {
  const T_Lod_Area& a = St.Lod_Areas[i];
  // An area not filled 1x1 is yellow; otherwise the attribute picks the colour.
  if (a.Fill_1x1 != 1) return Colour_Yellow;
  if (a.Attrib == 0) return Colour_Blue;
  if (a.Attrib == 1) return Colour_Magenta;
  return Colour_Black;  // flatten
}

int32_t Lod8_Cell_Colour(int32_t i) {
  const T_Lod8_Cell& c = St.Lod8_Cells[i];
  if (c.Attrib == 0) return Colour_Blue;
  if (c.Attrib == 1) return Colour_Magenta;
  return Colour_Black;
}

void Grid_Cells_Draw() {
  Map_Surface& s = Surface();
  const Grid_Window g = Grid_View_Window(s.Scale_Width(), s.Scale_Height());
  if (St.Show_Grid == 0) return;
  Grid_Lines_Draw(g);
  const Cell_Layer layer = Cell_Layer_Of_Mode();
  // Hatching needs cells at least 5 pixels wide.
  if (layer != Cell_Layer::None && St.Grid_First_Col != 0 && St.Grid_First_Row != 0 && g.Cw >= 5)
    Cell_Layer_Draw(g, layer);
  s.Refresh();
}

void Lod13_Grid_Draw() {
  // Unlike the other draws, this returns before the window is computed, so St's visible rows and
  // columns are left unchanged.
  if (St.Show_Grid == 0) return;
  Map_Surface& s = Surface();
  const Grid_Window g = Grid_View_Window(s.Scale_Width(), s.Scale_Height());
  // A level outside the dialog's five options (a damaged file) draws as the nearest one.
  const int32_t lod = std::clamp<int32_t>(St.Mesh_Lod, 0, 4);
  const double step = std::pow(2.0, lod + 1);
  // Lod 0 gives a step of 2 and a k_max of 127; lod 4 gives a step of 32 and a k_max of 7.
  const int32_t k_max = Round_Sym(256 / step - 1);
  const bool shown = St.Grid_First_Row != 0 && St.Grid_First_Col != 0;
  Segment_Run run(s.Pic());
  static std::vector<uint8_t> style_at;
  auto line = [&](Point32 a, Point32 b, uint8_t style) {
    run.Add(a, b, Colour_Black, style == 2 ? Draw_Style_Solid : Draw_Style_Dot);
  };
  if (shown && St.Grid_Last_Row != St.Grid_First_Row) {
    Sub_Grid_Axis(St.Grid_Last_Row - St.Grid_First_Row, g.Ch, St.Grid_First_Y, step, k_max, s.Scale_Height(),
                  style_at);
    const int32_t left = View_Px(St.Grid_First_X), right = View_Px(St.Grid_Last_X);
    for (std::size_t y = 0; y < style_at.size(); ++y)
      if (style_at[y] != 0) line({left, static_cast<int32_t>(y)}, {right, static_cast<int32_t>(y)}, style_at[y]);
  }
  if (shown && St.Grid_Last_Col != St.Grid_First_Col) {
    Sub_Grid_Axis(St.Grid_Last_Col - St.Grid_First_Col, g.Cw, St.Grid_First_X, step, k_max, s.Scale_Width(),
                  style_at);
    const int32_t top = View_Px(St.Grid_First_Y), bottom = View_Px(St.Grid_Last_Y);
    for (std::size_t x = 0; x < style_at.size(); ++x)
      if (style_at[x] != 0) line({static_cast<int32_t>(x), top}, {static_cast<int32_t>(x), bottom}, style_at[x]);
  }
  // The queued lines are flushed onto the picture before it is refreshed.
  run.Flush();
  s.Refresh();
}

}  // namespace vx
