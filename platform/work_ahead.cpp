/*
 * Runs a Work_Ahead's work on its own Job, reporting through the relay; Take lends the relay to a
 * watcher for the wait, and each stop raises the relay's stop before the job's.
 */
#include "platform/work_ahead.h"

#include <utility>

namespace vx {

Work_Ahead::Work_Ahead(std::string title, Work work)
    : job_(std::move(title), [this, w = std::move(work)](Job&) { w(relay_); }) {}

Work_Ahead::~Work_Ahead() {
  relay_.Stop();
  // The job's destructor waits for its thread.
}

void Work_Ahead::Take(Progress_Owner& shown) {
  relay_.Watch(&shown);
  job_.Wait();
  relay_.Watch(nullptr);
}

void Work_Ahead::Stop_And_Wait(bool through_job_wait) {
  relay_.Stop();
  job_.Stop();
  if (through_job_wait)
    Job_Wait(job_);
  else
    job_.Wait();
}

}  // namespace vx
