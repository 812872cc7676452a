#include "generation/coast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/geometry.h"
#include "core/grid.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "generation/box_sweep.h"
#include "generation/cell_cut.h"
#include "generation/coast_detail.h"
#include "generation/convex_split.h"
#include "generation/exchange_order.h"
#include "generation/generation_port.h"
#include "generation/polygon_prep.h"
#include "generation/robust_geom.h"
#include "generation/shorelines.h"
#include "generation/tool_run.h"

namespace vx {

Coast_State Cs;

namespace {

// The name of an object in a message: its number and its text.
std::string Object_Name(int32_t object_id, const std::shared_ptr<const T_Obj_Attr>& attr) {
  return "#" + std::to_string(object_id) + (attr && !attr->Text.empty() ? " " + attr->Text : std::string());
}

constexpr double Row13_Deg = 0.010986328125;
constexpr double Col13_Deg = 0.0146484375;

bool Within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

const T_Work_Point& Pt(int32_t i) { return Gs.Work_Points[i]; }

}  // namespace

void Coast_Piece_Fail(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  Gen_Left_Out_Notice(msg::Coast_Not_Closed, "#" + std::to_string(o.Object_Id) + " " + (o.Attr ? o.Attr->Text : std::string()));
  Gen_Object_Left_Out(o.Object_Id);
}

void Coast_Select() {
  Work_A_Reset(St.Object_Count, St.Points_Used + 50);
  std::vector<T_Work_Point> p;
  for (int32_t k = 2; k <= St.Object_Count; ++k) {
    const T_Object& ob = St.Objects[k];
    if (ob.Attr.Surf_Shore != 3 || ob.Point_Count < 2 || !Object_Generable(ob)) continue;
    Object_Chain(ob, p);
    // A coastline is an open line: its last side stays, unless it ends on its first point.
    const int32_t n = Line_Clean(p, static_cast<int32_t>(p.size()) - 1, false);
    if (n < 2) continue;
    p.resize(static_cast<std::size_t>(n) + 1);
    if (ob.Attr.Land_On_Right == 1) std::reverse(p.begin() + 1, p.end());
    Work_A_Append_Object(ob, p, n);
  }
}

int16_t Coast_Line_Self_Intersect(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  const int32_t f = o.First_Point, l = o.Last_Point;
  if (l - f < 3) return 0;
  // Segments i and j (j >= i + 2) meet when their lines meet inside both ranges; a shared
  // end point is a meeting too. The first pair in (i, j) order is reported.
  bool hit = false;
  int32_t hi = 0, hj = 0;
  double hx = 0, hy = 0;
  auto consider = [&](int32_t i, int32_t j) {
    if (i > j) std::swap(i, j);
    if (j - i < 2) return;
    if (hit && (i > hi || (i == hi && j > hj))) return;
    const T_Work_Point &a1 = Pt(i), &b1 = Pt(i + 1), &a2 = Pt(j), &b2 = Pt(j + 1);
    int16_t found = 0;
    double xi = 0, yi = 0;
    Lines_Intersect(a1.X, a1.Y, b1.X, b1.Y, a2.X, a2.Y, b2.X, b2.Y, found, xi, yi);
    if (found == 0) return;
    if (!(Within(xi, a1.X, b1.X) && Within(yi, a1.Y, b1.Y) && Within(xi, a2.X, b2.X) && Within(yi, a2.Y, b2.Y)))
      return;
    hit = true;
    hi = i;
    hj = j;
    hx = xi;
    hy = yi;
  };
  std::vector<Seg_Box> boxes;
  boxes.reserve(static_cast<std::size_t>(l - f));
  for (int32_t i = f; i < l; ++i) {
    Seg_Box box;
    if (Seg_Box_Of(Pt(i).X, Pt(i).Y, Pt(i + 1).X, Pt(i + 1).Y, i, box)) boxes.push_back(box);
  }
  Overlapping_Box_Pairs(boxes, [&](int32_t a, int32_t b) {
    consider(a, b);
    return false;
  });
  if (!hit) return 0;
  Gs.Cross_Pixel_X = Round_Sym(hx);
  Gs.Cross_Pixel_Y = Round_Sym(hy);
  return 1;
}

int16_t Coast_Self_Intersect_Check() {
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k)
    if (Coast_Line_Self_Intersect(k) == 1) return 3;
  return 0;
}

void Coast_Drop_Self_Crossing() {
  std::vector<char> keep(static_cast<std::size_t>(Gs.Work_Object_Count) + 1, 1);
  bool dropped = false;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    if (Coast_Line_Self_Intersect(k) == 0) continue;
    keep[static_cast<std::size_t>(k)] = 0;
    dropped = true;
    const T_Work_Object& o = Gs.Work_Objects[k];
    Gen_Left_Out_Notice(msg::Self_Crossing, Object_Name(o.Object_Id, o.Attr) + "\r\nBmp pixel X:" +
                                      std::to_string(Gs.Cross_Pixel_X) + " Y:" + std::to_string(Gs.Cross_Pixel_Y));
    Gen_Object_Left_Out(o.Object_Id);
  }
  if (!dropped) return;
  // The kept pieces close up from point 1, as the later steps expect.
  Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k)
    if (keep[static_cast<std::size_t>(k)] != 0)
      Work_B_Append_Range(k, Gs.Work_Objects[k].First_Point, Gs.Work_Objects[k].Last_Point);
  Work_B_To_A();
}

void Coast_Join_Pieces() {
  const int32_t n = Gs.Work_Object_Count;
  if (n < 2) return;
  auto first = [](int32_t k) { return Pt(Gs.Work_Objects[k].First_Point); };
  auto last = [](int32_t k) { return Pt(Gs.Work_Objects[k].Last_Point); };
  auto same = [](const T_Work_Point& a, const T_Work_Point& b) { return a.X == b.X && a.Y == b.Y; };
  // next[k]: the piece that starts where piece k ends, at the same water level; each piece
  // follows one piece at most and is followed by one at most.
  std::vector<int32_t> next(static_cast<std::size_t>(n) + 1, 0), prev(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  for (int32_t k = 1; k <= n; ++k) order[static_cast<std::size_t>(k - 1)] = k;
  auto by_start = [&](int32_t a, int32_t b) {
    const T_Work_Point pa = first(a), pb = first(b);
    return pa.X != pb.X ? pa.X < pb.X : pa.Y != pb.Y ? pa.Y < pb.Y : a < b;
  };
  std::sort(order.begin(), order.end(), by_start);
  bool any = false;
  for (int32_t k = 1; k <= n; ++k) {
    const T_Work_Point e = last(k);
    auto it = std::lower_bound(order.begin(), order.end(), e, [&](int32_t a, const T_Work_Point& p) {
      const T_Work_Point pa = first(a);
      return pa.X != p.X ? pa.X < p.X : pa.Y < p.Y;
    });
    for (; it != order.end() && same(first(*it), e); ++it) {
      const int32_t j = *it;
      if (j == k || prev[static_cast<std::size_t>(j)] != 0) continue;
      if (Gs.Work_Objects[j].Attr->Alt_Coast != Gs.Work_Objects[k].Attr->Alt_Coast) continue;
      next[static_cast<std::size_t>(k)] = j;
      prev[static_cast<std::size_t>(j)] = k;
      any = true;
      break;
    }
  }
  if (!any) return;
  // Each chain from its head (a piece no other precedes; for a loop, its lowest piece), in
  // the order of its head, as one piece of the head's coastline.
  Work_B_Reset(n, Gs.Work_Point_Count);
  std::vector<char> done(static_cast<std::size_t>(n) + 1, 0);
  std::vector<T_Work_Point> pts;
  auto emit = [&](int32_t head) {
    pts.clear();
    for (int32_t k = head; k != 0 && done[static_cast<std::size_t>(k)] == 0; k = next[static_cast<std::size_t>(k)]) {
      done[static_cast<std::size_t>(k)] = 1;
      const T_Work_Object& o = Gs.Work_Objects[k];
      for (int32_t i = pts.empty() ? o.First_Point : o.First_Point + 1; i <= o.Last_Point; ++i) pts.push_back(Pt(i));
    }
    // A loop is opened at its head, as a coastline drawn back to its start is.
    if (pts.size() > 2 && same(pts.front(), pts.back())) pts.pop_back();
    Work_B_Append_Points(head, pts.data(), static_cast<int32_t>(pts.size()));
  };
  for (int32_t k = 1; k <= n; ++k)
    if (prev[static_cast<std::size_t>(k)] == 0) emit(k);
  for (int32_t k = 1; k <= n; ++k)
    if (done[static_cast<std::size_t>(k)] == 0) emit(k);
  Work_B_To_A();
}

void Coast_Rings_Finish(int16_t cut_mode) {
  if (Gs.Work_Object_Count == 0) {
    Cs.Coast_Poly_Count = 0;
    return;
  }
  Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count);
  std::vector<T_Work_Point> p;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    p.assign(1, T_Work_Point{});
    for (int32_t i = o.First_Point; i <= o.Last_Point; ++i) p.push_back(Pt(i));
    // The closing walk made a ring: the wrap-around comparisons apply.
    const int32_t n = Line_Clean(p, static_cast<int32_t>(p.size()) - 1, true);
    if (n < 2) continue;
    p.resize(static_cast<std::size_t>(n) + 1);
    if (n >= 3) {
      uint8_t flag = 0;
      Poly_Orientation(p.data(), n, flag);
      if (flag != 1) std::reverse(p.begin() + 1, p.end());
    }
    Work_B_Append_Points(k, p.data() + 1, n);
  }
  Work_B_To_A();
  Poly_Convex_Split(60);
  Poly_Cut_Cells(cut_mode);
  Work_B_Release();
}

bool Coast_Pieces_Closed() {
  Coast_Select();
  // A coastline that crosses itself is left out alone: the others still give their water.
  Coast_Drop_Self_Crossing();
  if (Gs.Work_Object_Count == 0) return false;
  // One shore drawn in pieces gives the water of the whole shore; pieces that cross each
  // other make a shore that crosses itself.
  Coast_Join_Pieces();
  Coast_Drop_Self_Crossing();
  if (Gs.Work_Object_Count > 0) {
    Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count + 5 * Gs.Work_Object_Count);
    Coast_Close_Pieces();
  }
  return true;
}

void Coast_Build() {
  Cs.Coast_Poly_Count = 0;
  if (St.Object_Count <= 1) return;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Step(Gen_Words("Côtes", "Coastlines"));
  port.Refresh();
  if (!Coast_Pieces_Closed()) return;
  if (Gs.Work_Object_Count > 0) {
    Coast_Rings_Finish(0);
    Coast_Polys_Build(0);
  } else {
    Cs.Coast_Poly_Count = 0;
  }
  Work_A_Release();
  Work_B_Release();
}

void Coast_Release() {
  Cs.Coast_Polys.Release();
  Cs.Coast_Points.Release();
  Cs.Coast_Poly_Count = Cs.Coast_Point_Count = 0;
}

}  // namespace vx
