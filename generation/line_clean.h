#pragma once
// The cleaning shared by the line generators that lay something along a drawn line (night
// lights, VTP1 bands, shorelines): the object's vertices, without repeats and exactly
// straight-through points, closed when the object asks for it.
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "generation/gen_state.h"

namespace vx {

// The vertices of ob in r[1..m] (r[0] unused), returns m, cleaned so: a point equal to the
// next one goes, and a point exactly on the line through its kept neighbours and between
// them (a point where the line turns back stays). A closed line is cleaned round its
// closing vertex and gets its first point again at the end; an open line keeps both ends
// and its last segment, even when its last point equals its first. Returns 0 when fewer
// than two points remain.
int32_t Line_Points_Clean(const T_Object& ob, std::vector<T_Work_Point>& r);

// Appends r[1..n] to set A as pieces of ob, cut at the edge of the world (90° N or S, 180°
// E or W): what lies beyond is left out and the object named once with message 644.
void Work_A_Append_Within_World(const T_Object& ob, const std::vector<T_Work_Point>& r, int32_t n);

}  // namespace vx
