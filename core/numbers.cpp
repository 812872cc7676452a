#include "core/numbers.h"

#include <bit>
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

// 10^0 .. 10^22: every one an exact double.
constexpr double Exact_Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// 10^-5 .. 10^16, for finding a magnitude's decade.
constexpr double Decades[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                              1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
constexpr int Decades_From = -5;

constexpr char Two_Digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v < 10^8 as exactly eight digits.
void Put_8_Digits(char* d, uint32_t v) {
  const uint32_t hi = v / 10000, lo = v % 10000;
  std::memcpy(d, Two_Digits + 2 * (hi / 100), 2);
  std::memcpy(d + 2, Two_Digits + 2 * (hi % 100), 2);
  std::memcpy(d + 4, Two_Digits + 2 * (lo / 100), 2);
  std::memcpy(d + 6, Two_Digits + 2 * (lo % 100), 2);
}

// The plain form (1E-4 <= a < 10^digits) of a > 0 rounded to `digits` significant digits,
// from the integer m = a * 10^k rounded to the nearest (k puts `digits` digits in m). The
// product is exact up to one rounding; a fused multiply-add gives a * 10^k - m exactly
// rounded, and when that stays below one half, m is the correctly rounded value. Returns
// nullptr otherwise (exponent form, a rounding midpoint, a carry into the next decade): the
// caller then takes the long way. Writes up to Num_Max_Len bytes at p, past the end it returns.
char* Put_Plain(char* p, double a, int digits) {
  if (!(a >= 1e-4 && a < Exact_Pow10[digits])) return nullptr;
  // The decade x of a (10^x <= a < 10^(x+1)): log10(2) ~ 1233 / 4096 gives it or one less.
  const int e2 = static_cast<int>(std::bit_cast<uint64_t>(a) >> 52) - 1023;
  int x = (e2 * 1233) >> 12;
  while (x > -4 && a < Decades[x - Decades_From]) --x;
  while (x < digits - 1 && a >= Decades[x + 1 - Decades_From]) ++x;
  const int k = digits - 1 - x;
  const double scale = Exact_Pow10[k];
  double m = (a * scale + 0x1p52) - 0x1p52;  // an integer next to a * 10^k, below 2^52
  // The product's rounding may have carried m past a midpoint: one step back then.
  double r = std::fma(a, scale, -m);
  if (!(std::fabs(r) < 0.5)) {
    m += r > 0 ? 1 : -1;
    r = std::fma(a, scale, -m);
    if (!(std::fabs(r) < 0.5)) return nullptr;  // a midpoint: the long way rounds it to even
  }
  if (m < Exact_Pow10[digits - 1] || m >= Exact_Pow10[digits]) return nullptr;
  // Its digits, exactly `digits` of them; d's spare room lets every copy below be 16 bytes.
  char d[32];
  const auto mi = static_cast<uint64_t>(m);
  Put_8_Digits(d, static_cast<uint32_t>(mi / 100000000));
  Put_8_Digits(d + 8, static_cast<uint32_t>(mi % 100000000));
  const char* first = d + 16 - digits;
  int n = digits;
  while (first[n - 1] == '0') --n;  // m >= 10^(digits-1): its first digit is not 0
  if (x < 0) {
    std::memcpy(p, ".000", 4);
    p += -x;
    std::memcpy(p, first, 16);
    return p + n;
  }
  const int int_len = x + 1;
  std::memcpy(p, first, 16);
  p += int_len;
  if (n <= int_len) return p;
  *p++ = '.';
  std::memcpy(p, first + int_len, 16);
  return p + (n - int_len);
}

// The number text of a double at `digits` significant digits. Most numbers take the plain
// form above; the rest come from one std::to_chars call, whose general form at that
// precision is the format's layout already (plain from 1E-4 up to 10^digits, the exponent
// form beyond, no trailing zeros, at least two exponent digits, correctly rounded): what
// remains is the sign position, no zero before the point and a capital E.
char* Put_Float(char* p, double v, int digits) {
  const double a = std::fabs(v);
  *p = v < 0 ? '-' : ' ';
  if (!std::isfinite(a)) {
    p[1] = '0';
    return p + 2;
  }
  if (char* end = Put_Plain(p + 1, a, digits)) return end;
  char* end = std::to_chars(p + 1, p + Num_Max_Len, a, std::chars_format::general, digits).ptr;
  if (p[1] == '0' && end - p > 2) {  // "0.5": the point comes first
    std::memmove(p + 1, p + 2, static_cast<std::size_t>(end - p - 2));
    --end;
  }
  if (end - p >= 5) {
    if (end[-4] == 'e') end[-4] = 'E';
    else if (end[-5] == 'e') end[-5] = 'E';
  }
  return end;
}

char* Put_Int(char* p, int32_t v) {
  if (v >= 0) *p++ = ' ';
  return std::to_chars(p, p + 11, v).ptr;
}

}  // namespace

char* Num_Put(char* p, double v) { return Put_Float(p, v, 15); }
// Through the double: its 7-digit rounding is the float's.
char* Num_Put(char* p, float v) { return Put_Float(p, static_cast<double>(v), 7); }
char* Num_Put(char* p, int32_t v) { return Put_Int(p, v); }
char* Num_Put(char* p, int16_t v) { return Put_Int(p, v); }
char* Num_Put(char* p, uint8_t v) { return Put_Int(p, v); }

void Num_Append(std::string& out, double v) {
  char buf[Num_Max_Len];
  out.append(buf, Num_Put(buf, v));
}
void Num_Append(std::string& out, float v) {
  char buf[Num_Max_Len];
  out.append(buf, Num_Put(buf, v));
}
void Num_Append(std::string& out, int32_t v) {
  char buf[Num_Max_Len];
  out.append(buf, Num_Put(buf, v));
}
void Num_Append(std::string& out, int16_t v) { Num_Append(out, static_cast<int32_t>(v)); }
void Num_Append(std::string& out, uint8_t v) { Num_Append(out, static_cast<int32_t>(v)); }

bool Num_Writable(double v) {
  if (!std::isfinite(v)) return false;
  if (std::fabs(v) < 1e308) return true;
  // Rounded to 15 digits the text may lie past the largest double: read it back.
  char buf[Num_Max_Len];
  const double back = Val(std::string_view(buf, static_cast<std::size_t>(Num_Put(buf, v) - buf)));
  return std::fabs(back) <= Largest_File_Double;
}
bool Num_Writable(float v) { return std::isfinite(v); }
std::string Num_Refused_Text(double v) {
  char buf[48];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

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
