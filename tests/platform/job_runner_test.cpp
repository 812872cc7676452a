#include "platform/job_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
    self.Feedback().Set_Title("waiting");
    gate.Pass();
    self.Set_Stopper(nullptr);
    seen = self.Stop_Requested();
  });
  while (job.Report().title != "waiting") std::this_thread::yield();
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

// A stop runs the stopper it took on its own thread. The work that clears its stopper must
// find it finished once Set_Stopper(nullptr) returns: the wait it cut short, and what that
// stopper uses, go right after.
TEST(Job, NoStopperRunsOnceTheWorkHasClearedIt) {
  Gate stopper_set, in_stopper, release;
  std::atomic<bool> stopper_running{false};
  bool running_after_clear = true;
  Job job("clear", [&](Job& self) {
    self.Set_Stopper([&] {
      stopper_running = true;
      in_stopper.Open();
      release.Pass();
      stopper_running = false;
    });
    stopper_set.Open();
    in_stopper.Pass();
    self.Set_Stopper(nullptr);
    running_after_clear = stopper_running.load();
  });
  // The stop comes while the stopper is set, and runs it on the stopping thread.
  stopper_set.Pass();
  std::thread stopping([&] { job.Stop(); });
  // The work cannot end while the stopper it cleared still runs: the stopper is held here.
  EXPECT_FALSE(job.Wait_For(300ms)) << "Set_Stopper(nullptr) returned while the stopper ran";
  release.Open();
  stopping.join();
  job.Wait();
  EXPECT_FALSE(running_after_clear);
}

// A work that ends without clearing its stopper is not done while a stop still runs it.
TEST(Job, AJobIsNotDoneWhileAStopperRuns) {
  Gate stopper_set, in_stopper, release;
  std::atomic<bool> stopper_running{false};
  Job job("leftover", [&](Job& self) {
    self.Set_Stopper([&] {
      stopper_running = true;
      in_stopper.Open();
      release.Pass();
      stopper_running = false;
    });
    stopper_set.Open();
    in_stopper.Pass();
  });
  // The stop comes while the stopper is set, and runs it on the stopping thread.
  stopper_set.Pass();
  std::thread stopping([&] { job.Stop(); });
  EXPECT_FALSE(job.Wait_For(300ms)) << "done while its stopper ran";
  EXPECT_TRUE(stopper_running.load());
  release.Open();
  job.Wait();
  EXPECT_FALSE(stopper_running.load());
  stopping.join();
}

// What the work reports through its feedback object is the job's report; its stop is the job's.
TEST(Job, TheFeedbackCarriesTheReportAndTheStop) {
  Gate reported, go;
  bool stop_seen = false;
  Job job("read", [&](Job& self) {
    Progress_Owner& feedback = self.Feedback();
    feedback.Set_Title("Lecture");
    feedback.Set_Percent("40%");
    feedback.Set_Count("7");
    reported.Open();
    go.Pass();
    stop_seen = feedback.Stop_Asked();
  });
  reported.Pass();
  const Job_Report report = job.Report();
  EXPECT_EQ(report.title, "Lecture");
  EXPECT_EQ(report.percent, "40%");
  EXPECT_EQ(report.count, "7");
  EXPECT_EQ(report.serial, 3u);
  job.Stop();
  go.Open();
  job.Wait();
  EXPECT_TRUE(stop_seen);
  // The same text again is no change.
  EXPECT_EQ(job.Report().serial, 3u);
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

// Two parties told of one job's end (a waiter and the window that reads its result) are both
// told, in the order they asked.
TEST(Job, EveryDoneGivenIsToldInOrder) {
  Gate gate;
  std::vector<int> told;
  {
    Job job("both", [&](Job&) { gate.Pass(); });
    for (int i = 1; i <= 3; ++i) job.On_Done([&, i] { told.push_back(i); });
    gate.Open();
  }  // its thread, which tells, has ended
  EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));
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
