// The map editor's per-event costs on a large project, in a 1600 x 1000 picture of a
// 20000 x 20000 map shown whole: a double-click that picks among 5000 objects of 500000
// points, a mouse move in altitude-point mode with 50000 points and the read-out, and the
// check of 1000 polygons bound to 200 placed textures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <random>

#include "bench/bench_support.h"
#include "core/grid.h"
#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_images.h"
#include "platform/qt/picture_box.h"

namespace {

using vx::St;

constexpr int32_t Map_Side = 20000;

void Calibrate() {
  vx::bench::Square_Grid_Calibrate(45.0, 5.625, 200, Map_Side);
  St.Map_Width = Map_Side;
  St.Map_Height = Map_Side;
}

// objects x points_each chained vertices in random walks; every object a VTP1 polygon bound
// to texture (k % textures) + 1, its vertices inside that texture's rectangle.
void Objects_Fill(int32_t objects, int32_t points_each, int32_t textures) {
  std::mt19937 rng(15);
  std::uniform_real_distribution<double> pos(0, Map_Side - 1024);
  std::uniform_real_distribution<double> in(0, 1023);
  for (int32_t k = 0; k < textures; ++k) {
    const int32_t i = vx::Image_Add();
    St.Images[i].In_Use = 1;
    St.Images[i].X1 = pos(rng);
    St.Images[i].Y1 = pos(rng);
    St.Images[i].X2 = St.Images[i].X1 + 1023;
    St.Images[i].Y2 = St.Images[i].Y1 + 1023;
  }
  for (int32_t o = 0; o < objects; ++o) {
    const int32_t i = vx::Object_Add();
    const int32_t im = textures > 0 ? o % textures + 1 : 0;
    if (im != 0) {
      St.Objects[i].Attr.Lwm_Vtp2 = 2;
      St.Objects[i].Attr.Vtp1_Spec_Nor = 0;
      St.Objects[i].Attr.Linked_Image = St.Images[im].Image_Id;
    }
    const double x0 = im ? St.Images[im].X1 : pos(rng), y0 = im ? St.Images[im].Y1 : pos(rng);
    for (int32_t k = 0; k < points_each; ++k) vx::bench::Point_Chain_Append(i, x0 + in(rng), y0 + in(rng));
  }
}

struct Window {
  Window() {
    vx::bench::Offscreen_App();
    St = vx::State{};
    Calibrate();
    vx::Project_Arrays_Reset();
    frm = std::make_unique<vx::Frm>();
    frm->resize(1700, 1100);
    frm->show();
    frm->Pic->setGeometry(0, 30, 1600, 1000);
    St.Zoom = 1000.0 / Map_Side;
    St.View_Centre_X = 800;
    St.View_Centre_Y = 500;
    St.Map_Displayed = 1;
  }
  std::unique_ptr<vx::Frm> frm;
};

void BM_Select_Double_Click(benchmark::State& state) {
  Window w;
  Objects_Fill(5000, 100, 0);
  St.Mode_Objects = 1;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> at(0, 1000);
  for (auto _ : state) {
    St.Tool_Select_Object = 1;
    St.Pick_Pending = 1;
    St.Click_View_X = at(rng);
    St.Click_View_Y = at(rng);
    w.frm->Pic_DblClick();
    benchmark::DoNotOptimize(St.Sel_Object);
  }
}
BENCHMARK(BM_Select_Double_Click)->Unit(benchmark::kMillisecond);

void BM_Mouse_Move_Alt_Points(benchmark::State& state) {
  Window w;
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> pos(0, Map_Side);
  for (int32_t k = 0; k < 50000; ++k) St.Alt_Points[vx::Alt_Point_Add()] = {1, pos(rng), pos(rng), 100.0f};
  St.Mode_Alt_Points = 1;
  std::uniform_real_distribution<double> at(0, 1000);
  for (auto _ : state) {
    w.frm->Pic_MouseMove(0, 0, at(rng), at(rng));
    benchmark::DoNotOptimize(St.Alt_Point_Index);
  }
}
BENCHMARK(BM_Mouse_Move_Alt_Points)->Unit(benchmark::kMicrosecond);

void BM_Linked_Objects_Check(benchmark::State& state) {
  Window w;
  Objects_Fill(1000, 40, 200);
  for (auto _ : state) {
    vx::Linked_Objects_Check();
    benchmark::DoNotOptimize(St.Objects_Outside_Image);
  }
  if (St.Objects_Outside_Image != 0) state.SkipWithError("a bound polygon lies outside its texture");
}
BENCHMARK(BM_Linked_Objects_Check)->Unit(benchmark::kMillisecond);

}  // namespace
