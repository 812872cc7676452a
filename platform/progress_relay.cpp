/*
 * Keeps the work's last title, percent and count and passes each to the current watcher under one
 * mutex, so a new watcher gets the kept texts before any later one.
 */
#include "platform/progress_relay.h"

namespace vx {

void Progress_Relay::Watch(Progress_Owner* shown) {
  std::lock_guard lock(mutex_);
  shown_.store(shown);
  if (!shown) return;
  if (!title_.empty()) shown->Set_Title(title_);
  if (!percent_.empty()) shown->Set_Percent(percent_);
  if (!count_.empty()) shown->Set_Count(count_);
}

void Progress_Relay::Stop_With(Progress_Owner* step) {
  std::lock_guard lock(mutex_);
  step_ = step;
}

void Progress_Relay::Put(std::string Progress_Relay::*field, const std::string& text) {
  std::lock_guard lock(mutex_);
  this->*field = text;
  Progress_Owner* shown = shown_.load();
  if (!shown) return;
  if (field == &Progress_Relay::title_)
    shown->Set_Title(text);
  else if (field == &Progress_Relay::percent_)
    shown->Set_Percent(text);
  else
    shown->Set_Count(text);
}

// The relay's flag and the watcher's stop are read without the lock; step_ only under it, as it
// may be unset and gone meanwhile.
bool Progress_Relay::Stop_Asked() {
  if (stop_.load()) return true;
  Progress_Owner* shown = shown_.load();
  if (shown && shown->Stop_Asked()) return true;
  std::lock_guard lock(mutex_);
  return step_ && step_->Stop_Asked();
}

}  // namespace vx
