#include "open/early_cut.h"

#include <sys/stat.h>

#include <exception>

#include "core/project_file.h"
#include "core/project_paths.h"
#include "core/records.h"
#include "platform/text_file.h"

namespace vx {
namespace {

bool Identity_Of(const std::string& path, File_Identity& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
        static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
  return true;
}

// The header's map path as the read of the whole file will most likely decode it: the texts
// are decoded once every line is read, so here the path's own bytes decide (the program writes
// Windows-1252). Only a guess: the cut is taken for the path the open ends with, and no other.
std::string Likely_Path(std::string path) {
  Text_Encoding_Scan scan;
  scan.Add(path);
  scan.Decode(path);
  return path;
}

bool Absolute(const std::string& path) {
  if (path.size() < 2 || path[0] != '/') return false;
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

bool allowed = true;

}  // namespace

void Early_Cut::Allow(bool on) { allowed = on; }

std::unique_ptr<Early_Cut> Early_Cut::Start(const std::string& path, const T_Project_Params& params,
                                            const Map_Cut_Params& cut) {
  // Tiles of this run in its Temp folder (a project's, a wizard's) may be in use or be
  // another's to remove: the cut waits for its step.
  if (!allowed || Tiles_Cut_Held() || params.Tile_Count != 0) return nullptr;
  Project_Head head;
  if (!Project_Head_Read(path, params, head)) return nullptr;
  // Where the read of the whole file will look for it, a path in the project's folder included.
  const std::string map = Project_Path_Read(path, Likely_Path(head.Params.Map_Bitmap));
  if (!Absolute(map)) return nullptr;
  File_Identity identity;
  if (!Identity_Of(map, identity) || Map_File_Message(map, cut.Tile_Size) != 0) return nullptr;
  return std::make_unique<Early_Cut>(map, cut, identity);
}

Early_Cut::Early_Cut(std::string map, const Map_Cut_Params& cut, const File_Identity& identity)
    : map_(std::move(map)), cut_(cut), identity_(identity) {
  ahead_ = std::make_unique<Work_Ahead>(
      "early cut", [this](Progress_Owner& pr) { Map_Bmp_Import(pr, map_, cut_, err_, &cut_from_); });
}

Early_Cut::~Early_Cut() {
  if (taken_ || dropped_) return;
  // Out of an exception, the window's thread does not pump events: the cut stops within a few
  // megabytes of the map.
  Stop_And_Wait(std::uncaught_exceptions() == 0);
  Files_Remove();
}

bool Early_Cut::Keep_If_Same(const std::string& map, int32_t tile_size, bool us) {
  if (taken_ || dropped_) return false;
  File_Identity now;
  if (map == map_ && tile_size == cut_.Tile_Size && us == cut_.Us && Identity_Of(map, now) && now == identity_)
    return true;
  Drop();
  return false;
}

bool Early_Cut::Take_Over(Progress_Owner& shown, int16_t& err_flag) {
  ahead_->Take(shown);
  // The file it opened was not the one it was begun on (replaced meanwhile): its tiles are of
  // another map.
  if (!(cut_from_ == identity_)) {
    Stop_And_Wait(false);
    Files_Remove();
    return false;
  }
  taken_ = true;
  err_flag = err_;
  return true;
}

void Early_Cut::Drop() {
  if (taken_ || dropped_) return;
  Stop_And_Wait(true);
  Files_Remove();
}

void Early_Cut::Stop_And_Wait(bool pump) {
  ahead_->Stop_And_Wait(pump);
}

void Early_Cut::Files_Remove() {
  dropped_ = true;
  // Nothing of this run's was held when it began: every tile there now is its own, and so is
  // the set it kept, if it kept one.
  Tiles_Cut_Delete(Kept_Copy::Dropped_If_Own);
}

}  // namespace vx
