#include "platform/qt/job_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <utility>

#include "platform/qt/qt_ui.h"

namespace vx {
namespace {

Job_View job_view;

}  // namespace

Job_View Set_Job_View(Job_View view) { return std::exchange(job_view, std::move(view)); }

void Qt_Job_Waiter::Wait(Job& job) {
  // Only the window's thread has the window to keep answering.
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    job.Wait();
    return;
  }
  QEventLoop loop;
  // Told from the job's thread; the loop is looked at only on its own thread, where it may
  // already be gone (an application quit ends every loop).
  QPointer<QEventLoop> guard(&loop);
  job.On_Done([guard] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [guard] {
      if (guard) guard->quit();
    }, Qt::QueuedConnection);
  });
  if (job.Done()) return;
  Operation_Input_Guard input;
  QTimer tick;
  tick.setInterval(Job_View_Interval_Ms);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&job] {
    if (job_view) job_view(&job);
  });
  if (job_view) job_view(&job);
  tick.start();
  if (!job.Done()) loop.exec();
  tick.stop();
  if (job_view) job_view(nullptr);
}

void Job_When_Done(QObject* receiver, Job& job, std::function<void()> done) {
  QPointer<QObject> target(receiver);
  job.On_Done([target, done = std::move(done)] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [target, done] {
      if (target) done();
    }, Qt::QueuedConnection);
  });
}

}  // namespace vx
