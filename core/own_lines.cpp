/*
 * Reads the line-texture catalogue into entries, formats one entry as list text, and finds an
 * entry's preview texture through the profile reader. Reading sees only significant lines: each
 * "[Texture." line starts an entry, which then needs Type=, Size= and Textures= in that order and
 * may have an Effect= line before the next "[". A missing key stops reading but keeps the entries
 * already stored. A Type or Size that does not fit a byte only counts the entry as refused.
 */
#include "core/own_lines.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "core/numbers.h"
#include "core/text_records.h"
#include "core/utils.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace vx {
namespace {

// The next line that is neither empty nor a "//" comment.
std::optional<std::string_view> Next_Significant(Text_File& f) {
  std::string_view line;
  while (f.Read_Line(line)) {
    if (line.empty() || line.starts_with("//")) continue;
    return line;
  }
  return std::nullopt;
}

// End of file or another key gives false; value is the untrimmed text after the key.
bool Key_Value(std::optional<std::string_view> line, std::string_view key, std::string_view& value) {
  if (!line || !line->starts_with(key)) return false;
  value = line->substr(key.size());
  return true;
}

// Val of the text, halves to even, when it fits a byte.
bool Byte_Value(std::string_view text, uint8_t& out) { return Dbl_To_U8(Val(text), out); }

T_Own_Line Section_Start(std::string_view line) {
  T_Own_Line e;
  int16_t n = 0;
  // Columns 10 to 13 hold the number: "[Texture.0012]" reads "0012" as 12, and a value outside
  // int16 leaves Number unset.
  if (line.size() > 9 && Dbl_To_I16(Val(line.substr(9, 4)), n)) e.Number = n;
  if (line.size() > 14) {
    std::size_t p = line.find("//", 14);
    if (p != std::string_view::npos) e.Name = Trim(line.substr(p + 2));
  }
  return e;
}

}  // namespace

Own_Lines_Catalogue Own_Lines_Read(const std::string& path) {
  Own_Lines_Catalogue cat;
  if (!File_Exists(path)) return cat;
  cat.Found = true;
  Text_File f;
  // Found is already true here, so a file that exists but cannot be opened within the bound gives
  // an empty catalogue that still counts as found.
  if (f.Open_Within(path, File_Bounds::At_Most(Profile_File_Max)) != User_Read::Ok) return cat;
  std::optional<std::string_view> line = Next_Significant(f);
  while (line) {
    if (!line->starts_with("[Texture.")) {
      line = Next_Significant(f);
      continue;
    }
    T_Own_Line e = Section_Start(*line);
    std::string_view type, size, textures, effect;
    if (!Key_Value(Next_Significant(f), "Type=", type)) break;
    if (!Key_Value(Next_Significant(f), "Size=", size)) break;
    if (!Key_Value(Next_Significant(f), "Textures=", textures)) break;
    e.Textures.assign(textures);
    line = Next_Significant(f);
    // A "[" line is the next section's head, which line keeps for the loop.
    if (line && !line->starts_with("[")) {
      if (!Key_Value(line, "Effect=", effect)) break;
      e.Effect.assign(effect);
      e.Has_Effect = 1;
      line = Next_Significant(f);
    }
    if (Byte_Value(type, e.Type) && Byte_Value(size, e.Size)) cat.Entries.push_back(std::move(e));
    else ++cat.Entries_Refused;
  }
  return cat;
}

std::string Own_Line_Item(const T_Own_Line& e) {
  char num[16];
  std::snprintf(num, sizeof num, "%04d", static_cast<int>(e.Number));
  std::string s = num;
  s += e.Has_Effect == 1 ? " Y (" : "   (";
  s += std::to_string(static_cast<int>(e.Type));
  s += ')';
  s += e.Name;
  return s;
}

std::string Own_Line_Preview_Name(const std::string& catalogue_path, int16_t n) {
  const std::string value =
      Trim(Profile_Get(catalogue_path, "Texture." + std::to_string(n), "Textures", "", 256));
  if (value.empty()) return {};
  std::vector<std::string> names;
  std::size_t start = 0;
  // "a||b|c|d" gives names[3] "d"; an empty fourth name falls back to the first.
  while (names.size() < 6) {
    std::size_t bar = value.find('|', start);
    names.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (names.size() > 3 && !names[3].empty()) return names[3];
  return names[0];
}

std::string Own_Lines_File_Path() { return Resource_Dir() + "/OwnLines.txt"; }

}  // namespace vx
