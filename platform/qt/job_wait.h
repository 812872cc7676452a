#pragma once
// The window's side of the job runner: a wait that keeps the program painting and answering,
// and the end of a job handed back to the window's thread.
#include <QObject>
#include <functional>

#include "platform/job_runner.h"
#include "platform/qt/job_when_done.h"

class QWidget;

namespace vx {

// Waits in a nested event loop: paint events and timers run, the operation's frame
// (Set_Operation_Frame) gets its input, so that its Stop works, and input anywhere else is
// dropped (Operation_Input_Guard): the job goes on whatever the window is given.
class Qt_Job_Waiter final : public Job_Waiter {
 public:
  void Wait(Job& job) override;
};

// What shows the waited job: called when a wait starts, about five times a second while it
// lasts (the time it has run), and with nullptr when it ends. Returns the previous one.
using Job_View = std::function<void(const Job*)>;
Job_View Set_Job_View(Job_View view);

// On the window's thread, between two pieces of its own work: the events pending now (its
// paints and timers due, the operation's frame's input) are served through a job's wait, which
// ends once the window's loop has come round to it. Elsewhere it returns at once.
void Job_Wait_Pending_Events();


// How often the view is told the time while a wait lasts.
inline constexpr int Job_View_Interval_Ms = 200;

}  // namespace vx
