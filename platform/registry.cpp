/*
 * Reads string values from the text registry files of a Wine prefix, and turns Windows drive paths
 * into Linux paths through the prefix's drive links. Registry_Read_String loads system.reg or
 * user.reg whole and splits the key path into lower-cased components. It then tries one or two
 * candidate keys with Find_Value, which walks the lines with Line_Reader and tracks whether the
 * current section matches. The matching value line is decoded by Decode_Value, which uses
 * Read_Escaped for quoted text and Decode_Hex_String for hex forms; both build UTF-8 through
 * Utf8_Builder. The path functions join Drive_Link's dosdevices entry to the normalized rest that
 * Below_Drive gives.
 */
#include "platform/registry.h"

#include "platform/files.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace vx {

namespace {

char Ascii_Lower(char c)
{
  // ASCII only: bytes of UTF-8 sequences lie outside 'A'..'Z' and stay unchanged, so non-ASCII
  // letters in key and value names must match case exactly.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view s)
{
  std::string out(s);
  for (char& c : out) c = Ascii_Lower(c);
  return out;
}

std::string_view Trim(std::string_view s)
{
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Lower-cased components of a key path; empty components are dropped.
std::vector<std::string> Key_Components(std::string_view path)
{
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // The loop runs to pos == size so the last component is taken; "Software\\\\Maker\\" gives
  // {"software", "maker"}, and an empty path gives no components.
  while (pos <= path.size()) {
    std::size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.push_back(Lower(path.substr(pos, end - pos)));
    pos = end + 1;
  }
  return parts;
}

// Wine stores names and strings as UTF-16 units written as ASCII with escapes;
// the result is UTF-8, with a lone surrogate as U+FFFD.
class Utf8_Builder {
public:
  // Raw bytes pass through unchanged, so UTF-8 already in the file survives; a high surrogate
  // still pending becomes U+FFFD first.
  void Add_Byte(char c)
  {
    Flush();
    out_ += c;
  }

  void Add_Unit(std::uint16_t u)
  {
    // A second high surrogate in a row turns the first into U+FFFD and waits for its own low half.
    if (u >= 0xD800 && u <= 0xDBFF) {
      Flush();
      high_ = u;
      return;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) {
      if (high_) {
        // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
        // four bytes.
        char32_t cp = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00);
        high_ = 0;
        Add_Code_Point(cp);
      } else {
        Add_Code_Point(0xFFFD);
      }
      return;
    }
    Flush();
    Add_Code_Point(u);
  }

  std::string Take()
  {
    Flush();
    return std::move(out_);
  }

private:
  // Called before anything but a low surrogate is added, and by Take, so an unpaired high
  // surrogate never disappears silently.
  void Flush()
  {
    if (high_) {
      high_ = 0;
      Add_Code_Point(0xFFFD);
    }
  }

  void Add_Code_Point(char32_t cp)
  {
    // Example: 0xE9 takes the two-byte branch and gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    if (cp < 0x80) {
      out_ += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out_ += static_cast<char>(0xC0 | (cp >> 6));
      out_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out_ += static_cast<char>(0xE0 | (cp >> 12));
      out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out_ += static_cast<char>(0xF0 | (cp >> 18));
      out_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string out_;
  // 0 means no high surrogate is pending; a real one is never 0.
  std::uint16_t high_ = 0;
};

int Hex_Digit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads escaped text from `pos` up to the unescaped `terminator`, leaving `pos` just
// after it. nullopt when the terminator is missing.
std::optional<std::string> Read_Escaped(std::string_view s, std::size_t& pos, char terminator)
{
  Utf8_Builder text;
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == terminator) return text.Take();
    if (c != '\\') {
      text.Add_Byte(c);
      continue;
    }
    if (pos >= s.size()) return std::nullopt;
    char e = s[pos++];
    // Up to four hex digits form one UTF-16 unit, so "\x41BC" is one unit, not 'A' then "BC"; "\x"
    // without a hex digit falls to the default case and yields a plain 'x'.
    if (e == 'x' && pos < s.size() && Hex_Digit(s[pos]) >= 0) {
      unsigned v = 0;
      for (int n = 0; n < 4 && pos < s.size() && Hex_Digit(s[pos]) >= 0; ++n) v = v * 16 + Hex_Digit(s[pos++]);
      text.Add_Unit(static_cast<std::uint16_t>(v));
    } else if (e >= '0' && e <= '7') {
      unsigned v = static_cast<unsigned>(e - '0');
      for (int n = 1; n < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++n) v = v * 8 + (s[pos++] - '0');
      text.Add_Unit(static_cast<std::uint16_t>(v));
    } else {
      switch (e) {
      case 'a': text.Add_Unit(7); break;
      case 'b': text.Add_Unit(8); break;
      case 't': text.Add_Unit(9); break;
      case 'n': text.Add_Unit(10); break;
      case 'v': text.Add_Unit(11); break;
      case 'f': text.Add_Unit(12); break;
      case 'r': text.Add_Unit(13); break;
      case 'e': text.Add_Unit(27); break;
      // Covers "\\\\" and "\\\"" as well: the escaped character itself is kept.
      default: text.Add_Byte(e); break;
      }
    }
  }
  return std::nullopt;
}

// "hex(1):" and "hex(2):" data: comma-separated bytes of UTF-16LE text, perhaps with
// its terminating zero, which is dropped.
std::optional<std::string> Decode_Hex_String(std::string_view data)
{
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
  while (pos < data.size()) {
    char c = data[pos];
    if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    // Each byte needs two hex digits; a lone digit or any other character makes the whole value
    // nullopt.
    if (pos + 1 >= data.size() || Hex_Digit(c) < 0 || Hex_Digit(data[pos + 1]) < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(Hex_Digit(c) * 16 + Hex_Digit(data[pos + 1])));
    pos += 2;
  }
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // Little-endian pairs: "41,00,42,00,00,00" gives units 0x41, 0x42, 0, and the trailing zero is
    // dropped, giving "AB"; an odd last byte gets a zero high byte.
    std::uint16_t hi = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    units.push_back(static_cast<std::uint16_t>(bytes[i] | (hi << 8)));
  }
  if (!units.empty() && units.back() == 0) units.pop_back();
  Utf8_Builder text;
  for (std::uint16_t u : units) text.Add_Unit(u);
  return text.Take();
}

bool Starts_With_No_Case(std::string_view s, std::string_view prefix)
{
  // `prefix` must already be lower-case, since only `s` is lowered.
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// The string held by the data part of a value line (after '='); nullopt for other types.
// `more` supplies the continuation lines of a hex value.
template <class Next_Line>
std::optional<std::string> Decode_Value(std::string_view data, Next_Line more)
{
  std::size_t pos = 0;
  // The expandable form differs from a plain string only by this tag before the quotes.
  if (Starts_With_No_Case(data, "str(2):")) {
    data.remove_prefix(7);
  }
  if (!data.empty() && data.front() == '"') {
    pos = 1;
    return Read_Escaped(data, pos, '"');
  }
  if (Starts_With_No_Case(data, "hex(1):") || Starts_With_No_Case(data, "hex(2):")) {
    std::string hex(Trim(data.substr(7)));
    // A trailing backslash continues the bytes on the next line; at the end of the file the bytes
    // gathered so far are decoded.
    while (!hex.empty() && hex.back() == '\\') {
      hex.pop_back();
      std::optional<std::string_view> next = more();
      if (!next) break;
      hex += Trim(*next);
    }
    return Decode_Hex_String(hex);
  }
  // dword, plain hex and other data are not strings.
  return std::nullopt;
}

class Line_Reader {
public:
  explicit Line_Reader(std::string_view text) : text_(text) {}

  std::optional<std::string_view> Next()
  {
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t nl = text_.find('\n', pos_);
    if (nl == std::string_view::npos) nl = text_.size();
    std::string_view line = text_.substr(pos_, nl - pos_);
    pos_ = nl + 1;
    // One '\r' is dropped so CRLF files read like LF ones; text ending in '\n' yields no extra
    // empty line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool Is_Win64(std::string_view content)
{
  Line_Reader lines(content);
  while (std::optional<std::string_view> line = lines.Next()) {
    std::string_view t = Trim(*line);
    // The arch line is looked for only in the header, before the first section.
    if (!t.empty() && t.front() == '[') return false;
    if (Lower(t) == "#arch=win64") return true;
  }
  return false;
}

std::optional<std::string> Find_Value(std::string_view content, const std::vector<std::string>& key,
                                      const std::string& value_name)
{
  const std::string wanted_value = Lower(value_name);
  Line_Reader lines(content);
  bool in_key = false;
  while (std::optional<std::string_view> line = lines.Next()) {
    std::string_view t = Trim(*line);
    if (t.empty()) continue;
    if (t.front() == '[') {
      std::size_t pos = 1;
      std::optional<std::string> name = Read_Escaped(t, pos, ']');
      // Every section header resets the match, so only value lines of the wanted key are looked
      // at.
      in_key = name && Key_Components(*name) == key;
      continue;
    }
    if (!in_key) continue;

    std::optional<std::string> name;
    std::size_t pos = 0;
    // '@' names the key's default value, matched by an empty value_name.
    if (t.front() == '@') {
      name = std::string();
      pos = 1;
    } else if (t.front() == '"') {
      pos = 1;
      name = Read_Escaped(t, pos, '"');
    }
    // Lines that are neither '@' nor quoted, or whose '=' does not directly follow the name, are
    // skipped.
    if (!name || pos >= t.size() || t[pos] != '=' || Lower(*name) != wanted_value) continue;
    // The first matching name ends the search even when its data is not a string; the lambda lets
    // a hex value read its continuation lines from the same reader.
    return Decode_Value(Trim(t.substr(pos + 1)), [&] { return lines.Next(); });
  }
  return std::nullopt;
}

std::string Read_File(const std::string& path)
{
  // A missing file reads as empty, which Registry_Read_String treats as no value.
  if (!File_Exists(path)) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

} // namespace

std::optional<std::string> Registry_Read_String(Reg_Root root, const std::string& key_path,
                                                const std::string& value_name)
{
  std::string prefix = Wine_Prefix();
  if (prefix.empty()) return std::nullopt;
  std::string content = Read_File(prefix + (root == Reg_Root::Local_Machine ? "/system.reg" : "/user.reg"));
  if (content.empty()) return std::nullopt;

  std::vector<std::string> key = Key_Components(key_path);
  std::vector<std::vector<std::string>> candidates;
  // Example: "Software\\Maker\\Product" on a win64 system.reg tries
  // software\wow6432node\maker\product first, then software\maker\product; a key of "Software"
  // alone is not redirected.
  if (root == Reg_Root::Local_Machine && key.size() >= 2 && key[0] == "software" && key[1] != "wow6432node" &&
    Is_Win64(content)) {
    std::vector<std::string> redirected = key;
    redirected.insert(redirected.begin() + 1, "wow6432node");
    candidates.push_back(std::move(redirected));
  }
  candidates.push_back(key);

  for (const auto& candidate : candidates) {
    if (std::optional<std::string> value = Find_Value(content, candidate, value_name)) return value;
  }
  return std::nullopt;
}

std::string Wine_Prefix()
{
  std::string prefix;
  // Trailing slashes are trimmed from either source, but a lone "/" is kept; with neither variable
  // set the prefix is empty and nothing can be read.
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) {
    prefix = p;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    prefix = std::string(home);
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    prefix += "/.wine";
  }
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

bool Is_Windows_Drive_Path(const std::string& p)
{
  // "C:foo", relative to the drive's current folder, is not taken as a drive path.
  return p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
         (p.size() == 2 || p[2] == '\\' || p[2] == '/');
}

namespace {

// The prefix's link for the drive of `p` (a drive path); empty when it has no such drive.
std::string Drive_Link(const std::string& p)
{
  std::string prefix = Wine_Prefix();
  if (prefix.empty()) return {};
  // The link name always uses the lower-case letter, so "D:" and "d:" find the same link.
  std::string link = prefix + "/dosdevices/" + Ascii_Lower(p[0]) + ":";
  return Folder_Exists(link) ? link : std::string();
}

// The part of a drive path after "C:", its "." and ".." taken as Windows takes them: by name,
// and never above the drive's root.
std::string Below_Drive(const std::string& win_path)
{
  // Example: "C:\\Games\\..\\FS2002\\" gives "\\FS2002\\"; "C:\\.." gives "\\"; "C:" alone gives
  // "".
  std::vector<std::string> parts;
  std::size_t pos = 2;
  while (pos < win_path.size()) {
    std::size_t end = win_path.find_first_of("\\/", pos);
    if (end == std::string::npos) end = win_path.size();
    const std::string part = win_path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string rest;
  for (const std::string& part : parts) rest += "\\" + part;
  const char last = win_path.back();
  // A trailing separator is kept, and a path naming only the root still ends in one.
  if (win_path.size() > 2 && (last == '\\' || last == '/' || rest.empty())) rest += "\\";
  return rest;
}

} // namespace

std::string Windows_Path_To_Linux(const std::string& win_path)
{
  if (!Is_Windows_Drive_Path(win_path)) return win_path;
  std::string link = Drive_Link(win_path);
  return link.empty() ? win_path : Path_Below(link, Below_Drive(win_path));
}

std::optional<std::string> Windows_Path_To_Linux_Folder(const std::string& win_path)
{
  if (!Is_Windows_Drive_Path(win_path)) return std::nullopt;
  std::string link = Drive_Link(win_path);
  if (link.empty()) return std::nullopt;
  // realpath resolves the drive link to the folder it points at; its malloc'd result is freed once
  // copied.
  char* real = ::realpath(link.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string root = real;
  std::free(real);
  return Path_Below(root, Below_Drive(win_path));
}

} // namespace vx
