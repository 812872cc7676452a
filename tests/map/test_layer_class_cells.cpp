// Land-class and water-class cells: the record of each drawn cell, the hatching and the
// previews of the simulator's class textures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/numbers.h"
#include "map/layer_class_cells.h"
#include "map/layer_grid.h"
#include "map/view.h"
#include "tests/map/layer_fixture.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

using test::Fake_Surface;

// A 24-bit bitmap of one colour.
std::string Bmp24(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  // Each row is padded to a multiple of 4 bytes; for w 256, 256 * 3 = 768 is already one.
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  // The 54 bytes before the pixels are the 14-byte file header and the 40-byte info header.
  std::string f(54 + static_cast<std::size_t>(stride) * h, '\0');
  // Writes v little-endian over n bytes from offset at.
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  // The file size, pixel offset 54, info header size 40, width, height (positive, so rows
  // bottom-up), 1 plane, 24 bits per pixel and the pixel data size, at their offsets in the
  // headers.
  put(2, static_cast<uint32_t>(f.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<uint32_t>(stride * h), 4);
  // Every pixel gets the same colour, stored as blue, green, red.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
      f[at] = static_cast<char>(b);
      f[at + 1] = static_cast<char>(g);
      f[at + 2] = static_cast<char>(r);
    }
  return f;
}

// A grid of 20 x 20 cells of 40 map pixels, viewed at zoom 1 from the map's origin, so cell column
// c starts at view x (c - 1) * 40. The picture is grey-free apart from hatches, since the grid
// colour is a lighter grey.
class Layer_Class_Cells_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Project_Empty();
    St.Show_Grid = 1;
    St.Grid_Colour = 0xC0C0C0;
    test::Grid_Calibrate(20, 20, 40);
    test::View_Place(400, 300, 1, 0, 0);
    // The simulator folder, its texture folder spelt in another case than the program's.
    St.Fs_Dir = app.File("FS") + "/";
    app.Write("FS/SCENEDB/World/texture/012B2SU1.BMP", Bmp24(256, 256, 0, 200, 0));
    app.Write("FS/SCENEDB/World/texture/001b2wa1.bmp", Bmp24(256, 256, 0, 0, 200));
    app.Write("FS/SCENEDB/World/texture/252b2wa1.bmp", Bmp24(128, 128, 0, 0, 100));
    app.Write("FS/SCENEDB/World/texture/013b2su1.bmp", "BM not a bitmap at all, just text long enough to be read"
                                                       " as one by the identification of the texture formats....");
    app.Write("Resource/LC.txt", "135 012 Mixed forest\r\n136 099 No such texture\r\n137 013 Broken texture\r\n");
  }
  // Adds a record to the land or the water list under the key of grid column c, row r, and returns
  // its index.
  int32_t Class_Cell(bool land, int32_t c, int32_t r, uint8_t cls) {
    const int32_t i = land ? LC_Cell_Add() : WC_Cell_Add();
    (land ? St.LC_Cells : St.WC_Cells)[i] = {test::Test_Cell_Key(c, r), cls};
    return i;
  }
  // Grey hatch lines drawn, as their x positions.
  std::vector<int32_t> Hatches() const {
    std::vector<int32_t> xs;
    for (const auto& l : s.pic.lines)
      if (l.Colour == Colour_Grey) xs.push_back(l.Pts[0].x);
    return xs;
  }
  test::Temp_App_Dir app;
  Fake_Surface s{400, 300};
};

TEST_F(Layer_Class_Cells_Test, LandClassListLookup) {
  const std::string list = app.File("Resource/list.txt");
  const struct {
    const char* name;
    const char* text;
    int32_t cls;
    bool found;
    int32_t texture;
  } cases[] = {
      {"first line of the class", "100 004 a\n135 012 b\n135 077 c\n", 135, true, 12},
      {"numbers read as far as they go", " 35  7x\n", 35, true, 7},
      {"a line without a class number counts as class 0", "abc 021\n  0 022\n", 0, true, 21},
      {"no texture number reads 0", "  7\n", 7, true, 0},
      {"a class that no line carries", "100 004\n", 101, false, 0},
      {"an empty list", "", 0, false, 0},
      {"a texture number beyond any integer", "  9 9e9\n", 9, false, 0},
  };
  for (const auto& c : cases) {
    // The list file is rewritten for each case at the same path.
    app.Write("Resource/list.txt", c.text);
    int32_t texture = 0;
    EXPECT_EQ(Land_Class_Texture(list, c.cls, texture), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(texture, c.texture) << c.name;
    }
  }
  int32_t texture = 0;
  // A list that does not exist finds nothing.
  EXPECT_FALSE(Land_Class_Texture(app.File("Resource/none.txt"), 0, texture));
}

// The texture number is zero-padded to three digits, more when it needs them; land names end in
// su1, water names in wa1.
TEST_F(Layer_Class_Cells_Test, TextureFileNames) {
  EXPECT_EQ(Class_Texture_File(12, false), "012b2su1.bmp");
  EXPECT_EQ(Class_Texture_File(1234, false), "1234b2su1.bmp");
  EXPECT_EQ(Class_Texture_File(1, true), "001b2wa1.bmp");
  EXPECT_EQ(Class_Texture_File(0, true), "000b2wa1.bmp");
  EXPECT_EQ(Class_Texture_File(255, true), "255b2wa1.bmp");
}

// Cell column 3, row 2 spans view x 80 to 120 and y 40 to 80, so its preview is 41 pixels each way
// to take in both edges, from the whole 256 x 256 texture. Class 135 reaches texture 012 through
// the list, though the file on disk is spelt in upper case.
TEST_F(Layer_Class_Cells_Test, PreviewsCoverTheirCellInclusive) {
  St.Mode_LC = 1;
  St.Show_Textures = 1;
  Class_Cell(true, 3, 2, 135);
  Class_Cells_Draw();
  ASSERT_EQ(s.preview_blits.size(), 1u);
  EXPECT_EQ(s.preview_blits[0].Dest, (Rect32{80, 40, 41, 41})) << "left to right and top to bottom inclusive";
  EXPECT_EQ(s.preview_blits[0].Src, (Rect32{0, 0, 256, 256}));
  EXPECT_TRUE(Hatches().empty());
  EXPECT_EQ(St.Tmp_Preview_File, app.File("Temp/$BmpLCWC.bmp"));
  EXPECT_TRUE(std::filesystem::exists(St.Tmp_Preview_File)) << "the last preview stays in Temp";
  ASSERT_EQ(s.loads.size(), 1u);
  EXPECT_EQ(s.loads[0], St.Tmp_Preview_File);
  EXPECT_EQ(s.preview_clears, 1) << "the preview picture is emptied at the end";
  EXPECT_EQ(s.refreshes, 1);
}

// Water class 1 reads 001b2wa1 and 252 reads 252b2wa1 straight from the class number without any
// list; class 7 has no file and is hatched.
TEST_F(Layer_Class_Cells_Test, WaterPreviewsAreNamedAfterTheClass) {
  St.Mode_WC = 1;
  St.Show_Textures = 1;
  Class_Cell(false, 1, 1, 1);
  Class_Cell(false, 2, 1, 252);  // no limit on water classes
  Class_Cell(false, 3, 1, 7);    // no texture of that class
  Class_Cells_Draw();
  EXPECT_EQ(s.preview_blits.size(), 2u);
  EXPECT_EQ(Hatches().size(), 3u) << "the cell without a texture is hatched (40 pixels: 3 lines)";
}

// Each case reruns SetUp to restore the files and the simulator folder a previous case spoiled,
// then empties the cells, the picture and the blits. The cell from x 80 to 120 is hatched at 90,
// 100 and 110.
TEST_F(Layer_Class_Cells_Test, CellsWithoutAPreviewAreHatched) {
  const struct {
    const char* name;
    uint8_t cls;
    void (*spoil)(test::Temp_App_Dir&);
  } cases[] = {
      {"land class 252", 252, nullptr},
      {"land class 255", 255, nullptr},
      {"a class missing from the list", 140, nullptr},
      {"a texture that does not exist", 136, nullptr},
      {"a texture that does not convert", 137, nullptr},
      {"no land-class list", 135, [](test::Temp_App_Dir& a) { std::filesystem::remove(a.File("Resource/LC.txt")); }},
      {"no texture folder", 135, [](test::Temp_App_Dir& a) { std::filesystem::remove_all(a.File("FS/SCENEDB")); }},
      {"no simulator folder", 135, [](test::Temp_App_Dir&) { St.Fs_Dir.clear(); }},
  };
  for (const auto& c : cases) {
    SetUp();
    St.LC_Cell_Count = 0;
    s.pic.Clear();
    s.preview_blits.clear();
    St.Mode_LC = 1;
    St.Show_Textures = 1;
    Class_Cell(true, 3, 2, c.cls);
    if (c.spoil) c.spoil(app);
    Class_Cells_Draw();
    EXPECT_TRUE(s.preview_blits.empty()) << c.name;
    EXPECT_EQ(Hatches(), (std::vector<int32_t>{90, 100, 110})) << c.name;
  }
}

// A texture folder reachable from the current folder must not be used when the simulator folder is
// empty; the current folder is put back before the checks.
TEST_F(Layer_Class_Cells_Test, AnEmptySimulatorFolderNeverLooksInTheCurrentFolder) {
  app.Write("cwd/Scenedb/world/Texture/012b2su1.bmp", Bmp24(256, 256, 0, 200, 0));
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(app.File("cwd"));
  St.Fs_Dir.clear();
  St.Mode_LC = 1;
  St.Show_Textures = 1;
  Class_Cell(true, 3, 2, 135);
  Class_Cells_Draw();
  std::filesystem::current_path(old);
  EXPECT_TRUE(s.preview_blits.empty());
  EXPECT_EQ(Hatches().size(), 3u);
}

// Both records carry the same key: the first, with a preview, is drawn, and the second, which
// would be hatched, leaves no hatch.
TEST_F(Layer_Class_Cells_Test, TheFirstRecordOfACellIsDrawn) {
  St.Mode_LC = 1;
  St.Show_Textures = 1;
  Class_Cell(true, 3, 2, 135);  // has a preview
  Class_Cell(true, 3, 2, 252);  // would be hatched
  Class_Cells_Draw();
  EXPECT_EQ(s.preview_blits.size(), 1u);
  EXPECT_TRUE(Hatches().empty());
}

// Without Show_Textures a land cell is hatched even though class 135 has a texture; in water-class
// mode the land list is not drawn at all.
TEST_F(Layer_Class_Cells_Test, OnlyTheActiveListIsDrawn) {
  Class_Cell(true, 3, 2, 135);
  St.Mode_WC = 1;
  Class_Cells_Draw();
  EXPECT_TRUE(Hatches().empty()) << "a land-class cell in water-class mode";
  St.Mode_WC = 0;
  St.Mode_LC = 1;
  s.pic.Clear();
  Class_Cells_Draw();
  EXPECT_EQ(Hatches().size(), 3u);
}

// Zoom 4.9 / 40 makes a 40-pixel cell 4.9 view pixels wide, just under 5: the grid still draws but
// the cell does not.
TEST_F(Layer_Class_Cells_Test, NothingWithoutTheGridAndNoCellsWhenTooSmall) {
  St.Mode_LC = 1;
  Class_Cell(true, 3, 2, 135);
  St.Show_Grid = 0;
  Class_Cells_Draw();
  EXPECT_TRUE(s.pic.lines.empty());
  EXPECT_EQ(s.refreshes, 0);
  St.Show_Grid = 1;
  test::View_Place(400, 300, 4.9 / 40, 0, 0);
  Class_Cells_Draw();
  EXPECT_FALSE(s.pic.lines.empty()) << "the grid is drawn";
  EXPECT_TRUE(Hatches().empty()) << "cells under 5 pixels are not";
}

// Each record shows in the cell of its key, whatever the zoom and the scroll, also when
// the drawn cell's centre falls exactly between grid nodes.
TEST_F(Layer_Class_Cells_Test, RecordsShowInTheirOwnCellAtEveryView) {
  // Cell column 5, row 4 spans map x 160 to 200 and y 120 to 160. For every view, including ones
  // offset by half a pixel, each hatch must lie strictly between the cell's left and right view
  // edges and run from its top to its bottom within half a pixel, and the hatch count must match
  // Hatch_Count for the cell's width in view pixels.
  St.Mode_LC = 1;
  Class_Cell(true, 5, 4, 135);
  const struct {
    double zoom, left_x, top_y;
  } views[] = {{1, 0, 0}, {1, 0.5, 0.5}, {0.5, -3.25, 7.75}, {2, 90.5, 70.5}, {2.3, 101.13, 77.7}, {0.2, 0, 0}, {3, 150, 110}};
  for (const auto& v : views) {
    s.pic.Clear();
    test::View_Place(400, 300, v.zoom, v.left_x, v.top_y);
    Class_Cells_Draw();
    double l = 0, t = 0, r = 0, b = 0;
    // The view positions of the cell's top-left and bottom-right map corners.
    Img_To_Screen(4 * 40, 3 * 40, l, t);
    Img_To_Screen(5 * 40, 4 * 40, r, b);
    const std::vector<int32_t> xs = Hatches();
    ASSERT_EQ(xs.size(), static_cast<std::size_t>(Hatch_Count(40 * v.zoom))) << v.zoom << " " << v.left_x;
    for (const auto& line : s.pic.lines) {
      if (line.Colour != Colour_Grey) continue;
      EXPECT_GT(line.Pts[0].x, l) << v.zoom << " " << v.left_x;
      EXPECT_LT(line.Pts[0].x, r) << v.zoom << " " << v.left_x;
      EXPECT_NEAR(line.Pts[0].y, t, 0.5) << v.zoom << " " << v.left_x;
      EXPECT_NEAR(line.Pts[1].y, b, 0.5) << v.zoom << " " << v.left_x;
    }
  }
}

}  // namespace
}  // namespace vx
