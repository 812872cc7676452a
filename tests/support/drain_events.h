#pragma once
// Runs the event loop until it has nothing left to deliver: what a test checks after it holds
// whatever the loop would have done, however many rounds that takes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace vx::test {

inline void Drain_Events() {
  struct Counter final : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      // A timer may tick for ever (a text caret); it is no work left over from before.
      if (e->type() != QEvent::Timer) ++seen;
      return false;
    }
  } counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  constexpr int Rounds = 1000;
  int round = 0;
  for (; round < Rounds; ++round) {
    counter.seen = 0;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (counter.seen == 0) break;
  }
  QCoreApplication::instance()->removeEventFilter(&counter);
  if (round == Rounds) ADD_FAILURE() << "the event loop never ran out of events";
}

}  // namespace vx::test
