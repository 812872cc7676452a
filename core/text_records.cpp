#include "core/text_records.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace vx {

bool Text_File::Open(const std::string& path) { return Open_Within(path, File_Bounds{}) == User_Read::Ok; }

User_Read Text_File::Open_Within(const std::string& path, const File_Bounds& bounds) {
  pos_ = 0;
  const User_Read r = Read_User_File_Within(path, data_, bounds);
  if (r == User_Read::Ok) Decode_Text_File_In_Place(data_);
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

bool Text_File::Read_Non_Empty_Line(std::string_view& line) {
  while (Read_Line(line))
    if (!line.empty()) return true;
  return false;
}

bool Line_Read_Next(Text_File& f) {
  std::string_view line;
  if (!f.Read_Non_Empty_Line(line)) return false;
  St.Line_Buf.assign(line);
  St.Line_Len = static_cast<int32_t>(line.size());
  St.Line_Pos = 5;
  return true;
}

bool Line_Read_Blank_Seps(Text_File& f) {
  std::string_view line;
  if (!f.Read_Line(line)) return false;
  St.Line_Buf.assign(line);
  St.Line_Len = static_cast<int32_t>(line.size());
  return true;
}

std::string_view Next_Field(std::string_view line, std::size_t& pos) {
  if (pos >= line.size()) return {};
  std::size_t p = pos;
  while (p < line.size() && line[p] == ' ') ++p;
  const std::size_t start = p;
  while (p < line.size() && line[p] != ' ') ++p;
  pos = p;
  return line.substr(start, p - start);
}

std::string_view Next_Quoted_Field(std::string_view line, std::size_t& pos) {
  if (pos >= line.size()) return {};
  const std::size_t open = line.find('"', pos);
  if (open == std::string_view::npos) {
    pos = line.size();
    return {};
  }
  const std::size_t close = std::min(line.find('"', open + 1), line.size());
  pos = close;
  return line.substr(open + 1, close - open - 1);
}

namespace {

// Line_Buf as far as Line_Len says, and Line_Pos as a 0-based position.
std::string_view Current_Line() {
  const std::size_t len = St.Line_Len < 0 ? 0 : static_cast<std::size_t>(St.Line_Len);
  return std::string_view(St.Line_Buf).substr(0, len);
}
std::size_t Current_Pos() { return St.Line_Pos < 1 ? 0 : static_cast<std::size_t>(St.Line_Pos - 1); }

}  // namespace

void Line_Next_Field() {
  const std::string_view line = Current_Line();
  std::size_t pos = Current_Pos();
  if (pos >= line.size()) {
    St.Field_Buf.clear();
    return;
  }
  St.Field_Buf.assign(Next_Field(line, pos));
  St.Line_Pos = static_cast<int32_t>(pos + 1);
}

void Line_Next_Quoted_Field() {
  const std::string_view line = Current_Line();
  std::size_t pos = Current_Pos();
  if (pos >= line.size()) {
    St.Field_Buf.clear();
    return;
  }
  St.Field_Buf.assign(Next_Quoted_Field(line, pos));
  St.Line_Pos = static_cast<int32_t>(pos + 1);
}

}  // namespace vx
