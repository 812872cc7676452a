#pragma once
// The map's cut begun with the open, while the project is still read: the read leaves a core
// idle. It is begun only when nothing of this run's tiles is in its Temp folder and the
// project's header names a map that can be cut; the open's cut step takes it only when it is
// exactly the cut that step would make (the same path, tile size and language, the same map
// file unchanged). Otherwise, and on every other way out of the open, it is stopped and every
// file it wrote goes, the tile set it kept for the next open too: the open then leaves what it
// leaves without it.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/file_io.h"
#include "imaging/map_import.h"
#include "platform/work_ahead.h"

namespace vx {

struct T_Project_Params;

class Early_Cut {
 public:
  // The cut at `cut` of the map the header of the project at `path` names (read over `params`,
  // the open's, as its read reads them), begun on a job of its own; nullptr when it cannot be
  // begun safely: tiles of this run are there (cut or taken, or a grid in `params`), the header
  // cannot be read, or the map cannot be cut. The map's path is decoded as its own bytes say
  // (the file's texts are decoded once it is read whole) and found as the read finds it.
  static std::unique_ptr<Early_Cut> Start(const std::string& path, const T_Project_Params& params,
                                          const Map_Cut_Params& cut);
  // Whether opens begin cuts beside their reads (they do); for the tests that compare an open
  // with one that cuts the usual way.
  static void Allow(bool on);
  Early_Cut(std::string map, const Map_Cut_Params& cut, const File_Identity& identity);
  // Drops it unless it was taken.
  ~Early_Cut();
  Early_Cut(const Early_Cut&) = delete;
  Early_Cut& operator=(const Early_Cut&) = delete;

  // On the window's thread, before the cut step: whether the cut of `map` at `tile_size` with
  // progress in English when `us` would be this one, the map file being the one it began on,
  // unchanged. When not, it is dropped.
  bool Keep_If_Same(const std::string& map, int32_t tile_size, bool us);
  // In the cut step, on its job's thread, where Map_Bmp_Import would run: waits for the cut,
  // its progress shown to `shown`, whose stop stops it. err_flag as Map_Bmp_Import gives it.
  // false when the file it cut was not the one it began on: it is then dropped (on this
  // thread), and the step cuts the usual way.
  bool Take_Over(Progress_Owner& shown, int16_t& err_flag);

  // Stops the cut, waits for it (through Job_Wait) and removes every file it wrote, the set it
  // kept for the next open included. Nothing is done once it was taken.
  void Drop();

  // While set (on the thread of a step of the open, for the time of its work): a stop that
  // `step` asks stops the cut too, at once rather than once the step has ended.
  void Stop_With(Progress_Owner* step) { ahead_->Stop_With(step); }

 private:
  // Stops and waits for the job; `pump` waits through Job_Wait.
  void Stop_And_Wait(bool pump);
  void Files_Remove();

  const std::string map_;
  const Map_Cut_Params cut_;
  const File_Identity identity_;  // the map file's when the cut was begun
  int16_t err_ = 0;  // the work's until it ends
  File_Identity cut_from_;
  bool taken_ = false, dropped_ = false;
  // The cut on a job of its own: nobody watches its progress at first, the open's cut step
  // once it takes over. It stops at a drop or at that watcher's stop.
  std::unique_ptr<Work_Ahead> ahead_;
};

}  // namespace vx
