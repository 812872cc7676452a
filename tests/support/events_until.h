#pragma once
// Lets the event loop run until a condition holds: for work the program finishes on another
// thread and hands back through the loop.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace vx::test {

// False when `done` does not hold within 10 s.
inline bool Events_Until(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace vx::test
