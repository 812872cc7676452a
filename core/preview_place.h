#pragma once
// Where a picture of W x H pixels goes in a 256 x 256 preview: a picture of exactly that
// size fills it; a smaller one is copied 1:1 and centred; a larger one is scaled so that its
// longer side is 256 (a square one counts as taller) and centred. Positions and sizes are
// rounded halves-to-even, each from the unrounded size.
#include <cstdint>

namespace vx {

inline constexpr int32_t Preview_Side = 256;

struct Preview_Place {
  bool Whole = false;  // the picture becomes the preview itself
  int32_t X = 0, Y = 0, W = 0, H = 0;
  friend bool operator==(const Preview_Place&, const Preview_Place&) = default;
};

Preview_Place Preview_Placement(int32_t width, int32_t height);

}  // namespace vx
