#include "core/coordinates.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "core/numbers.h"

namespace vx {
namespace {

// Fixed notation with four decimals and at least `int_digits` integer digits, "." always.
// to_chars, unlike printf, ignores the C locale that the GUI toolkit installs.
std::string Fixed4(double v, int int_digits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  std::string s(buf, res.ptr);
  int have = static_cast<int>(s.find('.'));
  if (have < int_digits) s.insert(0, static_cast<std::size_t>(int_digits - have), '0');
  return s;
}

std::string Zero_Padded(int32_t v, int digits) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

std::string Format_DMS(double v, char pos, char neg, int deg_digits) {
  double a = std::fabs(v);
  int32_t d = Fix_Lng(a);
  double t = (a - d) * 3600;
  int32_t m = Fix_Lng(t / 60);
  double s = t - m * 60.0;
  if (s < 0) s = 0;  // t / 60 rounded up to a whole minute
  std::string sec = Fixed4(s, 2);
  // Seconds that the four decimals round up to 60 are a whole minute more.
  if (sec.starts_with("60")) {
    sec = Fixed4(0, 2);
    if (++m == 60) {
      m = 0;
      ++d;
    }
  }
  // A value that shows as zero has no side of the globe.
  std::string out(1, v < 0 && (d != 0 || m != 0 || sec != Fixed4(0, 2)) ? neg : pos);
  out += Zero_Padded(d, deg_digits);
  out += ':';
  out += Zero_Padded(m, 2);
  out += ':';
  out += sec;
  return out;
}

std::string Format_DM(double v, char pos, char neg) {
  double minutes = std::fabs(v) * 60;
  int32_t k = Round_Sym(minutes) % 60;
  int32_t deg = Round_Sym((minutes - k) / 60);
  double r = minutes - deg * 60.0;
  if (r < 0) {
    r += 60;
    deg -= 1;
  }
  std::string m = Fixed4(r, 1);
  // Minutes that the four decimals round up to 60 are a whole degree more.
  if (m.starts_with("60")) {
    m = Fixed4(0, 1);
    ++deg;
  }
  const bool zero = deg == 0 && m == Fixed4(0, 1);
  m[m.find('.')] = Decimal_Separator();
  std::string out(1, v < 0 && !zero ? neg : pos);
  out += std::to_string(deg);
  out += '*';
  out += m;
  out += '\'';
  return out;
}

bool Starts_With_Minus(const std::string& field) {
  std::size_t i = field.find_first_not_of(" \t");
  return i != std::string::npos && field[i] == '-';
}

// Shared by both parsers; false on any fault. Every field is a number throughout, and the
// value keeps to the limits of decimal input.
bool Parse_DMS(const std::string& text, char pos, char neg, double max_deg, double& out) {
  std::string s = Trim(text);
  std::size_t len = s.size();
  if (len < 2) return false;
  // The letter in either case, minutes and seconds below 60: the rule of the flight-recorder
  // form too.
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (s[0] != pos && s[0] != neg) return false;
  // 0-based: the letter is at 0, the first colon at q1, the second at q2.
  std::size_t q1 = s.find(':', 1);
  if (q1 == std::string::npos || q1 < 2) return false;
  std::string deg_text = s.substr(1, q1 - 1);
  if (Starts_With_Minus(deg_text)) return false;
  std::optional<double> d = Str_To_Dbl(deg_text);
  if (!d || !(std::fabs(*d) <= max_deg)) return false;
  if (q1 + 1 == len) return false;
  std::size_t q2 = s.find(':', q1 + 1);
  if (q2 == std::string::npos || q2 - q1 < 2) return false;
  std::optional<double> m = Str_To_Dbl(s.substr(q1 + 1, q2 - q1 - 1));
  if (!m || !(*m >= 0 && *m < 60)) return false;
  if (q2 + 1 == len) return false;
  std::optional<double> sec = Str_To_Dbl(s.substr(q2 + 1));
  if (!sec || !(*sec >= 0 && *sec < 60)) return false;
  const double value = Round_Sym(((*m / 60 + *d) + *sec / 3600) * 1000000) / 1000000.0;
  if (!(value <= max_deg)) return false;
  out = s[0] == pos ? value : 0 - value;
  return true;
}

constexpr double Two_Pow_32 = 4294967296.0;

}  // namespace

std::string Format_Lat_DMS(double lat) { return Format_DMS(lat, 'N', 'S', 2); }
std::string Format_Lon_DMS(double lon) { return Format_DMS(lon, 'E', 'W', 3); }
std::string Format_Lat_DM(double lat) { return Format_DM(lat, 'N', 'S'); }
std::string Format_Lon_DM(double lon) { return Format_DM(lon, 'E', 'W'); }

void Parse_Lat_DMS(const std::string& text, double& lat, int16_t& err_flag) {
  err_flag = Parse_DMS(text, 'N', 'S', 90, lat) ? 0 : 1;
}

void Parse_Lon_DMS(const std::string& text, double& lon, int16_t& err_flag) {
  err_flag = Parse_DMS(text, 'E', 'W', 180, lon) ? 0 : 1;
}

namespace {

// Degrees, minutes and thousandths of a minute, digits only, then the hemisphere's letter
// in either case: nothing is guessed, since a wrong letter puts the place on the other side
// of the globe.
std::optional<double> Parse_Igc(const std::string& raw, std::size_t deg_digits, char pos, char neg, double max_deg) {
  const std::string s = Trim(raw);
  if (s.size() != deg_digits + 6) return std::nullopt;
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
  if (letter != pos && letter != neg) return std::nullopt;
  const double deg = Val(s.substr(0, deg_digits));
  const double min = Val(s.substr(deg_digits, 2));
  const double thousandths = Val(s.substr(deg_digits + 2, 3));
  if (min >= 60) return std::nullopt;
  const double v = deg + min / 60 + thousandths / 60000;
  if (deg > max_deg || (deg == max_deg && (min > 0 || thousandths > 0))) return std::nullopt;
  return letter == pos ? v : 0 - v;
}

}  // namespace

std::optional<double> Parse_Igc_Lat(const std::string& text) { return Parse_Igc(text, 2, 'N', 'S', 90); }
std::optional<double> Parse_Igc_Lon(const std::string& text) { return Parse_Igc(text, 3, 'E', 'W', 180); }

bool Degrees_Formattable(double v) { return std::fabs(v) * 60 < 2147483647.0; }

void Lat_Deg_To_Metres(double deg, double& metres) { metres = 111164.75 * deg; }

void Lon_Deg_To_Metres(double lat, double deg, double& metres) {
  metres = (111319.444 * deg) * std::cos(lat * 3.14159265358979 / 180);
}

void FS64_To_Double(int32_t high, uint32_t low, double& value) {
  // One rounding of the exact 64-bit value, as converting the whole integer would give.
  value = high + low / Two_Pow_32;
}

double FS64_To_Lon_Deg(int32_t high, uint32_t low) {
  double v = 0;
  FS64_To_Double(high, low, v);
  return (v / Two_Pow_32) * 360;
}

double FS64_To_Lat_Deg(int32_t high, uint32_t low) {
  double v = 0;
  FS64_To_Double(high, low, v);
  return (v / 10001750) * 90;
}

}  // namespace vx
