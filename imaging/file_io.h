#pragma once
// Whole-file input by mapping (no fresh pages to fill, which is what costs most on large
// maps) and whole-file output that never leaves a half-written file under the final name.
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/atomic_file.h"

namespace vx {

// What tells one state of a file from another: which file (device and inode), its size and
// when it was last written (to the nanosecond).
struct File_Identity {
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t Mtime_Sec = 0, Mtime_Nsec = 0;
  bool operator==(const File_Identity&) const = default;
};

// A read-only view of a whole regular file.
class Mapped_File {
 public:
  Mapped_File() = default;
  ~Mapped_File();
  Mapped_File(const Mapped_File&) = delete;
  Mapped_File& operator=(const Mapped_File&) = delete;

  // false when the path is not a readable regular file or cannot be mapped. `populate`
  // maps every page at once (for data that will be read whole).
  bool Open(const std::string& path, bool populate = false);
  // Maps the pages of [offset, offset + length) at once, as `populate` does for the whole
  // file: for a file whose header was checked first.
  void Populate(std::size_t offset, std::size_t length);
  // Drops the pages of [offset, offset + length) from the program's memory (they are read
  // again if touched): for a large file read part by part.
  void Release(std::size_t offset, std::size_t length);
  std::span<const uint8_t> Bytes() const { return {data_, size_}; }
  std::size_t Size() const { return size_; }
  // The open file, for reads that should not go through the mapping; -1 when none is open.
  int Fd() const { return fd_; }
  // The file as it was opened.
  const File_Identity& Identity() const { return identity_; }

 private:
  void Close();
  int fd_ = -1;
  File_Identity identity_;
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* map_ = nullptr;
};

// A new file that replaces `path` only when complete: the project's own writer of replaced
// files (Atomic_File) writes it beside it in a temporary file of its own and renames it over
// `path` at Commit. Without Commit (an error, an early return) the temporary file is removed
// and `path` is untouched. The program's files written this way are pictures it can make
// again, so nothing is forced to disk.
class File_Out {
 public:
  File_Out() = default;
  ~File_Out();
  File_Out(const File_Out&) = delete;
  File_Out& operator=(const File_Out&) = delete;

  bool Begin(const std::string& path);
  // For the program's own large temporary files (map tiles): writes straight into `path`,
  // over an existing file's pages (several times faster than replacing the file on these
  // machines), and cuts it to the written length on Commit. Without Commit the file is
  // removed, so a half-written file never stays.
  bool Begin_In_Place(const std::string& path);
  bool Write(const void* data, std::size_t n);
  // Writes the pieces in order; `v` is used as scratch and left changed.
  bool Write_V(iovec* v, int count);
  bool Commit();

 private:
  void Abandon();
  Atomic_File replaced_;
  int fd_ = -1;  // in place only
  uint64_t written_ = 0;
  std::string path_;
};

// Steps the `count` pieces at `v` over `done` bytes moved by a read or write that may have
// stopped short: the pieces done are left behind (v and count move on) and the one it stopped
// in begins where it stopped.
void Iov_Step(iovec*& v, std::size_t& count, std::size_t done);

// Writes `data` as the whole new content of `path` (through File_Out).
bool File_Write_All(const std::string& path, std::span<const uint8_t> data);
bool File_Remove(const std::string& path);

}  // namespace vx
