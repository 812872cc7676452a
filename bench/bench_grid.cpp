// Pixel_To_Cell_Pos_LOD8 over a million random map pixels, checked against the
// step-by-step line search before it is timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <random>
#include <vector>

#include "core/grid.h"
#include "core/state.h"

namespace {

struct Pixel {
  double x, y;
};

// A 2048 x 2048 pixel map of 16 x 16 LOD8 cells from 45 N, 4.6875 E: four pixels to an
// LOD13 cell, so half the pixels are put on LOD13 lines and the others fall inside cells.
void Calibrate() {
  vx::St = vx::State{};
  vx::St.Cal_NW_X = 0;
  vx::St.Cal_NW_Y = 0;
  vx::St.Cal_SE_X = 2048;
  vx::St.Cal_SE_Y = 2048;
  vx::St.Cal_NW_Lat = 45.0;
  vx::St.Cal_NW_Lon = 4.6875;
  vx::St.Cal_SE_Lat = 45.0 - 16 * vx::Lod8_Height;
  vx::St.Cal_SE_Lon = 4.6875 + 16 * vx::Lod8_Width;
}

std::vector<Pixel> Random_Pixels(std::size_t n) {
  std::mt19937_64 rng(20030708);
  std::uniform_real_distribution<double> coord(-64.0, 2112.0);
  std::vector<Pixel> px(n);
  for (std::size_t i = 0; i < n; ++i) {
    double x = coord(rng), y = coord(rng);
    if (i % 2 == 0) {
      x = std::floor(x / 4) * 4;
      y = std::floor(y / 4) * 4;
    }
    px[i] = {x, y};
  }
  return px;
}

// Number of pixels whose cell differs from the step-by-step search.
std::size_t Mismatches(const std::vector<Pixel>& pixels) {
  std::size_t bad = 0;
  for (const Pixel& p : pixels) {
    int16_t c8, r8, c13, r13, u, v;
    vx::Pixel_To_Cell_Pos_LOD8(p.x, p.y, c8, r8, c13, r13, u, v);
    double lat, lon;
    vx::Pixel_To_LatLon(p.x, p.y, lat, lon);
    int16_t sr8, sr13, sc8, sc13;
    vx::LatLon_To_LOD8_LOD13(lat, lon, sr8, sr13, sc8, sc13, vx::Grid_Method::Stepping);
    if (c8 != sc8 || r8 != sr8 || c13 != sc13 || r13 != sr13) ++bad;
  }
  return bad;
}

void BM_Pixel_To_Cell_Pos_LOD8(benchmark::State& state) {
  Calibrate();
  const std::vector<Pixel> pixels = Random_Pixels(1000000);
  if (std::size_t bad = Mismatches(pixels)) {
    state.SkipWithError(("cells differ from the step-by-step search: " + std::to_string(bad)).c_str());
    return;
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Pixel& p : pixels) {
      int16_t c8, r8, c13, r13, u, v;
      vx::Pixel_To_Cell_Pos_LOD8(p.x, p.y, c8, r8, c13, r13, u, v);
      sum += c8 + r8 + c13 + r13 + u + v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_Pixel_To_Cell_Pos_LOD8)->Unit(benchmark::kMillisecond);

// The same pixels through the step-by-step search, for comparison.
void BM_Pixel_To_Cell_LOD8_Stepping(benchmark::State& state) {
  Calibrate();
  const std::vector<Pixel> pixels = Random_Pixels(1000000);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Pixel& p : pixels) {
      double lat, lon;
      vx::Pixel_To_LatLon(p.x, p.y, lat, lon);
      int16_t r8, r13, c8, c13;
      vx::LatLon_To_LOD8_LOD13(lat, lon, r8, r13, c8, c13, vx::Grid_Method::Stepping);
      sum += c8 + r8 + c13 + r13;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_Pixel_To_Cell_LOD8_Stepping)->Unit(benchmark::kMillisecond);

}  // namespace
