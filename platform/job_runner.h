#pragma once
// One wait on the outside (a tool run, the simulator link's connect and polls, a project's
// read or save) on a thread of its own, so that the window's thread never blocks on it. A job
// has a title, the time it has run, and one feedback object for its work: the progress texts
// its frame shows and the stop it looks at. It can be stopped: the work names how its wait is
// cut short (kill a process group, cancel a link's waits). The caller either waits for the
// job through Job_Wait (the program's waiter keeps the window painting and answering
// meanwhile) or is told when it ends (On_Done), and reads the work's result once Done().
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/progress.h"

namespace vx {

// What a job's work has reported, for the window that shows it: the progress frame's three
// texts, and a number that grows with each change.
struct Job_Report {
  std::string title, percent, count;
  unsigned long serial = 0;
};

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
  // around the wait it can cut short and clears it (nullptr) before that wait's state goes:
  // once Set_Stopper returns, no stopper set before runs any more (a stop running it on
  // another thread has finished).
  void Set_Stopper(std::function<void()> stop);
  // The work's one feedback object: what it reports there is the job's report, and its
  // Stop_Asked() is the job's stop. Its frame and repaint belong to the window: they do
  // nothing.
  Progress_Owner& Feedback() { return feedback_; }

  // For the owner (any thread).
  void Stop();
  bool Done() const;
  // True when the job ended within `timeout`.
  bool Wait_For(std::chrono::milliseconds timeout);
  void Wait();
  const std::string& Title() const { return title_; }
  Job_Report Report() const;
  // The time the work has run; it stops counting when the work ends.
  Clock::duration Elapsed() const;
  // `done` is called once when the work ends: on the job's thread, or at once on the calling
  // thread when it already ended. Every `done` given is called, in the order given. Adapters
  // pass it on to their own thread.
  void On_Done(std::function<void()> done);

 private:
  class Job_Feedback final : public Progress_Owner {
   public:
    explicit Job_Feedback(Job& job) : job_(job) {}
    void Set_Frame_Visible(bool) override {}
    void Set_Title(const std::string& text) override { job_.Report_Text(&Job_Report::title, text); }
    void Set_Percent(const std::string& text) override { job_.Report_Text(&Job_Report::percent, text); }
    void Set_Count(const std::string& text) override { job_.Report_Text(&Job_Report::count, text); }
    void Repaint() override {}
    bool Stop_Asked() override { return job_.Stop_Requested(); }

   private:
    Job& job_;
  };

  void Run(Work work);
  void Report_Text(std::string Job_Report::*field, const std::string& text);

  const std::string title_;
  const Clock::time_point start_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::condition_variable stopper_idle_;
  bool done_ = false;
  bool stop_requested_ = false;
  bool stopper_running_ = false;  // a stop runs the stopper it took, outside the lock
  Clock::time_point end_;
  Job_Report report_;
  Job_Feedback feedback_{*this};
  std::function<void()> stopper_;
  std::vector<std::function<void()>> on_done_;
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
