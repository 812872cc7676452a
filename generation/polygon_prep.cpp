#include "generation/polygon_prep.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "generation/box_sweep.h"
#include "generation/cell_cut.h"
#include "generation/convex_split.h"
#include "generation/exchange_order.h"
#include "generation/holes.h"
#include "generation/robust_geom.h"
#include "generation/tool_run.h"

namespace vx {
namespace {

// Lwm_Vtp2 of the polygons a mode selects.
int16_t Kind_Of_Mode(int16_t mode) {
  if (mode == 0) return 0;
  if (mode == 1) return 2;
  return 1;
}

// The object's points along its chain, at most Point_Count of them: a chain that breaks
// off or runs on past its count (a damaged file) ends there.
void Copy_Chain(const T_Object& ob, std::vector<T_Work_Point>& r) {
  r.assign(1, T_Work_Point{});
  int32_t p = ob.First_Point;
  while (static_cast<int32_t>(r.size()) - 1 < ob.Point_Count && p >= 1 && p <= St.Points_Used) {
    r.push_back(T_Work_Point{St.Points[p].X, St.Points[p].Y});
    if (p == ob.Last_Point) break;
    p = St.Points[p].Next;
  }
}

bool Within(double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Edge e of ring k: from point e to the next, the last one closing the ring.
void Edge_Ends(const T_Work_Object& o, int32_t e, T_Work_Point& a, T_Work_Point& b) {
  a = Gs.Work_Points[e];
  b = Gs.Work_Points[e == o.Last_Point ? o.First_Point : e + 1];
}

// The test of one pair: e1 < e2, the closing edge (e2 = Last_Point) passed first.
bool Edges_Meet(const T_Work_Object& o, int32_t e1, int32_t e2, double& xi, double& yi) {
  T_Work_Point a1, b1, a2, b2;
  Edge_Ends(o, e1, a1, b1);
  Edge_Ends(o, e2, a2, b2);
  if (e2 == o.Last_Point) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  int16_t found = 0;
  Lines_Intersect(a1.X, a1.Y, b1.X, b1.Y, a2.X, a2.Y, b2.X, b2.Y, found, xi, yi);
  if (found == 0) return false;
  return Within(xi, a1.X, b1.X) && Within(xi, a2.X, b2.X) && Within(yi, a1.Y, b1.Y) && Within(yi, a2.Y, b2.Y);
}

// Rank of a tested pair in the order the edges are paired: first every pair of open edges
// by the first edge then the second, then the closing edge against each edge in order.
bool Pair_Earlier(const T_Work_Object& o, int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
  bool ca = a2 == o.Last_Point, cb = b2 == o.Last_Point;
  if (ca != cb) return cb;
  if (a1 != b1) return a1 < b1;
  return a2 < b2;
}

bool Pair_Tested(const T_Work_Object& o, int32_t e1, int32_t e2) {
  if (e2 - e1 < 2) return false;
  return !(e2 == o.Last_Point && e1 == o.First_Point);
}

}  // namespace

// Removes each point equal to the one after it; the point after the last is the first.
// A run of equal points keeps one; a last point equal to the first goes.
int32_t Ring_Remove_Repeats(std::vector<T_Work_Point>& r, int32_t m) {
  if (m < 1) return 0;
  const T_Work_Point first = r[1];
  int32_t out = 0;
  for (int32_t k = 1; k <= m; ++k) {
    const T_Work_Point& next = k < m ? r[static_cast<std::size_t>(k) + 1] : first;
    if (r[static_cast<std::size_t>(k)] == next) continue;
    r[static_cast<std::size_t>(++out)] = r[static_cast<std::size_t>(k)];
  }
  return out;
}

// Removes a point that lies exactly on the line through the kept point before it and the
// point after it, walking once round; the first point is never removed. The walk stops as
// the original does: after a removal that leaves the current point second to last, the
// closing triple is not tested again.
bool Lies_Between(const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& c) {
  auto inside = [](double u, double v, double w) { return (u < v && v < w) || (w < v && v < u); };
  // On the line, the coordinate that changes decides; one that does not must stay equal.
  const bool x_ok = a.X == c.X ? b.X == a.X : inside(a.X, b.X, c.X);
  const bool y_ok = a.Y == c.Y ? b.Y == a.Y : inside(a.Y, b.Y, c.Y);
  return x_ok && y_ok && !(a.X == c.X && a.Y == c.Y);
}

int32_t Ring_Remove_Collinear(std::vector<T_Work_Point>& r, int32_t m, bool between_only) {
  // r[1..m] and the first point again at m + 1.
  std::vector<T_Work_Point> in;
  in.reserve(static_cast<std::size_t>(m) + 2);
  in.assign(r.begin(), r.begin() + m + 1);
  in.push_back(r[1]);
  std::vector<T_Work_Point> out;
  out.reserve(static_cast<std::size_t>(m) + 1);
  out.push_back(T_Work_Point{});
  out.push_back(in[1]);      // R[1..k]
  T_Work_Point cand = in[2];  // R[k + 1]
  std::size_t nx = 3;         // R[k + 2] is in[nx]
  int32_t k = 1;
  for (;;) {
    const T_Work_Point& q = in[nx];
    const T_Work_Point& a = out.back();
    if (Perp_Foot_Position(a.X, a.Y, cand.X, cand.Y, q.X, q.Y) == 0 && (!between_only || Lies_Between(a, cand, q))) {
      cand = q;
      ++nx;
      --m;
      if (k >= m - 1) break;
    } else {
      if (k == m - 1) break;
      out.push_back(cand);
      cand = q;
      ++nx;
      ++k;
    }
  }
  // R[1..m] = out[1..k], cand, in[nx..].
  out.push_back(cand);
  for (; nx < in.size(); ++nx) out.push_back(in[nx]);
  for (int32_t t = 1; t <= m; ++t) r[static_cast<std::size_t>(t)] = out[static_cast<std::size_t>(t)];
  return m;
}

// The turn at the lowest vertex in (x, y) order decides: that vertex lies on the hull, so
// its turn is the ring's own unless its neighbours run straight through it (the leftmost
// vertex alone can sit inside a vertical edge). Exact, so a nearly flat turn is not
// misread; a ring folded onto one line goes by its area.
void Poly_Orientation(const T_Work_Point* pts, int32_t n, uint8_t& flag) {
  flag = 0;
  if (n < 1) return;
  int32_t l = 1;
  for (int32_t i = 2; i <= n; ++i)
    if (pts[i].X < pts[l].X || (pts[i].X == pts[l].X && pts[i].Y < pts[l].Y)) l = i;
  int32_t p = l == 1 ? n : l - 1;
  int32_t q = l == n ? 1 : l + 1;
  int s = Orient_Sign(pts[p], pts[l], pts[q]);
  if (s == 0) s = Ring_Area2(pts + 1, static_cast<std::size_t>(n)) > 0 ? 1 : 0;
  if (s > 0) flag = 1;
}

void Name_Groups_Build() {
  struct T_Name_Group {
    int32_t Object_Id;
    int32_t Work_Index;
    std::string Name;
  };
  std::vector<T_Name_Group> list;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (!o.Attr->Imbrication.empty()) list.push_back({o.Object_Id, k, o.Attr->Imbrication});
  }
  int32_t n = static_cast<int32_t>(list.size());
  if (n == 0) return;
  // Descending by the whole code, in the order the exchange sort leaves equal codes.
  std::vector<int32_t> order = Exchange_Sort_Order(n, [&](int32_t a, int32_t b) { return list[a].Name > list[b].Name; });
  auto prefix = [](const std::string& s) { return s.substr(0, 3); };
  int32_t s = 0;
  while (s < n) {
    std::string head = prefix(list[order[s]].Name);
    int32_t e = s;
    while (e + 1 < n && prefix(list[order[e + 1]].Name) == head) ++e;
    int32_t group = list[order[e]].Object_Id;
    for (int32_t t = s; t <= e; ++t) {
      T_Work_Object& o = Gs.Work_Objects[list[order[t]].Work_Index];
      o.Work_A = t - s + 1;
      o.Work_B = group;
    }
    s = e + 1;
  }
  Gs.Has_Named_Rings = 1;
}

int32_t Self_Check_Sweep_From = 256;

int16_t Ring_Self_Intersects(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  int32_t f = o.First_Point, l = o.Last_Point;
  if (l - f < 3) return 0;
  // Most large rings are simple: the exact sweep shows it in O(n log n), where the pair
  // test below meets every pair of edges whose boxes overlap (all of them in a dense star).
  if (l - f >= Self_Check_Sweep_From &&
      !Ring_May_Meet_Itself(&Gs.Work_Points[f], static_cast<std::size_t>(l - f + 1)))
    return 0;
  bool hit = false;
  int32_t h1 = 0, h2 = 0;
  double hx = 0, hy = 0;
  auto consider = [&](int32_t e1, int32_t e2) {
    if (e1 > e2) std::swap(e1, e2);
    if (!Pair_Tested(o, e1, e2)) return;
    if (hit && !Pair_Earlier(o, e1, e2, h1, h2)) return;
    double xi = 0, yi = 0;
    if (Edges_Meet(o, e1, e2, xi, yi)) {
      hit = true;
      h1 = e1;
      h2 = e2;
      hx = xi;
      hy = yi;
    }
  };
  if (l - f < 48) {
    for (int32_t i = f; i <= l - 3 && !hit; ++i)
      for (int32_t j = i + 2; j <= l - 1 && !hit; ++j) consider(i, j);
    for (int32_t j = f + 1; j <= l - 2 && !hit; ++j) consider(j, l);
  } else {
    std::vector<Seg_Box> boxes;
    boxes.reserve(static_cast<std::size_t>(l - f + 1));
    for (int32_t e = f; e <= l; ++e) {
      T_Work_Point a, b;
      Edge_Ends(o, e, a, b);
      Seg_Box box;
      if (Seg_Box_Of(a.X, a.Y, b.X, b.Y, e, box)) boxes.push_back(box);
    }
    Overlapping_Box_Pairs(boxes, [&](int32_t e1, int32_t e2) {
      consider(e1, e2);
      return false;
    });
  }
  if (!hit) return 0;
  Gs.Cross_Pixel_X = Round_Sym(hx);
  Gs.Cross_Pixel_Y = Round_Sym(hy);
  return 1;
}

int16_t Self_Intersection_Find() {
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k)
    if (Ring_Self_Intersects(k) == 1) return 3;
  return 0;
}

namespace {

std::string Ring_Name(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  return "#" + std::to_string(o.Object_Id) + (o.Attr && !o.Attr->Text.empty() ? " " + o.Attr->Text : "");
}

// Set A without the rings marked in `out`, each counted as left out.
void Work_A_Leave_Out(const std::vector<uint8_t>& out) {
  std::vector<T_Work_Object> objects;
  std::vector<T_Work_Point> points;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (out[static_cast<std::size_t>(k)]) {
      Gen_Object_Left_Out(o.Object_Id);
      continue;
    }
    objects.push_back(o);
    for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) points.push_back(Gs.Work_Points[p]);
  }
  Work_A_Reset(static_cast<int32_t>(objects.size()) + 1, static_cast<int32_t>(points.size()) + 50);
  std::size_t at = 0;
  for (const T_Work_Object& o : objects) {
    Work_A_Append(o, points.data() + at, o.Point_Count);
    at += static_cast<std::size_t>(o.Point_Count);
  }
}

// A ring that crosses or touches itself (a vertex dragged by a stray click) cannot be split
// or cut: it is left out alone, named with the place; the other rings go on.
void Self_Crossing_Rings_Leave_Out() {
  std::vector<uint8_t> out(static_cast<std::size_t>(Gs.Work_Object_Count) + 1, 0);
  std::string list;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    if (Ring_Self_Intersects(k) == 0) continue;
    out[static_cast<std::size_t>(k)] = 1;
    list += "\r\n" + Ring_Name(k) + "  Bmp pixel X:" + std::to_string(Gs.Cross_Pixel_X) +
            " Y:" + std::to_string(Gs.Cross_Pixel_Y);
  }
  if (list.empty()) return;
  Gen_Left_Out_Notice(msg::Self_Crossing, list.substr(2));
  Work_A_Leave_Out(out);
}

// Rings without a nesting code that cross or touch cannot be nested: both are left out
// and named with the place they meet; the other rings go on.
void Meeting_Rings_Leave_Out() {
  const std::vector<Ring_Meeting> meetings = Rings_Meeting_Find();
  if (meetings.empty()) return;
  std::vector<uint8_t> out(static_cast<std::size_t>(Gs.Work_Object_Count) + 1, 0);
  std::string list;
  for (const Ring_Meeting& m : meetings) {
    out[static_cast<std::size_t>(m.Ring_A)] = out[static_cast<std::size_t>(m.Ring_B)] = 1;
    list += Ring_Name(m.Ring_A) + " / " + Ring_Name(m.Ring_B) + " (X " + std::to_string(Round_Sym(m.X)) + ", Y " +
            std::to_string(Round_Sym(m.Y)) + ")\r\n";
  }
  Gen_Left_Out_Notice(msg::Rings_Meet_Left_Out, list);
  Work_A_Leave_Out(out);
}

}  // namespace

void Poly_Prepare(int16_t mode) {
  Work_A_Reset(St.Object_Count, St.Points_Used);
  const int16_t kind = Kind_Of_Mode(mode);
  std::vector<T_Work_Point> r;
  std::string flat;
  for (int32_t i = 2; i <= St.Object_Count; ++i) {
    const T_Object& ob = St.Objects[i];
    if (ob.Attr.Surf_Shore > 1 || ob.Point_Count < 2 || ob.Attr.Lwm_Vtp2 != kind || !Object_Generable(ob)) continue;
    Copy_Chain(ob, r);
    int32_t m = static_cast<int32_t>(r.size()) - 1;
    m = Ring_Remove_Repeats(r, m);
    if (m >= 3) m = Ring_Remove_Collinear(r, m);
    // Points on one line (three in a row, or out and back) enclose nothing: such a polygon
    // is left out alone, named, rather than handed on as a line.
    bool on_one_line = true;
    for (int32_t t = 3; t <= m && on_one_line; ++t) on_one_line = Orient_Sign(r[1], r[2], r[static_cast<std::size_t>(t)]) == 0;
    if (m < 3 || on_one_line) {
      flat += "\r\n#" + std::to_string(ob.Object_Id) + (ob.Attr.Text.empty() ? "" : " " + ob.Attr.Text);
      Gen_Object_Left_Out(ob.Object_Id);
      continue;
    }
    uint8_t flag = 1;
    if (m > 2) Poly_Orientation(r.data(), m, flag);
    if (flag != 1) std::reverse(r.begin() + 1, r.begin() + 1 + m);
    T_Work_Object w;
    w.Object_Id = ob.Object_Id;
    w.Attr = std::make_shared<const T_Obj_Attr>(ob.Attr);
    Work_A_Append(w, r.data() + 1, m);
  }

  if (!flat.empty()) Gen_Left_Out_Notice(msg::Flat_Polygon, flat.substr(2));
  Self_Crossing_Rings_Leave_Out();
  Meeting_Rings_Leave_Out();
  Gs.Has_Named_Rings = 0;
  Name_Groups_Build();
  int16_t has_rings = 0, err_code = 0;
  Poly_Hole_Groups_Build(has_rings, err_code);
  Gs.Has_Rings = has_rings;
  if (err_code != 0) {
    St.Msg_Answer = Msg(msg::Holes_Outer_Missing);
    // Nothing of this kind is written: the summary counts every polygon left out.
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) Gen_Object_Left_Out(Gs.Work_Objects[k].Object_Id);
    Gs.Has_Rings = 0;
    Gs.Has_Named_Rings = 0;
    return;
  }
  if (Gs.Has_Rings == 0 && Gs.Has_Named_Rings == 0) return;
  if (Gs.Has_Rings == 1) Poly_Holes_Rank();
  Poly_Convex_Split(mode == 1 ? 24 : 60);
  Poly_Cut_Cells(mode);
  Work_B_Release();
}

}  // namespace vx
