/*
 * Tests the dialog that fixes the NW and SE calibration points on a tiled map bitmap. The fixture
 * writes a map whose pixel colours name their own coordinates, imports it into tiles and fills the
 * edited project parameters, so each test can read any picture pixel back as a map position. Tests
 * then drive the scroll bars, mouse moves and clicks, the four coordinate boxes and the OK, Cancel
 * and close paths, checking the global state St as they go. St is shared by every test, so each
 * test sets what it needs before constructing Frm_CadBmp: what the dialog shows at opening is
 * checked straight after construction.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/numbers.h"
#include "core/state.h"
#include "imaging/map_import.h"
#include "platform/qt/picture_box.h"
#include "setup/frm_cadbmp.h"
#include "tests/setup/map_fixtures.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// The picture's size at opening. The worked numbers below take it as 760 x 540, so W / 2 is 380
// and H / 2 is 270.
constexpr int W = Frm_CadBmp::Pic_Width, H = Frm_CadBmp::Pic_Height;

// Fixture shared by all the dialog tests; it owns a temporary application directory for the map
// files and a scripted UI that records each message box and answers it.
class CadBmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A tile size larger than any test map unless a test sets its own, and an uncalibrated map,
    // which the OK tests expect to stay 1 until an OK succeeds.
    St.Tile_Size = 2000;
    St.Map_Not_Calibrated = 1;
  }
  // DecimalCommaIsTheUsersSeparator switches to ','; without the reset every later test that reads
  // "45.5" from a box would fail.
  void TearDown() override { Set_Decimal_Separator('.'); }

  // A map of w x h cut into tiles of tile_size, in the edited copy with both points unset.
  void Map(int32_t w, int32_t h, int32_t tile_size) {
    // Set before the import and before the dialog opens, since the tile counts checked below
    // follow from it.
    St.Tile_Size = tile_size;
    const std::string path = app.File("map.bmp");
    test::Put_File(path, test::Map_Bmp_24(w, h));
    test::Recording_Progress progress;
    // Starts non-zero, so an import that never writes it fails the assertion.
    int16_t err = 1;
    Map_Bmp_Import(progress, path, err);
    // A fatal failure here returns only from this helper; the calling test goes on and fails on
    // its own checks.
    ASSERT_EQ(err, 0);
    // Called after the import, so the points are always unset and the bounds are the defaults,
    // whatever an earlier test left.
    Map_Size_Only(w, h);
    St.Project_Params_Edit.Map_Bitmap = path;
  }
  // Only the size: no tile files.
  static void Map_Size_Only(int32_t w, int32_t h) {
    T_Project_Params& e = St.Project_Params_Edit;
    e.Map_Width = w;
    e.Map_Height = h;
    // Both points unset and at pixel (0, 0); the OK tests rely on this to get box (6) when nothing
    // is clicked.
    e.Cal_NW_Set = e.Cal_SE_Set = 0;
    e.Cal_NW_X = e.Cal_NW_Y = e.Cal_SE_X = e.Cal_SE_Y = 0;
    // A well-placed default pair: the NW latitude is greater than the SE one and the NW longitude
    // smaller. OkDerivesTheCalibrationFromTheEditedPoints expects exactly 6.0 and 45.0 to come
    // back from these.
    e.Cal_NW_Lat = 46.0;
    e.Cal_NW_Lon = 6.0;
    e.Cal_SE_Lat = 45.0;
    e.Cal_SE_Lon = 7.0;
  }
  // The map pixel shown at a picture pixel; (-1, -1) where the picture is cleared.
  static std::pair<int32_t, int32_t> Shown(Frm_CadBmp& d, int px, int py) {
    const QRgb c = d.Pic->Image().pixel(px, py);
    // A map pixel gets this grey only at (3264, 192) under Map_Colour, which lies beyond every map
    // these tests build, so grey always means cleared.
    if (c == Win_Color(0xC0C0C0).rgb()) return {-1, -1};
    int32_t x = 0, y = 0;
    test::Map_Pixel_Of(c, x, y);
    return {x, y};
  }
  // Every picture pixel shows map pixel (left + px, top + py) where the map has one.
  static void Expect_View_At(Frm_CadBmp& d, int32_t left, int32_t top, int32_t map_w, int32_t map_h) {
    // Counts every mismatch but reports only the first three, so a shifted view gives one short
    // failure instead of 400000 lines.
    int wrong = 0;
    for (int py = 0; py < H; ++py)
      for (int px = 0; px < W; ++px) {
        // Left and top are never negative here, so only the right and bottom edges decide; past
        // them the picture must be grey.
        const bool on_map = left + px < map_w && top + py < map_h;
        const std::pair<int32_t, int32_t> want = on_map ? std::pair{left + px, top + py} : std::pair{-1, -1};
        if (Shown(d, px, py) != want && ++wrong <= 3)
          ADD_FAILURE() << "picture (" << px << ", " << py << ") shows (" << Shown(d, px, py).first << ", "
                        << Shown(d, px, py).second << "), want (" << want.first << ", " << want.second << ")";
      }
    EXPECT_EQ(wrong, 0);
  }
  // A click on the map at a picture position, as the mouse gives it.
  static void Click_At(Frm_CadBmp& d, double x, double y) {
    // The click takes its position from the move before it, so the two calls must come in this
    // order.
    d.Pic_MouseMove(x, y);
    d.Pic_Click();
  }
  // The number the first message box showed, as "(N)".
  std::string First_Box() const {
    // Empty when no box was shown, which the tests compare against "" for an accepted OK.
    if (ui.boxes.empty()) return "";
    const std::string& p = ui.boxes.front().Prompt;
    // With no ')' in the prompt, find gives npos, npos + 1 wraps to 0 and the result is "".
    return p.substr(0, p.find(')') + 1);
  }

  // Temporary directory that holds map.bmp and the tiles cut from it.
  test::Temp_App_Dir app;
  // Records each message box's prompt; Answer queues the button the next box returns.
  test::Scripted_Ui ui;
};

TEST_F(CadBmpTest, OpeningShowsTheEditedPointsAndCoordinates) {
  // Run once per language, since the titles and button texts change with it and the number and
  // coordinate formats must not.
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    Map_Size_Only(300, 200);
    T_Project_Params& e = St.Project_Params_Edit;
    e.Cal_NW_Lat = 45.5;
    e.Cal_NW_Lon = -6.25;
    e.Cal_SE_Lat = -1.12345;
    e.Cal_SE_Lon = 7.0;
    e.Cal_NW_X = 12;
    e.Cal_NW_Y = 34;
    e.Cal_NW_Set = 1;
    // Set to a searching mode beforehand, to show that opening always starts with no point being
    // searched.
    St.Cal_Search_Mode = 2;
    Frm_CadBmp d;
    const bool us = std::string(lang) == "US";
    EXPECT_EQ(d.windowTitle(), us ? QString("Fix NW/SE points in the map")
                                  : QString::fromUtf8("Déterminer les points NW/SE dans la carte"));
    EXPECT_EQ(d.Cmd_CadNW->text(), us ? "NW point" : "Point NW");
    EXPECT_EQ(d.Cmd_CadSE->text(), us ? "SE point" : "Point SE");
    EXPECT_EQ(St.Cal_Search_Mode, 0);
    EXPECT_EQ(d.LPoint_NWSE->text(), "");
    EXPECT_EQ(d.NWLatDec->text(), "45.5");
    EXPECT_EQ(d.NWLonDec->text(), "-6.25");
    // -1.12345 gives 1 degree; 0.12345 x 60 = 7.407 minutes; 0.407 x 60 = 24.42 seconds, hence
    // S01:07:24.4200 below.
    EXPECT_EQ(d.SELatDec->text(), "-1.12345");
    EXPECT_EQ(d.SELonDec->text(), "7");
    EXPECT_EQ(d.LNWLat->text(), "N45:30:00.0000");
    EXPECT_EQ(d.LNWLon->text(), "W006:15:00.0000");
    EXPECT_EQ(d.LSELat->text(), "S01:07:24.4200");
    EXPECT_EQ(d.LSELon->text(), "E007:00:00.0000");
    EXPECT_EQ(d.LNWxy->text(), "12x34");
    // The NW point is set, but the SE point's pixel stays 0, so the label must stay blank rather
    // than show "0x0".
    EXPECT_EQ(d.LSExy->text(), "") << "a point not set shows no pixel";
    // No tile files: the window opens all the same, with the mark of the point set.
    EXPECT_TRUE(d.L1NW->Visible());
    EXPECT_TRUE(d.RdNW->Visible());
    EXPECT_FALSE(d.RDSE->Visible());
    // The recorded mouse position starts at the map's corner until a move on the map.
    EXPECT_EQ(St.Cal_Mouse_X, 0);
    EXPECT_EQ(St.Cal_Mouse_Y, 0);
  }
}

TEST_F(CadBmpTest, TileCountsFromTheMapSize) {
  struct Case {
    int32_t w, h;
    int16_t across, down, count;
  };
  // Tiles across and down are the map size divided by the tile size, rounded up: 2001 / 2000 gives
  // 2, 4001 / 2000 gives 3. The count is their product.
  for (const Case& c : std::vector<Case>{{2000, 2000, 1, 1, 1}, {2001, 2000, 2, 1, 2}, {4000, 3999, 2, 2, 4},
                                         {1, 1, 1, 1, 1}, {1999, 4001, 1, 3, 3}}) {
    Map_Size_Only(c.w, c.h);
    // Overwritten with -1 first, so each value checked must have been written by the dialog.
    St.Project_Params_Edit.Tile_Count = St.Project_Params_Edit.Tiles_Across = St.Project_Params_Edit.Tiles_Down = -1;
    Frm_CadBmp d;
    EXPECT_EQ(St.Project_Params_Edit.Tiles_Across, c.across) << c.w << "x" << c.h;
    EXPECT_EQ(St.Project_Params_Edit.Tiles_Down, c.down) << c.w << "x" << c.h;
    EXPECT_EQ(St.Project_Params_Edit.Tile_Count, c.count) << c.w << "x" << c.h;
    // The tile store keeps one slot per tile even though none has been read yet.
    EXPECT_EQ(d.WPic.Count(), c.count);
  }
}

TEST_F(CadBmpTest, SmallMapSitsTopLeftAndTheBarsMoveNothing) {
  Map(300, 200, 2000);
  Frm_CadBmp d;
  // 300 x 200 fits within 760 x 540, so the view guard stays 1 and no offset can move the picture.
  EXPECT_EQ(St.Cal_View_Guard, 1) << "the whole map fits: the guard stays set";
  EXPECT_TRUE(d.HScroll->isEnabled());
  EXPECT_TRUE(d.VScroll->isEnabled());
  Expect_View_At(d, 0, 0, 300, 200);
  const QImage before = d.Pic->Image();
  const double off_x = St.Cal_Off_X, off_y = St.Cal_Off_Y;
  // Values far past any bar's range; the offsets and the picture must both stay as they were.
  d.HScroll->setValue(7000);
  d.VScroll->setValue(9000);
  EXPECT_EQ(St.Cal_Off_X, off_x);
  EXPECT_EQ(St.Cal_Off_Y, off_y);
  EXPECT_EQ(d.Pic->Image(), before);
}

TEST_F(CadBmpTest, WideLowMapScrollsAcrossOnly) {
  // 400 rows fit within the picture's 540, so only the horizontal bar can move the view.
  Map(1600, 400, 500);
  Frm_CadBmp d;
  EXPECT_EQ(St.Cal_View_Guard, 0);
  EXPECT_FALSE(d.VScroll->isEnabled());
  EXPECT_TRUE(d.HScroll->isEnabled());
  EXPECT_EQ(d.HScroll->value(), 0) << "the view opens on the map's top-left corner";
  Expect_View_At(d, 0, 0, 1600, 400);
  // At its end the left column is 1600 - 760 = 840, the map's last 760 columns.
  d.HScroll->setValue(Frm_CadBmp::Scroll_Max);
  // Even width: the last column comes to the picture's right edge.
  EXPECT_EQ(Shown(d, W - 1, 0), std::pair(1599, 0));
  Expect_View_At(d, 1600 - W, 0, 1600, 400);
  d.HScroll->setValue(0);
  Expect_View_At(d, 0, 0, 1600, 400);
  // Half way: offset 0, the map's centre in the picture's centre.
  d.HScroll->setValue(Frm_CadBmp::Scroll_Max / 2);
  EXPECT_EQ(St.Cal_Off_X, 0);
  Expect_View_At(d, 800 - W / 2, 0, 1600, 400);
}

// Tiles of 200 pixels, map 1000 x 800: 5 x 4 tiles. HScroll 3000 gives the offset
// (5000 - 3000) x (1000 - 760) / 10000 = 48, so the left column is 500 - 48 - 380 = 72;
// VScroll 5000 gives offset 0 and the top row 400 - 270 = 130. The view then spans tile
// columns 0 to 4 and rows 0 to 3, and every join must be exact.
TEST_F(CadBmpTest, ViewAcrossTileCornersJoinsWithoutGapOrOverlap) {
  // 1000 / 200 by 800 / 200 gives 5 x 4 tiles.
  Map(1000, 800, 200);
  Frm_CadBmp d;
  EXPECT_EQ(St.Project_Params_Edit.Tile_Count, 20);
  d.HScroll->setValue(3000);
  d.VScroll->setValue(5000);
  int32_t left = 0, top = 0;
  // Gives the map pixel at the picture's top-left corner, as the view has placed it.
  d.View_Origin(left, top);
  EXPECT_EQ(left, 72);
  EXPECT_EQ(top, 130);
  // The view covers columns 72 to 831 and rows 130 to 669, so it crosses the tile joins at columns
  // 200, 400, 600 and 800 and rows 200, 400 and 600.
  Expect_View_At(d, 72, 130, 1000, 800);
}

// The map view grows with the window: the same map corner stays top-left, the new room shows
// more of the map, and the bars cover what is left.
TEST_F(CadBmpTest, TheViewGrowsWithTheWindow) {
  Map(3000, 2000, 1000);
  Frm_CadBmp d;
  // The dialog must be shown for the resize to reach the picture's layout.
  d.show();
  d.HScroll->setValue(3000);
  d.VScroll->setValue(2000);
  int32_t left = 0, top = 0;
  d.View_Origin(left, top);
  ASSERT_GT(left, 0);
  ASSERT_GT(top, 0);
  d.resize(d.width() + 300, d.height() + 200);
  // Lets the resize and the layout take effect before the picture's size is read.
  QApplication::processEvents();
  // The picture takes all of the extra room: 1060 x 740.
  ASSERT_EQ(d.Pic->width(), W + 300);
  ASSERT_EQ(d.Pic->height(), H + 200);
  int32_t left2 = 0, top2 = 0;
  d.View_Origin(left2, top2);
  // Growing keeps the map pixel in the top-left corner where it was.
  EXPECT_EQ(left2, left);
  EXPECT_EQ(top2, top);
  int wrong = 0;
  // Every seventh pixel in each direction is enough to catch a shift and keeps the check quick.
  for (int py = 0; py < d.Pic->height(); py += 7)
    for (int px = 0; px < d.Pic->width(); px += 7)
      if (Shown(d, px, py) != std::pair{left + px, top + py} && ++wrong <= 3)
        ADD_FAILURE() << "picture (" << px << ", " << py << ") shows (" << Shown(d, px, py).first << ", "
                      << Shown(d, px, py).second << ")";
  EXPECT_EQ(wrong, 0);
  // The span left to the bars is the map size less the grown picture: 3000 - 1060 = 1940 and 2000
  // - 740 = 1260.
  EXPECT_EQ(St.Cal_Span_X, 3000.0 - d.Pic->width());
  EXPECT_EQ(St.Cal_Span_Y, 2000.0 - d.Pic->height());
  // The bars reach the map's far corner in the grown view.
  d.HScroll->setValue(Frm_CadBmp::Scroll_Max);
  d.VScroll->setValue(Frm_CadBmp::Scroll_Max);
  d.View_Origin(left2, top2);
  // At the bars' end the view's far corner is the map's far corner: left 1940, top 1260.
  EXPECT_EQ(left2, 3000 - d.Pic->width());
  EXPECT_EQ(top2, 2000 - d.Pic->height());
  // A click in the new room fixes the map pixel shown there.
  d.Cmd_CadNW->click();
  // Picture pixel (1010, 690) exists only in the grown picture.
  Click_At(d, W + 250, H + 150);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_X, left2 + W + 250);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Y, top2 + H + 150);
}

// On a map of many tiles the window reads only those its view shows, as the main window does:
// at opening the few at the map's top-left corner, on a scroll those it brings into view, none
// again while held; the view shows the map's own pixels throughout, and closing lets the
// pictures go.
TEST_F(CadBmpTest, OnlyTheTilesInViewAreRead) {
  Map(3000, 2400, 250);  // 12 x 10 tiles
  Frm_CadBmp d;
  // 3000 / 250 by 2400 / 250 gives 12 x 10 = 120 tile slots.
  ASSERT_EQ(d.WPic.Count(), 120);
  // The tiles that the view with (left, top) at its corner meets.
  auto in_view = [&](int32_t left, int32_t top) {
    std::set<int32_t> k;
    for (int32_t r = top / 250; r <= (top + H - 1) / 250; ++r)
      for (int32_t c = left / 250; c <= (left + W - 1) / 250; ++c) k.insert(r * 12 + c);
    return k;
  };
  // The indices of every tile whose picture is held at the moment.
  auto held = [&] {
    std::set<int32_t> k;
    for (int32_t t = 0; t < d.WPic.Count(); ++t)
      if (d.WPic.Held(t, 0)) k.insert(t);
    return k;
  };
  const std::set<int32_t> corner = in_view(0, 0);
  // 4 columns by 3 rows.
  EXPECT_EQ(corner.size(), 12u);
  EXPECT_EQ(d.WPic.Reads(), 12);
  EXPECT_EQ(held(), corner);
  Expect_View_At(d, 0, 0, 3000, 2400);

  // Each scroll reads the tiles it brings into view and none that is held: round the map's
  // corners and back over views seen before.
  std::set<int32_t> seen = corner;
  // The view goes round the four corners and then revisits two of them, so the last two moves must
  // read nothing new.
  const std::pair<QScrollBar*, int> moves[] = {{d.HScroll, Frm_CadBmp::Scroll_Max}, {d.VScroll, Frm_CadBmp::Scroll_Max},
                                              {d.HScroll, 0}, {d.VScroll, 0}, {d.HScroll, Frm_CadBmp::Scroll_Max},
                                              {d.VScroll, Frm_CadBmp::Scroll_Max}};
  for (const auto& [bar, value] : moves) {
    bar->setValue(value);
    int32_t left = 0, top = 0;
    d.View_Origin(left, top);
    // Each bar is at 0 or its end, so the view sits on a corner: left 0 or 2240, top 0 or 1860.
    ASSERT_TRUE(left == 0 || left == 3000 - W) << left;
    ASSERT_TRUE(top == 0 || top == 2400 - H) << top;
    Expect_View_At(d, left, top, 3000, 2400);
    for (int32_t k : in_view(left, top)) seen.insert(k);
    EXPECT_EQ(d.WPic.Reads(), static_cast<int64_t>(seen.size())) << left << " " << top;
    EXPECT_EQ(held(), seen) << left << " " << top;
  }
  // The far corner meets columns 8 to 11 and rows 7 to 9, so the four corners meet 12 tiles each
  // and share none: 48 in all.
  EXPECT_EQ(seen.size(), 48u);

  // Cancel must let every tile picture go, leaving no slot and no bytes held.
  d.Cmd_Cancel->click();
  EXPECT_EQ(d.WPic.Count(), 0);
  EXPECT_EQ(d.WPic.Bytes(), 0u);
}

TEST_F(CadBmpTest, TwelveTilesAcrossAreTwelveFiles) {
  // Without a separator between column and row, tile 11 of row 0 and tile 1 of row 10
  // would share a name; here the view shows each tile's own pixels.
  Map(240, 40, 20);
  // 240 / 20 by 40 / 20 gives 12 x 2 tiles, so column 11 of row 0 and column 1 of row 1 both
  // exist.
  Frm_CadBmp d;
  EXPECT_EQ(St.Project_Params_Edit.Tiles_Across, 12);
  EXPECT_EQ(St.Project_Params_Edit.Tiles_Down, 2);
  Expect_View_At(d, 0, 0, 240, 40);
}

TEST_F(CadBmpTest, EightBitTilesAreShownWithTheirColours) {
  // 100-pixel tiles cut the 150 x 120 map into 2 x 2 tiles, so the checks below touch both tile
  // columns.
  St.Tile_Size = 100;
  const std::string path = app.File("map8.bmp");
  test::Put_File(path, test::Map_Bmp_8(150, 120));
  test::Recording_Progress progress;
  int16_t err = 1;
  Map_Bmp_Import(progress, path, err);
  ASSERT_EQ(err, 0);
  // Sets the size and the default points only after the import, as Map does.
  Map_Size_Only(150, 120);
  Frm_CadBmp d;
  // Row band 5 (rows 80 to 95) has colour index 5: blue 5, green 250, red 35.
  EXPECT_EQ(d.Pic->Image().pixel(149, 90), qRgb(35, 250, 5));
  // Row 10 lies in band 0, whose colour is the test table's entry 0.
  EXPECT_EQ(d.Pic->Image().pixel(120, 10), qRgb(0, 255, 0));
  // Column 150 lies just past the map's last column, 149, so the picture is grey there.
  EXPECT_EQ(d.Pic->Image().pixel(150, 10), Win_Color(0xC0C0C0).rgb());
}

TEST_F(CadBmpTest, ClickFixesTheRoundedPixelUnderTheMouse) {
  // Map 2001 wide: Cal_Half_Map_W is 1000 (2001 / 2 rounded to even) and the span 1241.
  // HScroll 0 gives the offset 5000 x 1241 / 10000 = 620.5, so the picture's column x
  // lies over map column x + (1000 - 620.5 - 380) = x - 0.5, rounded halves to even.
  // Height 500 fits the picture: rows are the picture's rows.
  Map(2001, 500, 1000);
  Frm_CadBmp d;
  d.HScroll->setValue(0);
  // Exact, not rounded: the view's half pixel shows up only in the clicks below.
  EXPECT_EQ(St.Cal_Off_X, 620.5);
  d.Cmd_CadNW_Click();
  struct Case {
    double x, y;
    int32_t col, row;
  };
  // Each column is the picture column less 0.5, with halves going to the even neighbour: 1 gives
  // 0, 3 gives 2, 11 gives 10, 759 gives 758. Rows are the picture's own rows rounded the same
  // way: 7.5 gives 8, 6.5 gives 6.
  for (const Case& c : std::vector<Case>{{0, 0, 0, 0},
                                         {1, 7, 0, 7},
                                         {2, 7, 2, 7},
                                         {3, 7, 2, 7},
                                         {4, 7, 4, 7},
                                         {11, 7.5, 10, 8},
                                         {12.25, 6.5, 12, 6},
                                         {W - 1, 499, W - 2, 499}}) {
    Click_At(d, c.x, c.y);
    EXPECT_EQ(St.Project_Params_Edit.Cal_NW_X, c.col) << c.x << ", " << c.y;
    EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Y, c.row) << c.x << ", " << c.y;
    EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Set, 1);
  }
  // Scrolled to the other end: the last picture column is the map's last column.
  d.HScroll->setValue(Frm_CadBmp::Scroll_Max);
  d.Cmd_CadSE_Click();
  Click_At(d, W - 1, 3);
  // At the bar's end the picture's last column lies over the map's last column, 2000.
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_X, 2000);
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Y, 3);
  EXPECT_EQ(d.LSExy->text(), "2000x3");
}

TEST_F(CadBmpTest, SearchModeChoosesThePointAndEveryClickFixesItAgain) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    const bool us = std::string(lang) == "US";
    Map_Size_Only(300, 200);
    Frm_CadBmp d;
    // With no point being searched, the click changes no point, though the move still updates the
    // position label.
    Click_At(d, 10, 20);
    EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Set, 0) << "no searching mode: the click fixes nothing";
    EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Set, 0);
    EXPECT_EQ(d.LMousePos->text(), "10x20");
    d.Cmd_CadNW->click();
    EXPECT_EQ(St.Cal_Search_Mode, 1);
    EXPECT_EQ(d.LPoint_NWSE->text(), us ? "NW searching" : "Cadrage NW en cours");
    // In searching mode each click fixes the point again, so the second click's position is the
    // one kept.
    Click_At(d, 10, 20);
    Click_At(d, 11, 21);
    EXPECT_EQ(d.LNWxy->text(), "11x21");
    EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Set, 0);
    d.Cmd_CadSE->click();
    EXPECT_EQ(St.Cal_Search_Mode, 2);
    EXPECT_EQ(d.LPoint_NWSE->text(), us ? "SE searching" : "Cadrage SE en cours");
    // Switching to SE searching leaves the NW point as it was.
    Click_At(d, 250, 150);
    EXPECT_EQ(St.Project_Params_Edit.Cal_SE_X, 250);
    EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Y, 150);
    EXPECT_EQ(St.Project_Params_Edit.Cal_NW_X, 11) << "the other point stays";
  }
}

TEST_F(CadBmpTest, MouseBeyondTheMapKeepsTheLastPositionOnIt) {
  Map(300, 200, 2000);
  Frm_CadBmp d;
  // A move on the map records its position and shows it in the label.
  d.Pic_MouseMove(50, 60);
  EXPECT_EQ(d.LMousePos->text(), "50x60");
  // One point past the last column, one past the last row, one past both: the label keeps the last
  // position on the map.
  for (std::pair<double, double> off : {std::pair{300.0, 10.0}, {10.0, 200.0}, {500.0, 400.0}}) {
    d.Pic_MouseMove(off.first, off.second);
    EXPECT_EQ(d.LMousePos->text(), "50x60");
  }
  EXPECT_EQ(St.Cal_Mouse_X, 50);
  EXPECT_EQ(St.Cal_Mouse_Y, 60);
  // A click with the mouse off the map sets nothing; back on the map, it does.
  d.Cmd_CadNW_Click();
  // The last move was off the map, so this click fixes nothing, even though the recorded position
  // is still on the map.
  d.Pic_Click();
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Set, 0);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_X, 0);
  Click_At(d, 50, 60);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Set, 1);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_X, 50);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Y, 60);
}

TEST_F(CadBmpTest, AClickOffTheMapSetsNothing) {
  // A small map: the grey part of the picture is no map.
  Map(300, 200, 2000);
  Frm_CadBmp d;
  d.show();
  d.Cmd_CadSE_Click();
  // Sent straight to the widget, so the position reaches it whether or not the offscreen pointer
  // can.
  test::Mouse_Move(d.Pic, QPoint(150, 100));
  ASSERT_EQ(d.LMousePos->text(), "150x100");
  // Points past the right edge, below the bottom, past both, and one pixel past the last column
  // and the last row.
  for (QPoint off : {QPoint(400, 100), QPoint(150, 300), QPoint(700, 500), QPoint(300, 10), QPoint(10, 200)}) {
    test::Mouse_Move(d.Pic, off);
    QTest::mouseClick(d.Pic, Qt::LeftButton, Qt::NoModifier, off);
    EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Set, 0) << off.x() << " " << off.y();
    EXPECT_EQ(d.LSExy->text(), "") << off.x() << " " << off.y();
  }
  // The last pixels of the map still count, and a click without a move takes its own place.
  QTest::mouseClick(d.Pic, Qt::LeftButton, Qt::NoModifier, QPoint(299, 199));
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Set, 1);
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_X, 299);
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Y, 199);
}

TEST_F(CadBmpTest, MouseClicksOnThePictureFixThePoint) {
  Map(300, 200, 2000);
  Frm_CadBmp d;
  d.show();
  d.Cmd_CadSE_Click();
  test::Mouse_Move(d.Pic, QPoint(120, 80));
  // Clicks through Qt's own mouse events, after the direct calls used elsewhere.
  QTest::mouseClick(d.Pic, Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_X, 120);
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Y, 80);
  // The right button fixes nothing.
  test::Mouse_Move(d.Pic, QPoint(130, 90));
  // A right-button click must leave the SE point at (120, 80).
  QTest::mouseClick(d.Pic, Qt::RightButton, Qt::NoModifier, QPoint(130, 90));
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_X, 120);
}

TEST_F(CadBmpTest, MarksFollowTheirPointsAndHideOutOfView) {
  Map(2000, 1500, 500);
  T_Project_Params& e = St.Project_Params_Edit;
  e.Cal_NW_X = 100;
  e.Cal_NW_Y = 50;
  e.Cal_NW_Set = 1;
  e.Cal_SE_X = 1900;
  e.Cal_SE_Y = 1400;
  e.Cal_SE_Set = 1;
  Frm_CadBmp d;
  // View at (0, 0): the NW cross is centred on (100, 50).
  EXPECT_TRUE(d.L1NW->Visible());
  // Each arm of the cross runs 10 pixels either side of the point at (100, 50), in picture
  // coordinates since the view is at (0, 0).
  EXPECT_EQ(std::vector<double>({d.L1NW->X1(), d.L1NW->Y1(), d.L1NW->X2(), d.L1NW->Y2()}),
            std::vector<double>({90, 50, 110, 50}));
  EXPECT_EQ(std::vector<double>({d.L2NW->X1(), d.L2NW->Y1(), d.L2NW->X2(), d.L2NW->Y2()}),
            std::vector<double>({100, 40, 100, 60}));
  // The round mark's box starts 10 pixels up and left of the point; it is 20 wide and 21 high.
  EXPECT_EQ(d.RdNW->Left(), 90);
  EXPECT_EQ(d.RdNW->Top(), 40);
  EXPECT_EQ(d.RdNW->Width(), 20);
  EXPECT_EQ(d.RdNW->Height(), 21);
  EXPECT_EQ(d.L1NW->Color(), 0x0000FF);
  // The SE point at (1900, 1400) lies beyond the view's last column, 759, so its marks are hidden.
  EXPECT_FALSE(d.L1SE->Visible());
  EXPECT_FALSE(d.RDSE->Visible());
  // Both bars at their end: view (2000 - 760, 1500 - 540) = (1240, 960).
  d.HScroll->setValue(Frm_CadBmp::Scroll_Max);
  d.VScroll->setValue(Frm_CadBmp::Scroll_Max);
  int32_t left = 0, top = 0;
  d.View_Origin(left, top);
  EXPECT_EQ(left, 1240);
  EXPECT_EQ(top, 960);
  // At view (1240, 960) the NW point lies above and left of the picture, so all three of its marks
  // hide.
  EXPECT_FALSE(d.L1NW->Visible());
  EXPECT_FALSE(d.L2NW->Visible());
  EXPECT_FALSE(d.RdNW->Visible());
  EXPECT_TRUE(d.L1SE->Visible());
  // The SE point lies at picture (660, 440); each mark sits 10 pixels from it.
  EXPECT_EQ(d.L1SE->X1(), 1900 - 1240 - 10);
  EXPECT_EQ(d.L2SE->Y2(), 1400 - 960 + 10);
  EXPECT_EQ(d.RDSE->Left(), 1900 - 1240 - 10);
  // A fixed point gets its marks at once.
  d.Cmd_CadNW_Click();
  // At view (1240, 960), picture (5, 6) is map pixel (1245, 966), and the cross moves there at
  // once.
  Click_At(d, 5, 6);
  EXPECT_TRUE(d.L1NW->Visible());
  EXPECT_EQ(d.L2NW->X1(), 5);
  EXPECT_EQ(d.L1NW->Y1(), 6);
  EXPECT_EQ(e.Cal_NW_X, 1245);
  EXPECT_EQ(e.Cal_NW_Y, 966);
}

TEST_F(CadBmpTest, CoordinateBoxesTakeEitherNotation) {
  Map_Size_Only(300, 200);
  Frm_CadBmp d;
  struct Case {
    QLineEdit* box;
    QLabel* label;
    double T_Project_Params::*field;
    const char* typed;
    const char* box_after;
    const char* label_after;
    double value;
  };
  // Each case gives the text typed, the box's text after Return (trimmed), the label's text in the
  // other notation, and the value stored.
  const std::vector<Case> accepted = {
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "45.5", "45.5", "N45:30:00.0000", 45.5},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, " N45:30:00 ", "N45:30:00", "45.5", 45.5},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "90", "90", "N90:00:00.0000", 90},
      {d.SELatDec, d.LSELat, &T_Project_Params::Cal_SE_Lat, "-90", "-90", "S90:00:00.0000", -90},
      {d.SELatDec, d.LSELat, &T_Project_Params::Cal_SE_Lat, "S10:30:00", "S10:30:00", "-10.5", -10.5},
      {d.NWLonDec, d.LNWLon, &T_Project_Params::Cal_NW_Lon, "-180", "-180", "W180:00:00.0000", -180},
      {d.NWLonDec, d.LNWLon, &T_Project_Params::Cal_NW_Lon, "W005:30:36", "W005:30:36", "-5.51", -5.51},
      {d.SELonDec, d.LSELon, &T_Project_Params::Cal_SE_Lon, "180", "180", "E180:00:00.0000", 180},
      {d.SELonDec, d.LSELon, &T_Project_Params::Cal_SE_Lon, "7.25", "7.25", "E007:15:00.0000", 7.25},
  };
  for (const Case& c : accepted) {
    c.box->setText(c.typed);
    QTest::keyClick(c.box, Qt::Key_Return);
    EXPECT_EQ(c.box->text().toStdString(), c.box_after) << c.typed;
    EXPECT_EQ(c.label->text().toStdString(), c.label_after) << c.typed;
    EXPECT_EQ(St.Project_Params_Edit.*c.field, c.value) << c.typed;
  }
  // No accepted text may raise a message box.
  EXPECT_TRUE(ui.boxes.empty());

  // Refused for a value out of range, a letter for the other axis, an empty box, no hemisphere
  // letter, or 60 minutes.
  const std::vector<Case> refused = {
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "90.000001", "", "", 0},
      {d.SELatDec, d.LSELat, &T_Project_Params::Cal_SE_Lat, "-91", "", "", 0},
      {d.NWLonDec, d.LNWLon, &T_Project_Params::Cal_NW_Lon, "180.5", "", "", 0},
      {d.SELonDec, d.LSELon, &T_Project_Params::Cal_SE_Lon, "abc", "", "", 0},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "E005:00:00", "", "", 0},
      {d.NWLonDec, d.LNWLon, &T_Project_Params::Cal_NW_Lon, "N45:00:00", "", "", 0},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "N91:00:00", "", "", 0},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "", "", "", 0},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "5:20:00", "", "", 0},
      {d.SELonDec, d.LSELon, &T_Project_Params::Cal_SE_Lon, "5:20:00", "", "", 0},
      {d.NWLatDec, d.LNWLat, &T_Project_Params::Cal_NW_Lat, "N45:60:00", "", "", 0},
  };
  for (const Case& c : refused) {
    const double before = St.Project_Params_Edit.*c.field;
    const QString label_before = c.label->text();
    // Cleared and given an OK answer before each case, so exactly one box is counted for each
    // refusal.
    ui.boxes.clear();
    ui.Answer(IDOK);
    c.box->setText(c.typed);
    QTest::keyClick(c.box, Qt::Key_Return);
    ASSERT_EQ(ui.boxes.size(), 1u) << c.typed;
    EXPECT_EQ(First_Box(), "(2)") << c.typed;
    // The prompt must give only this box's reasons, with no wording about file names.
    EXPECT_EQ(ui.boxes[0].Prompt.find("nom de fichier"), std::string::npos) << "no generic reasons";
    // The box says what it takes, in both notations, for latitudes or longitudes.
    const bool lat = c.box == d.NWLatDec || c.box == d.SELatDec;
    const std::string taken = lat ? "\r\nValeurs permises : -90 à 90 en degrés décimaux (-45.5) ; ou N ou S puis "
                                    "degrés:minutes:secondes (N45:30:12.5), au plus 90°"
                                  : "\r\nValeurs permises : -180 à 180 en degrés décimaux (-45.5) ; ou E ou W puis "
                                    "degrés:minutes:secondes (E006:30:12.5), au plus 180°";
    EXPECT_NE(ui.boxes[0].Prompt.find(taken), std::string::npos) << c.typed << ": " << ui.boxes[0].Prompt;
    // A refusal leaves the stored value and the label as they were.
    EXPECT_EQ(St.Project_Params_Edit.*c.field, before) << c.typed;
    EXPECT_EQ(c.label->text(), label_before) << c.typed;
  }
}

TEST_F(CadBmpTest, DecimalCommaIsTheUsersSeparator) {
  // Reset to '.' by TearDown.
  Set_Decimal_Separator(',');
  Map_Size_Only(300, 200);
  St.Project_Params_Edit.Cal_NW_Lat = 46.25;
  Frm_CadBmp d;
  // The box shows the stored value with the user's separator.
  EXPECT_EQ(d.NWLatDec->text(), "46,25");
  d.NWLatDec->setText("45,5");
  EXPECT_TRUE(d.NWLatDec_Validate());
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Lat, 45.5);
  d.NWLatDec->setText("N45:30:00");
  EXPECT_TRUE(d.NWLatDec_Validate());
  // A coordinate typed in degrees, minutes and seconds makes the label show the decimal value,
  // written with the comma.
  EXPECT_EQ(d.LNWLat->text(), "45,5");
  d.NWLatDec->setText("45.25");
  EXPECT_TRUE(d.NWLatDec_Validate()) << "\".\" is always taken too";
  // A decimal typed with '.' makes the label show degrees, minutes and seconds: 45.25 is 45
  // degrees 15 minutes.
  EXPECT_EQ(d.LNWLat->text(), "N45:15:00.0000");
}

TEST_F(CadBmpTest, EscapeRestoresTheBoxAndKeepsTheDialogOpen) {
  Map_Size_Only(300, 200);
  Frm_CadBmp d;
  d.show();
  d.NWLatDec->setText("N45:30:00");
  // Return accepts the coordinate typed in degrees, minutes and seconds; 45.5 is the value stored.
  QTest::keyClick(d.NWLatDec, Qt::Key_Return);
  d.NWLatDec->setText("typing");
  QTest::keyClick(d.NWLatDec, Qt::Key_Escape);
  // Escape brings back the last accepted value, written as a decimal, and not the text typed in
  // the box.
  EXPECT_EQ(d.NWLatDec->text(), "45.5");
  EXPECT_EQ(d.LNWLat->text(), "45.5") << "the label keeps its text";
  // Escape in a coordinate box does not close the dialog, whereas Escape on the picture does.
  EXPECT_TRUE(d.isVisible());
}

TEST_F(CadBmpTest, OkRefusesMissingAndMisplacedPoints) {
  Map_Size_Only(300, 200);
  Frm_CadBmp d;
  d.show();
  // The steps build on each other: each runs on the state the earlier steps left, then OK is
  // clicked once. Box (6) stands for a missing point, (7) for a misplaced one.
  const std::vector<std::tuple<const char*, std::function<void()>, const char*>> steps = {
      {"no point", [] {}, "(6)"},
      {"NW only", [&] { d.Cmd_CadNW_Click(); Click_At(d, 10, 10); }, "(6)"},
      {"same column", [&] { d.Cmd_CadSE_Click(); Click_At(d, 10, 100); }, "(7)"},
      {"same row", [&] { Click_At(d, 200, 10); }, "(7)"},
      {"SE above and left", [&] { Click_At(d, 5, 5); }, "(7)"},
      {"NW latitude not greater", [&] { Click_At(d, 200, 100); St.Project_Params_Edit.Cal_SE_Lat = 46.0; }, "(7)"},
      {"NW longitude not smaller",
       [&] {
         St.Project_Params_Edit.Cal_SE_Lat = 45.0;
         St.Project_Params_Edit.Cal_SE_Lon = 5.0;
       },
       "(7)"},
  };
  for (const auto& [name, step, box] : steps) {
    step();
    ui.boxes.clear();
    ui.Answer(IDOK);
    d.Cmd_OK->click();
    EXPECT_EQ(First_Box(), box) << name;
    EXPECT_TRUE(d.isVisible()) << name;
    EXPECT_EQ(St.Map_Not_Calibrated, 1) << name;
    // A refused OK derives nothing: the north latitude keeps its zero.
    EXPECT_EQ(St.Map_North_Lat, 0) << name;
  }
}

TEST_F(CadBmpTest, OkDerivesTheCalibrationFromTheEditedPoints) {
  Map(2000, 1000, 1000);
  Frm_CadBmp d;
  d.show();
  d.Cmd_CadNW_Click();
  // NW at map pixel (0, 0), with the view still at the corner.
  Click_At(d, 0, 0);
  d.HScroll->setValue(Frm_CadBmp::Scroll_Max);
  d.VScroll->setValue(Frm_CadBmp::Scroll_Max);
  d.Cmd_CadSE_Click();
  // With both bars at their end the view is at (1240, 460), so the picture's last pixel is map
  // pixel (1999, 999).
  Click_At(d, W - 1, H - 1);
  const T_Project_Params& e = St.Project_Params_Edit;
  ASSERT_EQ(e.Cal_SE_X, 1999);
  ASSERT_EQ(e.Cal_SE_Y, 999);
  // Both notations feed the same fields: N46:00:00 stores 46, the default NW latitude.
  d.NWLatDec->setText("N46:00:00");
  EXPECT_TRUE(d.NWLatDec_Validate());
  d.SELonDec->setText("7");
  EXPECT_TRUE(d.SELonDec_Validate());
  d.Cmd_OK->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(St.Map_Not_Calibrated, 0);
  EXPECT_EQ(St.Map_North_Lat, 46.0);
  // West longitude and north latitude come from the NW point's values, the other two from the SE
  // point.
  EXPECT_EQ(St.Map_West_Lon, 6.0);
  EXPECT_DOUBLE_EQ(St.Map_South_Lat, 45.0);
  EXPECT_DOUBLE_EQ(St.Map_East_Lon, 7.0);
  // The derived grid values must match what Calibration_Derive gives for the same edited points.
  const Cal_Derived want = Calibration_Derive(e);
  EXPECT_EQ(St.Grid_East_X, want.Grid_East_X);
  EXPECT_EQ(St.Grid_North_Row13, want.Grid_North_Row13);
  EXPECT_EQ(St.SE_Col13, want.SE_Col13);
  // The points stay in the edited copy for the project dialog to commit.
  EXPECT_EQ(e.Cal_NW_Set, 1);
  EXPECT_EQ(e.Cal_SE_Set, 1);
  // The committed copy in St is not touched here.
  EXPECT_EQ(St.Cal_SE_X, 0) << "the committed points wait for the project dialog";
  EXPECT_EQ(d.WPic.Count(), 0) << "closing releases the tiles";
  EXPECT_EQ(d.WPic.Bytes(), 0u) << "closing releases the tiles";
}

// A map whose east or west edge lies past 180° is accepted, and OK says so: generation
// cuts what lies beyond. Points at (500, 100) and (1500, 900) of a map 2000 wide.
TEST_F(CadBmpTest, OkSaysWhenTheMapReachesPastTheDateLine) {
  struct Case {
    const char* name;
    double nw_lon, se_lon;
    const char* box;
  } cases[] = {
      {"east edge past 180", 179, 179.8, "(221)"},      // east edge 180.2
      {"east edge short of 180", 179, 179.4, ""},       // 179.6
      {"west edge past -180", -179.9, -179, "(221)"},   // west edge -180.35
      {"west edge short of -180", -179.5, -179, ""},    // -179.75
  };
  for (const Case& c : cases) {
    // The points sit 1000 pixels apart, so a degree's share per pixel is (SE - NW longitude) /
    // 1000; each map edge lies 500 pixels beyond its point, so for instance 179.8 + 500 x 0.8 /
    // 1000 = 180.2.
    Map_Size_Only(2000, 1000);
    // Reset each time, since the previous case's OK calibrated the map.
    St.Map_Not_Calibrated = 1;
    Frm_CadBmp d;
    d.show();
    T_Project_Params& e = St.Project_Params_Edit;
    e.Cal_NW_Set = e.Cal_SE_Set = 1;
    e.Cal_NW_X = 500, e.Cal_NW_Y = 100, e.Cal_SE_X = 1500, e.Cal_SE_Y = 900;
    e.Cal_NW_Lat = 46, e.Cal_SE_Lat = 45, e.Cal_NW_Lon = c.nw_lon, e.Cal_SE_Lon = c.se_lon;
    ui.boxes.clear();
    // An answer is queued only when a box is expected, so an unexpected box shows as a wrong
    // First_Box.
    if (*c.box) ui.Answer(IDOK);
    d.Cmd_OK->click();
    EXPECT_EQ(First_Box(), c.box) << c.name;
    EXPECT_LE(ui.boxes.size(), 1u) << c.name;
    EXPECT_FALSE(d.isVisible()) << c.name << ": accepted";
    EXPECT_EQ(St.Map_Not_Calibrated, 0) << c.name;
  }
}

TEST_F(CadBmpTest, ClosingWithoutOkLeavesTheEditedCopyAsItWasAtOpening) {
  // Closes by Cancel, by the window's close, and by Escape on the picture.
  for (int how = 0; how < 3; ++how) {
    Map_Size_Only(300, 200);
    T_Project_Params& e = St.Project_Params_Edit;
    // Points accepted by an earlier visit, not yet committed (the wizard commits at its OK).
    e.Cal_NW_X = 3;
    e.Cal_NW_Y = 4;
    e.Cal_SE_X = 250;
    e.Cal_SE_Y = 150;
    e.Cal_NW_Set = 1;
    e.Cal_SE_Set = 1;
    // The committed points are zero and unset, unlike the edited ones, so a leak from one copy
    // into the other would show.
    St.Cal_NW_X = St.Cal_NW_Y = St.Cal_SE_X = St.Cal_SE_Y = 0;
    St.Cal_NW_Set = St.Cal_SE_Set = 0;
    St.Map_Not_Calibrated = 1;
    // A copy of the edited parameters at opening, to compare the coordinates against after
    // closing.
    const T_Project_Params before = e;
    Frm_CadBmp d;
    d.show();
    d.Cmd_CadNW_Click();
    Click_At(d, 20, 30);
    d.Cmd_CadSE_Click();
    Click_At(d, 200, 100);
    d.NWLatDec->setText("47.5");
    EXPECT_TRUE(d.NWLatDec_Validate());
    d.SELonDec->setText("E007:30:00");
    EXPECT_TRUE(d.SELonDec_Validate());
    // Every edit above was accepted, yet each way of closing must undo them all in the edited
    // copy.
    if (how == 0) d.Cmd_Cancel->click();
    if (how == 1) d.close();
    if (how == 2) QTest::keyClick(d.Pic, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible()) << how;
    EXPECT_EQ(std::vector<int>({e.Cal_NW_X, e.Cal_NW_Y, e.Cal_SE_X, e.Cal_SE_Y, e.Cal_NW_Set, e.Cal_SE_Set}),
              std::vector<int>({3, 4, 250, 150, 1, 1}))
        << how;
    EXPECT_EQ(std::vector<double>({e.Cal_NW_Lat, e.Cal_NW_Lon, e.Cal_SE_Lat, e.Cal_SE_Lon}),
              std::vector<double>({before.Cal_NW_Lat, before.Cal_NW_Lon, before.Cal_SE_Lat, before.Cal_SE_Lon}))
        << how;
    EXPECT_EQ(St.Map_Not_Calibrated, 1);
    EXPECT_EQ(St.Map_North_Lat, 0) << "nothing derived";
  }
}

TEST_F(CadBmpTest, ARefusedCoordinateBlocksTheOkClick) {
  Map_Size_Only(300, 200);
  T_Project_Params& e = St.Project_Params_Edit;
  e.Cal_NW_Set = e.Cal_SE_Set = 1;
  // NW is at (0, 0) from Map_Size_Only, so the points are well placed and only the latitude can
  // block OK.
  e.Cal_SE_X = 299;
  e.Cal_SE_Y = 199;
  Frm_CadBmp d;
  d.show();
  // Without an active window the box cannot hold focus offscreen.
  QApplication::setActiveWindow(&d);
  d.NWLatDec->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(d.NWLatDec->hasFocus());
  d.NWLatDec->setText("95");
  ui.Answer(IDOK);
  // The click moves the focus off the box, which checks the text 95 and refuses it before OK can
  // act.
  QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(First_Box(), "(2)");
  EXPECT_TRUE(d.isVisible()) << "the click on OK was swallowed";
  // Focus goes back to the refused box.
  EXPECT_TRUE(d.NWLatDec->hasFocus());
  EXPECT_EQ(St.Map_Not_Calibrated, 1);
  // Corrected, the next click goes through.
  d.NWLatDec->setText("46");
  // The box's text is now accepted and the click reaches OK.
  QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(St.Map_Not_Calibrated, 0);
  EXPECT_EQ(St.Map_North_Lat, 46.0);
}

TEST_F(CadBmpTest, ShownThroughTheSeam) {
  // Registers the dialog under its name, so Show_Dialog can open it.
  Register_Frm_CadBmp();
  Map_Size_Only(300, 200);
  bool seen = false;
  // Runs inside the modal dialog's event loop, once the dialog is open; a failed assertion returns
  // only from this lambda.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<Frm_CadBmp*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    d->Cmd_Cancel->click();
  });
  // Show_Dialog must return true after the dialog is cancelled, and the timer must have found it.
  EXPECT_TRUE(Show_Dialog("Frm_CadBmp"));
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace vx
