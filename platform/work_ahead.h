#pragma once
// Work begun ahead of the step that will show it (an open's early read and early cut): a job
// of its own that reports to a relay nobody watches at first. The step takes it over where it
// would have begun the same work (Take: waits for it, its progress shown to the step and the
// step's stop its own), or it is stopped and waited for (Stop_And_Wait). The work looks at
// the owner it is given as often as it reports: its Stop_Asked says every stop (the relay's
// own, the watcher's, that of a step set with Stop_With).
#include <functional>
#include <string>

#include "platform/job_runner.h"
#include "platform/progress_relay.h"

namespace vx {

class Work_Ahead {
 public:
  using Work = std::function<void(Progress_Owner&)>;

  // Starts `work` at once, on a job of its own.
  Work_Ahead(std::string title, Work work);
  // Stops the work if it still runs and waits for it.
  ~Work_Ahead();
  Work_Ahead(const Work_Ahead&) = delete;
  Work_Ahead& operator=(const Work_Ahead&) = delete;

  bool Done() const { return job_.Done(); }
  // On the thread of the step that takes it over: waits for the work, its kept progress and
  // each new text given to `shown`, whose stop stops it. `shown` is left once it has ended.
  void Take(Progress_Owner& shown);
  // While set: a stop that `step` asks stops the work too. Unset before `step` goes.
  void Stop_With(Progress_Owner* step) { relay_.Stop_With(step); }
  // Stops the work and waits for it: through Job_Wait (the window's thread keeps answering)
  // when `through_job_wait`, else blocking (a step's own thread, an exception's way out).
  void Stop_And_Wait(bool through_job_wait);

 private:
  Progress_Relay relay_;
  Job job_;  // last: its work uses the relay
};

}  // namespace vx
