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
