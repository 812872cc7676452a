#pragma once
// The shared line reader of the project and reference files and of the resource lists.
// The current line and field live in the state block (Line_Buf, Line_Len, Line_Pos, Field_Buf);
// the project reader, which reads the most, takes the same fields from views of its lines.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vx {

// A text file read whole; lines end in CRLF or LF.
class Text_File {
 public:
  bool Open(const std::string& path);  // decoded to UTF-8 (Read_Text_File); false when unreadable
  // The same within a format's bounds (Read_User_File_Within); empty unless Ok.
  User_Read Open_Within(const std::string& path, const File_Bounds& bounds);
  void Open_Text(std::string text);    // for reading text already in memory
  bool Eof() const { return pos_ >= data_.size(); }
  // The next line without its line end; false at the end of the file.
  bool Read_Line(std::string_view& line);
  // The next line that is not empty, as Line_Read_Next takes it; false at the end of the file.
  bool Read_Non_Empty_Line(std::string_view& line);
  std::size_t Size() const { return data_.size(); }
  std::size_t Pos() const { return pos_; }  // bytes read so far

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Reads lines until one is not empty: Line_Buf, Line_Len, Line_Pos := 5.
// false when the file ends first (the callers treat that as a failed read).
bool Line_Read_Next(Text_File& f);
// Reads exactly one line, empty or not; Line_Pos unchanged. false at the end of the file.
bool Line_Read_Blank_Seps(Text_File& f);
// Next blank-delimited field of Line_Buf into Field_Buf.
void Line_Next_Field();
// Next field between double quotes into Field_Buf (a missing closing quote runs to the end).
void Line_Next_Quoted_Field();

// The same two scans on a line held as a view, for readers that keep no copy of the line:
// `pos` is the 0-based search position (Line_Pos - 1) and moves as Line_Pos does; at or
// past the end of the line they give an empty field and leave it.
std::string_view Next_Field(std::string_view line, std::size_t& pos);
std::string_view Next_Quoted_Field(std::string_view line, std::size_t& pos);

}  // namespace vx
