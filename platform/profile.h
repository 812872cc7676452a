#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// Profile (INI) files read and written as the Windows profile functions do.

// Value of `key` in `section` of `file`: names compared without regard to ASCII case,
// the value trimmed of blanks and tabs and stripped of one pair of matching quotes.
// `def` when the file, section or key is missing. The result is cut to buf_size - 1
// characters, like the caller's buffer on Windows; buf_size 0 means no cut.
std::string Profile_Get(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& def, std::size_t buf_size);

// A profile file read once for several lookups (Profile_Get reads it on every call).
class Profile_File {
 public:
  explicit Profile_File(const std::string& file);
  // As Profile_Get, from what was read.
  std::string Get(const std::string& section, const std::string& key, const std::string& def,
                  std::size_t buf_size) const;
  // The file exists but was not read: it cannot be read or is larger than Profile_File_Max.
  bool Refused() const { return refused_; }

 private:
  std::string text_;  // decoded
  bool refused_ = false;
};

// The largest profile file read: the line catalogue, the largest of them, holds at most
// 10000 four-digit sections of five lines of at most 255 characters (some 13 MB); settings
// and the message file are far smaller. A larger file reads as missing and is not rewritten.
inline constexpr std::uint64_t Profile_File_Max = std::uint64_t{16} << 20;

// Sets `key` in `section` to `value`, creating the file or the section when missing.
// An existing key is replaced on its own line; every other line stays as it was.
// The file is replaced atomically; false when it cannot be written.
// The file is read and replaced under Update_Lock: another program changing other keys at
// the same time loses none of them. While another program holds the lock, the wait runs in a
// job through Job_Wait (the window keeps answering); this program's writes keep their order.
bool Profile_Set(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);

// Several keys of one section set in one replacement of the file: all or, when it cannot
// be written, none.
using Profile_Entry = std::pair<std::string, std::string>;
bool Profile_Set_Many(const std::string& file, const std::string& section, const std::vector<Profile_Entry>& entries);

} // namespace vx
