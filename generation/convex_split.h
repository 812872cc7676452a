#pragma once
// Concave-to-convex split: every polygon of working set A becomes convex pieces, concave
// ones cut along diagonals into maximal convex chains, convex ones with too many points
// fanned from their first vertex. Rings arrive clockwise on the map, so a convex vertex
// turns right and a reflex vertex turns left.
#include <cstdint>

namespace vx {

// 0 when P lies on the line through P1 and P2, 1 when left of the direction P1 to P2 as
// seen on the map (y down), 2 when right. A point equal to P2 never gives 0.
int16_t Point_Side_Of_Line(double x1, double y1, double x2, double y2, double px, double py);

// flag 1 when no vertex of the ring Work_Points[first..last] turns left.
void Poly_Is_Convex(int32_t first, int32_t last, int16_t& flag);

// Replaces set A by its convex pieces of fewer than `limit` points (60, or 24 for VTP1
// polygons); releases set B at the end. Two passes, and more only while a piece is still
// concave (a fan piece of a nearly straight run can turn left by rounding).
void Poly_Convex_Split(int32_t limit);

// Rings of this many vertices or more have their edges indexed for the diagonal tests
// (the result is the same either way; tests compare the two).
extern int32_t Convex_Split_Index_From;
// Concave rings of this many vertices or more skip the ear search (its cost grows with the
// square of the size) and go to the convex partition.
extern int32_t Convex_Split_Partition_From;
// Rings of the last call that went to the convex partition: those the ear search could not
// split (it would have run for ever) and those at or above Convex_Split_Partition_From.
extern int32_t Convex_Split_Fallbacks;

}  // namespace vx
