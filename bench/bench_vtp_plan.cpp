// The order and plan of the VTP polygon writers: 50,000 cut polygons over 200 LOD13 cells
// (10 x 20 in one LOD8 cell), 4 layers, 12 textures and nesting keys with many ties; the
// texture requests, the sort, the blocks of 127 and the plan, as a writer runs them.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "generation/gen_state.h"
#include "generation/vtp_textures.h"

namespace {

using namespace vx;

std::vector<T_Cell_Poly> Polys(int32_t n) {
  std::mt19937 rng(50000u);
  auto pick = [&](int hi) { return std::uniform_int_distribution<int>(0, hi)(rng); };
  std::vector<Attr_Ref> attrs;
  for (int16_t layer = 0; layer < 4; ++layer)
    for (int16_t tex = 0; tex < 3; ++tex) {
      T_Obj_Attr a;
      a.Layer_Vtp2 = layer;
      a.Land_Class_Opt = 1;
      a.Textures[0] = "tex" + std::to_string(layer * 3 + tex) + ".bmp";
      attrs.push_back(std::make_shared<const T_Obj_Attr>(a));
    }
  std::vector<T_Cell_Poly> polys(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    T_Cell_Poly& p = polys[static_cast<std::size_t>(i)];
    p.Col8 = 400;
    p.Row8 = 128;
    int cell = pick(199);
    p.Col13 = static_cast<int16_t>(cell % 10);
    p.Row13 = static_cast<int16_t>(cell / 10);
    p.Attr = attrs[static_cast<std::size_t>(pick(static_cast<int>(attrs.size()) - 1))];
    p.Work_B = pick(3) - 1;
    p.Work_A = pick(3) - 1;
    p.First_Point = p.Last_Point = i + 1;
  }
  return polys;
}

void BM_VtpOrderAndPlan(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<T_Cell_Poly> input = Polys(n);
  for (auto _ : state) {
    state.PauseTiming();
    Gs.Cell_Poly_Count = 0;
    Gs.Cell_Poly_Cap = n;
    Gs.Cell_Polys.Redim(n);
    for (const T_Cell_Poly& p : input) Gs.Cell_Polys.Put(++Gs.Cell_Poly_Count, p);
    state.ResumeTiming();

    Vtp_Texture_List list;
    for (int32_t p = 1; p <= n; ++p) {
      T_Cell_Poly& poly = Gs.Cell_Polys[p];
      T_Vtp_Texture_Spec spec;
      spec.Tex_Names[0] = poly.Attr->Textures[0];
      poly.Tex_Index = poly.Out_Tex_Index = Vtp_Texture_Find_Add(spec, list);
    }
    if (!Vtp_Polys_Order(list, "")) state.SkipWithError("refused");
    Vtp_Plan plan = Vtp_Plan_Build();
    benchmark::DoNotOptimize(plan.Plan_Blocks.data());
  }
  Gs.Cell_Polys.Release();
  Gs.Cell_Poly_Count = Gs.Cell_Poly_Cap = 0;
}

BENCHMARK(BM_VtpOrderAndPlan)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
