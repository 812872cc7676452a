// The grid over the map: which lines are visible and where, the LOD8 boundaries, the cell
// hatching of the area modes and the re-mesh sub-grid.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/numbers.h"
#include "map/layer_grid.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

using test::Fake_Surface;

// Fixture for the grid layer; it resets the global state St and starts from an empty project with
// the grid shown, grey lines and mesh level 2, and it draws into a 1000 x 800 fake surface. Tests
// that loop over cases call SetUp() again, because each case changes St.
class Layer_Grid_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    test::Project_Empty();
    St.Show_Grid = 1;
    St.Grid_Colour = 0xC0C0C0;
    St.Mesh_Lod = 2;
  }
  // Horizontal and vertical lines drawn, by their fixed coordinate.
  std::map<int32_t, test::Drawn_Line> Rows() const { return Lines(true); }
  std::map<int32_t, test::Drawn_Line> Cols() const { return Lines(false); }
  // Keys each line by its fixed coordinate: a row line has equal y at both ends, a column line
  // equal x. Two lines on one coordinate keep only the later one, so the map's size counts
  // distinct coordinates.
  std::map<int32_t, test::Drawn_Line> Lines(bool rows) const {
    std::map<int32_t, test::Drawn_Line> out;
    for (const auto& l : s.pic.lines) {
      if (rows && l.Pts[0].y == l.Pts[1].y) out[l.Pts[0].y] = l;
      if (!rows && l.Pts[0].x == l.Pts[1].x) out[l.Pts[0].x] = l;
    }
    return out;
  }
  // Adds a LOD area record for grid cell (c, r) and returns the index that Lod_Area_Add gave it.
  int32_t Lod_Area(int32_t c, int32_t r, int16_t fill, uint8_t attrib) {
    const int32_t i = Lod_Area_Add();
    St.Lod_Areas[i].Key = test::Test_Cell_Key(c, r);
    St.Lod_Areas[i].Fill_1x1 = fill;
    St.Lod_Areas[i].Attrib = attrib;
    return i;
  }
  Fake_Surface s{1000, 800};
};

TEST_F(Layer_Grid_Test, VisibleWindowWorkedExamples) {
  struct Case {
    const char* name;
    int32_t cols, rows;
    double zoom, left_x, top_y;
    int32_t first_col, last_col, first_row, last_row;
    double first_x, last_x, first_y;
  } cases[] = {
      {"west edge 250 pixels left of the view, cells 100 wide", 20, 20, 1, 250, 0, 3, 14, 1, 10, -50, 1050, 0},
      {"the whole grid inside the view", 5, 4, 1, -50, -30, 1, 6, 1, 5, 50, 550, 30},
      {"zoomed: cells 200 wide", 10, 10, 2, 75, 75, 1, 7, 1, 6, -150, 1050, -150},
      {"grid ends inside the view", 20, 20, 1, 1500, 1500, 16, 21, 16, 21, 0, 500, 0},
  };
  for (const Case& c : cases) {
    test::Grid_Calibrate(c.cols, c.rows, 100);
    test::View_Place(1000, 800, c.zoom, c.left_x, c.top_y);
    // The window gives the cell width on screen, and the same call stores the first and last
    // visible lines in St, which the checks below read.
    const Grid_Window g = Grid_View_Window(1000, 800);
    EXPECT_DOUBLE_EQ(g.Cw, 100 * c.zoom) << c.name;
    EXPECT_EQ(St.Grid_First_Col, c.first_col) << c.name;
    EXPECT_EQ(St.Grid_Last_Col, c.last_col) << c.name;
    EXPECT_EQ(St.Grid_First_Row, c.first_row) << c.name;
    EXPECT_EQ(St.Grid_Last_Row, c.last_row) << c.name;
    EXPECT_NEAR(St.Grid_First_X, c.first_x, 1e-9) << c.name;
    EXPECT_NEAR(St.Grid_Last_X, c.last_x, 1e-9) << c.name;
    EXPECT_NEAR(St.Grid_First_Y, c.first_y, 1e-9) << c.name;
  }
}

// At zoom 1.3 a cell is 130 pixels wide, and the view offset puts the grid's west edge at -123 *
// 1.3 on screen.
TEST_F(Layer_Grid_Test, LinesArePlacedAtTheirGridPositions) {
  test::Grid_Calibrate(20, 20, 100);
  test::View_Place(1000, 800, 1.3, 123, 77);
  Grid_Cells_Draw();
  // Column line c at (c - 1) cells from the west edge, from the first to the last row line.
  const double wx = -123 * 1.3, ny = -77 * 1.3;
  auto cols = Cols();
  auto rows = Rows();
  // One distinct x per visible column line, so no two lines were drawn over each other.
  ASSERT_EQ(cols.size(), static_cast<std::size_t>(St.Grid_Last_Col - St.Grid_First_Col + 1));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(St.Grid_Last_Row - St.Grid_First_Row + 1));
  for (int32_t c = St.Grid_First_Col; c <= St.Grid_Last_Col; ++c) {
    const int32_t x = Round_Sym(wx + (c - 1) * 130.0);
    ASSERT_TRUE(cols.count(x)) << "column line " << c << " at " << x;
    EXPECT_EQ(cols[x].Pts[0].y, Round_Sym(ny + (St.Grid_First_Row - 1) * 130.0));
    EXPECT_EQ(cols[x].Pts[1].y, Round_Sym(ny + (St.Grid_Last_Row - 1) * 130.0));
  }
  EXPECT_LT(cols.begin()->first, 0) << "one line beyond the left edge";
  EXPECT_GE(cols.rbegin()->first, 1000) << "one line beyond the right edge";
  // A whole grid draw asks the surface for exactly one refresh.
  EXPECT_EQ(s.refreshes, 1);
}

TEST_F(Layer_Grid_Test, Lod8BoundariesAreSolidRed) {
  // 40 rows and columns of 10 pixels: lines 1 and 33 lie on LOD8 boundaries.
  test::Grid_Calibrate(40, 40, 10);
  test::View_Place(1000, 800, 1, -5, -5);
  Grid_Cells_Draw();
  auto rows = Rows();
  auto cols = Cols();
  for (int32_t line = 1; line <= 41; ++line) {
    const int32_t at = 5 + (line - 1) * 10;
    const bool lod8 = line == 1 || line == 33;
    for (auto* set : {&rows, &cols}) {
      ASSERT_TRUE(set->count(at)) << line;
      const test::Drawn_Line& l = (*set)[at];
      EXPECT_EQ(l.Colour, lod8 ? Colour_Red : 0xC0C0C0) << "line " << line;
      EXPECT_EQ(l.Style, lod8 ? Draw_Style_Solid : Draw_Style_Dot) << "line " << line;
      EXPECT_EQ(l.Width, 1);
    }
  }
  // On the picture: the red row line is solid, its neighbour dotted.
  EXPECT_EQ(s.pic.Pixel(100, 5 + 32 * 10), Colour_Red);
  EXPECT_EQ(s.pic.Pixel(101, 5 + 32 * 10), Colour_Red);
  EXPECT_EQ(s.pic.Pixel(8, 15), 0xC0C0C0) << "a dotted line: every third pixel";
  EXPECT_EQ(s.pic.Pixel(9, 15), 0xFFFFFF);
  // Lines in the southern and western hemispheres are tested the same way.
  EXPECT_TRUE(Lod8_Boundary(-0.3515625 * 3, Lod8_Height));
  EXPECT_FALSE(Lod8_Boundary(-0.3515625 * 3 + Lod13_Height, Lod8_Height));
  EXPECT_TRUE(Lod8_Boundary(-180 + 0.46875 * 7, Lod8_Width));
}

// A 5 x 5 grid of 100-pixel cells is 500 pixels each way. Each offset puts it wholly outside the
// 1000 x 800 view, for example west edge at screen x 1200, or spanning -600 to -100. A LOD area
// record and its mode are set, so hatching must be skipped as well as lines.
TEST_F(Layer_Grid_Test, GridOutsideTheViewDrawsNothing) {
  test::Grid_Calibrate(5, 5, 100);
  Lod_Area(1, 1, 0, 0);
  St.Mode_Lod_Areas = 1;
  const struct {
    const char* name;
    double left_x, top_y;
  } cases[] = {{"grid right of the view", -1200, 0},
               {"grid left of the view", 600, 0},
               {"grid below the view", 0, -900},
               {"grid above the view", 0, 600},
               {"grid far away", 1e12, -1e12}};
  for (const auto& c : cases) {
    s.pic.Clear();
    test::View_Place(1000, 800, 1, c.left_x, c.top_y);
    Grid_Cells_Draw();
    EXPECT_TRUE(s.pic.lines.empty()) << c.name;
  }
}

// Each case calibrates a grid and then removes its extent in a single field. SetUp is needed first
// because the previous case left St spoiled.
TEST_F(Layer_Grid_Test, GridWithoutExtentDrawsNothing) {
  const struct {
    const char* name;
    void (*spoil)();
  } cases[] = {
      {"no rows", [] { St.Grid_South_Lat = St.Grid_North_Lat; }},
      {"no columns", [] { St.Grid_East_Lon = St.Grid_West_Lon; }},
      {"pixel bounds without height", [] { St.Grid_South_Y = St.Grid_North_Y; }},
      {"pixel bounds upside down", [] { St.Grid_South_Y = -100; }},
      {"no calibration at all", [] { St.Grid_North_Lat = St.Grid_South_Lat = St.Grid_West_Lon = St.Grid_East_Lon = 0; }},
  };
  for (const auto& c : cases) {
    SetUp();
    s.pic.Clear();
    test::Grid_Calibrate(5, 5, 100);
    Lod_Area(1, 1, 0, 0);
    St.Mode_Lod_Areas = 1;
    St.Mode_Alt_Points = 1;
    c.spoil();
    test::View_Place(1000, 800, 1, 0, 0);
    Grid_Cells_Draw();
    // With Mode_Alt_Points set, the sub-grid is attempted too, and it must also draw nothing.
    Lod13_Grid_Draw();
    EXPECT_TRUE(s.pic.lines.empty()) << c.name;
    // The first column stays at the value SetUp left, so the visible window was never stored.
    EXPECT_EQ(St.Grid_First_Col, 0) << c.name;
  }
}

// The thresholds for the on-screen cell width are: below 11 gives 1 line, below 31 gives 2, below
// 81 gives 3, below 150 gives 4, and from 150 on gives 6; no width gives 5.
TEST_F(Layer_Grid_Test, HatchCount) {
  const struct {
    double cw;
    int16_t n;
  } cases[] = {{5, 1}, {10.9, 1}, {11, 2}, {30.9, 2}, {31, 3}, {80.9, 3}, {81, 4}, {149, 4}, {149.99, 4}, {150, 6}, {400, 6}};
  for (const auto& c : cases) EXPECT_EQ(Hatch_Count(c.cw), c.n) << c.cw;
}

// Cell (2, 2) of 100-map-pixel cells at zoom cw / 100 spans cw to 2 * cw on screen both ways. Its
// n hatch lines split it into n + 1 equal parts; for cw 11 that is 11 + 3.67 and 11 + 7.33, drawn
// at 15 and 18.
TEST_F(Layer_Grid_Test, HatchLinesOfACellAtEachWidth) {
  // Cell widths on screen: below 5 pixels nothing is hatched.
  const struct {
    double cw;
    int lines;
  } cases[] = {{4.9, 0}, {5, 1}, {11, 2}, {31, 3}, {81, 4}, {150, 6}};
  for (const auto& c : cases) {
    SetUp();
    s.pic.Clear();
    test::Grid_Calibrate(10, 10, 100);
    Lod_Area(2, 2, 0, 0);
    St.Mode_Lod_Areas = 1;
    test::View_Place(1000, 800, c.cw / 100, 0, 0);
    Grid_Cells_Draw();
    std::vector<int32_t> xs;
    for (const auto& l : s.pic.lines)
      if (l.Colour == Colour_Yellow) {
        EXPECT_EQ(l.Style, Draw_Style_Dot);
        EXPECT_EQ(l.Pts[0].y, Round_Sym(c.cw)) << "from the cell's top";
        EXPECT_EQ(l.Pts[1].y, Round_Sym(2 * c.cw)) << "to its bottom";
        xs.push_back(l.Pts[0].x);
      }
    ASSERT_EQ(static_cast<int>(xs.size()), c.lines) << c.cw;
    for (int m = 1; m <= c.lines; ++m)
      EXPECT_EQ(xs[static_cast<std::size_t>(m - 1)], Round_Sym(c.cw / (c.lines + 1) * m + Round_Sym(c.cw))) << c.cw;
    EXPECT_FALSE(Cols().empty()) << "the grid is drawn at every width";
  }
}

// Cells are 20 pixels and the view starts at the origin, so cell (3, 3) spans 40 to 60 both ways.
TEST_F(Layer_Grid_Test, HatchingColoursAndTheFirstRecordOfACell) {
  test::Grid_Calibrate(40, 40, 20);
  test::View_Place(1000, 800, 1, 0, 0);
  // The lambdas capture nothing and touch only the global St, so they convert to plain function
  // pointers.
  struct Case {
    const char* name;
    void (*mode)();
    void (*records)();
    int32_t want;
  } cases[] = {
      {"area without 1x1 fill, water", [] { St.Mode_Lod_Areas = 1; },
       [] {
         // Fill_1x1 is 0 here, so the record is hatched yellow whatever its Attrib.
         auto i = Lod_Area_Add();
         St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[i].Fill_1x1 = 0;
         St.Lod_Areas[i].Attrib = 0;
       },
       Colour_Yellow},
      {"area without 1x1 fill, land", [] { St.Mode_Lod_Areas = 1; },
       [] {
         auto i = Lod_Area_Add();
         St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[i].Attrib = 1;
       },
       Colour_Yellow},
      {"filled water area", [] { St.Mode_Lod_Areas = 1; },
       [] {
         auto i = Lod_Area_Add();
         St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[i].Fill_1x1 = 1;
         St.Lod_Areas[i].Attrib = 0;
       },
       Colour_Blue},
      {"filled land area", [] { St.Mode_Lod_Areas = 1; },
       [] {
         auto i = Lod_Area_Add();
         St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[i].Fill_1x1 = 1;
         St.Lod_Areas[i].Attrib = 1;
       },
       Colour_Magenta},
      {"filled flatten area", [] { St.Mode_Lod_Areas = 1; },
       [] {
         auto i = Lod_Area_Add();
         St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[i].Fill_1x1 = 1;
         St.Lod_Areas[i].Attrib = 2;
       },
       Colour_Black},
      {"two records of one cell: the first is drawn", [] { St.Mode_Lod_Areas = 1; },
       [] {
         // A record of another cell comes first, so the first record of cell (3, 3) is not record
         // 1 overall. Of the two records of (3, 3), the earlier one with Attrib 1 must be drawn
         // magenta, not the later one's blue.
         auto other = Lod_Area_Add();
         St.Lod_Areas[other].Key = test::Test_Cell_Key(9, 9);
         St.Lod_Areas[other].Fill_1x1 = 1;
         auto i = Lod_Area_Add();
         St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[i].Fill_1x1 = 1;
         St.Lod_Areas[i].Attrib = 1;
         auto j = Lod_Area_Add();
         St.Lod_Areas[j].Key = test::Test_Cell_Key(3, 3);
         St.Lod_Areas[j].Fill_1x1 = 1;
         St.Lod_Areas[j].Attrib = 0;
       },
       Colour_Magenta},
      {"water LOD8 cell", [] { St.Mode_Lod8_Cells = 1; },
       [] {
         // The LOD8 cell is built from the LOD8 column and row of cell (3, 3), so it covers that
         // cell and all its neighbours in the same LOD8 block.
         auto i = Lod8_Cell_Add();
         const T_Cell_Key k = test::Test_Cell_Key(3, 3);
         St.Lod8_Cells[i] = New_Lod8_Cell(k.Col8, k.Row8);
         St.Lod8_Cells[i].Attrib = 0;
       },
       Colour_Blue},
      {"land LOD8 cell", [] { St.Mode_Lod8_Cells = 1; },
       [] {
         auto i = Lod8_Cell_Add();
         const T_Cell_Key k = test::Test_Cell_Key(3, 3);
         St.Lod8_Cells[i] = New_Lod8_Cell(k.Col8, k.Row8);
         St.Lod8_Cells[i].Attrib = 1;
       },
       Colour_Magenta},
      {"flatten LOD8 cell", [] { St.Mode_Lod8_Cells = 1; },
       [] {
         auto i = Lod8_Cell_Add();
         const T_Cell_Key k = test::Test_Cell_Key(3, 3);
         St.Lod8_Cells[i] = New_Lod8_Cell(k.Col8, k.Row8);
         St.Lod8_Cells[i].Attrib = 3;
       },
       Colour_Black},
      {"exclusion area", [] { St.Mode_Excl = 1; },
       [] {
         auto i = Excl_Area_Add();
         St.Excl_Areas[i] = New_Excl_Area(test::Test_Cell_Key(3, 3));
       },
       Colour_Grey},
  };
  for (const Case& c : cases) {
    SetUp();
    test::Grid_Calibrate(40, 40, 20);
    test::View_Place(1000, 800, 1, 0, 0);
    s.pic.Clear();
    c.mode();
    c.records();
    Grid_Cells_Draw();
    // Cell (3, 3) spans x 40 .. 60; 20 pixels wide it has 2 hatch lines, at 46.7 and 53.3.
    EXPECT_EQ(s.pic.Pixel(47, 40), c.want) << c.name;
    EXPECT_EQ(s.pic.Pixel(53, 40), c.want) << c.name;
    // y 663 falls in cell row 34, past the 32 rows (y 0 to 640) of the first LOD8 block, so even a
    // LOD8 cell record leaves it blank.
    EXPECT_EQ(s.pic.Pixel(47, 663), 0xFFFFFF) << c.name << ": a cell of the next LOD8 row is not hatched";
  }
}

// A LOD8 cell hatches every one of its 32 x 32 cells. Each cell is 20 pixels wide, which gives 2
// hatch lines, so 2048 blue lines in all.
TEST_F(Layer_Grid_Test, Lod8CellHatchesEveryCellInside) {
  test::Grid_Calibrate(40, 40, 20);
  test::View_Place(1000, 800, 1, 0, 0);
  St.Mode_Lod8_Cells = 1;
  const T_Cell_Key k = test::Test_Cell_Key(1, 1);
  St.Lod8_Cells[Lod8_Cell_Add()] = New_Lod8_Cell(k.Col8, k.Row8);
  Grid_Cells_Draw();
  int hatched = 0;
  for (const auto& l : s.pic.lines) hatched += l.Colour == Colour_Blue;
  EXPECT_EQ(hatched, 32 * 32 * 2) << "all 32 x 32 cells of the LOD8 cell, two lines each";
  // Pixel x 667, y 660 lies in cell (34, 34), inside the next LOD8 block.
  EXPECT_EQ(s.pic.Pixel(33 * 20 + 7, 33 * 20), 0xFFFFFF) << "the next LOD8 cell is not hatched";
}

// One LOD area record without fill is hatched yellow only in LOD area mode with the grid shown.
// Object mode draws the plain grid, and exclusion mode hatches only exclusion areas.
TEST_F(Layer_Grid_Test, CellLayerOnlyInItsModeAndWithTheGridShown) {
  test::Grid_Calibrate(10, 10, 100);
  test::View_Place(1000, 800, 1, 0, 0);
  Lod_Area(2, 2, 0, 0);
  auto hatched = [&] {
    int n = 0;
    for (const auto& l : s.pic.lines) n += l.Colour == Colour_Yellow;
    return n;
  };
  St.Mode_Objects = 1;
  Grid_Cells_Draw();
  EXPECT_EQ(hatched(), 0) << "object mode: the grid alone";
  EXPECT_FALSE(s.pic.lines.empty());
  St.Mode_Objects = 0;
  St.Mode_Excl = 1;
  s.pic.Clear();
  Grid_Cells_Draw();
  EXPECT_EQ(hatched(), 0) << "exclusion mode shows exclusion areas only";
  St.Mode_Excl = 0;
  St.Mode_Lod_Areas = 1;
  St.Show_Grid = 0;
  s.pic.Clear();
  s.refreshes = 0;
  Grid_Cells_Draw();
  Lod13_Grid_Draw();
  // With Show_Grid at 0 neither the grid, nor the hatching, nor the sub-grid draws, and the
  // surface is not refreshed.
  EXPECT_TRUE(s.pic.lines.empty()) << "no grid: no hatching either";
  EXPECT_EQ(s.refreshes, 0);
}

TEST_F(Layer_Grid_Test, SubGridLinesPerCell) {
  // Two cells each way of 300 pixels: lines 2.35 pixels apart at the finest level.
  test::Grid_Calibrate(2, 2, 300);
  // The view offset -20 puts the grid from 20 to 620 both ways, and the second cell starts at 320.
  test::View_Place(1000, 800, 1, -20, -20);
  // Lines per cell halve with each level. For level lod the lines are 2^(lod+1) * 300 / 255 pixels
  // apart; at level 0 that is 2.35.
  const int per_cell[] = {128, 64, 32, 16, 8};
  for (int16_t lod = 0; lod <= 4; ++lod) {
    s.pic.Clear();
    St.Mesh_Lod = lod;
    Lod13_Grid_Draw();
    auto rows = Rows();
    auto cols = Cols();
    EXPECT_EQ(rows.size(), 2u * per_cell[lod]) << lod;
    EXPECT_EQ(cols.size(), 2u * per_cell[lod]) << lod;
    const double step = std::pow(2, lod + 1);
    for (int k = 0; k < per_cell[lod]; ++k) {
      // Checks the second cell's row lines. The k = 0 line is the cell boundary and is solid, and
      // the rest are dotted. At level 0 the last line, k = 127, is at 320 + 298.8, drawn at 619.
      const int32_t y = Round_Sym(step * 300 / 255 * k + 320);
      ASSERT_TRUE(rows.count(y)) << lod << " " << k;
      EXPECT_EQ(rows[y].Style, k == 0 ? Draw_Style_Solid : Draw_Style_Dot);
      EXPECT_EQ(rows[y].Colour, Colour_Black);
      EXPECT_EQ(rows[y].Pts[0].x, 20);
      EXPECT_EQ(rows[y].Pts[1].x, 620);
    }
    EXPECT_FALSE(rows.count(620)) << "the bottom line of the last cell is not drawn";
    EXPECT_FALSE(cols.count(620)) << "nor the right line of the last column";
  }
  // A level from a damaged file draws as the nearest level.
  for (int16_t lod : {int16_t{-40}, int16_t{9}}) {
    s.pic.Clear();
    St.Mesh_Lod = lod;
    Lod13_Grid_Draw();
    // Levels below 0 draw as level 0 (128 lines per cell) and levels above 4 draw as level 4 (8
    // lines per cell).
    EXPECT_EQ(Rows().size(), 2u * (lod < 0 ? 128 : 8)) << lod;
  }
}

TEST_F(Layer_Grid_Test, SubGridOfTinyCellsLooksAsIfEveryLineWereDrawn) {
  // Cells 7.3 pixels wide: many lines fall on one pixel row.
  test::Grid_Calibrate(60, 50, 100);
  // Zoom 0.073 makes the 100-pixel cells 7.3 pixels wide on a 300 x 200 view.
  test::View_Place(300, 200, 0.073, 10, 10);
  Fake_Surface small(300, 200);
  for (int16_t lod : {int16_t{0}, int16_t{2}, int16_t{4}}) {
    St.Mesh_Lod = lod;
    small.pic.Clear();
    Lod13_Grid_Draw();
    // Every line of every visible cell, drawn one by one.
    Fake_Surface all(300, 200);
    const Grid_Window g = Grid_View_Window(300, 200);
    const double step = std::pow(2, lod + 1);
    // The last k per cell: 127 at level 0 (step 2), 31 at level 2 and 7 at level 4.
    const int32_t k_max = Round_Sym(256 / step - 1);
    // Rows of the reference picture: one per cell between the first and last visible row lines,
    // each drawn with its own solid first line and dotted rest.
    for (int32_t i = 0; i < St.Grid_Last_Row - St.Grid_First_Row; ++i)
      for (int32_t k = 0; k <= k_max; ++k) {
        const int32_t y = Round_Sym(step * g.Ch / 255 * k + Round_Sym(i * g.Ch + St.Grid_First_Y));
        const Point32 p[2] = {{Round_Sym(St.Grid_First_X), y}, {Round_Sym(St.Grid_Last_X), y}};
        all.pic.Set_Draw_Style(k == 0 ? Draw_Style_Solid : Draw_Style_Dot);
        all.pic.Polyline(p, 2);
      }
    for (int32_t j = 0; j < St.Grid_Last_Col - St.Grid_First_Col; ++j)
      for (int32_t k = 0; k <= k_max; ++k) {
        const int32_t x = Round_Sym(step * g.Cw / 255 * k + Round_Sym(j * g.Cw + St.Grid_First_X));
        const Point32 p[2] = {{x, Round_Sym(St.Grid_First_Y)}, {x, Round_Sym(St.Grid_Last_Y)}};
        all.pic.Set_Draw_Style(k == 0 ? Draw_Style_Solid : Draw_Style_Dot);
        all.pic.Polyline(p, 2);
      }
    // The draw must match the line-by-line reference at every pixel, whatever lines it merged.
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 300; ++x)
        ASSERT_EQ(small.pic.Pixel(x, y), all.pic.Pixel(x, y)) << lod << " at " << x << "," << y;
    if (lod == 0) {
      // At level 0 the reference draws over ten times as many lines, so lines that land on the
      // same pixel were merged.
      EXPECT_GT(all.pic.lines.size(), 10 * small.pic.lines.size());
    }
    // At most one line per pixel row plus one per pixel column.
    EXPECT_LE(small.pic.lines.size(), 300u + 200u);
  }
}

TEST_F(Layer_Grid_Test, CellKeyIndexFindsTheFirstRecord) {
  const T_Cell_Key keys[] = {{5, 1, 2, 3}, {3, 1, 2, 3}, {5, 1, 2, 3}, {-1, 0, 0, 0}, {3, 1, 2, 3}, {0, -1, 0, 0},
                             {3, 1, 2, 4}};
  Cell_Key_Index index;
  // Records are numbered from 1, and the lambda maps record i to keys[i - 1].
  index.Build(7, [&](int32_t i) { return keys[i - 1]; });
  // Find gives the number of the first record with the key, or 0 when none has it. Records 1 and 3
  // share a key, so 1 is found, and of records 2 and 5 it is 2. Negative fields are found like any
  // others.
  EXPECT_EQ(index.Find({5, 1, 2, 3}), 1);
  EXPECT_EQ(index.Find({3, 1, 2, 3}), 2);
  EXPECT_EQ(index.Find({-1, 0, 0, 0}), 4);
  EXPECT_EQ(index.Find({0, -1, 0, 0}), 6);
  EXPECT_EQ(index.Find({3, 1, 2, 4}), 7);
  EXPECT_EQ(index.Find({4, 1, 2, 3}), 0);
  EXPECT_EQ(index.Find({0, 0, 0, 0}), 0);
  // A row holds the records of its row only.
  const auto row = index.Row({1, 3});
  // Four records, 1, 2, 3 and 5, fall in row {1, 3}, and row {1, 5} is empty. Record 7 differs
  // only in its last field and is left out.
  EXPECT_EQ(row.second - row.first, 4);
  const auto none = index.Row({1, 5});
  EXPECT_EQ(none.first, none.second);
  // Building with no records drops every key of the previous build.
  index.Build(0, [&](int32_t i) { return keys[i - 1]; });
  EXPECT_EQ(index.Find({5, 1, 2, 3}), 0);
}

// Built again and again as the records change between redraws.
TEST_F(Layer_Grid_Test, CellKeyIndexFollowsChangedRecords) {
  std::vector<T_Cell_Key> keys = {{5, 1, 2, 3}, {3, 1, 2, 3}};
  Cell_Key_Index index;
  // Each build reads the records as they are at that moment. Building twice over the same records
  // gives the same answers.
  auto build = [&] { index.Build(static_cast<int32_t>(keys.size()), [&](int32_t i) { return keys[i - 1]; }); };
  build();
  build();
  EXPECT_EQ(index.Find({3, 1, 2, 3}), 2);
  keys[1] = {4, 1, 2, 3};
  build();
  EXPECT_EQ(index.Find({3, 1, 2, 3}), 0);
  EXPECT_EQ(index.Find({4, 1, 2, 3}), 2);
  // Inserting at the front shifts every record down one, so the duplicate now found first is
  // record 1.
  keys.insert(keys.begin(), {4, 1, 2, 3});
  build();
  EXPECT_EQ(index.Find({4, 1, 2, 3}), 1);
  EXPECT_EQ(index.Find({5, 1, 2, 3}), 2);
}

}  // namespace
}  // namespace vx
