#include "platform/job_runner.h"

#include <utility>
#include <vector>

namespace vx {

Job::Job(std::string title, Work work)
    : title_(std::move(title)), start_(Clock::now()), thread_([this, w = std::move(work)]() mutable { Run(std::move(w)); }) {}

Job::~Job() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void Job::Run(Work work) {
  work(*this);
  std::vector<std::function<void()>> done;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stopper_ = nullptr;
    // The work's state goes once it is done: a stopper still running may use it.
    stopper_idle_.wait(lock, [this] { return !stopper_running_; });
    done_ = true;
    end_ = Clock::now();
    done.swap(on_done_);
  }
  ended_.notify_all();
  for (const auto& d : done)
    if (d) d();
}

bool Job::Stop_Requested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_requested_;
}

void Job::Set_Stopper(std::function<void()> stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop && stop_requested_) {
    lock.unlock();
    stop();
    return;
  }
  stopper_ = std::move(stop);
  // A stop that took the previous stopper may be running it on its own thread.
  stopper_idle_.wait(lock, [this] { return !stopper_running_; });
}

void Job::Report_Text(std::string Job_Report::*field, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (report_.*field == text) return;
  report_.*field = text;
  ++report_.serial;
}

void Job::Stop() {
  std::function<void()> stop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_ || stop_requested_) return;
    stop_requested_ = true;
    stop = std::move(stopper_);
    stopper_ = nullptr;
    if (!stop) return;
    stopper_running_ = true;
  }
  // Outside the lock: the stopper may take its own locks, which the work holds while it
  // sets or clears its stopper.
  stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopper_running_ = false;
  }
  stopper_idle_.notify_all();
}

bool Job::Done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

bool Job::Wait_For(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, timeout, [this] { return done_; });
}

void Job::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return done_; });
}

Job_Report Job::Report() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return report_;
}

Job::Clock::duration Job::Elapsed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (done_ ? end_ : Clock::now()) - start_;
}

void Job::On_Done(std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_) {
      on_done_.push_back(std::move(done));
      return;
    }
  }
  if (done) done();
}

namespace {

class Blocking_Waiter final : public Job_Waiter {
 public:
  void Wait(Job& job) override { job.Wait(); }
};

Blocking_Waiter blocking_waiter;
Job_Waiter* installed_waiter = nullptr;
thread_local std::vector<Job*> waited;

}  // namespace

Job_Waiter* Set_Job_Waiter(Job_Waiter* waiter) {
  Job_Waiter* previous = installed_waiter;
  installed_waiter = waiter;
  return previous;
}

void Job_Wait(Job& job) {
  waited.push_back(&job);
  struct Pop {
    ~Pop() { waited.pop_back(); }
  } pop;
  (installed_waiter ? *installed_waiter : blocking_waiter).Wait(job);
  // A waiter that returned early (an exception in an event handler) must not leave a job
  // running that its owner is about to read.
  job.Wait();
}

Job* Job_Waited() { return waited.empty() ? nullptr : waited.back(); }

void Job_Run_Wait(const std::string& title, const Job::Work& work) {
  Job job(title, work);
  Job_Wait(job);
}

}  // namespace vx
