// The map rule for reduced pictures (platform/ui/stand_out.h) against the rule written out
// plainly (tests/support/stand_out_reference.h), on random pictures and on map-like ones.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "platform/ui/stand_out.h"
#include "tests/support/stand_out_reference.h"

namespace vx {
namespace {

// A w x h picture: noise, or (map-like) a grained ground with thin lines and lone dots.
test::Ref_Picture Random_Picture(std::mt19937& rnd, bool map_like) {
  test::Ref_Picture p;
  p.W = 3 + static_cast<int32_t>(rnd() % 14);
  p.H = 3 + static_cast<int32_t>(rnd() % 14);
  p.Px.resize(static_cast<std::size_t>(p.W) * p.H);
  const uint32_t ground = rnd() & 0xFFFFFF;
  for (uint32_t& px : p.Px) {
    if (!map_like) {
      px = rnd() & 0xFFFFFF;
      continue;
    }
    const int grain = static_cast<int>(rnd() % 31) - 15;
    px = 0;
    for (int c = 0; c < 24; c += 8)
      px |= static_cast<uint32_t>(std::clamp(static_cast<int>(ground >> c & 255) + grain, 0, 255)) << c;
  }
  if (map_like) {
    const int lines = static_cast<int>(rnd() % 4);
    for (int k = 0; k < lines; ++k) {
      const uint32_t ink = rnd() & 0xFFFFFF;
      const int kind = static_cast<int>(rnd() % 3), at = static_cast<int>(rnd() % 12) - 3;
      for (int32_t y = 0; y < p.H; ++y)
        for (int32_t x = 0; x < p.W; ++x)
          if ((kind == 0 && y == at) || (kind == 1 && x == at) || (kind == 2 && x - y == at))
            p.Px[static_cast<std::size_t>(y) * p.W + x] = ink;
    }
    for (int k = static_cast<int>(rnd() % 3); k > 0; --k)
      p.Px[rnd() % p.Px.size()] = rnd() & 0xFFFFFF;
  }
  return p;
}

TEST(Stand_Out, EveryPickIsTheRulesOnRandomAndMapLikePictures) {
  std::mt19937 rnd(20261215);
  int lines = 0, grounds = 0;
  for (int n = 0; n < 800; ++n) {
    const test::Ref_Picture pic = Random_Picture(rnd, n % 2 == 1);
    // The map's means: the picture itself (the screen step, copy 1), or smoothed (a copy
    // made from another).
    test::Ref_Picture means = pic;
    if (n % 4 >= 2)
      for (int32_t y = 0; y < pic.H; ++y)
        for (int32_t x = 0; x < pic.W; ++x)
          means.Px[static_cast<std::size_t>(y) * pic.W + x] =
              test::Ref_Mean({pic.At(x, y), pic.At(std::max(x - 1, 0), y), pic.At(x, std::max(y - 1, 0))});
    auto row = [&pic](int32_t y) { return pic.Px.data() + static_cast<std::size_t>(y) * pic.W; };
    auto mean_row = [&means](int32_t y) { return means.Px.data() + static_cast<std::size_t>(y) * means.W; };
    for (int b = 0; b < 12; ++b) {
      const int32_t x0 = static_cast<int32_t>(rnd() % static_cast<uint32_t>(pic.W)),
                    y0 = static_cast<int32_t>(rnd() % static_cast<uint32_t>(pic.H));
      const int32_t x1 = std::min(pic.W, x0 + 1 + static_cast<int32_t>(rnd() % 3)),
                    y1 = std::min(pic.H, y0 + 1 + static_cast<int32_t>(rnd() % 3));
      std::vector<uint32_t> block;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) block.push_back(pic.At(x, y));
      // The block's own mean, or another: its means' mean (a copy made from another).
      std::vector<uint32_t> block_means;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) block_means.push_back(means.At(x, y));
      const uint32_t ground = test::Ref_Mean(b % 3 == 2 ? block_means : block);
      Channel_Sums sums;
      for (uint32_t p : block) sums.Add(p);
      ASSERT_EQ(sums.Mean(), test::Ref_Mean(block));
      const Stand_Out_Pick got = Stand_Out(row, mean_row, pic.W, pic.H, x0, x1, y0, y1, ground);
      const test::Ref_Pick want = test::Ref_Stand_Out(pic, means, x0, x1, y0, y1, ground);
      ASSERT_EQ(got.Line, want.Line) << "picture " << n << " block " << x0 << "," << y0 << " to " << x1 << "," << y1;
      if (want.Line) {
        ASSERT_EQ(got.X, want.X) << "picture " << n;
        ASSERT_EQ(got.Y, want.Y) << "picture " << n;
      }
      (want.Line ? lines : grounds) += 1;
      if (block.size() == 4) {
        bool none = true;
        for (uint32_t p : block) none = none && test::Ref_Distance(p, ground) < Stand_Out_Contrast;
        ASSERT_EQ(Stand_Out_None_Of_Four(block[0], block[1], block[2], block[3], ground), none) << "picture " << n;
      }
    }
  }
  // Both ways out are taken often.
  EXPECT_GT(lines, 1000);
  EXPECT_GT(grounds, 1000);
}

TEST(Stand_Out, ALinesPixelNeedsTwoNeighboursThreeStepsApart) {
  struct Row {
    unsigned mask;
    bool line;
  } rows[] = {
      {0, false},
      {0b00000001, false},                  // an end
      {0b00010001, true},                   // east and west
      {0b00100010, true},                   // a diagonal
      {0b00001001, true},                   // east and south-west: a bend of 135 degrees
      {0b00000101, false},                  // east and south: a corner of a blob
      {0b00000111, false},                  // three together
      {0b11000001, false},                  // north, north-east, east
      {0b01000100, true},                   // north and south
      {0b11111111, true},                   // inside an area
  };
  for (const Row& r : rows) EXPECT_EQ(Line_Neighbours(r.mask), r.line) << r.mask;
}

TEST(Stand_Out, AGroundTakesTheNearestEntryOfItsOwnOrOfTheTable) {
  std::mt19937 rnd(7);
  for (int n = 0; n < 20; ++n) {
    std::array<uint32_t, 256> table{};
    // Tables with few colours, with repeats, and full random ones.
    const uint32_t kinds = n % 3 == 0 ? 8 : 256;
    for (uint32_t& c : table) c = n % 3 == 1 ? (rnd() % 16) * 0x111111u : rnd() % kinds * 0x2F1D0Bu & 0xFFFFFF;
    const Palette_Nearest palette(table);
    for (int k = 0; k < 500; ++k) {
      const uint32_t c = rnd() & 0xFFFFFF;
      std::vector<uint8_t> own;
      for (int i = static_cast<int>(rnd() % 5); i > 0; --i) own.push_back(static_cast<uint8_t>(rnd()));
      ASSERT_EQ(palette.Nearest(c, own.data(), static_cast<int>(own.size())), test::Ref_Nearest(table, c, own))
          << "table " << n << " colour " << c;
    }
  }
}

}  // namespace
}  // namespace vx
