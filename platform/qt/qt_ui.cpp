#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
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
Operation_Close operation_close;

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

// While a long operation lets events run, input to the program's windows is dropped, not
// queued: clicks made meanwhile must not act once it ends.
class Input_Dropper final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!Is_User_Input(e)) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && operation_frame && (w == operation_frame || operation_frame->isAncestorOf(w))) return false;
    if (e->type() == QEvent::Close && !Operation_Close_Taken(e)) e->ignore();
    return true;
  }
};

}  // namespace

Operation_Close Set_Operation_Close(Operation_Close close) { return std::exchange(operation_close, std::move(close)); }

bool Operation_Close_Taken(QEvent* e) {
  if (e->type() != QEvent::Close || !e->spontaneous() || !operation_close) return false;
  e->ignore();
  // Called from the event's filter: the operation only notes it and stops.
  Operation_Close close = operation_close;
  close();
  return true;
}

void Set_Operation_Frame(QWidget* frame) { operation_frame = frame; }

QWidget* Operation_Frame() { return operation_frame.data(); }

void Qt_Ui::Pump_Events() {
  Input_Dropper dropper;
  QCoreApplication::instance()->installEventFilter(&dropper);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Input the window system had not handed over yet is dropped as well.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::instance()->removeEventFilter(&dropper);
}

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
