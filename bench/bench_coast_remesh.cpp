// The coastline step (preparation, closing walk, convex split, cut and coast list) on one
// wavy coastline of 20,000 points across the 2 x 2 LOD8 test map, and the re-mesh source
// plan of 10,000 altitude points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "core/state.h"
#include "generation/coast.h"
#include "generation/gen_state.h"
#include "generation/remesh.h"
#include "platform/ui/ui.h"
#include "bench/counting_ui.h"
#include "tests/generation/gen_map.h"

namespace {

using namespace vx;

void Coast_Project(int n) {
  St = State{};
  Project_Arrays_Reset();
  test::Set_Test_Calibration();
  T_Obj_Attr a = New_Object_Attr();
  a.Surf_Shore = 3;
  test::Ring line;
  // West to east across the map, a wave of a few cells plus a ripple.
  for (int i = 0; i < n; ++i) {
    const double x = 50 + 6300.0 * i / n;
    line.push_back({x, 3150 + 900 * std::sin(x / 700) + 15 * std::sin(x / 9)});
  }
  test::Add_Object(line, a);
}

void BM_Coast_Build(benchmark::State& state) {
  bench::Counting_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  Coast_Project(static_cast<int>(state.range(0)));
  int32_t polys = 0;
  for (auto _ : state) {
    Coast_Build();
    polys = Cs.Coast_Poly_Count;
    Coast_Release();
  }
  state.counters["polys"] = polys;
  state.counters["boxes"] = ui.boxes;
  Set_Ui(previous);
}
BENCHMARK(BM_Coast_Build)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Remesh_Plan(benchmark::State& state) {
  St = State{};
  Project_Arrays_Reset();
  test::Set_Test_Calibration();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xy(0, 6400), alt(0, 900);
  for (int i = 0; i < state.range(0); ++i) {
    const int32_t k = Alt_Point_Add();
    St.Alt_Points[k] = {1, xy(rng), xy(rng), static_cast<float>(alt(rng))};
  }
  for (auto _ : state) {
    Lwm_Source_Plan plan = Remesh_Plan();
    benchmark::DoNotOptimize(plan.Cells.size());
  }
}
BENCHMARK(BM_Remesh_Plan)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
