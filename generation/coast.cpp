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

// The crossings of the line at c (a parallel when lat) inserted into the chain `pts`, each
// piece after the other as a pass over the whole set meets them.
void Insert_Line(std::vector<T_Work_Point>& pts, std::vector<T_Work_Point>& next, double c, double tol, bool lat) {
  next.clear();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const T_Work_Point a = pts[i], b = pts[i + 1];
    next.push_back(a);
    if (lat ? Seg_Line_Beyond(a.Y, b.Y, c, tol) : Seg_Line_Beyond(a.X, b.X, c, tol)) continue;
    int16_t code = 0;
    double xc = 0, yc = 0;
    if (lat)
      Seg_Cross_Lat(a.X, a.Y, b.X, b.Y, c, tol, code, xc, yc);
    else
      Seg_Cross_Lon(a.X, a.Y, b.X, b.Y, c, tol, code, xc, yc);
    if (code == 2) next.push_back({xc, yc});
  }
  next.push_back(pts.back());
  pts.swap(next);
}

// The lines (ascending) of one direction inserted into the chain of one edge, in their
// order. Only lines within tol of the chain's range can meet it; the range may widen as
// points come in, never towards lines already passed.
void Insert_Lines(std::vector<T_Work_Point>& pts, std::vector<T_Work_Point>& next, const std::vector<double>& lines,
                  double tol, bool lat) {
  auto across = [&](const T_Work_Point& p) { return lat ? p.Y : p.X; };
  bool bounded = true;
  double lo = across(pts[0]), hi = lo;
  for (const T_Work_Point& p : pts) {
    bounded = bounded && std::isfinite(p.X) && std::isfinite(p.Y);
    lo = std::min(lo, across(p));
    hi = std::max(hi, across(p));
  }
  std::size_t l = bounded ? static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), lo - tol) - lines.begin()) : 0;
  for (; l < lines.size(); ++l) {
    if (bounded && lines[l] > hi + tol) break;
    const std::size_t before = pts.size();
    Insert_Line(pts, next, lines[l], tol, lat);
    if (pts.size() == before) continue;
    for (const T_Work_Point& p : pts) {
      bounded = bounded && std::isfinite(p.X) && std::isfinite(p.Y);
      hi = std::max(hi, across(p));
    }
  }
}

// The LOD13 lines, two beyond the widened grid on each side, in map pixels (ascending), and
// the pixel height h of a row and width w of a column.
void Grid_Lines(std::vector<double>& rows, std::vector<double>& cols, double& h, double& w) {
  rows.clear();
  cols.clear();
  h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * Row13_Deg;
  w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * Col13_Deg;
  const int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / Row13_Deg) - 2);
  const int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / Col13_Deg) - 2);
  // A grid of no height or width has no lines (and the step would never advance).
  if (h > 0) {
    for (double y = St.Grid_North_Y - ((90 - r0 * Row13_Deg) - St.Grid_North_Lat) * h / Row13_Deg;; y += h) {
      rows.push_back(y);
      if (y >= St.Grid_South_Y) break;
    }
  }
  if (w > 0) {
    for (double x = St.Grid_West_X - std::abs((c0 * Col13_Deg - 180) - St.Grid_West_Lon) * w / Col13_Deg;; x += w) {
      cols.push_back(x);
      if (x >= St.Grid_East_X) break;
    }
  }
}

// The line of `lines` (ascending) nearest to v, or NaN when there is none.
double Nearest_Line(const std::vector<double>& lines, double v) {
  if (lines.empty()) return std::nan("");
  const auto it = std::lower_bound(lines.begin(), lines.end(), v);
  if (it == lines.end()) return lines.back();
  if (it == lines.begin() || *it - v < v - *(it - 1)) return *it;
  return *(it - 1);
}

// An end that stops just short of a cell line would be trimmed back to the piece's border
// vertex before it, a cell or more back, while the same end a hair further would keep its
// whole last segment: the water would jump by rows of cells. Such an end is carried straight
// onto the line (across to the corner when it is that near both lines, so that the side it
// stops on cannot choose the line the piece is closed from). Away from corners, ends that
// reach past a line keep their crossing; ends farther from any line are trimmed as before.
void End_To_Cell_Line(int32_t f, int32_t l, bool last, const std::vector<double>& rows,
                      const std::vector<double>& cols, double h, double w) {
  const int32_t e = last ? l : f, n = last ? l - 1 : f + 1;
  const T_Work_Point p = Pt(e), q = Pt(n);
  const double yr = Nearest_Line(rows, p.Y), xc = Nearest_Line(cols, p.X);
  // Within a thirty-second of a cell (8 of its 256 positions) of the line.
  const double reach_y = h / 32, reach_x = w / 32, tol_y = h / 512.1, tol_x = w / 512.1;
  const bool near_row = std::abs(p.Y - yr) <= reach_y, near_col = std::abs(p.X - xc) <= reach_x;
  const bool on_row = std::abs(p.Y - yr) <= tol_y, on_col = std::abs(p.X - xc) <= tol_x;
  // Short of the line: the end and its neighbour on one side, the neighbour off the line.
  auto short_of = [](double pv, double qv, double c, double tol) {
    return (pv - c) * (qv - c) > 0 && std::abs(qv - c) > tol;
  };
  T_Work_Point to;
  if (near_row && near_col) {
    if (on_row && on_col) return;
    to = {xc, yr};
  } else if (near_row && !on_row && short_of(p.Y, q.Y, yr, tol_y)) {
    to = {p.X, yr};
  } else if (near_col && !on_col && short_of(p.X, q.X, xc, tol_x)) {
    to = {xc, p.Y};
  } else {
    return;
  }
  if (to.X == q.X && to.Y == q.Y) return;
  // The carried end segment must not meet the rest of the piece.
  for (int32_t i = f; i < l; ++i) {
    if (i == (last ? l - 1 : f) || i == (last ? l - 2 : f + 1)) continue;
    if (Segments_Touch(q, to, Pt(i), Pt(i + 1))) return;
  }
  Gs.Work_Points[e] = to;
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
    Msg_Extra(msg::Self_Crossing, Object_Name(o.Object_Id, o.Attr) + "\r\nBmp pixel X:" +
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

void Coast_Ends_To_Cell_Lines() {
  std::vector<double> rows, cols;
  double h = 0, w = 0;
  Grid_Lines(rows, cols, h, w);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (o.Last_Point <= o.First_Point) continue;
    End_To_Cell_Line(o.First_Point, o.Last_Point, false, rows, cols, h, w);
    End_To_Cell_Line(o.First_Point, o.Last_Point, true, rows, cols, h, w);
  }
}

void Coast_Insert_Grid_Points() {
  std::vector<double> rows, cols;
  double h = 0, w = 0;
  Grid_Lines(rows, cols, h, w);
  // All the rows, then all the columns, as passes over the whole set would insert them: an
  // edge's crossings depend on that edge alone, so each edge takes its lines in turn.
  if (!rows.empty() || !cols.empty()) {
    Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count);
    std::vector<T_Work_Point> out, chain, next;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      const T_Work_Object& o = Gs.Work_Objects[k];
      out.clear();
      for (int32_t i = o.First_Point; i < o.Last_Point; ++i) {
        chain.assign({Pt(i), Pt(i + 1)});
        if (!rows.empty()) Insert_Lines(chain, next, rows, h / 512.1, true);
        if (!cols.empty()) Insert_Lines(chain, next, cols, w / 512.1, false);
        out.insert(out.end(), chain.begin(), chain.end() - 1);
      }
      if (o.Last_Point >= o.First_Point) out.push_back(Pt(o.Last_Point));
      Work_B_Append_Points(k, out.data(), static_cast<int32_t>(out.size()));
    }
    Work_B_To_A();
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

bool Coast_Pieces_Closed() {
  Coast_Select();
  // A coastline that crosses itself is left out alone: the others still give their water.
  Coast_Drop_Self_Crossing();
  if (Gs.Work_Object_Count == 0) return false;
  Coast_Ends_To_Cell_Lines();
  Coast_Insert_Grid_Points();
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
  port.Set_Compile_Step("Coastlines");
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
