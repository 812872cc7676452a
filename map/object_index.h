#pragma once
// Each object's bounds over its whole chain and over each run of Chain_Block vertices (with
// the points the run starts and ends at), and a grid over the objects' bounds: the drawing
// skips what lies off the view or on one pixel, the picking skips objects and runs that
// cannot be nearer than the best one found. The vertices themselves are read from the point
// array. Kept in the state block beside the arrays it is made from; an edit brings up to date
// only the object it changed, and the index checks each object's chain ends and count when
// it is used, for the changes nobody announced.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

struct Map_Box {
  double Min_X = 0, Min_Y = 0, Max_X = 0, Max_Y = 0;
};

inline constexpr int32_t Chain_Block = 16;

// Chain_Block vertices of a chain in walk order (fewer for the last run of a chain).
struct Vertex_Run {
  Map_Box Box;
  int32_t First = 0, Last = 0;  // its first and last point
  // Each point of the run is the one after the one before it in the array (as a project's
  // chains are read): the run is walked without following the links.
  bool Straight = false;
};

// What the walk of Chain_Walk visits for one object, in runs.
struct Object_Chain {
  int32_t N = 0;
  Map_Box Box;                     // over all N vertices
  const Vertex_Run* Runs = nullptr;  // run r holds vertices r*Chain_Block ..
  // A coordinate that is not a number: bounds say nothing about it.
  bool Has_NaN = false;
  // Which making of the chain this is: another number, another chain (never reused).
  int64_t Made_No = 0;
};

// The chain of object obj (2 .. Object_Count), made or mended first if the object changed;
// nullptr for an index that is not a drawable object. Valid until the next call.
const Object_Chain* Object_Chain_Of(int32_t obj);

// A vertex position in map pixels.
struct Map_Point {
  double X = 0, Y = 0;
};

// A vertex of a simplified chain in map pixels from the chain's origin, in 32-bit floats: half
// the memory a redraw streams through. The chains kept so span less than Simple_Span_Most map
// pixels each way, so a vertex is within 1/16 map pixel of its place.
struct Near_Point {
  float X = 0, Y = 0;
};
inline constexpr double Simple_Span_Most = 1 << 20;

struct Simple_Chain {
  const Near_Point* Pts = nullptr;
  int32_t N = 0;
  double Origin_X = 0, Origin_Y = 0;
};

// Below zoom 1 a screen pixel covers many map pixels, and most vertices of a long chain add
// nothing a pixel can show. The chain of object obj kept for drawing at `zoom`: the vertices
// that stay more than Simple_Tolerance(zoom) map pixels (at most half a screen pixel) from
// the chain through the others, its ends always kept, in walk order. Made when first drawn at
// a zoom level (each halving of the zoom), kept for the levels drawn last (as many points in
// all as the chains hold) and made again when the object changes. false where the chain itself
// is drawn: zoom 1 and above, no chain of 2 vertices, a coordinate that is not a number, a
// chain spanning Simple_Span_Most map pixels or more. Valid until the next call.
bool Object_Chain_Simple(int32_t obj, double zoom, Simple_Chain& out);
double Simple_Tolerance(double zoom);

// Objects 2 .. Object_Count whose bounds may meet the map rectangle `box`, in ascending order;
// objects without vertices are not listed. Objects whose bounds say nothing (a coordinate that
// is not a number) are listed for every box. True when the list holds every object with
// vertices (a box over most of the grid).
bool Objects_Meeting(const Map_Box& box, std::vector<int32_t>& out);
// The same for a search that widens its box while nothing changes: the chains were looked
// over for changes nobody announced by its first Objects_Meeting, and are not again.
bool Objects_Meeting_Again(const Map_Box& box, std::vector<int32_t>& out);

// Makes the whole index now (the open does, while its progress is shown) rather than at the
// first drawing.
void Object_Index_Make();

// Bytes the index holds (0 before it is made).
std::size_t Object_Index_Bytes();

// What the index has done since it was made, for the tests of its upkeep.
struct Object_Index_Work {
  int64_t Grids_Laid = 0;   // whole grids laid out
  int64_t Chains_Made = 0;  // objects whose runs and bounds were made
};
Object_Index_Work Object_Index_Work_Done();

}  // namespace vx
