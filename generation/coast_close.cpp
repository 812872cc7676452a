// The closing walk: each open coast piece of set A becomes a closed water polygon, either by
// the segment between its ends or around a box of LOD13 cells one cell wider than the piece.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/grid.h"
#include "core/state.h"
#include "generation/coast_detail.h"

namespace vx {
namespace {

using Lod13_List = std::vector<T_Lod13_Point>;  // 1-based, like Work_Points

bool On_Meridian(const T_Lod13_Point& p) { return p.Pos_U == 0 || p.Pos_U == 255; }
bool On_Parallel(const T_Lod13_Point& p) { return p.Pos_V == 0 || p.Pos_V == 255; }
bool On_Border(const T_Lod13_Point& p) { return On_Meridian(p) || On_Parallel(p); }

bool Same_Point(double x1, double y1, double x2, double y2) {
  return Compare_X_Tol(x1, x2) == 0 && Compare_Y_Tol(y1, y2) == 0;
}

constexpr double X_Tol = 0.0146484375 / 512, Y_Tol = 0.010986328125 / 512;

// Whether segment (x3, y3)-(x4, y4) comes within the comparison tolerance of the segment
// (x1, y1)-(x2, y2), which runs along a meridian or a parallel, as the exit and entry
// segments do. A vertex of the piece on that line is met even when the crossing point
// computed through slopes lands an ulp beyond it; snapped points on one line may also
// differ by an ulp.
bool Meet(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  const bool vertical = x1 == x2;
  // Along the line: u; across it: v (the line at v = c).
  const double c = vertical ? x1 : y1, tol_v = vertical ? X_Tol : Y_Tol, tol_u = vertical ? Y_Tol : X_Tol;
  const double lo = std::min(vertical ? y1 : x1, vertical ? y2 : x2) - tol_u;
  const double hi = std::max(vertical ? y1 : x1, vertical ? y2 : x2) + tol_u;
  const double u3 = vertical ? y3 : x3, v3 = vertical ? x3 : y3, u4 = vertical ? y4 : x4, v4 = vertical ? x4 : y4;
  // The part of the other segment within the tolerance band round the line.
  double t0 = 0, t1 = 1;
  if (v3 == v4) {
    if (std::abs(v3 - c) > tol_v) return false;
  } else {
    double ta = (c - tol_v - v3) / (v4 - v3), tb = (c + tol_v - v3) / (v4 - v3);
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  const double ua = u3 + (u4 - u3) * t0, ub = u3 + (u4 - u3) * t1;
  return std::max(ua, ub) >= lo && std::min(ua, ub) <= hi;
}

void Step_North(T_Lod13_Point& p) {
  if (p.Row13 == 0) {
    p.Row13 = 31;
    --p.Row8;
  } else {
    --p.Row13;
  }
}
void Step_South(T_Lod13_Point& p) {
  if (p.Row13 == 31) {
    p.Row13 = 0;
    ++p.Row8;
  } else {
    ++p.Row13;
  }
}
void Step_West(T_Lod13_Point& p) {
  if (p.Col13 == 0) {
    p.Col13 = 31;
    --p.Col8;
  } else {
    --p.Col13;
  }
}
void Step_East(T_Lod13_Point& p) {
  if (p.Col13 == 31) {
    p.Col13 = 0;
    ++p.Col8;
  } else {
    ++p.Col13;
  }
}

void Set_Pixel(T_Lod13_Point& p) { Cell_Pos_To_Pixel(p.Col8, p.Row8, p.Col13, p.Row13, p.Pos_U, p.Pos_V, p.X, p.Y); }

// Snaps P(f..l) to the 1/255 sub-grid of the cell of their following segment (the last
// point: of its preceding one), in set A and in `lp`.
void Snap(Lod13_List& lp, int32_t f, int32_t l) {
  for (int32_t p = f; p <= l; ++p) {
    const int32_t a = p < l ? p : p - 1, b = a + 1;
    const T_Work_Point pa = Gs.Work_Points[a], pb = Gs.Work_Points[b];
    T_Lod13_Point& q = lp[static_cast<std::size_t>(p)];
    int16_t u = 0, v = 0;
    Pixel_To_Cell_Pos_LOD13((pa.X + pb.X) / 2, (pa.Y + pb.Y) / 2, q.Col8, q.Row8, q.Col13, q.Row13, u, v);
    Point_To_Cell_Pos_LOD13(Gs.Work_Points[p].X, Gs.Work_Points[p].Y, q.Col8, q.Row8, q.Col13, q.Row13, q.Pos_U,
                            q.Pos_V);
    Set_Pixel(q);
    Gs.Work_Points[p] = {q.X, q.Y};
  }
}

// How far off a cell line a point may stray and still count as on it: a digitised line meant
// to follow a cell line, or to end on it, lies a pixel or two off it, never on it. Up to 2 px,
// and never more than a thirty-second of a cell on small maps.
constexpr double Stray_Px = 2;

// The pixel height and width of the cell of q.
void Cell_Size(const T_Lod13_Point& q, double& h, double& w) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Cell_Pos_To_Pixel(q.Col8, q.Row8, q.Col13, q.Row13, 0, 0, x0, y0);
  Cell_Pos_To_Pixel(q.Col8, q.Row8, q.Col13, q.Row13, 255, 255, x1, y1);
  h = std::abs(y1 - y0);
  w = std::abs(x1 - x0);
}

// The parallel (horizontal) or meridian of q's cell border within `band` of p, if any, in c.
bool Border_Line_Near(const T_Lod13_Point& q, const T_Work_Point& p, bool horizontal, double band, double& c) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Cell_Pos_To_Pixel(q.Col8, q.Row8, q.Col13, q.Row13, 0, 0, x0, y0);
  Cell_Pos_To_Pixel(q.Col8, q.Row8, q.Col13, q.Row13, 255, 255, x1, y1);
  const double v = horizontal ? p.Y : p.X, a = horizontal ? y0 : x0, b = horizontal ? y1 : x1;
  const double da = std::abs(v - a), db = std::abs(v - b);
  if (std::min(da, db) > band) return false;
  c = da <= db ? a : b;
  return true;
}

// The closing along a cell line (a parallel when `horizontal`, else a meridian) within the
// stray band of both ends. Every other point lies on the water side of that line or within the
// band of it; points within the band, on either side, count as on the line, as the ends do.
// The piece, split at its points on the line, gives one ring per stretch between them that
// has its water on its right (north of a parallel when it runs east, as a piece closed on its
// line has), closed by its own stretch of the line; a stretch within the band is taken onto
// the line and dropped (it adds no water). Rings on one side of the line may not overlap.
// False when the piece does not close so: a piece that only runs along the line, with no
// stretch leaving the band on its water side, has its water beyond the line and is walked
// round the box, as one lying on the line is; two ends that only happen to lie at one height
// inside a row are walked round the box too, as they are a little apart.
bool Closes_On_Line_With_Strays(const Lod13_List& lp, int32_t f, int32_t l, bool horizontal,
                                std::vector<std::vector<T_Work_Point>>& rings) {
  rings.clear();
  if (l - f + 1 < 3) return false;
  const T_Lod13_Point &qf = lp[static_cast<std::size_t>(f)], &ql = lp[static_cast<std::size_t>(l)];
  double h = 0, w = 0;
  Cell_Size(qf, h, w);
  const double band = std::min(Stray_Px, (horizontal ? h : w) / 32);
  double c = 0, cl = 0;
  if (!Border_Line_Near(qf, Gs.Work_Points[f], horizontal, band, c) ||
      !Border_Line_Near(ql, Gs.Work_Points[l], horizontal, band, cl) ||
      (horizontal ? Compare_Y_Tol(c, cl) : Compare_X_Tol(c, cl)) != 0)
    return false;
  auto across = [&](const T_Work_Point& p) { return horizontal ? Compare_Y_Tol(p.Y, c) : Compare_X_Tol(p.X, c); };
  // The side of the water of a stretch from a to b: north (-1) of a parallel when it runs
  // east, else south; east (+1) of a meridian when it runs south, else west.
  auto water_side = [&](const T_Work_Point& a, const T_Work_Point& b) -> int16_t {
    if (horizontal) return Compare_X_Tol(a.X, b.X) == -1 ? -1 : 1;
    return Compare_Y_Tol(a.Y, b.Y) == -1 ? 1 : -1;
  };
  auto onto_line = [&](T_Work_Point p) {
    (horizontal ? p.Y : p.X) = c;
    return p;
  };
  auto within_band = [&](const T_Work_Point& p) { return std::abs((horizontal ? p.Y : p.X) - c) <= band; };
  const int16_t side = water_side(onto_line(Gs.Work_Points[f]), onto_line(Gs.Work_Points[l]));
  std::vector<T_Work_Point> pts;
  std::vector<char> on;
  for (int32_t p = f; p <= l; ++p) {
    const T_Work_Point q = Gs.Work_Points[p];
    const int16_t a = across(q);
    const bool to_line = p == f || p == l || a == 0 || within_band(q);
    if (!to_line && a != side) return false;
    pts.push_back(to_line ? onto_line(q) : q);
    on.push_back(to_line);
  }
  struct Chord {
    int16_t side;
    double lo, hi;
  };
  std::vector<Chord> chords;
  for (std::size_t a = 0; a + 1 < pts.size();) {
    std::size_t b = a + 1;
    while (!on[b]) ++b;
    const int16_t s = water_side(pts[a], pts[b]);
    bool water = b > a + 1, flat = true;
    for (std::size_t i = a + 1; i < b; ++i) {
      water = water && across(pts[i]) == s;
      flat = flat && within_band(pts[i]);
    }
    if (!water && !flat) return false;
    if (water) {
      const double u0 = horizontal ? pts[a].X : pts[a].Y, u1 = horizontal ? pts[b].X : pts[b].Y;
      const Chord ch{s, std::min(u0, u1), std::max(u0, u1)};
      for (const Chord& o : chords)
        if (o.side == ch.side && o.lo < ch.hi && ch.lo < o.hi) return false;
      chords.push_back(ch);
      rings.emplace_back(pts.begin() + static_cast<std::ptrdiff_t>(a), pts.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    }
    a = b;
  }
  return !rings.empty();
}

using Corners = std::array<T_Lod13_Point, 6>;  // C(1)..C(5)

auto Col_Key(const T_Lod13_Point& p) { return std::array<int16_t, 3>{p.Col8, p.Col13, p.Pos_U}; }
auto Row_Key(const T_Lod13_Point& p) { return std::array<int16_t, 3>{p.Row8, p.Row13, p.Pos_V}; }

// q with a position within the stray band of its cell's border taken onto that border.
T_Lod13_Point Strays_On_Border(T_Lod13_Point q) {
  double h = 0, w = 0;
  Cell_Size(q, h, w);
  auto onto = [](int16_t& pos, double size) {
    const int16_t units = static_cast<int16_t>(std::floor(std::min(Stray_Px, size / 32) * 255 / size));
    if (pos <= units) pos = 0;
    else if (pos >= 255 - units) pos = 255;
  };
  onto(q.Pos_U, w);
  onto(q.Pos_V, h);
  return q;
}

// The box round the cells the piece occupies, a point within the stray band outside a cell
// line counting as on it: a stretch along a cell line straying a pixel across it does not
// widen the box by a row.
Corners Box(const Lod13_List& lp, int32_t f, int32_t l) {
  T_Lod13_Point west = Strays_On_Border(lp[static_cast<std::size_t>(f)]), east = west, north = west, south = west;
  for (int32_t p = f + 1; p <= l; ++p) {
    const T_Lod13_Point q = Strays_On_Border(lp[static_cast<std::size_t>(p)]);
    if (Col_Key(q) < Col_Key(west)) west = q;
    if (Col_Key(q) > Col_Key(east)) east = q;
    if (Row_Key(q) < Row_Key(north)) north = q;
    if (Row_Key(q) > Row_Key(south)) south = q;
  }
  if (west.Pos_U == 255) Step_East(west);
  if (north.Pos_V == 255) Step_South(north);
  if (east.Pos_U == 0) Step_West(east);
  if (south.Pos_V == 0) Step_North(south);
  Corners c{};
  c[1] = {west.Col8, north.Row8, west.Col13, north.Row13, 0, 0, 0, 0};
  c[2] = {east.Col8, north.Row8, east.Col13, north.Row13, 255, 0, 0, 0};
  c[3] = {east.Col8, south.Row8, east.Col13, south.Row13, 255, 255, 0, 0};
  c[4] = {west.Col8, south.Row8, west.Col13, south.Row13, 0, 255, 0, 0};
  Step_North(c[1]);
  Step_West(c[1]);
  Step_North(c[2]);
  Step_East(c[2]);
  Step_East(c[3]);
  Step_South(c[3]);
  Step_South(c[4]);
  Step_West(c[4]);
  for (int s = 1; s <= 4; ++s) Set_Pixel(c[static_cast<std::size_t>(s)]);
  c[5] = c[1];
  return c;
}

struct Exit {
  bool Found = false;
  int Edge = 0;
  T_Work_Point R;
};

// The first exit not blocked on an edge from `from` on.
Exit Coast_Exit_Point(const Corners& c, const Lod13_List& lp, int32_t f, int32_t l, int from) {
  const T_Work_Point pl = Gs.Work_Points[l];
  const T_Lod13_Point& ql = lp[static_cast<std::size_t>(l)];
  for (int s = from; s <= 4; ++s) {
    T_Work_Point w;
    if (s == 1 || s == 3) {
      if (!On_Meridian(ql)) continue;
      w = {pl.X, c[static_cast<std::size_t>(s)].Y};
    } else {
      if (!On_Parallel(ql)) continue;
      w = {c[static_cast<std::size_t>(s)].X, pl.Y};
    }
    bool rejected = false;
    for (int32_t p = f; p <= l - 1 && !rejected; ++p)
      if (Same_Point(Gs.Work_Points[p].X, Gs.Work_Points[p].Y, w.X, w.Y)) rejected = true;
    for (int32_t p = f; p <= l - 2 && !rejected; ++p) {
      const T_Work_Point &a = Gs.Work_Points[p], &b = Gs.Work_Points[p + 1];
      if (Meet(pl.X, pl.Y, w.X, w.Y, a.X, a.Y, b.X, b.Y)) rejected = true;
    }
    if (!rejected) return {true, s, w};
  }
  return {};
}

// The corners passed and the entry point, or empty when the walk would pass a fifth corner.
bool Coast_Walk_Corners(const Exit& exit, const Corners& c, const Lod13_List& lp, int32_t f, int32_t l,
                        std::vector<T_Work_Point>& walk) {
  const T_Work_Point pf = Gs.Work_Points[f], pl = Gs.Work_Points[l];
  const T_Lod13_Point& qf = lp[static_cast<std::size_t>(f)];
  int s = exit.Edge;
  T_Work_Point q = exit.R;
  int k = 0;
  walk.clear();
  for (;;) {
    bool ok = true;
    T_Work_Point e;
    if (s == 1 || s == 3) {
      ok = On_Meridian(qf);
      e = {pf.X, q.Y};
    } else {
      ok = On_Parallel(qf);
      e = {q.X, pf.Y};
    }
    if (ok && Meet(pf.X, pf.Y, e.X, e.Y, pl.X, pl.Y, exit.R.X, exit.R.Y)) ok = false;
    for (int32_t p = f + 1; p <= l - 1 && ok; ++p)
      if (Same_Point(Gs.Work_Points[p].X, Gs.Work_Points[p].Y, e.X, e.Y)) ok = false;
    for (int32_t p = f + 1; p <= l - 1 && ok; ++p) {
      const T_Work_Point &a = Gs.Work_Points[p], &b = Gs.Work_Points[p + 1];
      if (Meet(pf.X, pf.Y, e.X, e.Y, a.X, a.Y, b.X, b.Y)) ok = false;
    }
    if (ok && s == exit.Edge) {
      // Ahead of the exit point in the edge's walking direction: east, south, west, north.
      const int16_t cmp = s == 1   ? Compare_X_Tol(e.X, exit.R.X)
                          : s == 2 ? Compare_Y_Tol(e.Y, exit.R.Y)
                          : s == 3 ? -Compare_X_Tol(e.X, exit.R.X)
                                   : -Compare_Y_Tol(e.Y, exit.R.Y);
      ok = k <= 3 ? cmp == 1 : cmp == -1;
    }
    if (ok) {
      walk.push_back(e);
      return true;
    }
    const T_Lod13_Point& corner = c[static_cast<std::size_t>(s) + 1];
    walk.push_back({corner.X, corner.Y});
    if (++k == 5) return false;
    s = s == 4 ? 1 : s + 1;
    q = {c[static_cast<std::size_t>(s)].X, c[static_cast<std::size_t>(s)].Y};
  }
}

// The box of P(f..l), the exit from P(l) and the walk back to P(f); false when either fails.
// Of the exits not blocked, the one whose walk encloses the least water: the water reaches
// from the coast to the box the shortest way, whichever way the coastline was drawn (a fixed
// order of the edges would give a mirror image of a coastline other water).
bool Walk_Round_Box(const Lod13_List& lp, int32_t f, int32_t l, Exit& exit, std::vector<T_Work_Point>& walk) {
  const Corners c = Box(lp, f, l);
  std::vector<T_Work_Point> w;
  double best = 0;
  bool found = false;
  for (int from = 1; from <= 4;) {
    const Exit e = Coast_Exit_Point(c, lp, f, l, from);
    if (!e.Found) break;
    from = e.Edge + 1;
    if (!Coast_Walk_Corners(e, c, lp, f, l, w)) continue;
    // Twice the area of piece, exit point and walk, by the shoelace formula.
    double a = 0;
    const T_Work_Point* prev = &w.back();
    auto add = [&](const T_Work_Point& q) {
      a += prev->X * q.Y - q.X * prev->Y;
      prev = &q;
    };
    for (int32_t p = f; p <= l; ++p) add(Gs.Work_Points[p]);
    add(e.R);
    for (const T_Work_Point& q : w) add(q);
    a = std::abs(a);
    if (!found || a < best) {
      found = true;
      best = a;
      exit = e;
      walk = w;
    }
  }
  return found;
}

// The innermost point on a cell line within the stray band of the end (the last point when
// `last`, else the first) up to which the piece runs within that band; the end itself when
// it leaves the line at once. Two points at least are left between it and the other end.
int32_t Stretch_End(const Lod13_List& lp, int32_t f, int32_t l, bool last) {
  const int32_t e = last ? l : f, step = last ? -1 : 1;
  const T_Lod13_Point& q = lp[static_cast<std::size_t>(e)];
  double h = 0, w = 0;
  Cell_Size(q, h, w);
  int32_t best = e;
  for (int horizontal = 0; horizontal < 2; ++horizontal) {
    const double band = std::min(Stray_Px, (horizontal ? h : w) / 32);
    double c = 0;
    if (!Border_Line_Near(q, Gs.Work_Points[e], horizontal != 0, band, c)) continue;
    int32_t on = e;
    for (int32_t j = e + step; last ? j - f >= 2 : l - j >= 2; j += step) {
      const T_Work_Point& p = Gs.Work_Points[j];
      if (std::abs((horizontal ? p.Y : p.X) - c) > band) break;
      if ((horizontal ? Compare_Y_Tol(p.Y, c) : Compare_X_Tol(p.X, c)) == 0) on = j;
    }
    if (last ? on < best : on > best) best = on;
  }
  return best;
}

}  // namespace

void Cell_Pos_To_Pixel(int16_t col8, int16_t row8, int16_t col13, int16_t row13, int16_t pos_u, int16_t pos_v,
                       double& x, double& y) {
  const double lat = 90 - (row8 * 0.3515625 + row13 * 0.010986328125 + pos_v * 0.010986328125 / 255);
  const double lon = col8 * 0.46875 + col13 * 0.0146484375 + pos_u * 0.0146484375 / 255 - 180;
  LatLon_To_Pixel(lat, lon, x, y);
}

int16_t Compare_X_Tol(double a, double b) { return a < b - X_Tol ? -1 : a > b + X_Tol ? 1 : 0; }

int16_t Compare_Y_Tol(double a, double b) { return a < b - Y_Tol ? -1 : a > b + Y_Tol ? 1 : 0; }

void Coast_Close_Pieces() {
  Lod13_List lp(static_cast<std::size_t>(Gs.Work_Point_Count) + 1);
  std::vector<T_Work_Point> poly, walk;
  std::vector<std::vector<T_Work_Point>> rings;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    int32_t f = o.First_Point, l = o.Last_Point;
    Snap(lp, f, l);
    if (Closes_On_Line_With_Strays(lp, f, l, true, rings) || Closes_On_Line_With_Strays(lp, f, l, false, rings)) {
      for (const std::vector<T_Work_Point>& r : rings)
        Work_B_Append_Points(k, r.data(), static_cast<int32_t>(r.size()));
      continue;
    }
    // A piece that cannot be closed is left out alone, named.
    if (!On_Border(lp[static_cast<std::size_t>(f)]) || !On_Border(lp[static_cast<std::size_t>(l)])) {
      Coast_Piece_Fail(k);
      continue;
    }
    // A piece that runs along the cell line of an end, within the stray band of it, before
    // leaving it, would block its own exit or entry along that line and send the walk
    // further round the box than the same coastline a pixel off the line goes: it is walked
    // from where it leaves the line, when it can be.
    const int32_t l2 = Stretch_End(lp, f, l, true), f2 = Stretch_End(lp, f, l2, false);
    Exit exit;
    if ((f2 != f || l2 != l) && Walk_Round_Box(lp, f2, l2, exit, walk)) {
      f = f2;
      l = l2;
    } else if (!Walk_Round_Box(lp, f, l, exit, walk)) {
      Coast_Piece_Fail(k);
      continue;
    }
    poly.clear();
    for (int32_t p = f; p <= l; ++p) poly.push_back(Gs.Work_Points[p]);
    poly.push_back(exit.R);
    poly.insert(poly.end(), walk.begin(), walk.end());
    Work_B_Append_Points(k, poly.data(), static_cast<int32_t>(poly.size()));
  }
  Work_B_To_A();
  Work_B_Release();
}

}  // namespace vx
