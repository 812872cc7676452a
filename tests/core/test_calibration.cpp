/*
 * Tests the calibration code, which turns two map points of known pixel and geographic position
 * into map bounds, grid cell keys and pixel bounds. Calibration_Check is tested for its fault
 * order. Calibration_Derive gets a hand-worked case, cases at the poles and the date line, and a
 * random sweep that checks containment and margins. Calibration_Store, Tiles_Needed and the
 * metres-per-pixel functions are also covered. Points builds the parameters with both points
 * marked set. Corners uses a 2 x 2 map so the points are the map's corners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/grid.h"
#include "core/state.h"

namespace vx {
namespace {

// Only the map size and the calibration fields are set, and both Set flags are 1. Any other field
// keeps its T_Project_Params default.
T_Project_Params Points(int32_t w, int32_t h, int32_t x1, int32_t y1, double lat1, double lon1, int32_t x2,
                        int32_t y2, double lat2, double lon2) {
  T_Project_Params p;
  p.Map_Width = w;
  p.Map_Height = h;
  p.Cal_NW_X = x1;
  p.Cal_NW_Y = y1;
  p.Cal_NW_Lat = lat1;
  p.Cal_NW_Lon = lon1;
  p.Cal_SE_X = x2;
  p.Cal_SE_Y = y2;
  p.Cal_SE_Lat = lat2;
  p.Cal_SE_Lon = lon2;
  p.Cal_NW_Set = 1;
  p.Cal_SE_Set = 1;
  return p;
}

// The map's corners are the two points: a map of 2 x 2 pixels calibrated on its corners.
T_Project_Params Corners(double north, double west, double south, double east) {
  // With the points on pixels (0, 0) and (1, 1) of a 2 x 2 map, the first and last rows and
  // columns are the given degrees.
  return Points(2, 2, 0, 0, north, west, 1, 1, south, east);
}

TEST(Calibration_Check, RefusesMissingAndMisplacedPoints) {
  struct Case {
    const char* name;
    T_Project_Params p;
    Cal_Fault want;
  };
  // SE (90, 80) lies right of and below NW (10, 10), and south and east of it, so every check
  // passes.
  const T_Project_Params good = Points(100, 100, 10, 10, 46, 6, 90, 80, 45, 7);
  // Each case copies `good` and makes one change, so only the named fault can trigger.
  auto with = [&good](auto change) {
    T_Project_Params p = good;
    change(p);
    return p;
  };
  const std::vector<Case> cases = {
      {"good", good, Cal_Fault::None},
      {"none set", with([](auto& p) { p.Cal_NW_Set = p.Cal_SE_Set = 0; }), Cal_Fault::Point_Missing},
      {"only NW set", with([](auto& p) { p.Cal_SE_Set = 0; }), Cal_Fault::Point_Missing},
      {"only SE set", with([](auto& p) { p.Cal_NW_Set = 0; }), Cal_Fault::Point_Missing},
      {"missing wins over misplaced", with([](auto& p) { p.Cal_SE_Set = 0; p.Cal_SE_X = 0; }),
       Cal_Fault::Point_Missing},
      {"same column", with([](auto& p) { p.Cal_SE_X = p.Cal_NW_X; }), Cal_Fault::Points_Inconsistent},
      {"same row", with([](auto& p) { p.Cal_SE_Y = p.Cal_NW_Y; }), Cal_Fault::Points_Inconsistent},
      {"SE left of NW", with([](auto& p) { p.Cal_SE_X = 5; }), Cal_Fault::Points_Inconsistent},
      {"SE above NW", with([](auto& p) { p.Cal_SE_Y = 5; }), Cal_Fault::Points_Inconsistent},
      {"same latitude", with([](auto& p) { p.Cal_SE_Lat = 46; }), Cal_Fault::Points_Inconsistent},
      {"SE north of NW", with([](auto& p) { p.Cal_SE_Lat = 47; }), Cal_Fault::Points_Inconsistent},
      {"same longitude", with([](auto& p) { p.Cal_SE_Lon = 6; }), Cal_Fault::Points_Inconsistent},
      {"SE west of NW", with([](auto& p) { p.Cal_SE_Lon = 5; }), Cal_Fault::Points_Inconsistent},
  };
  for (const Case& c : cases) EXPECT_EQ(Calibration_Check(c.p), c.want) << c.name;
}

// 2000 x 1000 pixels, NW (0, 0) at 46 N 6 E, SE (1999, 999) at 45 N 7 E; 999 pixels per
// degree of latitude, 1999 per degree of longitude. Worked by hand:
//   north-west corner 46 N 6 E: LOD8 row 125 (north line 46.0546875), sub-row 4
//   (0.0546875 / 0.010986328125 = 4.98); column 396 (west line 5.625), sub-column 25
//   (0.375 / 0.0146484375 = 25.6).
//   south-east corner 45 N 7 E: 45 is row line 128, so row 128 sub-row 0; column 398 (west
//   line 6.5625), sub-column 29 (0.4375 / 0.0146484375 = 29.87).
//   Widened: north 125/3, west 396/24, south 128/1, east 398/30.
TEST(Calibration_Derive, WorkedExample) {
  // The keys for rows and sub-rows come from the hand-worked numbers above. Those numbers give 32
  // sub-rows to a row, matching the 0..31 range checked in the random test.
  const Cal_Derived d = Calibration_Derive(Points(2000, 1000, 0, 0, 46.0, 6.0, 1999, 999, 45.0, 7.0));
  // NW is pixel (0, 0), so north and west are exact. South and east come from 999 and 1999 pixel
  // steps and may carry rounding, hence DOUBLE_EQ.
  EXPECT_EQ(d.Map_North_Lat, 46.0);
  EXPECT_EQ(d.Map_West_Lon, 6.0);
  EXPECT_DOUBLE_EQ(d.Map_South_Lat, 45.0);
  EXPECT_DOUBLE_EQ(d.Map_East_Lon, 7.0);

  EXPECT_EQ(std::vector<int>({d.NW_Row8, d.NW_Row13, d.NW_Col8, d.NW_Col13}), std::vector<int>({125, 4, 396, 25}));
  EXPECT_EQ(std::vector<int>({d.SE_Row8, d.SE_Row13, d.SE_Col8, d.SE_Col13}), std::vector<int>({128, 0, 398, 29}));
  EXPECT_EQ(std::vector<int>({d.Grid_North_Row8, d.Grid_North_Row13, d.Grid_West_Col8, d.Grid_West_Col13}),
            std::vector<int>({125, 3, 396, 24}));
  EXPECT_EQ(std::vector<int>({d.Grid_South_Row8, d.Grid_South_Row13, d.Grid_East_Col8, d.Grid_East_Col13}),
            std::vector<int>({128, 1, 398, 30}));

  // Near edges north and west, far edges south and east (all exact binary fractions).
  EXPECT_EQ(d.Grid_North_Lat, 46.0546875 - 3 * 0.010986328125);
  EXPECT_EQ(d.Grid_West_Lon, 5.625 + 24 * 0.0146484375);
  EXPECT_EQ(d.Grid_South_Lat, 45.0 - 2 * 0.010986328125);
  EXPECT_EQ(d.Grid_East_Lon, 6.5625 + 31 * 0.0146484375);
  // Pixel Y is (46 - latitude) * 999, so an edge north of row 0 gives a negative row.
  EXPECT_DOUBLE_EQ(d.Grid_North_Y, (46.0 - 46.021728515625) * 999);   // -21.7
  EXPECT_DOUBLE_EQ(d.Grid_West_X, (5.9765625 - 6.0) * 1999);          // -46.85
  EXPECT_DOUBLE_EQ(d.Grid_South_Y, (46.0 - 44.97802734375) * 999);    // 1020.95
  EXPECT_DOUBLE_EQ(d.Grid_East_X, (7.0166015625 - 6.0) * 1999);       // 2032.19
}

TEST(Calibration_Derive, EdgesExtendFromPointsInsideTheMap) {
  // 1000 pixels per degree on both axes; the NW point 100 columns and 50 rows in.
  const Cal_Derived d = Calibration_Derive(Points(1500, 2000, 100, 50, 46.0, 6.0, 1100, 1050, 45.0, 7.0));
  EXPECT_NEAR(d.Map_North_Lat, 46.05, 1e-12);
  EXPECT_NEAR(d.Map_West_Lon, 5.9, 1e-12);
  EXPECT_NEAR(d.Map_South_Lat, 46.05 - 1.999, 1e-12);
  EXPECT_NEAR(d.Map_East_Lon, 5.9 + 1.499, 1e-12);
}

TEST(Calibration_Derive, WideningStopsAtTheWorldsEdges) {
  struct Case {
    const char* name;
    double north, west, south, east;
    std::vector<int> north_key, west_key, south_key, east_key;  // {LOD8, LOD13}
  };
  // Rows run south from 90 N, so row r's north line is 90 minus r row heights.
  const double row100 = 90 - 100 * Lod8_Height;  // the north line of LOD8 row 100
  const std::vector<Case> cases = {
      {"NW corner of the world", 90, -180, 89.9, -179.9, {0, 0}, {0, 0}, {0, 10}, {0, 7}},
      {"NW on row 100 sub-row 0 widens into row 99", row100, 6, row100 - 0.1, 6.1, {99, 31}, {396, 24}, {100, 10},
       {397, 1}},
      {"SE in column 511 sub-column 31 widens into column 512", 46, 59.9, 45.9, 59.999, {125, 3}, {511, 24},
       {125, 15}, {512, 0}},
      {"SE in column 767 sub-column 31 stays", 46, 179.9, 45.9, 179.999, {125, 3}, {767, 24}, {125, 15}, {767, 31}},
      {"SE in row 511 sub-row 31 stays", -89.9, 6, -89.999, 6.1, {511, 21}, {396, 24}, {511, 31}, {397, 1}},
  };
  for (const Case& c : cases) {
    const Cal_Derived d = Calibration_Derive(Corners(c.north, c.west, c.south, c.east));
    EXPECT_EQ(std::vector<int>({d.Grid_North_Row8, d.Grid_North_Row13}), c.north_key) << c.name;
    EXPECT_EQ(std::vector<int>({d.Grid_West_Col8, d.Grid_West_Col13}), c.west_key) << c.name;
    EXPECT_EQ(std::vector<int>({d.Grid_South_Row8, d.Grid_South_Row13}), c.south_key) << c.name;
    EXPECT_EQ(std::vector<int>({d.Grid_East_Col8, d.Grid_East_Col13}), c.east_key) << c.name;
  }
}

TEST(Calibration_Derive, CornersBeyondThePolesOrTheDateLineStayInTheGrid) {
  // The NW point 500 rows down the map at 89.99 N: row 0 lies about 1 degree beyond the pole.
  const Cal_Derived north = Calibration_Derive(Points(100, 1000, 0, 500, 89.99, 6.0, 99, 999, 89.0, 7.0));
  EXPECT_GT(north.Map_North_Lat, 90.0);
  EXPECT_EQ(std::vector<int>({north.NW_Row8, north.NW_Row13, north.Grid_North_Row8, north.Grid_North_Row13}),
            std::vector<int>({0, 0, 0, 0}));
  EXPECT_EQ(north.Grid_North_Lat, 90.0);
  // The SE point 400 columns in from the west at 179.5 E: the last column lies past 180.
  const Cal_Derived east = Calibration_Derive(Points(1000, 100, 0, 0, 46.0, 179.0, 400, 99, 45.0, 179.5));
  EXPECT_GT(east.Map_East_Lon, 180.0);
  EXPECT_EQ(std::vector<int>({east.SE_Col8, east.SE_Col13, east.Grid_East_Col8, east.Grid_East_Col13}),
            std::vector<int>({767, 31, 767, 31}));
  EXPECT_EQ(east.Grid_East_Lon, 180.0);
}

// For calibrations anywhere in the world: every key names a cell of the grid, each corner
// lies in the cell its key names, the widened bounds hold the whole map, and the pixel
// bounds are the degree bounds read through the same calibration.
TEST(Calibration_Derive, BoundsHoldTheMapForRandomCalibrations) {
  // A fixed seed makes the 2000 cases the same on every run. Pairs sharing a row or column are
  // skipped, and swapping makes point 1 the NW point.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> lat(-80, 80), lon(-175, 175), span(0.001, 3);
  std::uniform_int_distribution<int32_t> size(10, 30000);
  for (int n = 0; n < 2000; ++n) {
    const int32_t w = size(rng), h = size(rng);
    std::uniform_int_distribution<int32_t> xs(0, w - 1), ys(0, h - 1);
    int32_t x1 = xs(rng), x2 = xs(rng), y1 = ys(rng), y2 = ys(rng);
    if (x1 == x2 || y1 == y2) continue;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const double lat1 = lat(rng), lon1 = lon(rng);
    // SE is made south and east of NW, so Calibration_Check must accept every case.
    const double lat2 = lat1 - span(rng), lon2 = lon1 + span(rng);
    const T_Project_Params p = Points(w, h, x1, y1, lat1, lon1, x2, y2, lat2, lon2);
    ASSERT_EQ(Calibration_Check(p), Cal_Fault::None);
    const Cal_Derived d = Calibration_Derive(p);
    SCOPED_TRACE(::testing::Message() << "case " << n);
    for (int16_t k : {d.NW_Row8, d.SE_Row8, d.Grid_North_Row8, d.Grid_South_Row8}) ASSERT_TRUE(k >= 0 && k <= 511);
    for (int16_t k : {d.NW_Col8, d.SE_Col8, d.Grid_West_Col8, d.Grid_East_Col8}) ASSERT_TRUE(k >= 0 && k <= 767);
    for (int16_t k : {d.NW_Row13, d.NW_Col13, d.SE_Row13, d.SE_Col13, d.Grid_North_Row13, d.Grid_West_Col13,
                      d.Grid_South_Row13, d.Grid_East_Col13})
      ASSERT_TRUE(k >= 0 && k <= 31);
    // Maps within a degree of a pole or the date line may have clamped keys. The containment and
    // margin checks below do not apply to them, so they are skipped.
    if (d.Map_North_Lat > 89 || d.Map_South_Lat < -89 || d.Map_West_Lon < -179 || d.Map_East_Lon > 179) continue;
    // The corner cells hold the corners.
    const double nw_north = 90 - d.NW_Row8 * Lod8_Height - d.NW_Row13 * Lod13_Height;
    const double nw_west = -180 + d.NW_Col8 * Lod8_Width + d.NW_Col13 * Lod13_Width;
    EXPECT_LE(d.Map_North_Lat, nw_north);
    EXPECT_GT(d.Map_North_Lat, nw_north - Lod13_Height);
    EXPECT_GE(d.Map_West_Lon, nw_west);
    EXPECT_LT(d.Map_West_Lon, nw_west + Lod13_Width);
    // One whole cell of margin beyond each edge, at most two.
    EXPECT_GE(d.Grid_North_Lat - d.Map_North_Lat, 0.0);
    // The margin is more than one sub-cell (less 1e-9 for rounding) and at most two, because each
    // edge widens one whole sub-cell past the cell that holds the corner.
    EXPECT_GT(d.Grid_North_Lat - d.Map_North_Lat, Lod13_Height - 1e-9);
    EXPECT_LE(d.Grid_North_Lat - d.Map_North_Lat, 2 * Lod13_Height);
    EXPECT_GT(d.Map_West_Lon - d.Grid_West_Lon, Lod13_Width - 1e-9);
    EXPECT_LE(d.Map_West_Lon - d.Grid_West_Lon, 2 * Lod13_Width);
    EXPECT_GT(d.Map_South_Lat - d.Grid_South_Lat, Lod13_Height - 1e-9);
    EXPECT_LE(d.Map_South_Lat - d.Grid_South_Lat, 2 * Lod13_Height);
    EXPECT_GT(d.Grid_East_Lon - d.Map_East_Lon, Lod13_Width - 1e-9);
    EXPECT_LE(d.Grid_East_Lon - d.Map_East_Lon, 2 * Lod13_Width);
    // Pixel bounds from column 0 and row 0, read back through the two points.
    auto lon_at = [&](double x) { return lon1 + (x - x1) * (lon2 - lon1) / (x2 - x1); };
    auto lat_at = [&](double y) { return lat1 + (y - y1) * (lat2 - lat1) / (y2 - y1); };
    EXPECT_NEAR(lon_at(d.Grid_West_X), d.Grid_West_Lon, 1e-9);
    EXPECT_NEAR(lon_at(d.Grid_East_X), d.Grid_East_Lon, 1e-9);
    EXPECT_NEAR(lat_at(d.Grid_North_Y), d.Grid_North_Lat, 1e-9);
    EXPECT_NEAR(lat_at(d.Grid_South_Y), d.Grid_South_Lat, 1e-9);
    // The widened grid reaches past pixel 0 and past the last pixel, w - 1 and h - 1.
    EXPECT_LT(d.Grid_West_X, 0.0);
    EXPECT_LT(d.Grid_North_Y, 0.0);
    EXPECT_GT(d.Grid_East_X, w - 1.0);
    EXPECT_GT(d.Grid_South_Y, h - 1.0);
  }
}

TEST(Calibration_Store, WritesTheCommittedCalibration) {
  // St is global and is reset before and after, so no other test sees this calibration.
  St = State{};
  const Cal_Derived d = Calibration_Derive(Points(2000, 1000, 0, 0, 46.0, 6.0, 1999, 999, 45.0, 7.0));
  Calibration_Store(d);
  EXPECT_EQ(St.Map_North_Lat, d.Map_North_Lat);
  EXPECT_EQ(St.Map_South_Lat, d.Map_South_Lat);
  EXPECT_EQ(St.Map_West_Lon, d.Map_West_Lon);
  EXPECT_EQ(St.Map_East_Lon, d.Map_East_Lon);
  // The same keys as in WorkedExample, now read from St.
  EXPECT_EQ(std::vector<int>({St.NW_Row8, St.NW_Row13, St.NW_Col8, St.NW_Col13, St.SE_Row8, St.SE_Row13, St.SE_Col8,
                              St.SE_Col13}),
            std::vector<int>({125, 4, 396, 25, 128, 0, 398, 29}));
  EXPECT_EQ(std::vector<int>({St.Grid_North_Row8, St.Grid_North_Row13, St.Grid_West_Col8, St.Grid_West_Col13,
                              St.Grid_South_Row8, St.Grid_South_Row13, St.Grid_East_Col8, St.Grid_East_Col13}),
            std::vector<int>({125, 3, 396, 24, 128, 1, 398, 30}));
  EXPECT_EQ(St.Grid_North_Lat, d.Grid_North_Lat);
  EXPECT_EQ(St.Grid_West_Lon, d.Grid_West_Lon);
  EXPECT_EQ(St.Grid_South_Lat, d.Grid_South_Lat);
  EXPECT_EQ(St.Grid_East_Lon, d.Grid_East_Lon);
  EXPECT_EQ(St.Grid_West_X, d.Grid_West_X);
  EXPECT_EQ(St.Grid_North_Y, d.Grid_North_Y);
  EXPECT_EQ(St.Grid_East_X, d.Grid_East_X);
  EXPECT_EQ(St.Grid_South_Y, d.Grid_South_Y);
  St = State{};
}

TEST(Tiles_Needed, CoversTheMap) {
  struct Case {
    int32_t size, tile, want;
  };
  // The results round up: 2001 / 2000 gives 2, a zero size gives 0, and 65534000 / 2000 gives
  // exactly 32767, the largest int16_t.
  for (const Case& c : std::vector<Case>{{2000, 2000, 1},
                                         {2001, 2000, 2},
                                         {1999, 2000, 1},
                                         {1, 2000, 1},
                                         {4000, 2000, 2},
                                         {3999, 2000, 2},
                                         {4001, 2000, 3},
                                         {300, 128, 3},
                                         {0, 2000, 0},
                                         {65534000, 2000, 32767}})
    EXPECT_EQ(Tiles_Needed(c.size, c.tile), c.want) << c.size << " / " << c.tile;
}

TEST(Pixel_Metres, RowAndColumnDistances) {
  // NW 46 N 6 E at (0, 0), SE 45 N 7 E at (1000, 1000): 0.001 degree per pixel each way.
  const T_Project_Params p = Points(2000, 2000, 0, 0, 46.0, 6.0, 1000, 1000, 45.0, 7.0);
  ASSERT_TRUE(Pixel_Row_Metres(p));
  ASSERT_TRUE(Pixel_Column_Metres(p));
  // At 0.001 degree per pixel this expects 111164.75 metres per degree of latitude. Column metres
  // shrink by cos 46 degrees.
  EXPECT_NEAR(*Pixel_Row_Metres(p), 111.16475, 1e-9);
  EXPECT_NEAR(*Pixel_Column_Metres(p), 111319.444 * std::cos(46 * 3.14159265358979 / 180) / 1000, 1e-9);
  EXPECT_NEAR(*Pixel_Column_Metres(p), 77.3289, 1e-4);
  // Reversed points give the same distances.
  const T_Project_Params r = Points(2000, 2000, 1000, 1000, 45.0, 7.0, 0, 0, 46.0, 6.0);
  EXPECT_NEAR(*Pixel_Row_Metres(r), 111.16475, 1e-9);
  // Points on one row or column have no distance between rows or columns.
  EXPECT_FALSE(Pixel_Row_Metres(Points(2000, 2000, 0, 5, 46.0, 6.0, 1000, 5, 45.0, 7.0)));
  EXPECT_FALSE(Pixel_Column_Metres(Points(2000, 2000, 7, 0, 46.0, 6.0, 7, 1000, 45.0, 7.0)));
  EXPECT_TRUE(Pixel_Column_Metres(Points(2000, 2000, 0, 5, 46.0, 6.0, 1000, 5, 45.0, 7.0)));
}

}  // namespace
}  // namespace vx
