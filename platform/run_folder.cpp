#include "platform/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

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

// A folder is made and locked under a private name (a dot, then a run folder's name) and only
// then renamed to its run's name, so no sweep ever finds a run's folder with its lock free.
constexpr char Private_Mark = '.';

// Renames a folder unless `to` exists (a folder of the same name may belong to another run).
bool Rename_Unless_Taken(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a plain rename still refuses a folder with files in
  // it, and every run's folder holds its lock file.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Whether the lock file open on fd is still the one at `lock`: a run that ended in the
// meantime unlocks only after removing its folder, and a new run of the same process may
// already have put its own folder under the same name.
bool Still_Named(int fd, const std::string& lock) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(lock.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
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
    const std::string_view name = e->d_name;
    const bool draft = name.starts_with(Private_Mark);
    const long pid = Run_Pid(draft ? name.substr(1) : name, prefix);
    if (pid == 0) continue;
    const std::string path = parent + "/" + e->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A folder still under its private name is being made: it goes only with its process.
    if (draft) {
      if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        Remove_Tree(path);
        ++removed;
      }
      continue;
    }
    const std::string lock = path + Lock_Name;
    int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    bool ended;
    if (fd >= 0) {
      // A run holds its lock while it lives (this process's own folder included).
      ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && Still_Named(fd, lock);
    } else {
      // No lock file: left by a run that ended before it had one (earlier builds named the
      // folder before locking it).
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
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (!std::filesystem::is_directory(parent, ec)) return;
  Run_Folders_Sweep(parent, prefix);
  const std::string dir = parent == "/" ? "" : parent;
  const std::string base = prefix + std::to_string(::getpid());
  auto numbered = [&base](int n) { return n == 1 ? base : base + "-" + std::to_string(n); };
  std::string draft;
  for (int n = 1; n <= 100 && draft.empty(); ++n) {
    const std::string path = dir + "/" + Private_Mark + numbered(n);
    if (::mkdir(path.c_str(), 0700) == 0)
      draft = path;
    else if (errno != EEXIST)
      return;
  }
  if (draft.empty()) return;
  lock_fd_ = ::open((draft + Lock_Name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
    for (int n = 1; n <= 100; ++n) {
      const std::string path = dir + "/" + numbered(n);
      if (Rename_Unless_Taken(draft, path)) {
        path_ = path;
        name_ = numbered(n);
        return;
      }
      if (errno != EEXIST && errno != ENOTEMPTY) break;
    }
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  Remove_Tree(draft);
}

Run_Folder::~Run_Folder() {
  if (!path_.empty()) Remove_Tree(path_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

}  // namespace vx
