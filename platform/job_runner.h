#pragma once
// One wait on the outside (a tool run, the simulator link's connect, a big file) on a thread
// of its own, so that the window's thread never blocks on it. A job has a title, a progress
// text and the time it has run, and can be stopped: the work names how its wait is cut short
// (kill a process group, cancel a link's waits). The caller either waits for the job through
// Job_Wait (the program's waiter keeps the window painting and answering meanwhile) or is
// told when it ends (On_Done), and reads the work's result once Done().
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vx {

class Job {
 public:
  using Work = std::function<void(Job&)>;
  using Clock = std::chrono::steady_clock;

  // Starts `work` on its own thread at once.
  Job(std::string title, Work work);
  // Stops the work if it still runs, and waits for its thread.
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // For the work (its own thread).
  bool Stop_Requested() const;
  // `stop` is called once, on the thread that asks for the stop, when a stop is asked while
  // it is set; at once (on the work's thread) when a stop was already asked. The work sets it
  // around the wait it can cut short and clears it (nullptr) before that wait's state goes.
  void Set_Stopper(std::function<void()> stop);
  void Set_Progress(const std::string& text);

  // For the owner (any thread).
  void Stop();
  bool Done() const;
  // True when the job ended within `timeout`.
  bool Wait_For(std::chrono::milliseconds timeout);
  void Wait();
  const std::string& Title() const { return title_; }
  std::string Progress() const;
  // The time the work has run; it stops counting when the work ends.
  Clock::duration Elapsed() const;
  // `done` is called once when the work ends: on the job's thread, or at once on the calling
  // thread when it already ended. Adapters pass it on to their own thread.
  void On_Done(std::function<void()> done);

 private:
  void Run(Work work);

  const std::string title_;
  const Clock::time_point start_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool stop_requested_ = false;
  Clock::time_point end_;
  std::string progress_;
  std::function<void()> stopper_;
  std::function<void()> on_done_;
  std::thread thread_;  // last: it starts once every other member is ready
};

// How a thread waits for a job through Job_Wait. Without a window it simply blocks; the
// program installs one that lets its window paint and answer (platform/qt/job_wait.h).
class Job_Waiter {
 public:
  virtual ~Job_Waiter() = default;
  // Returns once job.Done().
  virtual void Wait(Job& job) = 0;
};

// Installs `waiter` (not owned); nullptr restores the blocking one. Returns the previous one.
Job_Waiter* Set_Job_Waiter(Job_Waiter* waiter);

// Waits for `job` through the installed waiter. While it waits, Job_Waited() names it.
void Job_Wait(Job& job);

// The job the innermost Job_Wait waits for, or nullptr: what an operation's frame shows and
// what its Stop stops. Only the thread that waits may use it.
Job* Job_Waited();

// Runs `work` as a job and waits for it through Job_Wait.
void Job_Run_Wait(const std::string& title, const Job::Work& work);

}  // namespace vx
