#pragma once
// Shorelines: polygons with a shore, shore lines and coastlines become wide lines of the VTP
// terrain data, cut at LOD8 cell lines, compiled into the "_9" BGL.
#include <cstdint>
#include <string>
#include <vector>

#include "generation/gen_state.h"
#include "generation/vtp_source.h"

namespace vx {

// How a line is cleaned. A coastline's water has no room for a spur or for a side ending on
// its start, so both go; a line drawn to be laid (a road, lights, a shore) keeps every
// stretch it covers: a point where it turns back, and the last side of an open line drawn
// back onto its start.
enum class Clean_Rule { Coast, Laid_Line };

// Cleans a drawn line p[1..n] (p[0] unused, room for n + 1): repeated points go, then a
// point exactly on the line through its two neighbours (by Laid_Line only when it lies
// between them). A closed ring compares its last point with its first and tests the
// wrap-around triples too. An open line keeps its last point and its last side (no
// wrap-around triple); by Coast it drops a last point equal to its first. Returns the new n.
int32_t Line_Clean(std::vector<T_Work_Point>& p, int32_t n, bool closed, Clean_Rule rule = Clean_Rule::Coast);

// The drawn points of a project object, in chain order, into p[1..] (p[0] unused).
void Object_Chain(const T_Object& ob, std::vector<T_Work_Point>& p);
// Appends p[1..n] to set A as a piece of the object (its id and attributes).
void Work_A_Append_Object(const T_Object& ob, const std::vector<T_Work_Point>& p, int32_t n);

// The centre of the bounding box of Work_Points[first..last].
T_Work_Point Work_Box_Centre(int32_t first, int32_t last);

// The whole job: selection, cleaning, the cut, the wide-line source and its compile.
void Shorelines_Generate();

// Cuts set A at every LOD8 parallel, then meridian, then splits long lines into pieces a
// wide line can hold.
void Shorelines_Cut();
// The split of long lines alone, on set A.
void Shorelines_Split_Long();

// The wide-line source plan of set A's pieces (texture entries for the project's target).
Vtp_Source_Plan Wide_Lines_Plan();

// Writes Vexmoria$_Lines.ASM from set A and compiles it into the "_9" BGL.
void Wide_Lines_Generate();

}  // namespace vx
