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
#include "map/map_surface.h"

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
// One dotted vertical hatch line of a cell at x.
void Hatch_Line(Segment_Run& run, const Visible_Cell& c, int32_t x, int32_t colour);

// The row or the column part of a cell key: LOD8 and LOD13 numbers.
struct Cell_Axis_Key {
  int16_t Outer = 0, Inner = 0;
};

// The records of a cell layer, kept row by row: a row of cells without records is passed
// over at once. Among records of one key the first (lowest index) is found, as a search
// from the start of the array would find it.
class Cell_Key_Index {
 public:
  struct Entry {
    uint32_t Row = 0, Col = 0;
    int32_t Index = 0;
    friend auto operator<=>(const Entry&, const Entry&) = default;
  };
  using Row_Entries = std::pair<const Entry*, const Entry*>;

  template <typename Key_Of>  // key_of(i) gives the T_Cell_Key of record i
  void Build(int32_t count, Key_Of key_of) {
    unsorted_.clear();
    unsorted_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int32_t i = 1; i <= count; ++i) {
      const T_Cell_Key k = key_of(i);
      unsorted_.push_back({Pack({k.Row8, k.Row13}), Pack({k.Col8, k.Col13}), i});
    }
    // Each redraw builds the index again; records that did not change need no new sort.
    if (unsorted_ == sorted_from_) return;
    sorted_from_ = unsorted_;
    entries_ = unsorted_;
    std::sort(entries_.begin(), entries_.end());
  }
  Row_Entries Row(Cell_Axis_Key row) const;
  static int32_t Find(Row_Entries row, Cell_Axis_Key col);
  // Find for columns asked in ascending key order: row.first moves on past the smaller
  // keys, so a whole row costs one pass over its records.
  static int32_t Find_Next(Row_Entries& row, Cell_Axis_Key col) {
    const uint32_t c = Pack(col);
    while (row.first != row.second && row.first->Col < c) ++row.first;
    return row.first != row.second && row.first->Col == c ? row.first->Index : 0;
  }
  static bool Ascending(Cell_Axis_Key a, Cell_Axis_Key b) { return Pack(a) <= Pack(b); }
  int32_t Find(const T_Cell_Key& k) const { return Find(Row({k.Row8, k.Row13}), {k.Col8, k.Col13}); }

 private:
  static uint32_t Pack(Cell_Axis_Key a) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(a.Outer)) << 16) | static_cast<uint16_t>(a.Inner);
  }
  std::vector<Entry> entries_;
  std::vector<Entry> unsorted_, sorted_from_;
};

// Visits each cell of the visible window that has a record in the index, row by row, with
// the record's index. row_key(cell) and col_key(cell) give a cell's key parts; a cell's row
// part depends on its row alone and its column part on its column alone, so each is taken
// once per row or column.
template <typename Row_Key, typename Col_Key, typename Visit>
void Marked_Cells_Walk(const Grid_Window& g, const Cell_Key_Index& index, Row_Key row_key, Col_Key col_key,
                       Visit visit) {
  if (St.Grid_First_Row == 0 || St.Grid_First_Col == 0) return;
  const int32_t cols = St.Grid_Last_Col - St.Grid_First_Col, rows = St.Grid_Last_Row - St.Grid_First_Row;
  if (cols <= 0 || rows <= 0) return;
  static std::vector<Visible_Cell> col_cells;
  static std::vector<Cell_Axis_Key> col_keys;
  col_cells.resize(static_cast<std::size_t>(cols));
  col_keys.resize(static_cast<std::size_t>(cols));
  Visible_Cell c;
  c.Top = View_Px(St.Grid_First_Y);
  c.Bottom = View_Px(g.Ch + St.Grid_First_Y);
  c.Row_Line = St.Grid_First_Row;
  bool ascending = true;
  for (int32_t j = 0; j < cols; ++j) {
    c.Left = View_Px(j * g.Cw + St.Grid_First_X);
    c.Right = View_Px((j + 1) * g.Cw + St.Grid_First_X);
    c.Col_Line = St.Grid_First_Col + j;
    col_cells[static_cast<std::size_t>(j)] = c;
    col_keys[static_cast<std::size_t>(j)] = col_key(c);
    if (j > 0 && !Cell_Key_Index::Ascending(col_keys[static_cast<std::size_t>(j - 1)], col_keys[static_cast<std::size_t>(j)]))
      ascending = false;
  }
  for (int32_t i = 0; i < rows; ++i) {
    c.Top = View_Px(i * g.Ch + St.Grid_First_Y);
    c.Bottom = View_Px((i + 1) * g.Ch + St.Grid_First_Y);
    c.Row_Line = St.Grid_First_Row + i;
    c.Left = col_cells[0].Left;
    c.Right = col_cells[0].Right;
    c.Col_Line = col_cells[0].Col_Line;
    Cell_Key_Index::Row_Entries in_row = index.Row(row_key(c));
    for (int32_t j = 0; j < cols && in_row.first != in_row.second; ++j) {
      const Cell_Axis_Key key = col_keys[static_cast<std::size_t>(j)];
      const int32_t rec = ascending ? Cell_Key_Index::Find_Next(in_row, key) : Cell_Key_Index::Find(in_row, key);
      if (rec == 0) continue;
      const Visible_Cell& col = col_cells[static_cast<std::size_t>(j)];
      c.Left = col.Left;
      c.Right = col.Right;
      c.Col_Line = col.Col_Line;
      visit(c, rec);
    }
  }
}

// Colours of the hatching, from the record.
int32_t Lod_Area_Colour(int32_t i);
int32_t Lod8_Cell_Colour(int32_t i);

void Grid_Cells_Draw();
void Lod13_Grid_Draw();

}  // namespace vx
