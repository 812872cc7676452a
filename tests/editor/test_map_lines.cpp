// Thin dark lines of a scanned map below zoom 1: a user traces over them, so every line must
// show without a gap at every zoom and scroll position, from the tiles' reduced copies and
// through the last stretch onto the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "map/redraw.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/progress.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

constexpr int32_t Tile = 1000;
constexpr int32_t Pic_W = 800, Pic_H = 600;
// 8 bits: the line and the ground are two colours of a table in no order of darkness.
constexpr uint8_t Ink_Index = 3, Paper_Index = 250;

enum class Lines { Across, Down, Diagonal };

struct Line_Map {
  Lines kind;
  int32_t w, h;
  std::vector<int32_t> at;  // the row (Across), column (Down) or x - y (Diagonal) of each line
};

// 32 lines 160 pixels apart, one at every phase of 32 (the blocks of the copy that zoom
// 1/32 is drawn from, and of every larger copy); diagonals 200 apart.
Line_Map Map_Of(Lines kind) {
  Line_Map m{kind, 0, 0, {}};
  if (kind == Lines::Diagonal) {
    m.w = 2400, m.h = 1600;
    for (int32_t k = 0; k < 19; ++k) m.at.push_back(-1400 + 200 * k + k % 7);
    return m;
  }
  for (int32_t k = 0; k < 32; ++k) m.at.push_back(160 * k + 40 + k);
  m.w = kind == Lines::Across ? 1200 : 5200;
  m.h = kind == Lines::Across ? 5200 : 1200;
  return m;
}

bool On_Line(const Line_Map& m, int32_t x, int32_t y) {
  for (int32_t a : m.at)
    if ((m.kind == Lines::Across && y == a) || (m.kind == Lines::Down && x == a) ||
        (m.kind == Lines::Diagonal && x - y == a))
      return true;
  return false;
}

void Write_Map(const std::string& path, const Line_Map& m, unsigned bits) {
  const uint32_t stride = (m.w * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0, off = 54 + table;
  std::vector<uint8_t> head(off, 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B', head[1] = 'M';
  put(2, off + stride * m.h, 4);
  put(10, off, 4);
  put(14, 40, 4);
  put(18, m.w, 4);
  put(22, m.h, 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, stride * m.h, 4);
  for (uint32_t i = 0; i < table / 4; ++i) put(54 + 4 * i, (i * 37 % 256) | (i * 91 % 256) << 8 | (i * 13 % 256) << 16, 4);
  if (bits == 8) {
    put(54 + 4 * Ink_Index, 0x000000, 4);
    put(54 + 4 * Paper_Index, 0xFFFFFF, 4);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> row(stride, 0);
  for (int32_t k = 0; k < m.h; ++k) {
    const int32_t y = m.h - 1 - k;  // bottom-up
    for (int32_t x = 0; x < m.w; ++x) {
      const bool ink = On_Line(m, x, y);
      if (bits == 8)
        row[x] = ink ? Ink_Index : Paper_Index;
      else
        for (int b = 0; b < 3; ++b) row[3 * x + b] = ink ? 0 : 255;
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

bool Dark(QRgb c) { return qRed(c) < 64 && qGreen(c) < 64 && qBlue(c) < 64; }

class Map_Lines : public ::testing::TestWithParam<std::tuple<Lines, unsigned>> {
 protected:
  void SetUp() override {
    St = State{};
    St.App_Dir = app.Path();
    St.Tile_Size = Tile;
    map = Map_Of(std::get<0>(GetParam()));
    const std::string path = app.File("lines.bmp");
    Write_Map(path, map, std::get<1>(GetParam()));
    int16_t err = 1;
    Map_Bmp_Import(Main_Progress(), path, err);
    ASSERT_EQ(err, 0);
    St.Map_Width = map.w;
    St.Map_Height = map.h;
    St.Tiles_Across = static_cast<int16_t>((map.w + Tile - 1) / Tile);
    St.Tiles_Down = static_cast<int16_t>((map.h + Tile - 1) / Tile);
    St.Tile_Count = static_cast<int16_t>(St.Tiles_Across * St.Tiles_Down);
    frm = std::make_unique<Frm>();
    frm->Pic->resize(Pic_W, Pic_H);
    frm->Map_Tiles_Load();
    St.Show_Map_Bmp = 1;
    St.View_Centre_X = Pic_W / 2.0;
    St.View_Centre_Y = Pic_H / 2.0;
  }
  void TearDown() override {
    frm.reset();
    Tiles_Cut_Delete();
  }

  // The picture at `zoom` with map point (left, top) at its top-left corner.
  const QImage& Draw(double zoom, double left, double top) {
    St.Zoom = zoom;
    St.Scroll_X = map.w / 2.0 - St.View_Centre_X / zoom - left;
    St.Scroll_Y = map.h / 2.0 - St.View_Centre_Y / zoom - top;
    frm->Map_Redraw();
    return frm->Pic->Image();
  }

  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  Line_Map map;
  std::unique_ptr<Frm> frm;
};

// Where a map pixel's centre lands on the picture, one axis at a time: inside the piece of
// the tile copy that holds it (each piece's size is rounded by itself, so the pieces and
// not the zoom alone place it). NAN when no piece holds it.
double Screen_Of(const std::vector<Tile_Piece>& pieces, bool across, int32_t at) {
  for (const Tile_Piece& p : pieces) {
    const int32_t origin = across ? p.K % St.Tiles_Across * Tile + p.Src_X : p.K / St.Tiles_Across * Tile + p.Src_Y;
    const int32_t len = across ? p.Src_W : p.Src_H;
    if (at < origin || at >= origin + len) continue;
    return across ? p.Dst_X + (at - origin + 0.5) * p.Dst_W / p.Src_W
                  : p.Dst_Y + (at - origin + 0.5) * p.Dst_H / p.Src_H;
  }
  return NAN;
}

TEST_P(Map_Lines, EveryLineShowsWithoutAGapAtEveryZoomAndScrollPosition) {
  const double zooms[] = {0.9, 0.5, 0.35, 0.25, 0.2, 0.1, 1.0 / 16, 1.0 / 32};
  // Eight scroll positions: small offsets of every phase, each also moved across the part of
  // the map that does not fit in the picture, so that lines of every phase come into view.
  const double places[] = {0, 1, 2.5, 3, 7.25, 13, 31, 517};
  const double across[] = {0, 0.9, 0.3, 0.6, 0.15, 0.75, 0.45, 1};
  const double down[] = {1, 0.45, 0.75, 0.15, 0.6, 0.3, 0.9, 0};
  for (double zoom : zooms)
    for (std::size_t i = 0; i < std::size(places); ++i) {
      const double place = places[i];
      const double left = place + across[i] * std::max(0.0, map.w - Pic_W / zoom - place);
      const double top = place + down[i] * std::max(0.0, map.h - Pic_H / zoom - place);
      const QImage& pic = Draw(zoom, left, top);
      const std::vector<Tile_Piece> pieces = Tile_Pieces(Pic_W, Pic_H);
      ASSERT_FALSE(pieces.empty());
      // Every pixel of every line in view must have a dark pixel within `slack` of where it
      // lands (across the line; both ways for the diagonals).
      const int32_t slack = 2;
      int32_t checked = 0, gaps = 0;
      std::ostringstream where;
      auto check = [&](int32_t mx, int32_t my, int32_t a) {
        const double fx = Screen_Of(pieces, true, mx), fy = Screen_Of(pieces, false, my);
        if (std::isnan(fx) || std::isnan(fy)) return;
        const auto x = static_cast<int32_t>(std::floor(fx)), y = static_cast<int32_t>(std::floor(fy));
        if (x < slack || y < slack || x >= Pic_W - slack || y >= Pic_H - slack) return;
        const int32_t sx = map.kind == Lines::Across ? 0 : slack, sy = map.kind == Lines::Down ? 0 : slack;
        bool seen = false;
        for (int32_t v = y - sy; v <= y + sy && !seen; ++v)
          for (int32_t u = x - sx; u <= x + sx && !seen; ++u) seen = Dark(pic.pixel(u, v));
        ++checked;
        if (!seen && ++gaps <= 3) where << " line " << a << " at map " << mx << "," << my << ";";
      };
      for (int32_t a : map.at) {
        if (map.kind == Lines::Across)
          for (int32_t mx = 0; mx < map.w; ++mx) check(mx, a, a);
        else if (map.kind == Lines::Down)
          for (int32_t my = 0; my < map.h; ++my) check(a, my, a);
        else
          for (int32_t mx = std::max(a, 0); mx < map.w && mx - a < map.h; ++mx) check(mx, mx - a, a);
      }
      EXPECT_GT(checked, 0) << "zoom " << zoom << " place " << place;
      EXPECT_EQ(gaps, 0) << "zoom " << zoom << " place " << place << ":" << where.str();
      // The lines stay thin: most of the map's part of the picture is the light ground.
      const Tile_Piece& last = pieces.back();
      int32_t dark = 0, pixels = 0;
      for (int32_t y = std::max(pieces.front().Dst_Y, 0); y < std::min(last.Dst_Y + last.Dst_H, Pic_H); ++y)
        for (int32_t x = std::max(pieces.front().Dst_X, 0); x < std::min(last.Dst_X + last.Dst_W, Pic_W); ++x) {
          dark += Dark(pic.pixel(x, y));
          ++pixels;
        }
      EXPECT_LT(dark * 2, pixels) << "zoom " << zoom << " place " << place;
    }
}

std::string Name(const ::testing::TestParamInfo<std::tuple<Lines, unsigned>>& info) {
  const char* kinds[] = {"Across", "Down", "Diagonal"};
  return std::string(kinds[static_cast<int>(std::get<0>(info.param))]) + "_" + std::to_string(std::get<1>(info.param)) +
         "_Bit";
}

INSTANTIATE_TEST_SUITE_P(Lines_And_Depths, Map_Lines,
                         ::testing::Combine(::testing::Values(Lines::Across, Lines::Down, Lines::Diagonal),
                                            ::testing::Values(24u, 8u)),
                         Name);

}  // namespace
}  // namespace vx
