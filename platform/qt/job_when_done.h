#pragma once
// A job's end handed back to the thread of the object that waits for it, with no wait.
#include <QObject>
#include <functional>

#include "platform/job_runner.h"

namespace vx {

// Calls `done` on `receiver`'s thread once `job` has ended; never when `receiver` is gone by
// then.
void Job_When_Done(QObject* receiver, Job& job, std::function<void()> done);

}  // namespace vx
