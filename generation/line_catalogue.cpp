/*
 * Reads entries of the line texture catalogue, one profile section per texture number, and turns
 * them into text for a source's texture list. Every read goes through Own_Line_Value, which blanks
 * control characters before and after decoding and trims the result. Quotable_Value and
 * Numeric_Value add a check on top of it and fall back to the caller's default, with message 190
 * or 191. Own_Line_Entry builds an entry's name and type lines, and Own_Line_Entry_Write appends
 * them with CR LF endings.
 */
#include "generation/line_catalogue.h"

#include "core/messages.h"
#include "core/numbers.h"
#include "core/utils.h"
#include "platform/profile.h"
#include "platform/text_file.h"

namespace vx {
namespace {

constexpr int16_t Msg_Catalogue_Quote = 190;
constexpr int16_t Msg_Catalogue_Range = 191;
// Entries numbered below this are not read from the catalogue: Own_Line_Entry writes the number
// itself as the name.
constexpr int16_t First_Catalogue_Number = 4096;

// For example, n = 4100 gives the section "Texture.4100".
std::string Section(int16_t n) { return "Texture." + std::to_string(n); }

// Tells a message where the refused value sits: the file path, the section, and key=value.
std::string Entry_Where(int16_t n, const std::string& key, const std::string& value) {
  return Own_Lines_File() + " [" + Section(n) + "] " + key + "=" + value;
}

// A value that goes between double quotes in a source: refused when it holds one.
std::string Quotable_Value(int16_t n, const std::string& key, const std::string& def) {
  std::string v = Own_Line_Value(n, key, def);
  if (v.find('"') == std::string::npos) return v;
  Msg_Extra(Msg_Catalogue_Quote, Entry_Where(n, key, v));
  return def;
}

// "Type" or "Size" as a number of the given range; out of it: message 191 and the default.
template <class Int, class Convert>
Int Numeric_Value(int16_t n, const std::string& key, const std::string& def, Convert convert) {
  const std::string v = Own_Line_Value(n, key, def);
  Int out{};
  // convert reports whether the number fits Int; when it does not, the default text is converted
  // instead and its result is not checked again.
  if (convert(Val(v), out)) return out;
  Msg_Extra(Msg_Catalogue_Range, Entry_Where(n, key, v));
  convert(Val(def), out);
  return out;
}

}  // namespace

std::string Own_Lines_File() { return Resource_Dir() + "/OwnLines.txt"; }

std::string Own_Line_Value(int16_t n, const std::string& key, const std::string& def) {
  // The profile reader gives the file's bytes; the catalogue is Windows-1252 text.
  std::string raw = Profile_Get(Own_Lines_File(), Section(n), key, def, 256);
  // Raw bytes below 0x20, and DEL, are blanked before decoding, so they never reach the decoded
  // text.
  for (char& c : raw)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  std::string v = Decode_Text_File_Bytes(raw);
  // C1 controls (bytes Windows-1252 leaves undefined) are control characters too.
  std::string clean;
  clean.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // In the decoded text, a C1 control is the byte pair 0xC2 followed by 0x80..0x9F. The pair
    // becomes one blank, and i skips its second byte.
    if (static_cast<unsigned char>(v[i]) == 0xC2 && i + 1 < v.size() && static_cast<unsigned char>(v[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(v[i + 1]) <= 0x9F) {
      clean += ' ';
      ++i;
      continue;
    }
    clean += v[i];
  }
  // Trimming comes last, so blanks made from control characters at either end go too.
  return Trim(clean);
}

int16_t Own_Line_Type_Get(int16_t n) {
  return Numeric_Value<int16_t>(n, "Type", "2", [](double v, int16_t& o) { return Dbl_To_I16(v, o); });
}

std::string Own_Line_First_Texture(int16_t n) {
  const std::string names = Own_Line_Value(n, "Textures", "");
  if (names.empty()) return "RiverSu.bmp";
  // Only the part before the first '|' is kept, so "a.bmp|b.bmp" gives "a.bmp". With no '|', find
  // gives npos and substr takes the whole string.
  std::string first = names.substr(0, names.find('|'));
  if (first.find('"') == std::string::npos) return first;
  Msg_Extra(Msg_Catalogue_Quote, Entry_Where(n, "Textures", names));
  return "RiverSu.bmp";
}

Vtp_Texture_Out Own_Line_Entry(int16_t n) {
  Vtp_Texture_Out t;
  // The catalogue is not consulted here, so the fixed type line goes out whatever the file holds.
  if (n < First_Catalogue_Number) {
    t.Name = std::to_string(n);
    t.Type_Lines.push_back("        VTPTextureType 0, 0, 0, 0");
    return t;
  }
  auto to_u8 = [](double v, uint8_t& o) { return Dbl_To_U8(v, o); };
  const uint8_t type = Numeric_Value<uint8_t>(n, "Type", "2", to_u8);
  const uint8_t size = Numeric_Value<uint8_t>(n, "Size", "4", to_u8);
  t.Name = Quotable_Value(n, "Textures", "ShoreSU.bmp");
  // All names stay one value, with '|' turned into ';', so "a.bmp|b.bmp" is written as
  // "a.bmp;b.bmp".
  for (char& c : t.Name)
    if (c == '|') c = ';';
  const std::string effect = Quotable_Value(n, "Effect", "");
  const int effect_flag = effect.empty() ? 0 : 1;
  // The fields are type, effect flag, 0 and size. With the defaults and no effect this gives
  // "VTPTextureType 2, 0, 0, 4".
  t.Type_Lines.push_back("        VTPTextureType " + std::to_string(type) + ", " + std::to_string(effect_flag) + ", 0, " +
                         std::to_string(size));
  // Only a non-empty effect adds lines: its text as a quoted BYTE string, ended by a BYTE 0.
  if (effect_flag == 1) {
    t.Type_Lines.push_back("         BYTE \"" + effect + "\"");
    t.Type_Lines.push_back("         BYTE 0");
  }
  return t;
}

void Own_Line_Entry_Write(std::string& out, int16_t n) {
  const Vtp_Texture_Out t = Own_Line_Entry(n);
  out += "        VTPTextureName \"" + t.Name + "\"\r\n";
  for (const std::string& line : t.Type_Lines) out += line + "\r\n";
}

}  // namespace vx
