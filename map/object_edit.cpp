#include "map/object_edit.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"
#include "core/state.h"
#include "map/layer_objects.h"
#include "map/object_index.h"
#include "map/view.h"

namespace vx {

namespace {

// The view's top-left map point taken once per search: Img_To_Screen without recomputing
// it for every vertex (a pick walks every vertex of the project).
struct View_Of {
  double X0 = 0, Y0 = 0, Z = 1;
  View_Of() {
    Screen_To_Img(0.0, 0.0, X0, Y0);
    Z = St.Zoom;
  }
  void At(int32_t p, double& sx, double& sy) const {
    sx = (St.Points[p].X - X0) * Z;
    sy = (St.Points[p].Y - Y0) * Z;
  }
  double Dist2(int32_t p, double x, double y) const {
    double sx = 0, sy = 0;
    At(p, sx, sy);
    return (x - sx) * (x - sx) + (y - sy) * (y - sy);
  }
};

int32_t Last_Object() { return std::min(St.Object_Count, St.Objects.Allocated()); }

bool Has_Points(int32_t obj) {
  const T_Object& o = St.Objects[obj];
  return o.Point_Count >= 1 && Point_Valid(o.First_Point);
}

}  // namespace

double Segment_Distance(int32_t p1, int32_t p2, double x, double y) {
  double ax = 0, ay = 0, bx = 0, by = 0;
  Img_To_Screen(St.Points[p1].X, St.Points[p1].Y, ax, ay);
  Img_To_Screen(St.Points[p2].X, St.Points[p2].Y, bx, by);
  if (ax == bx) {
    if (y >= std::min(ay, by) && y <= std::max(ay, by)) return std::abs(x - ax);
    return -1;
  }
  if (ay == by) {
    if (x >= std::min(ax, bx) && x <= std::max(ax, bx)) return std::abs(y - ay);
    return -1;
  }
  double a = 0, b = 0;
  Line_Through_Points(ax, ay, bx, by, a, b);
  const double a2 = -1 / a;
  const double b2 = y - a2 * x;
  const double xf = (b2 - b) / (a - a2);
  const double yf = xf * a + b;
  if (xf < std::min(ax, bx) || xf > std::max(ax, bx) || yf < std::min(ay, by) || yf > std::max(ay, by)) return -1;
  return std::sqrt((x - xf) * (x - xf) + (y - yf) * (y - yf));
}

double Segment_Ends_Mean_Distance(int32_t p1, int32_t p2, double x, double y) {
  const View_Of v;
  return (std::sqrt(v.Dist2(p1, x, y)) + std::sqrt(v.Dist2(p2, x, y))) / 2;
}

bool Object_Is_Closed(int32_t obj) {
  const T_Obj_Attr& a = St.Objects[obj].Attr;
  if (a.Surf_Shore < 2) return true;
  return Line_Is_Closed(a);
}

namespace {

// The squared view distance from (x, y) to a box of map points.
[[gnu::always_inline]] inline double Box_Distance2(const View_Of& v, const Map_Box& b, double x, double y) {
  const double sx0 = (b.Min_X - v.X0) * v.Z, sx1 = (b.Max_X - v.X0) * v.Z;
  const double sy0 = (b.Min_Y - v.Y0) * v.Z, sy1 = (b.Max_Y - v.Y0) * v.Z;
  const double dx = x < sx0 ? sx0 - x : x > sx1 ? x - sx1 : 0;
  const double dy = y < sy0 ? sy0 - y : y > sy1 ? y - sy1 : 0;
  return dx * dx + dy * dy;
}

// The squared view distance from (x, y) to the segment from (ax, ay) to (bx, by): to its
// nearest point, an end when the foot of the perpendicular lies beside it.
[[gnu::always_inline]] inline double Segment_Distance2(double ax, double ay, double bx, double by, double x,
                                                       double y) {
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double d = (x - ax) * (x - ax) + (y - ay) * (y - ay);
  const double e = (x - bx) * (x - bx) + (y - by) * (y - by);
  if (e < d) d = e;
  if (!(len2 > 0)) return d;
  const double t = ((x - ax) * dx + (y - ay) * dy) / len2;
  if (!(t > 0 && t < 1)) return d;
  const double fx = ax + t * dx - x, fy = ay + t * dy - y;
  const double f = fx * fx + fy * fy;
  return f < d ? f : d;
}

// Lines as near to within rounding: the same line drawn twice (an edge two objects share)
// measures a hair apart from its two sets of ends, and the pick must not turn on that hair.
bool Same_Distance(double a, double b) { return std::abs(a - b) <= 1e-10 * std::max(a, b) + 1e-12; }

// A bound at least this far beyond the best distance cannot hide a nearer line: the foot of a
// perpendicular is computed, and may round a hair outside the box the bound is measured to.
bool Bound_Beyond(double bound, double best) { return bound > best * (1 + 1e-9) + 1e-9; }

// A pick first looks at the objects within this many view pixels of the point, then doubles
// the square until the best line found lies within it.
constexpr double Pick_First_Reach = 16;

// The search of the objects that `wanted` accepts, done with the index: the object whose line
// (its segments, with the closing one of a closed ring) passes nearest the point wins; between
// lines as near (Same_Distance), the one with the nearer vertex, then the lower index. Only
// the objects the grid lists in a square round the point are looked at, the square widened
// until the best line found lies within its reach: what lies outside cannot be nearer. An
// object whose bounds lie beyond the best line so far cannot win and is not walked, nor is a
// run of vertices whose bounds lie beyond both the object's nearest line and its nearest
// vertex so far (the segments joining runs are measured in any case).
template <typename Wanted>
int32_t Nearest_Object_Where(double x, double y, Wanted wanted) {
  const View_Of v;
  struct Candidate {
    int32_t Obj;
    double Bound;
  };
  // Kept from pick to pick: a region's lists are larger than what malloc keeps on its heap,
  // so each pick would otherwise map and fault in fresh pages for them.
  thread_local std::vector<Candidate> cands;
  thread_local std::vector<int32_t> listed, seen;
  double best_line = Pick_Start_Distance, best_vertex = Pick_Start_Distance;
  int32_t found = 0;
  auto Nearest_Vertex_Distance = [&](const Object_Chain* c) {
    double d = Pick_Start_Distance;
    // A run whose bounds lie no nearer than d holds no nearer vertex.
    for (int32_t b = 0, k = 0; k < c->N; ++b, k += Chain_Block) {
      const Vertex_Run& r = c->Runs[b];
      if (!c->Has_NaN && Box_Distance2(v, r.Box, x, y) >= d) continue;
      int32_t p = r.First;
      for (int32_t i = std::min(Chain_Block, c->N - k); i > 0; --i, p = St.Points[p].Next) {
        const double sx = (St.Points[p].X - v.X0) * v.Z, sy = (St.Points[p].Y - v.Y0) * v.Z;
        const double dv = (x - sx) * (x - sx) + (y - sy) * (y - sy);
        if (dv < d) d = dv;
      }
    }
    return d;
  };
  auto measure = [&](const Candidate& cand) {
    if (cand.Obj == found || Bound_Beyond(cand.Bound, best_line)) return;
    const bool closed = Object_Is_Closed(cand.Obj);
    const Object_Chain* c = Object_Chain_Of(cand.Obj);
    double line = Pick_Start_Distance;
    double px = 0, py = 0;  // the vertex before, in view pixels
    auto visit = [&](int32_t p, bool first) {
      const double sx = (St.Points[p].X - v.X0) * v.Z, sy = (St.Points[p].Y - v.Y0) * v.Z;
      const double dl = first ? (x - sx) * (x - sx) + (y - sy) * (y - sy) : Segment_Distance2(px, py, sx, sy, x, y);
      if (dl < line) line = dl;
      px = sx;
      py = sy;
    };
    for (int32_t b = 0, k = 0; k < c->N; ++b, k += Chain_Block) {
      const Vertex_Run& r = c->Runs[b];
      const int32_t n = std::min(Chain_Block, c->N - k);
      const double run_bound = c->Has_NaN ? 0 : Box_Distance2(v, r.Box, x, y);
      if (!c->Has_NaN && Bound_Beyond(run_bound, line)) {
        // Only the segment from the run before into this one.
        if (k > 0) visit(r.First, false);
        if (n > 1) visit(r.Last, true);
        continue;
      }
      int32_t p = r.First;
      for (int32_t i = 0; i < n; ++i, p = St.Points[p].Next) visit(p, k == 0 && i == 0);
    }
    if (closed && c->N >= 3) {
      const int32_t first = c->Runs[0].First;
      const double sx = (St.Points[first].X - v.X0) * v.Z, sy = (St.Points[first].Y - v.Y0) * v.Z;
      const double dl = Segment_Distance2(px, py, sx, sy, x, y);
      if (dl < line) line = dl;
    }
    const bool same = found != 0 && Same_Distance(line, best_line);
    if (!same && !(line < best_line)) return;
    // The nearest vertex only decides between lines as near: it is sought only for those.
    const double vertex = Nearest_Vertex_Distance(c);
    if (!same || vertex < best_vertex || (vertex == best_vertex && cand.Obj < found)) {
      best_line = line;
      best_vertex = vertex;
      found = cand.Obj;
    }
  };
  // The point on the map; a square of `reach` view pixels round it, a hair wider so that an
  // object the grid leaves out lies no nearer than `reach` after rounding.
  const double mx = v.X0 + x / v.Z, my = v.Y0 + y / v.Z;
  seen.clear();
  for (double reach = Pick_First_Reach;; reach *= 2) {
    const double half = reach / v.Z * (1 + 1e-6) + 1e-6;
    const Map_Box box{mx - half, my - half, mx + half, my + half};
    const bool all = reach == Pick_First_Reach ? Objects_Meeting(box, listed) : Objects_Meeting_Again(box, listed);
    // The objects not looked at in a narrower square, nearest box first: it gives a best line
    // that most boxes lie beyond.
    cands.clear();
    std::size_t nearest = 0;
    auto before = seen.begin();
    for (int32_t o : listed) {
      while (before != seen.end() && *before < o) ++before;
      if (before != seen.end() && *before == o) continue;
      if (!Has_Points(o) || !wanted(o)) continue;
      const Object_Chain* c = Object_Chain_Of(o);
      if (c == nullptr || c->N == 0) continue;
      cands.push_back({o, c->Has_NaN ? 0 : Box_Distance2(v, c->Box, x, y)});
      if (cands.back().Bound < cands[nearest].Bound) nearest = cands.size() - 1;
    }
    if (!cands.empty()) measure(cands[nearest]);
    for (const Candidate& cand : cands) measure(cand);
    if (all || (found != 0 && Bound_Beyond(reach * reach, best_line))) break;
    std::swap(seen, listed);
  }
  return found;
}

}  // namespace

int32_t Nearest_Object(double x, double y) {
  return Nearest_Object_Where(x, y, [](int32_t) { return true; });
}

int32_t Nearest_End(int32_t obj, double x, double y) {
  if (!Object_Valid(obj) || !Has_Points(obj)) return 0;
  const T_Object& o = St.Objects[obj];
  if (o.Point_Count == 1 || !Point_Valid(o.Last_Point)) return o.First_Point;
  const View_Of v;
  return v.Dist2(o.First_Point, x, y) < v.Dist2(o.Last_Point, x, y) ? o.First_Point : o.Last_Point;
}

int32_t Nearest_Vertex(int32_t obj, double x, double y) {
  if (!Object_Valid(obj) || !Has_Points(obj)) return 0;
  const View_Of v;
  double best = Pick_Start_Distance;
  int32_t found = 0;
  Chain_Walk(obj, [&](int32_t p) {
    const double d = v.Dist2(p, x, y);
    if (d < best) {
      best = d;
      found = p;
    }
  });
  return found;
}

int32_t Nearest_Link_Candidate(double x, double y) {
  return Nearest_Object_Where(x, y, [](int32_t o) {
    const T_Obj_Attr& a = St.Objects[o].Attr;
    return a.Surf_Shore < 2 && a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 0;
  });
}

bool Nearest_Segment(int32_t obj, double x, double y, Segment_Pick& pick) {
  if (!Object_Valid(obj)) return false;
  const T_Object& o = St.Objects[obj];
  if (o.Point_Count < 2 || !Point_Valid(o.First_Point) || !Point_Valid(o.Last_Point)) return false;
  const bool closed = Object_Is_Closed(obj);
  pick = {o.First_Point, o.Last_Point, closed};
  if (o.Point_Count == 2) return true;

  // The chain's segments in order, then the closing one of a closed ring.
  std::vector<std::pair<int32_t, int32_t>> segs;
  int32_t prev = 0;
  Chain_Walk(obj, [&](int32_t p) {
    if (prev != 0) segs.emplace_back(prev, p);
    prev = p;
  });
  if (closed) segs.emplace_back(o.First_Point, o.Last_Point);
  if (segs.empty()) return false;

  double best = Pick_Start_Distance;
  bool found = false;
  for (const auto& [p1, p2] : segs) {
    const double d = Segment_Distance(p1, p2, x, y);
    if (d != -1 && d < best) {
      best = d;
      pick.P1 = p1;
      pick.P2 = p2;
      found = true;
    }
  }
  if (!found) {
    for (const auto& [p1, p2] : segs) {
      const double d = Segment_Ends_Mean_Distance(p1, p2, x, y);
      if (d < best) {
        best = d;
        pick.P1 = p1;
        pick.P2 = p2;
      }
    }
  }
  const bool ends = (pick.P1 == o.First_Point && pick.P2 == o.Last_Point) ||
                    (pick.P1 == o.Last_Point && pick.P2 == o.First_Point);
  // On an open line the first-last pair can only be its one chain segment.
  pick.At_Start = closed && ends;
  return true;
}

bool Point_Of_Object(int32_t obj, int32_t p) {
  if (!Object_Valid(obj) || !Point_Valid(p)) return false;
  bool found = false;
  Chain_Walk(obj, [&](int32_t q) { found = found || q == p; });
  return found;
}

int32_t Point_Append_At_End(int32_t obj, int32_t end, double x, double y) {
  if (!Object_Valid(obj) || !Point_Valid(end)) return 0;
  // Joining anywhere but at an end of this object would break a chain.
  {
    const T_Object& o = St.Objects[obj];
    const bool last = end == o.Last_Point && St.Points[end].Next == 0;
    const bool first = end == o.First_Point && St.Points[end].Prev == 0;
    if (!last && !first) return 0;
  }
  const int32_t n = Point_Add();
  T_Object& o = St.Objects[obj];
  if (St.Points[end].Next == 0) {
    St.Points[end].Next = n;
    St.Points[n].Prev = end;
    St.Points[n].Next = 0;
    o.Last_Point = n;
  } else {
    St.Points[end].Prev = n;
    St.Points[n].Next = end;
    St.Points[n].Prev = 0;
    o.First_Point = n;
  }
  St.Points[n].X = x;
  St.Points[n].Y = y;
  ++o.Point_Count;
  Object_Geometry_Changed(obj);
  return n;
}

int32_t Point_Insert(int32_t obj, int32_t p, int32_t p_next, bool at_start, double x, double y) {
  if (!Object_Valid(obj) || !Point_Valid(p)) return 0;
  if (at_start ? p != St.Objects[obj].First_Point
               : !Point_Valid(p_next) || St.Points[p].Next != p_next || !Point_Of_Object(obj, p))
    return 0;
  const int32_t n = Point_Add();
  T_Object& o = St.Objects[obj];
  St.Points[n].X = x;
  St.Points[n].Y = y;
  ++o.Point_Count;
  if (!at_start) {
    St.Points[p].Next = n;
    St.Points[n].Prev = p;
    St.Points[p_next].Prev = n;
    St.Points[n].Next = p_next;
  } else {
    St.Points[p].Prev = n;
    St.Points[n].Next = p;
    St.Points[n].Prev = 0;
    o.First_Point = n;
  }
  Object_Geometry_Changed(obj);
  return n;
}

bool Point_Unlink(int32_t obj, int32_t p) {
  if (!Point_Of_Object(obj, p)) return false;
  T_Object& o = St.Objects[obj];
  T_Point& pt = St.Points[p];
  if (p == o.First_Point) {
    o.First_Point = pt.Next;
    if (Point_Valid(pt.Next)) St.Points[pt.Next].Prev = 0;
  } else if (p == o.Last_Point) {
    o.Last_Point = pt.Prev;
    if (Point_Valid(pt.Prev)) St.Points[pt.Prev].Next = 0;
  } else {
    if (Point_Valid(pt.Prev)) St.Points[pt.Prev].Next = pt.Next;
    if (Point_Valid(pt.Next)) St.Points[pt.Next].Prev = pt.Prev;
  }
  --o.Point_Count;
  Object_Geometry_Changed(obj);
  return true;
}

int32_t Next_Object_With_Points(int32_t from) {
  const int32_t last = Last_Object();
  if (last < 2) return 0;
  int32_t start = 2;
  if (from >= 2 && from < last) start = from + 1;
  int32_t o = start;
  for (int32_t visited = 0; visited < last - 1; ++visited) {
    if (Has_Points(o)) return o;
    o = o >= last ? 2 : o + 1;
  }
  return 0;
}

bool Nudge_Step(int key_code, int shift, double zoom, double& dx, double& dy) {
  if (key_code < 37 || key_code > 40) return false;
  double step = 0;
  switch (shift) {
    case 1: step = 1; break;
    case 2: step = 5; break;
    case 4: step = 20; break;
    default: return false;
  }
  step /= zoom;
  dx = key_code == 37 ? -step : key_code == 39 ? step : 0;
  dy = key_code == 38 ? -step : key_code == 40 ? step : 0;
  return true;
}

bool Object_Nudge(int32_t obj, double dx, double dy) {
  if (!Object_Valid(obj)) return false;
  const T_Obj_Attr& a = St.Objects[obj].Attr;
  if (a.Surf_Shore < 2 && a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 0 && a.Linked_Image != 0) {
    const int32_t last_image = std::min(St.Image_Count, St.Images.Allocated());
    for (int32_t k = 1; k <= last_image; ++k) {
      const T_Placed_Image& im = St.Images[k];
      if (im.Image_Id != a.Linked_Image) continue;
      bool inside = true;
      Chain_Walk(obj, [&](int32_t p) {
        const double x = St.Points[p].X + dx, y = St.Points[p].Y + dy;
        if (x < im.X1 || x > im.X2 || y < im.Y1 || y > im.Y2) inside = false;
      });
      if (!inside) return false;
      break;
    }
  }
  Chain_Walk(obj, [&](int32_t p) {
    St.Points[p].X += dx;
    St.Points[p].Y += dy;
  });
  Object_Geometry_Changed(obj);
  return true;
}

}  // namespace vx
