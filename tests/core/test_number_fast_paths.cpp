#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <random>

#include "core/file_format.h"
#include "core/numbers.h"

namespace vx {
namespace {

template <typename T>
std::string Appended(T v) {
  std::string s = "x";
  Num_Append(s, v);
  return s.substr(1);
}

double From_Bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST(Num_Append, DoublesGiveTheTextOfNumText) {
  std::vector<double> values = {0.0, -0.0, 1e15, 1e15 - 1, 999999999999999.4, 999999999999999.5, 1e-4,
                                9.99999999999999e-5, 0.1, 1.0 / 3, -9999, 2.5e20, std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-324 * 3,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::nan(""),
                                // shortest forms of 16 digits ending on a rounding midpoint
                                1234567890123.125, 999999999999999.5, 0.1234567890123455, 9.999999999999995,
                                99999999999999.95, 0.9999999999999995};
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<int> digits(1, 17), exp10(-30, 30);
  for (int i = 0; i < 200000; ++i) {
    values.push_back(From_Bits(rng()));  // any bit pattern, subnormals included
    // Decimals as typed or computed: few or many digits, around every exponent.
    double m = std::floor(std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, digits(rng)));
    values.push_back((rng() & 1 ? -1 : 1) * m * std::pow(10.0, exp10(rng) - 8));
    // Decimals read from text, as a file or a text box gives them: up to 16 digits, up to 9 decimals.
    std::string t = std::to_string(rng() % 10000000000000000ull) + "e-" + std::to_string(rng() % 10);
    values.push_back(std::strtod(t.c_str(), nullptr));
  }
  for (double v : values) {
    if (std::isnan(v)) continue;
    ASSERT_EQ(Appended(v), Num_Text(v)) << std::hexfloat << v;
  }
}

TEST(Num_Append, SinglesAndIntegersGiveTheTextOfNumText) {
  std::mt19937 rng(777);
  for (int i = 0; i < 200000; ++i) {
    uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isnan(f)) continue;
    ASSERT_EQ(Appended(f), Num_Text(f)) << f;
    int32_t n = static_cast<int32_t>(rng());
    ASSERT_EQ(Appended(n), Num_Text(n));
  }
  for (float f : {0.1f, 1.0f / 3, 12345678.0f, -2.5f, 9999999.0f, 99999995.0f})
    EXPECT_EQ(Appended(f), Num_Text(f)) << f;
  for (int32_t n : {0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(Appended(n), Num_Text(n));
  EXPECT_EQ(Appended(int16_t{-32768}), "-32768");
  EXPECT_EQ(Appended(uint8_t{255}), " 255");
}

TEST(Val, PlainDecimalsReadAsTheCorrectlyRoundedValue) {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> len(1, 18), point(-1, 18);
  for (int i = 0; i < 300000; ++i) {
    // Up to 18 digits, a point anywhere or none, leading zeros and signs included.
    std::string s = (rng() % 3 == 0) ? "-" : (rng() % 5 == 0 ? "+" : "");
    int n = len(rng), at = point(rng);
    for (int k = 0; k < n; ++k) {
      if (k == at) s += '.';
      s += static_cast<char>('0' + rng() % 10);
    }
    std::string c = s;
    if (!c.empty() && c[0] == '+') c.erase(0, 1);
    ASSERT_EQ(Val(s), std::strtod(c.c_str(), nullptr)) << s;
    ASSERT_EQ(std::signbit(Val(s)), std::signbit(std::strtod(c.c_str(), nullptr))) << s;
  }
  EXPECT_EQ(Val("-"), 0.0);
  EXPECT_FALSE(std::signbit(Val("-")));
  EXPECT_TRUE(std::signbit(Val("-0")));
  EXPECT_EQ(Val("\t 12.5x"), 12.5);
  EXPECT_EQ(Val("1.5E2"), 150.0);
  EXPECT_EQ(Val("15D-1"), 1.5);
  EXPECT_EQ(Val("E5"), 0.0);
}

// What Plain_Decimal takes it reads as a file reader's general way does (the field up to the
// next blank, not damaged, Val's value to the sign of zero); what it leaves, it leaves whole.
TEST(Plain_Decimal, TakesOnlyWholePlainFieldsAndReadsThemAsVal) {
  struct Case {
    const char* field;
    bool taken;
  } cases[] = {
      {"1200.5", true}, {"800", true}, {"+5", true}, {"-.5", true}, {"5.", true}, {"-0", true},
      {"123456789012345", true}, {"12345678.9012345", true}, {".000000000000001", true},
      {"", false}, {"-", false}, {".", false}, {"+.", false}, {"--5", false}, {"5..", false},
      {"1234567890123456", false}, {"0000000000000001", false}, {"1.5E2", false}, {"15D-1", false},
      {"12x", false}, {"1\t", false}, {"\t1", false}, {"1.#INF", false}, {"nan", false}, {"1,5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string line = std::string(c.field) + "  7";
    const char* p = line.data();
    double v = 99;
    ASSERT_EQ(Plain_Decimal(p, line.data() + line.size(), v), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(p, line.data() + std::strlen(c.field));
    EXPECT_EQ(v, Val(c.field));
    EXPECT_EQ(std::signbit(v), std::signbit(Val(c.field)));
  }
  // Fields drawn from the characters of numbers and of their damage, at the end of the line
  // or before a blank.
  std::mt19937_64 rng(4601);
  const std::string chars = "0123456789012345678901234567890123456789..--+eEDx\t#";
  int taken = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string field;
    for (std::size_t n = rng() % 19; n > 0; --n) field += chars[rng() % chars.size()];
    const std::string line = field + (rng() % 2 ? "" : " 12");
    const char* p = line.data();
    double v = 0;
    if (!Plain_Decimal(p, line.data() + line.size(), v)) continue;
    ASSERT_FALSE(Number_Field_Damaged(field)) << field;
    ASSERT_FALSE(Val_Text_Not_Finite(field)) << field;
    ASSERT_EQ(p, line.data() + field.size()) << field;
    ASSERT_EQ(v, Val(field)) << field;
    ASSERT_EQ(std::signbit(v), std::signbit(Val(field))) << field;
    ++taken;
  }
  EXPECT_GT(taken, 10000);  // the drawn fields reach the short way, not only the long one
}

}  // namespace
}  // namespace vx
