#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Resolves `relative` ('\' or '/' separators) below `base_dir` one component at a
// time, as Windows would find it: an exact name first, else one that differs only in
// ASCII case. Returns the full path with the names as they are on disk.
std::optional<std::string> Find_Case_Insensitive(const std::string& base_dir, const std::string& relative);

// `relative` ('\' or '/' separators) below `base_dir`: each component that exists spelled
// as Find_Case_Insensitive finds it, those from the first missing one on kept as written,
// joined by '/'. A final separator stays.
std::string Path_Below(const std::string& base_dir, const std::string& relative);

// `path` from the current folder when it is relative, its "." and ".." steps taken when the
// shorter name leads to the same file; an absolute path as it is.
std::string Absolute_Path(const std::string& path);

// Folder of the running executable, without a trailing '/'.
std::string App_Dir();
// Overrides App_Dir (tests point it at a temporary folder).
void Set_App_Dir(const std::string& dir);

bool Folder_Exists(const std::string& path);
// Whether two paths name one file (the same device and inode), whatever their spelling
// ("./", "..", a linked folder, a link to the file). false when either names nothing.
bool Same_File(const std::string& a, const std::string& b);
// True for a regular file (or a link to one).
bool File_Exists(const std::string& path);
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool Make_Dirs(const std::string& path);

// Writes `data` to a new file beside `path` and renames it over `path` once it is
// complete on disk. On failure the old file is untouched, the temporary file is gone
// and `error` (when given) says why. A symbolic link is followed and its target replaced
// (a dangling link or one to a folder is refused); the new file keeps the old one's
// permissions. Each save writes a file of its own, locked before it can be seen (unnamed
// where the file system allows, named Save_Temp_Path plus a unique tag otherwise), so that
// two saves at once never write into one file: the last to finish wins, whole. The next
// save removes what a killed one left. A file the user may not write (read-only, or
// another's without write access) is not replaced.
bool Write_File_Atomic(const std::string& path, std::string_view data, std::string* error);

// The same with the content made piece by piece, so that it is never held whole: `produce`
// hands each piece to the writer it is given (which answers false once a write failed)
// and returns false to abandon the save, which then leaves the old file as it was.
using Piece_Writer = std::function<bool(std::string_view)>;
bool Write_File_Atomic_Pieces(const std::string& path, const std::function<bool(const Piece_Writer&)>& produce,
                              std::string* error);

// Write_File_Atomic without forcing the data to disk: for a working file that a tool reads
// straight after and nothing keeps. False, with `error`, when the file cannot be written whole.
bool Write_Scratch_File(const std::string& path, std::string_view data, std::string* error);

// Why the latest Write_File_Atomic of this thread failed, for messages in the user's
// language (its `error` text is English, for logs and tests).
enum class Save_Fault {
  None, Link_Unresolved, Dangling_Link, Not_Regular, Busy, Create_Temp, Write, Replace,
  Not_Representable,  // Write_Text_File: a character the file's code page has not
  Read_Only           // the file exists and the user may not write it
};
struct Save_Failure {
  Save_Fault Fault = Save_Fault::None;
  int Errno = 0;  // the system's error code where there is one
};
Save_Failure Last_Save_Failure();
void Set_Last_Save_Failure(Save_Failure failure);  // for writers built on Write_File_Atomic

// The start of the temporary files' names Write_File_Atomic uses for `path` (after
// following links): in the same folder, and with a save's tag never longer than the file
// system allows for one name.
std::string Save_Temp_Path(const std::string& path);
// Save_Temp_Path plus a tag of its own, for one writer's temporary file (created exclusively).
std::string Save_Temp_Unique_Path(const std::string& path);
// Whether a file name (no folder) is that of a writers' lock file (Save_Lock_Path).
bool Is_Save_Lock_Name(std::string_view name);
// Whether a file name (no folder) is that of a writer's temporary file (Save_Temp_Unique_Path).
bool Is_Save_Temp_File_Name(std::string_view name);
// Removes the temporary files killed writers of `path` left beside it: plain files of the
// writers' own names that no writer holds locked.
void Remove_Save_Leftovers(const std::string& path);

// Whether writers take unnamed temporary files where the file system makes them (the
// default). Tests turn it off to take the named ones, as on file systems without them
// (network and shared folders).
void Set_Unnamed_Temp_Files(bool on);

// An exclusive lock, between programs too, for a change that reads a file, changes it and
// replaces it (settings): the lock is on the file's folder (links followed), which outlives
// every replacement of the file. Where the folder cannot be locked, nothing is held.
// Lock_Wait::None takes the lock only when it is free at once; Until_Stopped waits while
// another program holds it (a blocking wait: never on the window's thread) until `stop` says so.
// Busy() when another holds it and it was not taken.
enum class Lock_Wait { None, Until_Stopped };
class Update_Lock {
 public:
  explicit Update_Lock(const std::string& path, Lock_Wait wait = Lock_Wait::Until_Stopped,
                       const std::function<bool()>& stop = {});
  ~Update_Lock();
  Update_Lock(const Update_Lock&) = delete;
  Update_Lock& operator=(const Update_Lock&) = delete;
  bool Held() const { return fd_ >= 0; }
  bool Busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// Follows a chain of symbolic links at the end of `path` (relative targets against the
// link's folder). Returns `path` itself when it is no link; empty when the chain is too
// long or cannot be read.
std::optional<std::string> Resolve_Final_Links(const std::string& path);

// Opens a file the user named, for reading. Anything but a regular file (a named pipe, a
// device, a folder, a link to one of these) is refused without blocking: it is checked
// before the open, opened non-blocking and checked again. Returns the descriptor (blocking
// mode restored, close-on-exec set), or -1 with errno set (EINVAL for a file of the wrong kind).
int Open_User_File(const std::string& path);

// Reads the whole of a user-named file (through Open_User_File). False when it cannot be
// opened or read; `error` (when given) says why.
bool Read_User_File(const std::string& path, std::string& data, std::string* error = nullptr);

// What a format allows of a file before it is read whole: the largest size it can hold, and
// a check of its first Head_Size bytes (its header) made before the rest is read. Head_Ok
// gets fewer bytes when the file is shorter; `whole` then tells that they are the whole file.
struct File_Bounds {
  std::uint64_t Max_Size = UINT64_MAX;
  std::size_t Head_Size = 0;
  std::function<bool(std::string_view head, bool whole)> Head_Ok;
  // Only a size limit.
  static File_Bounds At_Most(std::uint64_t max_size) {
    File_Bounds b;
    b.Max_Size = max_size;
    return b;
  }
};
enum class User_Read { Ok, Unreadable, Too_Large, Head_Refused };

// Read_User_File within a format's bounds: a file larger than Max_Size is refused before
// anything is read, a refused header before the rest is read; memory grows with what is
// read, in one pass. `data` is empty unless the result is Ok.
User_Read Read_User_File_Within(const std::string& path, std::string& data, const File_Bounds& bounds,
                                std::string* error = nullptr);

} // namespace vx
