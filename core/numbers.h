#pragma once
// Number text of the project and reference files, the Val-style reader, the two rounding
// routines and the locale-aware conversions used by text boxes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Sign position (blank or "-"), shortest form at the type's precision, "." as decimal point,
// no zero before the point (" .5", "-.25"), exponent form beyond the plain range (" 1E+15").
std::string Num_Text(double v);  // up to 15 significant digits
std::string Num_Text(float v);   // up to 7
std::string Num_Text(int32_t v);
std::string Num_Text(int16_t v);
std::string Num_Text(uint8_t v);
// The same text written at p, which must have room for Num_Max_Len characters (the text is
// shorter; the bytes after it may be overwritten). Returns the end of the text.
inline constexpr std::size_t Num_Max_Len = 48;
char* Num_Put(char* p, double v);
char* Num_Put(char* p, float v);
char* Num_Put(char* p, int32_t v);
char* Num_Put(char* p, int16_t v);
char* Num_Put(char* p, uint8_t v);
// The same text appended to out.
void Num_Append(std::string& out, double v);
void Num_Append(std::string& out, float v);
void Num_Append(std::string& out, int32_t v);
void Num_Append(std::string& out, int16_t v);
void Num_Append(std::string& out, uint8_t v);

// The largest 15-digit decimal below the largest double: the largest a file may carry.
inline constexpr double Largest_File_Double = 1.79769313486231e308;

// True when Num_Text(v) reads back (Val, Val_To_F32) as a number the readers take (at most
// Largest_File_Double): not for NaN, infinities, nor doubles whose 15-digit text lies beyond.
bool Num_Writable(double v);
bool Num_Writable(float v);
// A number that Num_Writable refuses, as a message shows it ("1.7976931348623157e+308", "nan").
std::string Num_Refused_Text(double v);

// The leading number of a field: optional sign, digits, ".", digits, exponent (E or D).
// Stops at the first character that cannot continue it; no number gives 0.
double Val(std::string_view s);

// A field that is wholly a plain decimal, as the writer puts vertices: an optional sign,
// digits, an optional point and digits, at most 15 digits in all, at least one of them, and
// no exponent. Reads it from p up to the next blank or `end` and gives the value Val gives (the
// digits and the power of ten are exact doubles: one division rounds as from_chars does).
// false, with p anywhere, for every other field: the caller then takes the general way.
// Plain_Decimal_Head reads the same number but leaves the byte after it, where p then
// stands, for the caller to judge: a reader that finds the line's end as it goes.
inline bool Plain_Decimal_Head(const char*& p, const char* end, double& out) {
  static constexpr double pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  std::uint64_t m = 0;
  const char* start = p;
  while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  std::ptrdiff_t digits = p - start, frac = 0;
  if (p < end && *p == '.') {
    const char* point = ++p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    frac = p - point;
    digits += frac;
  }
  if (digits == 0 || digits > 15) return false;
  const double v = static_cast<double>(m) / pow10[frac];
  out = neg ? -v : v;
  return true;
}
inline bool Plain_Decimal(const char*& p, const char* end, double& out) {
  double v = 0;
  if (!Plain_Decimal_Head(p, end, v) || (p < end && *p != ' ')) return false;
  out = v;
  return true;
}

// Halves to the even neighbour. false when the value does not fit the destination.
bool Val_To_I16(std::string_view s, int16_t& out);
bool Val_To_I32(std::string_view s, int32_t& out);
bool Val_To_U8(std::string_view s, uint8_t& out);
bool Val_To_F32(std::string_view s, float& out);
bool Dbl_To_I16(double v, int16_t& out);
bool Dbl_To_I32(double v, int32_t& out);
bool Dbl_To_U8(double v, uint8_t& out);

// Nearest integer, halves to even; Fix_Lng truncates toward zero. A value beyond the
// 32-bit range is a program fault: asserted in debug builds and clamped otherwise.
int32_t Round_Sym(double x);
int32_t Fix_Lng(double x);

// The user's decimal separator, used by text boxes and Trim_Var; "." is always accepted too.
char Decimal_Separator();
void Set_Decimal_Separator(char c);

// Text-box number: whole text must be a number (either separator). nullopt otherwise.
std::optional<double> Str_To_Dbl(std::string_view s);

// A value as text, trimmed of blanks at both ends. Numbers use the user's separator and
// keep a zero before the point ("0.5"), as the system's plain conversion does.
std::string Trim_Var(std::string_view v);
std::string Trim_Var(double v);
std::string Trim_Var(float v);
std::string Trim_Var(int32_t v);

// Blanks (not tabs) off both ends, as the original trims text.
std::string Trim(std::string_view s);
// ASCII and the accented letters Windows-1252 has (UTF-8), as the system's upper-casing;
// other bytes are kept as they are.
std::string Upper(std::string_view s);

}  // namespace vx
