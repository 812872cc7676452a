#pragma once
// The command line's project read from the window's first frame, while the open that follows
// gets under way (the window is shown first: the read would take the cores its start needs).
// The open's read step takes the read over where it would have begun its own (Take_Over);
// where the open does not happen, or cannot take it, the read is dropped. It only reads: what
// the open does besides, and whether it happens, stay the open's.
#include <memory>
#include <string>

#include "core/project_file.h"
#include "platform/atomic_file.h"
#include "platform/work_ahead.h"

namespace vx {

struct T_Project_Params;

// The read's percentage, each time it changes, to `owner`; it goes on while the owner asks
// no stop.
Project_Load_Progress Read_Percent(Progress_Owner& owner);

class Early_Read {
 public:
  // Whether start-ups begin the read (they do); for the tests that open the usual way.
  static void Allow(bool on);
  static bool Allowed();
  // Starts reading `path` at once, on a job of its own.
  explicit Early_Read(std::string path);
  // Stops the read if it still runs and waits for it.
  ~Early_Read();
  Early_Read(const Early_Read&) = delete;
  Early_Read& operator=(const Early_Read&) = delete;

  const std::string& Path() const { return path_; }
  // The read has ended, whole or not.
  bool Ended() const { return ahead_->Done(); }

  // In the open's read step, on its job's thread, where Project_Load(path, params, ...)
  // would begin: does what Project_Load does before reading (the save leftovers go), then,
  // when the read is of `path` and the file has not changed since it began, waits for it with
  // its progress shown to `shown`, whose stop stops it as the usual read's would. The result
  // is what Project_Load would give (whatever the read had come to when `shown` asked a stop:
  // the open drops it); nullptr when the read cannot stand for it (another path, the file
  // changed, it did not read the whole file): the read is then dropped, and the step reads the
  // usual way.
  Project_Load_Ptr Take_Over(const std::string& path, const T_Project_Params& params, Progress_Owner& shown);

  // Stops the read and waits for it (through Job_Wait), its memory given back.
  void Drop();

 private:
  const std::string path_;
  const File_Stamp stamp_;  // the file's when the read began
  Project_Load_Ptr result_;  // the work's until it ends
  // The read on a job of its own: nobody watches its progress at first, the open's read step
  // once it takes over, whose stop is then the read's.
  std::unique_ptr<Work_Ahead> ahead_;
};

}  // namespace vx
