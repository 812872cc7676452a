#include "platform/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/files.h"

namespace vx {
namespace {

constexpr const char* Lock_Name = "/.run.lock";

// The process id of a run folder's name (prefix + digits, then perhaps "-" + digits); 0
// when the name is not one of ours.
long Run_Pid(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  const std::string_view pid = name.substr(0, dash);
  const std::string_view rest = dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
  auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid) || (dash != std::string_view::npos && !digits(rest))) return 0;
  const long v = std::strtol(std::string(pid).c_str(), nullptr, 10);
  return v > 0 && v <= INT_MAX ? v : 0;
}

void Remove_Tree(const std::string& path) {
  // Links inside are removed, never followed.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace

int Run_Folders_Sweep(const std::string& parent, const std::string& prefix) {
  DIR* d = ::opendir(parent.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const long pid = Run_Pid(e->d_name, prefix);
    if (pid == 0) continue;
    const std::string path = parent + "/" + e->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const std::string lock = path + Lock_Name;
    int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    bool ended;
    if (fd >= 0) {
      // A run holds its lock while it lives (this process's own folder included).
      ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    } else {
      // No lock file: a run that died before making it, or one making it right now.
      ended = errno == ENOENT && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    if (ended) {
      Remove_Tree(path);
      ++removed;
    }
    if (fd >= 0) ::close(fd);
  }
  ::closedir(d);
  return removed;
}

Run_Folder::Run_Folder(const std::string& parent, const std::string& prefix) {
  if (!Make_Dirs(parent)) return;
  Run_Folders_Sweep(parent, prefix);
  const std::string base = prefix + std::to_string(::getpid());
  for (int n = 1; n <= 100; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const std::string path = parent + "/" + name;
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    lock_fd_ = ::open((path + Lock_Name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (lock_fd_ >= 0) ::close(lock_fd_);
      lock_fd_ = -1;
      Remove_Tree(path);
      return;
    }
    path_ = path;
    name_ = name;
    return;
  }
}

Run_Folder::~Run_Folder() {
  if (!path_.empty()) Remove_Tree(path_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

}  // namespace vx
