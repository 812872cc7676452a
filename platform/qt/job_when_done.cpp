/*
 * Posts a finished job's callback as a queued call on the application object's thread.
 */
#include "platform/qt/job_when_done.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>

namespace vx {

void Job_When_Done(QObject* receiver, Job& job, std::function<void()> done) {
  // Becomes null once receiver is deleted, so a job ending after that runs nothing.
  QPointer<QObject> target(receiver);
  job.On_Done([target, done = std::move(done)] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [target, done] {
      if (target) done();
    }, Qt::QueuedConnection);
  });
}

}  // namespace vx
