#pragma once
// The windowing seam backed by Qt: message boxes, file dialogs, the event pump, the pointer.
#include "platform/ui/ui.h"

#include <QString>
#include <functional>

class QEvent;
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
QWidget* Operation_Frame();

// What the close box of a window does while a running operation lets events run (Pump_Events
// or a job's wait): empty, it is dropped like any other input; otherwise `close` is called and
// the close is dropped all the same, so that the operation ends itself before the window
// closes. Returns the previous one.
using Operation_Close = std::function<void()>;
Operation_Close Set_Operation_Close(Operation_Close close);
// True when the close box was handed to the operation's `close` (and dropped).
bool Operation_Close_Taken(QEvent* e);

// The text with a place to wrap (a zero-width space) after each folder separator and inside
// any other run longer than a line of a box holds: a long path in a message box wraps instead
// of running off its edge with its file name.
QString Wrappable_Text(const QString& text);

// "Name (*.a)|*.a|All (*.*)|*.*" as the handlers write filters, in Qt's form.
QString Qt_Filter(const std::string& filter);

}  // namespace vx
