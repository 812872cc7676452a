// Each generator alone, through the generation command, over the realistic region at 1/8,
// 1/4, 1/2 and the whole of it (20,000 lines, 2,000 lakes, 50 coastlines, 500 VTP polygons,
// about 6 M points), so that the growth per doubling of the region can be read off. The
// outside tools are the tests' stand-in, which writes a one-line output.
//   bench_region_generation --benchmark_filter=Lwm_Polygons
// Arguments: the divisor of the region (8, 4, 2, 1). A run that showed a message is labelled
// with its text and counts it in message_boxes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/program_folder.h"
#include "core/state.h"
#include "generation/class_rasters.h"
#include "generation/generation_command.h"
#include "generation/generation_port.h"
#include "generation/generators.h"
#include "generation/shorelines.h"
#include "platform/files.h"
#include "platform/ui/ui.h"
#include "tests/support/realistic_scene.h"

namespace {

namespace fs = std::filesystem;
using namespace vx;

// Answers every message box OK, and keeps the first one's text for the report.
class Noting_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    if (boxes++ == 0) first = prompt;
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
  int boxes = 0;
  std::string first;
};

// One program folder for the whole run.
vx::bench::Program_Folder& Folder() {
  static vx::bench::Program_Folder f("vx_region_");
  return f;
}

// The region of that divisor in the state block; made again only when the divisor changes.
const scene::Scene& Region(int divisor) {
  static int made = 0;
  static scene::Scene region;
  if (made != divisor) {
    const std::string dir = Folder().dir;
    St = State{};
    St.App_Dir = dir;
    St.Msg_File = dir + "/Resource/FicErr.txt";
    St.Ini_File = dir + "/Resource/Vexmoria.Ini";
    St.Language = "FR";
    Set_App_Dir(dir);
    region = scene::Scene_Make({1.0 / divisor, 2029, dir + "/Out", "Region"});
    made = divisor;
  }
  return region;
}

void Run_Generator(benchmark::State& state, const char* name, void (*run)()) {
  const int divisor = static_cast<int>(state.range(0));
  const scene::Scene& region = Region(divisor);
  Noting_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  // The port that shows nothing, as without a main window.
  Generation_Port& port = Gen_Port();
  for (auto _ : state) Generation_Command_With(port, {{name, run}});
  Set_Ui(previous);
  state.counters["points"] = static_cast<double>(region.points);
  state.counters["objects"] = St.Object_Count - 1;
  state.counters["message_boxes"] = ui.boxes;
  // A refusal is timed too (up to the refusal), and named.
  if (ui.boxes != 0) state.SetLabel("message: " + ui.first);
}

#define VX_REGION_BENCH(fn)                                                         \
  void BM_##fn(benchmark::State& state) { Run_Generator(state, #fn, fn); }          \
  BENCHMARK(BM_##fn)->Arg(8)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)

VX_REGION_BENCH(Exclusions_Generate);
VX_REGION_BENCH(Remesh_Generate);
VX_REGION_BENCH(Lwm_Polygons_Generate);  // the coastlines and lakes, then the shorelines
VX_REGION_BENCH(Shorelines_Generate);    // the shorelines alone
VX_REGION_BENCH(Land_Classes_Generate);
VX_REGION_BENCH(Water_Classes_Generate);
VX_REGION_BENCH(Vtp1_Polys_Generate);
VX_REGION_BENCH(Vtp2_Polys_Generate);
VX_REGION_BENCH(Night_Lights_Generate);
VX_REGION_BENCH(Vtp1_Lines_Generate);

}  // namespace
