// The general parameters dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "core/settings.h"
#include "core/state.h"
#include "platform/profile.h"
#include "setup/frm_pgen.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// Each test gets a temporary program folder holding two folders and a plain file, a scripted UI
// that records message boxes, and a callback that counts how often the dialog applies captions.
class FrmPGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // fs2002 is made without a trailing separator and cfs2 with one. file.txt is a regular file,
    // so a refusal can be checked for a path that exists but is not a folder.
    std::filesystem::create_directories(app.File("fs2002"));
    std::filesystem::create_directories(app.File("cfs2/"));
    app.Write("file.txt", "not a folder");
  }
  std::string Ini(const std::string& key) { return Profile_Get(St.Ini_File, "Vexmoria", key, "<none>", 0); }

  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  int captions_applied = 0;
  // Handed to every dialog: the OK test expects three calls, one per accepted case, and the Cancel
  // test expects none.
  std::function<void()> apply = [this] { ++captions_applied; };
};

TEST_F(FrmPGenTest, OpensWithTheSettingsInTheirLanguage) {
  struct Case {
    const char* language;
    const char* title;
    const char* frame;
    const char* label;
    const char* opt0;
    int checked;
  } cases[] = {{"FR", "Paramètres généraux", "Langage", "Répertoire FS :", "Français", 0},
               {"US", "Main parameters", "Language", "FS Directory :", "French", 1},
               {"", "Paramètres généraux", "Langage", "Répertoire FS :", "Français", 0}};
  // The empty language opens exactly as French: French captions, option 0 checked and "FR" as the
  // edited language.
  for (const Case& c : cases) {
    St.Language = c.language;
    St.Fs_Dir = app.File("fs2002/");
    Frm_PGen dlg(apply);
    EXPECT_EQ(dlg.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dlg.Frame_Lang->title().toStdString(), c.frame);
    EXPECT_EQ(dlg.Lab_FSdir->text().toStdString(), c.label);
    EXPECT_EQ(dlg.Opt_Lang[0]->text().toStdString(), c.opt0);
    EXPECT_TRUE(dlg.Opt_Lang[static_cast<std::size_t>(c.checked)]->isChecked());
    EXPECT_EQ(St.Language_Edit, c.checked ? "US" : "FR");
    EXPECT_EQ(dlg.DirFS->text().toStdString(), St.Fs_Dir);
    // With no auto-default on OK, Enter typed in the folder box presses no button.
    EXPECT_FALSE(dlg.Cmd_OK->autoDefault());
  }
}

TEST_F(FrmPGenTest, OkStoresAndWritesTheSettings) {
  struct Case {
    std::string typed, stored;
  } cases[] = {
      {app.File("fs2002"), app.File("fs2002/")},
      {app.File("cfs2/"), app.File("cfs2/")},
      {"", ""},  // no folder: no separator, which would name the root
  };
  // Each case starts from French with the first-run mark at 0, so every stored value checked after
  // OK is a change.
  for (const Case& c : cases) {
    St.Language = "FR";
    St.First_Run_Done = 0;
    St.Fs_Dir = app.File("fs2002/");
    Frm_PGen dlg(apply);
    dlg.Opt_Lang[1]->click();
    // The surrounding spaces must be trimmed. A folder typed without a separator gains one
    // ("fs2002" is stored as "fs2002/"), one typed with a separator is kept, and an empty entry
    // stays empty.
    dlg.DirFS->setText(QString::fromStdString("  " + c.typed + " "));
    dlg.DirFS_Validate();
    EXPECT_TRUE(ui.boxes.empty()) << c.typed;
    dlg.Cmd_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(St.Fs_Dir, c.stored);
    EXPECT_EQ(St.Language, "US");
    EXPECT_EQ(St.First_Run_Done, 1);
    EXPECT_EQ(Ini("DirFS"), c.stored);
    EXPECT_EQ(Ini("Language"), "US");
    EXPECT_EQ(Ini("Fl1Fois"), "1");
  }
  EXPECT_EQ(captions_applied, 3);
}

TEST_F(FrmPGenTest, AFolderThatIsNotThereOrAFileIsRefused) {
  St.Language = "FR";
  St.Fs_Dir = app.File("fs2002/");
  // A path that does not exist and a path naming a file are both refused by the same box.
  for (const std::string& typed : {app.File("missing"), app.File("file.txt")}) {
    ui.boxes.clear();
    Frm_PGen dlg(apply);
    dlg.DirFS->setText(QString::fromStdString(typed));
    // Scripts the answer to the box that the validation shows.
    ui.Answer(IDOK);
    dlg.DirFS_Validate();
    ASSERT_EQ(ui.boxes.size(), 1u) << typed;
    // The refusal prompt starts with message number 1 in parentheses.
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(1) ");
    EXPECT_EQ(dlg.DirFS->text().toStdString(), typed) << "the box keeps the refused text";
    // The edited copy keeps the previous folder even though the box still shows the refused text.
    EXPECT_EQ(St.Fs_Dir_Edit, app.File("fs2002/"));
    dlg.Cmd_OK->click();
    EXPECT_EQ(St.Fs_Dir, app.File("fs2002/")) << "OK stores the folder that was there before";
  }
}

// Focus leaving the folder box must validate it with no direct call. The dialog is shown and made
// active so that the focus change delivers a focus-out.
TEST_F(FrmPGenTest, LeavingTheBoxValidatesIt) {
  St.Fs_Dir = "";
  Frm_PGen dlg(apply);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.DirFS->setFocus(Qt::OtherFocusReason);
  dlg.DirFS->setText(QString::fromStdString(app.File("cfs2")));
  dlg.Opt_Lang[0]->setFocus(Qt::TabFocusReason);
  // No separator is added to the edited copy here. The OK test shows it added only when the value
  // is stored.
  EXPECT_EQ(St.Fs_Dir_Edit, app.File("cfs2"));
}

TEST_F(FrmPGenTest, EscapeRestoresTheFolderAndKeepsTheDialogOpen) {
  St.Fs_Dir = app.File("fs2002/");
  Frm_PGen dlg(apply);
  dlg.show();
  dlg.DirFS->setText("typing");
  // Escape puts back the stored folder and, unlike a plain QDialog's reject, leaves the dialog
  // visible.
  QTest::keyClick(dlg.DirFS, Qt::Key_Escape);
  EXPECT_EQ(dlg.DirFS->text().toStdString(), app.File("fs2002/"));
  EXPECT_TRUE(dlg.isVisible());
  QTest::keyClick(dlg.DirFS, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible()) << "Enter presses no button";
}

// A button reached by the keyboard is pressed by Enter as by Space.
TEST_F(FrmPGenTest, EnterOnAFocusedOkOrCancelPressesIt) {
  // false exercises Cancel and true exercises OK. Both start from the same state so the stored
  // values differ only by the button.
  for (bool ok : {false, true}) {
    St.Language = "FR";
    St.Fs_Dir = app.File("fs2002/");
    St.First_Run_Done = 0;
    Frm_PGen dlg(apply);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.Opt_Lang[1]->click();
    QPushButton* button = ok ? dlg.Cmd_OK : dlg.Cmd_Cancel;
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible()) << ok;
    EXPECT_EQ(dlg.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(St.Language, ok ? "US" : "FR");
    EXPECT_EQ(St.First_Run_Done, ok ? 1 : 0);
  }
}

TEST_F(FrmPGenTest, CancelChangesNothing) {
  St.Language = "FR";
  St.Fs_Dir = app.File("fs2002/");
  St.First_Run_Done = 0;
  Frm_PGen dlg(apply);
  dlg.Opt_Lang[1]->click();
  dlg.DirFS->setText(QString::fromStdString(app.File("cfs2")));
  dlg.DirFS_Validate();
  dlg.Cmd_Cancel->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(St.Language, "FR");
  EXPECT_EQ(St.Fs_Dir, app.File("fs2002/"));
  EXPECT_EQ(St.First_Run_Done, 0);
  // The first-run key was never written to the settings file.
  EXPECT_EQ(Ini("Fl1Fois"), "<none>");
  EXPECT_EQ(captions_applied, 0);
}

TEST_F(FrmPGenTest, DoubleClickPicksTheFolderThroughThePicker) {
  St.Language = "FR";
  St.Fs_Dir = "";
  int picked = 0;
  // Stands in for the folder picker. It checks the title and the empty start path taken from the
  // empty FS folder, then answers with cfs2 as chosen.
  Register_Dialog("Frm_Dir", [&] {
    ++picked;
    EXPECT_EQ(St.Dir_Title, "Répertoire FS");
    EXPECT_EQ(St.Dir_Path, "");
    St.Dir_Path = app.File("cfs2");
    St.Dir_Cancelled = 0;
  });
  Frm_PGen dlg(apply);
  QTest::mouseDClick(dlg.DirFS, Qt::LeftButton);
  // The release that ends a double-click; without it QTest keeps the button down for the
  // mouse events of later tests.
  QTest::mouseRelease(dlg.DirFS, Qt::LeftButton);
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(St.Fs_Dir_Edit, app.File("cfs2"));
  EXPECT_EQ(dlg.DirFS->text().toStdString(), app.File("cfs2"));

  // Cancelled in the picker: the folder stays.
  Register_Dialog("Frm_Dir", [&] {
    St.Dir_Path = app.File("fs2002");
    St.Dir_Cancelled = 1;
  });
  // The double-click handler is called directly here, with no mouse events.
  dlg.DirFS_DblClick();
  EXPECT_EQ(St.Fs_Dir_Edit, app.File("cfs2"));
}

}  // namespace
}  // namespace vx
