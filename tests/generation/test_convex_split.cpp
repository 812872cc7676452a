// Concave-to-convex split: the side test, ear chains, the fan and the guarantees on
// arbitrary rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "core/state.h"
#include "generation/convex_split.h"
#include "generation/gen_state.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

class ConvexSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    Gs = Gen_State{};
  }
  void TearDown() override { Convex_Split_Index_From = 64; }

  std::vector<Ring> Pieces() const {
    std::vector<Ring> out;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) out.push_back(test::Work_A_Ring(k));
    return out;
  }
};

struct Side_Case {
  double x1, y1, x2, y2, px, py;
  int16_t side;
};

TEST(PointSideOfLine, FirstMatchingRuleDecides) {
  const Side_Case cases[] = {
      {0, 0, 0, 10, 0, 5, 0},     // vertical, on the line
      {0, 0, 0, 10, 5, 5, 1},     // vertical going down (y grows): east is left
      {0, 10, 0, 0, 5, 5, 2},     // vertical going up: east is right
      {0, 0, 10, 0, 5, -1, 1},    // horizontal going right: north is left
      {0, 0, 10, 0, 5, 1, 2},     // south is right
      {10, 0, 0, 0, 5, -1, 2},    // going left: north is right
      {0, 0, 10, 10, 10, 10, 2},  // P equal to P2 never gives 0
      {10, 10, 0, 0, 0, 0, 1},
      {0, 0, 10, 10, 10, 20, 2},  // straight below P2, X1 west of it
      {0, 0, 10, 10, 20, 10, 1},  // level with P2, east of it
      {0, 0, 10, 10, 5, 5, 0},    // on the slanted line, exact foot
      {0, 0, 10, 10, 2, 7, 2},    // south-west of a south-east travel: its right
      {0, 0, 10, 10, 7, 2, 1},
  };
  for (const Side_Case& c : cases)
    EXPECT_EQ(Point_Side_Of_Line(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.side)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " P " << c.px << "," << c.py;
}

TEST_F(ConvexSplit, ConvexQuadrilateralIsCopiedWhole) {
  Ring quad{{0, 0}, {200, 20}, {180, 150}, {10, 100}};
  test::Fill_Work_A({quad});
  Poly_Convex_Split(60);
  EXPECT_EQ(Pieces(), std::vector<Ring>{quad});
}

TEST_F(ConvexSplit, LShapedHexagonBecomesTwoQuadrilaterals) {
  // Clockwise on the map, reflex at (100, 100). The ear search finds it, takes the apex
  // after it and extends the chain (100,100) (100,200) (0,200) (0,0) until the closing
  // turn at its first vertex would turn left; the rest is convex.
  test::Fill_Work_A({{{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}});
  Poly_Convex_Split(60);
  EXPECT_EQ(Pieces(), (std::vector<Ring>{{{100, 100}, {100, 200}, {0, 200}, {0, 0}},
                                         {{100, 100}, {0, 0}, {200, 0}, {200, 100}}}));
}

TEST_F(ConvexSplit, EarsAreOutlinedInRedWhenAsked) {
  test::Recording_Gen_Port port;
  Gen_Port_Scope scope(port);
  St.Show_Vtp1_Lines = 1;
  test::Fill_Work_A({{{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}});
  Poly_Convex_Split(60);
  ASSERT_EQ(port.pic.lines.size(), 4u);  // the one ear, four edges, before it is cut
  for (const auto& l : port.pic.lines) EXPECT_EQ(l.Colour, Colour_Red);
  EXPECT_EQ(port.pic.lines[0].X1, 50);
  EXPECT_EQ(port.pic.lines[0].Y1, 50);
  EXPECT_EQ(port.pic.lines[3].X2, 50);
  EXPECT_EQ(port.pic.lines[3].Y2, 50);
  EXPECT_EQ(port.log.front(), "name:Concave/convexe");
  // Two attempts on the hexagon in the first pass, one per piece in the second.
  EXPECT_EQ(port.steps, (std::vector<std::string>{"1", "2", "3", "4"}));
}

// A convex ring of n points, clockwise on the map, with exact integer coordinates: a
// parabola arc closed by its chord.
Ring Parabola(int n) {
  Ring r;
  for (int i = 0; i < n; ++i) r.push_back({static_cast<double>(i), static_cast<double>(i) * i});
  return r;
}

// Positions (1-based) of the ring's points that make up each piece.
std::vector<std::vector<int>> Piece_Positions(const std::vector<Ring>& pieces, const Ring& ring) {
  std::vector<std::vector<int>> out;
  for (const Ring& p : pieces) {
    std::vector<int> pos;
    for (const auto& pt : p) pos.push_back(static_cast<int>(std::find(ring.begin(), ring.end(), pt) - ring.begin()) + 1);
    out.push_back(pos);
  }
  return out;
}

std::vector<int> Run(int a, int b, std::vector<int> tail = {}) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

struct Fan_Case {
  int n;
  int32_t limit;
  std::vector<std::vector<int>> positions;
};

class FanSplit : public ConvexSplit, public ::testing::WithParamInterface<Fan_Case> {};

TEST_P(FanSplit, PiecesShareTheFirstVertex) {
  Ring ring = Parabola(GetParam().n);
  test::Fill_Work_A({ring});
  Poly_Convex_Split(GetParam().limit);
  EXPECT_EQ(Piece_Positions(Pieces(), ring), GetParam().positions);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FanSplit,
    ::testing::Values(Fan_Case{59, 60, {Run(1, 59)}},
                      // 60 points: three fan pieces; each starts where the one before ends,
                      // the first included, so no two overlap.
                      Fan_Case{60, 60, {Run(1, 21), Run(21, 40, {1}), Run(40, 60, {1})}},
                      // 61: r = 1, so the first piece is the triangle 1, 2, 3.
                      Fan_Case{61, 60, {Run(1, 3), Run(3, 22, {1}), Run(22, 61, {1})}},
                      // 24 points under the VTP1 limit: 7, 7, 7 and 9 points.
                      Fan_Case{24, 24, {Run(1, 7), Run(7, 12, {1}), Run(12, 17, {1}), Run(17, 24, {1})}}));

TEST_F(ConvexSplit, VeryLongConvexRingIsFannedUntilEveryPieceIsUnderTheLimit) {
  // Two passes alone would leave the last fan piece of a 20000-point ring with over 60.
  Ring ring = Parabola(20000);
  test::Fill_Work_A({ring});
  Poly_Convex_Split(60);
  int32_t largest = 0;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) largest = std::max(largest, Gs.Work_Objects[k].Point_Count);
  EXPECT_LT(largest, 60);
  EXPECT_GT(Gs.Work_Object_Count, 800);
}

// A star-shaped ring round (cx, cy), clockwise on the map.
Ring Star(std::mt19937& rng, int n, double cx, double cy, double r_min, double r_max) {
  Ring r;
  std::uniform_real_distribution<double> rad(r_min, r_max);
  for (int i = 0; i < n; ++i) {
    double a = 2 * 3.14159265358979 * i / n;
    double d = rad(rng);
    r.push_back({std::round(cx + d * std::cos(a)), std::round(cy + d * std::sin(a))});
  }
  return r;
}

void Expect_Convex_Cover(const Ring& ring, const std::vector<Ring>& pieces, int32_t limit) {
  double area = 0;
  for (const Ring& p : pieces) {
    area += test::Ring_Area(p);
    ASSERT_LT(static_cast<int32_t>(p.size()), limit);
    for (std::size_t v = 0; v < p.size(); ++v) {
      const auto& a = p[(v + p.size() - 1) % p.size()];
      const auto& b = p[v];
      const auto& c = p[(v + 1) % p.size()];
      ASSERT_NE(Point_Side_Of_Line(a.first, a.second, b.first, b.second, c.first, c.second), 1) << "left turn";
      ASSERT_NE(std::find(ring.begin(), ring.end(), b), ring.end()) << "vertex not of the ring";
    }
  }
  EXPECT_NEAR(area, test::Ring_Area(ring), 1e-6 * std::fabs(test::Ring_Area(ring)));
}

TEST_F(ConvexSplit, ConcaveRingsBecomeConvexPiecesThatCoverThemExactly) {
  std::mt19937 rng(7);
  for (int run = 0; run < 300; ++run) {
    int n = std::uniform_int_distribution<int>(5, 50)(rng);
    Ring ring = Star(rng, n, 500, 500, 40, 400);
    // Rounding can make two neighbours equal; the preparation would have removed them.
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    if (test::Ring_Area(ring) <= 0) continue;
    test::Fill_Work_A({ring});
    Poly_Convex_Split(60);
    Expect_Convex_Cover(ring, Pieces(), 60);
    if (HasFatalFailure()) FAIL() << "run " << run;
  }
}

TEST_F(ConvexSplit, IndexedDiagonalTestsGiveTheSameCut) {
  // A wavy ring of 600 points: the edge index is used; without it the plain walk.
  std::mt19937 rng(11);
  Ring ring;
  for (int i = 0; i < 600; ++i) {
    double a = 2 * 3.14159265358979 * i / 600;
    double d = 3000 + 400 * std::sin(37 * a) + std::uniform_real_distribution<double>(-60, 60)(rng);
    ring.push_back({std::round(5000 + d * std::cos(a)), std::round(5000 + d * std::sin(a))});
  }
  test::Fill_Work_A({ring});
  Poly_Convex_Split(60);
  std::vector<Ring> indexed = Pieces();
  Expect_Convex_Cover(ring, indexed, 60);
  Convex_Split_Index_From = 1 << 30;
  test::Fill_Work_A({ring});
  Poly_Convex_Split(60);
  EXPECT_EQ(Pieces(), indexed);
}

TEST_F(ConvexSplit, AnyRingEndsInConvexPiecesUnderTheLimit) {
  // Random point lists cross themselves; the ear search cannot split some of them within a
  // lap, and those are ear-clipped: the split must end, and pass on nothing concave.
  std::mt19937 rng(3);
  int32_t fallbacks = 0;
  for (int run = 0; run < 400; ++run) {
    int n = std::uniform_int_distribution<int>(4, 40)(rng);
    Ring ring;
    for (int i = 0; i < n; ++i)
      ring.push_back({static_cast<double>(std::uniform_int_distribution<int>(0, 100)(rng)),
                      static_cast<double>(std::uniform_int_distribution<int>(0, 100)(rng))});
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    test::Fill_Work_A({ring});
    Poly_Convex_Split(24);
    fallbacks += Convex_Split_Fallbacks;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      const T_Work_Object& o = Gs.Work_Objects[k];
      ASSERT_LT(o.Point_Count, 24) << "run " << run;
      if (o.Point_Count < 4) continue;
      int16_t convex = 0;
      Poly_Is_Convex(o.First_Point, o.Last_Point, convex);
      ASSERT_EQ(convex, 1) << "run " << run << " piece " << k;
    }
  }
  EXPECT_GT(fallbacks, 0);
}

}  // namespace
}  // namespace vx
