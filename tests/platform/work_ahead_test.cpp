// Work begun ahead of the step that takes it over: its progress kept until a step watches it,
// and every way of stopping it reaching the work, with no Qt.
#include "platform/work_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx {
namespace {

using namespace std::chrono_literals;

// A frame that notes every text it is given, from whichever thread.
class Ahead_Noted final : public Progress_Owner {
 public:
  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string& t) override { Note("title:" + t); }
  void Set_Percent(const std::string& t) override { Note("percent:" + t); }
  void Set_Count(const std::string& t) override { Note("count:" + t); }
  void Repaint() override {}
  bool Stop_Asked() override { return stop.load(); }
  std::vector<std::string> Seen() {
    std::lock_guard l(m);
    return seen;
  }
  std::atomic<bool> stop{false};

 private:
  void Note(const std::string& s) {
    std::lock_guard l(m);
    seen.push_back(s);
  }
  std::mutex m;
  std::vector<std::string> seen;
};

// A gate the test opens; the work waits at it, bounded so that a fault fails instead of hanging.
struct Ahead_Gate {
  std::atomic<bool> open{false};
  bool Wait() const {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!open.load())
      if (std::chrono::steady_clock::now() > until) return false;
      else std::this_thread::yield();
    return true;
  }
};

// What the work reported before the step took it over reaches the step at once, what it
// reports after as well, and the take-over returns only once the work has ended.
TEST(Work_Ahead, TheStepThatTakesItOverIsGivenTheKeptProgressThenTheRestAndWaitsForItsEnd) {
  Ahead_Gate reported, more;
  std::atomic<bool> ended{false};
  Work_Ahead ahead("ahead", [&](Progress_Owner& pr) {
    pr.Set_Title("Lecture");
    pr.Set_Percent("10%");
    pr.Set_Percent("40%");
    reported.open = true;
    ASSERT_TRUE(more.Wait());
    pr.Set_Percent("100%");
    std::this_thread::sleep_for(20ms);  // an end that comes after the last text
    ended = true;
  });
  ASSERT_TRUE(reported.Wait());
  Ahead_Noted step;
  std::thread opener([&] {
    while (step.Seen().size() < 2) std::this_thread::yield();
    more.open = true;
  });
  ahead.Take(step);
  opener.join();
  EXPECT_TRUE(ended.load()) << "the take-over returned before the work ended";
  EXPECT_TRUE(ahead.Done());
  EXPECT_EQ(step.Seen(), (std::vector<std::string>{"title:Lecture", "percent:40%", "percent:100%"}));
}

// Each stop reaches the work, which ends: the step's that watches it, that of a step set
// beside it, its own (a drop, blocking or through the job runner's wait), its owner's going.
TEST(Work_Ahead, EveryStopReachesTheWorkAndEndsIt) {
  enum class How { Watcher, Step_Beside, Drop, Drop_Through_Job_Wait, Owner_Goes };
  const struct Case {
    const char* name;
    How how;
  } cases[] = {
      {"the watching step's stop", How::Watcher},
      {"the stop of a step set beside it", How::Step_Beside},
      {"a drop on the step's own thread", How::Drop},
      {"a drop through the job runner's wait", How::Drop_Through_Job_Wait},
      {"its owner goes", How::Owner_Goes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> begun{false}, saw_stop{false};
    Ahead_Noted step, beside;
    {
      Work_Ahead ahead("ahead", [&](Progress_Owner& pr) {
        begun = true;
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
          pr.Set_Count("x");
          if (pr.Stop_Asked()) {
            saw_stop = true;
            return;
          }
        }
      });
      while (!begun.load()) std::this_thread::yield();
      switch (c.how) {
        case How::Watcher:
          step.stop = true;
          ahead.Take(step);
          break;
        case How::Step_Beside:
          ahead.Stop_With(&beside);
          beside.stop = true;
          ahead.Take(step);
          ahead.Stop_With(nullptr);
          break;
        case How::Drop:
          ahead.Stop_And_Wait(false);
          break;
        case How::Drop_Through_Job_Wait:
          ahead.Stop_And_Wait(true);
          break;
        case How::Owner_Goes:
          break;
      }
      if (c.how != How::Owner_Goes) {
        EXPECT_TRUE(ahead.Done());
      }
    }
    EXPECT_TRUE(saw_stop.load()) << "the work ran to its time limit: the stop never reached it";
  }
}

// A step set beside the work stops it only while it is set.
TEST(Work_Ahead, AStepUnsetNoLongerStopsTheWork) {
  Ahead_Gate go;
  std::atomic<bool> stopped{false};
  Ahead_Noted beside, step;
  beside.stop = true;
  Work_Ahead ahead("ahead", [&](Progress_Owner& pr) {
    ASSERT_TRUE(go.Wait());
    stopped = pr.Stop_Asked();
  });
  ahead.Stop_With(&beside);
  ahead.Stop_With(nullptr);
  go.open = true;
  ahead.Take(step);
  EXPECT_FALSE(stopped.load());
}

}  // namespace
}  // namespace vx
