/*
 * Fills the global object store with random polylines and rings drawn from one seeded generator,
 * so the same side, scale and seed always give the same objects. Four groups are added in this
 * order: meandering lines with Surf_Shore 2, rings alternating Surf_Shore 0 and 1, long meanders
 * with Surf_Shore 3, and rings carrying the two VTP attributes. Each group's count is scaled and
 * kept at one or more.
 */
#pragma once
// A whole region's objects over a 20000 x 20000 map, quickly made: 20,000 meandering lines,
// 2,000 lakes, 50 coastlines of 5,000 points and 500 VTP polygons (about 6 M points),
// always the same for a seed. The map's calibration is left to the caller.
#include <cmath>
#include <cstdint>
#include <random>

#include "bench/bench_support.h"
#include "core/state.h"

namespace vx::bench {

inline void Region_Objects_Fill(double side, double scale = 1.0, uint64_t seed = 7) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> pos(0, side), unit(0, 1);
  std::normal_distribution<double> turn(0, 0.25);
  const double pi = 3.14159265358979323846;
  // A random walk from a random start: the heading drifts by normal turns of 0.25 rad spread, and
  // each step is uniform in [step_lo, step_hi]. A step out of the map flips the heading, but the
  // point outside is still appended next.
  auto meander = [&](int32_t obj, int32_t n, double step_lo, double step_hi) {
    double x = pos(rng), y = pos(rng), heading = unit(rng) * 2 * pi;
    for (int32_t k = 0; k < n; ++k) {
      Point_Chain_Append(obj, x, y);
      heading += turn(rng);
      const double step = step_lo + (step_hi - step_lo) * unit(rng);
      x += std::cos(heading) * step;
      y += std::sin(heading) * step;
      // Turn back from the map's edges.
      if (x < 0 || x > side || y < 0 || y > side) heading += pi;
    }
  };
  auto ring = [&](int32_t obj, int32_t n, double radius) {
    const double cx = pos(rng), cy = pos(rng);
    for (int32_t k = 0; k < n; ++k) {
      // Points are evenly spaced in angle, each at 0.8 to 1.2 times the radius; the centre can lie
      // anywhere, so a ring may reach past the edges.
      const double a = 2 * pi * k / n, r = radius * (0.8 + 0.4 * unit(rng));
      Point_Chain_Append(obj, cx + r * std::cos(a), cy + r * std::sin(a));
    }
  };
  // For example, at scale 0.001, 20000 gives 20 and 50 gives 0.05, which rounds to 0 and is raised
  // to 1.
  auto count = [&](int32_t n) { return std::max<int32_t>(1, static_cast<int32_t>(std::lround(n * scale))); };
  for (int32_t i = 0, n = count(20000); i < n; ++i) {
    const int32_t o = Object_Add();
    St.Objects[o].Attr.Surf_Shore = 2;
    meander(o, 200 + static_cast<int32_t>(unit(rng) * 140), 3, 12);
  }
  for (int32_t i = 0, n = count(2000); i < n; ++i) {
    const int32_t o = Object_Add();
    St.Objects[o].Attr.Surf_Shore = static_cast<int16_t>(i % 2);
    ring(o, 60 + static_cast<int32_t>(unit(rng) * 240), 30 + unit(rng) * 300);
  }
  for (int32_t i = 0, n = count(50); i < n; ++i) {
    const int32_t o = Object_Add();
    St.Objects[o].Attr.Surf_Shore = 3;
    meander(o, 5000, 4, 10);
  }
  for (int32_t i = 0, n = count(500); i < n; ++i) {
    const int32_t o = Object_Add();
    // Lwm_Vtp2 alternates 1 and 2; Vtp1_Spec_Nor is 0 for every third polygon.
    St.Objects[o].Attr.Lwm_Vtp2 = static_cast<int16_t>(1 + i % 2);
    St.Objects[o].Attr.Vtp1_Spec_Nor = static_cast<int16_t>(i % 3 == 0 ? 0 : 1);
    ring(o, 40 + static_cast<int32_t>(unit(rng) * 120), 50 + unit(rng) * 200);
  }
}

}  // namespace vx::bench
