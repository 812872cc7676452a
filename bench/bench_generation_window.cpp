// The whole generation of the realistic region in the program (the main window's generation
// button, its frame painting and its waits for the tools) beside the same generators run
// without a window, in one run, on the tests' stand-in compilers. Prints the ratios of wall
// and CPU time (the program's own and its tools') in the program to without a window.
//   bench_generation_window                      the whole region
//   bench_generation_window --benchmark_filter=/8  an eighth of it
// Each side runs twice, alternately; the faster run of each counts.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/program_folder.h"
#include "core/state.h"
#include "editor/frm.h"
#include "generation/generation_command.h"
#include "generation/generation_port.h"
#include "platform/files.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui/ui.h"
#include "tests/support/realistic_scene.h"

namespace {

namespace fs = std::filesystem;
using namespace vx;

// The program's own seam, but every box is answered OK at once (and counted).
class Answering_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string&, int, const std::string&) override {
    ++boxes;
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int shape) override { qt_.Set_Screen_Pointer(shape); }
  int boxes = 0;

 private:
  Qt_Ui qt_;
};


struct Cost {
  double wall = 0, cpu = 0;
};

double Cpu_Seconds() {
  double s = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    s += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return s;
}

template <typename F>
Cost Measure(F&& run) {
  const double cpu0 = Cpu_Seconds();
  const auto t0 = std::chrono::steady_clock::now();
  run();
  Cost c;
  c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c.cpu = Cpu_Seconds() - cpu0;
  return c;
}

void BM_Generation_In_The_Program(benchmark::State& state) {
  // Its own application, gone with the run: one held to the program's exit outlives Qt's
  // own statics there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "bench_generation_window";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const int divisor = static_cast<int>(state.range(0));
  vx::bench::Program_Folder folder("vx_genwin_");
  St = State{};
  St.App_Dir = folder.dir;
  St.Msg_File = folder.dir + "/Resource/FicErr.txt";
  St.Ini_File = folder.dir + "/Resource/Vexmoria.Ini";
  St.Language = "FR";
  Set_App_Dir(folder.dir);
  const scene::Scene region = scene::Scene_Make({1.0 / divisor, 2029, folder.dir + "/Out", "Region"});
  Answering_Ui ui;
  Ui_Port* previous = Set_Ui(&ui);
  auto frm = std::make_unique<Frm>();
  frm->resize(1280, 900);
  frm->show();
  QApplication::processEvents();

  Cost bare{1e9, 1e9}, window{1e9, 1e9};
  int window_boxes = 0, bare_boxes = 0;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      int before = ui.boxes;
      const Cost b = Measure([] { Generation_Command_With(Gen_Port(), Generator_Plan(St.Sim_Target)); });
      bare_boxes = ui.boxes - before;
      before = ui.boxes;
      const Cost w = Measure([&] { frm->Cmd_API_Click(); });
      window_boxes = ui.boxes - before;
      bare = {std::min(bare.wall, b.wall), std::min(bare.cpu, b.cpu)};
      window = {std::min(window.wall, w.wall), std::min(window.cpu, w.cpu)};
    }
    state.SetIterationTime(window.wall);
  }
  frm.reset();
  Set_Ui(previous);
  state.counters["bare_wall_s"] = bare.wall;
  state.counters["bare_cpu_s"] = bare.cpu;
  state.counters["window_wall_s"] = window.wall;
  state.counters["window_cpu_s"] = window.cpu;
  state.counters["wall_ratio"] = window.wall / bare.wall;
  state.counters["cpu_ratio"] = window.cpu / bare.cpu;
  state.counters["points"] = static_cast<double>(region.points);
  // The program's run ends with its one summary box; without a window nothing is shown.
  state.counters["window_boxes"] = window_boxes;
  state.counters["bare_boxes"] = bare_boxes;
}

BENCHMARK(BM_Generation_In_The_Program)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
