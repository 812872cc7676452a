#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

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

TEST_F(FrmDirTest, EmptyStartOpensTheProgramFolderAndOkReturnsIt) {
  St.Dir_Path = "";
  St.Dir_Title = "Choose";
  Frm_Dir dlg;
  EXPECT_EQ(St.Dir_Cancelled, 1);
  EXPECT_EQ(dlg.windowTitle(), "Choose");
  EXPECT_EQ(dlg.Lab_DblClick->text(), QString::fromUtf8("Double-click sur le répertoire"));
  EXPECT_EQ(dlg.Dir1->Path().toStdString(), app.Path());
  dlg.Cmd_OK->click();
  EXPECT_EQ(St.Dir_Cancelled, 0);
  EXPECT_EQ(St.Dir_Path, app.Path());
}

TEST_F(FrmDirTest, OkReturnsTheOpenedFolderNotTheHighlightedOne) {
  St.Language = "US";
  St.Dir_Path = app.File("maps");
  Frm_Dir dlg;
  EXPECT_EQ(dlg.Lab_DblClick->text(), "Double-click on the directory");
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
