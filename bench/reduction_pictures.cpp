// The reduced pictures of the synthetic scan (tests/support/scan_map.h) for a user to look
// at, with their figures.
//
//   reduction_pictures pictures DIR         for 24 and 8 bits and zooms 0.5, 0.25 and 0.1:
//       DIR/scan_<bits>_<zoom>.png holds, side by side, the per-channel minimum of each
//       screen pixel's map pixels (the rule before), the picture this build draws, and the
//       box average; the figures are printed
//   reduction_pictures map FILE SIDE BITS   writes a scan-like map of SIDE x SIDE pixels
//       (the import benchmark's input)
//
// It uses nothing a tree without the rule lacks: built in the base revision, its middle
// panels and figures are the old rule's.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "map/redraw.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "tests/support/scan_figures.h"
#include "tests/support/scan_map.h"

namespace {

using namespace vx;

// The map's side, the tile side and the drawn picture's side: 2000 / 1000 gives 2 x 2 tiles, the 4
// set in Tile_Count below.
constexpr int32_t Side = 2000, Tile = 1000, Pic_Side = 1000;

// For each bit depth, a fresh state is built in its own temporary folder and the map imported;
// then, for each zoom, the frame redraws, the figures are printed and the three panels saved.
// Returns 1 as soon as an import refuses its map.
int Pictures(const std::string& out_dir) {
  bench::Offscreen_App();
  std::filesystem::create_directories(out_dir);
  const test::Scan_Map scan = test::Scan_Map_Make(Side, Side);
  std::printf("PSNR against the box average (dB); grey levels below it; tint: mean grey level\n");
  std::printf("bits zoom   ground: rule nearest   whole: rule nearest minimum   darker: rule minimum   tint: rule box   line pixels %\n");
  for (unsigned bits : {24u, 8u}) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("vx_reduction_" + std::to_string(bits))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/Temp");
    // The global state is reset so that nothing from the 24-bit run carries into the 8-bit one.
    St = State{};
    Set_App_Dir(dir);
    St.App_Dir = dir;
    St.Tile_Size = Tile;
    const std::string map = dir + "/scan.bmp";
    test::Scan_Map_Write(map, scan, bits);
    // Starts non-zero; the run goes on only if the import leaves it at 0.
    int16_t err = 1;
    Map_Bmp_Import(Main_Progress(), map, err);
    if (err != 0) {
      std::fprintf(stderr, "the import refused the map\n");
      return 1;
    }
    // Map size and tile grid set by hand: 2000 / 1000 gives 2 tiles across and 2 down.
    St.Map_Width = St.Map_Height = Side;
    St.Tiles_Across = St.Tiles_Down = Side / Tile;
    St.Tile_Count = 4;
    std::vector<uint32_t> colours = scan.Px;
    // At 8 bits the reference colours are the palette entries of each pixel's index, so the
    // figures measure against what the 8-bit file holds rather than the 24-bit source.
    if (bits == 8) {
      const auto table = test::Scan_Table(scan);
      const std::vector<uint8_t> idx = test::Scan_Indexes(scan, table);
      for (std::size_t i = 0; i < idx.size(); ++i) colours[i] = table[idx[i]];
    }
    {
      // The frame lives in this block, so it is destroyed before Tiles_Cut_Delete runs.
      Frm frm;
      frm.Pic->resize(Pic_Side, Pic_Side);
      frm.Map_Tiles_Load();
      St.Show_Map_Bmp = 1;
      St.View_Centre_X = St.View_Centre_Y = Pic_Side / 2.0;
      for (double zoom : {0.5, 0.25, 0.1}) {
        St.Zoom = zoom;
        // Worked through with the view centre at 500: zoom 0.5 gives 1000 - 1000 = 0, zoom 0.25
        // gives 1000 - 2000 = -1000, and zoom 0.1 gives -4000.
        St.Scroll_X = Side / 2.0 - St.View_Centre_X / zoom;
        St.Scroll_Y = Side / 2.0 - St.View_Centre_Y / zoom;
        frm.Map_Redraw();
        const QImage& pic = frm.Pic->Image();
        const std::vector<Tile_Piece> pieces = Tile_Pieces(Pic_Side, Pic_Side);
        const int32_t level = Tile_Level_Of_Zoom(zoom);
        const test::Scan_Figures f =
            test::Scan_Figures_Of(pic, colours, Side, Side, scan.Line, scan.Tint, pieces, level);
        // The last column is the percentage of the figures' pixels that are not ground.
        std::printf("%-4u %-5g %13.2f %7.2f %12.2f %7.2f %7.2f %14.2f %7.2f %11.2f %5.2f %9.1f\n", bits, zoom, f.Rule_Ground,
                    f.Nearest_Ground, f.Rule_All, f.Nearest_All, f.Minimum_All, f.Darker, f.Minimum_Darker,
                    f.Tint_Rule, f.Tint_Box,
                    100.0 * static_cast<double>(f.Pixels - f.Ground) / static_cast<double>(f.Pixels));
        // The map's part of the picture, and the minimum and the box average of its pixels.
        const int32_t shown = static_cast<int32_t>(Side * zoom + 0.5);
        // shown is the map's rounded size on screen: 2000 x 0.25 + 0.5 gives 500, and zoom 0.1
        // gives 200.
        QImage before(shown, shown, QImage::Format_RGB32), box(shown, shown, QImage::Format_RGB32);
        // Four slots per screen pixel: three channel totals, then the count of map pixels that
        // fell on it.
        std::vector<int64_t> sum(static_cast<std::size_t>(shown) * shown * 4, 0);
        // Starts white, so the first map pixel's channels become the minimum.
        std::vector<uint32_t> low(static_cast<std::size_t>(shown) * shown, 0xFFFFFF);
        std::vector<int32_t> col, row, near_col, near_row;
        // col and row give each map column and row its screen column and row under this level's
        // pieces; near_col and near_row are filled but not read here.
        test::Screen_Spans(pieces, true, Side, Pic_Side, level, col, near_col);
        test::Screen_Spans(pieces, false, Side, Pic_Side, level, row, near_row);
        for (int32_t y = 0; y < Side; ++y) {
          const int32_t fy = row[static_cast<std::size_t>(y)];
          // Map rows and columns that land outside the shown square add nothing.
          if (fy < 0 || fy >= shown) continue;
          for (int32_t x = 0; x < Side; ++x) {
            const int32_t fx = col[static_cast<std::size_t>(x)];
            if (fx < 0 || fx >= shown) continue;
            const std::size_t at = static_cast<std::size_t>(fy) * shown + static_cast<std::size_t>(fx);
            const uint32_t p = colours[static_cast<std::size_t>(y) * Side + x];
            uint32_t m = 0;
            for (int c = 0; c < 3; ++c) {
              // Channel c sits at bits 8c; it is added to the total and kept as the lower of it
              // and the minimum so far.
              sum[4 * at + c] += p >> (8 * c) & 255;
              m |= std::min(p >> (8 * c) & 255, low[at] >> (8 * c) & 255) << (8 * c);
            }
            low[at] = m;
            ++sum[4 * at + 3];
          }
        }
        for (int32_t v = 0; v < shown; ++v)
          for (int32_t u = 0; u < shown; ++u) {
            const std::size_t at = static_cast<std::size_t>(v) * shown + u;
            // A screen pixel that no map pixel reached divides by 1: its mean is black while its
            // minimum stays white.
            const int64_t n = std::max<int64_t>(sum[4 * at + 3], 1);
            uint32_t mean = 0;
            // Rounded mean: a total of 5 over 2 pixels gives (5 + 1) / 2 = 3.
            for (int c = 0; c < 3; ++c) mean |= static_cast<uint32_t>((sum[4 * at + c] + n / 2) / n) << (8 * c);
            before.setPixel(u, v, 0xFF000000u | low[at]);
            box.setPixel(u, v, 0xFF000000u | mean);
          }
        // Three panels with a 10-pixel white gap between each pair.
        QImage side_by_side(3 * shown + 20, shown, QImage::Format_RGB32);
        side_by_side.fill(Qt::white);
        QPainter p(&side_by_side);
        p.drawImage(0, 0, before);
        // The middle panel is the top-left shown x shown of the drawn picture.
        p.drawImage(shown + 10, 0, pic.copy(0, 0, shown, shown));
        p.drawImage(2 * shown + 20, 0, box);
        p.end();
        char name[64];
        // For example "/scan_24_0.25.png"; %g writes 0.5 as 0.5.
        std::snprintf(name, sizeof name, "/scan_%u_%g.png", bits, zoom);
        side_by_side.save(QString::fromStdString(out_dir + name));
      }
    }
    // After the frame is gone, the cut tiles are deleted and the run's folder is removed.
    Tiles_Cut_Delete();
    std::filesystem::remove_all(dir);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Any other word or argument count prints the usage and returns 2.
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "pictures" && argc == 3) return Pictures(argv[2]);
  if (what == "map" && argc == 5) {
    // atoi gives 0 for text that is not a number.
    const int32_t side = std::atoi(argv[3]);
    const auto bits = static_cast<unsigned>(std::atoi(argv[4]));
    vx::test::Scan_Map_Write(argv[2], vx::test::Scan_Map_Make(side, side), bits);
    return 0;
  }
  std::fprintf(stderr, "usage: reduction_pictures pictures DIR | map FILE SIDE BITS\n");
  return 2;
}
