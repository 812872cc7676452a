// Reading the settings when one line of the file is very long (a damaged or hand-edited
// file): Settings_Read looks up its keys one by one, each through the profile reader.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/temp_folder.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/profile.h"

namespace vx {
namespace {

const std::string& Bench_Dir() {
  static bench::Temp_Folder folder("vx_bench_", {"Resource"});
  return folder.path;
}

// A settings file whose recent-project entry is one line of `bytes` characters.
std::string Long_Line_Ini(std::size_t bytes) {
  const std::string path = Bench_Dir() + "/Resource/Vexmoria.Ini";
  std::ofstream out(path, std::ios::binary);
  out << "[Vexmoria]\r\nLanguage=FR\r\nFl1Fois=1\r\nDerApt1=/" << std::string(bytes, 'a') << "\r\n";
  return path;
}

void BM_Settings_Read_Long_Line(benchmark::State& state) {
  const auto mb = static_cast<std::size_t>(state.range(0));
  St = State{};
  St.App_Dir = Bench_Dir();
  St.Ini_File = Long_Line_Ini(mb << 20);
  for (auto _ : state) {
    Settings_Read();
    benchmark::DoNotOptimize(St.Recent_Projects[0].size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mb << 20));
}
BENCHMARK(BM_Settings_Read_Long_Line)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_Profile_Get_Long_Line(benchmark::State& state) {
  const auto mb = static_cast<std::size_t>(state.range(0));
  const std::string path = Long_Line_Ini(mb << 20);
  for (auto _ : state) benchmark::DoNotOptimize(Profile_Get(path, "Vexmoria", "DerApt1", "", 0).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mb << 20));
}
BENCHMARK(BM_Profile_Get_Long_Line)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx
