#include "generation/generation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vx {

std::string Generation_Lock::File(const std::string& app_dir) { return app_dir + "/Vexmoria$_Generation.lock"; }

Generation_Lock::Generation_Lock(const std::string& app_dir, const std::string& project) {
  // Close-on-exec: a tool started meanwhile (and a hung one) must not keep the lock.
  int fd = ::open(File(app_dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // Another user's lock file of a shared install still locks (a lock needs no write access).
  const bool writable = fd >= 0;
  if (fd < 0) fd = ::open(File(app_dir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    busy_ = errno == EWOULDBLOCK;
    // The holder writes its project just after locking: it may not be there yet.
    char buf[4096];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n > 0) holder_.assign(buf, static_cast<std::size_t>(n));
    while (!holder_.empty() && (holder_.back() == '\n' || holder_.back() == '\0')) holder_.pop_back();
    ::close(fd);
    return;
  }
  fd_ = fd;
  writable_ = writable;
  const std::string text = project + "\n";
  if (writable_ && ::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t w = ::pwrite(fd_, text.data(), text.size(), 0);
  }
}

Generation_Lock::~Generation_Lock() {
  if (fd_ < 0) return;
  if (writable_) (void)!::ftruncate(fd_, 0);
  ::close(fd_);  // and the lock with it
}

}  // namespace vx
