#pragma once
// The nearest object by a search over every segment and vertex of every object, the answer
// the pick must give whatever index or shortcut it uses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/state.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/view.h"

namespace vx::test {

// Every object `wanted` accepts, every segment (the closing one of a closed ring too) and
// every vertex, in index order: the nearest line wins, between lines as near the nearer
// vertex, then the lower index.
inline int32_t Every_Segment_Nearest(double x, double y, const std::function<bool(int32_t)>& wanted) {
  double best_line = Pick_Start_Distance, best_vertex = Pick_Start_Distance;
  int32_t found = 0;
  // The nearer end (a finite one, when the other has a coordinate that is not a number), or
  // the foot of the perpendicular when it lies on the segment.
  auto seg2 = [&](double ax, double ay, double bx, double by) {
    double d = (x - ax) * (x - ax) + (y - ay) * (y - ay);
    const double e = (x - bx) * (x - bx) + (y - by) * (y - by);
    if (e < d) d = e;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    if (t > 0 && t < 1) {
      const double fx = ax + t * dx - x, fy = ay + t * dy - y;
      d = std::min(d, fx * fx + fy * fy);
    }
    return d;
  };
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    if (St.Objects[o].Point_Count < 1 || !Point_Valid(St.Objects[o].First_Point) || !wanted(o)) continue;
    std::vector<std::pair<double, double>> v;
    Chain_Walk(o, [&](int32_t p) {
      double sx = 0, sy = 0;
      Img_To_Screen(St.Points[p].X, St.Points[p].Y, sx, sy);
      v.emplace_back(sx, sy);
    });
    double line = Pick_Start_Distance, vertex = Pick_Start_Distance;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double d = (x - v[i].first) * (x - v[i].first) + (y - v[i].second) * (y - v[i].second);
      if (d < vertex) vertex = d;
      if (i > 0) {
        const double s = seg2(v[i - 1].first, v[i - 1].second, v[i].first, v[i].second);
        if (s < line) line = s;
      }
    }
    if (v.size() == 1) line = vertex;
    if (v.size() >= 3 && Object_Is_Closed(o)) {
      const double s = seg2(v.back().first, v.back().second, v.front().first, v.front().second);
      if (s < line) line = s;
    }
    const bool same = found != 0 && std::abs(line - best_line) <= 1e-10 * std::max(line, best_line) + 1e-12;
    if ((!same && line < best_line) || (same && vertex < best_vertex)) {
      best_line = line;
      best_vertex = vertex;
      found = o;
    }
  }
  return found;
}

}  // namespace vx::test
