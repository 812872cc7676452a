#pragma once

#include <string>

namespace vx {

// Holds an exclusive lock on a lock file while the object lives, so that a second
// instance of the program can tell that one is already running.
class Single_Instance {
public:
  explicit Single_Instance(const std::string& lock_path);
  ~Single_Instance();
  Single_Instance(const Single_Instance&) = delete;
  Single_Instance& operator=(const Single_Instance&) = delete;

  bool Acquired() const;

private:
  int fd_ = -1;
  bool acquired_ = false;
};

// <program folder>/.<name>.lock: one running copy per program folder.
std::string Default_Instance_Lock_Path(const std::string& name);

} // namespace vx
