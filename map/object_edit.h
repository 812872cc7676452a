#pragma once
// The object editor's work on the project arrays, without a window: picking objects, ends,
// segments and vertices by view distance, appending, inserting and unlinking points, the
// Tab walk and the arrow-key nudge. The map handlers of the main window call these.
#include <cstdint>

namespace vx {

// Start of every nearest-distance search; a candidate wins only when strictly nearer.
inline constexpr double Pick_Start_Distance = 9999999999999.0;

// Distance in view pixels from (x, y) to the segment of vertices p1 and p2, or -1 when the
// foot of the perpendicular lies beside the segment.
double Segment_Distance(int32_t p1, int32_t p2, double x, double y);
// Mean of the view distances from (x, y) to vertices p1 and p2.
double Segment_Ends_Mean_Distance(int32_t p1, int32_t p2, double x, double y);

// Whether the object is drawn and generated as a closed ring: polygons always, lines when
// they are closed (Fermer_Line 1) and not a coastline.
bool Object_Is_Closed(int32_t obj);

// Picks, measured from the view position (x, y). 0 when there is nothing to pick.
int32_t Nearest_Object(double x, double y);
int32_t Nearest_End(int32_t obj, double x, double y);
int32_t Nearest_Vertex(int32_t obj, double x, double y);
// The objects a placed texture can be bound to: VTP1 polygons textured by a placed image.
int32_t Nearest_Link_Candidate(double x, double y);
// The segment to insert a point into: its two vertices, and whether it is the closing
// segment (the new point then becomes the first point). False for an object of fewer than
// two points.
struct Segment_Pick {
  int32_t P1 = 0, P2 = 0;
  bool At_Start = false;
};
bool Nearest_Segment(int32_t obj, double x, double y, Segment_Pick& pick);

// Whether p is a vertex of object obj: the chain walk meets it.
bool Point_Of_Object(int32_t obj, int32_t p);

// A new point at map position (x, y) joined to the end `end` of object obj (after it when
// it is the last point, before it when it is the first). Returns the new point, or 0 when
// `end` is not an end of obj.
int32_t Point_Append_At_End(int32_t obj, int32_t end, double x, double y);
// A new point at (x, y) between p and p_next, or before the first point p when at_start.
// 0, and nothing changed, when these are not neighbours (or the first point) of obj.
int32_t Point_Insert(int32_t obj, int32_t p, int32_t p_next, bool at_start, double x, double y);
// Takes point p out of the chain of obj; the slot stays. False, and nothing changed, when p
// is not a vertex of obj.
bool Point_Unlink(int32_t obj, int32_t p);

// The object Tab steps to from the selection (0: none selected): the next one with points,
// wrapping to element 2; 0 when no object has points.
int32_t Next_Object_With_Points(int32_t from);

// The arrow-key step in map pixels: 1, 5 or 20 screen pixels for Shift, Ctrl or Alt.
bool Nudge_Step(int key_code, int shift, double zoom, double& dx, double& dy);
// Moves every vertex of obj by (dx, dy) unless a vertex of a polygon textured by its bound
// placed image would leave that image's rectangle. Returns whether it moved.
bool Object_Nudge(int32_t obj, double dx, double dy);

}  // namespace vx
