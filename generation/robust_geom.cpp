#include "generation/robust_geom.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace vx {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using Fb0 = CGAL::Constrained_triangulation_face_base_2<K>;
using Fb = CGAL::Triangulation_face_base_with_info_2<int32_t, K, Fb0>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
// Exact predicates; an intersection of two edges (a ring that crosses itself, which the
// preparation refuses before) gets a constructed point instead of an exception.
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// The triangles merged so far, as half-edges round each piece (counter-clockwise in the
// numbers, which is clockwise on the map).
struct Half_Edge {
  int32_t Origin = 0;
  int32_t Next = 0, Prev = 0, Twin = -1;
  int32_t Face = 0;
  bool Alive = true;
};

struct Merge_Mesh {
  std::vector<T_Work_Point> Pts;
  std::vector<Half_Edge> He;
  std::vector<int32_t> Parent, Size, Rep;

  int32_t Root(int32_t f) {
    while (Parent[static_cast<std::size_t>(f)] != f) {
      Parent[static_cast<std::size_t>(f)] = Parent[static_cast<std::size_t>(Parent[static_cast<std::size_t>(f)])];
      f = Parent[static_cast<std::size_t>(f)];
    }
    return f;
  }
  const T_Work_Point& At(int32_t h) const { return Pts[static_cast<std::size_t>(He[static_cast<std::size_t>(h)].Origin)]; }
  int32_t Dest(int32_t h) const { return He[static_cast<std::size_t>(He[static_cast<std::size_t>(h)].Next)].Origin; }

  // Whether x, a, w make a left turn or run straight on (not a fold back).
  bool Convex_At(int32_t x, int32_t a, int32_t w) const {
    const T_Work_Point &px = Pts[static_cast<std::size_t>(x)], &pa = Pts[static_cast<std::size_t>(a)],
                       &pw = Pts[static_cast<std::size_t>(w)];
    int s = Orient_Sign(px, pa, pw);
    if (s > 0) return true;
    if (s < 0) return false;
    return (pa.X - px.X) * (pw.X - pa.X) + (pa.Y - px.Y) * (pw.Y - pa.Y) > 0;
  }

  // Removes the diagonal h when the union of its two pieces stays convex and small enough.
  void Try_Merge(int32_t h, int32_t max_points) {
    Half_Edge& e = He[static_cast<std::size_t>(h)];
    if (!e.Alive || e.Twin < 0) return;
    int32_t t = e.Twin;
    int32_t fh = Root(e.Face), ft = Root(He[static_cast<std::size_t>(t)].Face);
    if (fh == ft) return;
    if (Size[static_cast<std::size_t>(fh)] + Size[static_cast<std::size_t>(ft)] - 2 > max_points) return;
    const Half_Edge& et = He[static_cast<std::size_t>(t)];
    int32_t a = e.Origin, b = et.Origin;
    int32_t x = He[static_cast<std::size_t>(e.Prev)].Origin, w = Dest(et.Next);
    int32_t z = He[static_cast<std::size_t>(et.Prev)].Origin, y = Dest(e.Next);
    if (!Convex_At(x, a, w) || !Convex_At(z, b, y)) return;
    int32_t hp = e.Prev, hn = e.Next, tp = et.Prev, tn = et.Next;
    He[static_cast<std::size_t>(hp)].Next = tn;
    He[static_cast<std::size_t>(tn)].Prev = hp;
    He[static_cast<std::size_t>(tp)].Next = hn;
    He[static_cast<std::size_t>(hn)].Prev = tp;
    He[static_cast<std::size_t>(h)].Alive = false;
    He[static_cast<std::size_t>(t)].Alive = false;
    Parent[static_cast<std::size_t>(ft)] = fh;
    Size[static_cast<std::size_t>(fh)] += Size[static_cast<std::size_t>(ft)] - 2;
    Rep[static_cast<std::size_t>(fh)] = hn;
  }
};

}  // namespace

int Orient_Sign(double ax, double ay, double bx, double by, double cx, double cy) {
  // The plain product decides when it is clearly away from zero; the library's exact
  // predicate otherwise.
  double l = (bx - ax) * (cy - ay), r = (cx - ax) * (by - ay);
  double det = l - r;
  double bound = (std::fabs(l) + std::fabs(r)) * 3.3306690738754716e-16;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return static_cast<int>(CGAL::orientation(K::Point_2(ax, ay), K::Point_2(bx, by), K::Point_2(cx, cy)));
}

double Ring_Area2(const T_Work_Point* pts, std::size_t n) {
  if (n < 3) return 0;
  // Relative to the first point, so large coordinates cost no precision.
  double s = 0;
  const T_Work_Point& o = pts[0];
  for (std::size_t i = 1; i + 1 < n; ++i)
    s += (pts[i].X - o.X) * (pts[i + 1].Y - o.Y) - (pts[i + 1].X - o.X) * (pts[i].Y - o.Y);
  return s;
}

namespace {

bool Lex_Less(const T_Work_Point& a, const T_Work_Point& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); }

}  // namespace

bool Segments_Touch(const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& c, const T_Work_Point& d) {
  int o1 = Orient_Sign(a, b, c), o2 = Orient_Sign(a, b, d), o3 = Orient_Sign(c, d, a), o4 = Orient_Sign(c, d, b);
  if (o1 * o2 > 0 || o3 * o4 > 0) return false;
  if (o1 != 0 || o2 != 0 || o3 != 0 || o4 != 0) return true;
  // All on one line: the boxes overlap.
  return std::max(std::min(a.X, b.X), std::min(c.X, d.X)) <= std::min(std::max(a.X, b.X), std::max(c.X, d.X)) &&
         std::max(std::min(a.Y, b.Y), std::min(c.Y, d.Y)) <= std::min(std::max(a.Y, b.Y), std::max(c.Y, d.Y));
}

namespace {

// One edge in the sweep, from its lexicographically lower end L to its upper end R.
struct Sweep_Edge {
  T_Work_Point L, R;
  std::size_t Id;
};

// Below at the sweep line: the edge that starts later is placed against the other's line;
// a tie (it starts on that line) goes by where it heads.
struct Sweep_Below {
  const std::vector<Sweep_Edge>* E;
  bool operator()(std::size_t s, std::size_t t) const {
    if (s == t) return false;
    const Sweep_Edge &a = (*E)[s], &b = (*E)[t];
    if (Lex_Less(b.L, a.L) || (!Lex_Less(a.L, b.L) && s > t)) {
      int o = Orient_Sign(b.L, b.R, a.L);
      if (o == 0) o = Orient_Sign(b.L, b.R, a.R);
      if (o != 0) return o < 0;
      return s < t;
    }
    int o = Orient_Sign(a.L, a.R, b.L);
    if (o == 0) o = Orient_Sign(a.L, a.R, b.R);
    if (o != 0) return o > 0;
    return s < t;
  }
};

}  // namespace

bool Ring_May_Meet_Itself(const T_Work_Point* pts, std::size_t n) {
  if (n < 4) return n == 3 ? false : true;
  // Repeated points and folds are left to the caller's full test.
  std::vector<T_Work_Point> sorted(pts, pts + n);
  std::sort(sorted.begin(), sorted.end(), Lex_Less);
  for (std::size_t i = 1; i < n; ++i)
    if (sorted[i] == sorted[i - 1]) return true;
  for (std::size_t i = 0; i < n; ++i) {
    const T_Work_Point &p = pts[(i + n - 1) % n], &v = pts[i], &q = pts[(i + 1) % n];
    if (Orient_Sign(p, v, q) == 0 && (v.X - p.X) * (q.X - v.X) + (v.Y - p.Y) * (q.Y - v.Y) <= 0) return true;
  }
  std::vector<Sweep_Edge> edges(n);
  for (std::size_t i = 0; i < n; ++i) {
    const T_Work_Point &a = pts[i], &b = pts[(i + 1) % n];
    edges[i] = Lex_Less(a, b) ? Sweep_Edge{a, b, i} : Sweep_Edge{b, a, i};
  }
  // Events: each edge leaves at its upper end and enters at its lower end; at one point the
  // leaving go first, so that neighbours along the ring meet only at their shared vertex.
  struct Event {
    T_Work_Point P;
    int Enter;
    std::size_t Edge;
  };
  std::vector<Event> events;
  events.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    events.push_back({edges[i].L, 1, i});
    events.push_back({edges[i].R, 0, i});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (Lex_Less(a.P, b.P)) return true;
    if (Lex_Less(b.P, a.P)) return false;
    if (a.Enter != b.Enter) return a.Enter < b.Enter;
    return a.Edge < b.Edge;
  });
  auto neighbours = [n](std::size_t a, std::size_t b) { return (a + 1) % n == b || (b + 1) % n == a; };
  auto meet = [&](std::size_t a, std::size_t b) {
    if (neighbours(a, b)) return false;
    return Segments_Touch(edges[a].L, edges[a].R, edges[b].L, edges[b].R);
  };
  using Status = std::set<std::size_t, Sweep_Below>;
  Status status(Sweep_Below{&edges});
  std::vector<Status::iterator> where(n, status.end());
  for (const Event& ev : events) {
    if (ev.Enter == 1) {
      auto [it, fresh] = status.insert(ev.Edge);
      if (!fresh) return true;
      where[ev.Edge] = it;
      if (it != status.begin() && meet(*std::prev(it), ev.Edge)) return true;
      if (std::next(it) != status.end() && meet(*std::next(it), ev.Edge)) return true;
    } else {
      auto it = where[ev.Edge];
      if (it == status.end()) return true;
      auto above = std::next(it);
      if (it != status.begin() && above != status.end() && meet(*std::prev(it), *above)) return true;
      status.erase(it);
      where[ev.Edge] = status.end();
    }
  }
  return false;
}

std::vector<std::vector<T_Work_Point>> Convex_Partition(const std::vector<T_Work_Point>& ring, int32_t max_points) {
  std::vector<std::vector<T_Work_Point>> pieces;
  const std::size_t n = ring.size();
  if (n < 3) return pieces;
  if (max_points < 3) max_points = 3;
  Cdt cdt;
  // Points in spatial order (far cheaper to insert than along the ring), then the edges.
  std::vector<K::Point_2> points;
  points.reserve(n);
  for (const T_Work_Point& p : ring) points.emplace_back(p.X, p.Y);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  using Sort_Traits = CGAL::Spatial_sort_traits_adapter_2<K, CGAL::Pointer_property_map<K::Point_2>::type>;
  CGAL::spatial_sort(order.begin(), order.end(), Sort_Traits(CGAL::make_property_map(points)));
  std::vector<Cdt::Vertex_handle> vh(n);
  Cdt::Face_handle hint;
  int32_t next_id = 0;
  for (std::size_t i : order) {
    const std::size_t before = cdt.number_of_vertices();
    vh[i] = cdt.insert(points[i], hint);
    if (cdt.number_of_vertices() != before) vh[i]->info() = next_id++;  // a repeated point keeps its id
    hint = vh[i]->face();
  }
  // How often the ring runs along each edge: twice along a bridge.
  std::unordered_map<uint64_t, int32_t> runs;
  runs.reserve(2 * n);
  auto key = [](int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
  };
  for (std::size_t i = 0; i < n; ++i) {
    Cdt::Vertex_handle a = vh[i], b = vh[(i + 1) % n];
    if (a == b) continue;
    ++runs[key(a->info(), b->info())];
  }
  for (std::size_t i = 0; i < n; ++i) {
    Cdt::Vertex_handle a = vh[i], b = vh[(i + 1) % n];
    if (a != b) cdt.insert_constraint(a, b);
  }
  // Vertices the constraints made where edges cross (a ring that crosses itself).
  if (cdt.number_of_vertices() != static_cast<std::size_t>(next_id)) {
    std::unordered_set<const void*> known;
    for (const Cdt::Vertex_handle& v : vh) known.insert(&*v);
    for (Cdt::Finite_vertices_iterator v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
      if (known.count(&*v) == 0) v->info() = next_id++;
  }
  // A constrained edge the ring runs along an odd number of times; an edge split by a
  // point lying on it is run along once.
  auto odd = [&](Cdt::Vertex_handle a, Cdt::Vertex_handle b) {
    auto it = runs.find(key(a->info(), b->info()));
    return it == runs.end() || it->second % 2 == 1;
  };
  // Inside or outside: crossing an edge the ring runs along an odd number of times changes
  // sides; a bridge, run along twice, does not.
  for (Cdt::All_faces_iterator f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info() = -1;
  std::deque<Cdt::Face_handle> queue;
  for (Cdt::All_faces_iterator f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
    if (cdt.is_infinite(f)) {
      f->info() = 0;
      queue.push_back(f);
    }
  while (!queue.empty()) {
    Cdt::Face_handle f = queue.front();
    queue.pop_front();
    for (int i = 0; i < 3; ++i) {
      Cdt::Face_handle g = f->neighbor(i);
      if (g->info() != -1) continue;
      int flip = 0;
      if (f->is_constrained(i)) flip = odd(f->vertex(Cdt::cw(i)), f->vertex(Cdt::ccw(i))) ? 1 : 0;
      g->info() = f->info() ^ flip;
      queue.push_back(g);
    }
  }

  Merge_Mesh mesh;
  int32_t id = 0;
  for (Cdt::Finite_vertices_iterator v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
    v->info() = id++;
    mesh.Pts.push_back(T_Work_Point{v->point().x(), v->point().y()});
  }
  // Half-edge 3 t + i runs along the edge opposite vertex i of the t-th inside face.
  std::vector<Cdt::Face_handle> inside;
  for (Cdt::Finite_faces_iterator f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
    if (f->info() == 1) inside.push_back(f);
  if (inside.empty()) return pieces;
  for (std::size_t t = 0; t < inside.size(); ++t) inside[t]->info() = 2 + static_cast<int32_t>(t);
  mesh.He.resize(inside.size() * 3);
  mesh.Parent.resize(inside.size());
  mesh.Size.assign(inside.size(), 3);
  mesh.Rep.resize(inside.size());
  for (std::size_t t = 0; t < inside.size(); ++t) {
    Cdt::Face_handle f = inside[t];
    int32_t base = static_cast<int32_t>(3 * t);
    mesh.Parent[t] = static_cast<int32_t>(t);
    mesh.Rep[t] = base;
    for (int i = 0; i < 3; ++i) {
      // Edge i runs from vertex ccw(i) to vertex cw(i), counter-clockwise round the face.
      Half_Edge& e = mesh.He[static_cast<std::size_t>(base + i)];
      e.Origin = f->vertex(Cdt::ccw(i))->info();
      e.Next = base + Cdt::ccw(i);
      e.Prev = base + Cdt::cw(i);
      e.Face = static_cast<int32_t>(t);
      Cdt::Face_handle g = f->neighbor(i);
      bool boundary = g->info() < 2;
      if (!boundary && f->is_constrained(i)) boundary = odd(f->vertex(Cdt::cw(i)), f->vertex(Cdt::ccw(i)));
      if (!boundary) e.Twin = 3 * (g->info() - 2) + g->index(f);
    }
  }
  for (int32_t h = 0; h < static_cast<int32_t>(mesh.He.size()); ++h)
    if (mesh.He[static_cast<std::size_t>(h)].Twin > h) mesh.Try_Merge(h, max_points);

  for (std::size_t t = 0; t < inside.size(); ++t) {
    if (mesh.Root(static_cast<int32_t>(t)) != static_cast<int32_t>(t)) continue;
    std::vector<T_Work_Point> piece;
    int32_t start = mesh.Rep[t], h = start;
    do {
      piece.push_back(mesh.At(h));
      h = mesh.He[static_cast<std::size_t>(h)].Next;
    } while (h != start && piece.size() <= mesh.He.size());
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace vx
