/*
 * Tests the conversions between map pixels, degrees and grid cells at several levels of detail,
 * which depend on the calibration held in the shared state St. The fixture fixes a calibration
 * whose integer pixels fall exactly on grid values and resets St after each test. The degree
 * searches are checked in four ways: against exact lines, against bounds around random points,
 * between their direct and stepping methods, and against the pixel routines, which should reach
 * the same cells. Position routines are checked for rounding, snapping and clamping, and cell keys
 * for their digits and for the limits of the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/grid.h"
#include "core/state.h"

namespace vx {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// A map whose integer pixels land exactly on grid values: pixel (0, 0) is the north-west
// corner of LOD8 cell column 394, row 128 (45 N, 4.6875 E), and 1024 pixels make one LOD8
// cell side on both axes, so 32 pixels make one LOD13 cell side.
class Grid : public ::testing::Test {
 protected:
  // Worked: with lat 0 in row 256 and lon 0 in column 384 (see the table below), Lod8_Height is 90
  // / 256 and Lod8_Width 180 / 384. So 45 N is (90 - 45) / Lod8_Height = 128 rows south, and
  // 4.6875 E is (4.6875 + 180) / Lod8_Width = 394 columns east. The 2048-pixel span covers rows
  // 128 and 129 and columns 394 and 395.
  void SetUp() override {
    St = State{};
    St.Cal_NW_X = 0;
    St.Cal_NW_Y = 0;
    St.Cal_SE_X = 2048;
    St.Cal_SE_Y = 2048;
    St.Cal_NW_Lat = 45.0;
    St.Cal_NW_Lon = 4.6875;
    St.Cal_SE_Lat = 45.0 - 2 * Lod8_Height;
    St.Cal_SE_Lon = 4.6875 + 2 * Lod8_Width;
  }
  // St is global and shared with later tests, so this calibration is cleared rather than left
  // behind.
  void TearDown() override { St = State{}; }
};

TEST_F(Grid, PixelAndDegreesThroughTheCalibration) {
  double lat = 0, lon = 0, x = 0, y = 0;
  Pixel_To_LatLon(0, 0, lat, lon);
  EXPECT_EQ(lat, 45.0);
  EXPECT_EQ(lon, 4.6875);
  Pixel_To_LatLon(2048, 2048, lat, lon);
  EXPECT_EQ(lat, St.Cal_SE_Lat);
  EXPECT_EQ(lon, St.Cal_SE_Lon);
  // 32 pixels are one LOD13 side, so x = 32 is one sub-cell east and y = 16 half a sub-cell south.
  Pixel_To_LatLon(32, 16, lat, lon);
  EXPECT_EQ(lon, 4.6875 + Lod13_Width);
  EXPECT_EQ(lat, 45.0 - Lod13_Height / 2);

  // A quarter of an LOD8 width is 1024 / 4 = 256 pixels, and one LOD8 height is 1024 pixels.
  LatLon_To_Pixel(45.0 - Lod8_Height, 4.6875 + Lod8_Width / 4, x, y);
  EXPECT_EQ(x, 256);
  EXPECT_EQ(y, 1024);
  // Pixels below 0 and past 2048 must round-trip as well, so the mapping extends linearly beyond
  // the calibration points instead of clamping.
  for (double px : {-300.25, 0.5, 777.125, 2047.75, 5000.0}) {
    Pixel_To_LatLon(px, 2048 - px, lat, lon);
    LatLon_To_Pixel(lat, lon, x, y);
    EXPECT_NEAR(x, px, 1e-9);
    EXPECT_NEAR(y, 2048 - px, 1e-9);
  }
}

TEST_F(Grid, OldCalibrationKeepsThePixelPoints) {
  // The old degrees sit a quarter of the span further east and north.
  St.Old_Cal_NW_Lat = St.Cal_NW_Lat + Lod8_Height / 2;
  St.Old_Cal_SE_Lat = St.Cal_SE_Lat + Lod8_Height / 2;
  St.Old_Cal_NW_Lon = St.Cal_NW_Lon + Lod8_Width / 2;
  St.Old_Cal_SE_Lon = St.Cal_SE_Lon + Lod8_Width / 2;
  double x = 0, y = 0;
  LatLon_To_Pixel_Old_Cal(St.Old_Cal_NW_Lat, St.Old_Cal_NW_Lon, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Half an LOD8 cell is 512 pixels, so the current north-west degrees, read through the old
  // calibration, land 512 pixels west of and 512 pixels south of the old corner.
  LatLon_To_Pixel_Old_Cal(St.Cal_NW_Lat, St.Cal_NW_Lon, x, y);
  EXPECT_EQ(x, -512);
  EXPECT_EQ(y, 512);
  // The plain conversion still uses the current calibration, whatever the old fields hold.
  LatLon_To_Pixel(St.Cal_NW_Lat, St.Cal_NW_Lon, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(Grid, ZeroCalibrationSpanGivesTheNorthWestPoint) {
  // With no pixel span, every pixel maps to the north-west degrees.
  St.Cal_SE_Y = St.Cal_NW_Y;
  St.Cal_SE_X = St.Cal_NW_X;
  double lat = 1, lon = 1, x = 1, y = 1;
  Pixel_To_LatLon(500, 700, lat, lon);
  EXPECT_EQ(lat, St.Cal_NW_Lat);
  EXPECT_EQ(lon, St.Cal_NW_Lon);

  St.Cal_SE_X = 2048;
  St.Cal_SE_Y = 2048;
  // With no degree span, every point maps to the north-west pixel, here (0, 0), and the old
  // calibration follows the same rule.
  St.Cal_SE_Lat = St.Cal_NW_Lat;
  St.Cal_SE_Lon = St.Cal_NW_Lon;
  LatLon_To_Pixel(44.0, 5.0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  St.Old_Cal_NW_Lat = St.Old_Cal_SE_Lat = 44.0;
  St.Old_Cal_NW_Lon = St.Old_Cal_SE_Lon = 5.0;
  LatLon_To_Pixel_Old_Cal(43.0, 6.0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Everything downstream stays defined.
  St.Cal_SE_Y = St.Cal_NW_Y;
  St.Cal_SE_X = St.Cal_NW_X;
  // 4080 is the north-west edge of a cell on the 8160 scale, which runs from 4080 to 12240 across
  // one LOD8 cell.
  int16_t c8, r8, c13, r13, u, v;
  Pixel_To_Cell_Pos_LOD8(100, 100, c8, r8, c13, r13, u, v);
  EXPECT_EQ(c8, 394);
  EXPECT_EQ(r8, 128);
  EXPECT_EQ(u, 4080);
  EXPECT_EQ(v, 4080);
}

TEST_F(Grid, CalibrationSpansBeyondThe32BitRange) {
  // The span is 4e9 pixels, beyond 32-bit range. Pixel 0 sits half-way along it, which is one LOD8
  // cell (half of the two-cell degree span) from the north-west corner on each axis.
  St.Cal_NW_X = -2000000000;
  St.Cal_SE_X = 2000000000;
  St.Cal_NW_Y = -2000000000;
  St.Cal_SE_Y = 2000000000;
  double lat = 0, lon = 0;
  Pixel_To_LatLon(0, 0, lat, lon);
  EXPECT_DOUBLE_EQ(lon, 4.6875 + Lod8_Width);
  EXPECT_DOUBLE_EQ(lat, 45.0 - Lod8_Height);
}

struct Lod8_Case {
  double lat, lon;
  int16_t row8, row13, col8, col13;
};

TEST(LatLon_To_LOD8_LOD13, Table) {
  const double lat45 = 45.0, lon394 = 4.6875;  // north-west corner of row 128, column 394
  // Worked: 89.9 N is 0.1 / Lod13_Height = 9.1 sub-cells south of the pole, giving row13 9. 179.9
  // W is 0.1 / Lod13_Width = 6.8 sub-cells east, giving col13 6. The cases outside the world
  // record the exact values returned, including for infinities and NaN.
  const Lod8_Case cases[] = {
      {90, -180, 0, 0, 0, 0},
      {90 - Lod8_Height, -180 + Lod8_Width, 1, 0, 1, 0},  // on a line: south and east of it
      {89.9, -179.9, 0, 9, 0, 6},
      {0, 0, 256, 0, 384, 0},
      {lat45, lon394, 128, 0, 394, 0},
      {lat45 - 3 * Lod13_Height, lon394 + 5 * Lod13_Width, 128, 3, 394, 5},
      {std::nextafter(lat45 - 3 * Lod13_Height, Inf), std::nextafter(lon394 + 5 * Lod13_Width, -Inf), 128, 2, 394, 4},
      {std::nextafter(lat45, Inf), std::nextafter(lon394, -Inf), 127, 31, 393, 31},
      {-90 + 1e-9, 180 - 1e-9, 511, 31, 767, 31},
      // Outside the world.
      {90.1, -180.1, -1, 22, -1, 25},
      {-90, 180, 513, -1, 769, -1},
      {-Inf, Inf, 513, 33, 769, 33},
      {Inf, -Inf, -1, -1, -1, -1},
      {std::nan(""), std::nan(""), 513, 33, 769, 33},
  };
  for (const Lod8_Case& c : cases) {
    // 99 shows an output the routine left unwritten.
    int16_t r8 = 99, r13 = 99, c8 = 99, c13 = 99;
    LatLon_To_LOD8_LOD13(c.lat, c.lon, r8, r13, c8, c13);
    EXPECT_EQ(r8, c.row8) << c.lat;
    EXPECT_EQ(r13, c.row13) << c.lat;
    EXPECT_EQ(c8, c.col8) << c.lon;
    EXPECT_EQ(c13, c.col13) << c.lon;
  }
}

TEST(LatLon_To_LOD8_LOD13, EveryRowAndColumnLineBelongsSouthAndEast) {
  for (int r = 0; r <= 511; ++r) {
    double line = 90 - r * Lod8_Height;
    int16_t r8, r13, c8, c13;
    LatLon_To_LOD8_LOD13(line, 0, r8, r13, c8, c13);
    EXPECT_EQ(r8, r);
    EXPECT_EQ(r13, 0);
    LatLon_To_LOD8_LOD13(std::nextafter(line, Inf), 0, r8, r13, c8, c13);
    EXPECT_EQ(r8, r - 1);
    EXPECT_EQ(r13, 31);
  }
  for (int c = 0; c <= 767; ++c) {
    double line = c * Lod8_Width - 180;
    int16_t r8, r13, c8, c13;
    LatLon_To_LOD8_LOD13(0, line, r8, r13, c8, c13);
    EXPECT_EQ(c8, c);
    EXPECT_EQ(c13, 0);
    LatLon_To_LOD8_LOD13(0, std::nextafter(line, -Inf), r8, r13, c8, c13);
    EXPECT_EQ(c8, c - 1);
    EXPECT_EQ(c13, 31);
  }
}

// The north edge is inclusive and the south edge exclusive; the west edge is inclusive and the
// east edge exclusive. This matches lines belonging to the cells south and east of them.
TEST(LatLon_To_LOD8_LOD13, IndexesBoundThePoint) {
  std::mt19937_64 rng(7);
  // The ranges stop short of -90 and 180, which the table above places outside the world.
  std::uniform_real_distribution<double> lat_d(-89.999, 90), lon_d(-180, 179.999);
  for (int i = 0; i < 20000; ++i) {
    double lat = lat_d(rng), lon = lon_d(rng);
    int16_t r8, r13, c8, c13;
    LatLon_To_LOD8_LOD13(lat, lon, r8, r13, c8, c13);
    // n and w rebuild the north-west corner of the sub-cell found, from its indexes.
    double n = 90 - r8 * Lod8_Height - r13 * Lod13_Height;
    double w = c8 * Lod8_Width - 180 + c13 * Lod13_Width;
    ASSERT_TRUE(lat <= n && lat > n - Lod13_Height) << lat;
    ASSERT_TRUE(lon >= w && lon < w + Lod13_Width) << lon;
    ASSERT_TRUE(r13 >= 0 && r13 <= 31 && c13 >= 0 && c13 <= 31);
  }
}

// Latitudes on every row line of a grid and on every sub-line of each of its rows, with the
// doubles one ulp either side, and the extremes. Longitudes likewise.
std::vector<double> Line_Values(double first, double dir, double outer, int outer_last, double inner,
                                int inner_last) {
  std::vector<double> out;
  auto add = [&](double v) {
    out.push_back(v);
    out.push_back(std::nextafter(v, Inf));
    out.push_back(std::nextafter(v, -Inf));
  };
  // Outer lines run from r = -1 to outer_last + 1, one beyond each end, so values just outside the
  // world are included. Each outer line also gets all its inner lines and a point a third of the
  // way into its first sub-cell.
  for (int r = -1; r <= outer_last + 1; ++r) {
    // dir is -1 for latitudes, which step south from first, and 1 for longitudes.
    double edge = first + dir * r * outer;
    for (int k = 0; k <= inner_last; ++k) add(edge + dir * k * inner);
    add(edge + dir * inner / 3);
  }
  // Infinities, NaN, huge magnitudes, signed zeros, the smallest subnormal and degrees just past
  // the world's limits exercise the out-of-range handling.
  for (double v : {Inf, -Inf, std::nan(""), 1e300, -1e300, 0.0, -0.0, 4.9e-324, 95.0, -95.0, 185.0, -185.0})
    out.push_back(v);
  return out;
}

using Grid_Routine = void (*)(double, double, int16_t&, int16_t&, int16_t&, int16_t&, Grid_Method);

// Runs each point through both methods of a routine and counts every difference in the four
// outputs. Only the first nine differences are reported one by one; the count at the end decides
// the test.
void Expect_Direct_Equals_Stepping(Grid_Routine routine, const std::vector<double>& lats,
                                   const std::vector<double>& lons) {
  // The longer list sets the number of points, and the shorter one wraps around through the
  // modulus.
  std::size_t n = std::max(lats.size(), lons.size());
  int mismatches = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Stepping the longitudes by 7 pairs each latitude with a scattered longitude. Pairing by
    // equal index would only ever meet row line r with column line r, since both lists are built
    // the same way.
    double lat = lats[i % lats.size()], lon = lons[(i * 7) % lons.size()];
    int16_t a[4], b[4];
    routine(lat, lon, a[0], a[1], a[2], a[3], Grid_Method::Direct);
    routine(lat, lon, b[0], b[1], b[2], b[3], Grid_Method::Stepping);
    for (int j = 0; j < 4; ++j) {
      if (a[j] != b[j] && ++mismatches < 10)
        ADD_FAILURE() << "lat " << lat << " lon " << lon << " output " << j << ": direct " << a[j] << " stepping "
                      << b[j];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Grid_Method, DirectEqualsSteppingOnLinesAndOneUlpEitherSide) {
  struct Family {
    const char* name;
    Grid_Routine routine;
    // north and west give the first lines of a family. The nearest family's lines lie half a
    // sub-cell north and west of the cell lines, half-way between nodes.
    double north, west, outer_h, outer_w, inner_h, inner_w;
    int last_row, last_col, inner_last;
  } families[] = {
      {"LOD8_LOD13", LatLon_To_LOD8_LOD13, 90, -180, Lod8_Height, Lod8_Width, Lod13_Height, Lod13_Width, 512,
       768, 32},
      {"LOD8_LOD13_Nearest", LatLon_To_LOD8_LOD13_Nearest, 90 + Lod13_Height / 2, -180 - Lod13_Width / 2,
       Lod8_Height, Lod8_Width, Lod13_Height, Lod13_Width, 512, 768, 32},
      {"LOD8_LOD10", LatLon_To_LOD8_LOD10, 90, -180, Lod8_Height, Lod8_Width, Lod10_Height, Lod10_Width, 512, 768,
       4},
      {"LOD5_LOD13", LatLon_To_LOD5_LOD13, 90, -180, Lod5_Height, Lod5_Width, Lod13_Height, Lod13_Width, 64, 96,
       256},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    // last_row and last_col are one past the last index (512 and 768 for LOD8), and inner_last is
    // the number of sub-lines per cell, so the world's far edges are among the lines.
    std::vector<double> lats = Line_Values(f.north, -1, f.outer_h, f.last_row, f.inner_h, f.inner_last);
    std::vector<double> lons = Line_Values(f.west, 1, f.outer_w, f.last_col, f.inner_w, f.inner_last);
    // Lines of the other families too: a fast path must not depend on where the point is.
    lats.push_back(90 - 100 * Lod8_Height);
    lons.push_back(-180 + 100 * Lod8_Width);
    // Random points, some just past the world, add cases away from the lines.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lat_d(-91, 91), lon_d(-181, 181);
    for (int i = 0; i < 5000; ++i) {
      lats.push_back(lat_d(rng));
      lons.push_back(lon_d(rng));
    }
    Expect_Direct_Equals_Stepping(f.routine, lats, lons);
  }
}

// A point names the node it lies within half a sub-cell of. Offsets of 0.4 keep node (128, 0, 394,
// 0); 0.6 south-east moves to sub-cell 1; 0.6 north-west moves to the last sub-cell of the
// previous row and column.
TEST(LatLon_To_LOD8_LOD13_Nearest, NamesTheNearestNode) {
  // Node of row 128 / column 394, sub-cell 0: 45 N, 4.6875 E.
  struct Case {
    double dlat, dlon;  // offset from the node in sub-cell sides (north and east positive)
    int16_t row8, row13, col8, col13;
  } cases[] = {
      {0, 0, 128, 0, 394, 0},       {0.4, -0.4, 128, 0, 394, 0}, {-0.4, 0.4, 128, 0, 394, 0},
      {-0.6, 0.6, 128, 1, 394, 1},  {0.6, -0.6, 127, 31, 393, 31},
      {0.5, -0.5, 128, 0, 394, 0},  // half-way north-west: the shifted lines take it south and east
      {-0.5, 0.5, 128, 1, 394, 1},
  };
  for (const Case& c : cases) {
    int16_t r8, r13, c8, c13;
    LatLon_To_LOD8_LOD13_Nearest(45.0 + c.dlat * Lod13_Height, 4.6875 + c.dlon * Lod13_Width, r8, r13, c8, c13);
    EXPECT_EQ(r8, c.row8) << c.dlat;
    EXPECT_EQ(r13, c.row13) << c.dlat;
    EXPECT_EQ(c8, c.col8) << c.dlon;
    EXPECT_EQ(c13, c.col13) << c.dlon;
  }
}

// LOD10 cells are a quarter of an LOD8 cell. Worked: 0.1 / (Lod8_Height / 4) = 1.14 gives row10 1,
// and 0.3 / (Lod8_Width / 4) = 2.56 gives col10 2.
TEST(LatLon_To_LOD8_LOD10, Quarters) {
  int16_t r8, r10, c8, c10;
  LatLon_To_LOD8_LOD10(45.0 - 0.1, 4.6875 + 0.3, r8, r10, c8, c10);
  EXPECT_EQ(r8, 128);
  EXPECT_EQ(r10, 1);
  EXPECT_EQ(c8, 394);
  EXPECT_EQ(c10, 2);
  LatLon_To_LOD8_LOD10(45.0 - 2 * Lod10_Height, 4.6875 + 3 * Lod10_Width, r8, r10, c8, c10);
  EXPECT_EQ(r10, 2);
  EXPECT_EQ(c10, 3);
  // One ulp north and west of the quarter lines falls back into the previous quarter.
  LatLon_To_LOD8_LOD10(std::nextafter(45.0 - 2 * Lod10_Height, Inf), std::nextafter(4.6875 + 3 * Lod10_Width, -Inf),
                       r8, r10, c8, c10);
  EXPECT_EQ(r10, 1);
  EXPECT_EQ(c10, 2);
}

TEST(LatLon_To_LOD5_LOD13, Areas) {
  int16_t r5, r13, c5, c13;
  // Worked: (90 - 45.1) / 2.8125 = 15.96 gives row5 15, and (5.2 + 180) / 3.75 = 49.39 gives col5
  // 49. The area's north-west corner is therefore 47.8125 N, 3.75 E, as used below.
  LatLon_To_LOD5_LOD13(45.1, 5.2, r5, r13, c5, c13);
  EXPECT_EQ(r5, 15);
  EXPECT_EQ(c5, 49);
  EXPECT_EQ(r13, 246);  // (47.8125 - 45.1) / 0.010986328125 = 246.9
  EXPECT_EQ(c13, 98);   // (5.2 - 3.75) / 0.0146484375 = 98.99
  // On an area's corner lines the point goes to the area south and east of them, at sub-cell 0.
  LatLon_To_LOD5_LOD13(90 - 16 * Lod5_Height, -180 + 49 * Lod5_Width, r5, r13, c5, c13);
  EXPECT_EQ(r5, 16);
  EXPECT_EQ(r13, 0);
  EXPECT_EQ(c5, 49);
  EXPECT_EQ(c13, 0);
  // Just inside the world's south-east corner: the last area, 63 and 95, and the last sub-cell,
  // 255.
  LatLon_To_LOD5_LOD13(-90 + 1e-9, 180 - 1e-9, r5, r13, c5, c13);
  EXPECT_EQ(r5, 63);
  EXPECT_EQ(r13, 255);
  EXPECT_EQ(c5, 95);
  EXPECT_EQ(c13, 255);
}

TEST(LOD13_Centre_To_LOD5, AgreesWithTheCellArithmetic) {
  // An LOD5 area is 8 x 8 LOD8 cells, 256 x 256 LOD13 cells.
  std::mt19937 rng(3);
  for (int i = 0; i < 5000; ++i) {
    int16_t col8 = static_cast<int16_t>(rng() % 768), row8 = static_cast<int16_t>(rng() % 512);
    int16_t col13 = static_cast<int16_t>(rng() % 32), row13 = static_cast<int16_t>(rng() % 32);
    if (i < 4) {  // the world's corners
      col8 = i & 1 ? 767 : 0;
      row8 = i & 2 ? 511 : 0;
      col13 = row13 = i & 1 ? 31 : 0;
    }
    int16_t c5, r5, c13in5, r13in5;
    // c13in5 and r13in5 count LOD13 cells from the area's west and north edges: col8 % 8 whole
    // LOD8 cells of 32 each, plus col13.
    LOD13_Centre_To_LOD5(col8, row8, col13, row13, c5, r5, c13in5, r13in5);
    ASSERT_EQ(c5, col8 / 8);
    ASSERT_EQ(r5, row8 / 8);
    ASSERT_EQ(c13in5, col8 % 8 * 32 + col13);
    ASSERT_EQ(r13in5, row8 % 8 * 32 + row13);
  }
}

// u and v place a point inside its LOD13 cell on a 0 to 255 scale. 32 pixels make 255 units, so
// one pixel is 7.97 units.
TEST_F(Grid, PixelToCellPosLOD13) {
  struct Case {
    double x, y;
    int16_t col13, row13, u, v;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},            // north-west corner of the sub-cell
      {16, 16, 0, 0, 128, 128},      // the middle: 127.5 rounds to even
      {8, 24, 0, 0, 64, 191},        // 63.75 and 191.25
      {32, 32, 1, 1, 0, 0},          // the east (south) edge belongs to the next sub-cell
      {31.99, 47.5, 0, 1, 255, 124}, // 254.92 and 123.52
      {80, 1023.99, 2, 31, 128, 255},
  };
  // Every case lies inside LOD8 cell 394, 128, so only the sub-cell and position change.
  for (const Case& c : cases) {
    int16_t c8, r8, c13, r13, u, v;
    Pixel_To_Cell_Pos_LOD13(c.x, c.y, c8, r8, c13, r13, u, v);
    EXPECT_EQ(c8, 394);
    EXPECT_EQ(r8, 128);
    EXPECT_EQ(c13, c.col13) << c.x;
    EXPECT_EQ(r13, c.row13) << c.y;
    EXPECT_EQ(u, c.u) << c.x;
    EXPECT_EQ(v, c.v) << c.y;
  }
}

// On the LOD8 scale a cell runs from 4080 to 12240, 8160 units over 1024 pixels. Worked: x = 16
// gives 4080 + 127.5, which rounds to 4208.
TEST_F(Grid, PixelToCellPosLOD8) {
  struct Case {
    double x, y;
    int16_t col8, row8, col13, row13, u, v;
  } cases[] = {
      {0, 0, 394, 128, 0, 0, 4080, 4080},
      {16, 48, 394, 128, 0, 1, 4208, 4462},  // 4207.5 and 4462.5: halves to even
      {1023.99, 1023.99, 394, 128, 31, 31, 12240, 12240},
      {1024, 1024, 395, 129, 0, 0, 4080, 4080},
      {512, 1536, 394, 129, 16, 16, 8160, 8160},
  };
  for (const Case& c : cases) {
    int16_t c8, r8, c13, r13, u, v;
    Pixel_To_Cell_Pos_LOD8(c.x, c.y, c8, r8, c13, r13, u, v);
    EXPECT_EQ(c8, c.col8) << c.x;
    EXPECT_EQ(r8, c.row8) << c.y;
    EXPECT_EQ(c13, c.col13) << c.x;
    EXPECT_EQ(r13, c.row13) << c.y;
    EXPECT_EQ(u, c.u) << c.x;
    EXPECT_EQ(v, c.v) << c.y;
  }
}

// The same 4080 to 12240 scale, with no sub-cell indexes. 1023.9 pixels give 4080 + 8159.2, which
// rounds to 12239; 1023.99 pixels into row 129 round to 12240.
TEST_F(Grid, PixelToCellPos8160) {
  struct Case {
    double x, y;
    int16_t col8, row8, u, v;
  } cases[] = {
      {0, 0, 394, 128, 4080, 4080},          {512, 256, 394, 128, 8160, 6120},
      {1023.9, 0.0625, 394, 128, 12239, 4080}, {1024, 2047.99, 395, 129, 4080, 12240},
      {0.1875, 0.0625, 394, 128, 4081, 4080},  // 1.49 and 0.498 units
  };
  for (const Case& c : cases) {
    int16_t c8, r8, u, v;
    Pixel_To_Cell_Pos_8160(c.x, c.y, c8, r8, u, v);
    EXPECT_EQ(c8, c.col8) << c.x;
    EXPECT_EQ(r8, c.row8) << c.y;
    EXPECT_EQ(u, c.u) << c.x;
    EXPECT_EQ(v, c.v) << c.y;
  }
}

// Each pixel routine must reach the same cells as converting the pixel to degrees and searching
// there.
TEST_F(Grid, PixelRoutinesFollowTheLatLonSearches) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> px(-100, 2200);
  for (int i = 0; i < 2000; ++i) {
    // Every third x and every fifth y is floored to a whole pixel. Since 32 pixels make a
    // sub-cell, some of these land exactly on lines.
    double x = i % 3 == 0 ? std::floor(px(rng)) : px(rng), y = i % 5 == 0 ? std::floor(px(rng)) : px(rng);
    double lat, lon;
    Pixel_To_LatLon(x, y, lat, lon);
    int16_t r8, r13, c8, c13, r10, c10;
    int16_t a[6], b[4], n[4], d[4];
    // The pixel routines return the column before the row, while the degree searches return the
    // row first; hence the crossed comparisons.
    LatLon_To_LOD8_LOD13(lat, lon, r8, r13, c8, c13);
    Pixel_To_Cell_Pos_LOD8(x, y, a[0], a[1], a[2], a[3], a[4], a[5]);
    EXPECT_TRUE(a[0] == c8 && a[1] == r8 && a[2] == c13 && a[3] == r13) << x << " " << y;
    // a[4] and a[5] only receive u and v, which this test does not check.
    Pixel_To_Cell_Pos_LOD13(x, y, b[0], b[1], b[2], b[3], a[4], a[5]);
    EXPECT_TRUE(b[0] == c8 && b[1] == r8 && b[2] == c13 && b[3] == r13) << x << " " << y;
    Pixel_To_LOD8_LOD13_Nearest(x, y, n[0], n[1], n[2], n[3]);
    LatLon_To_LOD8_LOD13_Nearest(lat, lon, r8, r13, c8, c13);
    EXPECT_TRUE(n[0] == c8 && n[1] == r8 && n[2] == c13 && n[3] == r13) << x << " " << y;
    Pixel_To_LOD8_LOD10(x, y, d[0], d[1], d[2], d[3]);
    LatLon_To_LOD8_LOD10(lat, lon, r8, r10, c8, c10);
    EXPECT_TRUE(d[0] == c8 && d[1] == r8 && d[2] == c10 && d[3] == r10) << x << " " << y;
  }
}

// Positions are measured from the cell passed in, whose corner is pixel (0, 0). 0.1 pixel is 0.1 *
// 255 / 32 = 0.8 units and 0.15 pixel is 1.2 units, which brackets the snap distance.
TEST_F(Grid, PointToCellPosLOD13SnapsAndClamps) {
  struct Case {
    double x, y;
    int16_t u, v;
  } cases[] = {
      {0, 0, 0, 0},
      {32, 32, 255, 255},      // the far edges of the given cell
      {0.032, 0.032, 0, 0},    // a thousandth of a cell inside: snapped
      {0.1, 31.9, 0, 255},     // 0.8 units from an edge still snaps (unsnapped: 1 and 254)
      {0.15, 31.85, 1, 254},   // 1.2 units: no longer
      {16, 8, 128, 64},        // 127.5 and 63.75, halves up
      {-10, -10, 0, 0},        // outside to the west and north: clamped, not mirrored (80)
      {-0.05, -0.05, 0, 0},
      {100, 40, 255, 255},     // outside to the east and south
  };
  for (const Case& c : cases) {
    int16_t u = -1, v = -1;
    Point_To_Cell_Pos_LOD13(c.x, c.y, 394, 128, 0, 0, u, v);
    EXPECT_EQ(u, c.u) << c.x;
    EXPECT_EQ(v, c.v) << c.y;
  }
  // The given cell, not the one holding the point, is measured from.
  int16_t u = -1, v = -1;
  // Cell 1, 1 starts at pixel (32, 32), so (48, 40) lies 16 and 8 pixels into it, giving 128 and
  // 64. (16, 16) lies west and north of it and clamps to 0.
  Point_To_Cell_Pos_LOD13(48, 40, 394, 128, 1, 1, u, v);
  EXPECT_EQ(u, 128);
  EXPECT_EQ(v, 64);
  Point_To_Cell_Pos_LOD13(16, 16, 394, 128, 1, 1, u, v);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(v, 0);
}

// The same rules on the 4080 to 12240 scale. 0.1 pixel is 0.8 units from the west edge and snaps
// to 4080, while 0.15 pixel is 1.2 units and gives 4081. Points outside the cell clamp to its
// edges.
TEST_F(Grid, PointToCellPos8160SnapsAndClamps) {
  struct Case {
    double x, y;
    int16_t u, v;
  } cases[] = {
      {0, 0, 4080, 4080},         {1024, 1024, 12240, 12240},  {512, 256, 8160, 6120},
      {0.1, 1023.9, 4080, 12240}, // 0.8 units from the edges snaps
      {0.15, 1023.85, 4081, 12239},
      {-5, -5, 4080, 4080},       {2000, 1500, 12240, 12240},
  };
  for (const Case& c : cases) {
    int16_t u = -1, v = -1;
    Point_To_Cell_Pos_8160(c.x, c.y, 394, 128, u, v);
    EXPECT_EQ(u, c.u) << c.x;
    EXPECT_EQ(v, c.v) << c.y;
  }
}

// A key interleaves Xg = col8 * 32 + col13 and Yg = row8 * 32 + row13 over 15 bits, most
// significant first. Each digit is the x bit plus twice the y bit, so (0, 0, 1, 1) ends in 1 + 2 =
// 3.
TEST(Cell_Key_Digits, Table) {
  struct Case {
    int16_t col8, row8, col13, row13;
    const char* key;
  } cases[] = {
      {0, 0, 0, 0, "000000000000000"},
      {0, 0, 1, 0, "000000000000001"},
      {0, 0, 0, 1, "000000000000002"},
      {0, 0, 1, 1, "000000000000003"},
      {1, 0, 0, 0, "000000000100000"},   // Xg = 32
      {0, 1, 0, 0, "000000000200000"},
      {767, 511, 31, 31, "123333333333333"},  // Xg = 101111111111111b, Yg = 011111111111111b
      {384, 256, 0, 0, "031000000000000"},   // Xg = 12288 (bits 13, 12), Yg = 8192 (bit 13)
  };
  for (const Case& c : cases) {
    // The key starts non-empty, so a routine that appended instead of replacing would fail here.
    std::string key = "x";
    EXPECT_TRUE(Cell_Key_Digits(c.col8, c.row8, c.col13, c.row13, key));
    EXPECT_EQ(key, c.key) << c.col8 << " " << c.row8 << " " << c.col13 << " " << c.row13;
  }
}

// A failing call returns false and empties the key, even when it held text. The world's limits are
// 768 columns, 512 rows and 32 sub-cells each way.
TEST(Cell_Key_Digits, CellsOutsideTheWorldHaveNoKey) {
  struct Case {
    int16_t col8, row8, col13, row13;
  } cases[] = {
      {-1, 0, 0, 0}, {769, 0, 0, 0}, {768, 0, 0, 0}, {0, -1, 0, 0},  {0, 513, 0, 0},
      {0, 512, 0, 0}, {0, 0, -1, 0}, {0, 0, 32, 0},  {0, 0, 0, 33},  {0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    std::string key = "stale";
    EXPECT_FALSE(Cell_Key_Digits(c.col8, c.row8, c.col13, c.row13, key));
    EXPECT_EQ(key, "");
    EXPECT_FALSE(Cell_In_World(c.col8, c.row8, c.col13, c.row13));
  }
  EXPECT_TRUE(Cell_In_World(767, 511, 31, 31));
}

}  // namespace
}  // namespace vx
