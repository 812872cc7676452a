#pragma once
// Each object's vertices in chain order, kept side by side, with their bounds over the whole
// chain and over each run of Chain_Block vertices, and a grid over the objects' bounds: the
// drawing skips what lies off the view or on one pixel, the picking skips objects that cannot
// be nearer than the best one found. Kept in the state block beside the arrays it is made
// from and brought up to date when it is used.
#include <cstdint>
#include <vector>

namespace vx {

struct Map_Box {
  double Min_X = 0, Min_Y = 0, Max_X = 0, Max_Y = 0;
};

inline constexpr int32_t Chain_Block = 16;

// What the walk of Chain_Walk visits for one object, in its order.
struct Object_Chain {
  const double* XY = nullptr;  // X, Y of vertex k at XY[2k], XY[2k + 1]
  int32_t N = 0;
  Map_Box Box;                 // over all N vertices
  const Map_Box* Blocks = nullptr;  // vertices k*Chain_Block .. of each run
  // A coordinate that is not a number: bounds say nothing about it.
  bool Has_NaN = false;
};

// The chain of object obj (2 .. Object_Count), made or mended first if the object changed;
// nullptr for an index that is not a drawable object. Valid until the next call.
const Object_Chain* Object_Chain_Of(int32_t obj);

// Objects 2 .. Object_Count whose bounds may meet the map rectangle `box`, in ascending order;
// objects without vertices are not listed.
void Objects_Meeting(const Map_Box& box, std::vector<int32_t>& out);

}  // namespace vx
