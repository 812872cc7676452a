// Map_Redraw of a 20000 x 20000 map's tiles into a 1600 x 1000 picture. The tiles are made
// by the map import and decoded once by the tile loader, as an open does; only the redraw
// is timed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"

namespace {

constexpr int32_t Map_Side = 20000;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_map_redraw";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// A map bitmap of bits (8 or 24) per pixel with a pattern that differs from row to row.
void Write_Map(const std::string& path, unsigned bits) {
  const uint64_t stride = (static_cast<uint64_t>(Map_Side) * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0;
  const uint64_t off = 54 + table, size = off + stride * Map_Side;
  std::vector<uint8_t> head(off, 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put(2, static_cast<uint32_t>(size), 4);
  put(10, static_cast<uint32_t>(off), 4);
  put(14, 40, 4);
  put(18, Map_Side, 4);
  put(22, Map_Side, 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, static_cast<uint32_t>(stride * Map_Side), 4);
  for (uint32_t i = 0; i < table / 4; ++i) put(54 + 4 * i, (i * 0x010305u) & 0xFFFFFFu, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> row(stride);
  for (int32_t y = 0; y < Map_Side; ++y) {
    for (uint64_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>((i / 7) ^ (static_cast<uint64_t>(y) / 5));
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

// One program folder per depth, with the window and its loaded tiles.
struct Loaded_Map {
  explicit Loaded_Map(unsigned bits) {
    App();
    dir = (std::filesystem::temp_directory_path() / ("vx_bench_redraw_" + std::to_string(bits))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/Temp");
    vx::St = vx::State{};
    vx::Set_App_Dir(dir);
    vx::St.App_Dir = dir;
    vx::St.Tile_Size = 2000;
    const std::string map = dir + "/map.bmp";
    Write_Map(map, bits);
    int16_t err = 1;
    vx::Map_Bmp_Import(vx::Main_Progress(), map, err);
    std::filesystem::remove(map);
    if (err != 0) {
      std::fprintf(stderr, "the import refused the map\n");
      std::abort();
    }
    vx::St.Map_Width = Map_Side;
    vx::St.Map_Height = Map_Side;
    vx::St.Tiles_Across = 10;
    vx::St.Tiles_Down = 10;
    vx::St.Tile_Count = 100;
    vx::St.Grid_West_X = -100;
    vx::St.Grid_East_X = Map_Side + 100;
    vx::St.Grid_North_Y = -100;
    vx::St.Grid_South_Y = Map_Side + 100;
    frm = std::make_unique<vx::Frm>();
    frm->Pic->resize(1600, 1000);
    frm->HScroll->setRange(0, 32000);
    frm->VScroll->setRange(0, 32000);
    frm->Map_Tiles_Load();
    vx::St.Zoom = 1;
    frm->View_Reset();
    vx::St.Show_Map_Bmp = 1;
    vx::St.Mode_Lod_Areas = 1;
  }
  ~Loaded_Map() {
    frm.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<vx::Frm> frm;
};

Loaded_Map& Map(unsigned bits) {
  App();  // first, so that the window goes before the application at exit
  static std::unique_ptr<Loaded_Map> loaded;
  static unsigned loaded_bits = 0;
  if (loaded_bits != bits) {
    loaded.reset();
    loaded = std::make_unique<Loaded_Map>(bits);
    loaded_bits = bits;
  }
  return *loaded;
}

// The view centred on the corner of four tiles in the middle of the map.
void BM_Map_Redraw(benchmark::State& state) {
  const unsigned bits = static_cast<unsigned>(state.range(0));
  const double zoom = static_cast<double>(state.range(1)) / 100.0;
  Loaded_Map& m = Map(bits);
  vx::St.Zoom = zoom;
  vx::St.Scroll_X = 0;
  vx::St.Scroll_Y = 0;
  for (auto _ : state) {
    m.frm->Map_Redraw();
    benchmark::DoNotOptimize(m.frm->Pic->Image().constBits());
  }
  state.counters["pixels"] = benchmark::Counter(1600.0 * 1000.0 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Map_Redraw)
    ->ArgNames({"bits", "zoom_pct"})
    ->Args({8, 10})
    ->Args({8, 100})
    ->Args({8, 2300})
    ->Args({24, 10})
    ->Args({24, 100})
    ->Unit(benchmark::kMillisecond);

}  // namespace
