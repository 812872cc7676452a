#include "platform/qt/progress_frame.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"

namespace vx {

Progress_Frame::Progress_Frame(QWidget* frame, QLabel* title, QLabel* percent, QLabel* count)
    : frame_(frame), title_(title), percent_(percent), count_(count) {}

void Progress_Frame::Set_Frame_Visible(bool visible) {
  if (!frame_) return;
  if (visible && !frame_->isVisible()) shown_anew_ = true;
  frame_->setVisible(visible);
  Set_Operation_Frame(visible ? frame_.data() : nullptr);
  if (visible) frame_->raise();
}

void Progress_Frame::Set_Label(QLabel* label, const std::string& text) {
  if (!label) return;
  const QString q = To_Q(text);
  if (label->text() == q) return;
  label->setText(q);
  changed_.insert(label);
}

void Progress_Frame::Set_Title(const std::string& text) { Set_Label(title_, text); }

void Progress_Frame::Set_Percent(const std::string& text) { Set_Label(percent_, text); }

void Progress_Frame::Set_Count(const std::string& text) { Set_Label(count_, text); }

// What changed paints, not the whole window: a step of a long operation costs far less than
// painting every control again.
void Progress_Frame::Repaint() {
  if (!frame_ || !frame_->window()->isVisible()) return;
  // A frame placed by a layout takes its labels' new texts now: an operation on the window's
  // thread handles no event between its steps, and the labels would keep their old widths.
  QLayout* layout = frame_->layout();
  const bool relaid = layout && layout->activate();
  if (shown_anew_ || relaid) {
    frame_->repaint();
  } else {
    for (QLabel* l : changed_)
      if (l) l->repaint();
  }
  shown_anew_ = false;
  changed_.clear();
}

}  // namespace vx
