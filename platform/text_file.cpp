#include "platform/text_file.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/files.h"

namespace vx {

namespace {

// Code points of the bytes 0x80..0x9F; the undefined ones keep their C1 value.
constexpr std::array<char32_t, 32> High_Block = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void Append_Utf8(std::string& out, char32_t cp)
{
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8_Decode_One(std::string_view s, std::size_t i, char32_t& cp)
{
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len;
  char32_t min;
  if (b < 0x80) { cp = b; return 1; }
  if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

uint64_t Load_Word(const char* p)
{
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

constexpr uint64_t High_Bits = 0x8080808080808080ull;

// Offset of the first byte of a word (in memory order) whose high bit is set; `high` != 0.
std::size_t First_High(uint64_t high)
{
  if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  else return static_cast<std::size_t>(std::countl_zero(high)) / 8;
}
// Offset from the end of the last such byte: 0 for the word's last byte.
std::size_t Last_High(uint64_t high)
{
  if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  else return static_cast<std::size_t>(std::countr_zero(high)) / 8;
}

// Length of the run of ASCII bytes starting at `i`, sixteen bytes at a time.
std::size_t Ascii_Run(std::string_view s, std::size_t i)
{
  const char* p = s.data();
  const std::size_t n = s.size(), start = i;
  while (i + 16 <= n) {
    const uint64_t a = Load_Word(p + i) & High_Bits, b = Load_Word(p + i + 8) & High_Bits;
    if ((a | b) != 0) return i - start + (a != 0 ? First_High(a) : 8 + First_High(b));
    i += 16;
  }
  if (i + 8 <= n) {
    const uint64_t a = Load_Word(p + i) & High_Bits;
    if (a != 0) return i - start + First_High(a);
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i - start;
}

// Length of the run of ASCII bytes that ends just before `end`, not reaching below `begin`.
std::size_t Ascii_Run_Back(const char* p, std::size_t begin, std::size_t end)
{
  std::size_t i = end;
  while (i >= begin + 8) {
    const uint64_t a = Load_Word(p + i - 8) & High_Bits;
    if (a != 0) return end - i + Last_High(a);
    i -= 8;
  }
  while (i > begin && static_cast<unsigned char>(p[i - 1]) < 0x80) --i;
  return end - i;
}

// True for the characters Windows-1252 has: what Cp1252_To_Utf8 gives and Utf8_To_Cp1252 takes.
bool In_Cp1252(char32_t cp)
{
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
  for (char32_t c : High_Block)
    if (c == cp) return true;
  return false;
}

// Length in UTF-8 of the character that Windows-1252 byte `b` stands for.
std::size_t Cp1252_Length(char b)
{
  const auto u = static_cast<unsigned char>(b);
  if (u < 0x80) return 1;
  return u >= 0xA0 || High_Block[u - 0x80] < 0x800 ? 2 : 3;
}

struct Scan_Result {
  std::size_t first_high;  // first non-ASCII byte; the size when there is none
  bool utf8;               // valid UTF-8 whose characters all pass
  std::size_t cp1252_size; // the size of the text read as Windows-1252
};

// One pass that decides the encoding and sizes the Windows-1252 reading. `any_char`: every
// valid UTF-8 character passes; else only those Windows-1252 has.
Scan_Result Scan(std::string_view s, bool any_char)
{
  const std::size_t n = s.size();
  Scan_Result r{Ascii_Run(s, 0), true, n};
  std::size_t i = r.first_high;
  while (i < n) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i += Ascii_Run(s, i);
      continue;
    }
    if (r.utf8) {
      char32_t cp = 0;
      const std::size_t len = Utf8_Decode_One(s, i, cp);
      if (len > 0 && (any_char || In_Cp1252(cp))) {
        for (std::size_t k = 0; k < len; ++k) r.cp1252_size += Cp1252_Length(s[i + k]) - 1;
        i += len;
        continue;
      }
      r.utf8 = false;
    }
    r.cp1252_size += Cp1252_Length(s[i]) - 1;
    ++i;
  }
  return r;
}

// Converts the Windows-1252 bytes p[first, n) to UTF-8 ending at p + out_size (>= n), back
// to front so that every byte is read before its place is written. p[0, first) is ASCII.
void Cp1252_Widen_In_Place(char* p, std::size_t first, std::size_t n, std::size_t out_size)
{
  char* d = p + out_size;
  std::size_t i = n;
  while (i > first && d != p + i) {  // d == p + i: the rest is ASCII, already in its place
    const auto b = static_cast<unsigned char>(p[i - 1]);
    if (b < 0x80) {
      const std::size_t run = Ascii_Run_Back(p, first, i);
      i -= run;
      d -= run;
      std::memmove(d, p + i, run);
      continue;
    }
    --i;
    const char32_t cp = b < 0xA0 ? High_Block[b - 0x80] : b;
    *--d = static_cast<char>(0x80 | (cp & 0x3F));
    if (cp < 0x800) {
      *--d = static_cast<char>(0xC0 | (cp >> 6));
    } else {
      *--d = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *--d = static_cast<char>(0xE0 | (cp >> 12));
    }
  }
}

// UTF-8 as a byte-order mark declares it: valid sequences stay, a stray byte is taken as
// the Windows-1252 character, so the text is valid UTF-8 whatever followed the mark.
void Utf8_Keep_Valid(std::string& s)
{
  if (Scan(s, true).utf8) return;
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t len = Utf8_Decode_One(s, i, cp);
    if (len > 0) {
      out.append(s, i, len);
      i += len;
    } else {
      out += Cp1252_To_Utf8(std::string_view(s).substr(i, 1));
      ++i;
    }
  }
  s = std::move(out);
}

constexpr std::string_view Utf8_Bom = "\xEF\xBB\xBF";

void Decode_In_Place(std::string& s, bool any_char)
{
  if (s.starts_with(Utf8_Bom)) {
    s.erase(0, Utf8_Bom.size());
    Utf8_Keep_Valid(s);
    return;
  }
  const Scan_Result r = Scan(s, any_char);
  if (r.first_high == s.size() || r.utf8) return;
  const std::size_t n = s.size();
  s.resize(r.cp1252_size);
  Cp1252_Widen_In_Place(s.data(), r.first_high, n, r.cp1252_size);
}

}  // namespace

void Text_Encoding_Scan::Add(std::string_view bytes)
{
  if (!started_) {
    started_ = true;
    if (bytes.starts_with(Utf8_Bom)) bom_ = true;
  }
  // Once the answer is known, the rest cannot change it.
  if (bom_ || !utf8_) return;
  const Scan_Result r = Scan(bytes, false);
  if (r.first_high < bytes.size()) high_ = true;
  if (!r.utf8) utf8_ = false;
}

void Text_Encoding_Scan::Decode(std::string& text) const
{
  if (Unchanged()) return;
  if (bom_) {
    Utf8_Keep_Valid(text);
    return;
  }
  if (Ascii_Run(text, 0) == text.size()) return;
  text = Cp1252_To_Utf8(text);
}

std::optional<std::string> Utf8_To_Cp1252(std::string_view utf8, std::string* bad_char)
{
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII runs (all of a generated script) are the same in both encodings.
    if (std::size_t run = Ascii_Run(utf8, i); run > 0) {
      out.append(utf8.data() + i, run);
      i += run;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = Utf8_Decode_One(utf8, i, cp);
    if (len == 0) {
      if (bad_char) *bad_char = std::string(utf8.substr(i, 1));
      return std::nullopt;
    }
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
    } else {
      int found = -1;
      for (std::size_t k = 0; k < High_Block.size(); ++k) {
        if (High_Block[k] == cp) { found = static_cast<int>(k); break; }
      }
      if (found < 0) {
        if (bad_char) *bad_char = std::string(utf8.substr(i, len));
        return std::nullopt;
      }
      out += static_cast<char>(0x80 + found);
    }
    i += len;
  }
  return out;
}

std::string Cp1252_To_Utf8(std::string_view bytes)
{
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) out += ch;
    else if (b < 0xA0) Append_Utf8(out, High_Block[b - 0x80]);
    else Append_Utf8(out, b);
  }
  return out;
}

std::size_t Utf8_Sequence_Length(std::string_view s, std::size_t i)
{
  char32_t cp = 0;
  return Utf8_Decode_One(s, i, cp);
}

bool Is_Utf8_With_Non_Ascii(std::string_view bytes)
{
  const Scan_Result r = Scan(bytes, true);
  return r.utf8 && r.first_high < bytes.size();
}

std::string Decode_Text_File_Bytes(std::string_view bytes)
{
  std::string s(bytes);
  Decode_In_Place(s, false);
  return s;
}

void Decode_Text_File_In_Place(std::string& bytes) { Decode_In_Place(bytes, false); }

std::string Decode_Settings_Bytes(std::string_view bytes)
{
  std::string s(bytes);
  Decode_In_Place(s, true);
  return s;
}

namespace {

template <typename Writer>
bool Write_Cp1252(const std::string& path, std::string_view utf8_text, std::string* error, std::string* bad_char,
                  Writer write)
{
  // Pure ASCII is the same in both encodings: written as it stands, without a copy.
  if (Ascii_Run(utf8_text, 0) == utf8_text.size()) return write(path, utf8_text, error);
  std::string bad;
  auto bytes = Utf8_To_Cp1252(utf8_text, &bad);
  if (!bytes) {
    if (bad_char) *bad_char = bad;
    if (error) *error = "character not representable in Windows-1252: " + bad;
    Set_Last_Save_Failure({Save_Fault::Not_Representable, 0});
    return false;
  }
  return write(path, *bytes, error);
}

}  // namespace

bool Write_Text_File(const std::string& path, std::string_view utf8_text, std::string* error,
                     std::string* bad_char)
{
  return Write_Cp1252(path, utf8_text, error, bad_char, Write_File_Atomic);
}

bool Write_Scratch_Text_File(const std::string& path, std::string_view utf8_text, std::string* error)
{
  return Write_Cp1252(path, utf8_text, error, nullptr, Write_Scratch_File);
}

std::optional<std::string> Read_Text_File(const std::string& path, std::string* error, std::uint64_t max_size)
{
  std::string bytes;
  if (Read_User_File_Within(path, bytes, File_Bounds::At_Most(max_size), error) != User_Read::Ok) return std::nullopt;
  Decode_Text_File_In_Place(bytes);
  return bytes;
}

}  // namespace vx
