// The map's tile pictures: read when a view draws them, held in a cache bounded in bytes,
// and given back to the system when the map goes.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "imaging/qt/tile_image.h"
#include "imaging/map_import.h"
#include "map/redraw.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "tests/editor/frm_fixture.h"

namespace vx {
namespace {

using test::Frm_Test;

// What the process holds in memory now.
std::size_t Resident_Bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class Tile_Pictures_Test : public Frm_Test {
 protected:
  // The demo project open, its 2100 x 1300 map cut again into tiles of `side`, and a small
  // picture so that a view shows a few of them.
  void Open_Demo_In_Tiles(int32_t side) {
    demo = Demo_Copy();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    map = Bmp_Image_Load(std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp");
    ASSERT_EQ(map.size(), QSize(2100, 1300));
    St.Tile_Size = side;
    int16_t err = 1;
    Map_Bmp_Import(Main_Progress(), St.Map_Bitmap, err);
    ASSERT_EQ(err, 0);
    St.Tiles_Across = static_cast<int16_t>((2100 + side - 1) / side);
    St.Tiles_Down = static_cast<int16_t>((1300 + side - 1) / side);
    St.Tile_Count = static_cast<int16_t>(St.Tiles_Across * St.Tiles_Down);
    frm->Pic->resize(400, 300);
    ASSERT_EQ(frm->Pic->Scale_Width(), 400);
    test::Tiles_Only();
  }

  // The tiles a view of the present zoom and scroll draws.
  std::set<int32_t> In_View() const {
    std::set<int32_t> k;
    for (const Tile_Piece& p : Tile_Pieces(frm->Pic->Scale_Width(), frm->Pic->Scale_Height())) k.insert(p.K);
    return k;
  }

  // Tiles held at any copy.
  std::set<int32_t> Held() const {
    std::set<int32_t> k;
    for (int32_t t = 0; t < frm->WPic.Count(); ++t)
      for (int32_t level = 0; level <= 30; ++level)
        if (frm->WPic.Held(t, level)) k.insert(t);
    return k;
  }

  // Picture pixels at zoom 1 that are not the map's own, with (left, top) at the corner.
  int Wrong_At_Zoom_1(double left, double top) const {
    const QImage& pic = frm->Pic->Image();
    const QRgb back = Win_Color(frm->Pic->Back_Color()).rgb();
    int wrong = 0;
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x) {
        const int mx = static_cast<int>(left) + x, my = static_cast<int>(top) + y;
        const bool on_map = mx >= 0 && my >= 0 && mx < 2100 && my < 1300;
        wrong += pic.pixel(x, y) != (on_map ? map.pixel(mx, my) : back);
      }
    return wrong;
  }

  std::string demo;
  QImage map;
};

// The open reads the tiles its view shows and no other; a view drawn later reads only those
// it shows that are not held yet.
TEST_F(Tile_Pictures_Test, AnOpenReadsOnlyTheTilesInView) {
  Open_Demo_In_Tiles(250);  // 9 x 6 tiles
  struct View {
    double zoom, left, top;
  };
  const View views[] = {{1, 0, 0},         {1, 1000, 600},     {1, 1990, 1190}, {1.7, 40, 800},
                        {0.3, 100, 100},   {0.3, -500, -200},  {400.0 / 2100, 0, 0}, {0.05, 0, 0},
                        {1, -1000, -1000}, {1, 3000, 0}};
  for (const View& v : views) {
    test::Tile_View_At(v.zoom, v.left, v.top);
    frm->Map_Tiles_Load();
    const std::set<int32_t> shown = In_View();
    EXPECT_EQ(frm->WPic.Reads(), static_cast<int64_t>(shown.size())) << v.zoom << " " << v.left;
    EXPECT_EQ(Held(), shown) << v.zoom << " " << v.left;
    // The redraw finds them all held.
    frm->Map_Redraw();
    EXPECT_EQ(frm->WPic.Reads(), static_cast<int64_t>(shown.size()));
    EXPECT_TRUE(ui.boxes.empty());
  }
  // A step to the right reads the column of tiles that comes into view, and only it.
  test::Tile_View_At(1, 0, 0);
  frm->Map_Tiles_Load();
  const std::set<int32_t> before = In_View();
  test::Tile_View_At(1, 250, 0);
  frm->Map_Redraw();
  std::set<int32_t> now = In_View(), added;
  for (int32_t k : now)
    if (!before.count(k)) added.insert(k);
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(frm->WPic.Reads(), static_cast<int64_t>(before.size() + added.size()));
  EXPECT_EQ(Wrong_At_Zoom_1(250, 0), 0);
}

// Scrolling over the whole map at several zooms never holds more than the bound, and every
// view is drawn right, though most tiles are let go and read again on the way.
TEST_F(Tile_Pictures_Test, TheCacheStaysWithinItsBoundAcrossTheWholeMap) {
  Open_Demo_In_Tiles(250);
  frm->Map_Tiles_Load();
  const std::size_t bound = 800 * 1000;  // about 12 tiles of 250 x 250 at 8 bits; a view shows up to 9
  frm->WPic.Set_Bound(bound);
  std::size_t most = 0;
  for (double zoom : {1.0, 0.5, 0.3, 2.0}) {
    const double step_x = 170 / zoom, step_y = 130 / zoom;
    for (double top = -100; top < 1300; top += step_y)
      for (double left = -100; left < 2100; left += step_x) {
        test::Tile_View_At(zoom, left, top);
        frm->Map_Redraw();
        EXPECT_LE(frm->WPic.Bytes(), bound) << zoom << " " << left << " " << top;
        most = std::max(most, frm->WPic.Bytes());
        if (zoom == 1) {
          EXPECT_EQ(Wrong_At_Zoom_1(left, top), 0) << left << " " << top;
        }
        // What the view shows is held, at the copy its zoom is drawn from.
        for (int32_t k : In_View()) EXPECT_TRUE(frm->WPic.Held(k, frm->WPic.Get(k, Tile_Level_Of_Zoom(zoom)).Level));
      }
  }
  EXPECT_GT(most, bound / 2) << "the bound was reached";
  EXPECT_GT(frm->WPic.Reads(), 3 * 54) << "tiles were let go and read again";
  EXPECT_TRUE(ui.boxes.empty());
}

// A tile let go and drawn again gives the same picture, at every zoom.
TEST_F(Tile_Pictures_Test, ATileLetGoAndDrawnAgainIsTheSame) {
  Open_Demo_In_Tiles(250);
  frm->WPic.Set_Bound(600 * 1000);
  for (double zoom : {1.0, 0.7, 0.4, 0.2, 0.11}) {
    test::Tile_View_At(zoom, 230, 180);
    frm->Map_Tiles_Load();
    frm->Map_Redraw();
    const QImage first = frm->Pic->Image().copy();
    const std::set<int32_t> shown = In_View();
    // Far away, until none of this view's pictures is held.
    for (double top : {700.0, 1000.0})
      for (double left : {1800.0, 1400.0, 1000.0}) {
        test::Tile_View_At(1, left, top);
        frm->Map_Redraw();
      }
    const int32_t level = Tile_Level_Of_Zoom(zoom);
    for (int32_t k : shown) ASSERT_FALSE(frm->WPic.Held(k, level)) << zoom << " tile " << k;
    const int64_t reads = frm->WPic.Reads();
    test::Tile_View_At(zoom, 230, 180);
    frm->Map_Redraw();
    EXPECT_EQ(frm->WPic.Reads(), reads + static_cast<int64_t>(shown.size()));
    EXPECT_TRUE(frm->Pic->Image() == first) << zoom;
  }
}

// A tile is read a piece at a time, the stop looked at between: a stopped read holds nothing
// and leaves the tile readable, and a read that goes on gives the map's own pixels.
TEST_F(Tile_Pictures_Test, AStoppedReadLeavesTheTileReadable) {
  // Tile 0 is 2000 x 1300 pixels of 8 bits: three pieces.
  Open_Demo_In_Tiles(2000);
  frm->WPic.Reset(St.Tile_Count);
  int looks = 0;
  const Tile_Pictures::Picture stopped = frm->WPic.Get(0, 0, [&] { return ++looks > 0; });
  EXPECT_TRUE(stopped.Img.isNull());
  EXPECT_GE(looks, 1) << "the stop was not looked at";
  EXPECT_FALSE(frm->WPic.Held(0, 0));
  EXPECT_EQ(frm->WPic.Reads(), 0);
  EXPECT_NE(frm->WPic.Identity(0, 0), -1) << "a stopped read made the tile unreadable";
  EXPECT_EQ(frm->WPic.Unreadable_Unsaid(), "");
  looks = 0;
  const QImage whole = frm->WPic.Get(0, 0, [&] { return ++looks > 2; }).Img;
  EXPECT_EQ(looks, 2) << "the stop was not looked at between the pieces";
  ASSERT_EQ(whole.size(), QSize(2000, 1300));
  EXPECT_TRUE(frm->WPic.Held(0, 0));
  int wrong = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) wrong += whole.pixel(x, y) != map.pixel(x, y);
  EXPECT_EQ(wrong, 0);
}

// The redraw clears only the picture the map's pieces leave: whatever the picture held before
// (another view, a zoom further in, a colour found nowhere on the map), a view gives the same
// pixels as from a cleared picture, at zooms whose pieces meet with rounding and with the map
// wholly in view, partly off it, or away.
TEST_F(Tile_Pictures_Test, ARedrawKeepsNothingOfThePictureBefore) {
  Open_Demo_In_Tiles(250);
  frm->Map_Tiles_Load();
  struct View {
    double zoom, left, top;
  };
  const View views[] = {{1, 1900, 1100},     {1, -130, -70},  {0.3, -500, -200}, {0.37, 13, 7},
                        {400.0 / 2100, 0, 0}, {0.05, -40, 0},  {0.7, 230, 180},   {1.7, 2000, 1250},
                        {1, -1000, -1000},    {0.11, 1700, 900}};
  QImage stray(frm->Pic->Scale_Width(), frm->Pic->Scale_Height(), QImage::Format_RGB32);
  stray.fill(qRgb(3, 254, 129));
  for (const View& v : views) {
    test::Tile_View_At(v.zoom, v.left, v.top);
    frm->Pic->Cls();
    frm->Map_Redraw();
    const QImage clean = frm->Pic->Image().copy();
    if (v.zoom == 1) {
      EXPECT_EQ(Wrong_At_Zoom_1(v.left, v.top), 0) << v.left << " " << v.top;
    }
    for (const View& before : views) {
      // Twice from each start: the second draw of a view may be the picture kept from the first.
      for (int k = 0; k < 2; ++k) {
        test::Tile_View_At(before.zoom, before.left, before.top);
        frm->Map_Redraw();
        test::Tile_View_At(v.zoom, v.left, v.top);
        frm->Map_Redraw();
        EXPECT_TRUE(frm->Pic->Image() == clean) << v.zoom << " " << v.left << " after " << before.zoom << " "
                                                << before.left;
        ASSERT_TRUE(frm->Pic->Buffer_Set(stray));
        frm->Map_Redraw();
        EXPECT_TRUE(frm->Pic->Image() == clean) << v.zoom << " " << v.left << " over the stray colour";
      }
    }
  }
  // The map hidden: all of the picture cleared.
  St.Show_Map_Bmp = 0;
  ASSERT_TRUE(frm->Pic->Buffer_Set(stray));
  frm->Map_Redraw();
  const QImage& hidden = frm->Pic->Image();
  int wrong = 0;
  for (int y = 0; y < hidden.height(); ++y)
    for (int x = 0; x < hidden.width(); ++x) wrong += hidden.pixel(x, y) != Win_Color(frm->Pic->Back_Color()).rgb();
  EXPECT_EQ(wrong, 0);
  St.Show_Map_Bmp = 1;
}

// A 24-bit map of side x side pixels, each row its own pattern.
void Write_Map_24(const std::string& path, int32_t side) {
  const uint64_t stride = (static_cast<uint64_t>(side) * 3 + 3) / 4 * 4;
  const uint64_t size = 54 + stride * static_cast<uint64_t>(side);
  std::vector<uint8_t> head(54, 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put(2, static_cast<uint32_t>(size), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(side), 4);
  put(22, static_cast<uint32_t>(side), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), 54);
  std::vector<uint8_t> row(stride);
  for (int32_t y = 0; y < side; ++y) {
    for (uint64_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>((i / 7) ^ (static_cast<uint64_t>(y) / 5));
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

// After Close the tiles' memory is the system's again, not kept by the program.
TEST_F(Tile_Pictures_Test, CloseGivesTheMapsMemoryBack) {
  demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  // A 4000 x 4000 24-bit map in 4 tiles of 12 MB, each drawn at zoom 1.
  const std::string big = app.File("big.bmp");
  Write_Map_24(big, 4000);
  St.Tile_Size = 2000;
  int16_t err = 1;
  Map_Bmp_Import(Main_Progress(), big, err);
  ASSERT_EQ(err, 0);
  std::filesystem::remove(big);
  St.Map_Width = St.Map_Height = 4000;
  St.Tiles_Across = St.Tiles_Down = 2;
  St.Tile_Count = 4;
  test::Tiles_Only();
  const std::size_t before = Resident_Bytes();
  frm->Map_Tiles_Load();
  for (double left : {0.0, 2000.0})
    for (double top : {0.0, 2000.0}) {
      test::Tile_View_At(1, left, top);
      frm->Map_Redraw();
    }
  const std::size_t tiles = 4 * std::size_t{2000} * 6000;
  ASSERT_EQ(frm->WPic.Bytes(), tiles);
  const std::size_t open = Resident_Bytes();
  ASSERT_GT(open, before + tiles * 9 / 10);
  ui.Answer(IDNO);  // not saved
  frm->Mnu_File_Close_Click();
  ASSERT_EQ(St.Project_Is_Open, 0);
  EXPECT_EQ(frm->WPic.Bytes(), 0u);
  EXPECT_EQ(frm->WPic.Count(), 0);
  const std::size_t closed = Resident_Bytes();
  EXPECT_LT(closed, open - tiles * 9 / 10) << "open " << open / 1000000 << " MB, closed " << closed / 1000000 << " MB";
}

}  // namespace
}  // namespace vx
