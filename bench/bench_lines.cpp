// The line and class generators on a map of one LOD5 area (8 x 8 LOD8 cells, 20 pixels per
// LOD13 cell): 300 lit lines of 50,000 vertices, 500 km of VTP1 roads and 5,000 land-class
// cells (Arg 1), and twice each (Arg 2). The outside tools are stand-in scripts that write
// their outputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/state.h"
#include "core/utils.h"
#include "generation/class_rasters.h"
#include "generation/gen_state.h"
#include "generation/night_lights.h"
#include "generation/vtp1_line_geometry.h"
#include "generation/vtp1_lines.h"
#include "platform/files.h"
#include "platform/ui/ui.h"
#include "bench/counting_ui.h"
#include "tests/generation/gen_map.h"

namespace {

using namespace vx;

constexpr double Pi = 3.14159265358979;
// 20 map pixels per LOD13 cell and 256 cells across (8 LOD8 cells of 32) make the map 5120 x 5120
// pixels.
constexpr double Px_Per_Lod13 = 20;
constexpr double Map_Px = 256 * Px_Per_Lod13;

using vx::bench::Counting_Ui;

// The LOD5 area Col5 49, Row5 15 (47.8125 N .. 45 N, 3.75 E .. 7.5 E) over the whole map.
void Set_Area_Calibration() {
  // The grid reaches h degrees of latitude and w of longitude, matched to 20 pixels
  // (Px_Per_Lod13), beyond the calibrated area on each side.
  const double h = 0.010986328125, w = 0.0146484375;
  // Pixel corners (0, 0) and (5120, 5120) are tied to the area's NW and SE corners.
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = static_cast<int32_t>(Map_Px);
  St.Cal_SE_Y = static_cast<int32_t>(Map_Px);
  St.Cal_NW_Lat = 47.8125;
  St.Cal_NW_Lon = 3.75;
  St.Cal_SE_Lat = 45;
  St.Cal_SE_Lon = 7.5;
  St.Grid_North_Lat = 47.8125 + h;
  St.Grid_South_Lat = 45 - h;
  St.Grid_West_Lon = 3.75 - w;
  St.Grid_East_Lon = 7.5 + w;
  St.Grid_North_Y = -Px_Per_Lod13;
  St.Grid_South_Y = Map_Px + Px_Per_Lod13;
  St.Grid_West_X = -Px_Per_Lod13;
  St.Grid_East_X = Map_Px + Px_Per_Lod13;
}

// Rebuilds the whole state from nothing with a fixed seed, so each scale gives the same project on
// every run; scale multiplies every count.
void Build_Project(int scale) {
  St = State{};
  Project_Arrays_Reset();
  Set_Area_Calibration();
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> u(0, 1);
  // Lit lines: long meanders across the area, 50,000 vertices each.
  T_Obj_Attr lit = New_Object_Attr();
  lit.Surf_Shore = 2;
  lit.Line_Night = 1;
  lit.Largeur = 20;
  lit.Line_Texture = 1166;
  for (int i = 0; i < 300 * scale; ++i) {
    lit.Line_Texture = static_cast<int16_t>(i % 3 == 0 ? 1166 : 1182);
    const double y0 = 100 + u(rng) * (Map_Px - 200), phase = u(rng) * 2 * Pi;
    vx::test::Ring pts;
    for (int k = 0; k < 50000; ++k) {
      // x runs evenly from 50 to about 5070; y meanders 40 pixels around y0, with a 0.3-pixel
      // jitter that changes at every vertex.
      const double x = 50 + k * (Map_Px - 100) / 50000;
      pts.push_back({x, y0 + 40 * std::sin(phase + x / 90) + 0.3 * std::sin(k * 1.7)});
    }
    vx::test::Add_Object(pts, lit);
  }
  // VTP1 roads: polylines with a vertex every 300 m, 500 km in all (57 m per pixel).
  T_Obj_Attr road = New_Object_Attr();
  road.Surf_Shore = 2;
  road.Vtp1_Line = 1;
  road.Largeur = 12;
  road.Line_Texture = 1300;
  // 300 m at 57.3 m a pixel is a step of about 5.24 pixels; a road of 60 steps adds 18 km, so
  // about 28 roads reach 500 km at scale 1 and about 56 roads reach 1000 km at scale 2.
  const double metres_per_px = 57.3, step = 300 / metres_per_px;
  double km = 0;
  while (km < 500 * scale) {
    vx::test::Ring pts{{300 + u(rng) * (Map_Px - 600), 300 + u(rng) * (Map_Px - 600)}};
    double heading = u(rng) * 2 * Pi;
    for (int k = 0; k < 60; ++k) {
      heading += (u(rng) - 0.5) * 0.6;
      auto [x, y] = pts.back();
      double nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
      // A step that would leave the 100-pixel margin turns the heading round, and the step is
      // taken again from the same vertex.
      if (nx < 100 || nx > Map_Px - 100 || ny < 100 || ny > Map_Px - 100) heading += Pi;
      nx = x + step * std::cos(heading);
      ny = y + step * std::sin(heading);
      pts.push_back({nx, ny});
      km += 0.3;
    }
    vx::test::Add_Object(pts, road);
  }
  // Land-class cells scattered over the area.
  for (int i = 0; i < 5000 * scale; ++i) {
    int32_t c = LC_Cell_Add();
    // col and row (0..255) split into LOD8 and LOD13 indices, e.g. col 70 gives Col8 394 and Col13
    // 6; classes run from 1 to 100.
    const int col = static_cast<int>(u(rng) * 256), row = static_cast<int>(u(rng) * 256);
    St.LC_Cells[c].Key = {static_cast<int16_t>(392 + col / 32), static_cast<int16_t>(120 + row / 32),
                          static_cast<int16_t>(col % 32), static_cast<int16_t>(row % 32)};
    St.LC_Cells[c].Class = static_cast<uint8_t>(1 + i % 100);
  }
}

// Writes a shell script and gives its owner read, write and execute rights.
void Script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Makes a fresh temporary folder, or falls back to the unexpanded template path if mkdtemp fails,
// with the tool scripts the generators call; each writes one line at the output path it is given.
std::string Make_Program_Folder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vx_bench_XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  std::string dir = made ? made : tmpl;
  std::filesystem::create_directories(dir + "/Temp");
  std::filesystem::create_directories(dir + "/Resource");
  std::filesystem::create_directories(dir + "/Out");
  Script(dir + "/bglc.exe", "echo stand-in > \"$2\"");
  Script(dir + "/scasm.exe", "echo stand-in > \"$2\"");
  Script(dir + "/ResampleV11.exe", "echo stand-in > \"$(dirname \"$1\")/landclass.tmf\"");
  Script(dir + "/tmfcompress.exe", "echo stand-in > \"$2\"");
  Script(dir + "/tmf2bgl.exe", "echo stand-in > \"$2\"");
  return dir;
}

template <typename Run>
void Generator_Bench(benchmark::State& state, Run run) {
  // The project and folder are made before the timed loop, so only the generators are timed.
  Build_Project(static_cast<int>(state.range(0)));
  const std::string dir = Make_Program_Folder();
  St.App_Dir = dir;
  St.Bgl_Name = dir + "/Out/base.bgl";
  St.Class_Bgl_Dir = dir + "/Out";
  Counting_Ui ui;
  // Message boxes go to the counting UI for the whole run; the previous UI is restored before the
  // folder is removed.
  Ui_Port* previous = Set_Ui(&ui);
  for (auto _ : state) {
    // Generator state is reset before each run so that no run inherits the last one's results.
    Gs = Gen_State{};
    run();
  }
  state.counters["points"] = static_cast<double>(St.Points_Used);
  state.counters["message_boxes"] = ui.boxes;
  Set_Ui(previous);
  std::filesystem::remove_all(dir);
}

void BM_Night_Lights(benchmark::State& state) { Generator_Bench(state, [] { Night_Lights_Generate(); }); }
void BM_Vtp1_Lines(benchmark::State& state) {
  Generator_Bench(state, [] {
    Vtp1_Lines_Generate();
  });
}
void BM_Land_Classes(benchmark::State& state) { Generator_Bench(state, [] { Land_Classes_Generate(); }); }
void BM_All_Three(benchmark::State& state) {
  Generator_Bench(state, [] {
    Land_Classes_Generate();
    Night_Lights_Generate();
    Vtp1_Lines_Generate();
  });
}

// A single iteration per scale, timed in wall-clock time.
BENCHMARK(BM_Night_Lights)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Vtp1_Lines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Land_Classes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_All_Three)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
