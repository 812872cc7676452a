#include "platform/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vx {
namespace {

// Every task is done once, by the queue's threads or by the owner in Finish, whatever the
// number of threads.
TEST(Work_Queue, EveryTaskIsDoneOnceByTheThreadsOrTheOwner) {
  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    constexpr int n = 5000;
    std::vector<std::atomic<int>> done(n);
    std::mutex m;
    std::set<std::thread::id> doers;
    {
      Work_Queue<int> queue(threads, [&](const int& i) {
        done[static_cast<std::size_t>(i)].fetch_add(1);
        std::lock_guard l(m);
        doers.insert(std::this_thread::get_id());
        return true;
      });
      for (int i = 0; i < n; ++i) queue.Add(i);
      // The queue's threads take part before the owner does the rest.
      const std::thread::id owner = std::this_thread::get_id();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      const auto helped = [&] {
        std::lock_guard l(m);
        return doers.size() > (doers.count(owner) ? 1u : 0u);
      };
      while (!helped() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      ASSERT_TRUE(helped()) << "no thread of the queue took a task";
      EXPECT_TRUE(queue.Finish());
      EXPECT_FALSE(queue.Failed());
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(done[static_cast<std::size_t>(i)].load(), 1) << "task " << i;
  }
}

// A task that fails drops those not begun: Finish says so, and no task after it is begun once
// the failure is known.
TEST(Work_Queue, AFailedTaskDropsTheTasksNotBegun) {
  std::atomic<int> after{0};
  std::mutex m;
  std::condition_variable cv;
  bool failed = false;
  Work_Queue<int> queue(1, [&](const int& i) {
    if (i == 0) {
      std::lock_guard l(m);
      failed = true;
      cv.notify_all();
      return false;
    }
    after.fetch_add(1);
    return true;
  });
  queue.Add(0);
  {
    // Wait for the failure itself, then for the queue to know it.
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return failed; }));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!queue.Failed() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(queue.Failed());
  for (int i = 1; i <= 100; ++i) queue.Add(i);
  EXPECT_FALSE(queue.Finish());
  EXPECT_EQ(after.load(), 0) << "tasks ran after the failure was known";
}

// Ended without Finish, the queue waits for the task a thread holds: its memory is the
// owner's, which goes right after.
TEST(Work_Queue, EndedWithoutFinishItWaitsForTheTaskBegun) {
  std::atomic<bool> begun{false}, go{false}, ended{false};
  std::atomic<int> runs{0};
  {
    Work_Queue<int> queue(1, [&](const int&) {
      runs.fetch_add(1);
      begun.store(true);
      while (!go.load()) std::this_thread::yield();
      ended.store(true);
      return true;
    });
    queue.Add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!begun.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(begun.load());
    for (int i = 0; i < 10; ++i) queue.Add(i);
    go.store(true);
  }
  EXPECT_TRUE(ended.load()) << "the queue ended before its task";
  EXPECT_GE(runs.load(), 1);
}

}  // namespace
}  // namespace vx
