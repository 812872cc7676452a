// Stand-in tool for the tests of what a tool inherits: run as
//   vx_inherit_recorder <report> <lock file>
// it says "<report>.ready" once it runs and waits (a minute at most) for "<report>.go"; then it
// writes to <report>, a line each: "ignored <hex>" and "blocked <hex>" (its signal sets),
// "core <soft> <hard>" (its core size limit, -1 for none), "fds <n>..." (its open files),
// "guard_fds <n>..." (its parent's, the guard's) and "lock <errno>" (0 when it could lock
// the lock file, which the test has closed meanwhile).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Status_Field(const std::string& name) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  return "?";
}

std::string Fds(const std::string& dir_path) {
  std::string list;
  DIR* dir = ::opendir(dir_path.c_str());
  if (!dir) return "?";
  const int own = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (dir_path == "/proc/self/fd" && std::stoi(e->d_name) == own) continue;
    list += std::string(" ") + e->d_name;
  }
  ::closedir(dir);
  return list;
}

long Limit(rlim_t v) { return v == RLIM_INFINITY ? -1 : static_cast<long>(v); }

}  // namespace

// Built with the address or thread sanitizer, it would set its own core size to 0 before it looks.
extern "C" const char* __asan_default_options() { return "disable_coredump=0"; }
extern "C" const char* __tsan_default_options() { return "disable_coredump=0"; }

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string report = argv[1];
  std::ofstream(report + ".ready") << ::getpid() << "\n";
  for (int i = 0; i < 12000 && ::access((report + ".go").c_str(), F_OK) != 0; ++i) ::usleep(5000);
  std::ostringstream out;
  out << "ignored " << Status_Field("SigIgn") << "\n";
  out << "blocked " << Status_Field("SigBlk") << "\n";
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  out << "core " << Limit(core.rlim_cur) << " " << Limit(core.rlim_max) << "\n";
  out << "fds" << Fds("/proc/self/fd") << "\n";
  out << "guard_fds" << Fds("/proc/" + std::to_string(::getppid()) + "/fd") << "\n";
  const int fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
  out << "lock " << (fd < 0 ? errno : ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno) << "\n";
  std::ofstream(report + ".tmp") << out.str();
  return std::rename((report + ".tmp").c_str(), report.c_str()) == 0 ? 0 : 1;
}
