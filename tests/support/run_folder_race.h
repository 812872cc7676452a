#pragma once
// Many runs of a program starting at one moment: each makes its run folder while the others
// sweep the parent folder for the leftovers of ended runs. Header only, so that the viewer's
// tests (which link nothing of Vexmoria) use it with their own run folder.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vx::test {

struct Run_Race_Result {
  int Runs = 0;       // runs that kept their folder to the end
  int None = 0;       // runs that got no folder
  int Lost = 0;       // runs whose folder was removed while they ran
  int Broken = 0;     // processes that ended without reporting
};

// Starts `processes` processes that wait at a common start line and then, `runs_each` times
// over, make a Folder(parent, prefix), put a file in it, sweep the parent with
// sweep(parent, prefix) as a later start would, and look whether their file is still there.
template <typename Folder, typename Sweep>
Run_Race_Result Run_Folders_Race(const std::string& parent, const std::string& prefix, int processes, int runs_each,
                                 Sweep sweep) {
  Run_Race_Result total;
  int start[2], results[2];
  if (::pipe(start) != 0 || ::pipe(results) != 0) {
    total.Broken = processes;
    return total;
  }
  std::vector<pid_t> pids;
  for (int i = 0; i < processes; ++i) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::close(start[1]);
      ::close(results[0]);
      char c = 0;
      // Everyone leaves at once, when the start pipe's last writer closes it.
      if (::read(start[0], &c, 1) != 0) ::_exit(10);
      Run_Race_Result mine;
      for (int k = 0; k < runs_each; ++k) {
        Folder run(parent, prefix);
        if (run.Path().empty()) {
          ++mine.None;
          continue;
        }
        const std::string file = run.Path() + "/$$$_0_0.bmp";
        const bool written = static_cast<bool>(std::ofstream(file) << "tile");
        sweep(parent, prefix);
        std::error_code ec;
        if (written && std::filesystem::exists(file, ec))
          ++mine.Runs;
        else
          ++mine.Lost;
      }
      // One write of a few bytes: never mixed with another process's.
      ::_exit(::write(results[1], &mine, sizeof mine) == sizeof mine ? 0 : 11);
    }
    pids.push_back(pid);
  }
  ::close(start[0]);
  ::close(results[1]);
  ::close(start[1]);
  int reported = 0;
  Run_Race_Result r;
  // Ends when every process has reported or ended (its end of the pipe closes).
  while (::read(results[0], &r, sizeof r) == sizeof r) {
    total.Runs += r.Runs, total.None += r.None, total.Lost += r.Lost;
    ++reported;
  }
  ::close(results[0]);
  for (pid_t pid : pids) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++total.Broken;
  }
  total.Broken += processes - static_cast<int>(pids.size());
  if (reported < processes && total.Broken == 0) total.Broken = processes - reported;
  return total;
}

}  // namespace vx::test
