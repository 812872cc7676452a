#include "platform/text_file.h"

#include <array>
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

// Length of the run of ASCII bytes starting at `i`, eight bytes at a time.
std::size_t Ascii_Run(std::string_view s, std::size_t i)
{
  const std::size_t start = i;
  while (i + 8 <= s.size()) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i - start;
}

}  // namespace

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
  bool non_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    std::size_t len = Utf8_Decode_One(bytes, i, cp);
    if (len == 0) return false;
    if (len > 1) non_ascii = true;
    i += len;
  }
  return non_ascii;
}

std::string Decode_Text_File_Bytes(std::string_view bytes)
{
  if (Is_Utf8_With_Non_Ascii(bytes)) return std::string(bytes);
  return Cp1252_To_Utf8(bytes);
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
  return Decode_Text_File_Bytes(bytes);
}

}  // namespace vx
