#pragma once
// The cleaning shared by the line generators that lay something along a drawn line (night
// lights, VTP1 bands, shorelines): the object's vertices, without repeats and exactly
// collinear points, closed when the object asks for it.
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "generation/gen_state.h"

namespace vx {

// The vertices of ob in r[1..m] (r[0] unused), returns m, cleaned so: a point equal to the
// next one goes, and a point exactly on the line through its kept neighbours. A closed line
// is cleaned round its closing vertex and gets its first point again at the end; an open
// line keeps both ends, so its last segment stays, unless its last point repeats its first:
// that repeat goes. Returns 0 when fewer than two points remain.
int32_t Line_Points_Clean(const T_Object& ob, std::vector<T_Work_Point>& r);

}  // namespace vx
