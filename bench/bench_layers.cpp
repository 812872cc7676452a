// A full Map_Redraw of a large project in every editing mode, at zoom 1 and at the zoom
// that shows the whole map, in a 1600 x 1000 picture: a 20000 x 20000 map in tiles, 5000
// objects holding 200000 points, 5000 LOD areas, 20000 land-class and 20000 water-class
// cells, 200 placed textures of 1024 x 1024 and 5000 altitude points. The window is shown
// (offscreen) so that the picture's repaint requests cost what they cost on screen.
//
// view:0 redraws the same view every time (the kept tile picture is reused); view:1 changes
// the zoom by 0.1 % and view:2 scrolls by 10 picture pixels at every redraw, as a user's zoom
// or scroll does, so the tiles are drawn again. BM_Layers_Only is the same without the map
// bitmap: the picture's clearing and the layers alone.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "core/grid.h"
#include "bench/bench_support.h"
#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "tests/support/realistic_scene.h"
#include "map/object_edit.h"
#include "map/object_index.h"

namespace {

constexpr int32_t Map_Side = 20000;
constexpr double Cell_Px = 100;  // an LOD13 cell is 100 x 100 map pixels
constexpr int32_t Cells = static_cast<int32_t>(Map_Side / Cell_Px);
constexpr double North = 45.0, West = 5.625;  // on LOD8 boundaries



vx::T_Cell_Key Key_Of_Cell(int32_t c, int32_t r) {
  int16_t row8 = 0, row13 = 0, col8 = 0, col13 = 0;
  vx::LatLon_To_LOD8_LOD13(North - (r + 0.5) * vx::Lod13_Height, West + (c + 0.5) * vx::Lod13_Width, row8, row13,
                           col8, col13);
  return {col8, row8, col13, row13};
}

// A field of /proc/self/status in kB, -1 when missing.
long Status_Kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

void Project_Fill() {
  using vx::St;
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> pos(0, Map_Side);
  std::uniform_real_distribution<double> step(-40, 40);
  std::uniform_int_distribution<int32_t> cell(0, Cells - 1);

  vx::bench::Square_Grid_Calibrate(North, West, Cells, Map_Side);

  vx::Project_Arrays_Reset();
  for (int32_t o = 0; o < 5000; ++o) {
    const int32_t i = vx::Object_Add();
    St.Objects[i].Attr.Surf_Shore = static_cast<int16_t>(o % 4);
    St.Objects[i].Attr.Attrib = static_cast<int16_t>(o % 3);
    St.Objects[i].Attr.Lwm_Vtp2 = static_cast<int16_t>(o % 5 == 0 ? 2 : 0);
    double x = pos(rng), y = pos(rng);
    for (int32_t k = 0; k < 40; ++k) {
      vx::bench::Point_Chain_Append(i, x, y);
      x += step(rng);
      y += step(rng);
    }
  }
  St.Object_Selected = 1;
  St.Sel_Object = 2;
  for (int32_t k = 0; k < 5000; ++k) {
    const int32_t i = vx::Lod_Area_Add();
    St.Lod_Areas[i] = vx::New_Lod_Area(Key_Of_Cell(cell(rng), cell(rng)));
    St.Lod_Areas[i].Fill_1x1 = static_cast<int16_t>(k % 2);
    St.Lod_Areas[i].Attrib = static_cast<uint8_t>(k % 3);
  }
  for (int32_t k = 0; k < 200; ++k) {
    const vx::T_Cell_Key key = Key_Of_Cell(cell(rng), cell(rng));
    St.Lod8_Cells[vx::Lod8_Cell_Add()] = vx::New_Lod8_Cell(key.Col8, key.Row8);
    St.Excl_Areas[vx::Excl_Area_Add()] = vx::New_Excl_Area(Key_Of_Cell(cell(rng), cell(rng)));
  }
  for (int32_t k = 0; k < 20000; ++k) {
    St.LC_Cells[vx::LC_Cell_Add()] = {Key_Of_Cell(cell(rng), cell(rng)), static_cast<uint8_t>(k % 250)};
    St.WC_Cells[vx::WC_Cell_Add()] = {Key_Of_Cell(cell(rng), cell(rng)), static_cast<uint8_t>(k % 250)};
  }
  for (int32_t k = 0; k < 200; ++k) {
    const int32_t i = vx::Image_Add();
    const double x = pos(rng), y = pos(rng);
    St.Images[i].In_Use = 1;
    St.Images[i].Bmp_Width = 1024;
    St.Images[i].Bmp_Height = 1024;
    St.Images[i].X1 = x;
    St.Images[i].Y1 = y;
    St.Images[i].X2 = x + 1023;
    St.Images[i].Y2 = y + 1023;
  }
  St.Image_Selected = 1;
  St.Sel_Image = 1;
  for (int32_t k = 0; k < 5000; ++k) St.Alt_Points[vx::Alt_Point_Add()] = {1, pos(rng), pos(rng), 100.0f};
}

struct Loaded_Project {
  Loaded_Project() {
    vx::bench::Offscreen_App();
    dir = vx::bench::Tiled_Map_Folder("vx_bench_layers", Map_Side, 8);
    Project_Fill();
    frm = std::make_unique<vx::Frm>();
    frm->resize(1700, 1100);
    frm->show();
    frm->Pic->setGeometry(0, 30, 1600, 1000);
    frm->Pic->setVisible(true);
    frm->HScroll->setRange(0, 32000);
    frm->VScroll->setRange(0, 32000);
    frm->Map_Tiles_Load();
    // One texture picture shared by all 200 (the pictures are implicitly shared).
    QImage tex(1024, 1024, QImage::Format_BGR888);
    tex.fill(qRgb(30, 120, 60));
    frm->WPicIma.assign(200, tex);
    vx::St.Zoom = 1;
    frm->View_Reset();
    vx::St.Show_Map_Bmp = 1;
    vx::St.Show_Grid = 1;
    vx::St.Grid_Colour = 0xC0C0C0;
    vx::St.Mesh_Lod = 2;
    vx::St.Map_Displayed = 1;
  }
  ~Loaded_Project() {
    frm.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<vx::Frm> frm;
};

Loaded_Project& Project() {
  vx::bench::Offscreen_App();
  static std::unique_ptr<Loaded_Project> loaded = std::make_unique<Loaded_Project>();
  return *loaded;
}

enum Mode { Objects, Lod_Areas, Lod8_Cells, Excl, LC, WC, Images, Alt_Points };

void Mode_Set(int mode) {
  using vx::St;
  St.Mode_Objects = mode == Objects;
  St.Mode_Lod_Areas = mode == Lod_Areas;
  St.Mode_Lod8_Cells = mode == Lod8_Cells;
  St.Mode_Excl = mode == Excl;
  St.Mode_LC = mode == LC;
  St.Mode_WC = mode == WC;
  St.Mode_Images = mode == Images;
  St.Mode_Alt_Points = mode == Alt_Points;
}

// Level_Step: the zoom doubles and halves back, as a user's zoom steps cross from one level
// of the simplified chains kept for drawing below zoom 1 to the next.
enum View_Step { Unchanged, Zoom_Step, Scroll_Step, Level_Step };

// CPU time of the process so far, all its threads, in milliseconds.
double Process_Cpu_Ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Redraws in a loop; the view changes before each redraw as `step` says, back and forth so
// that it stays where it began. zoom_pct 0: the zoom that shows the whole map; the view
// centred on the map.
void Redraw_Loop(benchmark::State& state, int mode, int64_t zoom_pct, int step, bool map_bmp) {
  Loaded_Project& p = Project();
  vx::St.Show_Map_Bmp = map_bmp ? 1 : 0;
  Mode_Set(mode);
  const double zoom = zoom_pct == 0 ? 1000.0 / Map_Side : zoom_pct / 100.0;
  // 10 picture pixels in map pixels.
  const double scroll = 10 / zoom;
  vx::St.Zoom = zoom;
  vx::St.Scroll_X = 0;
  vx::St.Scroll_Y = 0;
  // The first redraw is not timed: every row starts from a drawn picture of its own view.
  p.frm->Map_Redraw();
  bool odd = false;
  // The CPU time of the whole process, every thread of it, per redraw; the target of a
  // whole-map redraw is 16 ms (the median of the repetitions is the figure to read).
  const double cpu_start = Process_Cpu_Ms();
  for (auto _ : state) {
    odd = !odd;
    if (step == Zoom_Step) vx::St.Zoom = odd ? zoom * 1.001 : zoom;
    if (step == Scroll_Step) vx::St.Scroll_X = vx::St.Scroll_Y = odd ? scroll : 0;
    if (step == Level_Step) vx::St.Zoom = odd ? zoom * 2 : zoom;
    p.frm->Map_Redraw();
    benchmark::DoNotOptimize(p.frm->Pic->Image().constBits());
  }
  const double cpu_ms = (Process_Cpu_Ms() - cpu_start) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["cpu_ms"] = cpu_ms;
  state.counters["of_16ms"] = cpu_ms / 16;
  vx::St.Zoom = zoom;
  vx::St.Scroll_X = 0;
  vx::St.Scroll_Y = 0;
  vx::St.Show_Map_Bmp = 1;
}

void BM_Layers_Redraw(benchmark::State& state) {
  Redraw_Loop(state, static_cast<int>(state.range(0)), state.range(1), static_cast<int>(state.range(2)), true);
}

BENCHMARK(BM_Layers_Redraw)
    ->ArgNames({"mode", "zoom_pct", "view"})
    ->ArgsProduct({{Objects, Lod_Areas, Lod8_Cells, Excl, LC, WC, Images, Alt_Points},
                   {100, 0},
                   {Unchanged, Zoom_Step, Scroll_Step}})
    ->Unit(benchmark::kMillisecond);

// The layers without the map bitmap, at the zoom that shows the whole map.
void BM_Layers_Only(benchmark::State& state) {
  Redraw_Loop(state, static_cast<int>(state.range(0)), 0, static_cast<int>(state.range(1)), false);
}

BENCHMARK(BM_Layers_Only)
    ->ArgNames({"mode", "view"})
    ->ArgsProduct({{Objects, Lod_Areas, Lod8_Cells, Excl, LC, WC, Images, Alt_Points}, {Unchanged, Zoom_Step, Scroll_Step}})
    ->Unit(benchmark::kMillisecond);

// The whole region's objects (about 6 M points) in place of the scene's while a region row
// runs; the cells, images and altitude points stay.
struct Region_Objects {
  vx::Arr1<vx::T_Object> Objects;
  vx::Arr1<vx::T_Point> Points;
  int32_t Object_Count = 0, Object_Cap = 0, Points_Used = 0, Point_Cap = 0;
  void Swap() {
    using vx::St;
    std::swap(Objects, St.Objects);
    std::swap(Points, St.Points);
    std::swap(Object_Count, St.Object_Count);
    std::swap(Object_Cap, St.Object_Cap);
    std::swap(Points_Used, St.Points_Used);
    std::swap(Point_Cap, St.Point_Cap);
    std::swap(Geometry, St.Object_Geometry.Cache);
  }
  std::unique_ptr<vx::Object_Geometry_Cache> Geometry;
};

// The realistic region's objects, taken from a state block of their own.
Region_Objects& Region() {
  static Region_Objects* r = [] {
    Project();
    auto* made = new Region_Objects;
    vx::State saved = std::move(vx::St);
    vx::St = vx::State{};
    vx::scene::Scene_Make({});
    made->Swap();
    vx::St = std::move(saved);
    return made;
  }();
  return *r;
}

struct Region_In {
  Region_In() { Region().Swap(); }
  ~Region_In() { Region().Swap(); }
};

// A redraw of the whole region after a zoom or a scroll step. The target at the zoom that
// shows the whole map (zoom_pct:0) is 16 ms of CPU in every mode and both steps: run with
//   --benchmark_filter='BM_Region_Redraw/.*zoom_pct:0/' --benchmark_repetitions=9
//   --benchmark_report_aggregates_only=true
// and read cpu_ms (the process's CPU per redraw) and of_16ms (its ratio to the target) on the
// _median rows.
void BM_Region_Redraw(benchmark::State& state) {
  Region_In region;
  Redraw_Loop(state, static_cast<int>(state.range(0)), state.range(1), static_cast<int>(state.range(2)),
              state.range(3) != 0);
}

BENCHMARK(BM_Region_Redraw)
    ->ArgNames({"mode", "zoom_pct", "view", "map"})
    ->ArgsProduct({{Objects, Lod_Areas, Lod8_Cells, Excl, LC, WC, Images, Alt_Points},
                   {0, 100},
                   {Zoom_Step, Scroll_Step},
                   {1}})
    ->Args({Objects, 0, Zoom_Step, 0})
    ->Args({Objects, 0, Scroll_Step, 0})
    ->Args({Alt_Points, 0, Zoom_Step, 0})
    ->Args({Objects, 0, Level_Step, 1})
    ->Unit(benchmark::kMillisecond);

// A redraw of the whole region in object mode after each edit: one vertex of the longest
// object moves one map pixel, back and forth, and the index is told, as the editor does.
void BM_Region_Redraw_After_Edit(benchmark::State& state) {
  using vx::St;
  Region_In region;
  Loaded_Project& p = Project();
  Mode_Set(Objects);
  St.Show_Map_Bmp = 1;
  St.Zoom = state.range(0) == 0 ? 1000.0 / Map_Side : state.range(0) / 100.0;
  St.Scroll_X = St.Scroll_Y = 0;
  int32_t longest = 2;
  for (int32_t o = 2; o <= St.Object_Count; ++o)
    if (St.Objects[o].Point_Count > St.Objects[longest].Point_Count) longest = o;
  int32_t v = St.Objects[longest].First_Point;
  for (int32_t k = 0; k < St.Objects[longest].Point_Count / 2; ++k) v = St.Points[v].Next;
  p.frm->Map_Redraw();
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    St.Points[v].X += odd ? 1 : -1;
    vx::Object_Geometry_Changed(longest);
    p.frm->Map_Redraw();
    benchmark::DoNotOptimize(p.frm->Pic->Image().constBits());
  }
  if (odd) St.Points[v].X -= 1;
  vx::Object_Geometry_Changed(longest);
  St.Zoom = 1;
}

BENCHMARK(BM_Region_Redraw_After_Edit)->ArgNames({"zoom_pct"})->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond);

// The region's object index made from nothing, as the open makes it. Timed in this process;
// then once in a child process for the heap it holds afterwards and the peak resident size
// on the way (per point of the region: 24 bytes a point are the points themselves).
void BM_Region_Index_Make(benchmark::State& state) {
  using vx::St;
  Region_In region;
  Project();
  std::vector<int32_t> all;
  const vx::Map_Box whole{-1e300, -1e300, 1e300, 1e300};
  for (auto _ : state) {
    state.PauseTiming();
    St.Object_Geometry.Cache.reset();
    state.ResumeTiming();
    vx::Objects_Meeting(whole, all);
    benchmark::DoNotOptimize(all.data());
  }
  int fds[2];
  if (pipe(fds) != 0) return state.SkipWithError("pipe");
  St.Object_Geometry.Cache.reset();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    malloc_trim(0);
    const long rss_before = Status_Kb("VmRSS:");
    const struct mallinfo2 heap_before = mallinfo2();
    vx::Objects_Meeting(whole, all);
    const struct mallinfo2 heap_after = mallinfo2();
    const long v[3] = {rss_before, Status_Kb("VmHWM:"),
                       static_cast<long>((heap_after.uordblks + heap_after.hblkhd) -
                                         (heap_before.uordblks + heap_before.hblkhd))};
    (void)!write(fds[1], v, sizeof v);
    _exit(0);
  }
  long v[3] = {0, 0, 0};
  (void)!read(fds[0], v, sizeof v);
  waitpid(pid, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  const double points = St.Points_Used;
  state.counters["points"] = points;
  state.counters["held_MB"] = static_cast<double>(v[2]) / (1 << 20);
  state.counters["bytes_per_point"] = static_cast<double>(v[2]) / points;
  state.counters["peak_over_held_MB"] = static_cast<double>(v[1] - v[0]) / 1024 - static_cast<double>(v[2]) / (1 << 20);
}

BENCHMARK(BM_Region_Index_Make)->Unit(benchmark::kMillisecond);

// The double-click pick of the object nearest to a view point, over the whole region.
void BM_Region_Pick(benchmark::State& state) {
  Region_In region;
  Project();
  vx::St.Zoom = state.range(0) == 0 ? 1000.0 / Map_Side : state.range(0) / 100.0;
  vx::St.Scroll_X = vx::St.Scroll_Y = 0;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> x(0, 1600), y(0, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(vx::Nearest_Object(x(rng), y(rng)));
  vx::St.Zoom = 1;
}

BENCHMARK(BM_Region_Pick)->ArgNames({"zoom_pct"})->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// Land-class mode with the texture previews on, at zoom 1: every marked cell in view reads
// the land-class list and converts its texture anew, as the layer does at each redraw.
void BM_Class_Previews(benchmark::State& state) {
  Loaded_Project& p = Project();
  static const bool made = [&p] {
    const std::string tex = p.dir + "/FS/Scenedb/world/Texture";
    std::filesystem::create_directories(tex);
    std::filesystem::create_directories(p.dir + "/Resource");
    std::ofstream list(p.dir + "/Resource/LC.txt", std::ios::binary);
    QImage img(256, 256, QImage::Format_RGB888);
    for (int k = 0; k < 250; ++k) {
      char line[32], name[32];
      std::snprintf(line, sizeof line, "%3d %03d class\r\n", k, k);
      list << line;
      std::snprintf(name, sizeof name, "/%03db2su1.bmp", k);
      img.fill(qRgb(k, 255 - k, 90));
      img.save(QString::fromStdString(tex + name), "BMP");
    }
    return true;
  }();
  benchmark::DoNotOptimize(made);
  vx::St.Fs_Dir = p.dir + "/FS/";
  vx::St.Show_Textures = 1;
  Mode_Set(LC);
  vx::St.Zoom = 1;
  vx::St.Scroll_X = 0;
  vx::St.Scroll_Y = 0;
  for (auto _ : state) {
    p.frm->Map_Redraw();
    benchmark::DoNotOptimize(p.frm->Pic->Image().constBits());
  }
  vx::St.Show_Textures = 0;
}

BENCHMARK(BM_Class_Previews)->Unit(benchmark::kMillisecond);

}  // namespace
