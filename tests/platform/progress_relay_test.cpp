#include "platform/progress_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx {
namespace {

// A frame that notes every text it is given, from whichever thread.
class Noted final : public Progress_Owner {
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

TEST(Progress_Relay, AWatcherIsGivenTheLastTextsAtOnceThenEachNewOneUntilItLeaves) {
  Progress_Relay relay;
  relay.Set_Title("Lecture");
  relay.Set_Percent("10%");
  relay.Set_Percent("20%");
  Noted shown;
  relay.Watch(&shown);
  EXPECT_EQ(shown.Seen(), (std::vector<std::string>{"title:Lecture", "percent:20%"}));
  relay.Set_Count(" 3");
  relay.Watch(nullptr);
  relay.Set_Percent("90%");
  EXPECT_EQ(shown.Seen(), (std::vector<std::string>{"title:Lecture", "percent:20%", "count: 3"}));
  // The next watcher gets what was said meanwhile.
  Noted next;
  relay.Watch(&next);
  EXPECT_EQ(next.Seen(), (std::vector<std::string>{"title:Lecture", "percent:90%", "count: 3"}));
}

// The work stops at its own stop, at the watcher's, or at the stop of a step set beside it,
// and only while that step is set.
TEST(Progress_Relay, StopsAtItsOwnStopTheWatchersOrTheStepsItIsSetToStopWith) {
  struct Case {
    const char* name;
    bool own, watcher, step, step_unset;
    bool stopped;
  } cases[] = {
      {"nothing asked", false, false, false, false, false},
      {"its own stop", true, false, false, false, true},
      {"the watcher's", false, true, false, false, true},
      {"the step's", false, false, true, false, true},
      {"the step's once unset", false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Progress_Relay relay;
    Noted shown, step;
    relay.Watch(&shown);
    relay.Stop_With(&step);
    if (c.step_unset) relay.Stop_With(nullptr);
    shown.stop = c.watcher;
    step.stop = c.step;
    if (c.own) relay.Stop();
    EXPECT_EQ(relay.Stop_Asked(), c.stopped);
  }
}

// The work reports from its thread while the owner's thread changes watchers: every watcher
// sees the texts in the order said, none lost between the last one kept and the next one.
TEST(Progress_Relay, TextsFromTheWorkAndChangesOfWatcherComeInOneOrder) {
  Progress_Relay relay;
  constexpr int n = 2000;
  std::thread work([&] {
    for (int i = 1; i <= n; ++i) relay.Set_Percent(std::to_string(i));
  });
  std::vector<Noted> watchers(20);
  for (Noted& w : watchers) {
    relay.Watch(&w);
    std::this_thread::yield();
  }
  work.join();
  relay.Watch(nullptr);
  int last = -1;
  for (Noted& w : watchers) {
    const std::vector<std::string> seen = w.Seen();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const int v = std::stoi(seen[i].substr(8));
      // The first watcher begins with the text kept when it came; each next one with the
      // text its predecessor saw last, or the one after; then one after the other.
      if (last >= 0) {
        EXPECT_TRUE(v == last + 1 || (i == 0 && v == last)) << "after " << last << ": " << v;
      }
      last = v;
    }
  }
  EXPECT_EQ(last, n);
}

}  // namespace
}  // namespace vx
