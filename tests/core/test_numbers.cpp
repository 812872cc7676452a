/*
 * Checks the number conversions of core/numbers.h. Num_Text writes doubles to 15 significant
 * digits and singles to seven, with a blank in the sign's place for values that are not negative,
 * no zero before the point, and an E exponent for very small or large values. Val reads the
 * leading number of a field, and the Val_To_* conversions check the range of a fixed-size
 * destination. Num_Writable tells which values read back finite. Str_To_Dbl and Trim_Var follow
 * the separator given to Set_Decimal_Separator, a process-wide setting that the test puts back to
 * '.'. Upper capitalises text that is in UTF-8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/numbers.h"

namespace vx {
namespace {

// 0.0001 is still written plainly but 0.00001 becomes 1E-05, so the exponent form starts below
// 1E-04, and 1e15 is the first whole number given an exponent. Exponents always carry a sign and
// at least two digits, and -0.0 loses its sign.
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

// 12345678 has eight digits, so the eighth rounds away: 1.2345678 becomes 1.234568, which is
// written with an exponent.
TEST(Num_Text, SinglesUseSevenDigits) {
  EXPECT_EQ(Num_Text(0.1f), " .1");
  EXPECT_EQ(Num_Text(1.0f / 3.0f), " .3333333");
  EXPECT_EQ(Num_Text(12345678.0f), " 1.234568E+07");
  EXPECT_EQ(Num_Text(-2.5f), "-2.5");
}

// Integers of every width use the same blank sign column, including the unsigned 255.
TEST(Num_Text, Integers) {
  EXPECT_EQ(Num_Text(int16_t{45}), " 45");
  EXPECT_EQ(Num_Text(int16_t{-32768}), "-32768");
  EXPECT_EQ(Num_Text(int32_t{0}), " 0");
  EXPECT_EQ(Num_Text(uint8_t{255}), " 255");
}

// The bound |v|·1e-14 allows for the 15 digits of the text, so the round trip is close but not bit
// for bit.
TEST(Num_Text, RoundTripsThroughVal) {
  for (double v : {0.1, -123.456, 1e-9, 6.02214076e23, 48.85837360001, -0.3515625}) {
    double back = Val(Num_Text(v));
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
  }
}

// Whatever the writer is allowed to write, the reader takes back.
TEST(Num_Writable, ExactlyWhatReadsBack) {
  // dmax's 15 digits round up to 1.79769313486232E+308, which is past the largest double and reads
  // back as infinity. The double just below 1.797693134862315e308 rounds down to …231 instead, so
  // it is the largest value that can be written.
  const double dmax = std::numeric_limits<double>::max();
  struct Case {
    double v;
    bool writable;
  } cases[] = {
      {0.0, true},
      {-9999.0, true},
      {1.79769313486231e308, true},
      {std::nextafter(1.797693134862315e308, 0.0), true},
      {dmax, false},
      {-dmax, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::denorm_min(), true},
  };
  for (const Case& c : cases) {
    // Num_Refused_Text supplies the text that was refused; for NaN it is "nan", as the last check
    // shows.
    EXPECT_EQ(Num_Writable(c.v), c.writable) << Num_Refused_Text(c.v);
    if (c.writable) {
      EXPECT_TRUE(std::isfinite(Val(Num_Text(c.v)))) << Num_Text(c.v);
    } else if (std::isfinite(c.v)) {
      EXPECT_FALSE(std::isfinite(Val(Num_Text(c.v)))) << Num_Text(c.v);
    }
  }
  // Near the top, the rule and a real read-back agree on random doubles.
  std::mt19937_64 rng(39);
  for (int k = 0; k < 2000; ++k) {
    // The ulp of dmax is 2^971 and k·2^939 with k < 2^40 stays below 2^979, so v falls within 256
    // ulps under dmax. The point where the text flips, about 3.5 ulps down, therefore lies inside
    // the range drawn.
    const double v = dmax - std::ldexp(static_cast<double>(rng() % (1ull << 40)), 971 - 40 + 8);
    EXPECT_EQ(Num_Writable(v), std::fabs(Val(Num_Text(v))) <= Largest_File_Double) << Num_Refused_Text(v);
  }
  const float fmax = std::numeric_limits<float>::max();
  EXPECT_TRUE(Num_Writable(fmax));
  EXPECT_FALSE(Num_Writable(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(Num_Refused_Text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// 3.4028235E+38 is below the halfway point between the largest single and the next power of two,
// so it rounds to the largest single. The exact halfway point and anything above it fail.
TEST(Val_To_F32, TakesEveryTextOfTheLargestSingle) {
  struct Case {
    const char* text;
    bool ok;
    float v;
  } cases[] = {
      {"3.402823E+38", true, 3.402823e38f},
      {"3.4028235E+38", true, std::numeric_limits<float>::max()},
      {"-3.4028235E+38", true, -std::numeric_limits<float>::max()},
      {"3.40282356779733661637539395458142568447e38", false, 0},  // exactly the midpoint: infinity
      {"3.4028236E+38", false, 0},
      {"1e39", false, 0},
      {"1e999", false, 0},
      {"1.5", true, 1.5f},
  };
  for (const Case& c : cases) {
    float out = 0;
    EXPECT_EQ(Val_To_F32(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.v) << c.text;
    }
  }
  float out = 0;
  // The seven digits of the largest single's own text drop its tail, so that text reads back as
  // 3.402823e38f and not as the maximum.
  ASSERT_TRUE(Val_To_F32(Num_Text(std::numeric_limits<float>::max()), out));
  EXPECT_EQ(out, 3.402823e38f);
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

// Halves round to even, so -32768.4 gives -32768 and fits, while -32768.6 gives -32769 and is
// refused. On refusal the destination keeps its 99. "x" reads as 0 and is accepted.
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
  // 254.5 rounds to the even 254. 256 and -1 lie outside a byte.
  EXPECT_TRUE(Val_To_U8("254.5", b));
  EXPECT_EQ(b, 254);
  EXPECT_FALSE(Val_To_U8("256", b));
  EXPECT_FALSE(Val_To_U8("-1", b));
  int32_t l = 0;
  // 3e9 is above 2147483647.
  EXPECT_FALSE(Val_To_I32("3e9", l));
  EXPECT_TRUE(Val_To_I32("-2147483648", l));
  EXPECT_EQ(l, INT32_MIN);
}

// Round_Sym sends halves to the even neighbour (2.5 → 2, -1.5 → -2). Fix_Lng drops the fraction
// toward zero (-2.7 → -2).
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

// With ',' set, both separators are taken and surrounding blanks are trimmed. Trailing text, a
// second separator and a bare exponent are refused. Unlike Num_Text, Trim_Var writes the zero
// before the separator.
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

namespace vx {
namespace {

// Latin letters of two bytes are capitalised whole, even where the capital lies in another
// lead-byte block (ÿ → Ÿ). ÷, ß, three-byte and Greek characters are kept. A cut sequence or a
// lone lead byte is left as it is while the ASCII after it is still capitalised, and Windows-1252
// bytes pass unchanged.
TEST(Upper, AccentedLettersWholeAndOtherBytesKept) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"projet.lwm", "PROJET.LWM"},
      {"dossier \xc3\xa9t\xc3\xa9", "DOSSIER \xc3\x89T\xc3\x89"},               // été
      {"\xc3\xa0\xc3\xa7\xc3\xb1\xc3\xbf", "\xc3\x80\xc3\x87\xc3\x91\xc5\xb8"},  // àçñÿ
      {"\xc5\x93uvre \xc5\xa1 \xc5\xbe", "\xc5\x92UVRE \xc5\xa0 \xc5\xbd"},       // œ š ž
      {"\xc3\xb7 \xc3\x9f", "\xc3\xb7 \xc3\x9f"},                                // ÷ ß stay
      {"\xe2\x82\xac \xce\xb1", "\xe2\x82\xac \xce\xb1"},                          // € α stay
      {"cut \xc3", "CUT \xc3"},                                                  // a cut sequence
      {"\xc3" "a\xc5" "b", "\xc3" "A\xc5" "B"},                                   // lead bytes alone
      {"\xe9t\xe9", "\xe9T\xe9"},                                                // not UTF-8: kept
  };
  for (const Case& c : cases) EXPECT_EQ(Upper(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vx
