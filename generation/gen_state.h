#pragma once
// The generation's own state: the two working sets every geometric step reads and writes,
// the cell-relative polygon lists the source writers read, and the small flags shared by
// the polygon steps. Only the generation writes it; the project arrays are never touched.
#include <cstdint>
#include <memory>

#include "core/records.h"
#include "generation/gen_array.h"

namespace vx {

struct T_Work_Point {
  double X = 0;
  double Y = 0;
  friend bool operator==(const T_Work_Point&, const T_Work_Point&) = default;
};

// The project object's attributes, shared by every piece cut from it rather than copied at
// each of the many passes of a step.
using Attr_Ref = std::shared_ptr<const T_Obj_Attr>;

// The working record: T_Object's fields in a working set. First_Point and Last_Point index
// the set's own point array; the points of one object are contiguous.
struct T_Work_Object {
  int32_t Object_Id = 0;
  Attr_Ref Attr;
  int32_t First_Point = 0;
  int32_t Last_Point = 0;
  int32_t Point_Count = 0;
  int32_t Work_A = 0;  // rank of the ring in its nesting group
  int32_t Work_B = 0;  // nesting group: Object_Id of the group's first ring
  uint8_t Work_C = 0;  // scratch of the line tiling
};

struct T_Cell_Poly {
  int16_t Point_Count = 0;
  int32_t First_Point = 0;
  int32_t Last_Point = 0;
  int16_t Col8 = 0;
  int16_t Row8 = 0;
  int16_t Col13 = 0;
  int16_t Row13 = 0;
  int32_t Tex_Index = 0;
  int32_t Out_Tex_Index = 0;
  int32_t Object_Id = 0;
  Attr_Ref Attr;
  int32_t Work_A = 0;
  int32_t Work_B = 0;
  int32_t Order_Key = 0;
};

struct T_Cell_Point {
  double X = 0;
  double Y = 0;
  int16_t Cell_X = 0;
  int16_t Cell_Y = 0;
  int16_t U = 0;
  int16_t V = 0;
};

// One piece of a line with its cell (night lights: LOD10 quarter; wide lines: layer and
// line texture in Col10 and Row10).
struct T_Night_Line {
  int16_t Point_Count = 0;
  int32_t First_Point = 0;
  int32_t Last_Point = 0;
  int16_t Col8 = 0;
  int16_t Row8 = 0;
  int16_t Col10 = 0;
  int16_t Row10 = 0;
  int32_t Object_Id = 0;
  Attr_Ref Attr;
};

struct Gen_State {
  // Working set A: the input of the current step.
  Gen_Arr<T_Work_Object> Work_Objects;
  int32_t Work_Object_Count = 0, Work_Object_Cap = 0;
  Gen_Arr<T_Work_Point> Work_Points;
  int32_t Work_Point_Count = 0, Work_Point_Cap = 0;

  // Working set B: the output of the current step.
  Gen_Arr<T_Work_Object> Work_Objects_B;
  int32_t Work_Object_B_Count = 0, Work_Object_B_Cap = 0;
  Gen_Arr<T_Work_Point> Work_Points_B;
  int32_t Work_Point_B_Count = 0, Work_Point_B_Cap = 0;

  // Set by the polygon preparation: some prepared ring has no nesting code / has one.
  int16_t Has_Rings = 0, Has_Named_Rings = 0;
  // Map pixel of the last self-crossing found (message 121).
  int32_t Cross_Pixel_X = 0, Cross_Pixel_Y = 0;

  // Cell-relative polygons, the writers' input.
  Gen_Arr<T_Cell_Poly> Cell_Polys;
  int32_t Cell_Poly_Count = 0, Cell_Poly_Cap = 0;
  Gen_Arr<T_Cell_Point> Cell_Points;
  int32_t Cell_Point_Count = 0, Cell_Point_Cap = 0;

  // Running segment number of the line tiling; the command resets it.
  int32_t Vtp1_Segment_Counter = 0;
};

extern Gen_State Gs;

// Whether a generator can write object ob: its altitudes within Altitude_Limit, its width
// not negative and every vertex within what a bitmap can hold. Only a project that was not
// read from a file (typed values, an older build's) can hold another; each generator leaves
// such an object out, and the generation command names it.
bool Object_Generable(const T_Object& ob);

// Resets: discard the content and size the set anew (counts 0).
void Work_A_Reset(int32_t object_cap, int32_t point_cap);
void Work_B_Reset(int32_t object_cap, int32_t point_cap);
void Work_A_Release();
void Work_B_Release();

// Appends one object with its points to set A (growing it when full); returns its index.
int32_t Work_A_Append(const T_Work_Object& source, const T_Work_Point* pts, int32_t count);

// Set A := a copy of set B, with capacities equal to the counts. B keeps its counts but
// hands its storage over: every step resets B before filling it again.
void Work_B_To_A();

// Appends to B a copy of object k of A with its positions s .. s + l - 1 (1-based within
// the object) and one more: position 1 when s <> 1 and l <> 1, else position l + 1. So
// (k, 1, n - 1) copies an n-point object whole.
void Work_B_Append_Piece(int32_t k, int32_t s, int32_t l);
// Appends to B a copy of object k of A holding Work_Points i .. j.
void Work_B_Append_Range(int32_t k, int32_t i, int32_t j);
// The same, then one more point (x, y).
void Work_B_Append_Range_Point(int32_t k, int32_t i, int32_t j, double x, double y);
// Appends to B a copy of object k of A holding the given points (growth as for a piece);
// returns the new object's index in B.
int32_t Work_B_Append_Points(int32_t k, const T_Work_Point* pts, int32_t count);

// Green outline of object k of B on the map, when Show_Vtp1_Lines asks for it.
void Work_B_Debug_Draw(int32_t k);

// Draws one line between two map pixels on the map picture (Windows colour) and refreshes
// the picture; the debug drawings of the convex split and the cut use it.
void Debug_Map_Line(double x1, double y1, double x2, double y2, int32_t colour);

inline constexpr int32_t Colour_Red = 0x0000FF, Colour_Green = 0x00FF00;

}  // namespace vx
