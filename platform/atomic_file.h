#pragma once
// A file replaced whole, written a piece at a time, and the stamp that tells whether a file
// is still the one a program last read or wrote.
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// What tells one state of a file from another: which file it is (device and inode), its size
// and its modification time. A file that is not there has only Exists false.
struct File_Stamp {
  bool Exists = false;
  std::uint64_t Dev = 0, Ino = 0;
  std::int64_t Size = 0, Mtime_Ns = 0;
  bool operator==(const File_Stamp&) const = default;
};
// The stamp of the file at `path` (links followed), or of an open file.
File_Stamp File_Stamp_Of(const std::string& path);
File_Stamp File_Stamp_Of_Fd(int fd);

// A file written a piece at a time to a temporary name beside its target and renamed over it
// by Commit only: Write_File_Atomic below, for a writer that does not hold the whole text.
// Whatever is not committed (a failed write, Abandon, the destructor) leaves the target as
// it was and removes the temporary file.
class Atomic_File {
 public:
  Atomic_File() = default;
  ~Atomic_File() { Abandon(); }
  Atomic_File(const Atomic_File&) = delete;
  Atomic_File& operator=(const Atomic_File&) = delete;

  // Resolves links, refuses what may not be replaced and creates the temporary file.
  bool Begin(const std::string& path, std::string* error);
  bool Write(std::string_view data, std::string* error);
  // Flushes the data to disk and renames it over the target; `stamp` (when given) receives
  // the new file's stamp.
  bool Commit(std::string* error, File_Stamp* stamp = nullptr);
  void Abandon();
  bool Is_Open() const { return fd_ >= 0; }

 private:
  bool Fail(int fault, int err, const std::string& what, std::string* error);

  std::string path_, target_, temp_;
  int fd_ = -1;
};

}  // namespace vx
