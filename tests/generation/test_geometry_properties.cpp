// Properties of the polygon pipeline on random and degenerate rings: the pieces keep the
// ring's whole area, are convex and clockwise on the map, lie in one cell within the cut
// tolerance, and no message is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/state.h"
#include "generation/cell_cut.h"
#include "generation/convex_split.h"
#include "generation/gen_state.h"
#include "generation/polygon_prep.h"
#include "generation/robust_geom.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

constexpr double Pi = 3.14159265358979323846;

// Cell size in pixels and point limit of each mode on the test map.
double Cell_Of_Mode(int16_t mode) { return mode == 2 ? 3200 : 100; }
int32_t Limit_Of_Mode(int16_t mode) { return mode == 1 ? 24 : 60; }

// Checks set A after the split and the cut against the area of the input.
void Expect_Sound_Pieces(double input_area, int16_t mode, const std::string& what) {
  const double cell = Cell_Of_Mode(mode), tol = cell / (mode == 2 ? 16322.1 : 512.1);
  double area = 0;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    Ring p = test::Work_A_Ring(k);
    double a = test::Ring_Area(p);
    area += a;
    ASSERT_LT(static_cast<int32_t>(p.size()), Limit_Of_Mode(mode)) << what;
    double scale = 0;
    for (const auto& q : p) scale = std::max({scale, std::fabs(q.first), std::fabs(q.second)});
    ASSERT_GE(a, -1e-9 * scale * scale) << what << ": piece " << k << " runs anticlockwise";
    // Convex: no left turn beyond the rounding of the crossing points.
    for (size_t v = 0; v < p.size() && p.size() >= 3; ++v) {
      const auto& u = p[(v + p.size() - 1) % p.size()];
      const auto& w = p[v];
      const auto& x = p[(v + 1) % p.size()];
      double c = (w.first - u.first) * (x.second - u.second) - (x.first - u.first) * (w.second - u.second);
      double len = std::hypot(w.first - u.first, w.second - u.second) * std::hypot(x.first - u.first, x.second - u.second);
      ASSERT_GE(c, -1e-9 * len - 1e-12) << what << ": piece " << k << " turns left at " << v;
    }
    auto [min_x, max_x] = std::minmax_element(p.begin(), p.end());
    auto [min_y, max_y] = std::minmax_element(p.begin(), p.end(), [](auto& a1, auto& b1) { return a1.second < b1.second; });
    double cx = std::floor((min_x->first + max_x->first) / 2 / cell) * cell;
    double cy = std::floor((min_y->second + max_y->second) / 2 / cell) * cell;
    ASSERT_GE(min_x->first, cx - tol - 1e-9) << what << ": piece " << k;
    ASSERT_LE(max_x->first, cx + cell + tol + 1e-9) << what << ": piece " << k;
    ASSERT_GE(min_y->second, cy - tol - 1e-9) << what << ": piece " << k;
    ASSERT_LE(max_y->second, cy + cell + tol + 1e-9) << what << ": piece " << k;
  }
  ASSERT_NEAR(area, input_area, 1e-9 * input_area) << what;
}

// A star-shaped (so simple) ring round (cx, cy), clockwise or not, with its vertices
// snapped onto or within the tolerance of the cell lines, collinear runs and repeats.
Ring Random_Ring(std::mt19937& rng, double cell) {
  std::uniform_real_distribution<double> u(0, 1);
  int n = std::uniform_int_distribution<int>(3, 40)(rng);
  double cx = 150 + u(rng) * 400, cy = 150 + u(rng) * 400, r = 10 + u(rng) * 140;
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(u(rng) * 2 * Pi);
  std::sort(angles.begin(), angles.end());
  angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
  const double offsets[] = {0, 0.05, -0.05, 0.1, -0.1, 0.19, -0.19, 0.2, -0.2};
  auto snap = [&](double v) {
    if (u(rng) > 0.4) return v;
    double line = std::round(v / cell) * cell;
    return line + offsets[std::uniform_int_distribution<int>(0, 8)(rng)];
  };
  Ring ring;
  for (double a : angles) {
    double d = r * (0.3 + 0.7 * u(rng));
    ring.push_back({snap(cx + d * std::cos(a)), snap(cy + d * std::sin(a))});
  }
  // Snapping can break the star shape: keep only rings the preparation accepts, below.
  Ring out;
  for (size_t i = 0; i < ring.size(); ++i) {
    out.push_back(ring[i]);
    double t = u(rng);
    if (t < 0.1) out.push_back(ring[i]);  // a repeated point
    if (t > 0.9) {                        // a collinear run: the midpoint of the edge
      const auto& q = ring[(i + 1) % ring.size()];
      out.push_back({(ring[i].first + q.first) / 2, (ring[i].second + q.second) / 2});
    }
  }
  if (u(rng) < 0.5) std::reverse(out.begin(), out.end());
  return out;
}

bool Simple(Ring ring) {
  // The preparation's own check decides, on the ring without its repeats; a ring it
  // refuses is not a property case.
  ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
  while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  test::Fill_Work_A({ring});
  return Ring_Self_Intersects(1) == 0;
}

class GeometryBase : public ::testing::Test {
 protected:
  void SetUp() override {
    Gs = Gen_State{};
    test::Reset_Project();
    test::Set_Test_Calibration();
  }
  void TearDown() override { Convex_Split_Partition_From = 8192; }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

class GeometryProperties : public GeometryBase, public ::testing::WithParamInterface<int16_t> {};

int16_t Kind_Of(int16_t mode) { return mode == 0 ? 0 : mode == 1 ? 2 : 1; }

TEST_P(GeometryProperties, RandomRingsLoseNoArea) {
  const int16_t mode = GetParam();
  std::mt19937 rng(1000 + mode);
  int tested = 0;
  for (int run = 0; run < 2500; ++run) {
    Ring ring = Random_Ring(rng, 100);
    if (!Simple(ring) || std::fabs(test::Ring_Area(ring)) < 1) continue;
    ++tested;
    test::Reset_Project();
    test::Add_Polygon(ring, Kind_Of(mode));
    Gs = Gen_State{};
    Poly_Prepare(mode);
    ASSERT_TRUE(ui_.boxes.empty()) << "run " << run;
    Expect_Sound_Pieces(std::fabs(test::Ring_Area(ring)), mode, "run " + std::to_string(run));
  }
  EXPECT_GT(tested, 300);
}

INSTANTIATE_TEST_SUITE_P(Modes, GeometryProperties, ::testing::Values(0, 1, 2));

struct Ring_Case {
  const char* name;
  Ring ring;
};

Ring Spiral_Band(int n, double cx, double cy) {
  Ring r;
  const int half = n / 2;
  for (int i = 0; i < half; ++i) {
    double t = 3 * 2 * Pi * i / (half - 1), d = 20 + 60 * t / (2 * Pi);
    r.push_back({cx + d * std::cos(t), cy + d * std::sin(t)});
  }
  for (int i = half - 1; i >= 0; --i) {
    double t = 3 * 2 * Pi * i / (half - 1), d = 45 + 60 * t / (2 * Pi);
    r.push_back({cx + d * std::cos(t), cy + d * std::sin(t)});
  }
  return r;
}

Ring Comb(int teeth, double x0, double y0, double w) {
  Ring r{{x0, y0}, {x0 + teeth * w, y0}};
  for (int t = teeth - 1; t >= 0; --t) {
    double x = x0 + t * w;
    r.push_back({x + w, y0 + 30});
    r.push_back({x + w * 0.5, y0 + 30});
    r.push_back({x + w * 0.5, y0 + 170});
    r.push_back({x, y0 + 170});
  }
  return r;
}

// A square with a square hole joined to it by a bridge: the ring runs along the bridge
// twice, touching itself.
Ring Bridged_Hole() {
  return {{110, 110}, {390, 110}, {390, 390}, {200, 390}, {200, 300}, {300, 300}, {300, 200},
          {150, 200}, {150, 300}, {200, 300}, {200, 390}, {110, 390}};
}

class GeometryRings : public GeometryBase, public ::testing::WithParamInterface<Ring_Case> {};

// Rings fed straight to the split and the cut (the hole step's bridged rings never meet
// the self-crossing check), with the partition forced for some.
TEST_P(GeometryRings, SplitAndCutKeepTheArea) {
  Ring ring = GetParam().ring;
  if (test::Ring_Area(ring) < 0) std::reverse(ring.begin(), ring.end());
  for (int32_t from : {8192, 4}) {
    for (int16_t mode : {0, 1, 2}) {
      Convex_Split_Partition_From = from;
      test::Fill_Work_A({ring});
      Poly_Convex_Split(Limit_Of_Mode(mode));
      Poly_Cut_Cells(mode);
      EXPECT_TRUE(ui_.boxes.empty());
      Expect_Sound_Pieces(test::Ring_Area(ring), mode,
                          std::string(GetParam().name) + " mode " +
                              std::to_string(mode) + " partition from " + std::to_string(from));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryRings,
    ::testing::Values(Ring_Case{"spiral_band", Spiral_Band(400, 300, 300)},
                      Ring_Case{"comb_across_lines", Comb(40, 105, 150, 9.5)},
                      Ring_Case{"bridged_hole", Bridged_Hole()},
                      Ring_Case{"ring_on_cell_lines", {{100, 100}, {300, 100}, {300, 200}, {200, 200}, {200, 300}, {100, 300}}},
                      Ring_Case{"flat_top_near_a_row", {{110, 200.1}, {150, 200.05}, {190, 200.1}, {195, 290}, {105, 290}}}),
    [](const ::testing::TestParamInfo<Ring_Case>& info) { return std::string(info.param.name); });

// A clockwise ring whose first point lies inside its west edge keeps its whole area.
TEST_F(GeometryBase, ClockwiseRingStartingInsideAnEdgeKeepsItsArea) {
  const Ring ring{{110, 150}, {110, 110}, {190, 110}, {190, 190}, {110, 190}};
  for (int16_t mode : {0, 1, 2}) {
    for (bool reversed : {false, true}) {
      Ring r = ring;
      if (reversed) std::reverse(r.begin(), r.end());
      test::Reset_Project();
      test::Add_Polygon(r, Kind_Of(mode));
      Gs = Gen_State{};
      Poly_Prepare(mode);
      ASSERT_EQ(Gs.Work_Object_Count, 1);
      Expect_Sound_Pieces(6400, mode, "mode " + std::to_string(mode));
    }
  }
}

// Ordinary concave rings (simple, points in general position) are split by the chain
// search itself: it gives up only on the rare ring where it would go round for ever (the
// bound it once had sent a third of them to the fallback), and whatever splits a ring, no
// area is lost or doubled.
TEST_F(GeometryBase, TheChainSearchEndsOnOrdinaryConcaveRings) {
  std::mt19937 rng(91);
  int concave = 0, fallbacks = 0;
  for (int run = 0; run < 3000; ++run) {
    int n = std::uniform_int_distribution<int>(5, 80)(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(std::uniform_real_distribution<double>(0, 2 * Pi)(rng));
    std::sort(angles.begin(), angles.end());
    Ring ring;
    for (double a : angles) {
      double d = std::uniform_real_distribution<double>(20, 150)(rng);
      ring.push_back({300 + d * std::cos(a), 300 + d * std::sin(a)});
    }
    if (test::Ring_Area(ring) < 0) std::reverse(ring.begin(), ring.end());
    if (!Simple(ring)) continue;  // points within half a turn close across the others
    test::Fill_Work_A({ring});
    Poly_Convex_Split(24);
    fallbacks += Convex_Split_Fallbacks;
    concave += Gs.Work_Object_Count > 1;
    Poly_Cut_Cells(1);
    Expect_Sound_Pieces(test::Ring_Area(ring), 1,
                        "run " + std::to_string(run) + " fallback " + std::to_string(Convex_Split_Fallbacks));
  }
  EXPECT_GT(concave, 2500);
  EXPECT_LT(fallbacks, 30);
}

// The chain search ends on an ordinary spiral band and gives its own pieces, not the
// partition's.
TEST_F(GeometryBase, TheChainSearchSplitsASpiralBandItself) {
  Ring ring = Spiral_Band(2000, 3200, 3200);
  if (test::Ring_Area(ring) < 0) std::reverse(ring.begin(), ring.end());
  test::Fill_Work_A({ring});
  Poly_Convex_Split(60);
  EXPECT_EQ(Convex_Split_Fallbacks, 0);
  Poly_Cut_Cells(2);
  Expect_Sound_Pieces(test::Ring_Area(ring), 2, "spiral");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Exact test of every pair of edges that are not neighbours on the ring.
bool Brute_Meets(const std::vector<T_Work_Point>& r) {
  const size_t n = r.size();
  auto touch = [](const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& c, const T_Work_Point& d) {
    int o1 = Orient_Sign(a, b, c), o2 = Orient_Sign(a, b, d), o3 = Orient_Sign(c, d, a), o4 = Orient_Sign(c, d, b);
    if (o1 * o2 > 0 || o3 * o4 > 0) return false;
    if (o1 != 0 || o2 != 0 || o3 != 0 || o4 != 0) return true;
    return std::max(std::min(a.X, b.X), std::min(c.X, d.X)) <= std::min(std::max(a.X, b.X), std::max(c.X, d.X)) &&
           std::max(std::min(a.Y, b.Y), std::min(c.Y, d.Y)) <= std::min(std::max(a.Y, b.Y), std::max(c.Y, d.Y));
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (touch(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n])) return true;
    }
  return false;
}

// Small integer grids give every degenerate case: vertical edges, collinear runs, a vertex
// on another edge, overlapping edges. The sweep may send a ring on to the full test, but it
// never passes a ring whose edges meet.
TEST(RingSweep, NeverPassesARingThatMeetsItself) {
  std::mt19937 rng(77);
  int passed = 0, meeting = 0;
  for (int run = 0; run < 20000; ++run) {
    int n = std::uniform_int_distribution<int>(4, 12)(rng);
    int span = std::uniform_int_distribution<int>(3, 12)(rng);
    std::vector<T_Work_Point> r;
    if (run % 2 == 0) {
      // A star-shaped ring on the grid (often simple).
      std::vector<std::pair<double, T_Work_Point>> around;
      for (int i = 0; i < n; ++i) {
        T_Work_Point p{static_cast<double>(std::uniform_int_distribution<int>(-span, span)(rng)),
                       static_cast<double>(std::uniform_int_distribution<int>(-span, span)(rng))};
        if (p.X == 0 && p.Y == 0) continue;
        around.push_back({std::atan2(p.Y, p.X), p});
      }
      std::sort(around.begin(), around.end(), [](auto& a, auto& b) { return a.first < b.first; });
      for (auto& a : around) r.push_back(a.second);
    } else {
      for (int i = 0; i < n; ++i)
        r.push_back({static_cast<double>(std::uniform_int_distribution<int>(0, span)(rng)),
                     static_cast<double>(std::uniform_int_distribution<int>(0, span)(rng))});
    }
    if (r.size() < 4) continue;
    bool brute = Brute_Meets(r);
    bool may = Ring_May_Meet_Itself(r.data(), r.size());
    meeting += brute;
    passed += !may;
    if (brute) {
      ASSERT_TRUE(may) << "run " << run;
    }
  }
  EXPECT_GT(passed, 1000);
  EXPECT_GT(meeting, 1000);
}

// With and without the sweep, the self-crossing check answers alike, crossing pixel included.
TEST(RingSweep, TheSelfCrossingCheckGivesTheSameAnswer) {
  test::Temp_App_Dir app;
  std::mt19937 rng(78);
  for (int run = 0; run < 3000; ++run) {
    int n = std::uniform_int_distribution<int>(4, 60)(rng);
    test::Ring ring;
    double cx = 300, cy = 300;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(std::uniform_real_distribution<double>(0, 2 * Pi)(rng));
    if (run % 3 != 0) std::sort(angles.begin(), angles.end());
    for (double a : angles) {
      double d = std::uniform_real_distribution<double>(10, 200)(rng);
      ring.push_back({std::round(cx + d * std::cos(a)), std::round(cy + d * std::sin(a))});
    }
    int16_t with = 0, without = 0;
    int32_t wx = 0, wy = 0, ox = 0, oy = 0;
    Self_Check_Sweep_From = 4;
    test::Fill_Work_A({ring});
    with = Ring_Self_Intersects(1);
    wx = Gs.Cross_Pixel_X;
    wy = Gs.Cross_Pixel_Y;
    Self_Check_Sweep_From = 1 << 30;
    Gs.Cross_Pixel_X = Gs.Cross_Pixel_Y = 0;
    without = Ring_Self_Intersects(1);
    ox = Gs.Cross_Pixel_X;
    oy = Gs.Cross_Pixel_Y;
    ASSERT_EQ(with, without) << "run " << run;
    if (with == 1) {
      ASSERT_EQ(wx, ox);
      ASSERT_EQ(wy, oy);
    }
  }
  Self_Check_Sweep_From = 256;
}

}  // namespace
}  // namespace vx
