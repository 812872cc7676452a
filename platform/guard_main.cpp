// The guard of one tool run (see platform/process_guard.h): its own small program, exec'd by
// the program with nothing of the program's but its report pipe, and single-threaded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/guard_protocol.h"

namespace vx {

namespace {

// The process table, read again at each pass of the sweep.
constexpr int Max_Processes = 32768;
pid_t proc_pid[Max_Processes];
pid_t proc_parent[Max_Processes];
bool proc_wineserver[Max_Processes];
bool proc_zombie[Max_Processes];
bool proc_ours[Max_Processes];

// A wineserver asked to end has this long to write the registry before it is killed.
constexpr long Wineserver_Grace_Ms = 5000;
// How often a guard that holds what its tool left looks whether the program still runs.
constexpr long Program_Check_Ms = 200;
// A killed process stuck in the kernel (a hung network file system) ends only when its wait
// does; past this the guard stops waiting for it, so that the run still ends.
constexpr long Sweep_Limit_Ms = 15000;
// How long the services of a wineserver's session, ended before the server is asked to end,
// are waited for; past this the server is asked all the same, and ends them itself.
constexpr long Services_Limit_Ms = 1000;

long Now_Ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Write_All(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

// "/proc/<pid>/<leaf>" into `out` (room for 64 bytes).
void Proc_Path(char* out, long pid, const char* leaf) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid > 0);
  std::memcpy(out, "/proc/", 6);
  char* p = out + 6;
  while (n > 0) *p++ = digits[--n];
  *p++ = '/';
  while (*leaf) *p++ = *leaf++;
  *p = 0;
}

// The whole of a small /proc file, nul-terminated; its length, or -1.
ssize_t Read_Small(const char* path, char* buf, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t total = 0;
  while (static_cast<std::size_t>(total) < size - 1) {
    const ssize_t n = ::read(fd, buf + total, size - 1 - static_cast<std::size_t>(total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  ::close(fd);
  buf[total] = 0;
  return total;
}

long Parse_Long(const char*& p) {
  while (*p == ' ') ++p;
  long v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  return v;
}

// The thread count of a /proc/<pid>/stat line, from just after its parent's id (field 4) on.
long Threads_After_Parent(const char* p) {
  // Fields 5 to 19; the priority and the nice value may be negative.
  for (int field = 5; field < 20; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  return Parse_Long(p);
}

// Every process of the system with its parent; how many.
int Process_Table() {
  const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  int count = 0;
  alignas(8) char entries[8192];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (got <= 0) break;
    for (long off = 0; off < got;) {
      // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
      unsigned short reclen;
      std::memcpy(&reclen, entries + off + 16, sizeof reclen);
      const char* name = entries + off + 19;
      off += reclen;
      long pid = 0;
      const char* p = name;
      if (*p < '1' || *p > '9') continue;
      pid = Parse_Long(p);
      if (*p != 0 || count == Max_Processes) continue;
      char path[64], stat[512];
      Proc_Path(path, pid, "stat");
      if (Read_Small(path, stat, sizeof stat) <= 0) continue;
      // "pid (name) state ppid ...": the name may hold blanks and parentheses.
      const char* close = nullptr;
      for (const char* s = stat; *s; ++s)
        if (*s == ')') close = s;
      if (!close || close[1] != ' ' || close[2] == 0) continue;
      const char state = close[2];
      const char* q = close + 3;
      proc_pid[count] = static_cast<pid_t>(pid);
      proc_parent[count] = static_cast<pid_t>(Parse_Long(q));
      // A process whose first thread has ended shows as a zombie while its other threads run
      // on, holding what it has open (a Windows service its server left): it is not ended.
      proc_zombie[count] = (state == 'Z' || state == 'X') && Threads_After_Parent(q) <= 1;
      // The name the kernel gives it: "wineserver", "wineserver64", ...
      const char* open = std::strchr(stat, '(');
      proc_wineserver[count] = open && std::strncmp(open + 1, "wineserver", 10) == 0;
      proc_ours[count] = false;
      ++count;
    }
  }
  ::close(dir);
  return count;
}

// Marks the processes below `self`; how many of them still run.
int Mark_Descendants(int count, pid_t self) {
  // Most processes are not the run's: each pass looks for parents among the few that are.
  static pid_t ours[Max_Processes];
  int n_ours = 0;
  for (bool grew = true; grew;) {
    grew = false;
    for (int i = 0; i < count; ++i) {
      if (proc_ours[i]) continue;
      bool below = proc_parent[i] == self;
      for (int j = 0; !below && j < n_ours; ++j) below = ours[j] == proc_parent[i];
      if (!below) continue;
      proc_ours[i] = grew = true;
      ours[n_ours++] = proc_pid[i];
    }
  }
  int running = 0;
  for (int i = 0; i < count; ++i) running += proc_ours[i] && !proc_zombie[i];
  return running;
}

// Whether the process is one of the services wine starts for a wineserver's session
// (C:\windows\system32\services.exe and the like): they serve that server, not the tool
// whose start brought them up, and end with it. Its Windows path may stand after the
// loader's (wine64-preloader /usr/lib/wine/wine64 C:\windows\...): every argument counts.
bool Session_Service(pid_t pid) {
  static const char* const names[] = {"services", "winedevice", "plugplay", "svchost", "rpcss", "explorer"};
  char path[64], cmd[512];
  Proc_Path(path, pid, "cmdline");
  const ssize_t n = Read_Small(path, cmd, sizeof cmd);
  if (n <= 0) return false;
  for (ssize_t i = 0; i < n; ++i)
    if (cmd[i] >= 'A' && cmd[i] <= 'Z') cmd[i] = static_cast<char>(cmd[i] - 'A' + 'a');
  for (const char* arg = cmd; arg < cmd + n; arg += std::strlen(arg) + 1) {
    const char* dir = std::strstr(arg, "\\windows\\system32\\");
    if (!dir) continue;
    const char* name = dir + std::strlen("\\windows\\system32\\");
    for (const char* nm : names) {
      const std::size_t len = std::strlen(nm);
      if (std::strncmp(name, nm, len) == 0 && std::strncmp(name + len, ".exe", 4) == 0) return true;
    }
  }
  return false;
}

// The field `field` (22: the start time) of a /proc/<pid>/stat line, counted from just after
// its parent's id (field 4).
unsigned long long Stat_Field_After_Parent(const char* p, int field) {
  for (int f = 5; f < field; ++f) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<unsigned long long>(*p++ - '0');
  return v;
}

// When the process started (clock ticks since boot); false when it cannot be read.
bool Start_Time(pid_t pid, unsigned long long& start) {
  char path[64], stat[512];
  Proc_Path(path, pid, "stat");
  if (Read_Small(path, stat, sizeof stat) <= 0) return false;
  const char* close = nullptr;
  for (const char* s = stat; *s; ++s)
    if (*s == ')') close = s;
  if (!close || close[1] != ' ' || close[2] == 0) return false;
  const char* q = close + 3;
  Parse_Long(q);  // the parent
  start = Stat_Field_After_Parent(q, 22);
  return true;
}

// The folder of the Wine prefix that an environment names (WINEPREFIX, else HOME/.wine), as
// its device and inode; false when it names none that exists.
bool Prefix_Folder(const char* wineprefix, const char* home, dev_t& dev, ino_t& ino) {
  char path[4096];
  const char* tail = "";
  const char* head = wineprefix;
  if (!head || !*head) {
    if (!home || !*home) return false;
    head = home;
    tail = "/.wine";
  }
  const std::size_t a = std::strlen(head), b = std::strlen(tail);
  if (a + b + 1 > sizeof path) return false;
  std::memcpy(path, head, a);
  std::memcpy(path + a, tail, b + 1);
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

// Whether the process, of this user, runs in the Wine prefix folder `dev`/`ino`, as its
// environment says. An environment too long to be read whole is not told.
bool In_Prefix(pid_t pid, dev_t dev, ino_t ino) {
  char path[64];
  Proc_Path(path, pid, "");
  struct stat st {};
  if (::stat(path, &st) != 0 || st.st_uid != ::getuid()) return false;
  static char env[1 << 17];
  Proc_Path(path, pid, "environ");
  const ssize_t n = Read_Small(path, env, sizeof env);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof env - 1) return false;
  const char *wineprefix = nullptr, *home = nullptr;
  for (const char* e = env; e < env + n; e += std::strlen(e) + 1) {
    if (std::strncmp(e, "WINEPREFIX=", 11) == 0) wineprefix = e + 11;
    if (std::strncmp(e, "HOME=", 5) == 0) home = e + 5;
  }
  dev_t d{};
  ino_t i{};
  return Prefix_Folder(wineprefix, home, d, i) && d == dev && i == ino;
}

// What is left, outside this tree, of the session of `server`, a wineserver of this run.
struct Session_Outside {
  bool services = false;  // services of its session, sent SIGKILL, still running
  bool clients = false;   // other programs it may serve (or it cannot be told)
};

// The processes of the session of `server` outside this tree: those of its prefix (the
// guard's own, which the server shares) that started after it, a prefix having one server at
// a time. The services among them, which the first program it served brought up under a guard
// of its own that left them running as it ended, are sent SIGKILL: the server would give them
// half a second once asked to end.
Session_Outside Session_Outside_Of(int count, pid_t server) {
  Session_Outside left;
  dev_t dev{};
  ino_t ino{};
  unsigned long long server_start = 0;
  if (!Prefix_Folder(std::getenv("WINEPREFIX"), std::getenv("HOME"), dev, ino) || !Start_Time(server, server_start)) {
    left.clients = true;
    return left;
  }
  const pid_t self = ::getpid();
  for (int i = 0; i < count; ++i) {
    if (proc_ours[i] || proc_zombie[i] || proc_wineserver[i] || proc_pid[i] == self) continue;
    unsigned long long start = 0;
    if (!Start_Time(proc_pid[i], start) || start < server_start || !In_Prefix(proc_pid[i], dev, ino)) continue;
    if (Session_Service(proc_pid[i])) {
      ::kill(proc_pid[i], SIGKILL);
      left.services = true;
    } else {
      left.clients = true;
    }
  }
  return left;
}

// Reaps every child that has ended; records the tool's status when it is one of them.
void Reap(pid_t tool, bool& tool_ended, int& tool_status) {
  for (;;) {
    int status = 0;
    const pid_t w = ::waitpid(-1, &status, WNOHANG);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    if (w == tool) {
      tool_ended = true;
      tool_status = status;
    }
  }
}

// Waits `ms` at most for one of `signals`; a stop signal sets `stop`.
void Wait_Child_Signal(const sigset_t& signals, long ms, bool& stop) {
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  const int sig = ::sigtimedwait(&signals, nullptr, &t);
  if (sig > 0 && sig != SIGCHLD) stop = true;
}

// Ends every process below the guard: first all but the wineservers, at once and again
// until none is left (a child killed leaves its own children to the guard); then a
// wineserver the run started, once the services of its session that left the tree have
// ended too (Session_Outside_Of). Serving nothing else, it gets SIGTERM: it writes the
// registry and exits at once. Else it is asked to end as `wineserver -k` asks it (SIGINT: it
// writes the registry and ends every process it serves, but gives its services half a second
// first; after SIGTERM those would hang on). Either way it is killed if it has not ended
// within its grace. When the run started no wineserver, the services wine brought up for the
// one that serves it are that server's, and stay.
void Sweep(pid_t self, const sigset_t& signals, pid_t tool, bool& tool_ended, int& tool_status) {
  long asked_at = -1;
  const long started = Now_Ms();
  for (;;) {
    Reap(tool, tool_ended, tool_status);
    if (Now_Ms() - started > Sweep_Limit_Ms) return;
    const int count = Process_Table();
    Mark_Descendants(count, self);
    bool own_server = false;
    for (int i = 0; i < count; ++i) own_server = own_server || (proc_ours[i] && proc_wineserver[i]);
    bool others = false, servers = false;
    for (int i = 0; i < count; ++i) {
      if (!proc_ours[i] || proc_zombie[i]) continue;
      if (proc_wineserver[i]) {
        servers = true;
      } else if (own_server || !Session_Service(proc_pid[i])) {
        others = true;
        ::kill(proc_pid[i], SIGKILL);
      }
    }
    if (!others && !servers) {
      // A killed process becomes a zombie only once its children are the guard's: none is
      // left unseen. Those that ended are reaped; the services left are not waited for.
      Reap(tool, tool_ended, tool_status);
      return;
    }
    // Before the run's own server is asked to end, the services of its session that left
    // this tree end. Then, serving nothing else, it is asked to end at once.
    bool serves_others = true;
    if (!others && own_server && asked_at < 0) {
      serves_others = false;
      for (int i = 0; i < count; ++i) {
        if (!proc_ours[i] || proc_zombie[i] || !proc_wineserver[i]) continue;
        const Session_Outside left = Session_Outside_Of(count, proc_pid[i]);
        serves_others = serves_others || left.clients || left.services;
        others = others || (left.services && Now_Ms() - started < Services_Limit_Ms);
      }
    }
    if (!others) {
      const long now = Now_Ms();
      const bool ask = asked_at < 0;
      if (ask) asked_at = now;
      for (int i = 0; i < count; ++i) {
        if (!proc_ours[i] || proc_zombie[i] || !proc_wineserver[i]) continue;
        if (ask)
          ::kill(proc_pid[i], serves_others ? SIGINT : SIGTERM);
        else if (now - asked_at >= Wineserver_Grace_Ms)
          ::kill(proc_pid[i], SIGKILL);
      }
    }
    bool stop = false;
    Wait_Child_Signal(signals, 10, stop);
  }
}

// Every signal to its default action, the two the C library keeps for itself (and has its
// process start leave ignored) included: through the system call, which does not refuse them.
void Signals_Default() {
  struct Kernel_Sigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  };
  for (int sig = 1; sig <= 64; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    const Kernel_Sigaction dfl{SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.mask);
  }
}

// Starts the tool in a process group of its own; its process id, or -1 with the errno of the
// failure in `start_error`.
pid_t Tool_Start(const char* path, char* const argv[], const char* cwd, int& start_error) {
  // The tool says through this pipe why it could not start; its exec closes it otherwise.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    start_error = errno;
    return -1;
  }
  const pid_t tool = ::fork();
  if (tool == 0) {
    ::close(fds[0]);
    // What the guard set for itself stays with it: the tool gets the defaults.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    Signals_Default();
    // A group of its own: a stop reaches every process of it at once.
    ::setpgid(0, 0);
    int e = 0;
    if (cwd && ::chdir(cwd) != 0) {
      e = errno;
    } else {
      ::execv(path, argv);
      e = errno;
    }
    Write_All(fds[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(fds[1]);
  start_error = 0;
  if (tool < 0) {
    start_error = errno;
  } else if (Read_All(fds[0], &start_error, sizeof start_error)) {
    while (::waitpid(tool, nullptr, 0) < 0 && errno == EINTR) {
    }
  } else {
    start_error = 0;  // the exec closed the pipe: the tool runs
  }
  ::close(fds[0]);
  return start_error == 0 ? tool : -1;
}

int Guard_Main(pid_t parent, bool hold, const char* cwd, const char* path, char* const argv[]) {
  const int report = Guard_Report_Fd;
  ::fcntl(report, F_SETFD, FD_CLOEXEC);  // the tool inherits nothing of the guard's
  const pid_t self = ::getpid();
  // The guard's signals come through sigtimedwait only.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&signals, s);
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ign, nullptr);  // a program gone: the guard still ends the run
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  // The thread that waits for the run ends: so does the run. What a guard holds outlives the
  // thread that started it: it ends with the program, once the program's end of the report
  // pipe has closed.
  if (!hold) ::prctl(PR_SET_PDEATHSIG, SIGHUP, 0, 0, 0);
  bool stop = ::getppid() != parent;

  Guard_Started started{0, -1};
  started.tool = Tool_Start(path, argv, cwd, started.error);
  Write_All(report, &started, sizeof started);
  if (started.error != 0) return 127;
  const pid_t tool = started.tool;

  bool tool_ended = false;
  int tool_status = 0;
  auto wait_signal = [&] {
    siginfo_t info{};
    const int sig = ::sigwaitinfo(&signals, &info);
    if (sig > 0 && sig != SIGCHLD) stop = true;
    Reap(tool, tool_ended, tool_status);
  };
  while (!tool_ended) {
    if (stop) {
      ::kill(-tool, SIGKILL);
      ::kill(tool, SIGKILL);
    }
    wait_signal();
  }
  // A tool that started something to serve others (a wineserver) and said so by its success:
  // what it left runs until the guard is stopped.
  bool reported = false;
  if (hold && !stop && WIFEXITED(tool_status) && WEXITSTATUS(tool_status) == 0) {
    Write_All(report, &tool_status, sizeof tool_status);
    reported = true;
    while (!stop) {
      Wait_Child_Signal(signals, Program_Check_Ms, stop);
      Reap(tool, tool_ended, tool_status);
      pollfd program{report, 0, 0};
      if (::poll(&program, 1, 0) > 0 && (program.revents & (POLLERR | POLLHUP))) stop = true;
    }
  }
  Sweep(self, signals, tool, tool_ended, tool_status);
  if (!reported) Write_All(report, &tool_status, sizeof tool_status);
  return 0;
}

}  // namespace
}  // namespace vx

// Built with the address or thread sanitizer (a test build), the guard would set its core
// size to 0 as it starts, and its tool would inherit that.
extern "C" const char* __asan_default_options() { return "disable_coredump=0"; }
extern "C" const char* __tsan_default_options() { return "disable_coredump=0"; }

int main(int argc, char** argv) {
  // <program's pid> <hold> <folder> <tool path> <tool argv...>
  if (argc < 6) return 127;
  const pid_t parent = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
  const bool hold = std::strcmp(argv[2], "1") == 0;
  const char* cwd = argv[3][0] != 0 ? argv[3] : nullptr;
  return vx::Guard_Main(parent, hold, cwd, argv[4], argv + 5);
}
