#include <gtest/gtest.h>

#include <cmath>

#include "core/numbers.h"

namespace vx {
namespace {

TEST(Num_Text, Doubles) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.0, " 0"},          {45.0, " 45"},         {-45.0, "-45"},
      {0.5, " .5"},         {-0.25, "-.25"},       {1.5, " 1.5"},
      {0.1, " .1"},         {1e15, " 1E+15"},      {123456789012345.0, " 123456789012345"},
      {1.0 / 3.0, " .333333333333333"},            {-9999.0, "-9999"},
      {0.0001, " .0001"},   {0.00001, " 1E-05"},   {-1.25e-7, "-1.25E-07"},
      {2.5e20, " 2.5E+20"}, {48.8583736, " 48.8583736"}, {-0.0, " 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Num_Text(c.v), c.text) << c.v;
}

TEST(Num_Text, SinglesUseSevenDigits) {
  EXPECT_EQ(Num_Text(0.1f), " .1");
  EXPECT_EQ(Num_Text(1.0f / 3.0f), " .3333333");
  EXPECT_EQ(Num_Text(12345678.0f), " 1.234568E+07");
  EXPECT_EQ(Num_Text(-2.5f), "-2.5");
}

TEST(Num_Text, Integers) {
  EXPECT_EQ(Num_Text(int16_t{45}), " 45");
  EXPECT_EQ(Num_Text(int16_t{-32768}), "-32768");
  EXPECT_EQ(Num_Text(int32_t{0}), " 0");
  EXPECT_EQ(Num_Text(uint8_t{255}), " 255");
}

TEST(Num_Text, RoundTripsThroughVal) {
  for (double v : {0.1, -123.456, 1e-9, 6.02214076e23, 48.85837360001, -0.3515625}) {
    double back = Val(Num_Text(v));
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
  }
}

TEST(Val, LeadingNumberOfAField) {
  struct Case {
    const char* text;
    double v;
  } cases[] = {
      {"-0.5", -0.5}, {"1E+15", 1e15}, {"12abc", 12}, {"abc", 0},  {"", 0},
      {" .5", 0.5},   {"-.25", -0.25}, {"1D3", 1000}, {"+7", 7},   {"3.", 3},
      {"1e", 1},      {"1E+", 1},      {".", 0},      {"-", 0},    {"  42  ", 42},
      {"2.5e-3x", 0.0025},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.v) << c.text;
}

TEST(Val, HugeAndLongInputs) {
  EXPECT_TRUE(std::isinf(Val("1e999")));
  EXPECT_EQ(Val("1e-999"), 0.0);
  EXPECT_DOUBLE_EQ(Val("1" + std::string(300, '0')), 1e300);
  EXPECT_TRUE(std::isinf(Val("1" + std::string(500, '0'))));
  EXPECT_DOUBLE_EQ(Val("0." + std::string(200, '0') + "5"), 5e-201);
}

TEST(Val, IntegerDestinationsRoundHalfToEvenAndRefuseWhatDoesNotFit) {
  struct Case {
    const char* text;
    bool ok;
    int16_t v;
  } cases[] = {{"2.5", true, 2},        {"3.5", true, 4},     {"-2.5", true, -2},
               {"32767", true, 32767},  {"32768", false, 0},  {"-32768.4", true, -32768},
               {"-32768.6", false, 0},  {"1e9", false, 0},    {"x", true, 0}};
  for (const Case& c : cases) {
    int16_t v = 99;
    EXPECT_EQ(Val_To_I16(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.v) << c.text;
    else EXPECT_EQ(v, 99) << "untouched on failure: " << c.text;
  }
  uint8_t b = 0;
  EXPECT_TRUE(Val_To_U8("254.5", b));
  EXPECT_EQ(b, 254);
  EXPECT_FALSE(Val_To_U8("256", b));
  EXPECT_FALSE(Val_To_U8("-1", b));
  int32_t l = 0;
  EXPECT_FALSE(Val_To_I32("3e9", l));
  EXPECT_TRUE(Val_To_I32("-2147483648", l));
  EXPECT_EQ(l, INT32_MIN);
}

TEST(Rounding, RoundSymAndFixLng) {
  struct Case {
    double x;
    int32_t round, fix;
  } cases[] = {{0.5, 0, 0},   {1.5, 2, 1},   {-0.5, 0, 0},   {-1.5, -2, -1}, {2.5, 2, 2},
               {3.5, 4, 3},   {-2.5, -2, -2}, {2.7, 3, 2},   {-2.7, -3, -2}, {-0.4, 0, 0},
               {47.8, 48, 47}, {-3.25, -3, -3}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Round_Sym(c.x), c.round) << c.x;
    EXPECT_EQ(Fix_Lng(c.x), c.fix) << c.x;
  }
}

TEST(Str_To_Dbl, AcceptsEitherSeparatorAndRefusesNonNumbers) {
  Set_Decimal_Separator(',');
  EXPECT_EQ(Str_To_Dbl("1,5"), 1.5);
  EXPECT_EQ(Str_To_Dbl(" 1.5 "), 1.5);
  EXPECT_EQ(Str_To_Dbl("-2e3"), -2000.0);
  EXPECT_FALSE(Str_To_Dbl("1,5,5"));
  EXPECT_FALSE(Str_To_Dbl("abc"));
  EXPECT_FALSE(Str_To_Dbl(""));
  EXPECT_FALSE(Str_To_Dbl("12abc"));
  EXPECT_FALSE(Str_To_Dbl("1e"));
  EXPECT_EQ(Trim_Var(0.5), "0,5");
  EXPECT_EQ(Trim_Var(-1234.25), "-1234,25");
  Set_Decimal_Separator('.');
  EXPECT_EQ(Trim_Var(0.5), "0.5");
  EXPECT_EQ(Trim_Var(std::string_view("  a b  ")), "a b");
  EXPECT_EQ(Trim_Var(int32_t{-7}), "-7");
}

}  // namespace
}  // namespace vx
