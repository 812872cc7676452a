#pragma once
// A folder for what one run of the program leaves behind (temporary files), named after the
// run, so that a later start can tell the leftovers of a run that has ended (killed, crashed)
// from those of one still going, and remove them.
#include <string>

namespace vx {

class Run_Folder {
 public:
  // Removes the folders of ended runs below `parent` (Run_Folders_Sweep), then makes this
  // run's: prefix + process id ("-2", "-3", ... after it when that name is taken), and holds
  // a lock on a file in it for as long as the object lives. The folder gets that name only
  // once locked: it is made under a private one (a dot before it) and renamed.
  Run_Folder(const std::string& parent, const std::string& prefix);
  // Removes the folder and everything in it.
  ~Run_Folder();
  Run_Folder(const Run_Folder&) = delete;
  Run_Folder& operator=(const Run_Folder&) = delete;

  // The folder; empty when none could be made.
  const std::string& Path() const { return path_; }
  // Its name below `parent`.
  const std::string& Name() const { return name_; }

 private:
  std::string path_, name_;
  int lock_fd_ = -1;
};

// Removes every folder below `parent` named prefix + process id (+ "-n") that belongs to this
// user and whose run has ended: its lock is free, or, without a lock file, its process no
// longer runs. A folder still under its private name goes only when its process no longer
// runs. Returns how many were removed.
int Run_Folders_Sweep(const std::string& parent, const std::string& prefix);

}  // namespace vx
