#pragma once

#include <string>

namespace vx {

// Holds an exclusive lock on a lock file while the object lives, so that a second
// instance of the program can tell that one is already running.
class Single_Instance {
public:
  enum class State {
    Acquired,  // this copy holds the lock
    Held,      // another copy holds it
    Unusable,  // the lock file cannot be made or opened (Error() says why): nothing is known
  };

  explicit Single_Instance(const std::string& lock_path);
  ~Single_Instance();
  Single_Instance(const Single_Instance&) = delete;
  Single_Instance& operator=(const Single_Instance&) = delete;

  bool Acquired() const;
  State Lock_State() const { return state_; }
  // The errno of the failure when Unusable; 0 otherwise.
  int Error() const { return error_; }
  // Whether the lock file was there (when Unusable: left by someone, or never made).
  bool File_Existed() const { return existed_; }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
  int fd_ = -1;
  State state_ = State::Unusable;
  int error_ = 0;
  bool existed_ = false;
};

// <program folder>/.<name>.lock: one running copy per program folder.
std::string Default_Instance_Lock_Path(const std::string& name);

} // namespace vx
