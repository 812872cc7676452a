#pragma once
// A file replaced whole, written a piece at a time, and the stamp that tells whether a file
// is still the one a program last read or wrote.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <sys/uio.h>

struct XXH3_state_s;

namespace vx {

// A cheap check of what a file holds, fed its bytes in order (in pieces of any size: the
// value depends on the bytes only). XXH3 of the xxHash library: it hashes a large project at
// memory speed. Its state (about 600 bytes, laid out as the installed library has it) is made
// and copied by the library, at the first byte: a hash never fed costs nothing.
class Content_Hash {
 public:
  Content_Hash() = default;
  Content_Hash(const Content_Hash& o);
  Content_Hash(Content_Hash&& o) noexcept;
  Content_Hash& operator=(const Content_Hash& o);
  Content_Hash& operator=(Content_Hash&& o) noexcept;
  ~Content_Hash();

  void Add(std::string_view bytes);
  std::uint64_t Value() const;
  std::uint64_t Bytes() const { return bytes_; }

 private:
  XXH3_state_s* state_ = nullptr;  // null while no byte was added
  std::uint64_t bytes_ = 0;
};

// What tells one state of a file from another: which file it is (device and inode), its size
// and its modification time. A file that is not there has only Exists false. Times of whole
// seconds miss a rewrite in place within the second: a stamp taken from the bytes a program
// read or wrote also holds their hash (Has_Hash), which File_Unchanged checks.
struct File_Stamp {
  bool Exists = false;
  std::uint64_t Dev = 0, Ino = 0;
  std::int64_t Size = 0, Mtime_Ns = 0;
  bool Has_Hash = false;
  std::uint64_t Hash = 0, Hashed_Bytes = 0;  // of the file's first Hashed_Bytes bytes
  // The same identity, size and time; the hash is File_Unchanged's.
  bool operator==(const File_Stamp& o) const {
    return Exists == o.Exists && Dev == o.Dev && Ino == o.Ino && Size == o.Size && Mtime_Ns == o.Mtime_Ns;
  }
  void Set_Hash(const Content_Hash& h) {
    Has_Hash = true;
    Hash = h.Value();
    Hashed_Bytes = h.Bytes();
  }
};
// The stamp of the file at `path` (links followed), or of an open file (no hash).
File_Stamp File_Stamp_Of(const std::string& path);
File_Stamp File_Stamp_Of_Fd(int fd);
// Whether the file at `path` is still the one `seen` describes: same stamp and, when `seen`
// has a hash, the same bytes (read again to tell). `now` (when given) receives the stamp the
// file was found with, so that a caller who learns it changed need not look again.
bool File_Unchanged(const std::string& path, const File_Stamp& seen, File_Stamp* now = nullptr);

// Said by every wait that may block on the outside (a lock another program holds, the re-read
// of a whole file): the test build installs a check that fails a test when one runs on the
// window's thread. Nothing is installed in the program.
using Blocking_Wait_Check = void (*)(const char* what);
Blocking_Wait_Check Set_Blocking_Wait_Check(Blocking_Wait_Check check);
void Blocking_Wait_Here(const char* what);

// A file written a piece at a time to a temporary file of its own beside its target and
// renamed over it by Commit only: Write_File_Atomic, for a writer that does not hold the
// whole text. Whatever is not committed (a failed write, Abandon, the destructor) leaves the
// target as it was and removes the temporary file.
class Atomic_File {
 public:
  Atomic_File() = default;
  ~Atomic_File() { Abandon(); }
  Atomic_File(const Atomic_File&) = delete;
  Atomic_File& operator=(const Atomic_File&) = delete;

  // Whether Commit forces the data to disk before the rename: the user's files need it; the
  // program's own pictures and working files, which it can make again, do not.
  enum class Durability { Flushed, Unflushed };

  // Resolves links, refuses what may not be replaced and creates the temporary file.
  bool Begin(const std::string& path, std::string* error, Durability durability = Durability::Flushed);
  bool Write(std::string_view data, std::string* error);
  // Writes the pieces in order; `v` is used as scratch and left changed.
  bool Write_V(iovec* v, int count, std::string* error);
  // What became of taking the target's lock.
  enum class Lock_Result {
    Held,     // held until the rename of Commit or until the file is abandoned
    Refused,  // cannot be taken: Lock_Problem() says why; the caller asks or refuses
    Stopped,  // `stop` said so while another writer held it
  };
  // Waits until no other writer of the target (in this program or another, on this machine
  // or, through the file system's locks, on another) holds its lock, and holds it until the
  // rename of Commit is done or the file is abandoned: a writer that checks the target
  // before replacing it does so under the lock, so that no other rename comes between its
  // check and its own. The lock is a file beside the target, never removed, with the mode the
  // new file gets, so that whoever may write the file may lock it. While another writer holds
  // it, `waiting` is called once and `stop` is asked every few milliseconds.
  Lock_Result Lock_Target(const std::function<bool()>& stop = {}, const std::function<void()>& waiting = {});
  // The lock file and why it could not be taken, after Refused.
  const std::string& Lock_Problem() const { return lock_problem_; }
  // Lets the lock go (before a question to the user, who may take long), until Lock_Target.
  void Unlock_Target();
  // Flushes the data to disk (unless Unflushed) and renames it over the target; `stamp` (when
  // given) receives the new file's stamp.
  bool Commit(std::string* error, File_Stamp* stamp = nullptr);
  void Abandon();
  bool Is_Open() const { return fd_ >= 0; }

 private:
  bool Fail(int fault, int err, const std::string& what, std::string* error);
  // Gives an unnamed temporary file its unique name beside the target.
  bool Name_Temp(std::string* error);

  std::string path_, target_;
  std::string temp_;  // the temporary file's name; empty while it has none
  Content_Hash hash_;  // of what was written
  int fd_ = -1;
  int lock_fd_ = -1;  // the target's lock file, while the lock is held
  bool flush_ = true;
  std::string lock_problem_;
};

// The lock file of the writers of `path` (after following links): beside it, never removed
// (a waiter would otherwise lock a file the next writer no longer sees).
std::string Save_Lock_Path(const std::string& path);

}  // namespace vx
