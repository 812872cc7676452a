// Which source pixels make each destination pixel of a scaled copy, on one axis.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/stretch_axis.h"

namespace vx {
namespace {

struct Axis {
  std::vector<int32_t> first, last;
};

Axis Map(Stretch_Mode mode, int32_t dest_len, int32_t src_from, int32_t src_len, int32_t shift, int32_t dest_from = 0,
         int32_t dest_count = -1) {
  Axis a;
  Stretch_Axis(mode, dest_from, dest_count < 0 ? dest_len : dest_count, dest_len, src_from, src_len, shift, a.first,
               a.last);
  return a;
}

TEST(StretchAxisTest, NearestTakesThePixelUnderEachCentre) {
  // 4 source pixels onto 2 and onto 8; a reduced picture is read at the block of that pixel.
  Axis half = Map(Stretch_Mode::Nearest, 2, 0, 4, 0);
  EXPECT_EQ(half.first, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(half.last, half.first);
  Axis twice = Map(Stretch_Mode::Nearest, 8, 10, 4, 0);
  EXPECT_EQ(twice.first, (std::vector<int32_t>{10, 10, 11, 11, 12, 12, 13, 13}));
  Axis reduced = Map(Stretch_Mode::Nearest, 3, 5, 12, 2);  // full pixels 7, 11, 15
  EXPECT_EQ(reduced.first, (std::vector<int32_t>{1, 2, 3}));
}

TEST(StretchAxisTest, DarkestIsNearestWhenNothingIsReduced) {
  // Zoom 1 and above on the full picture, and a reduced picture drawn at its own scale or
  // larger from the start of a block (a start inside a block is a reduction: that block and
  // the next share a screen pixel).
  for (int32_t dest : {7, 8, 13})
    for (int32_t shift : {0, 2}) {
      const int32_t src = 7 << shift, from = shift == 0 ? 3 : 4;
      Axis n = Map(Stretch_Mode::Nearest, dest, from, src, shift), d = Map(Stretch_Mode::Darkest, dest, from, src, shift);
      EXPECT_EQ(n.first, d.first) << dest << " " << shift;
      EXPECT_EQ(n.last, d.last) << dest << " " << shift;
    }
}

TEST(StretchAxisTest, AReductionPutsEverySourcePixelIntoExactlyOneDestinationPixel) {
  // Source rectangles that start and end inside the blocks of a reduced picture, reduced by
  // every ratio from a little to a lot, clipped or not.
  for (int32_t shift : {0, 1, 3})
    for (int32_t src_from : {0, 5, 13})
      for (int32_t src_len : {9, 64, 101})
        for (int32_t dest_len = 1; dest_len < ((src_from + src_len - 1) >> shift) - (src_from >> shift) + 1;
             ++dest_len) {
          const int32_t lo = src_from >> shift, hi = (src_from + src_len - 1) >> shift;
          Axis a = Map(Stretch_Mode::Darkest, dest_len, src_from, src_len, shift);
          int32_t next = lo;
          for (int32_t i = 0; i < dest_len; ++i) {
            ASSERT_LE(a.first[i], a.last[i]);
            if (a.first[i] == next) {
              next = a.last[i] + 1;  // the next pixels in order, none left out
            } else {
              // A destination pixel that holds no centre of its own repeats its neighbour's.
              ASSERT_EQ(a.first[i], a.last[i]) << shift << " " << src_from << " " << src_len << " " << dest_len;
              ASSERT_EQ(a.first[i], next - 1) << shift << " " << src_from << " " << src_len << " " << dest_len;
            }
          }
          ASSERT_EQ(next, hi + 1) << shift << " " << src_from << " " << src_len << " " << dest_len;
          // Clipped: the same spans for the destination pixels kept.
          Axis c = Map(Stretch_Mode::Darkest, dest_len, src_from, src_len, shift, dest_len / 2, dest_len - dest_len / 2);
          for (int32_t i = dest_len / 2; i < dest_len; ++i) {
            ASSERT_EQ(c.first[i - dest_len / 2], a.first[i]);
            ASSERT_EQ(c.last[i - dest_len / 2], a.last[i]);
          }
        }
}

}  // namespace
}  // namespace vx
