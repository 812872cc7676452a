#pragma once
// A tool run under a guard of its own, so that nothing the tool starts outlives its run: the
// guard is a small program of its own (vexmoria-guard, beside the program), started with
// nothing of the program's (no open file but the standard streams, default signal handling;
// the tool gets the same), that adopts every orphan of the tool's tree (a child
// sub-reaper), waits for the tool, and once the tool has ended (by itself, killed from outside,
// or through Guard_Stop) ends every process still in that tree: the tool's own group, children
// that made a session of their own, daemons that forked twice, the Windows children of a tool
// under wine and a wineserver the run started (last, so that it writes the prefix's
// registry), with the services of that server's session, which may have left the tree (those
// of its prefix started after it). Only then does it end itself. A process the run did not start (a user's
// wineserver serving the same prefix, the program's other children) is never in that tree.
// The program itself adopts nothing: other threads may start programs of their own, and their
// children stay theirs.
#include <sys/types.h>

#include <string>

namespace vx {

class Guarded_Run {
 public:
  Guarded_Run() = default;
  ~Guarded_Run();
  Guarded_Run(const Guarded_Run&) = delete;
  Guarded_Run& operator=(const Guarded_Run&) = delete;

  // Starts `path` (no search) with `argv` and `envp`, in `cwd` when not null, in a process
  // group of its own, under its guard. 0 when it started, else the errno of the failure
  // (ENOENT too when the guard is missing). With `hold`, a tool that exits 0 leaves what it
  // started running (a server) until Guard_Stop; Tool_Ended then says so.
  int Start(const char* path, char* const argv[], char* const envp[], const char* cwd, bool hold = false);
  // The guard's process id: the caller waits for it (waitpid) and stops the run through it.
  pid_t Guard() const { return guard_; }
  // The tool's wait status, given the guard's as waitpid gave it once the guard had ended.
  int Tool_Status(int guard_status);
  // Blocks until the tool has ended (with `hold`, before the guard does); its wait status.
  // False when the guard ended without saying (killed).
  bool Tool_Ended(int& status);

 private:
  bool Read_Status();

  pid_t guard_ = -1;
  int fd_ = -1;  // the guard's reports
  bool status_read_ = false;
  int status_ = 0;
};

// The guard program beside the running program's executable; empty when it is not there.
std::string Guard_Program();

// Ends the run of `guard`: the tool and everything it started. The guard ends once they have.
void Guard_Stop(pid_t guard);

}  // namespace vx
