#include "platform/qt/job_wait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "platform/qt/qt_ui.h"

namespace vx {
namespace {

Job_View job_view;
Job_Refusal job_refusal;

bool Is_Press(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    case QEvent::Close:
      return e->spontaneous();
    default:
      return false;
  }
}

bool Is_Input(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
      return true;
    default:
      return Is_Press(e);
  }
}

// Input to the operation's frame passes; elsewhere it is dropped, and a press is answered
// by the refusal once the event that carried it is done with (a modal box shown from inside
// an event filter would run under the press).
class Wait_Input_Filter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (refusing_ || !Is_Input(e)) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* frame = Operation_Frame();
    if (w && frame && (w == frame || frame->isAncestorOf(w))) return false;
    // A box the program itself shows meanwhile (the refusal, an error) takes its input.
    if (w && QApplication::activeModalWidget() && QApplication::activeModalWidget()->isAncestorOf(w)) return false;
    // A close box the operation takes is its own answer: no refusal.
    if (Operation_Close_Taken(e)) return true;
    if (e->type() == QEvent::Close) e->ignore();
    if (Is_Press(e) && job_refusal && !refusal_pending_) {
      refusal_pending_ = true;
      QTimer::singleShot(0, this, [this] {
        refusing_ = true;
        if (job_refusal) job_refusal();
        refusing_ = false;
        refusal_pending_ = false;
      });
    }
    return true;
  }

 private:
  bool refusing_ = false;
  bool refusal_pending_ = false;
};

}  // namespace

Job_View Set_Job_View(Job_View view) { return std::exchange(job_view, std::move(view)); }

Job_Refusal Set_Job_Refusal(Job_Refusal refusal) { return std::exchange(job_refusal, std::move(refusal)); }

void Qt_Job_Waiter::Wait(Job& job) {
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
  Wait_Input_Filter filter;
  QCoreApplication::instance()->installEventFilter(&filter);
  QTimer tick;
  tick.setInterval(Job_View_Interval_Ms);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&job] {
    if (job_view) job_view(&job);
  });
  if (job_view) job_view(&job);
  tick.start();
  if (!job.Done()) loop.exec();
  tick.stop();
  QCoreApplication::instance()->removeEventFilter(&filter);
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
