#pragma once
// Second and third programs writing one file, for the tests of racing saves: each writer
// prints one line "tag seq ok|failed" per save it made.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vx::test {

struct Racer {
  pid_t pid = -1;
  std::string log;  // where its output goes
};

// Starts `argv` (the program first) with its output in `log`.
inline Racer Start_Racer(const std::vector<std::string>& argv, const std::string& log)
{
  Racer r;
  r.log = log;
  r.pid = ::fork();
  if (r.pid == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(3);
    ::dup2(fd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(4);
  }
  return r;
}

inline bool Racer_Finished(const Racer& r)
{
  int status = 0;
  return ::waitpid(r.pid, &status, 0) == r.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Calls `look` over and over until both writers have ended, as a third program reading.
inline void While_Racing(const Racer& a, const Racer& b, const std::function<void()>& look)
{
  bool a_running = true, b_running = true;
  while (a_running || b_running) {
    int status;
    if (a_running && ::waitpid(a.pid, &status, WNOHANG) == a.pid) a_running = false;
    if (b_running && ::waitpid(b.pid, &status, WNOHANG) == b.pid) b_running = false;
    look();
  }
}

// "tag seq" of every save its writer reported as done, and the number of saves reported.
inline std::set<std::string> Saves_Reported_Done(const Racer& r, int& reported)
{
  std::ifstream in(r.log);
  std::set<std::string> done;
  std::string tag, seq, result;
  reported = 0;
  while (in >> tag >> seq >> result) {
    ++reported;
    if (result == "ok") done.insert(tag + " " + seq);
  }
  return done;
}

// Whether some process (or thread) waits for a lock on `folder` or a file in it: a writer
// held back by another's lock.
inline bool Lock_Awaited_In(const std::string& folder)
{
  std::set<std::string> ids;
  auto add = [&ids](const std::filesystem::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return;
    std::ostringstream id;  // as /proc/locks writes it: major:minor:inode
    id << std::hex << std::setfill('0') << std::setw(2) << major(st.st_dev) << ':' << std::setw(2)
       << minor(st.st_dev) << ':' << std::dec << st.st_ino;
    ids.insert(id.str());
  };
  add(folder);
  for (const auto& e : std::filesystem::directory_iterator(folder)) add(e.path());
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") == std::string::npos) continue;
    std::istringstream words(line);
    std::string w;
    while (words >> w)
      if (ids.count(w)) return true;
  }
  return false;
}

}  // namespace vx::test
