#pragma once
// Tasks worked through by threads of the queue's own and by its owner: one thread (the owner)
// makes the queue, adds tasks in order and ends it with Finish, where it works through the
// tasks left beside the queue's threads and waits for the ones they hold. A task that fails
// (its work returns false) drops every task not begun. The threads see that, and the end of
// the queue, between two tasks, never inside one: a task always runs whole. Destroying the
// queue without Finish drops the tasks not begun and waits for the ones begun.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vx {

template <typename Task>
class Work_Queue {
 public:
  using Work = std::function<bool(const Task&)>;

  // `threads` threads of its own (at least one) run `work` on the tasks, as the owner does.
  Work_Queue(int threads, Work work) : work_(std::move(work)) {
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { Run(); });
  }
  ~Work_Queue() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    more_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Work_Queue(const Work_Queue&) = delete;
  Work_Queue& operator=(const Work_Queue&) = delete;

  // The owner's: a task to do, after those added before.
  void Add(Task task) {
    bool wake = false;
    {
      std::lock_guard lock(m_);
      tasks_.push_back(std::move(task));
      wake = idle_ > 0;
    }
    // Woken only when a thread waits: a wake costs a system call.
    if (wake) more_.notify_one();
  }
  // The owner's: every task added has ended (the owner did those left); true when none failed.
  bool Finish() {
    Task task;
    while (Take(task)) Do(task);
    std::unique_lock lock(m_);
    ended_.wait(lock, [this] { return busy_ == 0; });
    return !failed_;
  }
  // A task has failed (the others are dropped).
  bool Failed() {
    std::lock_guard lock(m_);
    return failed_;
  }

 private:
  bool Take(Task& task) {
    std::lock_guard lock(m_);
    if (tasks_.empty() || failed_) {
      tasks_.clear();
      return false;
    }
    task = std::move(tasks_.front());
    tasks_.pop_front();
    ++busy_;
    return true;
  }
  void Do(const Task& task) {
    const bool ok = work_(task);
    bool last = false;
    {
      std::lock_guard lock(m_);
      if (!ok) failed_ = true;
      last = --busy_ == 0;
    }
    if (last) ended_.notify_all();
  }
  void Run() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(m_);
        ++idle_;
        more_.wait(lock, [this] { return stop_ || (!tasks_.empty() && !failed_); });
        --idle_;
        if (stop_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
      }
      Do(task);
    }
  }

  const Work work_;
  std::mutex m_;
  std::condition_variable more_, ended_;
  std::deque<Task> tasks_;
  int busy_ = 0;  // tasks taken and not ended
  int idle_ = 0;  // threads waiting for a task
  bool stop_ = false, failed_ = false;
  std::vector<std::thread> threads_;  // last: they start once every other member is ready
};

}  // namespace vx
