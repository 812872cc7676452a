#pragma once
// Geometry whose answers do not depend on rounding: the exact side of a point against a
// line, and the split of a ring into convex pieces in O(n log n). The geometry library
// behind it stays in robust_geom.cpp, so no other file pays for its headers.
#include <cstdint>
#include <vector>

#include "generation/gen_state.h"

namespace vx {

// The exact sign of (B - A) x (C - A): 1, -1 or 0 (C on the line through A and B).
// On the map (y down) -1 means C lies left of the direction A to B.
int Orient_Sign(double ax, double ay, double bx, double by, double cx, double cy);

inline int Orient_Sign(const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& c) {
  return Orient_Sign(a.X, a.Y, b.X, b.Y, c.X, c.Y);
}

// Twice the signed area of a ring (shoelace), positive when it runs clockwise on the map.
double Ring_Area2(const T_Work_Point* pts, std::size_t n);

// The convex pieces of a ring (either orientation, not closed) that may touch itself, as
// the bridges of joined holes make it: triangulated along its edges, then triangles merged
// across their diagonals while the union stays convex and under `max_points` points.
// Pieces run clockwise on the map and cover the ring's inside exactly; a ring with no
// inside (all points on one line) gives none.
std::vector<std::vector<T_Work_Point>> Convex_Partition(const std::vector<T_Work_Point>& ring, int32_t max_points);

}  // namespace vx
