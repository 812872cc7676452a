// Saving and reading a large project: 20,000 objects of 50 points, 2,000 exclusion areas and
// 10,000 class cells (about 40 MB of text).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/project_file.h"
#include "core/state.h"
#include "platform/files.h"

namespace vx {
namespace {

// The program folder of the run (about 40 MB once saved), removed when the program ends.
struct Bench_Folder {
  std::string path;
  Bench_Folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx_bench_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path = made ? made : tmpl;
    std::filesystem::create_directories(path + "/Temp");
  }
  ~Bench_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string Bench_Dir() {
  static Bench_Folder folder;
  return folder.path;
}

// Map pixels as the editor makes them: half typed or snapped (few digits), half computed
// through the view transform (full precision).
double Pixel(std::mt19937_64& rng, bool computed) {
  double v = std::uniform_real_distribution<double>(0, 40000)(rng);
  return computed ? v : std::round(v * 1000) / 1000;
}

void Make_Large_Project(int objects, int points_each, int excl_areas, int class_cells) {
  St = State{};
  St.App_Dir = Bench_Dir();
  Project_Arrays_Reset();
  St.Project_Is_Open = 1;
  St.Project_File = Bench_Dir() + "/large.LWM";
  St.Map_Bitmap = "/maps/large.bmp";
  St.Map_Width = 40000;
  St.Map_Height = 40000;
  St.Cal_NW_Lat = 49.1;
  St.Cal_NW_Lon = 1.9;
  St.Cal_SE_Lat = 48.4;
  St.Cal_SE_Lon = 2.8;
  St.Cal_NW_X = 100;
  St.Cal_NW_Y = 100;
  St.Cal_SE_X = 39900;
  St.Cal_SE_Y = 39900;
  std::mt19937_64 rng(42);
  for (int i = 0; i < objects; ++i) {
    int32_t o = Object_Add();
    T_Object& obj = St.Objects[o];
    obj.Attr = New_Object_Attr();
    obj.Attr.Text = "road " + std::to_string(i);
    obj.Attr.Textures[0] = "asphalt.bmp";
    for (int k = 0; k < points_each; ++k) {
      int32_t p = Point_Add();
      bool computed = (k & 1) != 0;
      St.Points[p].X = Pixel(rng, computed);
      St.Points[p].Y = Pixel(rng, computed);
      if (k == 0) {
        St.Objects[o].First_Point = p;
      } else {
        St.Points[p].Prev = p - 1;
        St.Points[p - 1].Next = p;
      }
      St.Objects[o].Last_Point = p;
      ++St.Objects[o].Point_Count;
    }
  }
  for (int i = 0; i < excl_areas; ++i)
    St.Excl_Areas[Excl_Area_Add()] =
        New_Excl_Area({static_cast<int16_t>(300 + i / 1024), 100, static_cast<int16_t>(i % 32),
                       static_cast<int16_t>((i / 32) % 32)});
  for (int i = 0; i < class_cells; ++i) {
    T_Class_Cell c{{static_cast<int16_t>(380 + i / 1024), 110, static_cast<int16_t>(i % 32),
                    static_cast<int16_t>((i / 32) % 32)},
                   static_cast<uint8_t>(i % 200)};
    if (i % 2)
      St.WC_Cells[WC_Cell_Add()] = c;
    else
      St.LC_Cells[LC_Cell_Add()] = c;
  }
}

void Make_Full_Size() { Make_Large_Project(20000, 50, 2000, 10000); }

// The format rules alone: the whole file text built in memory.
void BM_Project_File_Text(benchmark::State& state) {
  Make_Full_Size();
  std::string text, problem;
  for (auto _ : state) {
    Project_File_Text(St.Project_File, "", 0, text, problem);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_Project_File_Text)->Unit(benchmark::kMillisecond);

// A whole save: text, temporary file and rename.
void BM_Project_Save(benchmark::State& state) {
  Make_Full_Size();
  for (auto _ : state) {
    if (!Project_Save(0, "")) state.SkipWithError("save failed");
  }
  auto size = static_cast<int64_t>(std::filesystem::file_size(St.Project_File));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
// MB/s from wall-clock time: a save waits on the disk, which CPU time leaves out.
BENCHMARK(BM_Project_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Project_Read(benchmark::State& state) {
  Make_Full_Size();
  if (!Project_Save(0, "")) state.SkipWithError("save failed");
  const std::string path = St.Project_File;
  auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    Project_Read(path);
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Project_Read)->Unit(benchmark::kMillisecond)->UseRealTime();

// Class cells grow one element at a time while editing: reading many of them stays linear.
void BM_Project_Read_Class_Cells(benchmark::State& state) {
  Make_Large_Project(0, 0, 0, static_cast<int>(state.range(0)));
  if (!Project_Save(0, "")) state.SkipWithError("save failed");
  const std::string path = St.Project_File;
  for (auto _ : state) {
    Project_Read(path);
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Project_Read_Class_Cells)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace vx
