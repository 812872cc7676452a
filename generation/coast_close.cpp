// The closing walk: each open coast piece of set A becomes a closed water polygon round a box
// beyond the piece's extreme points, from its ends straight out away from the centre of its
// line; a piece whose end lies deep in a hook of it, from its ends along a meridian or a
// parallel round a box a cell beyond it.
#include <algorithm>
#include <array>
#include <cmath>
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

bool Walk_Away_From_Centre(int32_t f, int32_t l, double h, double w_cell, std::vector<T_Work_Point>& poly, Corners& box,
                           bool side_by_side) {
  if (l - f < 1) return false;
  // The centre of the line itself, each side weighing its length: a point in line with its
  // neighbours, kept or cleaned away, does not move it.
  double gx = 0, gy = 0, len = 0;
  for (int32_t p = f; p < l; ++p) {
    const T_Work_Point &a = Gs.Work_Points[p], &b = Gs.Work_Points[p + 1];
    const double s = std::hypot(b.X - a.X, b.Y - a.Y);
    gx += s * (a.X + b.X) / 2;
    gy += s * (a.Y + b.Y) / 2;
    len += s;
  }
  if (!(len > 0)) return false;
  gx /= len;
  gy /= len;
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
