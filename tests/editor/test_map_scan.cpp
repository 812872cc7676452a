// The tone of a scanned map below zoom 1: where the picture shows ground it must be truer to
// the map than the nearest pixel, the whole picture truer and lighter than the per-channel
// minimum, and a light tint must stay a tint, while the lines stay whole (test_map_lines.cpp).
// Measured on the synthetic scan, drawn by the window as a user sees it; every figure is
// printed, beside the nearest pixel's and the minimum's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/state.h"
#include "editor/frm.h"
#include "imaging/map_import.h"
#include "map/redraw.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/progress.h"
#include "tests/support/scan_figures.h"
#include "tests/support/scan_map.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

constexpr int32_t Side = 2000, Tile = 1000, Pic_Side = 1000;

class Map_Scan : public ::testing::TestWithParam<unsigned> {
 protected:
  static void SetUpTestSuite() { scan = std::make_unique<test::Scan_Map>(test::Scan_Map_Make(Side, Side)); }
  static void TearDownTestSuite() { scan.reset(); }
  void SetUp() override {
    St = State{};
    St.App_Dir = app.Path();
    St.Tile_Size = Tile;
    const unsigned bits = GetParam();
    const std::string path = app.File("scan.bmp");
    test::Scan_Map_Write(path, *scan, bits);
    int16_t err = 1;
    Map_Bmp_Import(Main_Progress(), path, err);
    ASSERT_EQ(err, 0);
    St.Map_Width = St.Map_Height = Side;
    St.Tiles_Across = St.Tiles_Down = Side / Tile;
    St.Tile_Count = 4;
    frm = std::make_unique<Frm>();
    frm->Pic->resize(Pic_Side, Pic_Side);
    frm->Map_Tiles_Load();
    St.Show_Map_Bmp = 1;
    St.View_Centre_X = St.View_Centre_Y = Pic_Side / 2.0;
    // The map's colours as stored: in 8 bits, its table's.
    colours = scan->Px;
    if (bits == 8) {
      const auto table = test::Scan_Table(*scan);
      const std::vector<uint8_t> idx = test::Scan_Indexes(*scan, table);
      for (std::size_t i = 0; i < idx.size(); ++i) colours[i] = table[idx[i]];
    }
  }
  void TearDown() override {
    frm.reset();
    Tiles_Cut_Delete();
  }
  test::Scan_Figures Figures(double zoom) {
    St.Zoom = zoom;
    St.Scroll_X = Side / 2.0 - St.View_Centre_X / zoom;
    St.Scroll_Y = Side / 2.0 - St.View_Centre_Y / zoom;
    frm->Map_Redraw();
    return test::Scan_Figures_Of(frm->Pic->Image(), colours, Side, Side, scan->Line, scan->Tint,
                                 Tile_Pieces(Pic_Side, Pic_Side), Tile_Level_Of_Zoom(zoom));
  }

  static std::unique_ptr<test::Scan_Map> scan;
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  std::unique_ptr<Frm> frm;
  std::vector<uint32_t> colours;
};
std::unique_ptr<test::Scan_Map> Map_Scan::scan;

TEST_P(Map_Scan, GroundIsTruerThanTheNearestPixelAndATintStaysATint) {
  const unsigned bits = GetParam();
  std::printf("%u-bit scan, PSNR against the box average (dB); grey levels\n", bits);
  std::printf("zoom   ground: rule nearest   whole: rule nearest minimum   darker: rule minimum   tint: rule box   line pixels %\n");
  for (double zoom : {0.5, 0.25, 0.1}) {
    const test::Scan_Figures f = Figures(zoom);
    std::printf("%-5g %13.2f %7.2f %12.2f %7.2f %7.2f %14.2f %7.2f %11.2f %5.2f %9.1f\n", zoom, f.Rule_Ground,
                f.Nearest_Ground, f.Rule_All, f.Nearest_All, f.Minimum_All, f.Darker, f.Minimum_Darker, f.Tint_Rule,
                f.Tint_Box, 100.0 * static_cast<double>(f.Pixels - f.Ground) / static_cast<double>(f.Pixels));
    ASSERT_GT(f.Ground, f.Pixels / 2) << zoom;
    // The ground as true as the nearest pixel, by a margin.
    EXPECT_GE(f.Rule_Ground, f.Nearest_Ground + 3.0) << "zoom " << zoom;
    // The whole picture truer and lighter than the per-channel minimum of the same pixels.
    EXPECT_GE(f.Rule_All, f.Minimum_All + 1.0) << "zoom " << zoom;
    EXPECT_LE(f.Darker, f.Minimum_Darker * 0.7) << "zoom " << zoom;
    if (zoom == 0.5) EXPECT_LE(f.Darker, 5.0);
    // A light tint stays a tint.
    ASSERT_GT(f.Tint, zoom == 0.1 ? 100 : 1000) << zoom;
    EXPECT_NEAR(f.Tint_Rule, f.Tint_Box, 10.0) << "zoom " << zoom;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, Map_Scan, ::testing::Values(24u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& i) { return std::to_string(i.param) + "_Bit"; });

}  // namespace
}  // namespace vx
