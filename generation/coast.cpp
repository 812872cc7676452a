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
    const int32_t drawn = static_cast<int32_t>(p.size()) - 1;
    if (drawn >= 4 && p[1] == p[static_cast<std::size_t>(drawn)]) {
      // Drawn back onto its start: a ring, every side kept, ending on its first point again.
      const int32_t m = Line_Clean(p, drawn - 1, true);
      if (m >= 3) {
        p.resize(static_cast<std::size_t>(m) + 1);
        p.push_back(p[1]);
        if (ob.Attr.Land_On_Right == 1) std::reverse(p.begin() + 1, p.end());
        Work_A_Append_Object(ob, p, m + 1);
        continue;
      }
    }
    // An open line: its last side stays.
    const int32_t n = Line_Clean(p, drawn, false);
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
  // A ring's first and last sides meet at its first point.
  const bool ring = Coast_Piece_Is_Ring(k);
  // Segments i and j (j >= i + 2) meet when their lines meet inside both ranges; a shared
  // end point is a meeting too. The first pair in (i, j) order is reported.
  bool hit = false;
  int32_t hi = 0, hj = 0;
  double hx = 0, hy = 0;
  auto consider = [&](int32_t i, int32_t j) {
    if (i > j) std::swap(i, j);
    if (j - i < 2 || (ring && i == f && j == l - 1)) return;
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
  if (n < 1) return;
  auto first = [](int32_t k) { return Pt(Gs.Work_Objects[k].First_Point); };
  auto last = [](int32_t k) { return Pt(Gs.Work_Objects[k].Last_Point); };
  auto dist = [](const T_Work_Point& a, const T_Work_Point& b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
  auto open = [&](int32_t k) { return !Coast_Piece_Is_Ring(k); };
  // next[k]: the piece whose start lies nearest the end of piece k, within the joining
  // distance, at the same water level (k itself when a coastline's ends lie that close);
  // each piece follows one piece at most and is followed by one at most. A new line starts
  // where the click lands, a little off the end it was drawn from.
  std::vector<int32_t> next(static_cast<std::size_t>(n) + 1, 0), prev(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int32_t> order;
  for (int32_t k = 1; k <= n; ++k)
    if (open(k)) order.push_back(k);
  auto by_x = [&](int32_t a, int32_t b) {
    const T_Work_Point pa = first(a), pb = first(b);
    return pa.X != pb.X ? pa.X < pb.X : pa.Y != pb.Y ? pa.Y < pb.Y : a < b;
  };
  std::sort(order.begin(), order.end(), by_x);
  // Every pair within the distance, nearest first, so that the pairing does not depend on
  // the drawing order.
  struct Pair {
    double d;
    int32_t k, j;
  };
  std::vector<Pair> pairs;
  for (int32_t k = 1; k <= n; ++k) {
    if (!open(k)) continue;
    const T_Work_Point e = last(k);
    auto it = std::lower_bound(order.begin(), order.end(), e.X - Coast_Join_Tol,
                               [&](int32_t a, double x) { return first(a).X < x; });
    for (; it != order.end() && first(*it).X <= e.X + Coast_Join_Tol; ++it) {
      const int32_t j = *it;
      const double d = dist(first(j), e);
      if (!(d <= Coast_Join_Tol)) continue;
      if (Gs.Work_Objects[j].Attr->Alt_Coast != Gs.Work_Objects[k].Attr->Alt_Coast) continue;
      // A piece closes on itself only round at least three sides.
      if (j == k && Gs.Work_Objects[k].Last_Point - Gs.Work_Objects[k].First_Point < 2) continue;
      pairs.push_back({d, k, j});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.d != b.d ? a.d < b.d : a.k != b.k ? a.k < b.k : a.j < b.j;
  });
  for (const Pair& q : pairs) {
    if (next[static_cast<std::size_t>(q.k)] != 0 || prev[static_cast<std::size_t>(q.j)] != 0) continue;
    next[static_cast<std::size_t>(q.k)] = q.j;
    prev[static_cast<std::size_t>(q.j)] = q.k;
  }
  // Each chain from its head (a piece no other precedes; for a loop, its lowest piece), in
  // the order of its head, as one piece of the head's coastline; a loop is a ring, ending
  // on its first point again.
  Work_B_Reset(n, Gs.Work_Point_Count + n);
  std::vector<char> done(static_cast<std::size_t>(n) + 1, 0);
  std::vector<T_Work_Point> pts;
  std::vector<T_Work_Point> free_ends;
  std::vector<int32_t> free_owner;
  // A piece with the land on its right was turned round: its last point is where it was
  // drawn from, where the click landed.
  auto turned = [](int32_t k) { return Gs.Work_Objects[k].Attr && Gs.Work_Objects[k].Attr->Land_On_Right == 1; };
  auto emit = [&](int32_t head) {
    pts.clear();
    int32_t k = head, before = 0;
    for (; k != 0 && done[static_cast<std::size_t>(k)] == 0; before = k, k = next[static_cast<std::size_t>(k)]) {
      done[static_cast<std::size_t>(k)] = 1;
      const T_Work_Object& o = Gs.Work_Objects[k];
      // A piece joined to the one before starts on its end: the point where the click
      // landed goes, so that no side of a pixel or so folds across the sides beside it.
      // Turned round, the click ends the piece before and the drawn end starts this one.
      int32_t from = o.First_Point;
      if (!pts.empty()) {
        if (turned(before) && turned(k))
          pts.pop_back();
        else
          ++from;
      }
      for (int32_t i = from; i <= o.Last_Point; ++i) pts.push_back(Pt(i));
    }
    const bool loop = k == head;
    if (loop && turned(before) && turned(head))
      pts.front() = pts.back();
    else if (loop)
      pts.back() = pts.front();
    if (!loop) {
      free_ends.push_back(pts.front());
      free_ends.push_back(pts.back());
      free_owner.push_back(Gs.Work_Objects[head].Object_Id);
      free_owner.push_back(Gs.Work_Objects[head].Object_Id);
    }
    Work_B_Append_Points(head, pts.data(), static_cast<int32_t>(pts.size()));
  };
  for (int32_t k = 1; k <= n; ++k)
    if (prev[static_cast<std::size_t>(k)] == 0) emit(k);
  for (int32_t k = 1; k <= n; ++k)
    if (done[static_cast<std::size_t>(k)] == 0) emit(k);
  Work_B_To_A();
  // Free ends that nearly meet but lie too far apart to be joined: named once, so that the
  // user can move one onto the other.
  std::vector<std::size_t> by_end(free_ends.size());
  for (std::size_t a = 0; a < by_end.size(); ++a) by_end[a] = a;
  std::sort(by_end.begin(), by_end.end(), [&](std::size_t a, std::size_t b) {
    return free_ends[a].X != free_ends[b].X ? free_ends[a].X < free_ends[b].X : a < b;
  });
  std::string list;
  for (std::size_t ia = 0; ia < by_end.size(); ++ia)
    for (std::size_t ib = ia + 1; ib < by_end.size() && free_ends[by_end[ib]].X - free_ends[by_end[ia]].X <= Coast_Near_Tol; ++ib) {
      const std::size_t a = std::min(by_end[ia], by_end[ib]), b = std::max(by_end[ia], by_end[ib]);
      const double d = dist(free_ends[a], free_ends[b]);
      if (!(d > Coast_Join_Tol && d <= Coast_Near_Tol)) continue;
      list += "\r\n#" + std::to_string(free_owner[a]) + " / #" + std::to_string(free_owner[b]) +
              "  Bmp pixel X:" + std::to_string(Round_Sym(free_ends[a].X)) + " Y:" + std::to_string(Round_Sym(free_ends[a].Y));
    }
  if (!list.empty()) Gen_Left_Out_Notice(msg::Coast_Ends_Near, list.substr(2));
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
