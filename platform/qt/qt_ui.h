#pragma once
// The windowing seam backed by Qt: message boxes, file dialogs, the event pump, the pointer.
#include "platform/ui/ui.h"

#include <QString>
#include <functional>
#include <string>

class QAbstractButton;
class QEvent;
class QObject;
class QWidget;

namespace vx {

class Qt_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int flags, const std::string& title) override;
  bool File_Dialog(File_Dialog_Request& req) override;
  void Set_Screen_Pointer(int shape) override;

 private:
  bool pointer_overridden_ = false;
};

// The one widget (with its children) that keeps receiving input while an operation runs
// (a job's wait): the running operation's own frame. nullptr: none.
void Set_Operation_Frame(QWidget* frame);
QWidget* Operation_Frame();

// The frame's Stop or Cancel: it takes the keyboard focus while it is set (Space and Enter
// press it), Escape anywhere in the frame presses it, and the focus goes back where it was
// when it is cleared (nullptr).
void Set_Operation_Stop(QAbstractButton* stop);

// What the close box of a window does while an operation runs: empty, it is dropped like any
// other input; otherwise `close` is called and the close is dropped all the same, so that the
// operation ends itself before the window closes. Returns the previous one.
using Operation_Close = std::function<void()>;
Operation_Close Set_Operation_Close(Operation_Close close);
// True when the close box was handed to the operation's `close` (and dropped).
bool Operation_Close_Taken(QEvent* e);

// What a press, a key or the close box outside the frame does besides being dropped while an
// operation runs: a notice that asks for no answer (Show_Operation_Notice), so the operation
// goes on. nullptr: nothing. Returns the previous one.
using Operation_Refusal = std::function<void()>;
Operation_Refusal Set_Operation_Refusal(Operation_Refusal refusal);

// Shows `text` below the operation's frame for a few seconds, without waiting for anything;
// Operation_Notice() is the text shown while the operation lasts.
void Show_Operation_Notice(const std::string& text);
QString Operation_Notice();

// While it lives, input to the program's windows is judged as it reaches each widget: the
// operation's frame, and a box the program shows meanwhile, take theirs; everything else is
// dropped, not queued, so that clicks made meanwhile do not act once the operation ends.
class Operation_Input_Guard {
 public:
  Operation_Input_Guard();
  ~Operation_Input_Guard();
  Operation_Input_Guard(const Operation_Input_Guard&) = delete;
  Operation_Input_Guard& operator=(const Operation_Input_Guard&) = delete;

 private:
  QObject* filter_;
};

// The text with a place to wrap (a zero-width space) after each folder separator and inside
// any other run longer than a line of a box holds: a long path in a message box wraps instead
// of running off its edge with its file name.
QString Wrappable_Text(const QString& text);

// "Name (*.a)|*.a|All (*.*)|*.*" as the handlers write filters, in Qt's form.
QString Qt_Filter(const std::string& filter);

}  // namespace vx
