// The coast polygon list: the cut coast polygons of set A listed by LOD13 cell with their
// cell positions; cells that the coast polygons cover completely are left out.
#include <algorithm>
#include <vector>

#include "core/grid.h"
#include "generation/coast_detail.h"
#include "generation/convex_split.h"
#include "generation/exchange_order.h"
#include "generation/shorelines.h"

namespace vx {
namespace {

// A point's position within its LOD13 cell, as Point_To_Cell_Pos_LOD13 gives it; two positions are
// equal only when both coordinates match.
struct Pos {
  int16_t U = 0, V = 0;
  friend bool operator==(const Pos&, const Pos&) = default;
};

// A directed side from A to B. Flag 1 marks a side cancelled by its reverse from another polygon
// of the group, or one already taken into the chain.
struct Edge {
  Pos A, B;
  uint8_t Flag = 0;
};

// The four positions, taken cyclically from the one at (0, 0), are the cell square clockwise.
bool Is_Cell_Square(const std::vector<Pos>& p) {
  if (p.size() != 4) return false;
  // The square may start at any of its four points, so the check starts from the one at (0, 0); a
  // square listed the other way round fails.
  const auto it = std::find(p.begin(), p.end(), Pos{0, 0});
  if (it == p.end()) return false;
  const std::size_t s = static_cast<std::size_t>(it - p.begin());
  const Pos want[4] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
  for (std::size_t i = 0; i < 4; ++i)
    if (!(p[(s + i) % 4] == want[i])) return false;
  return true;
}

Pos Pos_Of(const T_Cell_Point& p) { return {p.Cell_X, p.Cell_Y}; }

// True when the group's polygons together cover their cell exactly.
bool Group_Covers_Cell(const Gen_Arr<T_Cell_Poly>& polys, const Gen_Arr<T_Cell_Point>& pts, int32_t g1, int32_t g2) {
  // The sides of the group's first polygon are kept as they are. Each later side that runs
  // backwards along a kept side flags that side and is not added, so sides shared inside the group
  // drop out. Example: the triangles (0,0),(255,0),(255,255) and (0,0),(255,255),(0,255) share the
  // diagonal, and the four unflagged sides left are the cell's edges.
  std::vector<Edge> edges;
  for (int32_t k = g1; k <= g2; ++k) {
    const T_Cell_Poly& poly = polys[k];
    for (int32_t i = poly.First_Point; i <= poly.Last_Point; ++i) {
      const Pos a = Pos_Of(pts[i]), b = Pos_Of(pts[i < poly.Last_Point ? i + 1 : poly.First_Point]);
      if (k == g1) {
        edges.push_back({a, b, 0});
        continue;
      }
      auto it = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) { return e.A == b && e.B == a; });
      if (it != edges.end())
        it->Flag = 1;
      else
        edges.push_back({a, b, 0});
    }
  }
  auto first = std::find_if(edges.begin(), edges.end(), [](const Edge& e) { return e.Flag == 0; });
  // With at most one side after the first unflagged one, there is no outline to follow.
  if (first == edges.end() || first - edges.begin() >= static_cast<std::ptrdiff_t>(edges.size()) - 2) return false;
  std::vector<Edge> chain{*first};
  first->Flag = 1;
  // Each pass scans all sides for one starting where the chain ends, and one pass can append
  // several. The bound on passes ends the loop.
  for (std::size_t pass = 1;; ++pass) {
    if (pass > edges.size() + 2) return false;
    bool appended = false;
    for (Edge& e : edges) {
      if (e.Flag == 0 && e.A == chain.back().B) {
        chain.push_back(e);
        e.Flag = 1;
        appended = true;
      }
    }
    if (!appended) break;
  }
  // The chain is treated as a ring below, wrapping round from its last side to its first.
  if (chain.size() < 4) return false;
  const std::size_t n = chain.size();
  std::vector<bool> marked(n, false);
  // A zero from Point_Side_Of_Line for three corners in a row marks the middle one. Points along a
  // cell edge thus drop out, and only turning points remain for the square test.
  for (std::size_t i = 0; i < n; ++i) {
    const Pos &a = chain[i].A, &b = chain[(i + 1) % n].A, &c = chain[(i + 2) % n].A;
    if (Point_Side_Of_Line(a.U, a.V, b.U, b.V, c.U, c.V) == 0) marked[(i + 1) % n] = true;
  }
  std::vector<Pos> corners;
  for (std::size_t i = 0; i < n; ++i)
    if (!marked[i]) corners.push_back(chain[i].A);
  return Is_Cell_Square(corners);
}

}  // namespace

void Coast_Polys_Build(int16_t mode) {
  if (Gs.Work_Object_Count == 0) return;
  (void)mode;  // only LOD13 positions are asked of the coast list
  Gen_Arr<T_Cell_Poly> tmp;
  Gen_Arr<T_Cell_Point> tmp_pts;
  tmp.Redim(Gs.Work_Object_Count + 1);
  tmp_pts.Redim(Gs.Work_Point_Count + 1);
  int32_t n_tmp = 0, n_tmp_pts = 0;
  std::vector<T_Cell_Point> cp;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (o.Point_Count <= 0) continue;
    // The cell is taken from the centre of the object's box, and every point is then placed
    // relative to that cell.
    const T_Work_Point centre = Work_Box_Centre(o.First_Point, o.Last_Point);
    T_Cell_Poly poly;
    int16_t u = 0, v = 0;
    Pixel_To_Cell_Pos_LOD13(centre.X, centre.Y, poly.Col8, poly.Row8, poly.Col13, poly.Row13, u, v);
    cp.clear();
    for (int32_t i = o.First_Point; i <= o.Last_Point; ++i) {
      T_Cell_Point q;
      q.X = Gs.Work_Points[i].X;
      q.Y = Gs.Work_Points[i].Y;
      Point_To_Cell_Pos_LOD13(q.X, q.Y, poly.Col8, poly.Row8, poly.Col13, poly.Row13, q.Cell_X, q.Cell_Y);
      // A run of equal positions keeps its last point.
      if (!cp.empty() && Pos_Of(cp.back()) == Pos_Of(q))
        cp.back() = q;
      else
        cp.push_back(q);
    }
    // A ring that ends on its start drops the closing position.
    if (cp.size() >= 2 && Pos_Of(cp.back()) == Pos_Of(cp.front())) cp.pop_back();
    std::vector<Pos> positions;
    for (const T_Cell_Point& q : cp) positions.push_back(Pos_Of(q));
    // A two-point object stays only if its ends keep different positions. A larger one needs three
    // positions and must not be the bare cell square, which covers its cell alone and is left out.
    const bool keep = o.Point_Count == 2 ? cp.size() == 2 : cp.size() >= 3 && !Is_Cell_Square(positions);
    if (!keep) continue;
    poly.Point_Count = static_cast<int16_t>(cp.size());
    poly.First_Point = n_tmp_pts + 1;
    for (const T_Cell_Point& q : cp) tmp_pts.Put(++n_tmp_pts, q);
    poly.Last_Point = n_tmp_pts;
    poly.Object_Id = o.Object_Id;
    poly.Attr = o.Attr;
    poly.Work_A = o.Work_A;
    poly.Work_B = o.Work_B;
    tmp.Put(++n_tmp, poly);
  }
  // Exchange_Sort_Order works on zero-based indices, hence the +1 into tmp.
  const std::vector<int32_t> order = Exchange_Sort_Order(n_tmp, [&](int32_t a, int32_t b) {
    const T_Cell_Poly &x = tmp[a + 1], &y = tmp[b + 1];
    if (x.Row8 != y.Row8) return x.Row8 < y.Row8;
    if (x.Col8 != y.Col8) return x.Col8 < y.Col8;
    if (x.Row13 != y.Row13) return x.Row13 < y.Row13;
    return x.Col13 < y.Col13;
  });
  Gen_Arr<T_Cell_Poly> sorted;
  sorted.Redim(n_tmp + 1);
  for (int32_t i = 0; i < n_tmp; ++i) sorted.Put(i + 1, tmp[order[static_cast<std::size_t>(i)] + 1]);

  Cs.Coast_Polys.Redim(n_tmp + 1);
  Cs.Coast_Points.Redim(n_tmp_pts + 1);
  Cs.Coast_Poly_Count = Cs.Coast_Point_Count = 0;
  auto same_cell = [&](int32_t a, int32_t b) {
    return sorted[a].Row8 == sorted[b].Row8 && sorted[a].Col8 == sorted[b].Col8 && sorted[a].Row13 == sorted[b].Row13 &&
           sorted[a].Col13 == sorted[b].Col13;
  };
  // The sort keeps the polygons of one cell next to each other, so each group is the run g1..g2.
  for (int32_t g1 = 1; g1 <= n_tmp;) {
    int32_t g2 = g1;
    while (g2 + 1 <= n_tmp && same_cell(g2 + 1, g1)) ++g2;
    // A group whose polygons fill their cell between them is dropped whole. The others are copied
    // out with their points renumbered in order.
    if (!Group_Covers_Cell(sorted, tmp_pts, g1, g2)) {
      for (int32_t k = g1; k <= g2; ++k) {
        T_Cell_Poly poly = sorted[k];
        const int32_t first = Cs.Coast_Point_Count + 1;
        for (int32_t i = poly.First_Point; i <= poly.Last_Point; ++i)
          Cs.Coast_Points.Put(++Cs.Coast_Point_Count, tmp_pts[i]);
        poly.First_Point = first;
        poly.Last_Point = Cs.Coast_Point_Count;
        Cs.Coast_Polys.Put(++Cs.Coast_Poly_Count, poly);
      }
    }
    g1 = g2 + 1;
  }
  // Set A is released only after its points were copied into tmp_pts.
  Work_A_Release();
}

}  // namespace vx
