#pragma once
// What /proc/<pid>/stat says of a process: its state letter and its number of threads. A
// process whose first thread has ended shows as a zombie while its other threads run on,
// holding what it has open: it counts as running.
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vx::test {

struct Proc_Stat {
  char State = '?';  // '?' when there is no such process
  long Threads = 0;
};

inline Proc_Stat Proc_Stat_Of(pid_t pid) {
  Proc_Stat s;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return s;
  // "pid (name) state ...": the name may hold blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return s;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 20 && fields >> field; ++i) {
    if (i == 3) s.State = field[0];
    if (i == 20) s.Threads = std::atol(field.c_str());
  }
  return s;
}

inline bool Proc_Runs(const Proc_Stat& s) {
  if (s.State == '?') return false;
  return (s.State != 'Z' && s.State != 'X') || s.Threads > 1;
}

}  // namespace vx::test
