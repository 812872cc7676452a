#pragma once
// The project's lines and polygons on the map picture, in the colours that tell what each
// object is and what is selected, and the markers the object editor lays over the map: the
// rubber bands Ln1 and Ln2 and the selection circle. Everything goes to Surface().
#include <cstdint>

#include "core/state.h"

namespace vx {

// True for an index of a point that exists.
inline bool Point_Valid(int32_t p) { return p >= 1 && p <= St.Points_Used && p <= St.Points.Allocated(); }
// True for an index of a drawable object (element 1 is the blank entry).
inline bool Object_Valid(int32_t o) { return o >= 2 && o <= St.Object_Count && o <= St.Objects.Allocated(); }

// Visits the vertices of object obj in chain order: First_Point, then along Next until
// Last_Point. A damaged chain cannot loop: the walk ends after Point_Count vertices or at a
// link to a point that does not exist.
template <typename Visit>
void Chain_Walk(int32_t obj, Visit visit) {
  const T_Object& o = St.Objects[obj];
  int32_t p = o.First_Point;
  for (int32_t n = 0; n < o.Point_Count && Point_Valid(p); ++n) {
    visit(p);
    if (p == o.Last_Point) return;
    p = St.Points[p].Next;
  }
}

int32_t Object_Colour_Of(int32_t obj);

// Drawing primitives (solid; Segment_Draw and Vertex_Mark 1 pixel wide, the plain segment 2).
void Segment_Draw(int32_t p1, int32_t p2, int32_t colour);
void Segment_Draw_Plain(int32_t p1, int32_t p2);
void Vertex_Mark(int32_t p, int32_t colour);

// One object; a one-point object gets a vertex mark (none in the plain drawing).
void Object_Draw(int32_t obj);
void Selected_Object_Draw(int32_t obj);
void Link_Object_Draw(int32_t obj);
void Object_Draw_Magenta(int32_t obj);
void Object_Draw_Plain(int32_t obj);

// Whole layers: object mode, placed-texture mode, every other mode.
void Objects_Draw_Edit();
void Objects_Draw_Textures();
void Objects_Draw_Plain();
// Below zoom 1 a layer keeps its lines drawn for the next redraws; let go when a project
// closes.
void Object_Layers_Forget();
// How many times a layer's lines were drawn for keeping (for the tests of the keeping).
int64_t Object_Layer_Planes_Drawn();
// How many views of kept lines were taken from the last one's, shifted (for the tests of the
// scroll).
int64_t Object_Layer_Views_Shifted();
// Every layer's lines kept two bytes a pixel, as beyond 255 runs of one colour (for the tests
// of the one-byte planes).
void Object_Layer_Planes_Wide(bool wide);
// How many view pixels showed a run kept apart from a byte-a-pixel plane of more than 255
// runs (for the tests of those planes).
int64_t Object_Layer_Early_Shown();

// Markers.
void Ln1_Show(int32_t p, double sx, double sy);
void Ln2_Show(int32_t p, double sx, double sy);
void Ln1_Show_Wide(int32_t p, double sx, double sy);
void Sel_Circle_Show(int32_t p);
void Overlay_State_Read();

}  // namespace vx
