#pragma once
// The simulator's cell grid over the map, clipped to the calibrated grid bounds: the LOD13
// lines with the LOD8 boundaries in red, the hatching of the cells that carry an LOD area,
// lie in a stored LOD8 cell or carry an exclusion area, and the finer re-mesh grid of the
// altitude-point mode. Everything goes to Surface().
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/state.h"
#include "editor/map_surface.h"

namespace vx {

// The grid's size and one cell's size on screen, as the visible window was computed.
struct Grid_Window {
  int32_t Rows13 = 0, Cols13 = 0;
  double Ch = 0, Cw = 0;
};

// The part of the grid in a picture of the given scale size, into the state block's
// Grid_First_Col .. Grid_Last_Y. A grid without rows or columns, or whose pixel bounds have
// no extent, shows nothing (both first indexes 0).
Grid_Window Grid_View_Window(int32_t scale_width, int32_t scale_height);

// Lines of hatching in a cell cw pixels wide.
int16_t Hatch_Count(double cw);
// True when a grid line at this many degrees is also a boundary of the LOD8 cells of the
// given size.
bool Lod8_Boundary(double degrees, double lod8_size);
// The row and column lines of the visible window (nothing unless both first indexes are set).
void Grid_Lines_Draw(const Grid_Window& g);

// A cell of the visible window: its sides in picture pixels and the grid line numbers of
// its north-west corner.
struct Visible_Cell {
  int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
  int32_t Row_Line = 0, Col_Line = 0;
};
// Visits the cells of the visible window row by row (nothing unless both first indexes
// are set).
template <typename Visit>
void Visible_Cells_Walk(const Grid_Window& g, Visit visit) {
  if (St.Grid_First_Row == 0 || St.Grid_First_Col == 0) return;
  for (int32_t i = 0; i <= St.Grid_Last_Row - St.Grid_First_Row - 1; ++i) {
    Visible_Cell c;
    c.Top = View_Px(i * g.Ch + St.Grid_First_Y);
    c.Bottom = View_Px((i + 1) * g.Ch + St.Grid_First_Y);
    c.Row_Line = St.Grid_First_Row + i;
    for (int32_t j = 0; j <= St.Grid_Last_Col - St.Grid_First_Col - 1; ++j) {
      c.Left = View_Px(j * g.Cw + St.Grid_First_X);
      c.Right = View_Px((j + 1) * g.Cw + St.Grid_First_X);
      c.Col_Line = St.Grid_First_Col + j;
      visit(c);
    }
  }
}
// One dotted vertical hatch line of a cell at x.
void Hatch_Line(const Visible_Cell& c, int32_t x, int32_t colour);

// Record keys packed for searching.
uint64_t Cell_Key64(int16_t col8, int16_t row8, int16_t col13, int16_t row13);

// The first record (lowest index) of each key; Find gives 0 for a key without a record.
class Cell_Key_Index {
 public:
  template <typename Key_Of>
  void Build(int32_t count, Key_Of key_of) {
    entries_.clear();
    entries_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int32_t i = 1; i <= count; ++i) entries_.emplace_back(key_of(i), i);
    std::sort(entries_.begin(), entries_.end());
  }
  int32_t Find(uint64_t key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<uint64_t, int32_t>(key, 0));
    return it != entries_.end() && it->first == key ? it->second : 0;
  }

 private:
  std::vector<std::pair<uint64_t, int32_t>> entries_;
};

// Colours of the hatching, from the record.
int32_t Lod_Area_Colour(int32_t i);
int32_t Lod8_Cell_Colour(int32_t i);

void Grid_Cells_Draw();
void Lod13_Grid_Draw();

}  // namespace vx
