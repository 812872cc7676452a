/*
 * Turns each object of working set A into a cell polygon: the cell comes from the centre of the
 * object's bounding box, and every point becomes a position in that one cell, at LOD13 or LOD8
 * scale by mode. Points repeating the next position are dropped, and objects left too small are
 * skipped. The list is then sorted by cell and set A released, so it must not be read after this
 * call.
 */
#include "generation/cell_polys.h"

#include <vector>

#include "core/grid.h"
#include "generation/exchange_order.h"
#include "generation/gen_state.h"

namespace vx {

void Cell_Polys_Build(int16_t mode) {
  Gs.Cell_Poly_Count = 0;
  Gs.Cell_Point_Count = 0;
  // The plus one leaves room for the 1-based Put indices. Objects and points only shrink here, so
  // these caps are never exceeded.
  Gs.Cell_Poly_Cap = Gs.Work_Object_Count + 1;
  Gs.Cell_Point_Cap = Gs.Work_Point_Count + 1;
  Gs.Cell_Polys.Redim(Gs.Cell_Poly_Cap);
  Gs.Cell_Points.Redim(Gs.Cell_Point_Cap);

  std::vector<T_Cell_Point> ring;
  std::vector<uint8_t> keep;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    double min_x = 9.999999999999E12, max_x = -9.999999999999E12;
    double min_y = 9.999999999999E12, max_y = -9.999999999999E12;
    for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) {
      const T_Work_Point& w = Gs.Work_Points[p];
      if (w.X < min_x) min_x = w.X;
      if (w.X > max_x) max_x = w.X;
      if (w.Y < min_y) min_y = w.Y;
      if (w.Y > max_y) max_y = w.Y;
    }
    int16_t col8 = 0, row8 = 0, col13 = 0, row13 = 0, u = 0, v = 0;
    // The cell indices found here are passed in for every point below, so all of an object's
    // points are measured from this one cell, even points lying in a neighbour.
    Pixel_To_Cell_Pos_LOD13((min_x + max_x) / 2, (min_y + max_y) / 2, col8, row8, col13, row13, u, v);

    ring.clear();
    for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) {
      const T_Work_Point& w = Gs.Work_Points[p];
      T_Cell_Point c;
      c.X = w.X;
      c.Y = w.Y;
      if (mode != 2)
        Point_To_Cell_Pos_LOD13(w.X, w.Y, col8, row8, col13, row13, c.Cell_X, c.Cell_Y);
      else
        Point_To_Cell_Pos_8160(w.X, w.Y, col8, row8, c.Cell_X, c.Cell_Y);
      ring.push_back(c);
    }
    // A point with the same position as the one after it goes (the later one stays); the
    // point after the last is the first.
    int32_t n = static_cast<int32_t>(ring.size());
    keep.assign(ring.size(), 1);
    int32_t kept = 0;
    // Example: positions A, B, B, C keep A, the second B and C, so kept is 3; C is then compared
    // with A. A ring with a single position throughout keeps nothing.
    for (int32_t i = 0; i < n; ++i) {
      const T_Cell_Point& next = ring[static_cast<std::size_t>(i + 1 == n ? 0 : i + 1)];
      const T_Cell_Point& cur = ring[static_cast<std::size_t>(i)];
      if (cur.Cell_X == next.Cell_X && cur.Cell_Y == next.Cell_Y)
        keep[static_cast<std::size_t>(i)] = 0;
      else
        ++kept;
    }
    // A two-point object with distinct ends keeps both, since each end differs from the other; an
    // area needs three distinct positions.
    if (!(kept >= 3 || (kept >= 2 && o.Point_Count == 2))) continue;

    T_Cell_Poly cp;
    cp.Point_Count = static_cast<int16_t>(kept);  // pieces are convex and under 60 points, plus cut points
    cp.First_Point = Gs.Cell_Point_Count + 1;
    cp.Last_Point = Gs.Cell_Point_Count + kept;
    cp.Col8 = col8;
    cp.Row8 = row8;
    // Zeroed in mode 2, so the sort orders those polygons by LOD8 cell alone.
    cp.Col13 = mode == 2 ? 0 : col13;
    cp.Row13 = mode == 2 ? 0 : row13;
    cp.Object_Id = o.Object_Id;
    cp.Attr = o.Attr;
    cp.Work_A = o.Work_A;
    cp.Work_B = o.Work_B;
    Gs.Cell_Polys.Put(++Gs.Cell_Poly_Count, cp);
    for (int32_t i = 0; i < n; ++i)
      if (keep[static_cast<std::size_t>(i)]) Gs.Cell_Points.Put(++Gs.Cell_Point_Count, ring[static_cast<std::size_t>(i)]);
  }

  // North to south and west to east by cell, then by nesting group, the higher rank first;
  // equal entries in the order the exchange sort leaves them.
  if (Gs.Cell_Poly_Count >= 2) {
    // The order indices are 0-based while Cell_Polys is 1-based, hence the plus one.
    auto before = [](int32_t a, int32_t b) {
      const T_Cell_Poly& p = Gs.Cell_Polys[a + 1];
      const T_Cell_Poly& q = Gs.Cell_Polys[b + 1];
      if (p.Row8 != q.Row8) return p.Row8 < q.Row8;
      if (p.Col8 != q.Col8) return p.Col8 < q.Col8;
      if (p.Row13 != q.Row13) return p.Row13 < q.Row13;
      if (p.Col13 != q.Col13) return p.Col13 < q.Col13;
      if (p.Work_B != q.Work_B) return p.Work_B < q.Work_B;
      return p.Work_A > q.Work_A;
    };
    std::vector<int32_t> order = Exchange_Sort_Order(Gs.Cell_Poly_Count, before);
    std::vector<T_Cell_Poly> sorted;
    sorted.reserve(order.size());
    // A copy is taken before writing back, because writing in place would overwrite entries the
    // order has yet to read.
    for (int32_t i : order) sorted.push_back(Gs.Cell_Polys[i + 1]);
    for (int32_t i = 0; i < Gs.Cell_Poly_Count; ++i) Gs.Cell_Polys[i + 1] = std::move(sorted[static_cast<std::size_t>(i)]);
  }
  Work_A_Release();
}

}  // namespace vx
