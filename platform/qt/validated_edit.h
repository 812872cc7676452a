#pragma once
// The dialogs' text boxes: gaining the focus selects the whole text; Enter validates and
// leaves the focus in the box; Escape puts the stored value back and does not close the
// dialog; leaving the box validates, and a refused value takes the focus back and swallows
// the click that would have taken it away (a click on OK does not happen). Focus changes
// caused by the message box itself, or by another window, do not validate.
#include <QObject>
#include <functional>

class QAbstractButton;
class QLineEdit;

namespace vx {

class Validated_Edit final : public QObject {
  Q_OBJECT
 public:
  struct Handlers {
    std::function<void()> Got_Focus;       // the box's GotFocus handler
    std::function<void(int)> Key_Down;     // Windows key code: 13 Enter, 27 Escape
    std::function<bool()> Validate;        // false: refused (the handler has said why)
  };
  // Watches `box` (not owned; the helper is its child and goes with it).
  Validated_Edit(QLineEdit* box, Handlers handlers);

  // Selects the whole text once the current event is over, so that the mouse press that
  // gave the focus does not undo the selection.
  static void Select_All_Later(QLineEdit* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Left();
  QLineEdit* box_;
  Handlers h_;
  bool validating_ = false;
};

// A focused button is pressed by Enter as by Space, although it is never the dialog's
// default button (Enter in a box only validates the box).
void Press_On_Enter(QAbstractButton* button);

}  // namespace vx
