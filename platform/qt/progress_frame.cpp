#include "platform/qt/progress_frame.h"

#include <QLabel>
#include <QWidget>

#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"

namespace vx {

Progress_Frame::Progress_Frame(QWidget* frame, QLabel* title, QLabel* percent, QLabel* count)
    : frame_(frame), title_(title), percent_(percent), count_(count) {}

void Progress_Frame::Set_Frame_Visible(bool visible) {
  if (!frame_) return;
  frame_->setVisible(visible);
  Set_Operation_Frame(visible ? frame_.data() : nullptr);
  if (visible) frame_->raise();
}

void Progress_Frame::Set_Title(const std::string& text) {
  if (title_) title_->setText(To_Q(text));
}

void Progress_Frame::Set_Percent(const std::string& text) {
  if (percent_) percent_->setText(To_Q(text));
}

void Progress_Frame::Set_Count(const std::string& text) {
  if (count_) count_->setText(To_Q(text));
}

// Only the frame changed: painting the whole window at every step would cost far more than
// the step itself.
void Progress_Frame::Repaint() {
  if (frame_ && frame_->window()->isVisible()) frame_->repaint();
}

}  // namespace vx
