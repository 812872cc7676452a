#include "generation/robust_geom.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>

#include <cmath>
#include <deque>

namespace vx {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using Fb0 = CGAL::Constrained_triangulation_face_base_2<K>;
using Fb = CGAL::Triangulation_face_base_with_info_2<int32_t, K, Fb0>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
// Exact predicates; an intersection of two edges (a ring that crosses itself, which the
// preparation refuses before) gets a constructed point instead of an exception.
using Cdt = CGAL::Constrained_triangulation_plus_2<CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>>;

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
  for (std::size_t i : order) {
    vh[i] = cdt.insert(points[i], hint);
    hint = vh[i]->face();
  }
  for (std::size_t i = 0; i < n; ++i) {
    Cdt::Vertex_handle a = vh[i], b = vh[(i + 1) % n];
    if (a != b) cdt.insert_constraint(a, b);
  }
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
      if (f->is_constrained(i)) {
        Cdt::Vertex_handle a = f->vertex(Cdt::cw(i)), b = f->vertex(Cdt::ccw(i));
        flip = static_cast<int>(cdt.number_of_enclosing_constraints(a, b) % 2);
      }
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
      if (!boundary && f->is_constrained(i)) {
        Cdt::Vertex_handle a = f->vertex(Cdt::cw(i)), b = f->vertex(Cdt::ccw(i));
        boundary = cdt.number_of_enclosing_constraints(a, b) % 2 == 1;
      }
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
