/*
 * Scales the longer side to 256 keeping the ratio, then centres: 512 x 256 gives W 256, H 128, X
 * 0, Y 64. Only exactly 256 x 256 is marked Whole.
 */
#include "core/preview_place.h"

#include "core/numbers.h"

namespace vx {

Preview_Place Preview_Placement(int32_t width, int32_t height) {
  Preview_Place p;
  if (width == Preview_Side && height == Preview_Side) {
    p.Whole = true;
    p.W = p.H = Preview_Side;
    return p;
  }
  double w = width, h = height;
  if (width > Preview_Side || height > Preview_Side) {
    if (width > height) {
      h = 256.0 / width * height;
      w = 256;
    } else {
      w = 256.0 / height * width;
      h = 256;
    }
  }
  p.X = Round_Sym(128 - w / 2);
  p.Y = Round_Sym(128 - h / 2);
  p.W = Round_Sym(w);
  p.H = Round_Sym(h);
  return p;
}

}  // namespace vx
