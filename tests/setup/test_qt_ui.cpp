// The Qt side of the windowing seam: message-box flags and answers, file-dialog filters
// and the screen pointer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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

}  // namespace
}  // namespace vx
