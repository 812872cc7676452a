// One large ring through the polygon preparation (cleaning, checks, convex split, cut at
// the LOD13 lines) and the cell-relative step: a convex circle, a jagged star in one cell,
// a comb and a spiral band, at 25,000 and 100,000 points (the argument). The growth from
// the smaller to the larger should stay near linear.
// Also the grouping of rings by containment and their ranks, for 1,000 to 16,000 lakes
// (the argument), inside one wavy outer ring or apart, some of them with islands: each
// doubling of the lakes should cost about twice as much.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "generation/cell_cut.h"
#include "generation/cell_polys.h"
#include "generation/convex_split.h"
#include "generation/gen_state.h"
#include "generation/holes.h"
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

// Runs `step` once per iteration with the message boxes counted; it returns the number
// of pieces it left.
template <typename Step>
void Measure(benchmark::State& state, const char* what, Step step) {
  Counting_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  int64_t pieces = 0;
  for (auto _ : state) {
    Gs = Gen_State{};
    pieces = step();
  }
  state.counters[what] = static_cast<double>(pieces);
  state.counters["message_boxes"] = ui.boxes;
  Set_Ui(previous);
}

void Run(benchmark::State& state, Ring (*shape)(int)) {
  St = State{};
  Project_Arrays_Reset();
  vx::test::Set_Test_Calibration();
  T_Obj_Attr attr = New_Object_Attr();
  attr.Lwm_Vtp2 = 2;
  vx::test::Add_Object(shape(static_cast<int>(state.range(0))), attr);
  Measure(state, "cell_polys", [] {
    Poly_Prepare(1);
    Cell_Polys_Build(1);
    return Gs.Cell_Poly_Count;
  });
}

// The convex split and the cut alone, on the ring as the preparation leaves it.
void Run_Split_Cut(benchmark::State& state, Ring (*shape)(int)) {
  St = State{};
  vx::test::Set_Test_Calibration();
  Ring ring = shape(static_cast<int>(state.range(0)));
  std::vector<T_Work_Point> pts;
  for (const auto& p : ring) pts.push_back({p.first, p.second});
  if (Ring_Area2(pts.data(), pts.size()) < 0) std::reverse(pts.begin(), pts.end());
  Measure(state, "pieces", [&] {
    Work_A_Reset(2, static_cast<int32_t>(pts.size()) + 1);
    T_Work_Object o;
    o.Object_Id = 1;
    o.Attr = std::make_shared<const T_Obj_Attr>(New_Object_Attr());
    Work_A_Append(o, pts.data(), static_cast<int32_t>(pts.size()));
    Poly_Convex_Split(24);
    Poly_Cut_Cells(1);
    return Gs.Work_Object_Count;
  });
}

void BM_Circle(benchmark::State& state) { Run(state, Circle); }
void BM_Star(benchmark::State& state) { Run(state, Star); }
void BM_Comb(benchmark::State& state) { Run(state, Comb); }
void BM_Spiral(benchmark::State& state) { Run(state, Spiral); }

void BM_Split_Cut_Circle(benchmark::State& state) { Run_Split_Cut(state, Circle); }
void BM_Split_Cut_Star(benchmark::State& state) { Run_Split_Cut(state, Star); }
void BM_Split_Cut_Comb(benchmark::State& state) { Run_Split_Cut(state, Comb); }
void BM_Split_Cut_Spiral(benchmark::State& state) { Run_Split_Cut(state, Spiral); }

// A wavy ring of n points round (cx, cy), rounded to 0.01 pixel.
std::vector<T_Work_Point> Wavy_Ring(std::mt19937& rng, double cx, double cy, double r, int n, int waves,
                                    double amplitude) {
  std::uniform_real_distribution<double> noise(-0.1, 0.1);
  std::vector<T_Work_Point> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * Pi * i / n;
    double d = r * (1 + amplitude * std::sin(waves * a) + noise(rng) / n);
    pts.push_back({std::round((cx + d * std::cos(a)) * 100) / 100, std::round((cy + d * std::sin(a)) * 100) / 100});
  }
  return pts;
}

// The lakes of 200 points on a grid, with an island of 40 points in every fourth lake and
// two islands in every fourth lake after it; with `land`, first an outer ring round them
// all (20 points per lake). Ring k has Object_Id k.
void Fill_Lakes(int lakes, bool land) {
  std::mt19937 rng(7);
  std::vector<std::vector<T_Work_Point>> rings;
  if (land) rings.push_back(Wavy_Ring(rng, 3200, 3200, 3000, 20 * lakes, 300, 0.02));
  const double spacing = 4200 / std::sqrt(static_cast<double>(lakes));
  int placed = 0;
  for (double y = 400; y < 6000 && placed < lakes; y += spacing)
    for (double x = 400; x < 6000 && placed < lakes; x += spacing) {
      if (std::hypot(x - 3200, y - 3200) > 2700) continue;
      rings.push_back(Wavy_Ring(rng, x, y, spacing * 0.3, 200, 7, 0.25));
      if (placed % 4 == 0) rings.push_back(Wavy_Ring(rng, x, y, spacing * 0.1, 40, 3, 0.1));
      if (placed % 4 == 2) {
        rings.push_back(Wavy_Ring(rng, x - spacing * 0.12, y, spacing * 0.05, 40, 3, 0.1));
        rings.push_back(Wavy_Ring(rng, x + spacing * 0.12, y, spacing * 0.05, 40, 3, 0.1));
      }
      ++placed;
    }
  int32_t total = 0;
  for (const auto& r : rings) total += static_cast<int32_t>(r.size());
  Work_A_Reset(static_cast<int32_t>(rings.size()), total);
  auto attr = std::make_shared<const T_Obj_Attr>(New_Object_Attr());
  for (std::size_t k = 0; k < rings.size(); ++k) {
    T_Work_Object o;
    o.Object_Id = static_cast<int32_t>(k) + 1;
    o.Attr = attr;
    Work_A_Append(o, rings[k].data(), static_cast<int32_t>(rings[k].size()));
  }
}

void Run_Holes(benchmark::State& state, bool land) {
  St = State{};
  const int lakes = static_cast<int>(state.range(0));
  int64_t groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Gs = Gen_State{};
    Fill_Lakes(lakes, land);
    state.ResumeTiming();
    int16_t has_rings = 0, err = 0;
    Poly_Hole_Groups_Build(has_rings, err);
    if (err != 0) {
      state.SkipWithError("the lakes were found crossing");
      break;
    }
    Poly_Holes_Rank();
    groups = 0;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) groups += Gs.Work_Objects[k].Work_B == Gs.Work_Objects[k].Object_Id;
  }
  state.counters["rings"] = static_cast<double>(Gs.Work_Object_Count);
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_Holes_Lakes_In_Land(benchmark::State& state) { Run_Holes(state, true); }
void BM_Holes_Lakes_Apart(benchmark::State& state) { Run_Holes(state, false); }

BENCHMARK(BM_Holes_Lakes_In_Land)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Holes_Lakes_Apart)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Circle)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Star)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Comb)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Split_Cut_Spiral)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Circle)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Star)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Comb)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Spiral)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
