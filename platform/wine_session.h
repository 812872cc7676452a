#pragma once
// One wineserver for a whole generation. Started without one, every tool under wine would
// bring up a server and the services of its session, and its guard end them after it: most
// of a generation's time. A Wine_Session that finds no server running for the prefix starts
// one (`wineserver -p`) under a guard of its own that holds it; every tool of the generation
// then uses it, and the services its first tool brings up stay for the next ones. When the
// Wine_Session ends, its guard ends those services at once (they left its tree with the
// first tool's guard, and the server would give them half a second), then the server, which
// writes the prefix's registry as it ends (and, when it still serves another program, ends
// that too, as `wineserver -k` does); then whatever is left of its tree. A server already
// running (the user's) is never touched, nor are the services of its session. Made and ended
// on the generation's thread; both waits run as jobs (Job_Run_Wait), which a Stop cuts short.
#include <memory>
#include <string>
#include <vector>

namespace vx {

class Guarded_Run;

class Wine_Session {
 public:
  // Starts the server when one of `programs` (paths) runs under wine and none runs yet.
  explicit Wine_Session(const std::vector<std::string>& programs);
  ~Wine_Session();
  Wine_Session(const Wine_Session&) = delete;
  Wine_Session& operator=(const Wine_Session&) = delete;

  // Whether this session started the server it holds.
  bool Holds_Server() const { return held_ != nullptr; }

 private:
  std::unique_ptr<Guarded_Run> held_;
};

}  // namespace vx
