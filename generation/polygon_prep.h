#pragma once
// The preparation shared by the three polygon generators: selection and cleaning of the
// project's polygons, the self-crossing refusal, nesting groups, then the convex split and
// the cut at cell lines. Leaves working set A with convex pieces that each lie in one cell.
#include <cstdint>
#include <vector>

#include "generation/gen_state.h"

namespace vx {

// Mode 0 LWM polygons (Lwm_Vtp2 = 0), 1 VTP1 polygons (Lwm_Vtp2 = 2), 2 VTP2 polygons
// (Lwm_Vtp2 = 1, cut at LOD8 lines). Sets Gs.Has_Rings and Gs.Has_Named_Rings; both 0 when
// nothing was prepared or the set was refused (message 121 or 122).
void Poly_Prepare(int16_t mode);

// The cleaning of a drawn ring r[1..m] (r[0] unused); each returns the new m.
// Repeats: a point equal to the next one goes, the first point counting as the last one's
// next. Collinear points: a point exactly on the line through its neighbours goes (the
// first point stays); with between_only, only when it also lies between them, so a point
// where the ring turns back stays.
int32_t Ring_Remove_Repeats(std::vector<T_Work_Point>& r, int32_t m);
int32_t Ring_Remove_Collinear(std::vector<T_Work_Point>& r, int32_t m, bool between_only = false);

// Whether b, taken to lie on the line through a and c, lies strictly between them.
bool Lies_Between(const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& c);

// flag 1 when the ring pts[1..n] (not closed) runs clockwise on the map (y down).
void Poly_Orientation(const T_Work_Point* pts, int32_t n, uint8_t& flag);

// Rings with a nesting code: groups by the code's first three characters; Work_A is the
// position in the group from the largest code, Work_B the Object_Id of the smallest.
void Name_Groups_Build();

// 3 when some ring of set A crosses or touches itself, else 0.
int16_t Self_Intersection_Find();
// 1 when ring k crosses or touches itself (Cross_Pixel_X/Y then hold the first meeting
// in the order the edges are paired), else 0.
int16_t Ring_Self_Intersects(int32_t k);
// Rings of this many points or more are first swept: a ring the sweep finds simple is
// passed without the pair test (the result is the same; tests compare the two).
extern int32_t Self_Check_Sweep_From;

}  // namespace vx
