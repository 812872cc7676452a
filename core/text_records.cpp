#include "core/text_records.h"

#include <cstring>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace vx {

bool Text_File::Open(const std::string& path) { return Open_Within(path, File_Bounds{}) == User_Read::Ok; }

User_Read Text_File::Open_Within(const std::string& path, const File_Bounds& bounds) {
  pos_ = 0;
  const User_Read r = Read_User_File_Within(path, data_, bounds);
  if (r == User_Read::Ok) data_ = Decode_Text_File_Bytes(data_);
  return r;
}

void Text_File::Open_Text(std::string text) {
  data_ = std::move(text);
  pos_ = 0;
}

bool Text_File::Read_Line(std::string_view& line) {
  if (pos_ >= data_.size()) return false;
  const char* base = data_.data() + pos_;
  const void* nl = std::memchr(base, '\n', data_.size() - pos_);
  std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : data_.size() - pos_;
  pos_ += len + (nl ? 1 : 0);
  // CR LF, LF and CR CR LF all end a line alike: no CR stays in the text.
  while (len > 0 && base[len - 1] == '\r') --len;
  line = std::string_view(base, len);
  return true;
}

bool Line_Read_Next(Text_File& f) {
  std::string_view line;
  while (f.Read_Line(line)) {
    if (line.empty()) continue;
    St.Line_Buf.assign(line);
    St.Line_Len = static_cast<int32_t>(line.size());
    St.Line_Pos = 5;
    return true;
  }
  return false;
}

bool Line_Read_Blank_Seps(Text_File& f) {
  std::string_view line;
  if (!f.Read_Line(line)) return false;
  St.Line_Buf.assign(line);
  St.Line_Len = static_cast<int32_t>(line.size());
  return true;
}

void Line_Next_Field() {
  St.Field_Buf.clear();
  const std::string& b = St.Line_Buf;
  int32_t p = St.Line_Pos;
  if (p < 1) p = 1;
  if (p > St.Line_Len) return;
  while (p <= St.Line_Len && b[static_cast<std::size_t>(p - 1)] == ' ') ++p;
  int32_t start = p;
  while (p <= St.Line_Len && b[static_cast<std::size_t>(p - 1)] != ' ') ++p;
  St.Field_Buf.assign(b, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(p - start));
  St.Line_Pos = p;
}

void Line_Next_Quoted_Field() {
  St.Field_Buf.clear();
  const std::string& b = St.Line_Buf;
  int32_t p = St.Line_Pos;
  if (p < 1) p = 1;
  if (p > St.Line_Len) return;
  while (p <= St.Line_Len && b[static_cast<std::size_t>(p - 1)] != '"') ++p;
  if (p > St.Line_Len) {
    St.Line_Pos = p;
    return;
  }
  ++p;  // past the opening quote
  int32_t start = p;
  while (p <= St.Line_Len && b[static_cast<std::size_t>(p - 1)] != '"') ++p;
  St.Field_Buf.assign(b, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(p - start));
  St.Line_Pos = p;
}

}  // namespace vx
