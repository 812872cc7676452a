#pragma once
// One generation at a time per program folder. The tools' sources and scripts have fixed
// names in the program folder (beside the tools, where they look for what they include), so
// two copies of the program generating from one install (another XDG_RUNTIME_DIR, two users)
// would compile each other's sources. The lock is a file there, locked while a generation
// runs and holding the project it generates, for the other copy to name.
#include <string>

namespace vx {

class Generation_Lock {
 public:
  // Takes the lock of `app_dir` for `project`, without waiting. When another process holds
  // it, Held() is false and Holder() names that process's project. When the lock file cannot
  // be made (a folder that cannot be written), Held() is false and Holder() is empty.
  Generation_Lock(const std::string& app_dir, const std::string& project);
  ~Generation_Lock();
  Generation_Lock(const Generation_Lock&) = delete;
  Generation_Lock& operator=(const Generation_Lock&) = delete;

  bool Held() const { return fd_ >= 0; }
  bool Busy() const { return busy_; }  // held by another process
  const std::string& Holder() const { return holder_; }

  // The lock file of a program folder.
  static std::string File(const std::string& app_dir);

 private:
  int fd_ = -1;
  bool busy_ = false;
  bool writable_ = false;
  std::string holder_;
};

}  // namespace vx
