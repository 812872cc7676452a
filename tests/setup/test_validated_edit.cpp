/*
 * Tests Validated_Edit on one QLineEdit in a dialog, fed three callbacks that the fixture logs:
 * one on focus-in, one on each key with its code, and a check on leaving that accepts only "ok".
 * Escape puts back the last accepted text, and Enter validates in place. The tests check several
 * behaviours: Tab focus selects all the text; Enter neither closes the dialog nor clicks the
 * button; leaving the box validates it; a refusal keeps the focus and swallows exactly one click;
 * and a change of active window validates nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/qt/validated_edit.h"

namespace vx {
namespace {

// A dialog with a box that takes only "ok", another box and a button.
class ValidatedEditTest : public ::testing::Test {
 protected:
  ValidatedEditTest() {
    auto* v = new QVBoxLayout(&dlg);
    box = new QLineEdit(&dlg);
    other = new QLineEdit(&dlg);
    button = new QPushButton("Go", &dlg);
    // With autoDefault off the button never becomes the dialog's default, so Enter in the box
    // cannot click it; EnterValidates... expects clicks to stay 0.
    button->setAutoDefault(false);
    v->addWidget(box);
    v->addWidget(other);
    v->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    // The callbacks come in order: focus-in, key with its code, and the leave check whose bool
    // says whether the box may lose focus.
    new Validated_Edit(box, {[this] {
                               log.push_back("got focus");
                               Validated_Edit::Select_All_Later(box);
                             },
                             [this](int key) {
                               log.push_back("key " + std::to_string(key));
                               // 13 is Return and 27 is Escape; Escape resets the text to the last
                               // value Validate accepted.
                               if (key == 13) Validate();
                               if (key == 27) box->setText(stored);
                             },
                             [this] { return Validate(); }});
    dlg.show();
    // Focus events reach the widgets only once the dialog is the active window.
    QApplication::setActiveWindow(&dlg);
  }
  // On a refusal the dialog is deactivated and reactivated to copy the focus loss a message box
  // causes. The tests then check that this round trip adds no second "validate" entry.
  bool Validate() {
    log.push_back("validate " + box->text().toStdString());
    if (box->text() == "ok") {
      stored = box->text();
      return true;
    }
    // A message box takes the focus while it is shown.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&dlg);
    return false;
  }

  QDialog dlg;
  QLineEdit* box;
  QLineEdit* other;
  QPushButton* button;
  // "start" is what Escape restores while nothing has been accepted yet.
  QString stored = "start";
  int clicks = 0;
  std::vector<std::string> log;
};

TEST_F(ValidatedEditTest, FocusInSelectsTheWholeText) {
  box->setText("ok");
  other->setFocus(Qt::OtherFocusReason);
  // The log is cleared after moving focus away, so only the entries caused by the Tab focus-in are
  // compared.
  log.clear();
  box->setFocus(Qt::TabFocusReason);
  // The events are processed so that anything queued by the focus callback has run before the
  // selection is checked.
  QApplication::processEvents();
  EXPECT_EQ(box->selectedText(), "ok");
  EXPECT_EQ(log, std::vector<std::string>({"got focus"}));
}

TEST_F(ValidatedEditTest, EnterValidatesAndKeepsTheFocusAndTheDialog) {
  box->setFocus(Qt::OtherFocusReason);
  box->setText("bad");
  log.clear();
  QTest::keyClick(box, Qt::Key_Return);
  // The key callback runs first and its own Validate call is the only one; no leave check follows,
  // since the focus stays.
  EXPECT_EQ(log, std::vector<std::string>({"key 13", "validate bad"}));
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ValidatedEditTest, EscapeRestoresAndKeepsTheDialogOpen) {
  box->setText("typed");
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(box->text(), "start");
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ValidatedEditTest, LeavingTheBoxValidatesIt) {
  box->setFocus(Qt::OtherFocusReason);
  box->setText("ok");
  log.clear();
  // A Tab focus change runs the leave check once; "ok" is accepted, stored, and the focus moves.
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(log, std::vector<std::string>({"validate ok"}));
  EXPECT_EQ(stored, "ok");
  EXPECT_TRUE(other->hasFocus());
}

TEST_F(ValidatedEditTest, ARefusalKeepsTheFocusAndSwallowsTheClick) {
  box->setFocus(Qt::OtherFocusReason);
  box->setText("bad");
  log.clear();
  // The click tries to move focus to the button, the check refuses "bad", and the click is dropped
  // without leaving the button held down.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(log, std::vector<std::string>({"validate bad"})) << "the message box's own focus change validates nothing";
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_FALSE(button->isDown());
  // Only that one click: the next one, with the value corrected, goes through.
  box->setText("ok");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(stored, "ok");
}

TEST_F(ValidatedEditTest, ARefusalByTheKeyboardLeavesLaterClicksAlone) {
  box->setFocus(Qt::OtherFocusReason);
  box->setText("bad");
  // A refusal raised by Tab keeps the focus in the box; the test then makes sure it leaves no
  // pending swallow for a later click.
  other->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(box->hasFocus());
  QApplication::processEvents();
  // The user clicks elsewhere on the box's own window without leaving the box: a button
  // that takes no focus is still clicked.
  button->setFocusPolicy(Qt::NoFocus);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ValidatedEditTest, AnotherWindowTakingTheFocusValidatesNothing) {
  box->setFocus(Qt::OtherFocusReason);
  box->setText("bad");
  log.clear();
  QDialog other_window;
  other_window.show();
  QApplication::setActiveWindow(&other_window);
  // Leaving and regaining the active window does not count as leaving the box.
  QApplication::setActiveWindow(&dlg);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(box->hasFocus());
}

}  // namespace
}  // namespace vx
