#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace vx {

// The lock file is left in place: removing it would let a third instance lock a
// new file while the first still holds the old one.
Single_Instance::Single_Instance(const std::string& lock_path)
{
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  acquired_ = rc == 0;
}

Single_Instance::~Single_Instance()
{
  if (fd_ >= 0) ::close(fd_);
}

bool Single_Instance::Acquired() const
{
  return acquired_;
}

std::string Default_Instance_Lock_Path(const std::string& name)
{
  // Two copies started from one folder share its settings and its Temp folder, whoever
  // started them and from whatever desktop session: the lock is in that folder.
  return App_Dir() + "/." + name + ".lock";
}

} // namespace vx
