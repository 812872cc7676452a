// The polygon pipeline of the generation, from Poly_Prepare to the written and compiled VTP
// source: 1,000 concave lakes of 200 points over 2 x 2 LOD8 cells inside one wavy ring of
// 20,000 points (Arg 1), and twice and four times that input (Arg 2 and 4).
// The compiler is a stand-in script that writes its output file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_polys.h"
#include "generation/gen_state.h"
#include "generation/polygon_prep.h"
#include "generation/vtp_source.h"
#include "platform/files.h"
#include "bench/counting_ui.h"
#include "platform/ui/ui.h"
#include "tests/generation/gen_map.h"

namespace {

using namespace vx;

constexpr double Pi = 3.14159265358979;

using vx::bench::Counting_Ui;


void Add_Ring(const vx::test::Ring& pts, int16_t lwm_vtp2) {
  vx::T_Obj_Attr attr = vx::New_Object_Attr();
  attr.Lwm_Vtp2 = lwm_vtp2;
  attr.Text = "Lake";
  vx::test::Add_Object(pts, attr);
}

// A clockwise star-shaped ring with a wavy edge (concave) and a little jitter of its
// points, rounded to 0.01 pixel.
std::vector<std::pair<double, double>> Wavy_Ring(std::mt19937& rng, double cx, double cy, double r, int n,
                                                 int waves, double amplitude) {
  const double jitter = 2 * Pi * r / n * 0.1;
  std::uniform_real_distribution<double> noise(-jitter, jitter);
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * Pi * i / n;
    double d = r * (1 + amplitude * std::sin(waves * a)) + noise(rng);
    pts.push_back({std::round((cx + d * std::cos(a)) * 100) / 100, std::round((cy + d * std::sin(a)) * 100) / 100});
  }
  return pts;
}

void Build_Project(int scale, int16_t lwm_vtp2) {
  St = State{};
  Project_Arrays_Reset();
  vx::test::Set_Test_Calibration();
  std::mt19937 rng(42);
  // The big ring first, round the middle of the map; the lakes inside it on a grid.
  Add_Ring(Wavy_Ring(rng, 3200, 3200, 3000, 20000 * scale, 300, 0.02), lwm_vtp2);
  const double spacing = 150 / std::sqrt(static_cast<double>(scale));
  int lakes = 0;
  for (double y = 400; y < 6000 && lakes < 1000 * scale; y += spacing)
    for (double x = 400; x < 6000 && lakes < 1000 * scale; x += spacing) {
      if (std::hypot(x - 3200, y - 3200) > 2700) continue;
      Add_Ring(Wavy_Ring(rng, x, y, spacing * 0.3, 200, 7, 0.25), lwm_vtp2);
      ++lakes;
    }
}

// A stand-in writer: the cell polygons, one data area per cell of the plan, one layer, one
// texture block of at most 127 polygons.
Vtp_Source_Plan Plan_Of_Cell_Polys(bool whole_lod8) {
  Vtp_Source_Plan plan;
  plan.Title = ";  Vexmoria Polys VTP2 : Generated on ";
  plan.Textures.push_back({"135", {"        VTPTextureType 0, 0, 0, 0"}});
  for (int32_t c = 1; c <= Gs.Cell_Poly_Count; ++c) {
    const T_Cell_Poly& p = Gs.Cell_Polys[c];
    if (plan.Cells.empty() || plan.Cells.back().Col8 != p.Col8 || plan.Cells.back().Row8 != p.Row8)
      plan.Cells.push_back({p.Col8, p.Row8, {}});
    auto& areas = plan.Cells.back().Areas;
    if (areas.empty() || areas.back().Col13 != p.Col13 || areas.back().Row13 != p.Row13)
      areas.push_back({whole_lod8, p.Col13, p.Row13, {{7, false, {}}}});
    auto& blocks = areas.back().Layers.back().Blocks;
    if (blocks.empty() || blocks.back().Last - blocks.back().First + 1 == 127) blocks.push_back({1, c, c - 1});
    blocks.back().Last = c;
  }
  plan.Piece_Text = [](int32_t c) { return Gs.Cell_Polys[c].Attr->Text; };
  plan.Piece_Lines = [](int32_t c, std::string& out) {
    const T_Cell_Poly& p = Gs.Cell_Polys[c];
    out += "             VTPPolyMethod2 " + std::to_string(p.Point_Count) + ", 0\r\n";
    for (int32_t i = p.First_Point; i <= p.Last_Point; ++i)
      out += "               VTPPointXY2 " + std::to_string(Gs.Cell_Points[i].Cell_X) + ", " +
             std::to_string(Gs.Cell_Points[i].Cell_Y) + "\r\n";
  };
  return plan;
}

std::string Make_Program_Folder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vx_bench_XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  std::string dir = made ? made : tmpl;
  std::ofstream(dir + "/bglc.exe") << "#!/bin/sh\necho stand-in > \"$2\"\n";
  std::filesystem::permissions(dir + "/bglc.exe", std::filesystem::perms::owner_all);
  return dir;
}

void Pipeline(benchmark::State& state, int16_t mode, int16_t lwm_vtp2) {
  const int scale = static_cast<int>(state.range(0));
  Build_Project(scale, lwm_vtp2);
  const std::string dir = Make_Program_Folder();
  St.App_Dir = dir;
  Counting_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  const std::string source = App_Path("Vexmoria$_VTP.ASM"), output = dir + "/out.bgl";
  int64_t pieces = 0;
  for (auto _ : state) {
    Gs = Gen_State{};
    Poly_Prepare(mode);
    Cell_Polys_Build(mode);
    pieces = Gs.Cell_Poly_Count;
    Vtp_Source_Plan plan = Plan_Of_Cell_Polys(mode == 2);
    Vtp_Source_Write(source, plan);
    Vtp_Source_Compile(source, output, false);
  }
  state.counters["cell_polys"] = static_cast<double>(pieces);
  state.counters["points"] = static_cast<double>(St.Points_Used);
  state.counters["message_boxes"] = ui.boxes;
  if (!File_Exists(output)) state.SkipWithError("the stand-in compiler left no output");
  Set_Ui(previous);
  std::filesystem::remove_all(dir);
}

void BM_Vtp2_Polygons(benchmark::State& state) { Pipeline(state, 2, 1); }
void BM_Vtp1_Polygons(benchmark::State& state) { Pipeline(state, 1, 2); }

BENCHMARK(BM_Vtp2_Polygons)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vtp1_Polygons)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
