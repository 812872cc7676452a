/*
 * Gives each run a folder named from the prefix and process id, and removes the folders of ended
 * runs. The constructor sweeps first, then creates its folder with mode 0700 and a lock file it
 * holds with flock while the object lives. The sweep treats a folder as ended when that lock can
 * be taken, or when there is no lock file and kill reports the process gone. The destructor
 * removes the tree before it closes the lock.
 */
#include "run_folder.h"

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

namespace tekvue {
namespace {

constexpr const char* Lock_Name = "/.run.lock";

// The process id in a run folder's name; 0 when the name is not one of ours.
long Run_Pid(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  auto digits = [](std::string_view s) {
    // At most ten digits, so strtol cannot overflow a long; "tekvue-1234-2" with prefix "tekvue-"
    // gives 1234, "tekvue-12a" gives 0.
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(name.substr(0, dash)) || (dash != std::string_view::npos && !digits(name.substr(dash + 1)))) return 0;
  const long v = std::strtol(std::string(name.substr(0, dash)).c_str(), nullptr, 10);
  return v > 0 && v <= INT_MAX ? v : 0;
}

void Remove_Tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);  // links inside are removed, never followed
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
    // lstat, not stat, so a link named like a run folder is skipped; only folders owned by the
    // effective user are considered.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    int fd = ::open((path + Lock_Name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // Taking the lock succeeds only when no live run holds it; closing fd below releases it again.
    // Any open error other than a missing file leaves the folder in place.
    const bool ended = fd >= 0 ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                               : errno == ENOENT && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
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
  Run_Folders_Sweep(parent, prefix);
  // A parent of "/" would otherwise give "//tekvue-...".
  const std::string base = (parent == "/" ? "" : parent) + "/" + prefix + std::to_string(::getpid());
  // After 100 taken names, or any mkdir error other than EEXIST, path_ stays empty.
  for (int n = 1; n <= 100; ++n) {
    const std::string path = n == 1 ? base : base + "-" + std::to_string(n);
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    // O_EXCL means the lock file is always one this run created in its fresh folder.
    lock_fd_ = ::open((path + Lock_Name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (lock_fd_ >= 0) ::close(lock_fd_);
      lock_fd_ = -1;
      // A folder without a held lock is removed at once, leaving path_ empty.
      Remove_Tree(path);
      return;
    }
    path_ = path;
    return;
  }
}

Run_Folder::~Run_Folder() {
  // The lock is still held while the tree goes, so a sweep elsewhere sees the run as live until
  // removal ends.
  if (!path_.empty()) Remove_Tree(path_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

}  // namespace tekvue
