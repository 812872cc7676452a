// A cell dialog's OK and delete on a project with 100,000 records of its kind: the search
// for the cell, the store (overwrite or append) and the delete that shifts the later ones.
#include <benchmark/benchmark.h>

#include "core/cell_records.h"
#include "core/state.h"

namespace vx {
namespace {

void Lod_Areas_100k() {
  St = State{};
  Project_Arrays_Reset();
  for (int32_t i = 0; i < 100000; ++i) {
    T_Cell_Key k{static_cast<int16_t>(i % 768), static_cast<int16_t>(i / 768), static_cast<int16_t>(i % 32), 5};
    T_Lod_Area a = New_Lod_Area(k);
    a.Texte = "zone " + std::to_string(i);
    a.Textures[0] = "/textures/herbe.bmp";
    St.Lod_Areas[Lod_Area_Add()] = a;
  }
}

bool Open(const T_Cell_Key& key) {
  return Cell_Record_Open(
      Lod_Area_Array(), [&key](const T_Lod_Area& r) { return r.Key == key; }, New_Lod_Area(key), St.Lod_Area_Edit,
      St.Lod_Record_Index);
}

// A record near the start: the delete moves almost all of them.
void BM_Lod_Area_Delete_And_Recreate(benchmark::State& state) {
  Lod_Areas_100k();
  const T_Cell_Key key = St.Lod_Areas[10].Key;
  for (auto _ : state) {
    Open(key);
    Cell_Record_Delete(Lod_Area_Array(), St.Lod_Record_Index);
    Open(key);  // now a creation at the end
    Cell_Record_Store(Lod_Area_Array(), St.Lod_Record_Index, St.Lod_Area_Edit);
  }
}
BENCHMARK(BM_Lod_Area_Delete_And_Recreate)->Unit(benchmark::kMillisecond);

// The last record: the search walks the whole array, OK overwrites.
void BM_Lod_Area_Modify_Last(benchmark::State& state) {
  Lod_Areas_100k();
  const T_Cell_Key key = St.Lod_Areas[St.Lod_Area_Count].Key;
  for (auto _ : state) {
    Open(key);
    St.Lod_Area_Edit.Layer = 3;
    Cell_Record_Store(Lod_Area_Array(), St.Lod_Record_Index, St.Lod_Area_Edit);
  }
}
BENCHMARK(BM_Lod_Area_Modify_Last)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx
