// Pairs of overlapping boxes: the grid and the sweep against every pair tested.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "generation/box_sweep.h"

namespace vx {
namespace {

// One random layout of boxes and the pairs it must yield.
struct Sweep_Case {
  const char* name;
  int count;
  double short_side;  // typical box size
  double long_side;   // size of the long boxes
  int long_every;     // every n-th box is long (0: none)
  int groups = 0;     // boxes in this many groups, never paired within one (0: no groups)
};

class BoxPairs : public ::testing::TestWithParam<Sweep_Case> {};

TEST_P(BoxPairs, EveryOverlappingPairOnce) {
  const Sweep_Case& c = GetParam();
  // Seeded with the count, so each case draws the same boxes on every run.
  std::mt19937 rng(static_cast<unsigned>(c.count));
  std::uniform_real_distribution<double> at(0, 1000);
  std::vector<Seg_Box> boxes;
  for (int i = 0; i < c.count; ++i) {
    // Long boxes get sides of at least half long_side, so they cover many cells; in
    // some_long_boxes, boxes 0, 50, 100 and on are 100 to 200 on a side.
    bool is_long = c.long_every && i % c.long_every == 0;
    double size = is_long ? c.long_side : c.short_side;
    double x = at(rng), y = at(rng);
    double w = std::uniform_real_distribution<double>(is_long ? size / 2 : 0, size)(rng);
    double h = std::uniform_real_distribution<double>(is_long ? size / 2 : 0, size)(rng);
    if (!is_long && i % 7 == 0) w = 0;  // vertical and horizontal segments have flat boxes
    if (!is_long && i % 11 == 0) h = 0;
    // Groups cycle through 1..groups, never 0 while groups are on.
    boxes.push_back({x, x + w, y, y + h, i, c.groups ? 1 + i % c.groups : 0});
  }
  std::set<std::pair<int32_t, int32_t>> expected, found;
  // Brute-force reference over closed intervals: touching edges and flat boxes count as
  // overlapping, and each pair is stored smaller id first.
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const Seg_Box &p = boxes[a], &q = boxes[b];
      if (p.Group != 0 && p.Group == q.Group) continue;
      if (p.Min_X <= q.Max_X && q.Min_X <= p.Max_X && p.Min_Y <= q.Max_Y && q.Min_Y <= p.Max_Y)
        expected.insert({p.Id, q.Id});
    }
  int visits = 0;
  // The sweep may give a pair in either order, so it is ordered before storing; false lets the
  // sweep go on.
  Overlapping_Box_Pairs(boxes, [&](int32_t a, int32_t b) {
    ++visits;
    found.insert({std::min(a, b), std::max(a, b)});
    return false;
  });
  EXPECT_EQ(found, expected);
  // Set equality hides a pair given twice; counting the calls catches it.
  EXPECT_EQ(visits, static_cast<int>(expected.size()));  // none twice
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxPairs,
                         ::testing::Values(Sweep_Case{"short_boxes", 3000, 8, 0, 0},
                                           Sweep_Case{"some_long_boxes", 3000, 8, 200, 50},
                                           Sweep_Case{"two_huge_boxes", 3000, 8, 900, 1500},
                                           Sweep_Case{"mostly_long_boxes", 800, 300, 900, 2},
                                           Sweep_Case{"few_boxes", 3, 50, 0, 0},
                                           Sweep_Case{"grouped_short_boxes", 3000, 8, 0, 0, 7},
                                           Sweep_Case{"grouped_long_boxes", 800, 300, 900, 2, 3}),
                         [](const ::testing::TestParamInfo<Sweep_Case>& info) { return std::string(info.param.name); });

TEST(BoxPairsFlat, BoxesOnOneRowGoThroughTheSweep) {
  // No height to lay a grid over: segments along one pixel row.
  std::vector<Seg_Box> boxes;
  // Each box is 7 wide and starts 3 after the last, so box 0 at 0..7 meets box 1 at 3..10 and box
  // 2 at 6..13, not box 3 at 9..16.
  for (int i = 0; i < 50; ++i) boxes.push_back({i * 3.0, i * 3.0 + 7, 5, 5, i});
  std::set<std::pair<int32_t, int32_t>> found;
  Overlapping_Box_Pairs(boxes, [&](int32_t a, int32_t b) {
    found.insert({std::min(a, b), std::max(a, b)});
    return false;
  });
  std::set<std::pair<int32_t, int32_t>> expected;
  for (int a = 0; a < 50; ++a)
    for (int b = a + 1; b < 50 && b * 3 <= a * 3 + 7; ++b) expected.insert({a, b});
  EXPECT_EQ(found, expected);
}

TEST(BoxPairsStop, StopsAtTheFirstPairAskedFor) {
  std::vector<Seg_Box> boxes{{0, 10, 0, 10, 1}, {5, 15, 5, 15, 2}, {6, 16, 6, 16, 3}};
  int visits = 0;
  // The three boxes hold three overlapping pairs; returning true on the first call must end the
  // sweep there.
  Overlapping_Box_Pairs(boxes, [&](int32_t, int32_t) { return ++visits == 1; });
  EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace vx
