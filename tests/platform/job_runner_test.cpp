#include "platform/job_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vx {
namespace {

using namespace std::chrono_literals;

// A gate the work waits at until the test opens it, or until a stop opens it.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    { std::lock_guard<std::mutex> l(m); open = true; }
    cv.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [this] { return open; });
  }
};

TEST(Job, RunsOffTheCallersThreadAndHandsBackItsResult) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  int result = 0;
  Job_Run_Wait("sum", [&](Job&) {
    worker = std::this_thread::get_id();
    for (int i = 1; i <= 100; ++i) result += i;
  });
  EXPECT_NE(worker, caller);
  EXPECT_EQ(result, 5050);
}

TEST(Job, StopCallsTheStopperOnceAndTheWorkSeesIt) {
  Gate gate;
  std::atomic<int> stops{0};
  bool seen = false;
  Job job("wait", [&](Job& self) {
    self.Set_Stopper([&] {
      ++stops;
      gate.Open();
    });
    self.Set_Progress("waiting");
    gate.Pass();
    self.Set_Stopper(nullptr);
    seen = self.Stop_Requested();
  });
  while (job.Progress() != "waiting") std::this_thread::yield();
  EXPECT_FALSE(job.Done());
  EXPECT_FALSE(job.Wait_For(20ms));
  job.Stop();
  job.Stop();
  job.Wait();
  EXPECT_TRUE(seen);
  EXPECT_EQ(stops.load(), 1);
  EXPECT_EQ(job.Title(), "wait");
}

TEST(Job, AStopperSetAfterTheStopRunsAtOnce) {
  Gate asked;
  bool ran_at_once = false;
  Job job("late", [&](Job& self) {
    asked.Pass();
    bool called = false;
    self.Set_Stopper([&] { called = true; });
    ran_at_once = called;
  });
  job.Stop();
  asked.Open();
  job.Wait();
  EXPECT_TRUE(ran_at_once);
}

TEST(Job, ElapsedStopsCountingAtTheEnd) {
  Gate gate;
  Job job("timed", [&](Job&) { gate.Pass(); });
  const auto running = job.Elapsed();
  std::this_thread::sleep_for(5ms);
  EXPECT_GT(job.Elapsed(), running);
  gate.Open();
  job.Wait();
  const auto end = job.Elapsed();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(job.Elapsed(), end);
}

TEST(Job, DoneIsToldOnceWhetherAskedBeforeOrAfterTheEnd) {
  Gate gate;
  std::atomic<int> told{0};
  {
    Job job("before", [&](Job&) { gate.Pass(); });
    job.On_Done([&] { ++told; });
    gate.Open();
    job.Wait();
  }
  EXPECT_EQ(told.load(), 1);
  Job after("after", [](Job&) {});
  after.Wait();
  after.On_Done([&] { ++told; });
  EXPECT_EQ(told.load(), 2);
}

TEST(Job, DestroyingARunningJobStopsIt) {
  Gate gate;
  bool stopped = false;
  {
    Job job("abandoned", [&](Job& self) {
      self.Set_Stopper([&] { gate.Open(); });
      gate.Pass();
      stopped = self.Stop_Requested();
    });
  }
  EXPECT_TRUE(stopped);
}

// A waiter of the window's kind: the caller's thread keeps doing its own work while the job
// runs, and can stop it.
class Stopping_Waiter final : public Job_Waiter {
 public:
  void Wait(Job& job) override {
    waited = Job_Waited();
    while (!job.Wait_For(1ms)) {
      ++turns;
      if (turns == 5) job.Stop();
    }
  }
  Job* waited = nullptr;
  int turns = 0;
};

TEST(Job_Wait, GoesThroughTheInstalledWaiterWhichNamesTheJob) {
  Stopping_Waiter waiter;
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  Gate gate;
  bool stopped = false;
  Job job("tool", [&](Job& self) {
    self.Set_Stopper([&] { gate.Open(); });
    gate.Pass();
    stopped = self.Stop_Requested();
  });
  EXPECT_EQ(Job_Waited(), nullptr);
  Job_Wait(job);
  Set_Job_Waiter(previous);
  EXPECT_EQ(waiter.waited, &job);
  EXPECT_GE(waiter.turns, 5);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Job_Waited(), nullptr);
}

}  // namespace
}  // namespace vx
