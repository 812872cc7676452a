#pragma once
// The windowing seam backed by Qt: message boxes, file dialogs, the event pump, the pointer.
#include "platform/ui/ui.h"

#include <QString>

class QWidget;

namespace vx {

class Qt_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int flags, const std::string& title) override;
  bool File_Dialog(File_Dialog_Request& req) override;
  void Pump_Events() override;
  void Set_Screen_Pointer(int shape) override;

 private:
  bool pointer_overridden_ = false;
};

// The one widget (with its children) that keeps receiving input while Pump_Events runs:
// the running operation's own frame. nullptr: none.
void Set_Operation_Frame(QWidget* frame);

// "Name (*.a)|*.a|All (*.*)|*.*" as the handlers write filters, in Qt's form.
QString Qt_Filter(const std::string& filter);

}  // namespace vx
