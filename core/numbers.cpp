#include "core/numbers.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vx {
namespace {

char decimal_separator = '.';

// Shortest decimal form of |v| at `digits` significant digits, without the sign position.
// lead_zero: write "0.5" rather than ".5".
std::string Magnitude_Text(double v, int digits, bool lead_zero, char point) {
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e_pos = sci.find('e');
  int exp10 = 0;
  std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  // Significant digits, trailing zeros dropped.
  std::string mant;
  for (std::size_t i = 0; i < e_pos; ++i)
    if (sci[i] != '.') mant.push_back(sci[i]);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();

  std::string out;
  if (exp10 < -4 || exp10 >= digits) {
    out.push_back(mant[0]);
    if (mant.size() > 1) {
      out.push_back(point);
      out.append(mant, 1);
    }
    out.push_back('E');
    out.push_back(exp10 < 0 ? '-' : '+');
    int a = exp10 < 0 ? -exp10 : exp10;
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
    return out;
  }
  if (exp10 < 0) {
    if (lead_zero) out.push_back('0');
    out.push_back(point);
    out.append(static_cast<std::size_t>(-exp10 - 1), '0');
    out += mant;
    return out;
  }
  std::size_t int_len = static_cast<std::size_t>(exp10) + 1;
  if (mant.size() <= int_len) {
    out = mant;
    out.append(int_len - mant.size(), '0');
  } else {
    out.assign(mant, 0, int_len);
    out.push_back(point);
    out.append(mant, int_len);
  }
  return out;
}

std::string Signed_Text(double v, int digits) {
  std::string s(1, v < 0 ? '-' : ' ');
  s += Magnitude_Text(v, digits, false, '.');
  return s;
}

// Length of the leading number of s (after leading blanks, which are counted).
std::size_t Number_Prefix(std::string_view s, char* out, std::size_t out_cap, bool& any_digit) {
  std::size_t i = 0, o = 0;
  any_digit = false;
  auto put = [&](char c) {
    if (o + 1 < out_cap) out[o++] = c;
  };
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') put('-');
    ++i;
  }
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    put(s[i++]);
    any_digit = true;
  }
  if (i < s.size() && s[i] == '.') {
    put('.');
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      put(s[i++]);
      any_digit = true;
    }
  }
  if (any_digit && i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    bool neg = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) neg = s[j++] == '-';
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      put('e');
      if (neg) put('-');
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') put(s[j++]);
      i = j;
    }
  }
  out[o] = 0;
  return o;
}

bool Fits(double r, double lo, double hi) { return std::isfinite(r) && r >= lo && r <= hi; }

}  // namespace

std::string Num_Text(double v) { return Signed_Text(v, 15); }
std::string Num_Text(float v) { return Signed_Text(static_cast<double>(v), 7); }
std::string Num_Text(int32_t v) { return (v < 0 ? "" : " ") + std::to_string(v); }
std::string Num_Text(int16_t v) { return Num_Text(static_cast<int32_t>(v)); }
std::string Num_Text(uint8_t v) { return Num_Text(static_cast<int32_t>(v)); }

namespace {

// Significant digits of a > 0 rounded to `digits` (trailing zeros dropped) into mant, and the
// decimal exponent. The correctly rounded fixed-precision conversion is slow, so it is done
// from the shortest round-trip form where that is exact:
// - with no more digits than asked, the shortest form is the rounded one (a double's half-ulp
//   is below half a unit of the 15th digit);
// - with more, no rounding midpoint lies strictly between the value and its shortest form (it
//   would be a shorter or closer round-trip form), so rounding that form's digits gives the
//   same result, unless the form itself ends exactly on a midpoint.
int Sig_Digits(double a, int digits, bool try_shortest, char* mant, int& exp10) {
  char buf[64];
  for (int pass = try_shortest ? 0 : 1; pass < 2; ++pass) {
    auto res = pass == 0 ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific)
                         : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, digits - 1);
    const char* end = res.ptr;
    const char* e = buf;
    int n = 0;
    while (e < end && *e != 'e') {
      if (*e != '.') mant[n++] = *e;
      ++e;
    }
    const char* q = e + 1;
    bool neg = *q == '-';
    ++q;
    int x = 0;
    for (; q < end; ++q) x = x * 10 + (*q - '0');
    exp10 = neg ? -x : x;
    if (pass == 0 && n > digits) {
      char next = mant[digits];
      if (next == '5' && n == digits + 1) continue;  // exactly on a midpoint: round the value itself
      n = digits;
      if (next >= '5') {
        int k = n - 1;
        while (k >= 0 && mant[k] == '9') mant[k--] = '0';
        if (k >= 0) {
          ++mant[k];
        } else {
          mant[0] = '1';
          ++exp10;
        }
      }
    }
    while (n > 1 && mant[n - 1] == '0') --n;
    return n;
  }
  return 0;  // not reached
}

// Magnitudes that are a decimal of at most 15 digits with few decimals, the usual
// coordinates and altitudes: when m / 10^k gives back a exactly, that decimal is a rounded to
// 15 digits (any decimal of at most 15 digits that reads back as a is). Only for the plain
// range .0001 <= a < 1e15. Returns nullptr when a is not such a decimal.
char* Put_Short_Decimal(char* p, double a) {
  static constexpr double pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  static constexpr uint64_t ipow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  if (a < 1e-4) return nullptr;
  for (int k = 0; k < 8; ++k) {
    double r = a * pow10[k];
    if (r >= 1e15) return nullptr;
    auto m = static_cast<uint64_t>(r);
    if (static_cast<double>(m) != r || m == 0 || static_cast<double>(m) / pow10[k] != a) continue;
    uint64_t whole = m / ipow10[k], frac = m % ipow10[k];
    if (whole != 0) p = std::to_chars(p, p + 20, whole).ptr;
    if (frac != 0) {
      int len = k;
      while (frac % 10 == 0) {
        frac /= 10;
        --len;
      }
      *p++ = '.';
      char* end = p + len;
      for (char* q = end; q > p; frac /= 10) *--q = static_cast<char>('0' + frac % 10);
      p = end;
    }
    return p;
  }
  return nullptr;
}

// The sign position and magnitude as Signed_Text writes them.
char* Put_Signed(char* p, double v, int digits, bool try_shortest) {
  *p++ = v < 0 ? '-' : ' ';
  double a = std::fabs(v);
  if (a == 0 || !std::isfinite(a)) {
    *p++ = '0';
    return p;
  }
  if (digits == 15) {
    if (char* end = Put_Short_Decimal(p, a)) return end;
  }
  char mant[32];
  int exp10 = 0;
  // Subnormals have a coarser ulp: the shortest form is not the rounded one there.
  int n = Sig_Digits(a, digits, try_shortest && a >= std::numeric_limits<double>::min(), mant, exp10);
  if (exp10 < -4 || exp10 >= digits) {
    *p++ = mant[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, mant + 1, static_cast<std::size_t>(n - 1));
      p += n - 1;
    }
    *p++ = 'E';
    *p++ = exp10 < 0 ? '-' : '+';
    int x = exp10 < 0 ? -exp10 : exp10;
    if (x < 10) *p++ = '0';
    return std::to_chars(p, p + 8, x).ptr;
  }
  if (exp10 < 0) {
    *p++ = '.';
    for (int k = 0; k < -exp10 - 1; ++k) *p++ = '0';
    std::memcpy(p, mant, static_cast<std::size_t>(n));
    return p + n;
  }
  int int_len = exp10 + 1;
  if (n <= int_len) {
    std::memcpy(p, mant, static_cast<std::size_t>(n));
    p += n;
    for (int k = n; k < int_len; ++k) *p++ = '0';
    return p;
  }
  std::memcpy(p, mant, static_cast<std::size_t>(int_len));
  p += int_len;
  *p++ = '.';
  std::memcpy(p, mant + int_len, static_cast<std::size_t>(n - int_len));
  return p + (n - int_len);
}

}  // namespace

void Num_Append(std::string& out, double v) {
  char buf[48];
  out.append(buf, Put_Signed(buf, v, 15, true));
}
void Num_Append(std::string& out, float v) {
  // A float's half-ulp can exceed half a unit of the 7th digit: always round explicitly.
  char buf[48];
  out.append(buf, Put_Signed(buf, static_cast<double>(v), 7, false));
}
void Num_Append(std::string& out, int32_t v) {
  char buf[16];
  char* p = buf;
  if (v >= 0) *p++ = ' ';
  out.append(buf, std::to_chars(p, buf + sizeof buf, v).ptr);
}
void Num_Append(std::string& out, int16_t v) { Num_Append(out, static_cast<int32_t>(v)); }

bool Num_Writable(double v) {
  if (!std::isfinite(v)) return false;
  if (std::fabs(v) < 1e308) return true;
  // Rounded to 15 digits the text may lie past the largest double: read it back.
  char buf[48];
  const double back = Val(std::string_view(buf, static_cast<std::size_t>(Put_Signed(buf, v, 15, true) - buf)));
  return std::fabs(back) <= Largest_File_Double;
}
bool Num_Writable(float v) { return std::isfinite(v); }
std::string Num_Refused_Text(double v) {
  char buf[48];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
void Num_Append(std::string& out, uint8_t v) { Num_Append(out, static_cast<int32_t>(v)); }

namespace {

// Plain decimals of at most 15 digits without exponent, the usual field of the files: the
// digits and the power of ten are exact doubles, so one IEEE division gives the correctly
// rounded value, the same one from_chars gives. false sends everything else the long way.
bool Val_Plain(std::string_view s, double& out) {
  static constexpr double pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  uint64_t m = 0;
  int digits = 0, frac = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') {
    m = m * 10 + static_cast<uint64_t>(s[i++] - '0');
    ++digits;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
      m = m * 10 + static_cast<uint64_t>(s[i++] - '0');
      ++digits;
      ++frac;
    }
  }
  if (digits > 15) return false;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) return false;
  if (digits == 0) {
    out = 0;
    return true;
  }
  double v = static_cast<double>(m) / pow10[frac];
  out = neg ? -v : v;
  return true;
}

}  // namespace

double Val(std::string_view s) {
  if (double v; Val_Plain(s, v)) return v;
  char stack_buf[128];
  std::string heap_buf;
  char* buf = stack_buf;
  std::size_t cap = sizeof stack_buf;
  if (s.size() + 8 > cap) {
    heap_buf.resize(s.size() + 8);
    buf = heap_buf.data();
    cap = heap_buf.size();
  }
  bool any_digit = false;
  std::size_t n = Number_Prefix(s, buf, cap, any_digit);
  if (!any_digit) return 0;
  double v = 0;
  auto res = std::from_chars(buf, buf + n, v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves v untouched on range errors; mimic overflow to infinity / underflow to 0.
    bool neg = buf[0] == '-';
    const char* e = std::strchr(buf, 'e');
    bool tiny = e && e[1] == '-';
    return tiny ? 0.0 : (neg ? -HUGE_VAL : HUGE_VAL);
  }
  return v;
}

bool Dbl_To_I16(double v, int16_t& out) {
  double r = std::nearbyint(v);
  if (!Fits(r, -32768, 32767)) return false;
  out = static_cast<int16_t>(r);
  return true;
}
bool Dbl_To_I32(double v, int32_t& out) {
  double r = std::nearbyint(v);
  if (!Fits(r, -2147483648.0, 2147483647.0)) return false;
  out = static_cast<int32_t>(r);
  return true;
}
bool Dbl_To_U8(double v, uint8_t& out) {
  double r = std::nearbyint(v);
  if (!Fits(r, 0, 255)) return false;
  out = static_cast<uint8_t>(r);
  return true;
}
bool Val_To_I16(std::string_view s, int16_t& out) { return Dbl_To_I16(Val(s), out); }
bool Val_To_I32(std::string_view s, int32_t& out) { return Dbl_To_I32(Val(s), out); }
bool Val_To_U8(std::string_view s, uint8_t& out) { return Dbl_To_U8(Val(s), out); }
bool Val_To_F32(std::string_view s, float& out) {
  // Up to the midpoint between the largest single and the next power of two the text
  // rounds to the largest single: "3.4028235E+38" is how it is often written.
  static const double limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
  double v = Val(s);
  if (!std::isfinite(v) || std::fabs(v) >= limit) return false;
  out = static_cast<float>(v);
  return true;
}

int32_t Round_Sym(double x) {
  double r = std::nearbyint(x);
  if (!Fits(r, -2147483648.0, 2147483647.0)) {
    assert(!"Round_Sym: value beyond the 32-bit range");
    if (std::isnan(r)) return 0;
    return r < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(r);
}

int32_t Fix_Lng(double x) {
  double r = std::trunc(x);
  if (!Fits(r, -2147483648.0, 2147483647.0)) {
    assert(!"Fix_Lng: value beyond the 32-bit range");
    if (std::isnan(r)) return 0;
    return r < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(r);
}

char Decimal_Separator() { return decimal_separator; }
void Set_Decimal_Separator(char c) { decimal_separator = c; }

std::optional<double> Str_To_Dbl(std::string_view s) {
  std::string t = Trim(s);
  std::string norm;
  std::size_t i = 0;
  bool digits = false, point = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') norm.push_back('-');
    ++i;
  }
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      norm.push_back(c);
      digits = true;
    } else if ((c == '.' || c == decimal_separator) && !point) {
      norm.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    norm.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      if (t[i] == '-') norm.push_back('-');
      ++i;
    }
    bool exp_digits = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      norm.push_back(t[i]);
      exp_digits = true;
    }
    if (!exp_digits) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (res.ec != std::errc() || res.ptr != norm.data() + norm.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string Upper(std::string_view s) {
  std::string u;
  u.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 'a' && b <= 'z') {
      u += static_cast<char>(b - 'a' + 'A');
      continue;
    }
    // The accented letters of Windows-1252 as UTF-8 two-byte sequences, whole: a
    // character is never cut or half changed.
    if ((b == 0xC3 || b == 0xC5) && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      const auto c = static_cast<unsigned char>(s[i + 1]);
      const unsigned cp = ((b & 0x1Fu) << 6) | (c & 0x3Fu);
      unsigned up = cp;
      if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) up = cp - 0x20;
      else if (cp == 0xFF) up = 0x178;
      else if (cp == 0x153 || cp == 0x161 || cp == 0x17E) up = cp - 1;
      u += static_cast<char>(0xC0 | (up >> 6));
      u += static_cast<char>(0x80 | (up & 0x3F));
      ++i;
      continue;
    }
    u += static_cast<char>(b);
  }
  return u;
}

std::string Trim_Var(std::string_view v) { return Trim(v); }
std::string Trim_Var(double v) {
  std::string s = v < 0 ? "-" : "";
  return s + Magnitude_Text(v, 15, true, decimal_separator);
}
std::string Trim_Var(float v) {
  std::string s = v < 0 ? "-" : "";
  return s + Magnitude_Text(static_cast<double>(v), 7, true, decimal_separator);
}
std::string Trim_Var(int32_t v) { return std::to_string(v); }

}  // namespace vx
