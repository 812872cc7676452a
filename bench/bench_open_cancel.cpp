// How soon a cancelled open ends: the project read and the map cut each run on a thread of
// their own, as the window runs them, and are stopped part-way; the time from the stop to
// the end of the work is what the user waits after Cancel. The project is the benchmarks'
// large one (about 41 MB of text); the map 12000 x 8000 pixels of 24 bits (288 MB), cut from
// the page cache and, as on a first open, from the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/large_project.h"
#include "bench/temp_folder.h"
#include "core/project_file.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/map_import.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

bench::Temp_Folder& Folder() {
  static bench::Temp_Folder folder("vx_open_cancel_", {"Temp"});
  return folder;
}

const std::string& Large_Project() {
  static const std::string path = [] {
    const std::string p = Folder().path + "/large.LWM";
    bench::Make_Full_Size_Project(Folder().path, p);
    Project_Save(0, "");
    return p;
  }();
  return path;
}

const std::string& Large_Map() {
  static const std::string path = [] {
    const std::string p = Folder().path + "/map.bmp";
    constexpr int32_t w = 12000, h = 8000, row = (w * 3 + 3) / 4 * 4;
    std::ofstream f(p, std::ios::binary);
    uint8_t head[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) head[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, 54 + static_cast<uint32_t>(row) * h);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    head[26] = 1;
    head[28] = 24;
    put32(34, static_cast<uint32_t>(row) * h);
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    std::vector<char> line(row);
    for (int32_t x = 0; x < row; ++x) line[static_cast<std::size_t>(x)] = static_cast<char>(x * 7);
    for (int32_t y = 0; y < h; ++y) f.write(line.data(), row);
    return p;
  }();
  return path;
}

// Stops `work` (run on its own thread, told to stop through `stop`) after `after`, and
// reports the time from the stop to its end.
template <typename Work>
double Stop_Latency_Ms(std::chrono::milliseconds after, Work work) {
  std::atomic<bool> stop{false}, ended{false};
  Clock::time_point end;
  std::thread t([&] {
    work(stop);
    end = Clock::now();
    ended = true;
  });
  std::this_thread::sleep_for(after);
  const Clock::time_point asked = Clock::now();
  stop = true;
  t.join();
  if (end < asked) return -1;  // ended before the stop: nothing measured
  return std::chrono::duration<double, std::milli>(end - asked).count();
}

void Report(benchmark::State& state, const std::vector<double>& ms) {
  double worst = 0, sum = 0;
  int n = 0;
  for (double v : ms)
    if (v >= 0) {
      worst = std::max(worst, v);
      sum += v;
      ++n;
    }
  state.counters["stops"] = n;
  state.counters["mean_ms"] = n ? sum / n : 0;
  state.counters["worst_ms"] = worst;
}

// The project read, stopped 100 ms to 600 ms into it.
void BM_Read_Stop(benchmark::State& state) {
  const std::string path = Large_Project();
  const T_Project_Params params = St;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto after = std::chrono::milliseconds(100 + 100 * (ms.size() % 6));
    ms.push_back(Stop_Latency_Ms(after, [&](std::atomic<bool>& stop) {
      Project_Load_Ptr r = Project_Load(path, params, [&](std::size_t, std::size_t) { return !stop.load(); });
      benchmark::DoNotOptimize(r);
    }));
  }
  Report(state, ms);
}
BENCHMARK(BM_Read_Stop)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

class Stop_Owner final : public Progress_Owner {
 public:
  explicit Stop_Owner(std::atomic<bool>& stop) : stop_(stop) {}
  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string&) override {}
  void Set_Percent(const std::string&) override {}
  void Set_Count(const std::string&) override {}
  void Repaint() override {}
  bool Stop_Asked() override { return stop_.load(); }

 private:
  std::atomic<bool>& stop_;
};

// The map cut, stopped 100 ms to 600 ms into it; its tiles removed after each. `cold`: the
// map's pages dropped from the page cache before each cut, as on a first open, so that each
// band is read from the disk and a stop waits for the read under way.
void Cut_Stop(benchmark::State& state, bool cold) {
  St.App_Dir = Folder().path;
  St.Tile_Size = 2000;
  const std::string map = Large_Map();
  std::vector<double> ms;
  for (auto _ : state) {
    // A cut that ended before its stop kept its tiles: the next open would take them, not cut.
    std::error_code ec;
    std::filesystem::remove_all(Folder().path + "/Temp/Tiles", ec);
    if (int fd = cold ? ::open(map.c_str(), O_RDONLY | O_CLOEXEC) : -1; fd >= 0) {
      ::fdatasync(fd);
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
    const auto after = std::chrono::milliseconds(100 + 100 * (ms.size() % 6));
    ms.push_back(Stop_Latency_Ms(after, [&](std::atomic<bool>& stop) {
      Stop_Owner owner(stop);
      int16_t err = 0;
      Map_Bmp_Import(owner, map, err);
    }));
    Tiles_Cut_Delete();
  }
  Report(state, ms);
}
void BM_Cut_Stop(benchmark::State& state) { Cut_Stop(state, false); }
void BM_Cut_Stop_Cold(benchmark::State& state) { Cut_Stop(state, true); }
BENCHMARK(BM_Cut_Stop)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cut_Stop_Cold)->Iterations(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vx
