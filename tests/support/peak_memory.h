#pragma once
// How much memory a piece of code made resident at its peak. It runs in a child process:
// a new process starts its high-water mark at its size at fork, so getrusage there tells the
// peak of that code alone, with no rights the test may lack. Checks inside the code still
// count: a failure in the child fails the test.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace vx::test {

// The resident size now, in bytes (0 when /proc cannot tell).
inline long long Resident_Bytes() {
  std::ifstream in("/proc/self/statm");
  long long pages_total = 0, pages_resident = 0;
  in >> pages_total >> pages_resident;
  return pages_resident * ::sysconf(_SC_PAGESIZE);
}

// Peak growth of the resident size while `run` runs. Whatever stops the measure fails the
// test and gives a growth no bound accepts.
template <typename F>
long long Peak_Growth(F run) {
  constexpr long long Unmeasured = 1ll << 62;
  struct Report {
    long long growth;
    bool failed;
  };
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe to measure the peak";
    return Unmeasured;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "no child process to measure the peak";
    ::close(fds[0]);
    ::close(fds[1]);
    return Unmeasured;
  }
  if (child == 0) {
    ::close(fds[0]);
    const long long before = Resident_Bytes();
    run();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const Report r{usage.ru_maxrss * 1024ll - before, ::testing::Test::HasFailure()};
    const bool sent = before > 0 && usage.ru_maxrss > 0 && ::write(fds[1], &r, sizeof r) == sizeof r;
    std::fflush(nullptr);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Report r{Unmeasured, true};
  const bool got = ::read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  ::close(fds[0]);
  int status = 0;
  const bool waited = ::waitpid(child, &status, 0) == child;
  if (!got || !waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the measured child ended without a report";
    return Unmeasured;
  }
  if (r.failed) ADD_FAILURE() << "a check failed in the measured child (see its output above)";
  return r.growth;
}

}  // namespace vx::test
