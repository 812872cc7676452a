#include "generation/cell_cut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/gen_text.h"
#include "generation/generation_port.h"
#include "generation/robust_geom.h"
#include "generation/tool_run.h"

namespace vx {

void Seg_Cross_Lat(double x1, double y1, double x2, double y2, double yl, double tol, int16_t& code, double& xc,
                   double& yc) {
  xc = 0;
  yc = 0;
  if (y1 == y2) {
    code = 0;
    return;
  }
  if (y1 - tol <= yl && yl <= y1 + tol) {
    code = 3;
    xc = x1;
    yc = y1;
    return;
  }
  if (y2 - tol <= yl && yl <= y2 + tol) {
    code = 3;
    xc = x2;
    yc = y2;
    return;
  }
  int16_t found = 0;
  Lines_Intersect(x1, y1, x2, y2, -100, yl, 100, yl, found, xc, yc);
  code = (std::min(y1, y2) < yl && yl < std::max(y1, y2)) ? 2 : 1;
}

void Seg_Cross_Lon(double x1, double y1, double x2, double y2, double xl, double tol, int16_t& code, double& xc,
                   double& yc) {
  xc = 0;
  yc = 0;
  if (x1 == x2) {
    code = 0;
    return;
  }
  if (x1 - tol <= xl && xl <= x1 + tol) {
    code = 3;
    xc = x1;
    yc = y1;
    return;
  }
  if (x2 - tol <= xl && xl <= x2 + tol) {
    code = 3;
    xc = x2;
    yc = y2;
    return;
  }
  int16_t found = 0;
  Lines_Intersect(x1, y1, x2, y2, xl, -100, xl, 100, found, xc, yc);
  code = (std::min(x1, x2) < xl && xl < std::max(x1, x2)) ? 2 : 1;
}

namespace {

using Points = std::vector<T_Work_Point>;

// The two split procedures on an object's points (positions 1..n in the crossings).
// They return false with the abnormal message's text when the crossings cannot split it.
void Seg_Split(const Points& pts, const T_Cut_Point& c, Points& a, Points& b) {
  T_Work_Point cp{c.X, c.Y};
  a = {pts.front(), cp};
  b = {cp, pts.back()};
}

bool Poly_Split(const Points& pts, T_Cut_Point cuts[5], Points& a, Points& b, std::string& abnormal) {
  if (cuts[1].Seg_Start > cuts[2].Seg_Start) {
    cuts[3] = cuts[1];
    cuts[1] = cuts[2];
    cuts[2] = cuts[3];
  }
  const int32_t l = static_cast<int32_t>(pts.size());
  Points r;
  r.reserve(pts.size() + 2);
  int32_t p = 1;
  for (;;) {
    r.push_back(pts[static_cast<std::size_t>(p) - 1]);
    if (p == cuts[1].Seg_Start) break;
    if (p >= l) {
      abnormal = "Anormal 1 Dec_2Poly";
      return false;
    }
    ++p;
  }
  r.push_back(T_Work_Point{cuts[1].X, cuts[1].Y});
  std::size_t c1 = r.size();
  if (p == l) {
    abnormal = "Anormal 2 Dec_2Poly";
    return false;
  }
  for (;;) {
    ++p;
    r.push_back(pts[static_cast<std::size_t>(p) - 1]);
    if (p == cuts[2].Seg_Start) break;
    if (p >= l) {
      abnormal = "Anormal 3 Dec_2Poly";
      return false;
    }
  }
  r.push_back(T_Work_Point{cuts[2].X, cuts[2].Y});
  std::size_t c2 = r.size();
  for (++p; p <= l; ++p) r.push_back(pts[static_cast<std::size_t>(p) - 1]);
  a.assign(r.begin() + static_cast<std::ptrdiff_t>(c1) - 1, r.begin() + static_cast<std::ptrdiff_t>(c2));
  b.assign(r.begin() + static_cast<std::ptrdiff_t>(c2) - 1, r.end());
  b.insert(b.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(c1));
  return true;
}

void Debug_Draw_Points(const Points& pts) {
  if (St.Show_Vtp1_Lines == 0) return;
  for (std::size_t p = 0; p < pts.size(); ++p) {
    const T_Work_Point& a = pts[p];
    const T_Work_Point& b = pts[p + 1 == pts.size() ? 0 : p + 1];
    Debug_Map_Line(a.X, a.Y, b.X, b.Y, Colour_Green);
  }
}

// The points of object k of set A.
Points Object_Points(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  Points pts;
  pts.reserve(static_cast<std::size_t>(o.Point_Count));
  for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) pts.push_back(Gs.Work_Points[p]);
  return pts;
}

struct Cut_Pass {
  bool Lat = true;   // latitude lines (rows y) or longitude lines (columns x)
  double Tol_Across = 0;
  double Tol_Along = 0;
};

struct Piece {
  Points Pts;
  double Lo = 0, Hi = 0;  // range across the lines of the pass
};

void Piece_Range(Piece& pc, bool lat) {
  pc.Lo = pc.Hi = 0;
  bool first = true;
  for (const T_Work_Point& p : pc.Pts) {
    double v = lat ? p.Y : p.X;
    if (first || v < pc.Lo) pc.Lo = v;
    if (first || v > pc.Hi) pc.Hi = v;
    first = false;
  }
}

enum class Cut_Result { Unchanged, Split };

// Which side of the line a coordinate lies on: -1 before it, 1 past it, 0 on it.
int Side_Of(double v, double line, double tol) {
  if (v < line - tol) return -1;
  if (v > line + tol) return 1;
  return 0;
}

double Across(const T_Work_Point& p, bool lat) { return lat ? p.Y : p.X; }

// Whether the piece stays within the tolerance of one side of the line.
bool One_Side(const Points& pts, bool lat, double line, double tol) {
  bool before = false, past = false;
  for (const T_Work_Point& p : pts) {
    int s = Side_Of(Across(p, lat), line, tol);
    before = before || s < 0;
    past = past || s > 0;
  }
  return !(before && past);
}

// The pieces hold the whole piece: their areas add up to its area, none turned inside out.
bool Area_Kept(const Points& whole, const std::vector<Points>& parts) {
  double a = Ring_Area2(whole.data(), whole.size());
  double sum = 0, abs_sum = 0;
  for (const Points& p : parts) {
    double s = Ring_Area2(p.data(), p.size());
    sum += s;
    abs_sum += std::fabs(s);
  }
  double slack = 1e-9 * std::fabs(a) + 1e-9;
  return std::fabs(sum - a) <= slack && std::fabs(abs_sum - std::fabs(a)) <= slack;
}

bool Is_Convex_Ring(const Points& pts) {
  const std::size_t n = pts.size();
  int sign = 0;
  for (std::size_t v = 0; v < n; ++v) {
    int s = Orient_Sign(pts[(v + n - 1) % n], pts[v], pts[(v + 1) % n]);
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

// The half-plane clip of a convex piece at the exact line: the part before it and the part
// past it, sharing the two crossing points. Vertices on the line go to both.
void Clip_Convex(const Points& pts, bool lat, double line, std::vector<Points>& out) {
  Points before, past;
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    const T_Work_Point &p = pts[i], &q = pts[(i + 1) % n];
    double vp = Across(p, lat), vq = Across(q, lat);
    if (vp <= line) before.push_back(p);
    if (vp >= line) past.push_back(p);
    if ((vp < line && vq > line) || (vp > line && vq < line)) {
      double t = (line - vp) / (vq - vp);
      double along = lat ? p.X + t * (q.X - p.X) : p.Y + t * (q.Y - p.Y);
      double lo = lat ? std::min(p.X, q.X) : std::min(p.Y, q.Y), hi = lat ? std::max(p.X, q.X) : std::max(p.Y, q.Y);
      along = std::clamp(along, lo, hi);
      T_Work_Point c = lat ? T_Work_Point{along, line} : T_Work_Point{line, along};
      before.push_back(c);
      past.push_back(c);
    }
  }
  if (before.size() >= 3) out.push_back(std::move(before));
  if (past.size() >= 3) out.push_back(std::move(past));
}

// The sound cut where the crossings cannot split the piece (a flat side within the
// tolerance of the line, or a piece that is not convex): clipped at the line itself,
// a concave piece first split into convex ones.
void Cut_Robust(const Cut_Pass& pass, double line, const Points& pts, std::vector<Points>& out) {
  if (Is_Convex_Ring(pts)) {
    Clip_Convex(pts, pass.Lat, line, out);
    return;
  }
  // The partition runs clockwise on the map; the pieces keep the ring's own turning.
  const bool clockwise = Ring_Area2(pts.data(), pts.size()) > 0;
  for (Points piece : Convex_Partition(pts, std::numeric_limits<int32_t>::max())) {
    if (!clockwise) std::reverse(piece.begin(), piece.end());
    if (One_Side(piece, pass.Lat, line, 0))
      out.push_back(std::move(piece));
    else
      Clip_Convex(piece, pass.Lat, line, out);
  }
}

// The cut of one piece at one line: its crossings, then copy or split. Where the crossings
// split a polygon soundly (each part on one side within the tolerance, the area kept) that
// split stands; otherwise the piece is clipped at the line so that nothing is lost.
Cut_Result Cut_At_Line(const Cut_Pass& pass, double line, const Points& pts, std::vector<Points>& out) {
  const int32_t cnt = static_cast<int32_t>(pts.size());
  T_Cut_Point cuts[5];
  int32_t n = 0;
  bool too_many = false;
  // A two-point object has one edge: its closing edge is the same segment back.
  const int32_t last_edge = cnt == 2 ? 1 : cnt;
  for (int32_t i = 1; i <= last_edge && !too_many; ++i) {
    int32_t j = i == cnt ? 1 : i + 1;
    const T_Work_Point &p1 = pts[static_cast<std::size_t>(i) - 1], &p2 = pts[static_cast<std::size_t>(j) - 1];
    int16_t code = 0;
    double xc = 0, yc = 0;
    if (pass.Lat)
      Seg_Cross_Lat(p1.X, p1.Y, p2.X, p2.Y, line, pass.Tol_Across, code, xc, yc);
    else
      Seg_Cross_Lon(p1.X, p1.Y, p2.X, p2.Y, line, pass.Tol_Across, code, xc, yc);
    if (code != 2 && code != 3) continue;
    bool record = n == 0 || code == 2;
    if (!record) {
      // The same point met from the neighbouring edge is not a new crossing.
      double along = pass.Lat ? xc : yc;
      bool same = false;
      for (int32_t c = 1; c <= n && !same; ++c) {
        bool shares = cuts[c].Seg_Start == i || cuts[c].Seg_End == i || cuts[c].Seg_Start == j || cuts[c].Seg_End == j;
        double other = pass.Lat ? cuts[c].X : cuts[c].Y;
        same = shares && std::fabs(other - along) <= pass.Tol_Along;
      }
      record = !same;
    }
    if (!record) continue;
    if (n == 4) {
      too_many = true;
      break;
    }
    cuts[++n] = T_Cut_Point{i, j, code, xc, yc};
  }
  if (cnt == 2) {
    if (n != 1 || cuts[1].Cross_Code != 2) return Cut_Result::Unchanged;
    Points a, b;
    Seg_Split(pts, cuts[1], a, b);
    out.push_back(std::move(a));
    out.push_back(std::move(b));
    return Cut_Result::Split;
  }
  if (!too_many && n <= 2) {
    if (n < 2) {
      if (One_Side(pts, pass.Lat, line, pass.Tol_Across)) return Cut_Result::Unchanged;
    } else {
      Points a, b;
      std::string abnormal;
      if (Poly_Split(pts, cuts, a, b, abnormal) && One_Side(a, pass.Lat, line, pass.Tol_Across) &&
          One_Side(b, pass.Lat, line, pass.Tol_Across) && Area_Kept(pts, {a, b})) {
        out.push_back(std::move(a));
        out.push_back(std::move(b));
        return Cut_Result::Split;
      }
    }
  }
  if (One_Side(pts, pass.Lat, line, pass.Tol_Across)) return Cut_Result::Unchanged;
  Cut_Robust(pass, line, pts, out);
  return Cut_Result::Split;
}

// The world's four edges in pixels: nothing past them is kept, as no cell lies there.
struct World_Edge {
  bool Lat;
  double Line;
  bool Keep_Past;  // keep the side of larger coordinates
};

bool On_Keep_Side(const Points& pts, const World_Edge& e) {
  for (const T_Work_Point& p : pts) {
    double v = Across(p, e.Lat);
    if (e.Keep_Past ? v < e.Line : v > e.Line) return false;
  }
  return true;
}

// Clips the pieces at the world's edges; cut_off tells whether anything was left out.
void World_Clip(const World_Edge edges[4], std::vector<Piece>& pieces, bool& cut_off) {
  for (int k = 0; k < 4; ++k) {
    const World_Edge& e = edges[k];
    std::vector<Piece> next;
    for (Piece& pc : pieces) {
      if (On_Keep_Side(pc.Pts, e)) {
        next.push_back(std::move(pc));
        continue;
      }
      cut_off = true;
      std::vector<Points> parts;
      if (pc.Pts.size() == 2) {
        const T_Work_Point &a = pc.Pts[0], &b = pc.Pts[1];
        double va = Across(a, e.Lat), vb = Across(b, e.Lat);
        if ((va - e.Line) * (vb - e.Line) < 0) {
          double t = (e.Line - va) / (vb - va);
          T_Work_Point c = e.Lat ? T_Work_Point{a.X + t * (b.X - a.X), e.Line} : T_Work_Point{e.Line, a.Y + t * (b.Y - a.Y)};
          parts.push_back({a, c});
          parts.push_back({c, b});
        }
      } else {
        Cut_Robust(Cut_Pass{e.Lat, 0, 0}, e.Line, pc.Pts, parts);
      }
      for (Points& p : parts)
        if (On_Keep_Side(p, e)) next.push_back(Piece{std::move(p)});
    }
    pieces.swap(next);
  }
}

// Cuts the pieces at every line of the pass, in line order. A line cuts each piece as it
// stands after the lines before it; a piece out of a line's reach is passed on unchanged.
void Cut_Pieces(const Cut_Pass& pass, const std::vector<double>& lines, std::vector<Piece>& pieces) {
  std::vector<Piece> next;
  for (Piece& pc : pieces) Piece_Range(pc, pass.Lat);
  if (pieces.empty()) return;
  // The lines are in rising order: those below every piece, and those above every piece
  // once the pieces stop changing, reach none, so the walk covers the pieces' span only.
  constexpr double Inf = std::numeric_limits<double>::infinity();
  double low = Inf, high = -Inf;
  // A range that is not a number reaches every line.
  auto widen = [&](const Piece& pc) {
    double lo = pc.Lo - pass.Tol_Across, hi = pc.Hi + pass.Tol_Across;
    if (std::isnan(lo) || std::isnan(hi)) {
      low = -Inf;
      high = Inf;
    }
    low = std::min(low, lo);
    high = std::max(high, hi);
  };
  for (const Piece& pc : pieces) widen(pc);
  for (auto it = std::lower_bound(lines.begin(), lines.end(), low); it != lines.end(); ++it) {
    const double line = *it;
    if (line > high) break;
    bool reached = false;
    for (const Piece& pc : pieces)
      if (!(line < pc.Lo - pass.Tol_Across || line > pc.Hi + pass.Tol_Across)) reached = true;
    if (!reached) continue;
    next.clear();
    for (Piece& pc : pieces) {
      if (line < pc.Lo - pass.Tol_Across || line > pc.Hi + pass.Tol_Across) {
        next.push_back(std::move(pc));
        continue;
      }
      std::vector<Points> parts;
      if (Cut_At_Line(pass, line, pc.Pts, parts) == Cut_Result::Unchanged) {
        next.push_back(std::move(pc));
        continue;
      }
      for (Points& p : parts) {
        Debug_Draw_Points(p);
        Piece part{std::move(p)};
        Piece_Range(part, pass.Lat);
        next.push_back(std::move(part));
      }
    }
    pieces.swap(next);
    for (const Piece& pc : pieces) widen(pc);
  }
}

// Pixel positions of the cell lines from three cells outside the grid to one beyond it,
// each one cell on from the last (repeated addition, as the lines were always placed).
std::vector<double> Cell_Lines(double first, double step, double end) {
  std::vector<double> lines;
  double v = first;
  for (;;) {
    lines.push_back(v);
    if (end + step <= v || lines.size() > 1000000) break;
    v += step;
  }
  return lines;
}

// Room for two more objects and `points` more points in B, as the split procedures ask.
void Make_Room_Split(int32_t points_test, int32_t points_grow) {
  if (Gs.Work_Object_B_Count >= Gs.Work_Object_B_Cap - 1) {
    Gs.Work_Object_B_Cap += 10;
    Gs.Work_Objects_B.Redim_Preserve(Gs.Work_Object_B_Cap);
  }
  if (Gs.Work_Point_B_Count + points_test >= Gs.Work_Point_B_Cap) {
    Gs.Work_Point_B_Cap += points_grow;
    Gs.Work_Points_B.Redim_Preserve(Gs.Work_Point_B_Cap);
  }
}

// Crossings of set A index Work_Points; the split procedures count from the object's first.
void Cuts_To_Positions(int32_t k, const T_Cut_Point in[5], T_Cut_Point out[5]) {
  int32_t base = Gs.Work_Objects[k].First_Point - 1;
  for (int c = 1; c <= 4; ++c) {
    out[c] = in[c];
    out[c].Seg_Start -= base;
    out[c].Seg_End -= base;
  }
}

}  // namespace

void Seg_Split_At_Cross(int32_t k, const T_Cut_Point cuts[5]) {
  Make_Room_Split(5, 20);
  Points pts = Object_Points(k), a, b;
  Seg_Split(pts, cuts[1], a, b);
  Work_B_Debug_Draw(Work_B_Append_Points(k, a.data(), 2));
  Work_B_Debug_Draw(Work_B_Append_Points(k, b.data(), 2));
}

void Poly_Split_At_Cross(int32_t k, T_Cut_Point cuts[5]) {
  int32_t n = Gs.Work_Objects[k].Point_Count;
  Make_Room_Split(n + 4, n + 20);
  Points pts = Object_Points(k), a, b;
  T_Cut_Point local[5];
  Cuts_To_Positions(k, cuts, local);
  std::string abnormal;
  bool ok = Poly_Split(pts, local, a, b, abnormal);
  int32_t base = Gs.Work_Objects[k].First_Point - 1;
  for (int c = 1; c <= 3; ++c) {
    cuts[c] = local[c];
    cuts[c].Seg_Start += base;
    cuts[c].Seg_End += base;
  }
  if (!ok) {
    Literal_Box(abnormal);
    if (Gs.Work_Object_B_Count > 0) Work_B_Debug_Draw(Gs.Work_Object_B_Count);
    return;
  }
  Work_B_Debug_Draw(Work_B_Append_Points(k, a.data(), static_cast<int32_t>(a.size())));
  Work_B_Debug_Draw(Work_B_Append_Points(k, b.data(), static_cast<int32_t>(b.size())));
}

std::vector<std::vector<T_Work_Point>> Chain_Within_World(const T_Work_Point* pts, int32_t n, bool& cut_off) {
  cut_off = false;
  std::vector<std::vector<T_Work_Point>> parts;
  if (n <= 0) return parts;
  const double px_lat = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat);
  const double px_lon = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon);
  if (!(px_lat > 0) || !(px_lon > 0) || !std::isfinite(px_lat) || !std::isfinite(px_lon)) {
    parts.emplace_back(pts, pts + n);
    return parts;
  }
  const double x0 = St.Grid_West_X + (-180 - St.Grid_West_Lon) * px_lon;
  const double x1 = St.Grid_West_X + (180 - St.Grid_West_Lon) * px_lon;
  const double y0 = St.Grid_North_Y + (St.Grid_North_Lat - 90) * px_lat;
  const double y1 = St.Grid_North_Y + (St.Grid_North_Lat + 90) * px_lat;
  auto inside = [&](const T_Work_Point& p) { return p.X >= x0 && p.X <= x1 && p.Y >= y0 && p.Y <= y1; };
  std::vector<T_Work_Point> cur;
  auto close_part = [&] {
    if (cur.size() >= 2) parts.push_back(cur);
    cur.clear();
  };
  if (n == 1) {
    if (inside(pts[0])) parts.emplace_back(pts, pts + 1);
    else cut_off = true;
    return parts;
  }
  for (int32_t i = 0; i + 1 < n; ++i) {
    const T_Work_Point a = pts[i], b = pts[i + 1];
    // The segment's stretch within the box (Liang-Barsky): t from t0 to t1.
    double t0 = 0, t1 = 1;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    bool empty = false;
    auto clip = [&](double p, double q) {  // p t <= q
      if (p == 0) {
        if (q < 0) empty = true;
        return;
      }
      const double r = q / p;
      if (p < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
    };
    clip(-dx, a.X - x0);
    clip(dx, x1 - a.X);
    clip(-dy, a.Y - y0);
    clip(dy, y1 - a.Y);
    if (empty || t0 > t1) {
      cut_off = true;
      close_part();
      continue;
    }
    // The ends inside stay exact; a crossing lies on the edge it crosses.
    auto at = [&](double t) {
      return T_Work_Point{std::clamp(a.X + t * dx, x0, x1), std::clamp(a.Y + t * dy, y0, y1)};
    };
    const T_Work_Point s = t0 == 0 ? a : at(t0), e = t1 == 1 ? b : at(t1);
    if (t0 > 0) {
      cut_off = true;
      close_part();
    }
    if (cur.empty()) cur.push_back(s);
    if (!(e.X == cur.back().X && e.Y == cur.back().Y)) cur.push_back(e);
    if (t1 < 1) {
      cut_off = true;
      close_part();
    }
  }
  close_part();
  return parts;
}

void Poly_Cut_Cells(int16_t mode, bool caption, bool name_cut_off) {
  if (caption) {
    Generation_Port& port = Gen_Port();
    port.Set_Compile_Name(Gen_Words("Découpe Lod8/13", "Lod8/13 cut"));
    port.Refresh();
  }

  const bool lod8 = mode == 2;
  const double h = lod8 ? 0.3515625 : 0.010986328125;
  const double w = lod8 ? 0.46875 : 0.0146484375;
  const double d = lod8 ? 16322.1 : 512.1;
  const double cell_h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * h;
  const double cell_w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * w;
  // Without a calibrated grid there are no cell lines to step along.
  if (!(cell_h > 0) || !(cell_w > 0) || !std::isfinite(cell_h) || !std::isfinite(cell_w)) return;
  int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / h) - 3);
  int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / w) - 3);
  const double tol_y = cell_h / d, tol_x = cell_w / d;

  double first_y = St.Grid_North_Y - ((90 - r0 * h) - St.Grid_North_Lat) * cell_h / h;
  double first_x = St.Grid_West_X - std::fabs((c0 * w - 180) - St.Grid_West_Lon) * cell_w / w;
  const std::vector<double> rows = Cell_Lines(first_y, cell_h, St.Grid_South_Y);
  const std::vector<double> cols = Cell_Lines(first_x, cell_w, St.Grid_East_X);
  const Cut_Pass lat{true, tol_y, tol_x}, lon{false, tol_x, tol_y};

  // Every object goes through all lines on its own: a line only ever looks at one object
  // at a time, so the pieces come out in the order a pass over the whole set per line
  // gives them.
  Work_B_Reset(2 * Gs.Work_Object_Count, Round_Sym(Gs.Work_Point_Cap * 2.4));
  const double px_lat = cell_h / h, px_lon = cell_w / w;  // pixels per degree
  const World_Edge world[4] = {{true, St.Grid_North_Y + (St.Grid_North_Lat - 90) * px_lat, true},
                               {true, St.Grid_North_Y + (St.Grid_North_Lat + 90) * px_lat, false},
                               {false, St.Grid_West_X + (-180 - St.Grid_West_Lon) * px_lon, true},
                               {false, St.Grid_West_X + (180 - St.Grid_West_Lon) * px_lon, false}};
  std::set<int32_t> warned, kept;
  std::vector<std::pair<int32_t, std::string>> cut_objects;  // id and " name", in order met
  std::vector<Piece> pieces;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    pieces.clear();
    pieces.push_back(Piece{Object_Points(k)});
    bool cut_off = false;
    World_Clip(world, pieces, cut_off);
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (cut_off && name_cut_off) {
      if (warned.insert(o.Object_Id).second)
        cut_objects.push_back({o.Object_Id, o.Attr ? " " + o.Attr->Text : std::string()});
      if (!pieces.empty()) kept.insert(o.Object_Id);
    } else if (!pieces.empty()) {
      kept.insert(o.Object_Id);
    }
    Cut_Pieces(lat, rows, pieces);
    Cut_Pieces(lon, cols, pieces);
    for (const Piece& pc : pieces) Work_B_Append_Points(k, pc.Pts.data(), static_cast<int32_t>(pc.Pts.size()));
  }
  Work_B_To_A();
  // An object of which no piece is left (a line may come as several work objects) is in no
  // source: that is not what "cut off" says.
  for (const auto& [id, name] : cut_objects)
    Msg_Extra(kept.count(id) ? msg::Beyond_World_Edge : msg::Wholly_Beyond_World_Edge, "#" + std::to_string(id) + name);
}

}  // namespace vx
