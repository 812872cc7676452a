#pragma once
// The progress controls of a window (Fram_Creat_2500 with LTex2500, LPourCent and LNbTex)
// as the owner that long operations report to.
#include <QPointer>
#include <set>

#include "platform/ui/progress.h"

class QLabel;
class QWidget;

namespace vx {

class Progress_Frame final : public Progress_Owner {
 public:
  Progress_Frame(QWidget* frame, QLabel* title, QLabel* percent, QLabel* count);
  void Set_Frame_Visible(bool visible) override;
  void Set_Title(const std::string& text) override;
  void Set_Percent(const std::string& text) override;
  void Set_Count(const std::string& text) override;
  // The frame paints at once, so the labels stay current inside a long handler.
  void Repaint() override;

 private:
  void Set_Label(QLabel* label, const std::string& text);

  QPointer<QWidget> frame_;
  QPointer<QLabel> title_, percent_, count_;
  bool shown_anew_ = false;            // shown since the last repaint: the whole frame paints
  std::set<QLabel*> changed_;          // labels whose text changed since the last repaint
};

}  // namespace vx
