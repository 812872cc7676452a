// The closing walk: each open coast piece of set A becomes a closed water polygon round a box
// beyond the piece's extreme points, from its ends straight out away from the centre of its
// line; a piece whose end lies deep in a hook of it, from its ends along a meridian or a
// parallel round a box a cell beyond it. A piece that winds round (a spiral) takes the side of
// the shore nearest to each place instead.
#include <CGAL/Segment_Delaunay_graph_2.h>
#include <CGAL/Segment_Delaunay_graph_filtered_traits_2.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/grid.h"
#include "core/state.h"
#include "generation/coast_detail.h"
#include "generation/robust_geom.h"

namespace vx {
namespace {

bool Same_Point(double x1, double y1, double x2, double y2) {
  return Compare_X_Tol(x1, x2) == 0 && Compare_Y_Tol(y1, y2) == 0;
}

constexpr double X_Tol = Lod13_Width / 512, Y_Tol = Lod13_Height / 512;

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

// The box: the piece's extreme points one LOD13 cell further out on every side. C(1)..C(4)
// are its corners NW, NE, SE, SW and C(5) a copy of C(1); edges 1..4 (north, east, south,
// west) are walked clockwise. It lies where the points lie, not on cell lines: a point moved a
// little moves the box as little, where a box on the next cell lines would jump by a cell.
using Corners = std::array<T_Work_Point, 6>;

Corners Box(int32_t f, int32_t l, double h, double w) {
  double x0 = Gs.Work_Points[f].X, x1 = x0, y0 = Gs.Work_Points[f].Y, y1 = y0;
  for (int32_t p = f + 1; p <= l; ++p) {
    x0 = std::min(x0, Gs.Work_Points[p].X);
    x1 = std::max(x1, Gs.Work_Points[p].X);
    y0 = std::min(y0, Gs.Work_Points[p].Y);
    y1 = std::max(y1, Gs.Work_Points[p].Y);
  }
  x0 -= w;
  x1 += w;
  y0 -= h;
  y1 += h;
  Corners c{};
  c[1] = {x0, y0};
  c[2] = {x1, y0};
  c[3] = {x1, y1};
  c[4] = {x0, y1};
  c[5] = c[1];
  return c;
}

struct Exit {
  bool Found = false;
  int Edge = 0;
  T_Work_Point R;
};

// The first exit not blocked on an edge from `from` on.
Exit Coast_Exit_Point(const Corners& c, int32_t f, int32_t l, int from) {
  const T_Work_Point pl = Gs.Work_Points[l];
  for (int s = from; s <= 4; ++s) {
    const T_Work_Point w = s == 1 || s == 3 ? T_Work_Point{pl.X, c[static_cast<std::size_t>(s)].Y}
                                            : T_Work_Point{c[static_cast<std::size_t>(s)].X, pl.Y};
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
bool Coast_Walk_Corners(const Exit& exit, const Corners& c, int32_t f, int32_t l, std::vector<T_Work_Point>& walk) {
  const T_Work_Point pf = Gs.Work_Points[f], pl = Gs.Work_Points[l];
  int s = exit.Edge;
  T_Work_Point q = exit.R;
  int k = 0;
  walk.clear();
  for (;;) {
    bool ok = true;
    const T_Work_Point e = s == 1 || s == 3 ? T_Work_Point{pf.X, q.Y} : T_Work_Point{q.X, pf.Y};
    if (Meet(pf.X, pf.Y, e.X, e.Y, pl.X, pl.Y, exit.R.X, exit.R.Y)) ok = false;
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
    walk.push_back(c[static_cast<std::size_t>(s) + 1]);
    if (++k == 5) return false;
    s = s == 4 ? 1 : s + 1;
    q = c[static_cast<std::size_t>(s)];
  }
}

// The box of P(f..l), the exit from P(l) and the walk back to P(f); false when either fails.
// Of the exits not blocked, the one whose walk encloses the least water: the water reaches
// from the coast to the box the shortest way, whichever way the coastline was drawn (a fixed
// order of the edges would give a mirror image of a coastline other water).
bool Walk_Round_Box(int32_t f, int32_t l, double h, double w_cell, Exit& exit, std::vector<T_Work_Point>& walk) {
  const Corners c = Box(f, l, h, w_cell);
  std::vector<T_Work_Point> w;
  double best = 0;
  bool found = false;
  for (int from = 1; from <= 4;) {
    const Exit e = Coast_Exit_Point(c, f, l, from);
    if (!e.Found) break;
    from = e.Edge + 1;
    if (!Coast_Walk_Corners(e, c, f, l, w)) continue;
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

// Where a ray from `e` along (ux, uy) leaves the box, and its place on the box's clockwise
// perimeter from C(1): 0-1 the north edge, 1-2 the east, 2-3 the south, 3-4 the west.
T_Work_Point Box_Exit(const Corners& c, const T_Work_Point& e, double ux, double uy, double& at) {
  const double x0 = c[1].X, x1 = c[3].X, y0 = c[1].Y, y1 = c[3].Y;
  const double tx = ux > 0 ? (x1 - e.X) / ux : ux < 0 ? (x0 - e.X) / ux : INFINITY;
  const double ty = uy > 0 ? (y1 - e.Y) / uy : uy < 0 ? (y0 - e.Y) / uy : INFINITY;
  T_Work_Point q;
  if (tx <= ty) {
    q = {ux > 0 ? x1 : x0, std::clamp(e.Y + tx * uy, y0, y1)};
    at = ux > 0 ? 1 + (q.Y - y0) / (y1 - y0) : 3 + (y1 - q.Y) / (y1 - y0);
  } else {
    q = {std::clamp(e.X + ty * ux, x0, x1), uy > 0 ? y1 : y0};
    at = uy > 0 ? 2 + (x1 - q.X) / (x1 - x0) : (q.X - x0) / (x1 - x0);
  }
  return q;
}

// The way out from P(i), an end of P(f..l), straight to q: false when it runs back along the
// end's own side. Where it crosses the piece (an end inside a hook), `side` is the side of
// the crossing farthest out and `x` that crossing, else -1 and the end itself.
bool Way_Out(int32_t f, int32_t l, int32_t i, const T_Work_Point& q, int32_t& side, T_Work_Point& x) {
  const T_Work_Point e = Gs.Work_Points[i], n = Gs.Work_Points[i == f ? f + 1 : l - 1];
  side = -1;
  x = e;
  if (Orient_Sign(e, q, n) == 0 && (n.X - e.X) * (q.X - e.X) + (n.Y - e.Y) * (q.Y - e.Y) > 0) return false;
  double best = -1;
  const double rx = q.X - e.X, ry = q.Y - e.Y;
  for (int32_t p = f; p < l; ++p) {
    if (p == i || p + 1 == i) continue;
    const T_Work_Point &a = Gs.Work_Points[p], &b = Gs.Work_Points[p + 1];
    if (!Segments_Touch(e, q, a, b)) continue;
    const double sx = b.X - a.X, sy = b.Y - a.Y, den = rx * sy - ry * sx;
    if (den == 0) return false;  // along a side of the piece
    const double t = std::clamp(((a.X - e.X) * sy - (a.Y - e.Y) * sx) / den, 0.0, 1.0);
    if (t > best) {
      best = t;
      side = p;
    }
  }
  if (side >= 0) x = {e.X + rx * best, e.Y + ry * best};
  return true;
}

// The closing that follows the points: each end goes straight on, away from the centre of the
// piece's line, to the box, and the walk goes clockwise round the box from the last end's
// exit to the first end's. Every point of that path moves about as little as the points do,
// so the water never jumps; no choice among directions is made. An end inside a hook of the
// piece (its way out crosses the piece) closes from where its way out last crosses the piece:
// the hook beyond is cut off, and as the end leaves the hook the cut-off part shrinks to
// nothing. False when the ways out meet each other or would cut off more than lies within a
// cell of the end: the walk round the box along meridians and parallels closes those.
// Ends this far apart or less close along the side between them, as a ring does; from here
// the ways out start on that side, parting from its middle, and from Chord_Full on they
// start at the ends themselves. What lies between the ways out grows from nothing as the
// ends part, so the water never jumps between the two closings.
constexpr double Chord_Ring = 4.0, Chord_Full = 8.0;

// The width of that side the ways out leave between them, for ends `gap` apart.
double Chord_Parted(double gap) { return std::clamp(2 * (gap - Chord_Ring), 0.0, gap); }
// Narrower than this, what the ways out would leave between them is closed over.
constexpr double Chord_Min_Width = 0.5;

// Whether the side from the last end to the first closes the piece into a ring: at least three
// sides, and it touches no side of the piece but at the ends.
bool Chord_Closes(int32_t f, int32_t l) {
  if (l - f < 3) return false;
  const T_Work_Point e0 = Gs.Work_Points[f], e1 = Gs.Work_Points[l];
  if (e0 == e1) return false;
  for (int32_t p = f + 1; p <= l - 2; ++p)
    if (Segments_Touch(e1, e0, Gs.Work_Points[p], Gs.Work_Points[p + 1])) return false;
  // Not folded back along the first or the last side.
  auto folds = [](const T_Work_Point& at, const T_Work_Point& to, const T_Work_Point& n) {
    return Orient_Sign(at, to, n) == 0 && (n.X - at.X) * (to.X - at.X) + (n.Y - at.Y) * (to.Y - at.Y) > 0;
  };
  return !folds(e0, e1, Gs.Work_Points[f + 1]) && !folds(e1, e0, Gs.Work_Points[l - 1]);
}

// The centre of the line through at(0) .. at(n - 1), each side weighing its length: a point
// in line with its neighbours, kept or cleaned away, does not move it. False for a line of no
// length.
template <typename At>
bool Line_Centre(int32_t n, At at, double& gx, double& gy) {
  double len = 0;
  gx = gy = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const auto &a = at(i), &b = at(i + 1);
    const double s = std::hypot(b.X - a.X, b.Y - a.Y);
    gx += s * (a.X + b.X) / 2;
    gy += s * (a.Y + b.Y) / 2;
    len += s;
  }
  if (!(len > 0)) return false;
  gx /= len;
  gy /= len;
  return true;
}

bool Walk_Away_From_Centre(int32_t f, int32_t l, double h, double w_cell, std::vector<T_Work_Point>& poly, Corners& box,
                           bool side_by_side) {
  if (l - f < 1) return false;
  double gx = 0, gy = 0;
  if (!Line_Centre(l - f + 1, [&](int32_t i) -> const T_Work_Point& { return Gs.Work_Points[f + i]; }, gx, gy))
    return false;
  // The ways out turn as the ends move about the centre: a way out much longer than its
  // end's distance to the centre would sweep a wide wedge. The box comes nearer (never nearer
  // than the points) when an end lies near the centre.
  const double near = std::min(std::hypot(Gs.Work_Points[f].X - gx, Gs.Work_Points[f].Y - gy),
                               std::hypot(Gs.Work_Points[l].X - gx, Gs.Work_Points[l].Y - gy));
  // Ends that nearly meet (a coastline almost drawn back to its start) go out side by side,
  // along the way from the centre to their middle, to a box a cell beyond the points, as
  // the ring they nearly close does: what lies between them is never wider than they are
  // apart. As they part, each turns to its own way and the box comes to its usual place.
  const T_Work_Point e0 = Gs.Work_Points[f], e1 = Gs.Work_Points[l];
  const double gap = std::hypot(e1.X - e0.X, e1.Y - e0.Y);
  const double mx = (e0.X + e1.X) / 2 - gx, my = (e0.Y + e1.Y) / 2 - gy, md = std::hypot(mx, my);
  const double apart = Coast_Join_Tol + std::max(h, w_cell) / 2;
  const double own = side_by_side && md > 0 && std::isfinite(md) ? std::clamp((gap - Coast_Join_Tol) / (apart - Coast_Join_Tol), 0.0, 1.0) : 1.0;
  const double shrink = (1 - own) + own * std::min(1.0, near / std::max(h, w_cell));
  if (!(shrink > 1e-3)) return false;
  const Corners c = Box(f, l, h * shrink, w_cell * shrink);
  box = c;
  struct Way {
    T_Work_Point x, q;
    int32_t side = -1;
    double at = 0;
  } way[2];
  // Ends near each other go out from the side between them, each as far from its middle as
  // half the width they leave between them.
  const double inset = side_by_side && gap < Chord_Full ? (gap - Chord_Parted(gap)) / 2 : 0.0;
  if (inset > 0 && !Chord_Closes(f, l)) return false;
  T_Work_Point start[2];
  for (int k = 0; k < 2; ++k) {
    const int32_t i = k == 0 ? f : l;
    const T_Work_Point e = Gs.Work_Points[i], o = Gs.Work_Points[k == 0 ? l : f];
    start[k] = inset > 0 ? T_Work_Point{e.X + (o.X - e.X) * inset / gap, e.Y + (o.Y - e.Y) * inset / gap} : e;
    const double ex = e.X - gx, ey = e.Y - gy, ed = std::hypot(ex, ey);
    if (!(ed > 0) || !std::isfinite(ed)) return false;
    const double dx = own * ex / ed + (own < 1 ? (1 - own) * mx / md : 0.0);
    const double dy = own * ey / ed + (own < 1 ? (1 - own) * my / md : 0.0);
    const double d = std::hypot(dx, dy);
    if (!(d > 0) || !std::isfinite(d)) return false;
    way[k].q = Box_Exit(c, start[k], dx / d, dy / d, way[k].at);
    if (inset > 0) {
      // From the side between the ends: no hook to cut off, and nothing may be crossed.
      way[k].x = start[k];
      for (int32_t p = f; p < l; ++p)
        if (Segments_Touch(start[k], way[k].q, Gs.Work_Points[p], Gs.Work_Points[p + 1])) return false;
    } else if (!Way_Out(f, l, i, way[k].q, way[k].side, way[k].x)) {
      return false;
    }
  }
  // The piece kept: from the first end (or past its cut) to the last (or up to its cut).
  const int32_t from = way[0].side >= 0 ? way[0].side + 1 : f, to = way[1].side >= 0 ? way[1].side : l;
  if (from > to) return false;
  // Only a hook within a cell of its end is cut off: beyond, water would be missing beside
  // the shore.
  auto near_end = [&](int32_t i, int32_t p) {
    return std::abs(Gs.Work_Points[p].X - Gs.Work_Points[i].X) <= w_cell &&
           std::abs(Gs.Work_Points[p].Y - Gs.Work_Points[i].Y) <= h;
  };
  for (int32_t p = f; p < from; ++p)
    if (!near_end(f, p)) return false;
  for (int32_t p = to + 1; p <= l; ++p)
    if (!near_end(l, p)) return false;
  if (Segments_Touch(way[0].x, way[0].q, way[1].x, way[1].q)) return false;
  // Clockwise from the last end's exit to the first end's, by the corners between.
  double span = way[0].at - way[1].at;
  if (span < 0) span += 4;
  if (!(span > 0)) return false;
  poly.clear();
  if (way[0].side >= 0) poly.push_back(way[0].x);
  for (int32_t p = from; p <= to; ++p) poly.push_back(Gs.Work_Points[p]);
  if (way[1].side >= 0 || inset > 0) poly.push_back(way[1].x);
  poly.push_back(way[1].q);
  for (int k = static_cast<int>(std::floor(way[1].at)) + 1; k < way[1].at + span; ++k)
    poly.push_back(c[static_cast<std::size_t>(k % 4) + 1]);
  poly.push_back(way[0].q);
  if (inset > 0) poly.push_back(way[0].x);
  return true;
}

// The closing along the line itself, for a piece no way out leaves (an end deep in a spiral
// of it): back from the last end to the first beside the piece on its water side, each point
// as far out as half its distance to the nearest side not its own, and never more than a
// cell. The water then lies beside every side and reaches halfway across the channels the
// piece winds through; the distances move as little as the points do. False when that path
// would cross the piece or itself.
double Point_Segment_Distance(const T_Work_Point& p, const T_Work_Point& a, const T_Work_Point& b);

bool Close_Along_Line(int32_t f, int32_t l, double cell, std::vector<T_Work_Point>& poly) {
  if (l - f < 1 || !(cell > 0)) return false;
  const int32_t n = l - f + 1;
  std::vector<T_Work_Point> out(static_cast<std::size_t>(n));
  auto right_normal = [](const T_Work_Point& a, const T_Work_Point& b, double& nx, double& ny) {
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    if (!(len > 0)) return false;
    nx = -(b.Y - a.Y) / len;
    ny = (b.X - a.X) / len;
    return true;
  };
  for (int32_t i = f; i <= l; ++i) {
    const T_Work_Point v = Gs.Work_Points[i];
    double nx = 0, ny = 0, px = 0, py = 0;
    bool have = false;
    if (i > f) {
      if (!right_normal(Gs.Work_Points[i - 1], v, px, py)) return false;
      nx += px;
      ny += py;
      have = true;
    }
    if (i < l) {
      if (!right_normal(v, Gs.Work_Points[i + 1], px, py)) return false;
      nx += px;
      ny += py;
      have = true;
    }
    const double nl = std::hypot(nx, ny);
    // A side folded back onto the one before has no side to lie beside.
    if (!have || !(nl > 1e-9)) return false;
    double clear = 2 * cell;
    for (int32_t p = f; p < l; ++p)
      if (p != i && p + 1 != i) clear = std::min(clear, Point_Segment_Distance(v, Gs.Work_Points[p], Gs.Work_Points[p + 1]));
    const double d = std::min(cell, clear / 2);
    if (!(d > 0)) return false;
    out[static_cast<std::size_t>(i - f)] = {v.X + d * nx / nl, v.Y + d * ny / nl};
  }
  poly.clear();
  for (int32_t i = f; i <= l; ++i) poly.push_back(Gs.Work_Points[i]);
  for (int32_t i = n - 1; i >= 0; --i) poly.push_back(out[static_cast<std::size_t>(i)]);
  // The path must be a simple ring: no two of its sides that are not neighbours touch.
  const std::size_t m = poly.size();
  for (std::size_t i = 0; i < m; ++i) {
    const T_Work_Point &a = poly[i], &b = poly[(i + 1) % m];
    for (std::size_t j = i + 2; j < m; ++j) {
      if (i == 0 && j == m - 1) continue;
      const T_Work_Point &c = poly[j], &e = poly[(j + 1) % m];
      if (std::max(c.X, e.X) < std::min(a.X, b.X) || std::min(c.X, e.X) > std::max(a.X, b.X) ||
          std::max(c.Y, e.Y) < std::min(a.Y, b.Y) || std::min(c.Y, e.Y) > std::max(a.Y, b.Y))
        continue;
      if (Segments_Touch(a, b, c, e)) return false;
    }
  }
  return true;
}

// ---- The closing by the nearest shore. ----
// Each place of the box takes the side of the shore nearest to it: the Voronoi cell of a side
// is split along the side's own line, a bend's cell lies wholly on the bend's outer side. An
// end's cell is star-shaped from the end: it is split by straight spokes from the end to the
// places on its boundary where the side it borders changes, each sector taking the side of
// the boundary it faces, so an end enclosed by the piece's own turns needs no way out at all.
// Only the part of an end's cell that reaches out past the whole piece, between two borders of
// different sides, is split by a way out from the end, away from the centre of the line.

using Sdg_K = CGAL::Simple_cartesian<double>;
using Sdg_Gt = CGAL::Segment_Delaunay_graph_filtered_traits_without_intersections_2<Sdg_K, CGAL::Field_with_sqrt_tag>;
using Sdg = CGAL::Segment_Delaunay_graph_2<Sdg_Gt>;

struct P2 {
  double X = 0, Y = 0;
  bool operator<(const P2& o) const { return X < o.X || (X == o.X && Y < o.Y); }
  bool operator==(const P2& o) const { return X == o.X && Y == o.Y; }
};

double Cross(const P2& a, const P2& b, const P2& p) { return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X); }

// The most a straight piece lies off the curved border it stands for, in px.
constexpr double Curve_Tol = 0.2;

// Points from a to b (b left out) along the parabola of focus c and directrix through l0 along
// (lx, ly), no chord farther than Curve_Tol from it.
void Parabola_Points(const P2& a, const P2& b, const P2& c, const P2& l0, double lx, double ly, std::vector<P2>& out) {
  const double ll = std::hypot(lx, ly);
  out.push_back(a);
  if (!(ll > 0)) return;
  const double ux = lx / ll, uy = ly / ll;
  const double tc = (c.X - l0.X) * ux + (c.Y - l0.Y) * uy;
  const P2 foot{l0.X + tc * ux, l0.Y + tc * uy};
  double nx = c.X - foot.X, ny = c.Y - foot.Y;
  const double d = std::hypot(nx, ny);
  if (!(d > 1e-9)) return;
  nx /= d;
  ny /= d;
  const double ua = (a.X - foot.X) * ux + (a.Y - foot.Y) * uy, ub = (b.X - foot.X) * ux + (b.Y - foot.Y) * uy;
  // The curvature is at most 1/d: chords of length sqrt(8 d tol) lie within tol of it.
  const double step = std::sqrt(8 * d * Curve_Tol);
  const int n = std::min(4096, static_cast<int>(std::ceil(std::abs(ub - ua) / step)));
  for (int k = 1; k < n; ++k) {
    const double u = ua + (ub - ua) * k / n, s = (u * u + d * d) / (2 * d);
    out.push_back({foot.X + u * ux + s * nx, foot.Y + u * uy + s * ny});
  }
}

// The part of ring `in` where Cross(a, b, p) has sign `keep`, points on the line kept; a
// crossing within 1e-6 of `at` is `at`.
std::vector<P2> Clip(const std::vector<P2>& in, const P2& a, const P2& b, int keep, const P2& at) {
  std::vector<P2> out;
  const std::size_t n = in.size();
  auto side = [&](const P2& p) { return keep * Cross(a, b, p); };
  for (std::size_t i = 0; i < n; ++i) {
    const P2 &p = in[i], &q = in[(i + 1) % n];
    const double sp = side(p), sq = side(q);
    if (sp >= 0) out.push_back(p);
    if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
      const double t = sp / (sp - sq);
      P2 x{p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t};
      if (std::hypot(x.X - at.X, x.Y - at.Y) < 1e-6) x = at;
      out.push_back(x);
    }
  }
  return out;
}

// The line P(f..l) with the stretch within `tail` along it of each end taken straight, from
// the end to the place `tail` along the line (less on a short line, none when the ends nearly
// meet): the direction of a short last side turns by far more than its end moves. False when
// a straight stretch would touch the rest of the line.
bool Straight_Ends(int32_t f, int32_t l, double tail, std::vector<P2>& pts) {
  std::vector<P2> drawn;
  for (int32_t p = f; p <= l; ++p) drawn.push_back({Gs.Work_Points[p].X, Gs.Work_Points[p].Y});
  pts.clear();
  {
    double total = 0;
    for (std::size_t k = 0; k + 1 < drawn.size(); ++k)
      total += std::hypot(drawn[k + 1].X - drawn[k].X, drawn[k + 1].Y - drawn[k].Y);
    // Ends about to be joined keep their own sides, as the ring they nearly close does.
    const P2 e0 = drawn.front(), e1 = drawn.back();
    const double gap = std::hypot(e1.X - e0.X, e1.Y - e0.Y);
    const double lam = std::min({tail, total / 4, std::max(0.0, gap - Coast_Join_Tol) * 10});
    // The place `lam` along the line from its start, and the first point past it.
    auto along = [&](const std::vector<P2>& line, P2& at, std::size_t& next) {
      double left = lam;
      for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const double sl = std::hypot(line[k + 1].X - line[k].X, line[k + 1].Y - line[k].Y);
        if (sl > left) {
          at = {line[k].X + (line[k + 1].X - line[k].X) * left / sl, line[k].Y + (line[k + 1].Y - line[k].Y) * left / sl};
          next = k + 1;
          return;
        }
        left -= sl;
      }
      at = line.back();
      next = line.size() - 1;
    };
    std::vector<P2> back(drawn.rbegin(), drawn.rend());
    P2 b0, b1;
    std::size_t n0 = 0, n1 = 0;
    if (lam > 0) {
      along(drawn, b0, n0);
      along(back, b1, n1);
      n1 = drawn.size() - 1 - n1;  // the last point before b1, in the drawn order
    }
    if (!(lam > 0) || n0 > n1) {
      pts = drawn;
    } else {
      // A place on the first or last side itself would stand in line with its neighbours.
      pts.push_back(drawn.front());
      if (n0 > 1 && !(b0 == drawn.front())) pts.push_back(b0);
      for (std::size_t k = n0; k <= n1; ++k)
        if (!(drawn[k] == pts.back())) pts.push_back(drawn[k]);
      if (n1 + 2 < drawn.size() && !(b1 == pts.back())) pts.push_back(b1);
      if (!(drawn.back() == pts.back())) pts.push_back(drawn.back());
      // The straight sides must not touch the rest of the line.
      const std::size_t m = pts.size();
      for (std::size_t a : {std::size_t{0}, m - 2})
        for (std::size_t b = 0; b + 1 < m; ++b) {
          if (b + 1 >= a && b <= a + 1) continue;
          if (Segments_Touch({pts[a].X, pts[a].Y}, {pts[a + 1].X, pts[a + 1].Y}, {pts[b].X, pts[b].Y}, {pts[b + 1].X, pts[b + 1].Y}))
            return false;
        }
    }
  }
  return pts.size() >= 2;
}

// What lies beyond a border of an end's cell.
enum Beyond : int { Land_Beyond = 0, Water_Beyond = 1, Other_End = 2, Far_Beyond = 3 };

// The water of open piece P(f..l) as polygons whose union, within the box, is its water; false
// when the cells cannot be made.
bool Nearest_Shore_Water(int32_t f, int32_t l, const Corners& box, double tail, std::vector<std::vector<T_Work_Point>>& water) {
  water.clear();
  if (l - f < 1) return false;
  std::vector<P2> pts;
  if (!Straight_Ends(f, l, tail, pts)) return false;
  const int n = static_cast<int>(pts.size());
  if (n < 2) return false;
  std::map<P2, int> index;
  for (int i = 0; i < n; ++i)
    if (!index.emplace(pts[static_cast<std::size_t>(i)], i).second) return false;
  Sdg sdg;
  for (int i = 0; i + 1 < n; ++i)
    sdg.insert(Sdg_Gt::Point_2(pts[static_cast<std::size_t>(i)].X, pts[static_cast<std::size_t>(i)].Y),
               Sdg_Gt::Point_2(pts[static_cast<std::size_t>(i) + 1].X, pts[static_cast<std::size_t>(i) + 1].Y));
  // A ring of far points bounds every cell of the shore far beyond the box.
  const double x0 = box[1].X, y0 = box[1].Y, x1 = box[3].X, y1 = box[3].Y;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, r = 8 * std::hypot(x1 - x0, y1 - y0) + 1;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 3.141592653589793 / 8;
    sdg.insert(Sdg_Gt::Point_2(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  if (sdg.number_of_vertices() != static_cast<std::size_t>(2 * n - 1 + 16)) return false;
  // The ways out leave from the centre of the line.
  double gx = 0, gy = 0;
  if (!Line_Centre(n, [&](int32_t i) -> const P2& { return pts[static_cast<std::size_t>(i)]; }, gx, gy)) return false;
  // Shared borders are made once, so that neighbouring cells meet on the same points.
  std::map<std::pair<P2, P2>, std::vector<P2>> borders;
  bool finite = true;
  auto to_points = [&](const std::vector<P2>& ring) {
    std::vector<T_Work_Point> out;
    for (const P2& q : ring)
      if (!std::isfinite(q.X) || !std::isfinite(q.Y)) finite = false;
    for (const P2& q : ring)
      if (out.empty() || out.back().X != q.X || out.back().Y != q.Y) out.push_back({q.X, q.Y});
    while (out.size() > 1 && out.front().X == out.back().X && out.front().Y == out.back().Y) out.pop_back();
    if (out.size() >= 3) water.push_back(std::move(out));
  };
  const P2 chord_a = pts.back(), chord_b = pts.front();
  for (auto v = sdg.finite_vertices_begin(); v != sdg.finite_vertices_end(); ++v) {
    auto site_of = [&](Sdg::Vertex_handle u, int& i, int& j) {
      const auto site = u->site();
      i = j = -1;
      if (site.is_point()) {
        const auto it = index.find({site.point().x(), site.point().y()});
        if (it == index.end()) return true;  // a far point
        i = it->second;
        return true;
      }
      const auto a = index.find({site.source().x(), site.source().y()});
      const auto b = index.find({site.target().x(), site.target().y()});
      if (a == index.end() || b == index.end()) return false;
      i = std::min(a->second, b->second);
      j = std::max(a->second, b->second);
      return j == i + 1;
    };
    const Sdg::Vertex_handle vh = v;
    int i = -1, j = -1;
    if (!site_of(vh, i, j)) return false;
    if (i < 0) continue;  // a far point's cell lies beyond the box
    const bool end = j < 0 && (i == 0 || i == n - 1);
    // The cell: the Voronoi vertices of the faces round the site joined by their borders, and
    // for an end what lies beyond each border.
    std::vector<P2> cell;
    std::vector<int> beyond;  // per point of the cell: what lies beyond the border from it
    auto fc = sdg.incident_faces(v), done = fc;
    do {
      if (sdg.is_infinite(fc)) return false;
      auto next = fc;
      ++next;
      if (sdg.is_infinite(next)) return false;
      const auto pa = sdg.primal(Sdg::Face_handle(fc)), pb = sdg.primal(Sdg::Face_handle(next));
      P2 a{pa.x(), pa.y()}, b{pb.x(), pb.y()};
      // A Voronoi vertex on a point of the shore is that point.
      for (P2* q : {&a, &b}) {
        auto near = index.lower_bound({q->X - 1e-7, -INFINITY});
        for (; near != index.end() && near->first.X <= q->X + 1e-7; ++near)
          if (std::abs(near->first.Y - q->Y) <= 1e-7) *q = near->first;
      }
      if (a == b) {
        ++fc;
        continue;
      }
      int across = -1;
      for (int k = 0; k < 3; ++k)
        if (fc->neighbor(k) == Sdg::Face_handle(next)) across = k;
      if (across < 0) return false;
      const bool flip = b < a;
      const auto key = flip ? std::make_pair(b, a) : std::make_pair(a, b);
      auto it = borders.find(key);
      if (it == borders.end()) {
        std::vector<P2> curve;
        CGAL::Parabola_segment_2<Sdg_Gt> ps;
        const CGAL::Object o = sdg.primal(Sdg::Edge(Sdg::Face_handle(fc), across));
        if (CGAL::assign(ps, o)) {
          const auto c = ps.center();
          const auto ln = ps.line();
          const auto lp = ln.point(0);
          const auto ld = ln.to_vector();
          Parabola_Points(key.first, key.second, {c.x(), c.y()}, {lp.x(), lp.y()}, ld.x(), ld.y(), curve);
        } else {
          curve.push_back(key.first);
        }
        it = borders.emplace(key, std::move(curve)).first;
      }
      const std::vector<P2>& curve = it->second;
      const std::size_t first = cell.size();
      if (!flip) {
        cell.insert(cell.end(), curve.begin(), curve.end());
      } else {
        cell.push_back(key.second);
        for (std::size_t k = curve.size() - 1; k >= 1; --k) cell.push_back(curve[k]);
      }
      if (end) {
        // The site across this border: the vertex the two faces share besides this one.
        Sdg::Vertex_handle u;
        for (int k = 0; k < 3; ++k)
          if (k != across && fc->vertex(k) != vh) u = fc->vertex(k);
        int ui = -1, uj = -1;
        if (u == Sdg::Vertex_handle() || !site_of(u, ui, uj)) return false;
        int what = Far_Beyond;
        if (ui >= 0 && uj >= 0) {
          // A side: the border lies on one side of its line. Its middle is well off the line.
          const std::vector<P2> whole = [&] {
            std::vector<P2> w(cell.begin() + static_cast<std::ptrdiff_t>(first), cell.end());
            w.push_back(b);
            return w;
          }();
          P2 m = whole[whole.size() / 2];
          if (whole.size() == 2) m = {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
          const P2 &sa = pts[static_cast<std::size_t>(ui)], &sb = pts[static_cast<std::size_t>(uj)];
          if (uj == i || ui == i) {
            // The end's own side: its border runs through the end, water on one half.
            what = -1;
          } else {
            what = Cross(sa, sb, m) > 0 ? Water_Beyond : Land_Beyond;
          }
        } else if (ui >= 0 && (ui == 0 || ui == n - 1)) {
          what = Other_End;
        } else if (ui >= 0) {
          const P2 &pu = pts[static_cast<std::size_t>(ui) - 1], &pp = pts[static_cast<std::size_t>(ui)],
                   &pw = pts[static_cast<std::size_t>(ui) + 1];
          what = Cross(pu, pp, pw) < 0 ? Water_Beyond : Land_Beyond;
        }
        beyond.resize(cell.size(), what);
      }
      ++fc;
    } while (fc != done);
    if (cell.size() < 3) continue;
    if (j >= 0) {
      // A side: the part of its cell on its water side.
      const P2 &a = pts[static_cast<std::size_t>(i)], &b = pts[static_cast<std::size_t>(j)];
      std::vector<P2> half = Clip(cell, a, b, 1, a);
      for (P2& q : half)
        if (std::hypot(q.X - b.X, q.Y - b.Y) < 1e-6) q = b;
      to_points(half);
      continue;
    }
    if (!end) {
      // A bend: its cell lies wholly on its outer side.
      const P2 &u = pts[static_cast<std::size_t>(i) - 1], &p = pts[static_cast<std::size_t>(i)],
               &w = pts[static_cast<std::size_t>(i) + 1];
      if (Cross(u, p, w) < 0) to_points(cell);
      continue;
    }
    // An end: the border with its own side runs through it; the end goes into the cell there,
    // and each half of that border takes the side it borders.
    const P2 e = pts[static_cast<std::size_t>(i)], nb = pts[static_cast<std::size_t>(i == 0 ? 1 : n - 2)];
    const P2 s0 = i == 0 ? e : nb, s1 = i == 0 ? nb : e;  // the own side, drawn way
    std::vector<P2> ring;
    std::vector<int> what;
    const std::size_t m = cell.size();
    for (std::size_t k = 0; k < m; ++k) {
      ring.push_back(cell[k]);
      if (beyond[k] != -1) {
        what.push_back(beyond[k]);
        continue;
      }
      const P2& q = cell[(k + 1) % m];
      const int sa = Cross(s0, s1, cell[k]) > 0 ? Water_Beyond : Land_Beyond;
      const int sb = Cross(s0, s1, q) > 0 ? Water_Beyond : Land_Beyond;
      if (!(cell[k] == e) && !(q == e)) {
        what.push_back(sa);
        ring.push_back(e);
        what.push_back(sb);
      } else {
        what.push_back(cell[k] == e ? sb : sa);
      }
    }
    // Start the walk at the end.
    std::size_t at_e = ring.size();
    for (std::size_t k = 0; k < ring.size(); ++k)
      if (ring[k] == e) at_e = k;
    if (at_e == ring.size()) return false;
    std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(at_e), ring.end());
    std::rotate(what.begin(), what.begin() + static_cast<std::ptrdiff_t>(at_e), what.end());
    // A border with the other end: the side of the line from the last end to the first, as the
    // side that closes a ring would; split where it crosses that line.
    for (std::size_t k = 0; k < ring.size(); ++k) {
      if (what[k] != Other_End) continue;
      const P2 &p = ring[k], &q = ring[(k + 1) % ring.size()];
      const double sp = Cross(chord_a, chord_b, p), sq = Cross(chord_a, chord_b, q);
      what[k] = sp > 0 || (sp == 0 && sq > 0) ? Water_Beyond : Land_Beyond;
      if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
        const double t = sp / (sp - sq);
        ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(k) + 1, P2{p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t});
        what.insert(what.begin() + static_cast<std::ptrdiff_t>(k) + 1, sq > 0 ? Water_Beyond : Land_Beyond);
        ++k;
      }
    }
    // Borders with the far points, between borders of two sides: split by the way out from the
    // end, away from the centre of the line.
    double dx = e.X - gx, dy = e.Y - gy;
    if (!(std::hypot(dx, dy) > 1e-9)) {
      dx = e.X - nb.X;
      dy = e.Y - nb.Y;
    }
    const double way = std::atan2(dy, dx);
    for (std::size_t k = 0; k < ring.size();) {
      if (what[k] != Far_Beyond) {
        ++k;
        continue;
      }
      std::size_t t = k;
      while (t < ring.size() && what[t] == Far_Beyond) ++t;
      // Arcs k..t-1 border far points; the walk starts and ends at the end on its own side, so
      // k > 0 and t < ring.size().
      if (k == 0 || t >= ring.size()) return false;
      const int before = what[k - 1], after = what[t];
      if (before == after) {
        for (std::size_t q = k; q < t; ++q) what[q] = before;
        k = t;
        continue;
      }
      // The angles of the run's points seen from the end, unwrapped along the walk.
      std::vector<double> ang;
      for (std::size_t q = k; q <= t; ++q) {
        const P2& b = ring[q % ring.size()];
        double a = std::atan2(b.Y - e.Y, b.X - e.X);
        if (!ang.empty()) {
          while (a - ang.back() > 3.141592653589793) a -= 2 * 3.141592653589793;
          while (a - ang.back() < -3.141592653589793) a += 2 * 3.141592653589793;
        }
        ang.push_back(a);
      }
      const double lo = std::min(ang.front(), ang.back()), hi = std::max(ang.front(), ang.back());
      const double sgn = ang.back() >= ang.front() ? 1 : -1;
      // The way out's angle nearest the run's range.
      double w = way;
      const double mid = (lo + hi) / 2;
      while (w - mid > 3.141592653589793) w -= 2 * 3.141592653589793;
      while (w - mid < -3.141592653589793) w += 2 * 3.141592653589793;
      std::size_t split = t;  // the first arc after the split
      P2 x{};
      bool inside = false;
      if (sgn * (w - ang.front()) <= 0) {
        split = k;
      } else if (sgn * (w - ang.back()) >= 0) {
        split = t;
      } else {
        for (std::size_t q = k; q < t; ++q) {
          const double a0 = ang[q - k], a1 = ang[q + 1 - k];
          if (sgn * (w - a0) > 0 && sgn * (w - a1) <= 0) {
            const P2 &p = ring[q], &r2 = ring[(q + 1) % ring.size()];
            // Where the ray from the end at angle w meets p r2.
            const double ux = std::cos(w), uy = std::sin(w);
            const double cp = ux * (p.Y - e.Y) - uy * (p.X - e.X), cr = ux * (r2.Y - e.Y) - uy * (r2.X - e.X);
            const double s = cp - cr != 0 ? cp / (cp - cr) : 0;
            x = {p.X + (r2.X - p.X) * s, p.Y + (r2.Y - p.Y) * s};
            split = q + 1;
            inside = true;
            break;
          }
        }
      }
      for (std::size_t q = k; q < t; ++q) what[q] = q < split ? before : after;
      if (inside) {
        ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(split), x);
        what.insert(what.begin() + static_cast<std::ptrdiff_t>(split), after);
        what[split - 1] = before;
        ++t;
      }
      k = t;
    }
    // The sectors: the end and each run of borders beyond which lies water.
    for (std::size_t k = 0; k < ring.size();) {
      if (what[k] != Water_Beyond) {
        ++k;
        continue;
      }
      std::size_t t = k;
      while (t < ring.size() && what[t] == Water_Beyond) ++t;
      std::vector<P2> sector;
      if (k != 0) sector.push_back(e);
      for (std::size_t q = k; q <= t; ++q) sector.push_back(ring[q % ring.size()]);
      to_points(sector);
      k = t;
    }
  }
  return finite && !water.empty();
}

}  // namespace

int16_t Compare_X_Tol(double a, double b) { return a < b - X_Tol ? -1 : a > b + X_Tol ? 1 : 0; }

int16_t Compare_Y_Tol(double a, double b) { return a < b - Y_Tol ? -1 : a > b + Y_Tol ? 1 : 0; }

namespace {

double Point_Segment_Distance(const T_Work_Point& p, const T_Work_Point& a, const T_Work_Point& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

// Half the distance from piece k to the nearest other piece of set A within a cell of it, in
// cells (at least 1 when none is that near). Pieces that do not cross meet nearest at a point
// of one of them.
double Half_Way_To_Others(int32_t k, double h, double w) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  double x0 = Gs.Work_Points[o.First_Point].X, x1 = x0, y0 = Gs.Work_Points[o.First_Point].Y, y1 = y0;
  for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) {
    x0 = std::min(x0, Gs.Work_Points[p].X);
    x1 = std::max(x1, Gs.Work_Points[p].X);
    y0 = std::min(y0, Gs.Work_Points[p].Y);
    y1 = std::max(y1, Gs.Work_Points[p].Y);
  }
  double best = 1;
  const double unit = std::max(h, w);
  if (!(unit > 0)) return best;
  for (int32_t j = 1; j <= Gs.Work_Object_Count; ++j) {
    if (j == k) continue;
    const T_Work_Object& q = Gs.Work_Objects[j];
    for (int32_t p = q.First_Point; p < q.Last_Point; ++p) {
      const T_Work_Point &a = Gs.Work_Points[p], &b = Gs.Work_Points[p + 1];
      if (std::max(a.X, b.X) < x0 - w || std::min(a.X, b.X) > x1 + w || std::max(a.Y, b.Y) < y0 - h ||
          std::min(a.Y, b.Y) > y1 + h)
        continue;
      for (int32_t r = o.First_Point; r < o.Last_Point; ++r) {
        const T_Work_Point &c = Gs.Work_Points[r], &d = Gs.Work_Points[r + 1];
        const double dist = std::min({Point_Segment_Distance(a, c, d), Point_Segment_Distance(b, c, d),
                                      Point_Segment_Distance(c, a, b), Point_Segment_Distance(d, a, b)});
        best = std::min(best, dist / 2 / unit);
      }
    }
  }
  return best;
}

}  // namespace

namespace {

// Whether a piece winds round its own end (a spiral): it turns by Wind_Turns half-turns or more
// all told, an end lies inside the convex hull of its points, Wind_Depth px or more from its
// edges (a hook at an end near the outside does not count), and its ends lie Wind_Gap px apart
// or more (closer ends close across the gap, as a ring). Such a piece takes the nearest shore's
// water; others keep the ways out, which suit a line that does not wind. The choice is a
// threshold: a piece that turns, or whose end lies inside, by about that much can change its
// water by cells when a point moves.
constexpr double Wind_Turns = 1.65, Wind_Gap = 12, Wind_Depth = 15;

double Turn(const std::vector<P2>& pts) {
  double turn = 0;
  for (std::size_t p = 1; p + 1 < pts.size(); ++p) {
    const P2 &a = pts[p - 1], &b = pts[p], &q = pts[p + 1];
    turn += std::atan2((b.X - a.X) * (q.Y - b.Y) - (b.Y - a.Y) * (q.X - b.X), (b.X - a.X) * (q.X - b.X) + (b.Y - a.Y) * (q.Y - b.Y));
  }
  return std::abs(turn) / 3.141592653589793;
}

// Whether point e lies inside the convex hull of P(f..l), `depth` px or more from its edges.
bool Inside_Hull(int32_t f, int32_t l, const T_Work_Point& e, double depth) {
  std::vector<T_Work_Point> pts;
  for (int32_t p = f; p <= l; ++p) pts.push_back(Gs.Work_Points[p]);
  std::sort(pts.begin(), pts.end(),
            [](const T_Work_Point& a, const T_Work_Point& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
  std::vector<T_Work_Point> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t base = hull.size();
    for (const T_Work_Point& q : pts) {
      while (hull.size() >= base + 2 && Orient_Sign(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
      hull.push_back(q);
    }
    hull.pop_back();
    std::reverse(pts.begin(), pts.end());
  }
  if (hull.size() < 3) return false;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const T_Work_Point &a = hull[i], &b = hull[(i + 1) % hull.size()];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    if (!(((b.X - a.X) * (e.Y - a.Y) - (b.Y - a.Y) * (e.X - a.X)) >= depth * len)) return false;
  }
  return true;
}

bool Winds_Round(int32_t f, int32_t l, double gap) {
  if (!(gap >= Wind_Gap)) return false;
  std::vector<P2> drawn;
  for (int32_t p = f; p <= l; ++p) drawn.push_back({Gs.Work_Points[p].X, Gs.Work_Points[p].Y});
  return Turn(drawn) >= Wind_Turns &&
         (Inside_Hull(f, l, Gs.Work_Points[f], Wind_Depth) || Inside_Hull(f, l, Gs.Work_Points[l], Wind_Depth));
}

// The nearest shore's water of piece P(f..l) within the box a cell beyond its points: false
// when the cells cannot be made or do not make one region with at most one hole.
bool Wound_Water(int32_t f, int32_t l, double h, double w, Coast_Water_Part& part) {
  const Corners c = Box(f, l, std::abs(h), std::abs(w));
  std::vector<std::vector<T_Work_Point>> cells;
  if (!Nearest_Shore_Water(f, l, c, std::min(std::abs(h), std::abs(w)), cells)) return false;
  std::vector<T_Work_Point> outer, hole;
  if (!Coast_Water_Union(cells, c[1].X, c[1].Y, c[3].X, c[3].Y, outer, hole)) return false;
  part.Outer = std::move(outer);
  part.Hole = std::move(hole);
  part.X0 = c[1].X;
  part.Y0 = c[1].Y;
  part.X1 = c[3].X;
  part.Y1 = c[3].Y;
  return true;
}

}  // namespace

bool Coast_Piece_Is_Ring(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  return o.Last_Point - o.First_Point >= 3 && Gs.Work_Points[o.First_Point] == Gs.Work_Points[o.Last_Point];
}

void Coast_Close_Pieces() {
  // The pixel height of an LOD13 row and width of a column.
  const double h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * Lod13_Height;
  const double w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * Lod13_Width;
  std::vector<T_Work_Point> poly, walk;
  std::vector<Coast_Water_Part> parts;
  std::vector<int32_t> failed;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    const int32_t f = o.First_Point, l = o.Last_Point;
    const bool sizes = std::isfinite(h) && std::isfinite(w);
    Coast_Water_Part part;
    part.K = k;
    // Ends that nearly meet close along the side between them, as a ring: nudged either way,
    // the gap is closed the same way.
    const bool ring_drawn = Coast_Piece_Is_Ring(k);
    const double gap = std::hypot(Gs.Work_Points[l].X - Gs.Work_Points[f].X, Gs.Work_Points[l].Y - Gs.Work_Points[f].Y);
    const bool chord_near = !ring_drawn && sizes && gap < Chord_Full && Chord_Closes(f, l);
    Corners c{};
    // A spiral: the nearest shore's water (if its cells cannot be made, the ways out's).
    if (!ring_drawn && sizes && l - f >= 2 && Winds_Round(f, l, gap) && Wound_Water(f, l, h, w, part)) {
      parts.push_back(std::move(part));
      continue;
    }
    // Ways out that start on that side may run across the piece near the ends: the side
    // alone closes it then, leaving out no more than the ways out would have left between
    // them.
    bool away = false;
    if (!ring_drawn && l > f && sizes && !(chord_near && Chord_Parted(gap) < Chord_Min_Width))
      away = Walk_Away_From_Centre(f, l, std::abs(h), std::abs(w), poly, c, true);
    if (sizes && (ring_drawn || (chord_near && !away))) {
      // A coastline drawn round: its water is what it encloses, or (an island) the box a
      // cell beyond it less what it encloses; where it starts and which way it runs do not
      // matter.
      std::vector<T_Work_Point> ring;
      for (int32_t p = f; p < (ring_drawn ? l : l + 1); ++p) ring.push_back(Gs.Work_Points[p]);
      double a = 0;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const T_Work_Point &p = ring[i], &q = ring[(i + 1) % ring.size()];
        a += p.X * q.Y - q.X * p.Y;
      }
      // An island's water reaches a cell beyond it, but never more than halfway to another
      // coast: it does not cover land that coast drew (its bank, another island).
      const double reach = std::min(1.0, Half_Way_To_Others(k, std::abs(h), std::abs(w)));
      const Corners c = Box(f, l, std::abs(h) * reach, std::abs(w) * reach);
      part.Ring = true;
      part.X0 = c[1].X;
      part.Y0 = c[1].Y;
      part.X1 = c[3].X;
      part.Y1 = c[3].Y;
      if (a > 0) {
        // The water lies on the right of the drawn sides: inside.
        part.Outer = ring;
      } else {
        part.Outer.assign(c.begin() + 1, c.begin() + 5);
        part.Hole = ring;
      }
      parts.push_back(std::move(part));
      continue;
    }
    Exit exit;
    // Ends that go out side by side may run across the piece beside the other end: then
    // each goes its own way.
    if (l > f && sizes && (away || Walk_Away_From_Centre(f, l, std::abs(h), std::abs(w), poly, c, false))) {
      part.Outer = poly;
    } else if (l > f && sizes && Walk_Round_Box(f, l, std::abs(h), std::abs(w), exit, walk)) {
      c = Box(f, l, std::abs(h), std::abs(w));
      for (int32_t p = f; p <= l; ++p) part.Outer.push_back(Gs.Work_Points[p]);
      part.Outer.push_back(exit.R);
      part.Outer.insert(part.Outer.end(), walk.begin(), walk.end());
    } else if (l > f && sizes && Close_Along_Line(f, l, std::min(std::abs(h), std::abs(w)), poly)) {
      part.Outer = poly;
      c[1] = c[3] = poly.front();
      for (const T_Work_Point& q : poly) {
        c[1] = {std::min(c[1].X, q.X), std::min(c[1].Y, q.Y)};
        c[3] = {std::max(c[3].X, q.X), std::max(c[3].Y, q.Y)};
      }
    } else {
      // A piece that cannot be closed is left out alone, named.
      failed.push_back(k);
      continue;
    }
    part.X0 = c[1].X;
    part.Y0 = c[1].Y;
    part.X1 = c[3].X;
    part.Y1 = c[3].Y;
    parts.push_back(std::move(part));
  }
  Coast_Combine(parts, failed);
  std::sort(failed.begin(), failed.end());
  for (int32_t k : failed) Coast_Piece_Fail(k);
  Work_B_To_A();
  Work_B_Release();
}

}  // namespace vx
