// One large ring through the polygon preparation (cleaning, checks, convex split, cut at
// the LOD13 lines) and the cell-relative step: a convex circle, a jagged star in one cell,
// a comb and a spiral band, at 25,000 and 100,000 points (the argument). The growth from
// the smaller to the larger should stay near linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "generation/cell_cut.h"
#include "generation/cell_polys.h"
#include "generation/convex_split.h"
#include "generation/gen_state.h"
#include "generation/polygon_prep.h"
#include "generation/robust_geom.h"
#include "bench/counting_ui.h"
#include "platform/ui/ui.h"
#include "tests/generation/gen_map.h"

namespace {

using namespace vx;
using vx::test::Ring;

constexpr double Pi = 3.14159265358979;

using vx::bench::Counting_Ui;

Ring Circle(int n) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    double a = 2 * Pi * i / n;
    r.push_back({3200 + 1000 * std::cos(a), 3200 + 1000 * std::sin(a)});
  }
  return r;
}

// Points alternately 45 and 20 pixels from the middle of one LOD13 cell.
Ring Star(int n) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    double a = 2 * Pi * i / n, d = i % 2 == 0 ? 45 : 20;
    r.push_back({3250 + d * std::cos(a), 3250 + d * std::sin(a)});
  }
  return r;
}

// A bar along the top with n / 4 teeth hanging from it, over 60 cells.
Ring Comb(int n) {
  Ring r;
  const int teeth = n / 4 - 1;
  const double x0 = 100, w = 6000.0 / teeth;
  r.push_back({x0, 100});
  r.push_back({x0 + 6000, 100});
  for (int t = teeth - 1; t >= 0; --t) {
    double x = x0 + t * w;
    r.push_back({x + w, 300});
    r.push_back({x + w * 0.5, 300});
    r.push_back({x + w * 0.5, 900});
    r.push_back({x, 900});
  }
  return r;
}

// A band 150 pixels wide winding five times round the middle of the map.
Ring Spiral(int n) {
  Ring r;
  const int half = n / 2;
  const double turns = 5, pitch = 400;
  for (int i = 0; i < half; ++i) {
    double t = turns * 2 * Pi * i / (half - 1), d = 200 + pitch * t / (2 * Pi);
    r.push_back({3200 + d * std::cos(t), 3200 + d * std::sin(t)});
  }
  for (int i = half - 1; i >= 0; --i) {
    double t = turns * 2 * Pi * i / (half - 1), d = 350 + pitch * t / (2 * Pi);
    r.push_back({3200 + d * std::cos(t), 3200 + d * std::sin(t)});
  }
  return r;
}

void Run(benchmark::State& state, Ring (*shape)(int)) {
  St = State{};
  Project_Arrays_Reset();
  vx::test::Set_Test_Calibration();
  T_Obj_Attr attr = New_Object_Attr();
  attr.Lwm_Vtp2 = 2;
  vx::test::Add_Object(shape(static_cast<int>(state.range(0))), attr);
  Counting_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  int64_t pieces = 0;
  for (auto _ : state) {
    Gs = Gen_State{};
    Poly_Prepare(1);
    Cell_Polys_Build(1);
    pieces = Gs.Cell_Poly_Count;
  }
  state.counters["cell_polys"] = static_cast<double>(pieces);
  state.counters["message_boxes"] = ui.boxes;
  Set_Ui(previous);
}

// The convex split and the cut alone, on the ring as the preparation leaves it.
void Run_Split_Cut(benchmark::State& state, Ring (*shape)(int)) {
  St = State{};
  vx::test::Set_Test_Calibration();
  Ring ring = shape(static_cast<int>(state.range(0)));
  std::vector<T_Work_Point> pts;
  for (const auto& p : ring) pts.push_back({p.first, p.second});
  if (Ring_Area2(pts.data(), pts.size()) < 0) std::reverse(pts.begin(), pts.end());
  Counting_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  int64_t pieces = 0;
  for (auto _ : state) {
    Gs = Gen_State{};
    Work_A_Reset(2, static_cast<int32_t>(pts.size()) + 1);
    T_Work_Object o;
    o.Object_Id = 1;
    o.Attr = std::make_shared<const T_Obj_Attr>(New_Object_Attr());
    Work_A_Append(o, pts.data(), static_cast<int32_t>(pts.size()));
    Poly_Convex_Split(24);
    Poly_Cut_Cells(1);
    pieces = Gs.Work_Object_Count;
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["message_boxes"] = ui.boxes;
  Set_Ui(previous);
}

void BM_Circle(benchmark::State& state) { Run(state, Circle); }
void BM_Star(benchmark::State& state) { Run(state, Star); }
void BM_Comb(benchmark::State& state) { Run(state, Comb); }
void BM_Spiral(benchmark::State& state) { Run(state, Spiral); }

void BM_Split_Cut_Circle(benchmark::State& state) { Run_Split_Cut(state, Circle); }
void BM_Split_Cut_Star(benchmark::State& state) { Run_Split_Cut(state, Star); }
void BM_Split_Cut_Comb(benchmark::State& state) { Run_Split_Cut(state, Comb); }
void BM_Split_Cut_Spiral(benchmark::State& state) { Run_Split_Cut(state, Spiral); }

BENCHMARK(BM_Split_Cut_Circle)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Star)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Comb)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Spiral)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Circle)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Star)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Comb)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Spiral)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
