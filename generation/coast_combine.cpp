// The coasts' water taken together: what an island's coastline encloses stays land whatever
// water the other coasts' closings bring, and an island's own water, the box round it less
// the island, is cut into pieces without holes. Exact arithmetic: the parts meet along
// shared sides and at points of the drawn lines, where rounding would open slivers.
#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_set_2.h>
#include <CGAL/Polygon_with_holes_2.h>

#include <algorithm>
#include <list>
#include <vector>

#include "core/state.h"
#include "generation/coast_detail.h"

namespace vx {
namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Polygon = CGAL::Polygon_2<K>;
using Polygon_Holes = CGAL::Polygon_with_holes_2<K>;
using Polygon_Set = CGAL::Polygon_set_2<K>;

// A closed ring of the drawn points, without repeats in a row, counter-clockwise in (x, y).
Polygon To_Polygon(const std::vector<T_Work_Point>& pts) {
  Polygon p;
  for (const T_Work_Point& q : pts) {
    const K::Point_2 v(q.X, q.Y);
    if (p.is_empty() || (p.container().back() != v)) p.push_back(v);
  }
  while (p.size() > 1 && p.container().front() == p.container().back()) p.container().pop_back();
  if (p.size() >= 3 && p.is_simple() && p.orientation() == CGAL::CLOCKWISE) p.reverse_orientation();
  return p;
}

Polygon Box_Polygon(double x0, double y0, double x1, double y1) {
  Polygon p;
  p.push_back(K::Point_2(x0, y0));
  p.push_back(K::Point_2(x1, y0));
  p.push_back(K::Point_2(x1, y1));
  p.push_back(K::Point_2(x0, y1));
  return p;
}

// The water of a part as a set: its outer ring less its hole.
bool Part_Set(const Coast_Water_Part& part, Polygon_Set& out) {
  const Polygon outer = To_Polygon(part.Outer);
  if (outer.size() < 3 || !outer.is_simple()) return false;
  out = Polygon_Set(outer);
  if (!part.Hole.empty()) {
    const Polygon hole = To_Polygon(part.Hole);
    if (hole.size() < 3 || !hole.is_simple()) return false;
    out.difference(hole);
  }
  return true;
}

// A region with holes as simple polygons: cut through a hole along the meridian at the
// middle of its extent, again until no piece has a hole.
void Without_Holes(const Polygon_Holes& ph, std::vector<Polygon>& out) {
  if (ph.number_of_holes() == 0) {
    out.push_back(ph.outer_boundary());
    return;
  }
  const CGAL::Bbox_2 all = ph.outer_boundary().bbox();
  // The middle of the hole's extent in x.
  const K::FT cut = (ph.holes_begin()->left_vertex()->x() + ph.holes_begin()->right_vertex()->x()) / 2;
  const K::FT x0 = all.xmin() - 1, x1 = all.xmax() + 1, y0 = all.ymin() - 1, y1 = all.ymax() + 1;
  for (int side = 0; side < 2; ++side) {
    Polygon half;
    const K::FT a = side == 0 ? x0 : cut, b = side == 0 ? cut : x1;
    half.push_back(K::Point_2(a, y0));
    half.push_back(K::Point_2(b, y0));
    half.push_back(K::Point_2(b, y1));
    half.push_back(K::Point_2(a, y1));
    std::list<Polygon_Holes> parts;
    CGAL::intersection(ph, half, std::back_inserter(parts));
    for (const Polygon_Holes& p : parts) Without_Holes(p, out);
  }
}

std::vector<T_Work_Point> To_Points(const Polygon& p) {
  std::vector<T_Work_Point> pts;
  pts.reserve(p.size());
  for (const K::Point_2& v : p.container()) pts.push_back({CGAL::to_double(v.x()), CGAL::to_double(v.y())});
  return pts;
}

bool Box_Meets_Ring(const Coast_Water_Part& a, const Coast_Water_Part& island) {
  double x0 = island.Hole[0].X, x1 = x0, y0 = island.Hole[0].Y, y1 = y0;
  for (const T_Work_Point& q : island.Hole) {
    x0 = std::min(x0, q.X);
    x1 = std::max(x1, q.X);
    y0 = std::min(y0, q.Y);
    y1 = std::max(y1, q.Y);
  }
  return a.X0 <= x1 && x0 <= a.X1 && a.Y0 <= y1 && y0 <= a.Y1;
}

}  // namespace

void Coast_Combine(const std::vector<Coast_Water_Part>& parts, std::vector<int32_t>& failed) {
  const std::size_t n = parts.size();
  // The islands whose rings lie within each part's box: what an island's coastline
  // encloses is land whatever another coast's closing reaches, but for a coast drawn round
  // within that island (a lake on it).
  std::vector<std::size_t> islands;
  for (std::size_t i = 0; i < n; ++i)
    if (!parts[i].Hole.empty()) islands.push_back(i);
  std::vector<std::vector<std::size_t>> near(n);
  std::vector<Polygon> land(n);
  for (std::size_t j : islands) {
    land[j] = To_Polygon(parts[j].Hole);
    if (land[j].size() < 3 || !land[j].is_simple()) continue;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == j || !Box_Meets_Ring(parts[i], parts[j])) continue;
      if (parts[i].Hole.empty() && parts[i].Ring &&
          land[j].bounded_side(K::Point_2(parts[i].Outer[0].X, parts[i].Outer[0].Y)) == CGAL::ON_BOUNDED_SIDE)
        continue;
      near[i].push_back(j);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Coast_Water_Part& part = parts[i];
    // A shore that meets no island, without a hole, keeps its polygon as it was closed.
    if (near[i].empty() && part.Hole.empty()) {
      Work_B_Append_Points(part.K, part.Outer.data(), static_cast<int32_t>(part.Outer.size()));
      continue;
    }
    Polygon_Set w;
    if (!Part_Set(part, w)) {
      failed.push_back(part.K);
      continue;
    }
    for (std::size_t j : near[i])
      if (land[j].size() >= 3 && land[j].is_simple()) w.difference(land[j]);
    std::list<Polygon_Holes> regions;
    w.polygons_with_holes(std::back_inserter(regions));
    std::vector<Polygon> simple;
    for (const Polygon_Holes& r : regions) Without_Holes(r, simple);
    for (const Polygon& p : simple) {
      const std::vector<T_Work_Point> pts = To_Points(p);
      if (pts.size() >= 3) Work_B_Append_Points(part.K, pts.data(), static_cast<int32_t>(pts.size()));
    }
  }
}

}  // namespace vx
