// Polygons with holes: groups by containment, the crossing refusal and the drawing ranks.
#include <gtest/gtest.h>

#include <cmath>

#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/holes.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

Ring Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Ring Circle(double cx, double cy, double r, int n) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    double a = 2 * 3.14159265358979 * i / n;
    ring.push_back({std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a))});
  }
  return ring;
}

struct Rank_Case {
  const char* name;
  std::vector<Ring> rings;
  std::vector<int32_t> ranks;   // Work_A per ring
  std::vector<int32_t> groups;  // Work_B per ring (Object_Id = ring number)
};

// A long outer ring holding a row of lakes, each with an island: enough rings that they
// are found through their x ranges. Each island hangs below its own lake, not the outer
// ring; from west to east the island takes the next rank, then its lake.
Rank_Case Row_Of_Lakes(int lakes) {
  Rank_Case c{"row_of_lakes_with_islands", {Rect(0, 0, 300.0 * lakes + 200, 1000)}, {2 * lakes + 1}, {1}};
  for (int k = 0; k < lakes; ++k) {
    const double x = 100 + 300.0 * k;
    c.rings.push_back(Rect(x, 100, x + 200, 900));
    c.rings.push_back(Rect(x + 50, 300, x + 150, 700));
    c.ranks.push_back(2 * k + 2);
    c.ranks.push_back(2 * k + 1);
    c.groups.push_back(1);
    c.groups.push_back(1);
  }
  return c;
}

// A row of separate rings, each with one hole: every hole joins its own ring's group.
Rank_Case Row_Of_Rings_With_Holes(int rings) {
  Rank_Case c{"row_of_rings_with_holes", {}, {}, {}};
  for (int k = 0; k < rings; ++k) {
    const double x = 300.0 * k;
    c.rings.push_back(Rect(x, 0, x + 200, 1000));
    c.rings.push_back(Rect(x + 50, 300, x + 150, 700));
    c.ranks.insert(c.ranks.end(), {2, 1});
    c.groups.insert(c.groups.end(), {2 * k + 1, 2 * k + 1});
  }
  return c;
}

class HoleRanks : public ::testing::TestWithParam<Rank_Case> {
 protected:
  void SetUp() override {
    St = State{};
    Gs = Gen_State{};
  }
};

TEST_P(HoleRanks, GivesEachRingItsGroupAndRank) {
  const Rank_Case& c = GetParam();
  test::Fill_Work_A(c.rings);
  int16_t has_rings = 0, err = -1;
  Poly_Hole_Groups_Build(has_rings, err);
  ASSERT_EQ(has_rings, 1);
  ASSERT_EQ(err, 0);
  Poly_Holes_Rank();
  for (std::size_t k = 0; k < c.rings.size(); ++k) {
    EXPECT_EQ(Gs.Work_Objects[static_cast<int32_t>(k) + 1].Work_A, c.ranks[k]) << "ring " << k + 1;
    EXPECT_EQ(Gs.Work_Objects[static_cast<int32_t>(k) + 1].Work_B, c.groups[k]) << "ring " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoleRanks,
    ::testing::Values(
        Rank_Case{"single_ring", {Rect(0, 0, 100, 100)}, {1}, {1}},
        Rank_Case{"two_separate_rings", {Rect(200, 0, 300, 100), Rect(0, 0, 100, 100)}, {1, 1}, {1, 2}},
        Rank_Case{"ring_with_a_hole", {Rect(100, 100, 200, 200), Rect(0, 0, 1000, 1000)}, {1, 2}, {2, 2}},
        Rank_Case{"two_holes_side_by_side",
                  {Rect(0, 0, 1000, 1000), Rect(500, 100, 600, 200), Rect(100, 100, 200, 200)},
                  {3, 2, 1},
                  {1, 1, 1}},
        Rank_Case{"lake_island_pond_chain",
                  {Rect(300, 300, 700, 700), Rect(0, 0, 1000, 1000), Rect(200, 200, 800, 800),
                   Rect(100, 100, 900, 900)},
                  {1, 4, 2, 3},
                  {2, 2, 2, 2}},
        // O with holes H1 (west) and H2 (east), island I inside H1: I 1, H1 2, H2 3, O 4.
        Rank_Case{"worked_example",
                  {Rect(0, 0, 1000, 1000), Rect(100, 100, 400, 900), Rect(600, 100, 900, 900),
                   Rect(200, 300, 300, 700)},
                  {4, 2, 3, 1},
                  {1, 1, 1, 1}},
        // A two-vertex ring at the bottom of a chain: its hole takes the next rank.
        Rank_Case{"two_vertex_ring_under_a_chain",
                  {Rect(0, 0, 1000, 1000), Rect(100, 100, 900, 900), {{300, 300}, {400, 400}}},
                  {2, 1, 0},
                  {1, 1, 1}},
        // A two-vertex ring beside an island in H1, which branches: it is passed over.
        Rank_Case{"two_vertex_ring_under_a_branching_hole",
                  {Rect(0, 0, 1000, 1000), Rect(100, 100, 400, 900), Rect(600, 100, 900, 900),
                   {{150, 300}, {180, 400}}, Rect(200, 300, 300, 700)},
                  {4, 2, 3, 0, 1},
                  {1, 1, 1, 1, 1}},
        // The outer ring is long enough for its edges to be indexed by x.
        Rank_Case{"long_outer_ring",
                  {Circle(1500, 1500, 1000, 200), Rect(900, 1400, 1100, 1600), Rect(1700, 1000, 2000, 2000),
                   Rect(1750, 1400, 1900, 1600)},
                  {4, 1, 3, 2},
                  {1, 1, 1, 1}},
        // The hole's first vertex has the x of the outer ring's inner corner; the nudges
        // of equal x keep the downward ray off that vertical edge.
        Rank_Case{"hole_below_a_vertical_edge",
                  {{{0, 0}, {1000, 0}, {1000, 500}, {500, 500}, {500, 1000}, {0, 1000}},
                   {{500, 250}, {700, 250}, {600, 400}}},
                  {2, 1},
                  {1, 1}},
        Row_Of_Lakes(30), Row_Of_Rings_With_Holes(30)),
    [](const ::testing::TestParamInfo<Rank_Case>& info) { return std::string(info.param.name); });

struct Refusal_Case {
  const char* name;
  std::vector<Ring> rings;
};

class HoleRefusals : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(HoleRefusals, CrossingOrTouchingRingsGiveCode4AndWriteNothing) {
  Gs = Gen_State{};
  test::Fill_Work_A(GetParam().rings);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) Gs.Work_Objects[k].Work_A = 77;
  int16_t has_rings = 0, err = 0;
  Poly_Hole_Groups_Build(has_rings, err);
  EXPECT_EQ(has_rings, 1);
  EXPECT_EQ(err, 4);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) EXPECT_EQ(Gs.Work_Objects[k].Work_A, 77);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoleRefusals,
    ::testing::Values(Refusal_Case{"edges_cross", {Rect(0, 0, 100, 100), Rect(50, 50, 150, 150)}},
                      Refusal_Case{"vertex_on_an_edge", {Rect(0, 0, 100, 100), {{100, 50}, {200, 0}, {200, 100}}}},
                      Refusal_Case{"nested_and_touching", {Rect(0, 0, 1000, 1000), Rect(0, 100, 200, 200)}},
                      Refusal_Case{"long_rings_crossing", {Circle(500, 500, 300, 120), Circle(750, 500, 300, 120)}}),
    [](const ::testing::TestParamInfo<Refusal_Case>& info) { return std::string(info.param.name); });

TEST(Holes, RingsWithANestingCodeAreLeftAlone) {
  Gs = Gen_State{};
  test::Fill_Work_A({Rect(0, 0, 100, 100), Rect(50, 50, 150, 150)}, "ABC");
  int16_t has_rings = 1, err = 1;
  Poly_Hole_Groups_Build(has_rings, err);
  EXPECT_EQ(has_rings, 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Gs.Work_Objects[1].Work_A, 0);
}

}  // namespace
}  // namespace vx
