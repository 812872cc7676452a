#include "platform/qt/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/qt/qt_text.h"

namespace vx {

QString Qt_Filter(const std::string& filter) {
  QStringList parts = To_Q(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    if (!label.contains('(')) label += " (" + patterns + ")";
    else label = label.left(label.indexOf('(')).trimmed() + " (" + patterns + ")";
    out << label;
  }
  return out.join(";;");
}

QString Wrappable_Text(const QString& text) {
  constexpr int Longest_Run = 40;
  QString out;
  out.reserve(text.size() + text.size() / 8);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QStringView run = QStringView(text).mid(start, end - start);
    if (run.size() <= Longest_Run) {
      out += run;
    } else {
      int since = 0;
      for (const QChar c : run) {
        out += c;
        ++since;
        if (c == '/' || c == '\\' || since >= Longest_Run) {
          out += QChar(0x200B);
          since = 0;
        }
      }
    }
    while (end < text.size() && text[end].isSpace()) out += text[end++];
    start = end;
  }
  return out;
}

int Qt_Ui::Message_Box(const std::string& prompt, int flags, const std::string& title) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(To_Q(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(Wrappable_Text(To_Q(prompt)));
  switch (flags & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct Button {
    QMessageBox::StandardButton qt;
    int code;
  };
  std::vector<Button> buttons;
  switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (const Button& b : buttons) set |= b.qt;
  box.setStandardButtons(set);
  box.setDefaultButton(buttons.front().qt);
  // A pointer left as the hourglass by a long operation must not hide the box's buttons.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  int pressed = box.exec();
  QApplication::restoreOverrideCursor();
  for (const Button& b : buttons)
    if (pressed == b.qt) return b.code;
  // Closed by Escape or the close box: the box's cancelling answer.
  for (const Button& b : buttons)
    if (b.code == IDCANCEL || b.code == IDNO) return b.code;
  return buttons.front().code;
}

bool Qt_Ui::File_Dialog(File_Dialog_Request& req) {
  QString start = Path_To_Q(req.Init_Dir);
  if (!req.File_Name.empty())
    start = start.isEmpty() ? Path_To_Q(req.File_Name) : start + "/" + Path_To_Q(req.File_Name);
  QString chosen = req.Action == Dialog_Save_As
                       ? QFileDialog::getSaveFileName(QApplication::activeWindow(), To_Q(req.Title), start,
                                                      Qt_Filter(req.Filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite)
                       : QFileDialog::getOpenFileName(QApplication::activeWindow(), To_Q(req.Title), start,
                                                      Qt_Filter(req.Filter));
  if (chosen.isEmpty()) return false;
  req.File_Name = Path_From_Q(chosen);
  // A name typed without its extension gets the filter's, as the caller lists and reads
  // only files that have it.
  if (req.Action == Dialog_Save_As)
    req.File_Name = Add_Default_Extension(req.File_Name, Filter_Single_Extension(req.Filter));
  return true;
}

namespace {

QPointer<QWidget> operation_frame;
QPointer<QAbstractButton> operation_stop;
QPointer<QWidget> focus_before_stop;
Operation_Close operation_close;
Operation_Refusal operation_refusal;
QString operation_notice;
QPointer<QLabel> notice_label;
int notice_serial = 0;

// What the user gives the program's windows: the one list every wait judges.
bool Is_User_Input(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
      return true;
    case QEvent::Close:
      return e->spontaneous();  // the window's close box; closing in code still works
    default:
      return false;
  }
}

// The input that asks for something (and so gets the refusal's notice when dropped).
bool Is_Press(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

bool Inside(const QWidget* w, const QWidget* area) { return w && area && (w == area || area->isAncestorOf(w)); }

ulong Stamp(const QEvent* e) {
  return e->isInputEvent() ? static_cast<const QInputEvent*>(e)->timestamp() : 0;
}

// Judges each event where the widget meant for it receives it. The top-level window object
// sees every event first, before it knows the widget: it lets them all go on.
class Input_Judge final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!Is_User_Input(e) || watched->isWindowType()) return false;
    // Anything else that is no widget (a shortcut's action) is dropped.
    auto* w = qobject_cast<QWidget*>(watched);
    if (Inside(w, operation_frame)) {
      // The same press or key, passed on to the frame's parents when the frame leaves it,
      // is not a press outside it.
      taken_event_ = e;
      if (const ulong t = Stamp(e)) taken_stamp_ = t;
      return Frame_Key(w, e);
    }
    // A box the program itself shows meanwhile (an error) takes its input.
    if (w && Inside(w, QApplication::activeModalWidget())) return false;
    if (e->type() == QEvent::Close) {
      if (Operation_Close_Taken(e)) return true;
      e->ignore();
    }
    if (Is_Press(e)) {
      // A press on another widget moved the keyboard focus before it came here.
      if (operation_stop && operation_stop->isVisible() && operation_stop->isEnabled() &&
          operation_stop->window()->focusWidget() != operation_stop)
        operation_stop->setFocus(Qt::OtherFocusReason);
      const ulong t = Stamp(e);
      const bool taken = e == taken_event_ || (t != 0 && t == taken_stamp_);
      if (!taken && operation_refusal) operation_refusal();
    }
    return true;
  }

 private:
  // Escape in the frame, and Enter on its Stop, press the Stop; Tab does not take the focus
  // out of the frame, where keys would no longer reach it.
  static bool Frame_Key(QWidget* w, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !operation_stop || w != w->window()->focusWidget()) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
    const bool press = key == Qt::Key_Escape || ((key == Qt::Key_Return || key == Qt::Key_Enter) && w == operation_stop);
    if (!press) return false;
    if (operation_stop->isVisible() && operation_stop->isEnabled()) operation_stop->click();
    return true;
  }

  const QEvent* taken_event_ = nullptr;
  ulong taken_stamp_ = 0;
};

}  // namespace

Operation_Input_Guard::Operation_Input_Guard() : filter_(new Input_Judge) {
  QCoreApplication::instance()->installEventFilter(filter_);
}

Operation_Input_Guard::~Operation_Input_Guard() {
  QCoreApplication::instance()->removeEventFilter(filter_);
  delete filter_;
}

Operation_Close Set_Operation_Close(Operation_Close close) { return std::exchange(operation_close, std::move(close)); }

Operation_Refusal Set_Operation_Refusal(Operation_Refusal refusal) {
  return std::exchange(operation_refusal, std::move(refusal));
}

bool Operation_Close_Taken(QEvent* e) {
  if (e->type() != QEvent::Close || !e->spontaneous() || !operation_close) return false;
  e->ignore();
  // Called from the event's filter: the operation only notes it and stops.
  Operation_Close close = operation_close;
  close();
  return true;
}

void Set_Operation_Frame(QWidget* frame) {
  operation_frame = frame;
  if (!frame) {
    operation_notice.clear();
    if (notice_label) notice_label->hide();
  }
}

QWidget* Operation_Frame() { return operation_frame.data(); }

void Set_Operation_Stop(QAbstractButton* stop) {
  if (stop == operation_stop) return;
  if (stop) {
    if (!operation_stop) focus_before_stop = stop->window()->focusWidget();
    operation_stop = stop;
    stop->setFocus(Qt::OtherFocusReason);
    return;
  }
  operation_stop = nullptr;
  if (focus_before_stop && focus_before_stop->isVisible()) focus_before_stop->setFocus(Qt::OtherFocusReason);
  focus_before_stop = nullptr;
}

void Show_Operation_Notice(const std::string& text) {
  operation_notice = To_Q(text);
  QWidget* frame = operation_frame.data();
  if (!frame || !frame->isVisible()) {
    QApplication::beep();
    return;
  }
  // A label of the window's own, below the frame: a tooltip would go at the next release.
  QWidget* window = frame->window();
  if (!notice_label || notice_label->window() != window) {
    delete notice_label.data();
    notice_label = new QLabel(window);
    notice_label->setObjectName("Operation_Notice");
    notice_label->setFrameShape(QFrame::Box);
    notice_label->setWordWrap(true);
    notice_label->setMargin(4);
    notice_label->setForegroundRole(QPalette::ToolTipText);
    notice_label->setBackgroundRole(QPalette::ToolTipBase);
    notice_label->setAutoFillBackground(true);
  }
  notice_label->setText(Wrappable_Text(operation_notice));
  notice_label->setFixedWidth(std::max(frame->width(), 300));
  notice_label->adjustSize();
  notice_label->move(frame->mapTo(window, QPoint(0, frame->height() + 4)));
  notice_label->show();
  notice_label->raise();
  // Gone after a while, unless another press shows it again meanwhile.
  const int serial = ++notice_serial;
  QTimer::singleShot(6000, notice_label, [serial] {
    if (serial == notice_serial && notice_label) notice_label->hide();
  });
}

QString Operation_Notice() { return operation_notice; }

void Qt_Ui::Set_Screen_Pointer(int shape) {
  if (pointer_overridden_) {
    QApplication::restoreOverrideCursor();
    pointer_overridden_ = false;
  }
  Qt::CursorShape q = Qt::ArrowCursor;
  switch (shape) {
    case Pointer_Default: return;
    case Pointer_Cross: q = Qt::CrossCursor; break;
    case Pointer_Move: q = Qt::SizeAllCursor; break;
    case Pointer_Size_NESW: q = Qt::SizeBDiagCursor; break;
    case Pointer_Size_NS: q = Qt::SizeVerCursor; break;
    case Pointer_Size_NWSE: q = Qt::SizeFDiagCursor; break;
    case Pointer_Size_WE: q = Qt::SizeHorCursor; break;
    case Pointer_Hourglass: q = Qt::WaitCursor; break;
    default: break;
  }
  QApplication::setOverrideCursor(QCursor(q));
  pointer_overridden_ = true;
}

}  // namespace vx
