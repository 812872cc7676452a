#include "paths.h"

#include <vector>

namespace tekvue {
namespace {

// File names on disk are UTF-8; bytes that are not valid UTF-8 are read as Windows-1252,
// the encoding of names written by the Windows tools.
std::vector<char32_t> Decode_Name(const std::string& s) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      len = 1;
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07;
    }
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are not valid UTF-8.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      // Windows-1252 agrees with Latin-1 for the letters the check cares about.
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  // The accented capitals of Latin-1 (À to Þ, not ×), Œ and Ÿ.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == U'Œ') return U'œ';
  if (c == U'Ÿ') return U'ÿ';
  return c;
}

bool In_Name_Set(char32_t c) {
  static const std::u32string set = U" 0123456789abcdefghijklmnopqrstuvwxyz_.!#$%&'()-~{}";
  // Every accented letter a French name may hold (ß to ÿ, not ÷), œ.
  if ((c >= 0xDF && c <= 0xFF && c != 0xF7) || c == U'œ') return true;
  return set.find(c) != std::u32string::npos;
}

std::string Trim_Blanks(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

int16_t File_Name_Valid_Lower(const std::string& Name) {
  const std::vector<char32_t> c = Decode_Name(Name);
  if (c.empty() || c[0] == U' ') return 0;
  for (char32_t ch : c)
    if (!In_Name_Set(Lower(ch))) return 0;
  size_t dot = 0;
  while (dot < c.size() && c[dot] != U'.') ++dot;
  if (dot == c.size() || dot == 0) return 0;
  const size_t after = c.size() - dot - 1;
  if (after < 1 || after > 3) return 0;
  for (size_t k = dot + 1; k < c.size(); ++k)
    if (c[k] == U'.') return 0;
  if (c[dot - 1] == U' ') return 0;
  return 1;
}

bool Name_Lacks_Extension(const std::string& FullPath) {
  const std::string s = Trim_Blanks(FullPath);
  if (s.empty() || s.back() == '/') return false;
  std::string name = s.substr(s.rfind('/') + 1);
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty() || name.find('.') != std::string::npos) return false;
  return File_Name_Valid_Lower(name + ".x") == 1;
}

void Path_Split(const std::string& FullPath, std::string& Folder, std::string& FileName, uint8_t& ErrFlag) {
  ErrFlag = 0;
  const std::string s = Trim_Blanks(FullPath);
  if (s.empty() || s.back() == '/') {
    ErrFlag = 1;
    return;
  }
  const auto p = s.rfind('/');
  std::string folder;
  std::string name;
  if (p == std::string::npos) {
    name = s;
  } else {
    folder = p == 0 ? "/" : s.substr(0, p);
    name = s.substr(p + 1);
  }
  if (File_Name_Valid_Lower(name) == 0) {
    ErrFlag = 1;
    return;
  }
  Folder = folder;
  FileName = name;
}

void File_Ext_Split(const std::string& FileName, std::string& BaseName, std::string& Ext) {
  const auto p = FileName.find('.');
  if (p == std::string::npos) {
    BaseName = FileName;
    Ext.clear();
    return;
  }
  BaseName = FileName.substr(0, p);
  Ext = FileName.substr(p + 1);
  // ASCII only: the program's locale must not change bytes of UTF-8 names.
  for (char& ch : Ext)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
}

std::string Folder_File_Join(const std::string& Folder, const std::string& Name) {
  if (!Folder.empty() && Folder.back() == '/') return Folder + Name;
  return Folder + "/" + Name;
}

}  // namespace tekvue
