#include "generation/coast.h"

#include <algorithm>
#include <array>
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
#include "generation/shorelines.h"

namespace vx {

Coast_State Cs;

namespace {

constexpr double Row13_Deg = 0.010986328125;
constexpr double Col13_Deg = 0.0146484375;

bool Within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

const T_Work_Point& Pt(int32_t i) { return Gs.Work_Points[i]; }

// The pieces of set A with the grid crossings of one line inserted (a parallel when lat).
void Insert_Pass(double c, double tol, bool lat) {
  Work_B_Reset(2 * Gs.Work_Object_Count, 3 * Gs.Work_Point_Cap);
  std::vector<T_Work_Point> pts;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    pts.clear();
    for (int32_t i = o.First_Point; i <= o.Last_Point; ++i) {
      pts.push_back(Pt(i));
      if (i == o.Last_Point) break;
      int16_t code = 0;
      double xc = 0, yc = 0;
      const T_Work_Point &a = Pt(i), &b = Pt(i + 1);
      if (lat)
        Seg_Cross_Lat(a.X, a.Y, b.X, b.Y, c, tol, code, xc, yc);
      else
        Seg_Cross_Lon(a.X, a.Y, b.X, b.Y, c, tol, code, xc, yc);
      if (code == 2) pts.push_back({xc, yc});
    }
    Work_B_Append_Points(k, pts.data(), static_cast<int32_t>(pts.size()));
  }
  Work_B_To_A();
}

// True when P(i), in the cell of the segment's midpoint, lies on that cell's border.
bool On_Border_In_Cell_Of(int32_t i, int32_t s1, int32_t s2) {
  int16_t col8 = 0, row8 = 0, col13 = 0, row13 = 0, u = 0, v = 0;
  Pixel_To_Cell_Pos_LOD13((Pt(s1).X + Pt(s2).X) / 2, (Pt(s1).Y + Pt(s2).Y) / 2, col8, row8, col13, row13, u, v);
  Point_To_Cell_Pos_LOD13(Pt(i).X, Pt(i).Y, col8, row8, col13, row13, u, v);
  return u == 0 || u == 255 || v == 0 || v == 255;
}

}  // namespace

void Coast_Piece_Fail(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  Msg_Extra(msg::Coast_Not_Closed, "#" + std::to_string(o.Object_Id) + " " + (o.Attr ? o.Attr->Text : std::string()));
}

void Coast_Select() {
  Work_A_Reset(St.Object_Count, St.Points_Used + 50);
  std::vector<T_Work_Point> p;
  for (int32_t k = 2; k <= St.Object_Count; ++k) {
    const T_Object& ob = St.Objects[k];
    if (ob.Attr.Surf_Shore != 3 || ob.Point_Count < 2) continue;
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
    Msg_Extra(msg::Self_Crossing,
              "Bmp pixel X:" + std::to_string(Gs.Cross_Pixel_X) + " Y:" + std::to_string(Gs.Cross_Pixel_Y));
  }
  if (!dropped) return;
  // The kept pieces close up from point 1, as the later steps expect.
  Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k)
    if (keep[static_cast<std::size_t>(k)] != 0)
      Work_B_Append_Range(k, Gs.Work_Objects[k].First_Point, Gs.Work_Objects[k].Last_Point);
  Work_B_To_A();
}

void Coast_Insert_Grid_Points() {
  const double h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * Row13_Deg;
  const double w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * Col13_Deg;
  const int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / Row13_Deg) - 2);
  const int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / Col13_Deg) - 2);
  // A grid of no height or width has no lines (and the step would never advance).
  if (h > 0) {
    for (double y = St.Grid_North_Y - ((90 - r0 * Row13_Deg) - St.Grid_North_Lat) * h / Row13_Deg;; y += h) {
      Insert_Pass(y, h / 512.1, true);
      if (y >= St.Grid_South_Y) break;
    }
  }
  if (w > 0) {
    for (double x = St.Grid_West_X - std::abs((c0 * Col13_Deg - 180) - St.Grid_West_Lon) * w / Col13_Deg;; x += w) {
      Insert_Pass(x, w / 512.1, false);
      if (x >= St.Grid_East_X) break;
    }
  }
  Work_B_Release();

  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    T_Work_Object& o = Gs.Work_Objects[k];
    const int32_t f = o.First_Point, l = o.Last_Point;
    int32_t head = 0;
    for (int32_t i = f; i <= l - 1 && head == 0; ++i)
      if (On_Border_In_Cell_Of(i, i, i + 1)) head = i;
    if (head == 0) {
      Coast_Piece_Fail(k);
      o.First_Point = o.Last_Point = o.Point_Count = 0;
      continue;
    }
    o.First_Point = head;
    o.Point_Count -= head - f;
    if (o.Point_Count < 2) {
      o.First_Point = o.Last_Point = o.Point_Count = 0;
      continue;
    }
    int32_t tail = 0;
    for (int32_t i = l; i >= f + 1 && tail == 0; --i)
      if (On_Border_In_Cell_Of(i, i - 1, i)) tail = i;
    if (tail == 0) {
      Coast_Piece_Fail(k);
      o.First_Point = o.Last_Point = o.Point_Count = 0;
      continue;
    }
    o.Last_Point = tail;
    o.Point_Count -= l - tail;
    if (o.Point_Count < 2) o.First_Point = o.Last_Point = o.Point_Count = 0;
  }
  Work_B_Reset(Gs.Work_Object_Count + 1, Gs.Work_Point_Cap + 10);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (o.Point_Count != 0) Work_B_Append_Range(k, o.First_Point, o.Last_Point);
  }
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

void Coast_Build() {
  Cs.Coast_Poly_Count = 0;
  if (St.Object_Count <= 1) return;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Step("Coastlines");
  port.Refresh();
  Coast_Select();
  // A coastline that crosses itself is left out alone: the others still give their water.
  Coast_Drop_Self_Crossing();
  if (Gs.Work_Object_Count == 0) return;
  Coast_Insert_Grid_Points();
  if (Gs.Work_Object_Count > 0) {
    Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count + 5 * Gs.Work_Object_Count);
    Coast_Close_Pieces();
    if (Gs.Work_Object_Count > 0) {
      Coast_Rings_Finish(0);
      Coast_Polys_Build(0);
    } else {
      Cs.Coast_Poly_Count = 0;
    }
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
