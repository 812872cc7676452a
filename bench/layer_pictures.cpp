// Draws the map layers of the benchmark scene and of the demo project in every editing mode
// at zoom 1, at reduced zooms and scrolled, and writes each picture, so that two builds can be
// compared pixel by pixel; then compares two such sets. bench/compare_layers.sh builds this
// program from the base revision and from the work tree and runs both.
//
//   layer_pictures write DIR DEMO_DIR   the pictures of this build into DIR
//   layer_pictures compare OLD NEW      lists the pixels that differ; exit status 1 if any
//
// The benchmark scene is drawn without the map bitmap (the layers alone), with the re-mesh
// levels 0, 2 and 4 and with and without the class texture previews, and once more with the
// picture left in XOR mode before the redraw; the demo project with and without its map.
// The scene adds awkward objects: one-point objects, a line of two points on one pixel,
// lines far beyond the view, a chain that comes back on itself, the map's diagonals. Then the
// realistic region is drawn the same way.
// This program uses nothing that the base revision lacks.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/grid.h"
#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"
#include "tests/support/realistic_scene.h"

namespace {

using vx::St;

class Print_Ui final : public vx::Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int, const std::string& title) override {
    std::fprintf(stderr, "message: %s: %s\n", title.c_str(), prompt.c_str());
    return 1;
  }
  bool File_Dialog(vx::File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
};

constexpr int32_t Map_Side = 20000;
constexpr double Cell_Px = 100;
constexpr int32_t Cells = static_cast<int32_t>(Map_Side / Cell_Px);
constexpr double North = 45.0, West = 5.625;

vx::T_Cell_Key Key_Of_Cell(int32_t c, int32_t r) {
  int16_t row8 = 0, row13 = 0, col8 = 0, col13 = 0;
  vx::LatLon_To_LOD8_LOD13(North - (r + 0.5) * vx::Lod13_Height, West + (c + 0.5) * vx::Lod13_Width, row8, row13,
                           col8, col13);
  return {col8, row8, col13, row13};
}

void Point_Chain_Append(int32_t obj, double x, double y) {
  const int32_t p = vx::Point_Add();
  vx::T_Object& o = St.Objects[obj];
  St.Points[p].X = x;
  St.Points[p].Y = y;
  St.Points[p].Prev = o.Point_Count > 0 ? o.Last_Point : 0;
  if (o.Point_Count > 0)
    St.Points[o.Last_Point].Next = p;
  else
    o.First_Point = p;
  o.Last_Point = p;
  ++o.Point_Count;
}

void Bench_Scene_Fill() {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> pos(0, Map_Side);
  std::uniform_real_distribution<double> step(-40, 40);
  std::uniform_int_distribution<int32_t> cell(0, Cells - 1);

  St.Grid_North_Lat = North;
  St.Grid_West_Lon = West;
  St.Grid_South_Lat = North - Cells * vx::Lod13_Height;
  St.Grid_East_Lon = West + Cells * vx::Lod13_Width;
  St.Grid_West_X = 0;
  St.Grid_North_Y = 0;
  St.Grid_East_X = Map_Side;
  St.Grid_South_Y = Map_Side;
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = Map_Side;
  St.Cal_SE_Y = Map_Side;
  St.Cal_NW_Lat = St.Grid_North_Lat;
  St.Cal_NW_Lon = St.Grid_West_Lon;
  St.Cal_SE_Lat = St.Grid_South_Lat;
  St.Cal_SE_Lon = St.Grid_East_Lon;
  St.Map_Width = Map_Side;
  St.Map_Height = Map_Side;
  St.Tile_Size = 2000;
  St.Tiles_Across = 10;
  St.Tiles_Down = 10;
  St.Tile_Count = 100;

  vx::Project_Arrays_Reset();
  for (int32_t o = 0; o < 5000; ++o) {
    const int32_t i = vx::Object_Add();
    St.Objects[i].Attr.Surf_Shore = static_cast<int16_t>(o % 4);
    St.Objects[i].Attr.Attrib = static_cast<int16_t>(o % 3);
    St.Objects[i].Attr.Lwm_Vtp2 = static_cast<int16_t>(o % 5 == 0 ? 2 : 0);
    St.Objects[i].Attr.Linked_Image = static_cast<int16_t>(o % 7 == 0 ? 1 : 0);
    double x = pos(rng), y = pos(rng);
    for (int32_t k = 0; k < 40; ++k) {
      Point_Chain_Append(i, x, y);
      x += step(rng);
      y += step(rng);
    }
  }
  // Awkward objects: one point, two points on one pixel, long lines across and far beyond
  // the view, a chain that comes back on itself.
  auto make = [](std::vector<std::pair<double, double>> v, int16_t shore) {
    const int32_t i = vx::Object_Add();
    St.Objects[i].Attr.Surf_Shore = shore;
    for (auto [x, y] : v) Point_Chain_Append(i, x, y);
  };
  make({{10000, 10000}}, 0);
  make({{5000, 5000}}, 2);
  make({{12000.2, 12000.1}, {12000.3, 12000.2}}, 2);
  make({{-1e7, 10000}, {3e7, 10500}, {10000, -5e6}, {10001, 4e6}}, 1);
  make({{9000, 9000}, {9010, 9000}, {9000, 9000}, {9010, 9000}, {9000, 9000}}, 3);
  make({{0, 0}, {20000, 20000}, {0, 20000}, {20000, 0}}, 2);
  make({{-5, -5}, {3, 2}, {-2, 7}, {19999, 19999}, {20004, 20003}}, 0);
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
    St.Lod8_Cells[St.Lod8_Cell_Count].Attrib = static_cast<uint8_t>(k % 3);
    St.Excl_Areas[vx::Excl_Area_Add()] = vx::New_Excl_Area(Key_Of_Cell(cell(rng), cell(rng)));
  }
  for (int32_t k = 0; k < 20000; ++k) {
    St.LC_Cells[vx::LC_Cell_Add()] = {Key_Of_Cell(cell(rng), cell(rng)), static_cast<uint8_t>(k % 256)};
    St.WC_Cells[vx::WC_Cell_Add()] = {Key_Of_Cell(cell(rng), cell(rng)), static_cast<uint8_t>(k % 250)};
  }
  for (int32_t k = 0; k < 200; ++k) {
    const int32_t i = vx::Image_Add();
    const double x = pos(rng), y = pos(rng);
    St.Images[i].In_Use = k % 17 == 3 ? 0 : 1;
    St.Images[i].Image_Id = static_cast<int16_t>(k + 1);
    St.Images[i].Bmp_Width = 1024;
    St.Images[i].Bmp_Height = 1024;
    St.Images[i].X1 = x;
    St.Images[i].Y1 = y;
    St.Images[i].X2 = x + 1023;
    St.Images[i].Y2 = y + 1023;
  }
  St.Image_Selected = 1;
  St.Sel_Image = 1;
  St.Link_Object_Selected = 1;
  St.Link_Object = 6;
  for (int32_t k = 0; k < 5000; ++k)
    St.Alt_Points[vx::Alt_Point_Add()] = {static_cast<uint8_t>(k % 13 == 0 ? 0 : 1), pos(rng), pos(rng), 100.0f};
}

void Mode_Set(int mode) {
  St.Mode_Objects = mode == 0;
  St.Mode_Lod_Areas = mode == 1;
  St.Mode_Lod8_Cells = mode == 2;
  St.Mode_Excl = mode == 3;
  St.Mode_LC = mode == 4;
  St.Mode_WC = mode == 5;
  St.Mode_Images = mode == 6;
  St.Mode_Alt_Points = mode == 7;
}

struct View {
  std::string name;
  double zoom;
  double sx, sy;  // scroll in picture pixels
};

void Render_All(vx::Frm& frm, const std::string& out, const std::string& scene, const std::vector<View>& views,
                bool with_xor) {
  for (int mode = 0; mode < 8; ++mode) {
    for (const View& v : views) {
      for (int variant = 0; variant < (with_xor ? 2 : 1); ++variant) {
        Mode_Set(mode);
        St.Zoom = v.zoom;
        St.Scroll_X = v.sx / v.zoom;
        St.Scroll_Y = v.sy / v.zoom;
        // A picture left in XOR mode by some earlier drawing: the first wide chain is drawn in it.
        if (variant == 1) frm.Pic->Set_Draw_Mode(vx::Draw_Mode_Xor_Pen);
        frm.Map_Redraw();
        frm.Pic->Set_Draw_Mode(vx::Draw_Mode_Copy_Pen);
        const std::string name = out + "/" + scene + "_m" + std::to_string(mode) + "_" + v.name +
                                 (variant ? "_xor" : "") + ".png";
        frm.Pic->Image().save(QString::fromStdString(name), "PNG");
      }
    }
  }
}

int Pictures_Write(const std::string& out, const std::string& demo_src) {
  std::filesystem::create_directories(out);
  const std::string dir = (std::filesystem::temp_directory_path() / "vx_layer_pictures").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/Temp");
  std::filesystem::create_directories(dir + "/Resource");
  St = vx::State{};
  vx::Set_App_Dir(dir);
  St.App_Dir = dir;

  // Class texture previews for the land-class cells.
  {
    const std::string tex = dir + "/FS/Scenedb/world/Texture";
    std::filesystem::create_directories(tex);
    std::ofstream list(dir + "/Resource/LC.txt", std::ios::binary);
    QImage img(256, 256, QImage::Format_RGB888);
    for (int k = 0; k < 250; k += 3) {
      char line[32], name[32];
      std::snprintf(line, sizeof line, "%3d %03d class\r\n", k, k);
      list << line;
      std::snprintf(name, sizeof name, "/%03db2su1.bmp", k);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) img.setPixel(x, y, qRgb(k, (x * 7 + y) & 255, (y * 3) & 255));
      img.save(QString::fromStdString(tex + name), "BMP");
      std::snprintf(name, sizeof name, "/%03db2wa1.bmp", k);
      img.save(QString::fromStdString(tex + name), "BMP");
    }
  }

  Bench_Scene_Fill();
  auto frm = std::make_unique<vx::Frm>();
  frm->resize(1700, 1100);
  frm->show();
  frm->Pic->setGeometry(0, 30, 1600, 1000);
  frm->Pic->setVisible(true);
  frm->HScroll->setRange(0, 32000);
  frm->VScroll->setRange(0, 32000);
  QImage tex(1024, 1024, QImage::Format_BGR888);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) tex.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
  frm->WPicIma.assign(200, tex);
  St.Zoom = 1;
  frm->View_Reset();
  St.Show_Map_Bmp = 0;
  St.Show_Grid = 1;
  St.Grid_Colour = 0xC0C0C0;
  St.Mesh_Lod = 2;
  St.Map_Displayed = 1;
  const double whole = 1000.0 / Map_Side;
  std::vector<View> views = {
      {"z1", 1, 0, 0},          {"z1_s1", 1, 333, -217},   {"z1_s2", 1, -9400, 9700}, {"z115", 1.15, 13, 7},
      {"z2", 2, 0, 0},          {"z23", 23, 5, 3},         {"z05", 0.5, 0, 0},        {"z025", 0.25, 11, -3},
      {"z01", 0.1, 0, 0},       {"zwhole", whole, 0, 0},   {"zwhole_up", whole * 1.001, 0, 0},
      {"zwhole_s", whole, 10, 10}, {"z003", 0.03, 0, 0}, {"z001", 0.01, 0, 0},
  };
  for (int lod : {2, 0, 4}) {
    St.Mesh_Lod = static_cast<int16_t>(lod);
    for (int textures : {0, 1}) {
      St.Show_Textures = static_cast<int16_t>(textures);
      St.Fs_Dir = textures ? dir + "/FS/" : "";
      std::vector<View> vs = views;
      if (lod != 2 || textures) vs = {views[0], views[1], views[8], views[9]};
      Render_All(*frm, out, "bench_l" + std::to_string(lod) + "_t" + std::to_string(textures), vs, lod == 2 && !textures);
    }
  }
  St.Mesh_Lod = 2;
  St.Show_Textures = 0;

  // The realistic region (about 6 M vertices, tests/support/realistic_scene.h): at the zoom
  // that shows the whole map, at zoom 1 and between, scrolled, and in XOR mode.
  const vx::scene::Scene region = vx::scene::Scene_Make({});
  St.Show_Map_Bmp = 0;
  St.Object_Selected = 1;
  St.Sel_Object = 3;
  St.Link_Object = region.vtp1_polys.empty() ? 0 : region.vtp1_polys.front();
  const std::vector<View> region_views = {
      {"zwhole", whole, 0, 0},      {"zwhole_up", whole * 1.001, 0, 0}, {"zwhole_s", whole, 10, 10},
      {"z1", 1, 0, 0},              {"z1_s", 1, 333, -217},             {"z1_far", 1, -9400, 9700},
      {"z025", 0.25, 11, -3},       {"z23", 23, 5, 3},                  {"z001", 0.01, 0, 0},
  };
  Render_All(*frm, out, "region", region_views, true);
  frm.reset();

  // The demo project, opened as the program opens it, with and without its map.
  St = vx::State{};
  vx::Set_App_Dir(dir);
  St.App_Dir = dir;
  std::filesystem::create_directories(dir + "/demo");
  for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
    std::filesystem::copy_file(demo_src + "/" + f, dir + "/demo/" + f, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(dir + "/demo");
  frm = std::make_unique<vx::Frm>();
  frm->resize(1700, 1100);
  frm->show();
  frm->Pic->setGeometry(0, 30, 1600, 1000);
  frm->Pic->setVisible(true);
  frm->HScroll->setRange(0, 32000);
  frm->VScroll->setRange(0, 32000);
  St.Zoom = 1;
  St.Show_Grid = 1;
  St.Grid_Colour = 0xC0C0C0;
  St.Mesh_Lod = 2;
  St.Tile_Size = 2000;
  frm->Project_Open(dir + "/demo/Demo.LWM");
  if (St.Project_Is_Open != 1) {
    std::fprintf(stderr, "the demo did not open\n");
    return 1;
  }
  std::fprintf(stderr, "demo: %d objects, %d LOD areas, %d images, %d alt points, %d LC, %d WC\n", St.Object_Count,
               St.Lod_Area_Count, St.Image_Count, St.Alt_Point_Count, St.LC_Cell_Count, St.WC_Cell_Count);
  std::vector<View> demo_views = {{"z1", 1, 0, 0},     {"z1_s", 1, 250, -120}, {"z2", 2, 0, 0}, {"z5", 5, 40, 20},
                                  {"z05", 0.5, 0, 0}, {"z0476", 0.476, 0, 0}, {"z025", 0.25, 0, 0},
                                  {"z01", 0.1, 0, 0}, {"z003", 0.03, 0, 0}};
  for (int bmp : {0, 1}) {
    St.Show_Map_Bmp = static_cast<int16_t>(bmp);
    Render_All(*frm, out, "demo_b" + std::to_string(bmp), demo_views, bmp == 0);
  }
  frm.reset();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}

int Pictures_Compare(const std::string& a, const std::string& b) {
  const QStringList files = QDir(QString::fromStdString(a)).entryList({"*.png"}, QDir::Files, QDir::Name);
  int differ = 0, missing = 0;
  for (const QString& f : files) {
    const QImage ia(QString::fromStdString(a) + "/" + f), ib(QString::fromStdString(b) + "/" + f);
    if (ib.isNull()) {
      std::printf("%s: missing in B\n", qPrintable(f));
      ++missing;
      continue;
    }
    if (ia.size() != ib.size()) {
      std::printf("%s: sizes differ\n", qPrintable(f));
      ++differ;
      continue;
    }
    long n = 0;
    for (int y = 0; y < ia.height(); ++y)
      for (int x = 0; x < ia.width(); ++x) {
        const QRgb pa = ia.pixel(x, y), pb = ib.pixel(x, y);
        if (pa == pb) continue;
        if (n < 20)
          std::printf("%s: (%d, %d) %06x -> %06x\n", qPrintable(f), x, y, pa & 0xFFFFFF, pb & 0xFFFFFF);
        ++n;
      }
    if (n) {
      std::printf("%s: %ld pixels differ\n", qPrintable(f), n);
      ++differ;
    }
  }
  std::printf("%lld pictures compared, %d differ, %d missing\n", static_cast<long long>(files.size()), differ, missing);
  return differ || missing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Print_Ui ui;
  vx::Set_Ui(&ui);
  if (argc == 4 && std::string(argv[1]) == "write") return Pictures_Write(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "compare") return Pictures_Compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: layer_pictures write DIR DEMO_DIR | compare OLD NEW\n");
  return 2;
}
