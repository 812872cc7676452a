/*
 * Tests the coordinate text routines and conversions: formatting in degrees-minutes-seconds and
 * degrees-minutes, with rounding carries and no hemisphere shown for a value that rounds to zero;
 * parsing, which takes the sign from the letter and limits each field; and degree-to-metre and
 * FS64 fixed-point conversions. The decimal separator is process-wide, so Separator_Guard saves it
 * on construction and restores it in its destructor, even when an assertion ends the test early.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/coordinates.h"
#include "core/numbers.h"

namespace vx {
namespace {

// Restores the user's decimal separator after a test that changes it.
class Separator_Guard {
 public:
  explicit Separator_Guard(char c) : saved_(Decimal_Separator()) { Set_Decimal_Separator(c); }
  ~Separator_Guard() { Set_Decimal_Separator(saved_); }

 private:
  char saved_;
};

TEST(Format_DMS, Table) {
  struct Case {
    bool lat;
    double v;
    const char* text;
  } cases[] = {
      {true, 45.5, "N45:30:00.0000"},
      {true, -0.25, "S00:15:00.0000"},
      {true, 0.0, "N00:00:00.0000"},
      {true, 1.12345, "N01:07:24.4200"},
      {true, -89.999, "S89:59:56.4000"},
      {true, 90.0, "N90:00:00.0000"},
      {false, 5.2, "E005:12:00.0000"},
      {false, -122.5, "W122:30:00.0000"},
      {false, 1.12345, "E001:07:24.4200"},
      {false, 180.0, "E180:00:00.0000"},
      {false, -0.0001, "W000:00:00.3600"},
      // Seconds that the four decimals carry up carry into the minutes and the degrees.
      {true, 10 + (59 * 60 + 59.99996) / 3600, "N11:00:00.0000"},
      {true, 45.4, "N45:24:00.0000"},
      {false, 6.1, "E006:06:00.0000"},
      {false, -6.1, "W006:06:00.0000"},
      {true, 10 + (58 * 60 + 59.99996) / 3600, "N10:59:00.0000"},
      {true, 10 + (58 * 60 + 59.99994) / 3600, "N10:58:59.9999"},
      {false, 179 + (59 * 60 + 59.99996) / 3600, "E180:00:00.0000"},
      // A value that shows as zero has no southern or western side.
      {true, -0.00000001, "N00:00:00.0000"},
      {false, -0.00000001, "E000:00:00.0000"},
      {true, -0.00001, "S00:00:00.0360"},
      {false, -0.0000000001, "E000:00:00.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lat ? Format_Lat_DMS(c.v) : Format_Lon_DMS(c.v), c.text) << c.v;
}

// Every latitude and longitude with one decimal: no field shows 60 and the text reads back.
TEST(Format_DMS, NoSixtyInAnyFieldAndTheTextReadsBack) {
  int checked = 0;
  // Loops over 3601 longitudes and the 1801 latitudes within 90, so it prints 5402 values checked.
  for (int tenths = -1800; tenths <= 1800; ++tenths) {
    const double v = tenths / 10.0;
    for (bool lat : {true, false}) {
      if (lat && std::abs(tenths) > 900) continue;
      const std::string t = lat ? Format_Lat_DMS(v) : Format_Lon_DMS(v);
      const std::size_t q1 = t.find(':'), q2 = t.find(':', q1 + 1);
      ASSERT_NE(q2, std::string::npos) << t;
      EXPECT_LT(std::stoi(t.substr(q1 + 1, 2)), 60) << t;
      // A plain string comparison works because the seconds field starts with two zero-padded
      // digits, for example "59.9999" < "60".
      EXPECT_LT(t.substr(q2 + 1), "60") << t;
      double back = 0;
      int16_t err = 1;
      if (lat)
        Parse_Lat_DMS(t, back, err);
      else
        Parse_Lon_DMS(t, back, err);
      ASSERT_EQ(err, 0) << t;
      // Within 1e-9, because every value with one decimal has an exact text in this form.
      EXPECT_NEAR(back, v, 1e-9) << t;
      ++checked;
    }
  }
  std::printf("formatted and read back %d values\n", checked);
}

// The DMS form always writes a point, whatever the user's decimal separator is.
TEST(Format_DMS, WritesAPointInADecimalCommaLocale) {
  Separator_Guard comma(',');
  EXPECT_EQ(Format_Lat_DMS(45.50336), "N45:30:12.0960");
  EXPECT_EQ(Format_Lon_DMS(-5.50336), "W005:30:12.0960");
}

// Degrees are not padded and minutes carry four decimals. For 45.9999999, the fraction 0.9999999 *
// 60 = 59.999994 rounds to 60.0000, so the text becomes N46*0.0000'.
TEST(Format_DM, Table) {
  struct Case {
    bool lat;
    double v;
    const char* text;
  } cases[] = {
      {false, 5.5, "E5*30.0000'"},     {false, 5.999, "E5*59.9400'"},  {true, 1.12345, "N1*7.4070'"},
      {false, 1.12345, "E1*7.4070'"},  {true, -45.25, "S45*15.0000'"}, {false, -179.75, "W179*45.0000'"},
      {true, 0.0, "N0*0.0000'"},       {false, 0.0001, "E0*0.0060'"},  {true, 12.0, "N12*0.0000'"},
      // Minutes that the four decimals round up to 60 are a whole degree more.
      {true, 45.9999999, "N46*0.0000'"},  {true, -45.9999999, "S46*0.0000'"},
      {false, 179.99999999, "E180*0.0000'"}, {true, 0.99999999, "N1*0.0000'"},
      {true, 45.999998, "N45*59.9999'"},
      {true, -0.00000001, "N0*0.0000'"},  {false, -0.00000001, "E0*0.0000'"},
      {false, -0.000002, "W0*0.0001'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lat ? Format_Lat_DM(c.v) : Format_Lon_DM(c.v), c.text) << c.v;
}

// Unlike DMS, the DM form writes the user's separator.
TEST(Format_DM, UsesTheUsersSeparator) {
  Separator_Guard comma(',');
  EXPECT_EQ(Format_Lon_DM(5.5), "E5*30,0000'");
  EXPECT_EQ(Format_Lat_DM(-1.12345), "S1*7,4070'");
}

struct Parse_Case {
  const char* text;
  int16_t err;
  double value;  // meaningful when err is 0
};

// The sentinel and the err of -7 prove that the parser always sets err, and that it leaves the
// value untouched when it fails.
void Check_Parse(const Parse_Case& c, bool lat) {
  const double sentinel = 123.25;
  double v = sentinel;
  int16_t err = -7;
  if (lat)
    Parse_Lat_DMS(c.text, v, err);
  else
    Parse_Lon_DMS(c.text, v, err);
  EXPECT_EQ(err, c.err) << "'" << c.text << "'";
  if (c.err == 0)
    EXPECT_DOUBLE_EQ(v, c.value) << "'" << c.text << "'";
  else
    EXPECT_EQ(v, sentinel) << "'" << c.text << "' changed the value on failure";
}

// The letter E or W in either case gives the sign, followed by three colon-separated fields with
// blanks allowed around them. Minutes and seconds must be below 60, and the result is rounded to
// six decimals before the 180 limit is checked: 180:00:00.0001 gives 180.0000000278, which rounds
// to 180 and is accepted, while 00.01 gives 180.000003 and is refused.
TEST(Parse_Lon_DMS, Table) {
  const Parse_Case cases[] = {
      {"E005:30:00", 0, 5.5},
      {"W005:30:00", 0, -5.5},
      {"E", 1, 0},  // a letter alone is no value
      {"  W  ", 1, 0},
      {"e005:30:00", 0, 5.5},  // the letter in either case, as the flight-recorder form
      {"w005:30:00", 0, -5.5},
      {"X005:30:00", 1, 0},
      {"E:30:00", 1, 0},
      {"E005:30", 1, 0},
      {"E005:30:", 1, 0},
      {"E005:", 1, 0},
      {"E005::00", 1, 0},
      {"E181:00:00", 1, 0},
      {"E180:00:00", 0, 180},
      // Minutes and seconds below 60, as the flight-recorder form takes them.
      {"E005:60:60", 1, 0},
      {"E005:60:00", 1, 0},
      {"E005:59:60", 1, 0},
      {"E005:59:59", 0, 5.999722},
      {"E005:61:00", 1, 0},
      {"E005:30:60.5", 1, 0},
      {"E005:30:abc", 1, 0},
      {"E005:30:1 2", 1, 0},
      {"E005:30:-1", 1, 0},
      {"E005:-1:00", 1, 0},
      {"", 1, 0},
      {"   ", 1, 0},
      {"E001:07:24.4200", 0, 1.12345},
      {"W122:30:00.0000", 0, -122.5},
      {"E5:0:1", 0, 5.000278},       // rounded to six decimals
      {"E5x:1:0", 1, 0},             // degrees and minutes must be numbers throughout
      {"E5:1y:0", 1, 0},
      {"E5.5.5:1:0", 1, 0},
      {"E5:1e:0", 1, 0},
      // The value, not only the degrees, stays within the decimal limits.
      {"E180:59:60", 1, 0},
      {"E180:00:00.01", 1, 0},
      {"E180:00:00.0001", 0, 180},  // within the six decimals the value keeps
      {"W180:00:01", 1, 0},
      {"W180:00:00", 0, -180},
      {"E179:59:60", 1, 0},
      {"E 5 : 30 : 0 ", 0, 5.5},
      // The letter gives the sign; a minus on the degrees would subtract the minutes.
      {"E-5:30:00", 1, 0},
      {"W-005:30:00", 1, 0},
      {"E -5:30:00", 1, 0},
      {"E+5:30:00", 0, 5.5},
  };
  for (const Parse_Case& c : cases) Check_Parse(c, false);
}

// The same rules as for longitude, with N or S and a limit of 90.
TEST(Parse_Lat_DMS, Table) {
  const Parse_Case cases[] = {
      {"N91:00:00", 1, 0},        {"N90:00:00", 0, 90},         {"S45:00:30", 0, -45.008333},
      {"N45:30:12.0000", 0, 45.503333}, {"E45:00:00", 1, 0},    {"S", 1, 0},
      {"N90:30:00", 1, 0},        {"S90:00:00.1", 1, 0},        {"N89:60:00", 1, 0},
      {"N45x:30:00", 1, 0},       {"N45:30x:00", 1, 0},         {"N:30:00", 1, 0},
      {"n45:00:00", 0, 45},        {"S-45:00:00", 1, 0},         {"N00:15:00.0000", 0, 0.25},
      {"N45:60:00", 1, 0},        {"N45:59:60", 1, 0},          {"N89:59:60", 1, 0},
      {"s45:30:00", 0, -45.5},    {"x45:30:00", 1, 0},
  };
  for (const Parse_Case& c : cases) Check_Parse(c, true);
}

// With a comma locale, a field takes either separator, but not two separators in one field.
TEST(Parse_DMS, ReadsBothSeparatorsInADecimalCommaLocale) {
  Separator_Guard comma(',');
  const Parse_Case cases[] = {
      {"N45:30:12.0000", 0, 45.503333},  // the program's own output
      {"N45:30:12,0000", 0, 45.503333},
      {"N45,5:00:00", 0, 45.5},
      {"N45:30,5:00", 0, 45.508333},
      {"N45:30:12,5,0", 1, 0},
  };
  for (const Parse_Case& c : cases) Check_Parse(c, true);
}

// The check allows 1e-6 because the parser rounds to six decimals.
TEST(Parse_DMS, ReadsBackWhatTheFormattersWrite) {
  for (char sep : {'.', ','}) {
    Separator_Guard guard(sep);
    for (double v : {0.0, 1.12345, -33.875, 45.503361, -89.5, 89.999999}) {
      double lat = 0, lon = 0;
      int16_t err = 1;
      Parse_Lat_DMS(Format_Lat_DMS(v), lat, err);
      EXPECT_EQ(err, 0) << Format_Lat_DMS(v);
      EXPECT_NEAR(lat, v, 1e-6) << Format_Lat_DMS(v);
      Parse_Lon_DMS(Format_Lon_DMS(2 * v), lon, err);
      EXPECT_EQ(err, 0) << Format_Lon_DMS(2 * v);
      EXPECT_NEAR(lon, 2 * v, 1e-6) << Format_Lon_DMS(2 * v);
    }
  }
}

// A degree of latitude is a fixed 111164.75 m. A degree of longitude is 111319.444 m times the
// cosine of the latitude, so at plus or minus 60 degrees it is half that.
TEST(Deg_To_Metres, Conversions) {
  double m = 0;
  Lat_Deg_To_Metres(1, m);
  EXPECT_EQ(m, 111164.75);
  Lat_Deg_To_Metres(-0.5, m);
  EXPECT_EQ(m, -55582.375);
  Lon_Deg_To_Metres(0, 2, m);
  EXPECT_EQ(m, 222638.888);
  Lon_Deg_To_Metres(60, 1, m);
  EXPECT_NEAR(m, 111319.444 / 2, 1e-6);
  Lon_Deg_To_Metres(-60, 1, m);
  EXPECT_NEAR(m, 111319.444 / 2, 1e-6);
  Lon_Deg_To_Metres(90, 1, m);
  EXPECT_NEAR(m, 0, 1e-6);
}

// The value is high + low / 2^32. For example, -1 + 0xC0000000 / 2^32 = -1 + 0.75 = -0.25.
TEST(FS64, Table) {
  struct Case {
    int32_t high;
    uint32_t low;
    double value;
  } cases[] = {
      {-1, 0xC0000000u, -0.25}, {0, 0x80000000u, 0.5},           {0, 0, 0},
      {5, 0x40000000u, 5.25},   {-6, 0x40000000u, -5.75},        {INT32_MIN, 0, -2147483648.0},
      {INT32_MAX, 0xFFFFFFFFu, 2147483648.0},  // one rounding of the whole value
  };
  for (const Case& c : cases) {
    double v = 99;
    FS64_To_Double(c.high, c.low, v);
    EXPECT_EQ(v, c.value) << c.high << " " << c.low;
  }
}

// Longitude is the FS64 value times 360 / 2^32, so 2^30 gives 90. Latitude is the value times 90 /
// 10001750, so 5000875 gives 45.
TEST(FS64, Degrees) {
  EXPECT_EQ(FS64_To_Lon_Deg(1 << 30, 0), 90);
  EXPECT_EQ(FS64_To_Lon_Deg(INT32_MIN, 0), -180);
  EXPECT_EQ(FS64_To_Lon_Deg(-(1 << 29), 0), -45);
  EXPECT_DOUBLE_EQ(FS64_To_Lon_Deg(0, 0x80000000u), 360.0 / 8589934592.0);
  EXPECT_DOUBLE_EQ(FS64_To_Lat_Deg(10001750, 0), 90);
  EXPECT_DOUBLE_EQ(FS64_To_Lat_Deg(-10001750, 0), -90);
  EXPECT_DOUBLE_EQ(FS64_To_Lat_Deg(5000875, 0), 45);
  EXPECT_DOUBLE_EQ(FS64_To_Lat_Deg(-1, 0x80000000u), -0.5 * 90 / 10001750);
}

}  // namespace
}  // namespace vx
