#pragma once
// Rings without a nesting code: which lies inside which, found from the geometry alone.
// Every ring stays a whole polygon; Work_B names its group (the Object_Id of the outermost
// ring around it) and Work_A its drawing rank, higher than every ring inside it.
#include <cstdint>
#include <vector>

namespace vx {

// Two rings of set A without a nesting code that cross or touch: their work objects (A < B)
// and the first meeting found, in map pixels.
struct Ring_Meeting {
  int32_t Ring_A = 0, Ring_B = 0;
  double X = 0, Y = 0;
};
// Every such pair once, in the order of their work objects.
std::vector<Ring_Meeting> Rings_Meeting_Find();

// has_rings 1 when set A holds a ring with an empty nesting code; err_code 4 when two such
// rings cross or touch (nothing is written then), else 0.
void Poly_Hole_Groups_Build(int16_t& has_rings, int16_t& err_code);
// Nesting tree and ranks of every group found by Poly_Hole_Groups_Build.
void Poly_Holes_Rank();

}  // namespace vx
