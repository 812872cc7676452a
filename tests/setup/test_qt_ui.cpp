// The Qt side of the windowing seam: message-box flags and answers, file-dialog filters
// and the screen pointer.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"

namespace vx {
namespace {

// Presses a button of the next message box, or Escape when `button` is NoButton.
void Press_Later(QMessageBox::StandardButton button, QString* title, QString* text, QMessageBox::Icon* icon) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *title = box->windowTitle();
    *text = box->text();
    *icon = box->icon();
    if (button == QMessageBox::NoButton)
      QTest::keyClick(box, Qt::Key_Escape);
    else
      box->button(button)->click();
  });
}

TEST(Qt_Ui, MessageBoxAnswersWithWindowsCodes) {
  struct Case {
    int flags;
    QMessageBox::StandardButton press;
    int answer;
    QMessageBox::Icon icon;
  } cases[] = {
      {MB_ICONQUESTION | MB_YESNO, QMessageBox::No, IDNO, QMessageBox::Question},
      {MB_ICONQUESTION | MB_YESNO, QMessageBox::Yes, IDYES, QMessageBox::Question},
      {MB_YESNOCANCEL, QMessageBox::NoButton, IDCANCEL, QMessageBox::NoIcon},
      {MB_ICONSTOP | MB_OK, QMessageBox::Ok, IDOK, QMessageBox::Critical},
      {MB_ICONEXCLAMATION | MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL, QMessageBox::Warning},
      {MB_ICONINFORMATION | MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY, QMessageBox::Information},
      {MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE, QMessageBox::NoIcon},
  };
  Qt_Ui ui;
  for (const Case& c : cases) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Press_Later(c.press, &title, &text, &icon);
    EXPECT_EQ(ui.Message_Box("(30) Mauvaise version", c.flags, "Erreur !!"), c.answer) << c.flags;
    EXPECT_EQ(title, "Erreur !!");
    EXPECT_EQ(text, "(30) Mauvaise version");
    EXPECT_EQ(icon, c.icon) << c.flags;
  }
}

TEST(Qt_Ui, FiltersInQtForm) {
  struct Case {
    const char* windows;
    const char* qt;
  } cases[] = {
      {"Projet (*.LWM)|*.LWM", "Projet (*.LWM)"},
      {"Ref (*.Ref)|*.Ref", "Ref (*.Ref)"},
      {"Bitmaps|*.bmp;*.BMP|All (*.*)|*.*", "Bitmaps (*.bmp *.BMP);;All (*.*)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Qt_Filter(c.windows), QString(c.qt)) << c.windows;
}

TEST(Qt_Ui, SaveDialogsAddTheirOneExtension) {
  struct Filter_Case {
    const char* filter;
    const char* extension;
  } filters[] = {
      {"Vexmoria (*.LWM)|*.LWM", "LWM"},  {"Ref (*.Ref)|*.Ref", "Ref"},
      {"BGL (*.Bgl)|*.Bgl", "Bgl"},       {"Bitmaps|*.bmp;*.BMP", "bmp"},
      {"Bitmaps|*.bmp;*.r8", ""},         {"Vexmoria (*.LWM)|*.LWM|All (*.*)|*.*", ""},
      {"All|*", ""},                      {"", ""},
  };
  for (const Filter_Case& c : filters) EXPECT_EQ(Filter_Single_Extension(c.filter), c.extension) << c.filter;

  struct Name_Case {
    const char* typed;
    const char* saved;
  } names[] = {
      {"/p/carte", "/p/carte.LWM"},       {"/p/carte.LWM", "/p/carte.LWM"}, {"/p/carte.lwm", "/p/carte.lwm"},
      {"/p/carte.Lwm", "/p/carte.Lwm"},   {"/p/carte.", "/p/carte.LWM"},    {"/p.d/carte", "/p.d/carte.LWM"},
      {"/p/Tour Eiffel", "/p/Tour Eiffel.LWM"}, {"carte", "carte.LWM"},    {"", ""},
      // A dot inside the name is no extension: only the filter's own one counts.
      {"/p/carte.bak", "/p/carte.bak.LWM"}, {"/p/Alpes v1.2", "/p/Alpes v1.2.LWM"},
      {"/p/carte.LWM.bak", "/p/carte.LWM.bak.LWM"}, {"/p/cartelwm", "/p/cartelwm.LWM"},
      {"/p/carte.lwm.", "/p/carte.lwm.LWM"},
  };
  for (const Name_Case& c : names) EXPECT_EQ(Add_Default_Extension(c.typed, "LWM"), c.saved) << c.typed;
  EXPECT_EQ(Add_Default_Extension("/p/Route 7.5m", "Ref"), "/p/Route 7.5m.Ref");
  EXPECT_EQ(Add_Default_Extension("/p/carte", ""), "/p/carte");
  EXPECT_EQ(Add_Default_Extension("/p/carte.bak", ""), "/p/carte.bak");
}

// The real dialog: a name typed without extension comes back with the filter's; an open
// dialog, or one that offers any file, gives the name as typed.
TEST(Qt_Ui, TheSaveDialogGivesTheTypedNameItsExtension) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    int action;
    const char* filter;
    const char* typed;
    const char* chosen;
  } cases[] = {
      {Dialog_Save_As, "Ref (*.Ref)|*.Ref", "autoroute", "autoroute.Ref"},
      {Dialog_Save_As, "Vexmoria (*.LWM)|*.LWM", "projet \xc3\xa9t\xc3\xa9", "projet \xc3\xa9t\xc3\xa9.LWM"},
      {Dialog_Save_As, "Vexmoria (*.LWM)|*.LWM", "projet.lwm", "projet.lwm"},
      {Dialog_Save_As, "Ref (*.Ref)|*.Ref", "Route 7.5m", "Route 7.5m.Ref"},
      {Dialog_Save_As, "Vexmoria (*.LWM)|*.LWM", "Alpes v1.2", "Alpes v1.2.LWM"},
      {Dialog_Save_As, "Vexmoria (*.LWM)|*.LWM|All (*.*)|*.*", "projet", "projet"},
  };
  Qt_Ui ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      // Typed into the name box and confirmed with Enter, as a user does.
      auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(Path_To_Q(c.typed));  // keyClicks takes ASCII only
      QTest::keyClick(name, Qt::Key_Return);
    });
    File_Dialog_Request req;
    req.Action = c.action;
    req.Title = "Projet : Enregistrer sous ...";
    req.Init_Dir = dir;
    req.Filter = c.filter;
    ASSERT_TRUE(ui.File_Dialog(req));
    EXPECT_EQ(std::filesystem::path(req.File_Name).filename().string(), c.chosen);
  }
}

TEST(Qt_Ui, HourglassComesAndGoes) {
  Qt_Ui ui;
  ui.Set_Screen_Pointer(Pointer_Hourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.Set_Screen_Pointer(Pointer_Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Qt_Text, Windows1252FallbackForBytesThatAreNotUtf8) {
  EXPECT_EQ(To_Q("r\xc3\xa9pertoire"), QString::fromUtf8("répertoire"));
  EXPECT_EQ(To_Q("r\xe9pertoire \x80"), QString::fromUtf8("répertoire €"));
  EXPECT_EQ(From_Q(QString::fromUtf8("Création")), "Cr\xc3\xa9" "ation");
}

TEST(Qt_Text, AStrayByteDoesNotGarbleTheUtf8AroundIt) {
  struct Case {
    std::string bytes;
    const char* shown;
  } cases[] = {
      // A French message (UTF-8) holding a path read from an old file (Windows-1252).
      {"apport\xc3\xa9" "es \xc3\xa0 C:\\cartes\\\xe9t\xe9.bmp", "apportées à C:\\cartes\\été.bmp"},
      {"\xc5\x93uvre \x9c \xe2\x82\xac \x80", "œuvre œ € €"},
      {"cut \xc3", "cut Ã"},                       // a sequence cut short
      {"overlong \xc0\xaf", "overlong À¯"},        // never decoded as '/'
      {"surrogate \xed\xa0\x80", "surrogate í\u00a0€"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(To_Q(c.bytes), QString::fromUtf8(c.shown)) << c.bytes;
}

TEST(Qt_Text, PathsGoThroughFileNameCoding) {
  const std::string path = "/tmp/\xc3\xa9t\xc3\xa9/carte \xc5\x93.bmp";
  EXPECT_EQ(Path_To_Q(path), QString::fromUtf8("/tmp/été/carte œ.bmp"));
  EXPECT_EQ(Path_From_Q(Path_To_Q(path)), path);
}

// Clicks and keys that arrive while a job's wait serves events are dropped, except on
// the operation's own frame; paint and timer events still run. The input reaches the window
// as the window system gives it: the window object first, whose dispatch finds the widget.
TEST(Qt_Ui, AWaitDropsInputOutsideTheOperationFrame) {
  struct Counter : QWidget {
    int presses = 0, keys = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
  };
  QWidget window;
  window.resize(200, 100);
  auto* map = new Counter;
  auto* frame = new QWidget;
  auto* in_frame = new Counter;
  map->setParent(&window);
  frame->setParent(&window);
  in_frame->setParent(frame);
  map->setGeometry(0, 0, 100, 100);
  frame->setGeometry(100, 0, 100, 100);
  in_frame->setGeometry(0, 0, 50, 50);
  for (QWidget* w : {static_cast<QWidget*>(map), static_cast<QWidget*>(in_frame)}) w->setFocusPolicy(Qt::StrongFocus);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWindow* handle = window.windowHandle();
  const auto press = [handle](QPoint at) {
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, at, handle->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonRelease, at, handle->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  };
  const auto key = [handle] {
    QCoreApplication::postEvent(handle, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  };
  // What a job's wait does with the events that come meanwhile.
  const auto serve_events = [] {
    Operation_Input_Guard guard;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
  };
  bool timer_ran = false;
  Set_Operation_Frame(frame);
  {
    Long_Operation busy;
    press(QPoint(20, 20));   // on the map
    press(QPoint(120, 20));  // in the frame
    in_frame->setFocus();
    key();
    QTimer::singleShot(0, [&] { timer_ran = true; });
    serve_events();
    map->setFocus();
    key();
    serve_events();
  }
  Set_Operation_Frame(nullptr);
  EXPECT_TRUE(timer_ran);
  EXPECT_EQ(in_frame->presses, 1);
  EXPECT_EQ(in_frame->keys, 1);
  // Once the operation has ended nothing that was dropped comes back.
  QCoreApplication::processEvents();
  EXPECT_EQ(map->presses, 0);
  EXPECT_EQ(map->keys, 0);
  // Outside a wait, input reaches the map again.
  press(QPoint(20, 20));
  QCoreApplication::processEvents();
  EXPECT_EQ(map->presses, 1);
}

}  // namespace
}  // namespace vx
