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

Loaded_Map& Map(unsigned bits) {
  vx::bench::Offscreen_App();  // first, so that the window goes before the application at exit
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
