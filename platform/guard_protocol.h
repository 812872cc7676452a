#pragma once
// What the program and its guard (vexmoria-guard, platform/guard_main.cpp) say to each other.
// The guard is started as
//   vexmoria-guard <program's pid> <hold: 0 or 1> <folder, or ""> <tool path> <tool argv...>
// with the tool's environment and only the standard streams and its report pipe open, on
// Guard_Report_Fd. It reports there a Guard_Started once it has tried to start the tool, then
// the tool's wait status (an int) once the tool has ended: after the sweep of the tool's tree,
// or at once when it holds that tree (hold 1: what the tool left runs on until the guard is
// asked to stop).
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace vx {

constexpr int Guard_Report_Fd = 3;

// The file name of the guard, beside the program.
constexpr const char* Guard_Program_Name = "vexmoria-guard";

struct Guard_Started {
  int error;  // 0: the tool started; else the errno of the failure
  pid_t tool;
};

// Reads exactly `size` bytes of a report; false when the pipe ends first. Both ends use it.
inline bool Read_All(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace vx
