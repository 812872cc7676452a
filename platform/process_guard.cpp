#include "platform/process_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/guard_protocol.h"

namespace vx {

namespace {

std::string Own_Folder() {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      const std::string exe(buf.data(), static_cast<std::size_t>(n));
      const std::size_t sep = exe.rfind('/');
      return sep == std::string::npos ? std::string() : exe.substr(0, sep == 0 ? 1 : sep);
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string Guard_Program() {
  static const std::string beside = [] {
    const std::string folder = Own_Folder();
    return folder.empty() ? std::string() : folder + "/" + Guard_Program_Name;
  }();
  return ::access(beside.c_str(), X_OK) == 0 ? beside : std::string();
}

Guarded_Run::~Guarded_Run() {
  if (fd_ >= 0) ::close(fd_);
}

int Guarded_Run::Start(const char* path, char* const argv[], char* const envp[], const char* cwd, bool hold) {
  const std::string guard = Guard_Program();
  if (guard.empty()) return ENOENT;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  // The guard's end must reach it as that number: a dup2 onto itself would keep its close-on-exec.
  if (fds[1] == Guard_Report_Fd) {
    const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, Guard_Report_Fd + 1);
    const int e = errno;
    ::close(fds[1]);
    if (moved < 0) {
      ::close(fds[0]);
      return e;
    }
    fds[1] = moved;
  }
  const std::string parent = std::to_string(::getpid());
  std::vector<char*> args{const_cast<char*>(guard.c_str()), const_cast<char*>(parent.c_str()),
                          const_cast<char*>(hold ? "1" : "0"), const_cast<char*>(cwd ? cwd : ""),
                          const_cast<char*>(path)};
  for (char* const* a = argv; *a; ++a) args.push_back(*a);
  args.push_back(nullptr);

  // Nothing of the program's goes to the guard, nor through it to the tool: neither the files
  // it holds open (locks, pipes, its display's connection) but the standard streams, nor its
  // signal mask and handlers.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, fds[1], Guard_Report_Fd);
  posix_spawn_file_actions_addclosefrom_np(&actions, Guard_Report_Fd + 1);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, guard.c_str(), &actions, &attr, args.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return rc;
  }
  fd_ = fds[0];
  Guard_Started started{ECHILD, -1};
  if (!Read_All(fd_, &started, sizeof started)) started.error = ECHILD;  // the guard died at once
  if (started.error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return started.error;
  }
  guard_ = pid;
  return 0;
}

bool Guarded_Run::Read_Status() {
  if (!status_read_) status_read_ = fd_ >= 0 && Read_All(fd_, &status_, sizeof status_);
  return status_read_;
}

bool Guarded_Run::Tool_Ended(int& status) {
  if (!Read_Status()) return false;
  status = status_;
  return true;
}

int Guarded_Run::Tool_Status(int guard_status) {
  // Killed itself from outside, the guard said nothing more: its own end stands for the run's.
  return Read_Status() ? status_ : guard_status;
}

void Guard_Stop(pid_t guard) { ::kill(guard, SIGTERM); }

}  // namespace vx
