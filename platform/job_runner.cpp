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
  std::function<void()> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    end_ = Clock::now();
    stopper_ = nullptr;
    done = std::move(on_done_);
    on_done_ = nullptr;
  }
  ended_.notify_all();
  if (done) done();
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
}

void Job::Set_Progress(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_ = text;
}

void Job::Stop() {
  std::function<void()> stop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_ || stop_requested_) return;
    stop_requested_ = true;
    stop = std::move(stopper_);
    stopper_ = nullptr;
  }
  if (stop) stop();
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

std::string Job::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

Job::Clock::duration Job::Elapsed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (done_ ? end_ : Clock::now()) - start_;
}

void Job::On_Done(std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_) {
      on_done_ = std::move(done);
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
