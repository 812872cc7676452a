// The calibration dialog's opening on a large map: from its making to its first view drawn,
// with the memory it holds then. The map is square, `VX_CAL_SIDE` pixels a side (20000 by
// default, the region's 1.2 GB at 24 bits), cut into its tiles once by the real import.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "core/state.h"
#include "setup/frm_cadbmp.h"

namespace {

using namespace vx;

std::size_t Resident_Bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void BM_Calibration_Dialog_Open(benchmark::State& state) {
  bench::Offscreen_App();
  const char* side_env = std::getenv("VX_CAL_SIDE");
  const int32_t side = side_env ? std::atoi(side_env) : 20000;
  static const std::string dir = bench::Tiled_Map_Folder("vx_bench_calibration", side, 24);
  T_Project_Params& e = St.Project_Params_Edit;
  e.Map_Width = side;
  e.Map_Height = side;
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = Resident_Bytes();
    auto d = std::make_unique<Frm_CadBmp>();
    held = Resident_Bytes() - before;
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(BM_Calibration_Dialog_Open)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Remove_At_Exit {
  ~Remove_At_Exit() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "vx_bench_calibration", ec);
  }
} remove_at_exit;

}  // namespace
