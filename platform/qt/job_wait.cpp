#include "platform/qt/job_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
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

void Job_Wait_Pending_Events() {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
  struct Served {
    std::mutex m;
    std::condition_variable cv;
    bool served = false;
    void Set() {
      {
        std::lock_guard lock(m);
        served = true;
      }
      cv.notify_all();
    }
  };
  auto served = std::make_shared<Served>();
  Job job("events", [served](Job& self) {
    self.Set_Stopper([served] { served->Set(); });
    {
      std::unique_lock lock(served->m);
      served->cv.wait(lock, [&] { return served->served; });
    }
    self.Set_Stopper(nullptr);
  });
  // Posted after whatever is pending: the job ends once the loop has served that.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [served] { served->Set(); }, Qt::QueuedConnection);
  // The window's own waiter, whatever is installed: a blocking one would never serve the post.
  Qt_Job_Waiter waiter;
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  struct Restore {
    Job_Waiter* previous;
    ~Restore() { Set_Job_Waiter(previous); }
  } restore{previous};
  Job_Wait(job);
}

}  // namespace vx
