#pragma once
// A large project's points kept after a whole read, beside the other lines of its file, in the
// program's Temp/Projects. The next read of the same unchanged file maps those points instead
// of parsing them and making fresh memory for them, and reads only the other lines: a
// re-open of a region then costs a fraction of its first open. A copy is used only while the
// file is the very one it was made from (device, inode, size, times of change), and only
// when its own checks hold; anything else reads the file as before.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/arrays.h"
#include "core/records.h"
#include "platform/atomic_file.h"
#include "platform/text_file.h"

namespace vx {

// Where the copies are found and go; empty keeps none (the default).
void Set_Project_Copies_Dir(std::string dir);
const std::string& Project_Copies_Dir();
// Whether a read that ends now may keep its copy (the default): a program starting reads
// ahead before it knows that it owns its folder, and one that hands its project over to
// another keeps nothing there.
void Set_Project_Copies_Kept(bool kept);
// How many copies are kept: the most recently made.
inline constexpr int Project_Copies_Kept = 2;
// Files from `from` bytes on get a copy (16 MB: below it the read is quick anyway). A file
// changed less than `settle_ns` before its read began gets none (2 s): a change in the same
// tick of the file system's clock would not show in its times. Tests make both smaller.
void Set_Project_Copy_Limits(std::uint64_t from, std::int64_t settle_ns);

// A valid copy, mapped: what a read takes from it.
struct Project_Copy_Hit {
  std::string path;                 // the copy's file
  std::uint64_t lines_offset = 0;   // where the project's other lines begin in it
  std::uint64_t file_size = 0;      // the project file's size
  void* points = nullptr;           // elements 0..points_cap of the points array
  std::size_t points_bytes = 0;     // the mapped region
  std::int32_t points_cap = 0, points_last = 0;
  std::uint64_t hash = 0, hashed_bytes = 0;  // the project file's Content_Hash
  std::uint64_t points_check = 0;   // Content_Hash of elements 0..points_last
  std::uint64_t lines_bytes = 0, lines_check = 0;  // the other lines' length and Content_Hash
  // The region, unless an array took it over (Arr1::Adopt).
  void Release();
  ~Project_Copy_Hit() { Release(); }
};

// The copy of the project file whose state before the read is `before`, when one is valid; its points region mapped (not yet checked: Project_Copy_Points_Intact).
bool Project_Copy_Find(const struct stat& before, Project_Copy_Hit& hit);
// Whether elements 0..last of the mapped points hold what the copy's check says.
bool Project_Copy_Points_Intact(const void* points, std::int32_t last, std::uint64_t check);

// A copy made during a text read: the reader's points array lives in the copy's file from
// the start (no second write of them), and the reader hands it every other line it takes.
class Project_Copy_Writer {
 public:
  Project_Copy_Writer() = default;
  Project_Copy_Writer(const Project_Copy_Writer&) = delete;
  Project_Copy_Writer& operator=(const Project_Copy_Writer&) = delete;
  ~Project_Copy_Writer();  // a copy not kept leaves nothing

  // Before the read of `path` (in the state `before`): false when no copy is to be made.
  bool Begin(const std::string& path, const struct stat& before);
  // Storage for elements 0..cap of the reader's points, shared with the copy's file; the
  // array takes it over (Arr1::Adopt). false when the file cannot hold it.
  bool Points_Region(std::int32_t cap, void*& base, std::size_t& bytes);
  // Every line the reader takes, apart from the vertex lines.
  void Line(std::string_view line) {
    lines_.append(line);
    lines_.append("\r\n");
  }
  // After a whole read whose points are elements 0..last of `points`: the copy is kept when
  // the points still live in its region, the file did not change since `Begin`, and the other
  // lines read as the whole file did (`enc`). The points' storage becomes private either way:
  // later edits never reach the copy.
  void Finish(const Arr1<T_Point>& points, std::int32_t last, const Content_Hash& hash,
              const Text_Encoding_Scan& enc);

 private:
  void Abandon();

  std::string path_, dir_, temp_;
  struct stat before_ {};
  std::int64_t begun_ns_ = 0;
  int fd_ = -1;
  void* region_ = nullptr;
  std::size_t region_bytes_ = 0;
  std::int32_t cap_ = 0;
  std::string lines_;
};

}  // namespace vx
