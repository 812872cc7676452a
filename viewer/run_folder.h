#pragma once
// The viewer's own folder for its temporary bitmaps, named after the run ("tekvue-" and the
// process id), so that a later start can tell what an ended (crashed, killed) viewer left
// from the folders of viewers still running, and remove it.
#include <string>

namespace tekvue {

class Run_Folder {
 public:
  // Removes the folders of ended runs below `parent` (Run_Folders_Sweep), then makes this
  // run's (prefix + process id, "-2", "-3", ... after it when taken) and holds a lock on a
  // file in it while the object lives. The folder gets that name only once locked: it is
  // made under a private one (a dot before it) and renamed.
  Run_Folder(const std::string& parent, const std::string& prefix);
  ~Run_Folder();  // removes the folder and everything in it
  Run_Folder(const Run_Folder&) = delete;
  Run_Folder& operator=(const Run_Folder&) = delete;

  const std::string& Path() const { return path_; }  // empty when none could be made

 private:
  std::string path_;
  int lock_fd_ = -1;
};

// Removes the folders below `parent` named prefix + process id (+ "-n") that belong to this
// user and whose run has ended: their lock is free, or, without a lock file, their process
// no longer runs. A folder still under its private name goes only when its process no longer
// runs. Returns how many were removed.
int Run_Folders_Sweep(const std::string& parent, const std::string& prefix);

}  // namespace tekvue
