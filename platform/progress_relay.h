#pragma once
// Progress of work begun ahead of the step that will show it (the early read and cut of an
// open): the work reports here from its own thread, and the relay keeps the last texts for
// whoever watches it. Nobody watches at first; the step that takes the work over watches it
// (Watch, from that step's thread) and is given the kept texts at once, then each new one.
// The work sees a stop through Stop_Asked, which it looks at as often as it reports: the
// relay's own (Stop, from any thread), the watcher's, or that of a step set to stop it too
// (Stop_With). Set_Frame_Visible and Repaint are the watcher's business: they do nothing here.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/ui/progress.h"

namespace vx {

class Progress_Relay final : public Progress_Owner {
 public:
  // `shown` (or nullptr) is given every text from now on, and its stop stops the work.
  void Watch(Progress_Owner* shown);
  // While set: a stop that `step` asks stops the work too. Unset before `step` goes.
  void Stop_With(Progress_Owner* step);
  // From any thread; it stays.
  void Stop() { stop_.store(true); }

  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string& text) override { Put(&Progress_Relay::title_, text); }
  void Set_Percent(const std::string& text) override { Put(&Progress_Relay::percent_, text); }
  void Set_Count(const std::string& text) override { Put(&Progress_Relay::count_, text); }
  void Repaint() override {}
  bool Stop_Asked() override;

 private:
  void Put(std::string Progress_Relay::*field, const std::string& text);

  std::mutex mutex_;  // a text and a change of watcher come in one order
  std::atomic<Progress_Owner*> shown_{nullptr};
  std::atomic<bool> stop_{false};
  Progress_Owner* step_ = nullptr;  // under the mutex: it may go as soon as it is unset
  std::string title_, percent_, count_;
};

}  // namespace vx
