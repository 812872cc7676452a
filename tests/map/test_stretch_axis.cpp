// Which source pixels make each destination pixel of a scaled copy, on one axis.
#include <gtest/gtest.h>

#include <algorithm>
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

// The definition, one division per pixel, as the spans are specified in the header.
Axis Axis_By_Definition(Stretch_Mode mode, int32_t dest_from, int32_t dest_count, int32_t dest_len, int32_t src_from,
                        int32_t src_len, int32_t shift) {
  Axis a;
  const int64_t s_from = src_from, s_len = src_len, d_len = dest_len;
  for (int32_t i = 0; i < dest_count; ++i) {
    const int64_t d = int64_t{dest_from} + i;
    a.first.push_back(static_cast<int32_t>((s_from + ((2 * d + 1) * s_len) / (2 * d_len)) >> shift));
  }
  a.last = a.first;
  const int64_t lo = s_from >> shift, hi = (s_from + s_len - 1) >> shift;
  if (mode != Stretch_Mode::Darkest || hi - lo + 1 <= d_len) return a;
  std::vector<bool> seen(static_cast<std::size_t>(dest_count), false);
  for (int64_t p = lo; p <= hi; ++p) {
    const int64_t x0 = std::max(p << shift, s_from), x1 = std::min((p + 1) << shift, s_from + s_len);
    const int64_t d = ((x0 + x1 - 2 * s_from) * d_len) / (2 * s_len) - dest_from;
    if (d < 0 || d >= dest_count) continue;
    const auto k = static_cast<std::size_t>(d);
    if (!seen[k]) a.first[k] = static_cast<int32_t>(p);
    seen[k] = true;
    a.last[k] = static_cast<int32_t>(p);
  }
  return a;
}

TEST(StretchAxisTest, EveryPixelIsTheOneItsDefinitionGives) {
  // Sizes whose steps carry a remainder or not, rectangles that start before the picture or
  // inside a block, destinations clipped on either side or starting before the rectangle,
  // the whole map's zoom on a tile (2000 full pixels onto 100 from a copy reduced 16 times),
  // and large coordinates.
  struct Case {
    int32_t dest_from, dest_count, dest_len, src_from, src_len, shift;
  } cases[] = {
      {0, 100, 100, 0, 2000, 4},       {0, 70, 70, 0, 2000, 4},        {13, 40, 100, 0, 2000, 4},
      {0, 25, 25, 0, 37, 0},           {0, 16, 16, 0, 23, 0},          {0, 7, 7, 2, 52, 2},
      {0, 12, 12, 5, 68, 1},           {-3, 20, 20, 3, 30, 0},         {-7, 30, 12, 5, 68, 1},
      {0, 13, 13, 4, 28, 2},           {5, 30, 64, -40, 300, 3},       {0, 9, 9, -17, 50, 0},
      {0, 1, 1, 0, 5, 0},              {0, 50, 50, 7, 49, 0},          {0, 333, 333, 1000, 999, 0},
      {2, 500, 777, 123456, 98765, 5}, {0, 64, 64, 1 << 24, 1 << 20, 9},
  };
  for (const Case& c : cases)
    for (Stretch_Mode mode : {Stretch_Mode::Nearest, Stretch_Mode::Darkest}) {
      const Axis want = Axis_By_Definition(mode, c.dest_from, c.dest_count, c.dest_len, c.src_from, c.src_len, c.shift);
      Axis got;
      Stretch_Axis(mode, c.dest_from, c.dest_count, c.dest_len, c.src_from, c.src_len, c.shift, got.first, got.last);
      EXPECT_EQ(got.first, want.first) << "case " << (&c - cases) << " mode " << static_cast<int>(mode);
      EXPECT_EQ(got.last, want.last) << "case " << (&c - cases) << " mode " << static_cast<int>(mode);
    }
}

}  // namespace
}  // namespace vx
