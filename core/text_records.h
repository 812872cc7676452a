#pragma once
// The shared line reader of the project and reference files and of the resource lists.
// The current line and field live in the state block (Line_Buf, Line_Len, Line_Pos, Field_Buf);
// the project reader, which reads the most, takes the same fields from views of its lines.
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text_file.h"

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

// A format's text file read a piece at a time, for a reader that stops at its last record:
// of what follows the last line taken, at most one piece is read. Lines end in CRLF or LF
// (every CR at the end dropped); a line longer than the format allows ends the reading.
class Text_Stream {
 public:
  Text_Stream() = default;
  ~Text_Stream();
  Text_Stream(const Text_Stream&) = delete;
  Text_Stream& operator=(const Text_Stream&) = delete;

  // Opens a file the user named (Open_User_File) and reads its first piece. false when it
  // cannot be opened or read. `from`: the text begins there (the rest of the file is its size).
  bool Open(const std::string& path, std::size_t max_line, std::uint64_t from = 0);
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Its first bytes, up to n (at most Piece), before any line is taken; `whole` when they
  // are the whole file.
  std::string_view Head(std::size_t n, bool& whole) const;
  // The next line without its line end, valid until the next call. false at the end of the
  // file, and on a read error or a line longer than max_line (Failed() then).
  bool Read_Line(std::string_view& line);
  // The next line that is not empty, as Line_Read_Next takes it. The usual line, whole in
  // the buffer, not empty and within the limit, is taken here; any other the long way.
  bool Read_Non_Empty_Line(std::string_view& line) {
    if (!failed_ && !first_line_ && pos_ < end_) {
      const char* base = buf_.data() + pos_;
      if (const void* nl = std::memchr(base, '\n', end_ - pos_)) {
        std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
        const std::size_t next = pos_ + len + 1;
        while (len > 0 && base[len - 1] == '\r') --len;
        if (len > 0 && len <= max_line_) {
          pos_ = next;
          last_cut_ = false;
          ++lines_;
          line = std::string_view(base, len);
          return true;
        }
      }
    }
    return Read_Non_Empty_Line_Slow(line);
  }
  // Takes up to `most` lines at once, each as Read_Non_Empty_Line would take it, as long as
  // they are usual lines: whole in the buffer with their line feed, within the limit, and
  // neither empty nor starting with a CR. Stops before the first other line (left to
  // Read_Non_Empty_Line) and never reads or moves the buffer. The lines taken span
  // [Next_Byte() before, Next_Byte() after), each with its line end; Line_Number and Pos
  // count them all. Returns how many were taken.
  std::size_t Take_Usual_Lines(std::size_t most);
  bool Failed() const { return failed_; }
  bool Line_Too_Long() const { return too_long_; }
  // The last line taken ended the file without a line end: the file may have been cut in it.
  bool Last_Line_Cut() const { return last_cut_; }
  // The number of the last line taken, 1 for the first.
  std::uint64_t Line_Number() const { return lines_; }
  // How many bytes of the file the lines taken so far span.
  std::uint64_t Pos() const { return dropped_ + pos_; }
  // How the lines taken so far read as text (a byte-order mark before the first included).
  const Text_Encoding_Scan& Encoding();
  // Where the next line begins in the buffer when no empty line comes first: a line taken
  // then that starts here followed the one before it directly.
  const char* Next_Byte() const { return buf_.data() + pos_; }
  // Called before the buffer's bytes move or are written over: views of the lines taken stay
  // valid until then, so that another thread may read them meanwhile.
  void Before_Move(std::function<void()> f) { before_move_ = std::move(f); }
  // The hash of every byte read from the file so far.
  const Content_Hash& Hash() const {
    Hash_Settle();
    return hash_;
  }

  static constexpr std::size_t Piece = std::size_t{1} << 20;
  // From this size on, the pieces are hashed on another thread while the lines are taken.
  static constexpr std::uint64_t Hash_Aside_From = std::uint64_t{2} << 20;

 private:
  void Scan_Taken();
  bool Read_More();
  bool Read_Non_Empty_Line_Slow(std::string_view& line);
  // The hash of a piece just read: handed to the hashing thread where there is one. The
  // buffer is not written again before Hash_Settle.
  void Hash_Piece(std::string_view piece);
  void Hash_Settle() const;

  struct Hasher {
    std::thread thread;
    std::string_view piece;                 // set before `posted` is raised
    std::atomic<std::uint32_t> posted{0}, done{0};
    std::atomic<bool> stop{false};
  };

  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string buf_;
  std::size_t pos_ = 0, end_ = 0, scanned_ = 0, max_line_ = 0;
  std::uint64_t dropped_ = 0;  // bytes before the buffer's start
  std::uint64_t lines_ = 0;
  bool eof_ = false, failed_ = false, too_long_ = false, first_line_ = true, last_cut_ = false;
  Text_Encoding_Scan encoding_;
  Content_Hash hash_;
  std::function<void()> before_move_;
  std::unique_ptr<Hasher> hasher_;  // last: its thread uses the members above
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
