// Draws the map picture of the main window (tiles only, no layer) for a list of zooms and
// scroll positions and writes each picture, so that two builds can be compared pixel by
// pixel; then compares two such sets. bench/compare_redraw.sh builds this program from the
// base revision and from the work tree and runs both.
//
//   redraw_pictures write DIR          the pictures of this build into DIR
//   redraw_pictures compare OLD NEW    compares; exit status 1 when a pixel differs unexplained
//
// The 24-bit map's pixel (x, y) holds its own coordinates (blue x & 255, green y & 255, red
// x >> 8 | (y >> 8) << 4), so every pixel of a picture tells which map pixel it shows.
// From zoom 1 up the pictures must be the same. Below it each screen pixel is the
// per-channel minimum of the map pixels it stands for (in 8 bits through the reduced
// copies' darkest colours). A 24-bit pixel that differs from the old picture is explained
// when each of its channels lies between the least and the greatest value of that channel
// over the map pixels within 2 / zoom + 2 of the map pixel the old one showed: the picture
// comes from where it should, darker only where the neighbourhood is. The 8-bit pictures
// below zoom 1 are counted, not checked. This program uses nothing that the base revision
// lacks.
#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"

namespace {

constexpr int32_t Map_W = 4095, Map_H = 3100;  // 3 x 2 tiles, the last column 95 wide
constexpr int32_t Tile = 2000;
constexpr int32_t Pic_W = 1200, Pic_H = 800;
constexpr int32_t Levels = 8;          // the reduced copies of a 2000-pixel tile
constexpr uint32_t Back = 0xFFF00000;  // red 0xF0: y >> 8 would be 15, beyond the map
constexpr int32_t Back_Bgr = 0x0000F0;

uint32_t Code_24(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(((x >> 8) | ((y >> 8) << 4)) << 16) |
         static_cast<uint32_t>((y & 255) << 8) | static_cast<uint32_t>(x & 255);
}
void Decode_24(uint32_t c, int32_t& x, int32_t& y) {
  const int32_t r = (c >> 16) & 255;
  x = (r & 15) << 8 | (c & 255);
  y = (r >> 4) << 8 | ((c >> 8) & 255);
}
uint8_t Index_8(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 37 + y * 101 + ((x * y) >> 3)); }
uint32_t Palette_8(uint8_t i) {  // blue i: all 256 differ, none is the back colour
  return 0xFF000000u | static_cast<uint32_t>((255 - i) << 16) | static_cast<uint32_t>(((i * 53 + 17) & 255) << 8) | i;
}

void Write_Map(const std::string& path, unsigned bits) {
  const uint32_t stride = (Map_W * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0, off = 54 + table;
  std::vector<uint8_t> head(off, 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B', head[1] = 'M';
  put(2, off + stride * Map_H, 4);
  put(10, off, 4);
  put(14, 40, 4);
  put(18, Map_W, 4);
  put(22, Map_H, 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, stride * Map_H, 4);
  for (uint32_t i = 0; i < table / 4; ++i) put(54 + 4 * i, Palette_8(static_cast<uint8_t>(i)) & 0xFFFFFFu, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> row(stride, 0);
  for (int32_t k = 0; k < Map_H; ++k) {
    const int32_t y = Map_H - 1 - k;  // bottom row first
    for (int32_t x = 0; x < Map_W; ++x) {
      if (bits == 8) {
        row[static_cast<std::size_t>(x)] = Index_8(x, y);
      } else {
        const uint32_t c = Code_24(x, y);
        row[3 * static_cast<std::size_t>(x)] = static_cast<uint8_t>(c);
        row[3 * static_cast<std::size_t>(x) + 1] = static_cast<uint8_t>(c >> 8);
        row[3 * static_cast<std::size_t>(x) + 2] = static_cast<uint8_t>(c >> 16);
      }
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

struct View {
  double Zoom, Scroll_X, Scroll_Y;
};

std::vector<View> Views() {
  std::vector<double> zooms = {1, 2, 23, 1 / 1.15, 0.5, std::pow(1.15, -5), 0.3, std::pow(1.15, -10), 0.1,
                               static_cast<double>(Pic_H) / Map_H, 0.05, 0.01, 0.001};
  const View scrolls[] = {{0, 0, 0}, {0, 123.4, -77.7}, {0, -1500.3, 900.2}, {0, 2047.5, 1549.5}};
  std::vector<View> v;
  for (double z : zooms)
    for (const View& s : scrolls) v.push_back({z, s.Scroll_X, s.Scroll_Y});
  return v;
}

std::string Picture_Name(unsigned bits, std::size_t i) {
  return "b" + std::to_string(bits) + "_v" + std::to_string(i) + ".raw";
}

int Write(const std::string& out_dir) {
  std::filesystem::create_directories(out_dir);
  vx::bench::Offscreen_App();
  std::ofstream list(out_dir + "/views.txt");
  list.precision(17);
  for (unsigned bits : {24u, 8u}) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("vx_redraw_pictures_" + std::to_string(bits))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/Temp");
    vx::St = vx::State{};
    vx::Set_App_Dir(dir);
    vx::St.App_Dir = dir;
    vx::St.Tile_Size = Tile;
    Write_Map(dir + "/map.bmp", bits);
    int16_t err = 1;
    vx::Map_Bmp_Import(vx::Main_Progress(), dir + "/map.bmp", err);
    if (err != 0) {
      std::fprintf(stderr, "the import refused the map\n");
      return 2;
    }
    vx::St.Map_Width = Map_W;
    vx::St.Map_Height = Map_H;
    vx::St.Tiles_Across = (Map_W + Tile - 1) / Tile;
    vx::St.Tiles_Down = (Map_H + Tile - 1) / Tile;
    vx::St.Tile_Count = static_cast<int16_t>(vx::St.Tiles_Across * vx::St.Tiles_Down);
    vx::St.Grid_West_X = -100;
    vx::St.Grid_East_X = Map_W + 100;
    vx::St.Grid_North_Y = -100;
    vx::St.Grid_South_Y = Map_H + 100;
    {
      vx::Frm frm;
      frm.Pic->resize(Pic_W, Pic_H);
      frm.Pic->Set_Back_Color(Back_Bgr);
      frm.HScroll->setRange(0, 32000);
      frm.VScroll->setRange(0, 32000);
      frm.Map_Tiles_Load();
      vx::St.Zoom = 1;
      frm.View_Reset();
      vx::St.Show_Map_Bmp = 1;
      const std::vector<View> views = Views();
      for (std::size_t i = 0; i < views.size(); ++i) {
        vx::St.Zoom = views[i].Zoom;
        vx::St.Scroll_X = views[i].Scroll_X;
        vx::St.Scroll_Y = views[i].Scroll_Y;
        frm.Map_Redraw();
        const QImage img = frm.Pic->Image().convertToFormat(QImage::Format_RGB32);
        std::ofstream f(out_dir + "/" + Picture_Name(bits, i), std::ios::binary);
        for (int y = 0; y < img.height(); ++y)
          f.write(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4);
        if (bits == 24) list << i << ' ' << views[i].Zoom << ' ' << views[i].Scroll_X << ' ' << views[i].Scroll_Y << '\n';
      }
      frm.Map_Tiles_Delete();
    }
    std::filesystem::remove_all(dir);
  }
  return 0;
}

std::vector<uint32_t> Read_Picture(const std::string& path) {
  std::vector<uint32_t> px(static_cast<std::size_t>(Pic_W) * Pic_H, 0);
  std::ifstream f(path, std::ios::binary);
  f.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size() * 4));
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return px;
}

int32_t Level_Of(double zoom) {
  int32_t l = 0;
  while (l < Levels && zoom * std::pow(2.0, l + 1) <= 1.0) ++l;
  return l;
}

// The least and greatest value of each channel of Code_24 over the map pixels of
// [x0, x1] x [y0, y1] (a channel is blue x & 255, green y & 255, red (x >> 8) + 16 (y >> 8)).
void Code_Bounds(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t lo[3], int32_t hi[3]) {
  auto low_byte = [](int32_t a, int32_t b, int32_t& l, int32_t& h) {
    if ((a >> 8) != (b >> 8)) {
      l = 0, h = 255;
    } else {
      l = a & 255, h = b & 255;
    }
  };
  low_byte(x0, x1, lo[0], hi[0]);
  low_byte(y0, y1, lo[1], hi[1]);
  lo[2] = (x0 >> 8) | (y0 >> 8) << 4;
  hi[2] = (x1 >> 8) | (y1 >> 8) << 4;
}

int Compare(const std::string& old_dir, const std::string& new_dir) {
  std::ifstream list(new_dir + "/views.txt");
  std::string line;
  int bad = 0;
  long total_diff_24 = 0, total_diff_8 = 0;
  std::printf("%4s %12s %9s %9s %5s %10s %10s %10s\n", "view", "zoom", "scroll_x", "scroll_y", "copy", "diff_24",
              "diff_8", "unexplained");
  while (std::getline(list, line)) {
    std::istringstream in(line);
    std::size_t i = 0;
    double zoom = 0, sx = 0, sy = 0;
    in >> i >> zoom >> sx >> sy;
    const int32_t level = Level_Of(zoom);
    const auto o24 = Read_Picture(old_dir + "/" + Picture_Name(24, i));
    const auto n24 = Read_Picture(new_dir + "/" + Picture_Name(24, i));
    const auto o8 = Read_Picture(old_dir + "/" + Picture_Name(8, i));
    const auto n8 = Read_Picture(new_dir + "/" + Picture_Name(8, i));
    long diff_24 = 0, diff_8 = 0, unexplained = 0;
    const auto reach = static_cast<int32_t>(2 / zoom + 2);
    for (std::size_t p = 0; p < o24.size(); ++p) {
      diff_24 += o24[p] != n24[p];
      diff_8 += o8[p] != n8[p];
      if (o24[p] == Back) {
        unexplained += n24[p] != Back || o8[p] != Back || n8[p] != Back;
        continue;
      }
      int32_t x = 0, y = 0;
      Decode_24(o24[p], x, y);
      bool ok = o8[p] == Palette_8(Index_8(x, y));
      if (zoom >= 1) {
        ok = ok && n24[p] == o24[p] && n8[p] == o8[p];
      } else if (n24[p] != o24[p]) {
        int32_t lo[3], hi[3];
        Code_Bounds(std::max(x - reach, 0), std::min(x + reach, Map_W - 1), std::max(y - reach, 0),
                    std::min(y + reach, Map_H - 1), lo, hi);
        const int32_t got[3] = {static_cast<int32_t>(n24[p] & 255), static_cast<int32_t>((n24[p] >> 8) & 255),
                                static_cast<int32_t>((n24[p] >> 16) & 255)};
        for (int c = 0; c < 3; ++c) ok = ok && lo[c] <= got[c] && got[c] <= hi[c];
      }
      unexplained += !ok;
    }
    if (unexplained != 0) bad = 1;
    total_diff_24 += diff_24;
    total_diff_8 += diff_8;
    std::printf("%4zu %12.6g %9.1f %9.1f %5d %10ld %10ld %10ld\n", i, zoom, sx, sy, level, diff_24, diff_8,
                unexplained);
  }
  std::printf("pixels differing in all: %ld (24-bit), %ld (8-bit); %s\n", total_diff_24, total_diff_8,
              bad ? "SOME UNEXPLAINED (from zoom 1 up: any difference)"
                  : "none from zoom 1 up; below it, each 24-bit one the darkest of its neighbourhood");
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "write" && argc == 3) return Write(argv[2]);
  if (cmd == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s write DIR | compare OLD_DIR NEW_DIR\n", argv[0]);
  return 2;
}
