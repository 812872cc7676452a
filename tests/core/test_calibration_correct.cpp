/*
 * Tests the calibration correction on the shared global St: new corner degrees for an already
 * calibrated map must shift every cell-keyed record so it stays over the same pixels, recompute
 * the derived calibration and clear Map_Not_Calibrated, while inconsistent or off-world input is
 * refused with nothing changed. The fixture fills St, and each case loop calls SetUp again because
 * a successful correction changes St. The same file checks the advised remesh level, fixed-width
 * flight-recorder coordinates and the 32-bit limit on minutes when formatting degrees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/coordinates.h"
#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"

namespace vx {
namespace {

// A calibrated 8000 x 6000 map around 45.5 N 5.75 E with one record of every cell-keyed
// kind on it, and the previous calibration taken as the correction dialog does at opening.
class Calibration_Correct_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    Project_Arrays_Reset();
    St.Map_Width = 8000;
    St.Map_Height = 6000;
    St.Cal_NW_X = 1000;
    St.Cal_NW_Y = 1000;
    St.Cal_SE_X = 7000;
    St.Cal_SE_Y = 5000;
    St.Cal_NW_Lat = 46.0;
    St.Cal_NW_Lon = 5.0;
    St.Cal_SE_Lat = 45.0;
    St.Cal_SE_Lon = 6.5;
    St.Cal_NW_Set = St.Cal_SE_Set = 1;
    // The derived fields are stored before anything else is changed, so the refusal cases can
    // compare Map_North_Lat against the value computed from this first calibration.
    Calibration_Store(Calibration_Derive(St));
    St.Old_Cal_NW_Lat = St.Cal_NW_Lat;
    St.Old_Cal_NW_Lon = St.Cal_NW_Lon;
    St.Old_Cal_SE_Lat = St.Cal_SE_Lat;
    St.Old_Cal_SE_Lon = St.Cal_SE_Lon;
    // Set here so that the tests can see the result: a correction that succeeds clears this flag,
    // and one that is refused leaves it at 1.
    St.Map_Not_Calibrated = 1;

    // Each Add returns the index of the new slot, and the records are indexed from 1. T_Cell_Key
    // is built as {Col8, Row8, Col13, Row13}, the same order the moved lambda uses, with 32 LOD13
    // steps in each LOD8 step.
    int32_t i = Lod8_Cell_Add();
    St.Lod8_Cells[i] = {395, 125, 2, 310.5};
    i = Lod_Area_Add();
    // Col13 31 is the last sub-column, so a shift of five columns east carries into Col8 396.
    St.Lod_Areas[i].Key = {395, 126, 31, 0};
    St.Lod_Areas[i].Texte = "lac";
    i = Excl_Area_Add();
    // Row13 31 is the last sub-row, so a shift of three rows south carries into Row8 128 with
    // Row13 2.
    St.Excl_Areas[i].Key = {396, 127, 0, 31};
    i = LC_Cell_Add();
    St.LC_Cells[i] = {{396, 126, 17, 9}, 42};
    i = WC_Cell_Add();
    St.WC_Cells[i] = {{397, 125, 4, 30}, 3};
    // Near the map's NW corner, north and west of the NW point; near its east edge, east
    // of the SE point.
    i = Excl_Area_Add();
    St.Excl_Areas[i].Key = {394, 125, 10, 1};
    i = LC_Cell_Add();
    St.LC_Cells[i] = {{398, 127, 5, 0}, 7};
  }

  State Before() const { return St; }
};

TEST_F(Calibration_Correct_Test, ShiftsKeepEveryRecordOverTheSameMapPixels) {
  // Raising both latitudes by one LOD8 row moves every record one row north in the key;
  // shifting by LOD13 widths moves the sub-column, carrying into the LOD8 column.
  struct Case {
    const char* name;
    double dlat, dlon;
    // Rows grow southward, so moving north is a negative row change. d_row13 and d_col13 are
    // counted in LOD13 steps.
    int d_row8, d_row13, d_col13;  // expected change of the key, as LOD13 steps for 13
  } cases[] = {
      {"one LOD8 row north", Lod8_Height, 0, -1, 0, 0},
      {"three LOD13 rows south", -3 * Lod13_Height, 0, 0, 3, 0},
      {"five LOD13 columns east", 0, 5 * Lod13_Width, 0, 0, 5},
  };
  for (const auto& c : cases) {
    SetUp();
    // The copy is taken after the fresh SetUp, so each case compares against untouched records.
    const State old = Before();
    ASSERT_EQ(Calibration_Correct(46.0 + c.dlat, 5.0 + c.dlon, 45.0 + c.dlat, 6.5 + c.dlon),
              Cal_Correct_Result::Done)
        << c.name;
    auto moved = [&](T_Cell_Key k) {
      // Turns the key into an absolute LOD13 row and column, adds the expected shift, then splits
      // it again with /32 and %32. Example: the Lod area {395,126,31,0} shifted five columns east
      // gives col 395*32+31+5 = 12676, which splits to Col8 396 and Col13 4.
      int32_t row = k.Row8 * 32 + k.Row13 + c.d_row8 * 32 + c.d_row13;
      int32_t col = k.Col8 * 32 + k.Col13 + c.d_col13;
      return T_Cell_Key{static_cast<int16_t>(col / 32), static_cast<int16_t>(row / 32),
                        static_cast<int16_t>(col % 32), static_cast<int16_t>(row % 32)};
    };
    // A LOD8 cell only moves by whole LOD8 rows. In the LOD13 cases d_row8 is 0, so it stays put,
    // and its Col8 stays put in every case.
    EXPECT_EQ(St.Lod8_Cells[1].Row8, old.Lod8_Cells[1].Row8 + c.d_row8) << c.name;
    EXPECT_EQ(St.Lod8_Cells[1].Col8, old.Lod8_Cells[1].Col8) << c.name;
    EXPECT_EQ(St.Lod8_Cells[1].Alti, 310.5);
    EXPECT_EQ(St.Lod_Areas[1].Key, moved(old.Lod_Areas[1].Key)) << c.name;
    EXPECT_EQ(St.Lod_Areas[1].Texte, "lac");
    for (int32_t k = 1; k <= St.Excl_Area_Count; ++k)
      EXPECT_EQ(St.Excl_Areas[k].Key, moved(old.Excl_Areas[k].Key)) << c.name << " " << k;
    for (int32_t k = 1; k <= St.LC_Cell_Count; ++k)
      EXPECT_EQ(St.LC_Cells[k].Key, moved(old.LC_Cells[k].Key)) << c.name << " " << k;
    EXPECT_EQ(St.LC_Cells[1].Class, 42);
    EXPECT_EQ(St.WC_Cells[1].Key, moved(old.WC_Cells[1].Key)) << c.name;
    // Success clears the not-calibrated flag, and the map size is left as it was.
    EXPECT_EQ(St.Map_Not_Calibrated, 0);
    EXPECT_DOUBLE_EQ(St.Cal_NW_Lat, 46.0 + c.dlat);
    EXPECT_EQ(St.Map_Width, 8000);
  }
}

TEST_F(Calibration_Correct_Test, RecomputesTheDerivedCalibration) {
  // Slicing St into its T_Project_Params base and deriving again must give the same derived fields
  // that the correction stored.
  ASSERT_EQ(Calibration_Correct(46.2, 5.1, 45.1, 6.6), Cal_Correct_Result::Done);
  T_Project_Params p = St;
  const T_Cal_Derived expected = Calibration_Derive(p);
  EXPECT_EQ(static_cast<const T_Cal_Derived&>(St).Map_North_Lat, expected.Map_North_Lat);
  EXPECT_EQ(St.Grid_South_Row8, expected.Grid_South_Row8);
  EXPECT_EQ(St.Grid_East_X, expected.Grid_East_X);
  // The NW point sits 1000 pixels below the top edge, so the map's north edge lies north of the
  // new 46.2.
  EXPECT_GT(St.Map_North_Lat, 46.2);
}

// Three kinds of refusal. Degrees_Inconsistent is returned when the NW point is not strictly north
// and west of the SE point. Pixels_Inconsistent is returned when the stored NW pixel is not
// strictly left of the SE pixel. Off_World is returned when the shift would move records beyond a
// pole or the date line.
TEST_F(Calibration_Correct_Test, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    double nw_lat, nw_lon, se_lat, se_lon;
    int32_t nw_x, se_x;
    Cal_Correct_Result expected;
  } cases[] = {
      {"equal latitudes", 45.0, 5.0, 45.0, 6.5, 1000, 7000, Cal_Correct_Result::Degrees_Inconsistent},
      {"equal longitudes", 46.0, 5.0, 45.0, 5.0, 1000, 7000, Cal_Correct_Result::Degrees_Inconsistent},
      {"NW south of SE", 44.0, 5.0, 45.0, 6.5, 1000, 7000, Cal_Correct_Result::Degrees_Inconsistent},
      {"stored points in the wrong order", 46.0, 5.0, 45.0, 6.5, 7000, 1000, Cal_Correct_Result::Pixels_Inconsistent},
      {"stored points on one column", 46.0, 5.0, 45.0, 6.5, 1000, 1000, Cal_Correct_Result::Pixels_Inconsistent},
      {"cells pushed past the pole", 90.0, 5.0, 89.0, 6.5, 1000, 7000, Cal_Correct_Result::Off_World},
      {"cells pushed past the date line", 46.0, 178.5, 45.0, 180.0, 1000, 7000, Cal_Correct_Result::Off_World},
  };
  for (const auto& c : cases) {
    SetUp();
    // Only the stored pixels are changed here. The derived calibration was already stored from the
    // original pixels, so any change seen afterwards could only come from the correction.
    St.Cal_NW_X = c.nw_x;
    St.Cal_SE_X = c.se_x;
    const State old = Before();
    EXPECT_EQ(Calibration_Correct(c.nw_lat, c.nw_lon, c.se_lat, c.se_lon), c.expected) << c.name;
    EXPECT_EQ(St.Cal_NW_Lat, old.Cal_NW_Lat) << c.name;
    EXPECT_EQ(St.Cal_SE_Lon, old.Cal_SE_Lon) << c.name;
    EXPECT_EQ(St.Map_North_Lat, old.Map_North_Lat) << c.name;
    EXPECT_EQ(St.Lod8_Cells[1], old.Lod8_Cells[1]) << c.name;
    EXPECT_EQ(St.Lod_Areas[1], old.Lod_Areas[1]) << c.name;
    EXPECT_EQ(St.LC_Cells[1], old.LC_Cells[1]) << c.name;
    EXPECT_EQ(St.WC_Cells[1], old.WC_Cells[1]) << c.name;
    // A refusal leaves the map flagged as not calibrated.
    EXPECT_EQ(St.Map_Not_Calibrated, 1) << c.name;
  }
}

TEST_F(Calibration_Correct_Test, WithNoRecordsOnlyTheCalibrationChanges) {
  // Empties every record array. A correction with nothing to shift still succeeds and changes only
  // the calibration.
  Project_Arrays_Reset();
  ASSERT_EQ(Calibration_Correct(46.5, 5.0, 45.5, 6.5), Cal_Correct_Result::Done);
  EXPECT_EQ(St.Lod8_Cell_Count + St.Lod_Area_Count + St.Excl_Area_Count + St.LC_Cell_Count + St.WC_Cell_Count, 0);
  EXPECT_EQ(St.Cal_NW_Lat, 46.5);
}

// The calibration spans dx by dy pixels over dlat by dlon degrees. The expected value is the
// finest level whose cell still covers seven pixels, and the axis with fewer pixels per degree
// decides. A span of zero degrees, or a span too coarse for any level, gives no advice.
TEST(Remesh_Advised_Level, FinestLevelWithSevenPixels) {
  struct Case {
    const char* name;
    int32_t dx, dy;
    double dlat, dlon;
    int expected;  // 0: no advice
  } cases[] = {
      {"0.01 degree over 1000 px", 1000, 1000, 0.01, 0.01, 12},
      {"0.02 degree", 1000, 1000, 0.02, 0.02, 11},
      {"0.1 degree", 1000, 1000, 0.1, 0.1, 8},
      {"coarse north-south decides", 4000, 1000, 0.02, 0.02, 11},
      {"coarse east-west decides", 1000, 4000, 0.02, 0.02, 11},
      {"too coarse even for LOD8", 100, 100, 1.0, 1.0, 0},
      {"no latitude span", 1000, 1000, 0.0, 0.0, 0},
  };
  for (const auto& c : cases) {
    // Resets St fully, because this plain TEST has no fixture.
    St = State{};
    St.Cal_NW_X = 0;
    St.Cal_NW_Y = 0;
    St.Cal_SE_X = c.dx;
    St.Cal_SE_Y = c.dy;
    St.Cal_NW_Lat = 45 + c.dlat;
    St.Cal_SE_Lat = 45;
    St.Cal_NW_Lon = 5;
    St.Cal_SE_Lon = 5 + c.dlon;
    std::optional<int16_t> level = Remesh_Advised_Level();
    // A result with no advice is read as 0.
    EXPECT_EQ(level.value_or(0), c.expected) << c.name;
  }
}

// A latitude is seven digits and a letter, DDMMmmm; a longitude is eight, DDDMMmmm. The minutes
// carry three implied decimals, so "0011222N" is 0 degrees 11.222 minutes, and 11.222/60 =
// 0.1870333. The case of the letter does not matter. Wrong length, a non-digit, minutes of 60 or
// more, or a value beyond 90 or 180 is refused.
TEST(Igc_Parse, FixedWidthFields) {
  struct Case {
    const char* text;
    bool lat;
    double expected;
    bool refused;
  } cases[] = {
      {"0011222N", true, 0.187033333333333, false},
      {"0011222S", true, -0.187033333333333, false},
      {"4524000n", true, 45.4, false},
      {"4524000s", true, -45.4, false},
      {"4530000N", true, 45.5, false},
      {"9000000S", true, -90, false},
      {"00011222E", false, 0.187033333333333, false},
      {"00011222W", false, -0.187033333333333, false},
      {"00611222w", false, -(6 + 11.222 / 60), false},
      {"18000000E", false, 180, false},
      {" 4524000N ", true, 45.4, false},  // blanks around are trimmed
      // The hemisphere is a letter of the axis, never guessed.
      {"0011222X", true, 0, true},
      {"4524000E", true, 0, true},
      {"45240000", true, 0, true},
      {"00611222N", false, 0, true},
      // Degrees within the globe, minutes below 60, digits only.
      {"9000001N", true, 0, true},
      {"9100000N", true, 0, true},
      {"4575000N", true, 0, true},
      {"4560000N", true, 0, true},
      {"18100000E", false, 0, true},
      {"18000001W", false, 0, true},
      {"99000000E", false, 0, true},
      {"9900000E", false, 0, true},
      {"001122N", true, 0, true},
      {"001122222N", true, 0, true},
      {"0011x22N", true, 0, true},
      {"xx11222N", true, 0, true},
      {"-011222N", true, 0, true},
      {"00 1222N", true, 0, true},
      {"001122.N", true, 0, true},
      {"00112-2N", true, 0, true},
  };
  for (const auto& c : cases) {
    std::optional<double> v = c.lat ? Parse_Igc_Lat(c.text) : Parse_Igc_Lon(c.text);
    if (c.refused) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_NEAR(*v, c.expected, 1e-12) << c.text;
    }
  }
}

// Degrees fit only while the minutes fit a 32-bit int. 35791394 * 60 = 2147483640 is within
// INT32_MAX, while 35791395 * 60 = 2147483700 is past it. NaN and huge negative values are refused
// too.
TEST(Degrees_Formattable, MinutesMustFit32Bits) {
  EXPECT_TRUE(Degrees_Formattable(35791394.0));
  EXPECT_FALSE(Degrees_Formattable(35791395.0));
  EXPECT_FALSE(Degrees_Formattable(-1e300));
  EXPECT_FALSE(Degrees_Formattable(std::nan("")));
}

}  // namespace
}  // namespace vx
