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

// Whether the closed segments A B and C D share a point (exact).
bool Segments_Touch(const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& c, const T_Work_Point& d);

// Twice the signed area of a ring (shoelace), positive when it runs clockwise on the map.
double Ring_Area2(const T_Work_Point* pts, std::size_t n);

// Whether two edges of the ring pts[0..n-1] (closed) that are not neighbours might meet:
// false only when the exact sweep shows that no two such edges touch. Rings the sweep does
// not take (a point repeated, an edge folded back on the one before) give true, so the
// caller runs its full test. O(n log n).
bool Ring_May_Meet_Itself(const T_Work_Point* pts, std::size_t n);

// The convex pieces of a ring (either orientation, not closed) that may touch itself, as
// the bridges of joined holes make it: triangulated along its edges, then triangles merged
// across their diagonals while the union stays convex and under `max_points` points.
// Pieces run clockwise on the map and cover the ring's inside exactly; a ring with no
// inside (all points on one line) gives none.
std::vector<std::vector<T_Work_Point>> Convex_Partition(const std::vector<T_Work_Point>& ring, int32_t max_points);

}  // namespace vx
