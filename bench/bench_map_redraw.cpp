// Map_Redraw of a 20000 x 20000 map's tiles into a 1600 x 1000 picture. The tiles are made
// by the map import and loaded by the tile loader, as an open does; only the redraw is timed,
// with the tiles of its views already read. What a user pays is the redraw after a zoom or a
// scroll step, with the tiles really drawn: those rows change the view on every iteration.
// The unchanged view (the drawn tiles kept) is a row of its own.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"

namespace {

constexpr int32_t Map_Side = 20000;

// One program folder per depth, with the window and its loaded tiles.
struct Loaded_Map {
  explicit Loaded_Map(unsigned bits) {
    vx::bench::Offscreen_App();
    dir = vx::bench::Tiled_Map_Folder("vx_bench_redraw_" + std::to_string(bits), Map_Side, bits);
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

struct Map_Slot {
  std::unique_ptr<Loaded_Map> loaded;
  unsigned loaded_bits = 0;
};

Map_Slot& Slot() {
  vx::bench::Offscreen_App();  // first, so that the window goes before the application at exit
  static Map_Slot slot;
  return slot;
}

Loaded_Map& Map(unsigned bits) {
  auto& [loaded, loaded_bits] = Slot();
  if (loaded_bits != bits) {
    loaded.reset();
    loaded = std::make_unique<Loaded_Map>(bits);
    loaded_bits = bits;
  }
  return *loaded;
}

enum View_Change { Unchanged, Zoom_Step, Scroll_Step };

// zoom_pct 0: the zoom that shows the whole map (1000 / 20000), as bench_layers.
// Zoom_Step: every iteration changes the zoom by 0.1 %, back and forth, so the pieces stay
// those of the row's zoom and every redraw draws them anew. Scroll_Step: every iteration
// scrolls by 252.5 map pixels (a small change of the horizontal bar over twice the grid), right
// then left. In both the view is centred on the corner of four tiles in the middle of the map.
void BM_Map_Redraw(benchmark::State& state) {
  const unsigned bits = static_cast<unsigned>(state.range(0));
  const double zoom = state.range(1) == 0 ? 1000.0 / Map_Side : static_cast<double>(state.range(1)) / 100.0;
  const auto change = static_cast<View_Change>(state.range(2));
  Loaded_Map& m = Map(bits);
  vx::St.Zoom = zoom;
  vx::St.Scroll_X = 0;
  vx::St.Scroll_Y = 0;
  // One small change of the bar as the bars travelled before they followed the map: the rows
  // stay comparable with earlier runs.
  const double scroll_step = 200.0 * 2 * (Map_Side + 200) / 32000.0;
  m.frm->Map_Redraw();
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    if (change == Zoom_Step) vx::St.Zoom = odd ? zoom * 1.001 : zoom;
    if (change == Scroll_Step) vx::St.Scroll_X = odd ? -scroll_step : 0;
    m.frm->Map_Redraw();
    benchmark::DoNotOptimize(m.frm->Pic->Image().constBits());
  }
  state.counters["pixels"] = benchmark::Counter(1600.0 * 1000.0 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Map_Redraw)
    ->ArgNames({"bits", "zoom_pct", "view"})
    ->ArgsProduct({{8}, {0, 10, 100, 2300}, {Unchanged, Zoom_Step, Scroll_Step}})
    ->ArgsProduct({{24}, {0, 10, 100}, {Unchanged, Zoom_Step, Scroll_Step}})
    ->Unit(benchmark::kMillisecond);

// The tile loader at the view the rows before left, from tile files in the page cache: it
// reads the tiles that view shows (all of them before tiles were read when drawn).
void BM_Map_Tiles_Load(benchmark::State& state) {
  Loaded_Map& m = Map(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    m.frm->Map_Tiles_Load();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Map_Tiles_Load)->ArgNames({"bits"})->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tiles' part of an open, from the tiles in Temp/ to the whole map shown: a new window
// loads the tiles and draws the whole-map view (1600 x 1000, the zoom that shows the whole
// map), from tile files in the page cache. Timed: Map_Tiles_Load and the first Map_Redraw.
// peak_MB: how far the process's resident memory rose above what it held before (the
// kernel's high-water mark, reset before each open).
struct Open_Folder {
  explicit Open_Folder(unsigned bits) {
    vx::bench::Offscreen_App();
    dir = vx::bench::Tiled_Map_Folder("vx_bench_open_" + std::to_string(bits), Map_Side, bits);
    vx::St.Grid_West_X = -100;
    vx::St.Grid_East_X = Map_Side + 100;
    vx::St.Grid_North_Y = -100;
    vx::St.Grid_South_Y = Map_Side + 100;
  }
  ~Open_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

std::size_t Status_Bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size())) * 1024;
  return 0;
}

void BM_Map_Open_Tiles(benchmark::State& state) {
  const unsigned bits = static_cast<unsigned>(state.range(0));
  vx::bench::Offscreen_App();
  static std::unique_ptr<Open_Folder> folder;
  static unsigned folder_bits = 0;
  if (folder_bits != bits) {
    folder.reset();
    Slot() = Map_Slot{};  // no other window holds a map meanwhile
    folder = std::make_unique<Open_Folder>(bits);
    folder_bits = bits;
  }
  const vx::State kept = vx::St;
  double peak = 0;
  for (auto _ : state) {
    vx::St = kept;
    auto frm = std::make_unique<vx::Frm>();
    frm->Pic->resize(1600, 1000);
    frm->HScroll->setRange(0, 32000);
    frm->VScroll->setRange(0, 32000);
    vx::St.Zoom = 1000.0 / Map_Side;
    vx::St.Show_Map_Bmp = 1;
    vx::St.Mode_Lod_Areas = 1;
    frm->View_Reset();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t before = Status_Bytes("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    frm->Map_Tiles_Load();
    frm->Map_Redraw();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    peak = std::max(peak, static_cast<double>(Status_Bytes("VmHWM") - before) / 1e6);
    benchmark::DoNotOptimize(frm->Pic->Image().constBits());
    frm.reset();
  }
  state.counters["peak_MB"] = peak;
}

BENCHMARK(BM_Map_Open_Tiles)->ArgNames({"bits"})->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime();

// The whole-map view's copies alone, without the tile loader or the window: 10 x 10 tiles of
// 2000 map pixels from their copies reduced 16 times (125 x 125, in the depth of `bits`, the
// colour table of the maps above), each into `side` x `side` pixels of a 1600 x 1000 picture
// whose rest is cleared. side 100 is the whole-map zoom of the 20000-pixel map.
void BM_Map_Darkest_Copies(benchmark::State& state) {
  vx::bench::Offscreen_App();
  const bool indexed = state.range(0) == 8;
  const auto side = static_cast<int32_t>(state.range(1));
  constexpr int32_t Tiles = 10, Tile = 2000, Copy = Tile >> 4;
  std::vector<QImage> copies;
  QList<QRgb> table;
  for (uint32_t i = 0; i < 256; ++i) table << (0xFF000000u | ((i * 0x010305u) & 0xFFFFFFu));
  for (int32_t k = 0; k < Tiles * Tiles; ++k) {
    QImage img(Copy, Copy, indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (indexed) img.setColorTable(table);
    for (int32_t y = 0; y < Copy; ++y) {
      uchar* row = img.scanLine(y);
      for (int32_t x = 0; x < (indexed ? Copy : 3 * Copy); ++x)
        row[x] = static_cast<uchar>((static_cast<uint32_t>(x + k) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 13);
    }
    copies.push_back(std::move(img));
  }
  vx::Picture_Box pic;
  pic.resize(1600, 1000);
  const int32_t x0 = (1600 - Tiles * side) / 2, y0 = (1000 - Tiles * side) / 2;
  for (auto _ : state) {
    pic.Cls_Outside({x0, y0, Tiles * side, Tiles * side});
    for (int32_t k = 0; k < Tiles * Tiles; ++k)
      pic.Stretch_Blt({x0 + k % Tiles * side, y0 + k / Tiles * side, side, side}, copies[static_cast<std::size_t>(k)],
                      {0, 0, Tile, Tile}, 4, vx::Stretch_Mode::Darkest);
    benchmark::DoNotOptimize(pic.Image().constBits());
  }
}

BENCHMARK(BM_Map_Darkest_Copies)
    ->ArgNames({"bits", "side"})
    ->ArgsProduct({{8, 24}, {100, 70}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
