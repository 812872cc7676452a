#pragma once
// Which source pixels make each destination pixel of a scaled copy, on one axis.
#include <cstdint>
#include <vector>

namespace vx {

// How a scaled copy fills a destination pixel.
enum class Stretch_Mode {
  Nearest,  // the source pixel under the pixel's centre
  // A reduction combines every source pixel, each into the destination pixel its centre
  // falls in, by the per-channel minimum: thin dark lines on a light picture survive it
  // (the sane form of the original platform's default stretch mode, which ANDs them).
  // Where the copy is not reduced, Nearest.
  Darkest,
};

// Source pixels First[i] .. Last[i] (inclusive) for destination pixels dest_from + i,
// i < dest_count, of a destination rectangle dest_len long, copied from the source
// rectangle [src_from, src_from + src_len) of full-size pixels. The source picture is
// reduced 2^shift times (a map tile's reduced copy): its pixel p covers full pixels
// [p x 2^shift, (p + 1) x 2^shift). Nearest: one pixel, the picture pixel under the
// destination pixel's centre. Darkest, when the rectangle covers more picture pixels than
// dest_len: every picture pixel the rectangle meets belongs to the destination pixel that
// holds the centre of its part inside the rectangle, so each goes into exactly one; a
// destination pixel that holds no such centre takes the Nearest pixel. Indexes may lie
// outside the picture; the caller skips them.
void Stretch_Axis(Stretch_Mode mode, int32_t dest_from, int32_t dest_count, int32_t dest_len, int32_t src_from,
                  int32_t src_len, int32_t shift, std::vector<int32_t>& first, std::vector<int32_t>& last);

}  // namespace vx
