#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <filesystem>

#include "core/chooser_start.h"
#include "core/state.h"
#include "core/utils.h"
#include "platform/qt/file_lists.h"
#include "setup/frm_dir.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

class FrmDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(app.File("maps/north"));
    std::filesystem::create_directories(app.File("maps/south"));
  }
  void Double_Click(Dir_List* list, const std::string& folder) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString().toStdString() == folder) {
        emit list->itemDoubleClicked(list->item(i));
        return;
      }
    ADD_FAILURE() << "no entry for " << folder;
  }
  test::Temp_App_Dir app;
};

// An empty field opens beside the project (the open one, the wizard's new one, the last
// one opened), after a choice where the user chose last, with nothing to go by in the home
// folder: never in the program folder.
TEST_F(FrmDirTest, EmptyStartOpensBesideTheProjectOrWhereTheUserChoseLast) {
  std::filesystem::create_directories(app.File("home"));
  const char* old_home = std::getenv("HOME");
  const std::string kept_home = old_home ? old_home : "";
  setenv("HOME", app.File("home").c_str(), 1);
  struct Case {
    const char* what;
    std::function<void()> set;
    std::string opened;
  } cases[] = {
      {"nothing", [] {}, app.File("home")},
      {"open project", [&] { St.Project_File = app.File("maps/north/P.LWM"); }, app.File("maps/north")},
      {"wizard's project", [&] { St.Project_Params_Edit.Project_File = app.File("maps/south/N.LWM"); },
       app.File("maps/south")},
      {"last project", [&] { St.Recent_Projects[0] = app.File("maps/Old.LWM"); }, app.File("maps")},
      {"last choice", [&] {
         St.Project_File = app.File("maps/north/P.LWM");
         Chooser_Used(app.File("maps/south"));
       },
       app.File("maps/south")},
  };
  for (const Case& c : cases) {
    St.Project_File.clear();
    St.Project_Params_Edit.Project_File.clear();
    St.Recent_Projects[0].clear();
    Chooser_Used("");
    c.set();
    St.Dir_Path = "";
    St.Dir_Title = "Choose";
    Frm_Dir dlg;
    EXPECT_EQ(St.Dir_Cancelled, 1);
    EXPECT_EQ(dlg.windowTitle(), "Choose");
    EXPECT_EQ(dlg.Lab_DblClick->text(), QString::fromUtf8("Double-click ou Entrée sur le répertoire"));
    EXPECT_EQ(dlg.Dir1->Path().toStdString(), c.opened) << c.what;
    dlg.Cmd_OK->click();
    EXPECT_EQ(St.Dir_Cancelled, 0);
    EXPECT_EQ(St.Dir_Path, c.opened) << c.what;
  }
  setenv("HOME", kept_home.c_str(), 1);
}

// The keyboard opens folders: Enter on the highlighted one, Backspace or Alt+Up to the
// parent (the folder left stays highlighted). Keys go through the dialog's window.
TEST_F(FrmDirTest, EnterOpensTheHighlightedFolderAndBackspaceGoesUp) {
  std::filesystem::create_directories(app.File("maps/north/été"));
  St.Dir_Path = app.File("maps");
  Frm_Dir dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QWindow* w = dlg.windowHandle();
  dlg.Dir1->setFocus(Qt::OtherFocusReason);
  auto current = [&] { return dlg.Dir1->currentItem()->data(Qt::UserRole).toString().toStdString(); };
  ASSERT_EQ(current(), app.File("maps"));
  QTest::keyClick(w, Qt::Key_Down);  // north
  ASSERT_EQ(current(), app.File("maps/north"));
  EXPECT_EQ(St.Dir_Path, app.File("maps")) << "highlighting opens nothing";
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(St.Dir_Path, app.File("maps/north"));
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_Enter);
  EXPECT_EQ(St.Dir_Path, app.File("maps/north/été"));
  EXPECT_TRUE(dlg.isVisible()) << "Enter in the list presses no button";
  QTest::keyClick(w, Qt::Key_Backspace);
  EXPECT_EQ(St.Dir_Path, app.File("maps/north"));
  EXPECT_EQ(current(), app.File("maps/north/été"));
  QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(St.Dir_Path, app.File("maps"));
  EXPECT_EQ(current(), app.File("maps/north"));
  dlg.Cmd_OK->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(St.Dir_Cancelled, 0);
  EXPECT_EQ(St.Dir_Path, app.File("maps"));
  EXPECT_EQ(Chooser_Last_Folder(), app.File("maps")) << "the next chooser opens here";
}

// The picker opens with the keyboard in the folder list on the start folder: the first Down
// goes to its first subfolder and leaves the drive alone. Typed letters find a folder by its
// name (accents and case as typed), the same letter again steps to the next one.
TEST_F(FrmDirTest, OpensInTheFolderListAndTypedNamesFindFolders) {
  std::filesystem::create_directories(app.File("maps/Écluses"));
  std::filesystem::create_directories(app.File("maps/sud"));
  St.Dir_Path = app.File("maps");
  Frm_Dir dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QWindow* w = dlg.windowHandle();
  const QString drive = dlg.Drive1->Drive();
  auto current = [&] { return dlg.Dir1->currentItem()->data(Qt::UserRole).toString().toStdString(); };
  ASSERT_EQ(current(), app.File("maps"));
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(current(), app.File("maps/north"));
  EXPECT_EQ(dlg.Drive1->Drive(), drive);
  EXPECT_EQ(St.Dir_Path, app.File("maps"));

  struct Case {
    QString typed;
    std::string found;
  } cases[] = {
      {"so", app.File("maps/south")},
      {"NOR", app.File("maps/north")},
      {QString::fromUtf8("é"), app.File("maps/Écluses")},
      {"s", app.File("maps/south")},
      {"su", app.File("maps/sud")},
  };
  for (const Case& c : cases) {
    // A pause longer than the typing interval starts a new search.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    for (const char32_t ch : c.typed.toUcs4()) {
      const QString one = QString::fromUcs4(&ch, 1);
      if (ch < 0x80) {
        QTest::keyClick(w, static_cast<char>(ch));
      } else {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, one, Qt::NoModifier);
      }
    }
    EXPECT_EQ(current(), c.found) << c.typed.toStdString();
  }
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(St.Dir_Path, app.File("maps/sud"));
}

TEST_F(FrmDirTest, OkReturnsTheOpenedFolderNotTheHighlightedOne) {
  St.Language = "US";
  St.Dir_Path = app.File("maps");
  Frm_Dir dlg;
  EXPECT_EQ(dlg.Lab_DblClick->text(), "Double-click or Enter on the directory");
  // One click only highlights.
  for (int i = 0; i < dlg.Dir1->count(); ++i)
    if (dlg.Dir1->item(i)->text().trimmed() == "north") dlg.Dir1->setCurrentRow(i);
  dlg.Cmd_OK->click();
  EXPECT_EQ(St.Dir_Path, app.File("maps"));

  St.Dir_Path = app.File("maps");
  Frm_Dir again;
  Double_Click(again.Dir1, app.File("maps/south"));
  EXPECT_EQ(St.Dir_Path, app.File("maps/south"));
  again.Cmd_OK->click();
  EXPECT_EQ(St.Dir_Cancelled, 0);
  EXPECT_EQ(St.Dir_Path, app.File("maps/south"));
}

TEST_F(FrmDirTest, CancelKeepsTheFlagAndTheLastFolder) {
  St.Dir_Path = app.File("maps");
  Frm_Dir dlg;
  Double_Click(dlg.Dir1, app.File("maps/north"));
  dlg.Cmd_Cancel->click();
  EXPECT_EQ(St.Dir_Cancelled, 1);
  EXPECT_EQ(St.Dir_Path, app.File("maps/north"));
}

// The picker's buttons read the chosen language's words, and the cancel button, reached with
// Tab and pressed with Space at the picker's window, cancels.
TEST_F(FrmDirTest, TheCancelButtonReadsTheChosenLanguageAndCancels) {
  const struct {
    const char* language;
    const char* cancel;
  } cases[] = {{"FR", "Annuler"}, {"US", "Cancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    St.Language = c.language;
    St.Dir_Path = app.File("maps");
    Frm_Dir dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QWindow* w = dlg.windowHandle();
    EXPECT_EQ(dlg.Cmd_OK->text().toStdString(), "OK");
    EXPECT_EQ(dlg.Cmd_Cancel->text().toStdString(), c.cancel);
    // From the folder list, Tab goes on to the buttons.
    for (int i = 0; i < 6 && QApplication::focusWidget() != dlg.Cmd_Cancel; ++i) QTest::keyClick(w, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dlg.Cmd_Cancel);
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(St.Dir_Cancelled, 1);
  }
}

TEST_F(FrmDirTest, MissingStartFolderOpensItsNearestParent) {
  St.Dir_Path = app.File("maps/gone/deeper");
  Frm_Dir dlg;
  EXPECT_EQ(dlg.Dir1->Path().toStdString(), app.File("maps"));
  dlg.Cmd_OK->click();
  EXPECT_EQ(St.Dir_Path, app.File("maps"));
}

TEST_F(FrmDirTest, DriveChangeOpensThatDrive) {
  St.Dir_Path = app.File("maps");
  Frm_Dir dlg;
  EXPECT_EQ(dlg.Drive1->Drive(), Mount_Point_Of(QString::fromStdString(app.File("maps"))));
  // A machine may have one drive only: the other drive is a mount point the list is given.
  const std::string other = app.File("maps/north");
  dlg.Drive1->addItem(QString::fromStdString(other), QString::fromStdString(other));
  dlg.Drive1->setCurrentIndex(dlg.Drive1->count() - 1);
  EXPECT_EQ(St.Dir_Path, other);
  EXPECT_EQ(dlg.Dir1->Path().toStdString(), other);
}

TEST_F(FrmDirTest, FolderPickShowsTheRealDialog) {
  Register_Frm_Dir();
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<Frm_Dir*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->Cmd_OK->click();
  });
  int16_t cancelled = 9;
  std::string folder = app.File("maps/north");
  Folder_Pick(cancelled, folder);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(folder, app.File("maps/north"));
}

}  // namespace
}  // namespace vx
