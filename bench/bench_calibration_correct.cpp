// The calibration correction re-keys every cell-keyed record of the project.
#include <benchmark/benchmark.h>

#include <random>

#include "core/calibration.h"
#include "core/grid.h"
#include "core/state.h"

namespace vx {
namespace {

// 100,000 records spread over the five cell-keyed arrays of a calibrated map.
void Project_With_Cells(int per_array) {
  St = State{};
  Project_Arrays_Reset();
  St.Map_Width = 20000;
  St.Map_Height = 20000;
  St.Cal_NW_X = St.Cal_NW_Y = 1000;
  St.Cal_SE_X = St.Cal_SE_Y = 19000;
  St.Cal_NW_Lat = 46.0;
  St.Cal_NW_Lon = 5.0;
  St.Cal_SE_Lat = 45.0;
  St.Cal_SE_Lon = 6.5;
  Calibration_Store(Calibration_Derive(St));
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lat(45.1, 45.9), lon(5.1, 6.4);
  auto key = [&] {
    T_Cell_Key k;
    LatLon_To_LOD8_LOD13(lat(rng), lon(rng), k.Row8, k.Row13, k.Col8, k.Col13);
    return k;
  };
  for (int n = 0; n < per_array; ++n) {
    T_Cell_Key k = key();
    St.Lod8_Cells[Lod8_Cell_Add()] = {k.Col8, k.Row8, 0, 0};
    St.Lod_Areas[Lod_Area_Add()].Key = key();
    St.Excl_Areas[Excl_Area_Add()].Key = key();
    St.LC_Cells[LC_Cell_Add()].Key = key();
    St.WC_Cells[WC_Cell_Add()].Key = key();
  }
  St.Old_Cal_NW_Lat = St.Cal_NW_Lat;
  St.Old_Cal_NW_Lon = St.Cal_NW_Lon;
  St.Old_Cal_SE_Lat = St.Cal_SE_Lat;
  St.Old_Cal_SE_Lon = St.Cal_SE_Lon;
}

void BM_Calibration_Correct_100k(benchmark::State& state) {
  Project_With_Cells(20000);
  bool up = true;
  for (auto _ : state) {
    // Back and forth by one LOD13 row, so every run re-keys the same records.
    const double d = up ? Lod13_Height : 0.0;
    St.Old_Cal_NW_Lat = St.Cal_NW_Lat;
    St.Old_Cal_SE_Lat = St.Cal_SE_Lat;
    benchmark::DoNotOptimize(Calibration_Correct(46.0 + d, 5.0, 45.0 + d, 6.5));
    up = !up;
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Calibration_Correct_100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx
