/*
 * Holds the generation's shared state Gs and the helpers that fill its two working sets. A step
 * reads set A and appends its output to set B through the append helpers. Each helper copies the
 * source object (and its shared attributes) and gives the new object a contiguous run of points at
 * the end of B. Work_B_To_A then hands B's storage to A for the next step. Counts and capacities
 * live in Gs beside each Gen_Arr's room, and every growth raises the capacity before calling
 * Redim_Preserve, so Put stays within the room. After a hand-over, B must be reset before it is
 * filled again.
 */
#include "generation/gen_state.h"

#include "core/file_format.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/generation_port.h"

namespace vx {

Gen_State Gs;

bool Object_Generable(const T_Object& ob) {
  const T_Obj_Attr& a = ob.Attr;
  if (!Altitude_Fits(a.Alti) || !Altitude_Fits(a.Alt_Coast) || a.Largeur < 0) return false;
  int32_t p = ob.First_Point;
  // Follows the object's Next chain in St.Points for at most Point_Count points, and stops early
  // at an index outside 1..Points_Used, so a broken chain ends the check instead of reading out of
  // range.
  for (int32_t k = 0; k < ob.Point_Count && p > 0 && p <= St.Points_Used; ++k, p = St.Points[p].Next)
    if (!Pixel_Fits(St.Points[p].X) || !Pixel_Fits(St.Points[p].Y)) return false;
  return true;
}

namespace {

// Room for one more object in B (+10 when full) and for `points` more points (+points+20
// when the count plus points plus one reaches the capacity).
void Make_Room_B(int32_t points) {
  if (Gs.Work_Object_B_Count >= Gs.Work_Object_B_Cap) {
    Gs.Work_Object_B_Cap += 10;
    Gs.Work_Objects_B.Redim_Preserve(Gs.Work_Object_B_Cap);
  }
  // The +1 keeps a slot for the closing point a piece adds: count 10, cap 15, points 4 gives 15 >=
  // 15, so cap becomes 15 + 24 = 39.
  if (Gs.Work_Point_B_Count + points + 1 >= Gs.Work_Point_B_Cap) {
    Gs.Work_Point_B_Cap += points + 20;
    Gs.Work_Points_B.Redim_Preserve(Gs.Work_Point_B_Cap);
  }
}

// A new object of B copied from object k of A, with no point yet.
int32_t Open_B_Object(int32_t k) {
  ++Gs.Work_Object_B_Count;
  // The copy keeps the Attr pointer, so every piece shares the source's attributes; First_Point
  // one past Last_Point marks an empty run that Add_B_Point extends.
  T_Work_Object o = Gs.Work_Objects[k];
  o.First_Point = Gs.Work_Point_B_Count + 1;
  o.Last_Point = Gs.Work_Point_B_Count;
  o.Point_Count = 0;
  Gs.Work_Objects_B.Put(Gs.Work_Object_B_Count, o);
  return Gs.Work_Object_B_Count;
}

// Only correct for the last object of B, whose points must end at Work_Point_B_Count to stay
// contiguous.
void Add_B_Point(int32_t b, const T_Work_Point& p) {
  ++Gs.Work_Point_B_Count;
  Gs.Work_Points_B.Put(Gs.Work_Point_B_Count, p);
  T_Work_Object& o = Gs.Work_Objects_B[b];
  ++o.Last_Point;
  ++o.Point_Count;
}

}  // namespace

void Work_A_Reset(int32_t object_cap, int32_t point_cap) {
  Gs.Work_Object_Cap = object_cap;
  Gs.Work_Object_Count = 0;
  Gs.Work_Objects.Redim(object_cap);
  Gs.Work_Point_Cap = point_cap;
  Gs.Work_Point_Count = 0;
  Gs.Work_Points.Redim(point_cap);
}

void Work_B_Reset(int32_t object_cap, int32_t point_cap) {
  Gs.Work_Object_B_Cap = object_cap;
  Gs.Work_Object_B_Count = 0;
  Gs.Work_Objects_B.Redim(object_cap);
  Gs.Work_Point_B_Cap = point_cap;
  Gs.Work_Point_B_Count = 0;
  Gs.Work_Points_B.Redim(point_cap);
}

void Work_A_Release() {
  Gs.Work_Objects.Release();
  Gs.Work_Points.Release();
  Gs.Work_Object_Count = Gs.Work_Object_Cap = 0;
  Gs.Work_Point_Count = Gs.Work_Point_Cap = 0;
}

void Work_B_Release() {
  Gs.Work_Objects_B.Release();
  Gs.Work_Points_B.Release();
  Gs.Work_Object_B_Count = Gs.Work_Object_B_Cap = 0;
  Gs.Work_Point_B_Count = Gs.Work_Point_B_Cap = 0;
}

int32_t Work_A_Append(const T_Work_Object& source, const T_Work_Point* pts, int32_t count) {
  if (Gs.Work_Object_Count >= Gs.Work_Object_Cap) {
    Gs.Work_Object_Cap += 10;
    Gs.Work_Objects.Redim_Preserve(Gs.Work_Object_Cap);
  }
  // Unlike B's tests there is no +1 here, since A's objects get no closing point.
  if (Gs.Work_Point_Count + count > Gs.Work_Point_Cap) {
    Gs.Work_Point_Cap += count + 20;
    Gs.Work_Points.Redim_Preserve(Gs.Work_Point_Cap);
  }
  T_Work_Object o = source;
  o.First_Point = Gs.Work_Point_Count + 1;
  o.Point_Count = count;
  for (int32_t i = 0; i < count; ++i) Gs.Work_Points.Put(++Gs.Work_Point_Count, pts[i]);
  o.Last_Point = Gs.Work_Point_Count;
  Gs.Work_Objects.Put(++Gs.Work_Object_Count, o);
  return Gs.Work_Object_Count;
}

void Work_B_To_A() {
  Gs.Work_Object_Count = Gs.Work_Object_B_Count;
  Gs.Work_Point_Count = Gs.Work_Point_B_Count;
  // B's counts are left as they were, but its arrays are emptied by Move_To with room 0, so
  // Work_B_Reset must come before the next append to B.
  Gs.Work_Object_Cap = Gs.Work_Object_Count;
  Gs.Work_Point_Cap = Gs.Work_Point_Count;
  Gs.Work_Objects_B.Move_To(Gs.Work_Objects);
  Gs.Work_Points_B.Move_To(Gs.Work_Points);
  // The storage may hold more than B's counts when a step wrote and then dropped points.
  Gs.Work_Objects.Truncate(Gs.Work_Object_Count);
  Gs.Work_Points.Truncate(Gs.Work_Point_Count);
  // Room equal to the counts means the next append to A grows it first.
  Gs.Work_Objects.Set_Room(Gs.Work_Object_Cap);
  Gs.Work_Points.Set_Room(Gs.Work_Point_Cap);
}

void Work_B_Append_Piece(int32_t k, int32_t s, int32_t l) {
  Make_Room_B(l);
  const T_Work_Object& src = Gs.Work_Objects[k];
  int32_t b = Open_B_Object(k);
  // Turns a 1-based position within the object into an index of Work_Points.
  int32_t base = src.First_Point - 1;
  for (int32_t p = s; p <= s + l - 1; ++p) Add_B_Point(b, Gs.Work_Points[base + p]);
  // With s 3 and l 4, positions 3..6 are followed by position 1; with s 1 and l n - 1, positions
  // 1..n - 1 are followed by position n.
  int32_t extra = (s != 1 && l != 1) ? 1 : l + 1;
  Add_B_Point(b, Gs.Work_Points[base + extra]);
}

void Work_B_Append_Range(int32_t k, int32_t i, int32_t j) {
  if (Gs.Work_Object_B_Count == Gs.Work_Object_B_Cap) {
    Gs.Work_Object_B_Cap += 10;
    Gs.Work_Objects_B.Redim_Preserve(Gs.Work_Object_B_Cap);
  }
  // A range holds j - i + 1 points, so the test leaves at least one free slot after it.
  if (Gs.Work_Point_B_Count + (j - i) + 1 >= Gs.Work_Point_B_Cap) {
    Gs.Work_Point_B_Cap += (j - i) + 20;
    Gs.Work_Points_B.Redim_Preserve(Gs.Work_Point_B_Cap);
  }
  int32_t b = Open_B_Object(k);
  for (int32_t p = i; p <= j; ++p) Add_B_Point(b, Gs.Work_Points[p]);
}

void Work_B_Append_Range_Point(int32_t k, int32_t i, int32_t j, double x, double y) {
  Work_B_Append_Range(k, i, j);
  // The free slot left by the range's own capacity test takes this point.
  Add_B_Point(Gs.Work_Object_B_Count, T_Work_Point{x, y});
}

int32_t Work_B_Append_Points(int32_t k, const T_Work_Point* pts, int32_t count) {
  Make_Room_B(count);
  int32_t b = Open_B_Object(k);
  for (int32_t p = 0; p < count; ++p) Add_B_Point(b, pts[p]);
  return b;
}

void Debug_Map_Line(double x1, double y1, double x2, double y2, int32_t colour) {
  Generation_Port& port = Gen_Port();
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  // Both map pixels go through the port's image-to-screen conversion before drawing; only slots 1
  // and 2 of pts are filled.
  port.Img_To_Screen(x1, y1, sx1, sy1);
  port.Img_To_Screen(x2, y2, sx2, sy2);
  Point32 pts[3];
  pts[1] = {Round_Sym(sx1), Round_Sym(sy1)};
  pts[2] = {Round_Sym(sx2), Round_Sym(sy2)};
  Pic_Polyline_Segment(port.Pic(), pts, colour, 1, Draw_Style_Solid);
  port.Pic_Refresh();
}

void Work_B_Debug_Draw(int32_t k) {
  if (St.Show_Vtp1_Lines == 0) return;
  const T_Work_Object& o = Gs.Work_Objects_B[k];
  for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) {
    // The last point pairs with the first, so the outline is drawn closed.
    int32_t q = p == o.Last_Point ? o.First_Point : p + 1;
    const T_Work_Point& a = Gs.Work_Points_B[p];
    const T_Work_Point& b = Gs.Work_Points_B[q];
    Debug_Map_Line(a.X, a.Y, b.X, b.Y, Colour_Green);
  }
}

}  // namespace vx
