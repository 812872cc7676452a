// Imaging benchmarks: cutting an 8000 x 8000 map into its sixteen 2000 x 2000 tiles (24 and
// 8 bits), the import's peak memory, the import of a 10000 x 10000 map beside `cat` copying
// the same file, and Texture_To_Bmp24 on a 1024 x 1024 DXT1 texture and a 2048 x 2048 24-bit
// bitmap. Every input is made here, in a temporary folder.
//
// With VX_MAP=<map.bmp> and VX_APP_DIR=<folder> set, the benchmark Import_Given_Map cuts that
// map once into <folder>/Temp (used by compare_tiling.sh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "imaging/bmp_format.h"
#include "imaging/map_import.h"
#include "imaging/texture.h"
#include "imaging/tile_store.h"
#include "platform/ui/progress.h"

namespace {

using namespace vx;

class No_Progress final : public Progress_Owner {
 public:
  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string&) override {}
  void Set_Percent(const std::string&) override {}
  void Set_Count(const std::string&) override {}
  void Repaint() override {}
};

// A program folder with Temp/, removed at exit.
struct Work_Dir {
  std::string path;
  Work_Dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx_bench_XXXXXX").string();
    path = mkdtemp(tmpl.data());
    std::filesystem::create_directories(path + "/Temp");
  }
  ~Work_Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

Work_Dir& Dir() {
  static Work_Dir d;
  St.App_Dir = d.path;
  St.Tile_Size = 2000;
  return d;
}

// A bitmap written row by row (never whole in memory) whose bytes follow a pattern.
void Write_Bmp(const std::string& path, int32_t width, int32_t height, uint16_t bits, std::vector<uint8_t> extra = {},
               const char* fourcc = nullptr, uint64_t pixel_bytes = 0) {
  const uint64_t stride = Bmp_Stride(static_cast<uint64_t>(width), bits);
  if (pixel_bytes == 0) pixel_bytes = stride * static_cast<uint64_t>(height);
  if (bits == 8 && extra.empty()) {
    for (int i = 0; i < 256; ++i) extra.insert(extra.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0});
  }
  std::vector<uint8_t> head(54);
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  fh.bfType = Bmp_Type_BM;
  fh.bfOffBits = static_cast<uint32_t>(54 + extra.size());
  fh.bfSize = static_cast<uint32_t>(fh.bfOffBits + pixel_bytes);
  ih.biSize = 40;
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = bits;
  ih.biSizeImage = static_cast<uint32_t>(pixel_bytes);
  Bmp_Headers_Put(head.data(), fh, ih);
  if (fourcc) std::copy_n(fourcc, 4, head.begin() + 30);
  head.insert(head.end(), extra.begin(), extra.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> row(1 << 20);
  uint32_t seed = 12345;
  for (uint64_t done = 0; done < pixel_bytes;) {
    const uint64_t n = std::min<uint64_t>(row.size(), pixel_bytes - done);
    for (uint64_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = static_cast<uint8_t>(seed >> 16);
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

const std::string& Map_File(uint16_t bits, int32_t side = 8000) {
  static std::string m8, m24, big8, big24;
  const bool big = side != 8000;
  std::string& m = bits == 8 ? (big ? big8 : m8) : (big ? big24 : m24);
  if (m.empty()) {
    m = Dir().path + "/map" + std::to_string(bits) + "_" + std::to_string(side) + ".bmp";
    Write_Bmp(m, side, side, bits);
  }
  return m;
}

// The copies an import keeps of its tiles (Temp/Tiles, a folder of folders) dropped, so that
// the next import of the same map cuts it again rather than taking them.
void Drop_Kept_Tiles() {
  Kept_Tiles_Release();
  std::filesystem::remove_all(Kept_Tiles_Dir());
}

// Temp/ emptied: the tiles and the copies kept of them.
void Remove_Tiles() {
  Drop_Kept_Tiles();
  for (const auto& e : std::filesystem::directory_iterator(Dir().path + "/Temp")) std::filesystem::remove_all(e.path());
}

// fresh: no tile files before each cut; otherwise the tiles of the previous cut are there and
// are written over (as when the project dialog cuts again). Either way every import cuts.
void Import_Map(benchmark::State& state, uint16_t bits, bool fresh = false) {
  const std::string& map = Map_File(bits);
  No_Progress owner;
  for (auto _ : state) {
    state.PauseTiming();
    if (fresh)
      Remove_Tiles();
    else
      Drop_Kept_Tiles();
    state.ResumeTiming();
    int16_t err = 1;
    Map_Bmp_Import(owner, map, err);
    if (err != 0) state.SkipWithError("import failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(map)));
}
void Import_Map_24(benchmark::State& state) { Import_Map(state, 24); }
void Import_Map_8(benchmark::State& state) { Import_Map(state, 8); }
BENCHMARK(Import_Map_24)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly();
BENCHMARK(Import_Map_8)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly();
void Import_Map_24_Fresh(benchmark::State& state) { Import_Map(state, 24, true); }
void Import_Map_8_Fresh(benchmark::State& state) { Import_Map(state, 8, true); }
BENCHMARK(Import_Map_24_Fresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly();
BENCHMARK(Import_Map_8_Fresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly();

// `cat from > to`, as a user copies the file: the wall time from the start of the process to
// its end. Seconds; negative when cat failed.
double Cat_Seconds(const std::string& from, const std::string& to) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char cat[] = "cat";
  std::string arg = from;
  char* argv[] = {cat, arg.data(), nullptr};
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int status = -1;
  const bool ok = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
                  WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return ok ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// The import of a 10000 x 10000 map into fresh tile files, and `cat` copying the same map
// into a fresh file, in turns in every iteration so that both see the same load. The
// iteration time is the import's; the counters give both and their ratio.
void Import_Beside_Cat(benchmark::State& state) {
  const auto bits = static_cast<uint16_t>(state.range(0));
  const std::string& map = Map_File(bits, 10000);
  const std::string copy = Dir().path + "/cat_copy.bmp";
  No_Progress owner;
  double cat_total = 0, import_total = 0;
  // Both read the map from the page cache.
  if (Cat_Seconds(map, copy) < 0) return state.SkipWithError("cat failed");
  for (auto _ : state) {
    Remove_Tiles();
    std::filesystem::remove(copy);
    const double cat = Cat_Seconds(map, copy);
    if (cat < 0) return state.SkipWithError("cat failed");
    std::filesystem::remove(copy);
    const auto t0 = std::chrono::steady_clock::now();
    int16_t err = 1;
    Map_Bmp_Import(owner, map, err);
    const double import = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (err != 0) return state.SkipWithError("import failed");
    state.SetIterationTime(import);
    cat_total += cat;
    import_total += import;
  }
  Remove_Tiles();
  const auto n = static_cast<double>(state.iterations());
  state.counters["cat_ms"] = cat_total * 1000 / n;
  state.counters["import_ms"] = import_total * 1000 / n;
  state.counters["import_over_cat"] = import_total / cat_total;
}
BENCHMARK(Import_Beside_Cat)
    ->ArgName("bits")
    ->Arg(24)
    ->Arg(8)
    ->Iterations(10)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

long Status_Kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

// The import in a child process: its peak resident size (pages of the mapped map included)
// against the map file's size, in total and above what the child held before the import.
void Import_Peak_Memory(benchmark::State& state, uint16_t bits) {
  const std::string& map = Map_File(bits);
  const double map_mb = static_cast<double>(std::filesystem::file_size(map)) / (1 << 20);
  for (auto _ : state) {
    Remove_Tiles();  // a cut, not the take of a kept one
    int fds[2];
    if (pipe(fds) != 0) return state.SkipWithError("pipe");
    pid_t pid = fork();
    if (pid == 0) {
      long before = Status_Kb("VmRSS:");
      No_Progress owner;
      int16_t err = 1;
      Map_Bmp_Import(owner, map, err);
      long peak = Status_Kb("VmHWM:");
      long v[3] = {before, peak, err};
      (void)!write(fds[1], v, sizeof v);
      _exit(0);
    }
    long v[3] = {0, 0, 1};
    (void)!read(fds[0], v, sizeof v);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    if (v[2] != 0) return state.SkipWithError("import failed");
    state.counters["map_MB"] = map_mb;
    state.counters["peak_MB"] = static_cast<double>(v[1]) / 1024;
    state.counters["peak_over_map"] = static_cast<double>(v[1]) / 1024 / map_mb;
    state.counters["import_MB"] = static_cast<double>(v[1] - v[0]) / 1024;
    state.counters["import_over_map"] = static_cast<double>(v[1] - v[0]) / 1024 / map_mb;
  }
}
void Import_Peak_Memory_24(benchmark::State& state) { Import_Peak_Memory(state, 24); }
void Import_Peak_Memory_8(benchmark::State& state) { Import_Peak_Memory(state, 8); }
BENCHMARK(Import_Peak_Memory_24)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import_Peak_Memory_8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Texture(benchmark::State& state, const std::string& src, const char* want) {
  const std::string dest = Dir().path + "/Temp/$Preview$.bmp";
  for (auto _ : state) {
    std::string description;
    int16_t err = 1;
    Texture_To_Bmp24(src, St.Palette.data(), dest, description, err);
    if (err != 0 || description != want) state.SkipWithError("conversion failed");
  }
}

void Texture_Dxt1_1024(benchmark::State& state) {
  static const std::string src = [] {
    std::string p = Dir().path + "/dxt1.bmp";
    std::vector<uint8_t> fs70 = {'F', 'S', '7', '0'};
    fs70.resize(20, 0);
    Write_Bmp(p, 1024, 1024, 16, fs70, "DXT1", 1024 * 1024 / 2);
    return p;
  }();
  Texture(state, src, "Bmp 16 Bits 1024x1024 étendu DXT1");
}
BENCHMARK(Texture_Dxt1_1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly();

void Texture_Bmp24_2048(benchmark::State& state) {
  static const std::string src = [] {
    std::string p = Dir().path + "/plain24.bmp";
    Write_Bmp(p, 2048, 2048, 24);
    return p;
  }();
  Texture(state, src, "Bmp 24 Bits 2048x2048");
}
BENCHMARK(Texture_Bmp24_2048)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly();

// compare_tiling.sh: one import of a given map into a given program folder.
void Import_Given_Map(benchmark::State& state) {
  St.App_Dir = std::getenv("VX_APP_DIR");
  St.Tile_Size = 2000;
  No_Progress owner;
  for (auto _ : state) {
    int16_t err = 1;
    Map_Bmp_Import(owner, std::getenv("VX_MAP"), err);
    if (err != 0) state.SkipWithError("import failed");
  }
}
[[maybe_unused]] const bool given_map_registered = [] {
  if (std::getenv("VX_MAP") && std::getenv("VX_APP_DIR"))
    benchmark::RegisterBenchmark("Import_Given_Map", Import_Given_Map)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
