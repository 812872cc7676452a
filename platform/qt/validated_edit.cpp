#include "platform/qt/validated_edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace vx {
namespace {

// Eats the one mouse press that is still on its way to the widget that took the focus from
// a refusing box, so that the press never becomes a click. It lives until that press or the
// end of the current event, whichever comes first (a focus change by the keyboard has no
// press to eat).
class Click_Swallower final : public QObject {
 public:
  explicit Click_Swallower(QWidget* box) : QObject(box), box_(box) {
    qApp->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { Finish(); });
  }
  ~Click_Swallower() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (done_ || !watched->isWidgetType() || watched == box_) return false;
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
    Finish();
    return true;
  }

 private:
  void Finish() {
    if (done_) return;
    done_ = true;
    qApp->removeEventFilter(this);
    deleteLater();
  }
  QWidget* box_;
  bool done_ = false;
};

class Enter_Presser final : public QObject {
 public:
  explicit Enter_Presser(QAbstractButton* b) : QObject(b), button_(b) { b->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != button_ || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (k->isAutoRepeat() || !button_->isEnabled()) return true;
    button_->click();
    return true;
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

void Press_On_Enter(QAbstractButton* button) { new Enter_Presser(button); }

Validated_Edit::Validated_Edit(QLineEdit* box, Handlers handlers) : QObject(box), box_(box), h_(std::move(handlers)) {
  box_->installEventFilter(this);
}

void Validated_Edit::Select_All_Later(QLineEdit* box) {
  QPointer<QLineEdit> b(box);
  QTimer::singleShot(0, box, [b] {
    if (b) b->selectAll();
  });
}

void Validated_Edit::Left() {
  if (validating_ || !h_.Validate) return;
  validating_ = true;
  const bool accepted = h_.Validate();
  if (!accepted) {
    new Click_Swallower(box_);
    // Qt lets a focus-out handler take the focus back: the widget that was getting it
    // then gets no focus-in.
    box_->setFocus(Qt::OtherFocusReason);
  }
  validating_ = false;
}

bool Validated_Edit::eventFilter(QObject* watched, QEvent* e) {
  if (watched != box_) return QObject::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::FocusIn: {
      const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
      // Coming back from a message box or another window is not entering the box.
      if (!validating_ && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && h_.Got_Focus)
        h_.Got_Focus();
      break;
    }
    case QEvent::FocusOut: {
      const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
      if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) Left();
      break;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (h_.Key_Down) h_.Key_Down(13);
        return true;  // presses no button
      }
      if (k->key() == Qt::Key_Escape) {
        if (h_.Key_Down) h_.Key_Down(27);
        return true;  // the dialog stays open
      }
      break;
    }
    default: break;
  }
  return QObject::eventFilter(watched, e);
}

}  // namespace vx
