#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace vx {

// The lock file is left in place: removing it would let a third instance lock a
// new file while the first still holds the old one. Readable by all: a file another user left
// still serves as the lock (opened for reading, which locking needs no more than).
Single_Instance::Single_Instance(const std::string& lock_path) : path_(lock_path)
{
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int first = errno;
    fd_ = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) errno = errno == ENOENT ? first : errno;
  }
  if (fd_ < 0) {
    error_ = errno;
    existed_ = ::access(lock_path.c_str(), F_OK) == 0;
    return;
  }
  existed_ = true;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Acquired;
  } else if (errno == EWOULDBLOCK) {
    state_ = State::Held;
  } else {
    error_ = errno;
  }
}

Single_Instance::~Single_Instance()
{
  if (fd_ >= 0) ::close(fd_);
}

bool Single_Instance::Acquired() const
{
  return state_ == State::Acquired;
}

std::string Default_Instance_Lock_Path(const std::string& name)
{
  // Two copies started from one folder share its settings and its Temp folder, whoever
  // started them and from whatever desktop session: the lock is in that folder.
  return App_Dir() + "/." + name + ".lock";
}

} // namespace vx
