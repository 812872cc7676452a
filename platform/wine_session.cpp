#include "platform/wine_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/job_runner.h"
#include "platform/process.h"
#include "platform/process_guard.h"

extern char** environ;

namespace vx {

namespace {

std::string Wineserver_On_Path() {
  const char* env = std::getenv("PATH");
  std::istringstream dirs(env ? env : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = dir + "/wineserver";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

void Reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Wine_Session::Wine_Session(const std::vector<std::string>& programs) {
  if (std::none_of(programs.begin(), programs.end(), [](const std::string& p) { return Runs_Under_Wine(p); })) return;
  std::string server = Wineserver_On_Path();
  if (server.empty()) return;
  auto run = std::make_unique<Guarded_Run>();
  bool ours = false;
  Job_Run_Wait("wineserver", [&](Job& job) {
    if (job.Stop_Requested()) return;
    // Persistent: it stays between the tools, until it is asked to end. It returns once it
    // serves the prefix, or at once with 2 when a server already does.
    char* argv[] = {server.data(), const_cast<char*>("-p"), nullptr};
    if (run->Start(server.c_str(), argv, environ, nullptr, true) != 0) return;
    const pid_t guard = run->Guard();
    job.Set_Stopper([guard] { Guard_Stop(guard); });
    int status = 0;
    const bool ended = run->Tool_Ended(status);
    job.Set_Stopper(nullptr);
    ours = ended && !job.Stop_Requested() && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Not ours (a server of the user's, a failure, a stop): its guard has ended, or ends now.
    if (!ours) {
      Guard_Stop(guard);
      Reap(guard);
    }
  });
  if (ours) held_ = std::move(run);
}

Wine_Session::~Wine_Session() {
  if (!held_) return;
  const pid_t guard = held_->Guard();
  Job_Run_Wait("wineserver", [guard](Job&) {
    Guard_Stop(guard);
    Reap(guard);
  });
}

}  // namespace vx
