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

double Val(std::string_view s) {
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
  double v = Val(s);
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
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
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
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
