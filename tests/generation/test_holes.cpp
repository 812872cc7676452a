// Polygons with holes: groups by containment, the crossing refusal and the drawing ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/holes.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Pt;
using test::Ring;

Ring Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Ring Round_Ring(double cx, double cy, double r, int n) {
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
                  {Round_Ring(1500, 1500, 1000, 200), Rect(900, 1400, 1100, 1600), Rect(1700, 1000, 2000, 2000),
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

// The plain procedure the groups and ranks must match: exchange sorts, every ring tested
// against every other, and the ranks found by repeated searches over all the nodes.
namespace plain {

struct Point {
  double X, Y;
  int32_t Ring;
  int32_t Member;
};

// Swaps unless item i comes strictly before item j.
void Exchange_Sort(std::vector<Point>& pts) {
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    for (std::size_t j = i + 1; j < pts.size(); ++j) {
      const Point &a = pts[i], &b = pts[j];
      if (!(a.X < b.X || (a.X == b.X && a.Y < b.Y))) std::swap(pts[i], pts[j]);
    }
}

void Separate(std::vector<Point>& pts, double delta, bool on_y) {
  auto val = [&](std::size_t i) -> double& { return on_y ? pts[i].Y : pts[i].X; };
  std::size_t i = 0;
  while (i < pts.size()) {
    double v0 = val(i);
    std::size_t j = i + 1;
    while (j < pts.size() && val(j) == v0) {
      val(j) = v0 + delta * static_cast<double>(j - i);
      ++j;
    }
    i = j;
  }
}

// The downward ray test over every edge.
bool Contains(const std::vector<Ring>& at, std::size_t r, double px, double py, double& nearest) {
  const Ring& ring = at[r];
  nearest = 1E10;
  const std::size_t n = ring.size();
  if (n < 3) return false;
  int count = 0;
  for (std::size_t e = 0; e < n; ++e) {
    const Pt &u = ring[e], &v = ring[(e + 1) % n];
    if ((px < u.first && px < v.first) || (px > u.first && px > v.first)) continue;
    double yc;
    if (u.second == v.second) {
      yc = u.second;
    } else if (u.first == v.first) {
      continue;
    } else {
      double s = (v.second - u.second) / (v.first - u.first);
      yc = px * s + (u.second - u.first * s);
    }
    if (yc > py) {
      ++count;
      if (yc < nearest) nearest = yc;
    }
  }
  return count % 2 == 1 && nearest < 1E10;
}

// The rings as the sorted and separated points leave them.
std::vector<Ring> Moved(const std::vector<Ring>& rings, const std::vector<Point>& pts) {
  std::vector<Ring> out(rings.size());
  std::vector<std::size_t> first(rings.size() + 1, 0);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    out[r].resize(rings[r].size());
    first[r + 1] = first[r] + rings[r].size();
  }
  for (const Point& p : pts)
    out[static_cast<std::size_t>(p.Ring)][static_cast<std::size_t>(p.Member) - first[static_cast<std::size_t>(p.Ring)]] = {p.X, p.Y};
  return out;
}

struct Result {
  std::vector<int32_t> Rank, Group;
};

// Ranks within one group: `members` lists its rings, the outer one first.
void Rank_Group(const std::vector<Ring>& rings, const std::vector<std::size_t>& members, Result& res) {
  std::vector<Point> pts;
  std::vector<std::size_t> first(rings.size(), 0);
  std::size_t k = 0;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    first[r] = k;
    k += rings[r].size();
  }
  for (std::size_t t = 0; t < members.size(); ++t)
    for (std::size_t i = 0; i < rings[members[t]].size(); ++i)
      pts.push_back({rings[members[t]][i].first, rings[members[t]][i].second, static_cast<int32_t>(t),
                     static_cast<int32_t>(first[members[t]] + i)});
  Exchange_Sort(pts);
  Separate(pts, 0.0001, true);
  Separate(pts, 0.0001, false);
  std::vector<Ring> at(members.size());
  for (std::size_t t = 0; t < members.size(); ++t) at[t].resize(rings[members[t]].size());
  for (const Point& p : pts)
    at[static_cast<std::size_t>(p.Ring)][static_cast<std::size_t>(p.Member) - first[members[static_cast<std::size_t>(p.Ring)]]] = {p.X, p.Y};

  struct Node {
    std::size_t Entry;
    int Depth = 1;
    bool Branching = false, Done = false;
    std::size_t Parent = 0;  // 0: none; nodes count from 1
    std::vector<std::size_t> Children;
  };
  std::vector<Node> nodes(2);
  nodes[1].Entry = 0;
  std::vector<std::size_t> node_of(members.size(), 0);
  node_of[0] = 1;
  for (const Point& p : pts) {
    const std::size_t t = static_cast<std::size_t>(p.Ring);
    if (node_of[t] != 0) continue;
    double best = 1E10;
    std::size_t container = 0;
    bool found = false;
    for (std::size_t n = 1; n < nodes.size(); ++n) {
      double nearest = 0;
      if (Contains(at, nodes[n].Entry, p.X, p.Y, nearest) && nearest < best) {
        best = nearest;
        container = nodes[n].Entry;
        found = true;
      }
    }
    const std::size_t parent = found ? node_of[container] : 1;
    Node node;
    node.Entry = t;
    node.Parent = parent;
    node.Depth = nodes[parent].Depth + 1;
    nodes.push_back(node);
    node_of[t] = nodes.size() - 1;
    nodes[parent].Children.push_back(nodes.size() - 1);
    if (nodes[parent].Children.size() > 1) nodes[parent].Branching = true;
  }
  nodes[1].Branching = true;
  std::vector<int32_t> rank(members.size(), 0);
  auto points = [&](std::size_t n) { return rings[members[nodes[n].Entry]].size(); };
  int32_t counter = 0;
  for (;;) {
    int depth = -1;
    for (std::size_t n = 1; n < nodes.size(); ++n)
      if (nodes[n].Branching && !nodes[n].Done) depth = std::max(depth, nodes[n].Depth);
    if (depth < 0) break;
    for (;;) {
      std::size_t b = 0;
      for (std::size_t n = 1; n < nodes.size() && b == 0; ++n)
        if (nodes[n].Branching && !nodes[n].Done && nodes[n].Depth == depth) b = n;
      if (b == 0) break;
      for (std::size_t c : nodes[b].Children) {
        if (nodes[c].Done || points(c) < 3) continue;
        std::size_t n = c;
        while (!nodes[n].Branching && !nodes[n].Children.empty()) n = nodes[n].Children[0];
        if (nodes[n].Branching) {
          if (n == c) continue;
          n = nodes[n].Parent;
        }
        for (;;) {
          nodes[n].Done = true;
          if (points(n) < 3) {
            n = nodes[n].Parent;
            if (n == 0) break;
            nodes[n].Done = true;
          }
          rank[nodes[n].Entry] = ++counter;
          const std::size_t parent = nodes[n].Parent;
          if (parent == 0 || nodes[parent].Branching) break;
          n = parent;
        }
      }
      nodes[b].Done = true;
      for (std::size_t c : nodes[b].Children) nodes[c].Done = true;
      rank[nodes[b].Entry] = ++counter;
    }
  }
  for (std::size_t t = 0; t < members.size(); ++t) {
    res.Rank[members[t]] = rank[t];
    res.Group[members[t]] = static_cast<int32_t>(members[0]) + 1;
  }
}

// Rings that neither cross nor touch (the generator makes them so).
Result Groups_And_Ranks(const std::vector<Ring>& rings) {
  std::vector<Point> pts;
  int32_t member = 0;
  for (std::size_t r = 0; r < rings.size(); ++r)
    for (const Pt& p : rings[r]) pts.push_back({p.first, p.second, static_cast<int32_t>(r), member++});
  Exchange_Sort(pts);
  if (rings.size() > 1) {
    Separate(pts, 0.00001, true);
    Separate(pts, 0.00001, false);
  }
  const std::vector<Ring> at = Moved(rings, pts);
  std::vector<bool> placed(rings.size(), false);
  Result res{std::vector<int32_t>(rings.size(), 0), std::vector<int32_t>(rings.size(), 0)};
  std::size_t cursor = 0;
  while (cursor < pts.size()) {
    const std::size_t outer = static_cast<std::size_t>(pts[cursor].Ring);
    placed[outer] = true;
    std::vector<std::size_t> members{outer};
    if (rings[outer].size() >= 3)
      for (std::size_t c = 0; c < rings.size(); ++c) {
        double nearest = 0;
        if (placed[c] || !Contains(at, outer, at[c][0].first, at[c][0].second, nearest)) continue;
        placed[c] = true;
        members.push_back(c);
      }
    Rank_Group(rings, members, res);
    while (cursor < pts.size() && placed[static_cast<std::size_t>(pts[cursor].Ring)]) ++cursor;
  }
  return res;
}

}  // namespace plain

struct Nesting_Case {
  const char* name;
  unsigned seed;
  int top_rings;     // rings at the top level
  double grid;       // coordinates rounded to multiples of this
  double scale;      // size of the area
  bool rectangles;   // axis-parallel rectangles, else star-shaped rings
  bool in_a_lake;    // all of them inside a lake inside a land ring
};

// Rings nested a few levels deep, each in its own disc: a ring lies between 0.8 and 0.95 of
// its disc's radius, its children in discs within 0.49 of it. Listed in random order.
std::vector<Ring> Nested_Rings(const Nesting_Case& c) {
  std::mt19937 rng(c.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Ring> rings;
  auto snap = [&](double v) { return std::round(v / c.grid) * c.grid; };
  struct Disc {
    double X, Y, R;
    int Depth;
  };
  std::vector<Disc> discs;
  if (c.in_a_lake)
    for (double r : {0.76, 0.72}) {
      Ring ring;
      for (int i = 0; i < 400; ++i) {
        const double a = 6.28318530718 * i / 400;
        ring.push_back({snap(c.scale * (0.5 + r * std::cos(a))), snap(c.scale * (0.5 + r * std::sin(a)))});
      }
      rings.push_back(ring);
    }
  const double top_r = c.scale / (2 * std::ceil(std::sqrt(static_cast<double>(c.top_rings))));
  const int per_row = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(c.top_rings))));
  for (int k = 0; k < c.top_rings; ++k)
    discs.push_back({top_r * (2 * (k % per_row) + 1), top_r * (2 * (k / per_row) + 1), top_r * 0.98, 0});
  for (std::size_t d = 0; d < discs.size(); ++d) {
    const Disc disc = discs[d];
    // Children: none, one in the middle or two side by side, within 0.49 of the radius.
    const int children = disc.Depth >= 3 || unit(rng) < 0.3 ? 0 : (unit(rng) < 0.5 ? 1 : 2);
    Ring ring;
    const double r = disc.R * (0.8 + 0.15 * unit(rng));
    if (c.rectangles) {
      const double a = r * (0.65 + 0.07 * unit(rng)), b = std::sqrt(r * r - a * a);
      ring = {{snap(disc.X - a), snap(disc.Y - b)}, {snap(disc.X + a), snap(disc.Y - b)},
              {snap(disc.X + a), snap(disc.Y + b)}, {snap(disc.X - a), snap(disc.Y + b)}};
    } else {
      // Around children the edges must keep out of their discs: 16 points at least.
      int n = 16 + static_cast<int>(unit(rng) * (unit(rng) < 0.3 ? 80 : 12));
      if (children == 0) n = unit(rng) < 0.1 ? 2 : 3 + static_cast<int>(unit(rng) * 12);
      const double turn = unit(rng) * 6.28318530718;
      for (int i = 0; i < n; ++i) {
        const double a = turn + 6.28318530718 * i / n, dist = r * (0.85 + 0.15 * unit(rng));
        ring.push_back({snap(disc.X + dist * std::cos(a)), snap(disc.Y + dist * std::sin(a))});
      }
    }
    rings.push_back(ring);
    const double inner = disc.R * 0.49;
    if (children == 1) {
      discs.push_back({disc.X, disc.Y, inner, disc.Depth + 1});
    } else if (children == 2) {
      discs.push_back({disc.X - inner / 2, disc.Y, inner / 2 * 0.9, disc.Depth + 1});
      discs.push_back({disc.X + inner / 2, disc.Y, inner / 2 * 0.9, disc.Depth + 1});
    }
  }
  std::shuffle(rings.begin(), rings.end(), rng);
  return rings;
}

class HoleNesting : public ::testing::TestWithParam<Nesting_Case> {};

TEST_P(HoleNesting, GroupsAndRanksMatchThePlainProcedure) {
  const std::vector<Ring> rings = Nested_Rings(GetParam());
  Gs = Gen_State{};
  test::Fill_Work_A(rings);
  int16_t has_rings = 0, err = -1;
  Poly_Hole_Groups_Build(has_rings, err);
  ASSERT_EQ(has_rings, 1);
  ASSERT_EQ(err, 0);
  Poly_Holes_Rank();
  const plain::Result want = plain::Groups_And_Ranks(rings);
  int groups = 0, nested = 0;
  for (std::size_t k = 0; k < rings.size(); ++k) {
    const T_Work_Object& o = Gs.Work_Objects[static_cast<int32_t>(k) + 1];
    EXPECT_EQ(o.Work_A, want.Rank[k]) << "ring " << k + 1;
    EXPECT_EQ(o.Work_B, want.Group[k]) << "ring " << k + 1;
    groups += want.Group[k] == static_cast<int32_t>(k) + 1;
    nested += want.Group[k] != static_cast<int32_t>(k) + 1;
  }
  // The case is only worth its name with many groups (or the one land group) and many
  // rings inside others.
  if (GetParam().in_a_lake)
    EXPECT_EQ(groups, 1);
  else
    EXPECT_GT(groups, GetParam().top_rings / 2);
  EXPECT_GT(nested, GetParam().top_rings / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoleNesting,
    ::testing::Values(Nesting_Case{"stars_on_hundredths", 1, 60, 0.01, 6000, false, false},
                      Nesting_Case{"stars_on_whole_pixels", 2, 60, 1, 6000, false, false},
                      Nesting_Case{"rectangles_on_whole_pixels", 3, 80, 1, 6000, true, false},
                      // Nudged x meet other x on this fine grid.
                      Nesting_Case{"stars_on_a_fine_grid", 4, 40, 0.00001, 2, false, false},
                      Nesting_Case{"rectangles_on_a_fine_grid", 5, 40, 0.00001, 0.5, true, false},
                      Nesting_Case{"many_stars", 6, 250, 0.01, 6000, false, false},
                      Nesting_Case{"islands_in_a_lake", 7, 100, 0.01, 6000, false, true},
                      Nesting_Case{"rectangles_in_a_lake", 8, 100, 1, 6000, true, true}),
    [](const ::testing::TestParamInfo<Nesting_Case>& info) { return std::string(info.param.name); });

struct Hole_Refusal_Case {
  const char* name;
  std::vector<Ring> rings;
};

class HoleRefusals : public ::testing::TestWithParam<Hole_Refusal_Case> {};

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
    ::testing::Values(Hole_Refusal_Case{"edges_cross", {Rect(0, 0, 100, 100), Rect(50, 50, 150, 150)}},
                      Hole_Refusal_Case{"vertex_on_an_edge", {Rect(0, 0, 100, 100), {{100, 50}, {200, 0}, {200, 100}}}},
                      Hole_Refusal_Case{"nested_and_touching", {Rect(0, 0, 1000, 1000), Rect(0, 100, 200, 200)}},
                      Hole_Refusal_Case{"long_rings_crossing", {Round_Ring(500, 500, 300, 120), Round_Ring(750, 500, 300, 120)}}),
    [](const ::testing::TestParamInfo<Hole_Refusal_Case>& info) { return std::string(info.param.name); });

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
