#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <utility>

#include "core/state.h"
#include "dialogs/frm_lbmp.h"
#include "imaging/bmp_format.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/qt/file_lists.h"
#include "platform/qt/picture_box.h"
#include "tests/dialogs/dialog_test_util.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/sparse_file.h"

namespace vx {
namespace {

class FrmLBmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(app.File("tex/Été"));
    std::filesystem::create_directories(app.File("empty"));
    test::Write_Bmp24(app.File("tex/b_small.bmp"), 128, 64, Qt::red);
    test::Write_Bmp24(app.File("tex/A_big.bmp"), 1024, 512, Qt::blue);
    app.Write("tex/c_notes.txt", "pas une image, mais assez longue pour passer les 54 octets du plus petit bitmap");
    St.LBmp_Result = 1;
  }
  test::Temp_App_Dir app;
  test::No_Simulator no_sim{app.File("wine")};
  test::Scripted_Ui ui;
};

TEST_F(FrmLBmpTest, OpensOnTheFolderPreviewsTheFirstFileAndOkTakesIt) {
  St.LBmp_Folder = app.File("tex");
  Frm_LBmp dlg;
  EXPECT_EQ(dlg.windowTitle(), "Rechercher une texture");
  ASSERT_EQ(dlg.File1->count(), 3);
  EXPECT_EQ(dlg.File1->item(0)->text(), "A_big.bmp");  // names sorted, case ignored
  EXPECT_EQ(St.LBmp_File, app.File("tex/A_big.bmp"));
  EXPECT_EQ(St.LBmp_Width, 1024);
  EXPECT_EQ(St.LBmp_Height, 512);
  EXPECT_EQ(St.Tmp_Preview_File, app.File("$TBmp$"));
  EXPECT_EQ(St.Tmp_Tex_File, app.File("$Tex$"));
  // Scaled to 256 x 128 at (0, 64): blue inside, the cleared picture outside.
  const QImage& pic = dlg.Pic->Image();
  EXPECT_EQ(pic.pixelColor(10, 70), QColor(Qt::blue));
  EXPECT_EQ(pic.pixelColor(255, 191), QColor(Qt::blue));
  EXPECT_NE(pic.pixelColor(10, 60), QColor(Qt::blue));
  EXPECT_NE(pic.pixelColor(10, 193), QColor(Qt::blue));
  dlg.Cmd_OK->click();
  EXPECT_EQ(St.LBmp_Result, 0);
  EXPECT_EQ(St.LBmp_Folder, app.File("tex"));
  EXPECT_TRUE(ui.boxes.empty());
  // The preview files are gone, their names stay.
  EXPECT_EQ(St.Tmp_Preview_File, app.File("$TBmp$"));
  EXPECT_FALSE(File_Exists(St.Tmp_Preview_File));
}

// The finder hands over only a texture whose path the project file can hold: another one is
// refused there, with the character named, and the finder stays open.
TEST_F(FrmLBmpTest, OkRefusesAPathTheProjectFileCannotHold) {
  for (const auto& [folder, named] : {std::pair<std::string, std::string>{"地图", "地 (U+5730)"},
                                      std::pair<std::string, std::string>{"a\"b", "\""}}) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(app.File(folder));
    test::Write_Bmp24(app.File(folder + "/t.bmp"), 64, 64, Qt::red);
    St.LBmp_Folder = app.File(folder);
    St.LBmp_Result = 1;
    Frm_LBmp dlg;
    dlg.show();
    ASSERT_EQ(St.LBmp_File, app.File(folder + "/t.bmp"));
    ui.boxes.clear();
    ui.Answer(IDOK);
    dlg.Cmd_OK->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(240) ");
    EXPECT_NE(ui.boxes[0].Prompt.find("ne peut pas contenir : " + named), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_EQ(St.LBmp_Result, 1);
    EXPECT_TRUE(dlg.isVisible());
  }
}

TEST_F(FrmLBmpTest, SmallPictureIsCentredOneToOne) {
  St.LBmp_Folder = app.File("tex");
  St.Language = "US";
  Frm_LBmp dlg;
  EXPECT_EQ(dlg.windowTitle(), "Find a texture");
  dlg.File1->setCurrentRow(1);
  EXPECT_EQ(St.LBmp_File, app.File("tex/b_small.bmp"));
  EXPECT_EQ(St.LBmp_Width, 128);
  EXPECT_EQ(St.LBmp_Height, 64);
  const QImage& pic = dlg.Pic->Image();
  EXPECT_EQ(pic.pixelColor(64, 96), QColor(Qt::red));
  EXPECT_EQ(pic.pixelColor(191, 159), QColor(Qt::red));
  EXPECT_NE(pic.pixelColor(63, 96), QColor(Qt::red));
  EXPECT_NE(pic.pixelColor(64, 160), QColor(Qt::red));
}

// A file the finder cannot show is marked, its preview no longer shows the file before, and
// OK refuses it with 124 naming it; the finder stays open. Driven by keys at the window.
TEST_F(FrmLBmpTest, NonPictureIsMarkedAndRefusedByOk) {
  St.LBmp_Folder = app.File("tex");
  Frm_LBmp dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QWindow* w = dlg.windowHandle();
  dlg.File1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w, Qt::Key_Down);  // b_small.bmp
  ASSERT_EQ(St.LBmp_File, app.File("tex/b_small.bmp"));
  const QImage before = dlg.Pic->Image();
  QTest::keyClick(w, Qt::Key_Down);  // c_notes.txt
  ASSERT_EQ(St.LBmp_File, app.File("tex/c_notes.txt"));
  EXPECT_EQ(dlg.LRes->text(), "Ce n'est pas un fichier image !!!!");
  EXPECT_EQ(dlg.LRes->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(St.LBmp_Width, 0);
  EXPECT_EQ(St.LBmp_Height, 0);
  EXPECT_NE(dlg.Pic->Image(), before) << "the picture of the file before no longer stands for this one";
  EXPECT_NE(dlg.Pic->Image().pixelColor(128, 128), QColor(Qt::red));
  ui.Answer(IDOK);
  dlg.Cmd_OK->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w, Qt::Key_Space);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(124) ");
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\n" + app.File("tex/c_notes.txt")), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_EQ(St.LBmp_Result, 1);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), dlg.File1);
  // Back on a picture, OK takes it.
  QTest::keyClick(w, Qt::Key_Up);
  dlg.Cmd_OK->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(St.LBmp_Result, 0);
  EXPECT_EQ(St.LBmp_File, app.File("tex/b_small.bmp"));
  EXPECT_EQ(ui.boxes.size(), 1u);
}

// A whole map of 105 MB is shown and taken: the program decodes it itself, where the
// system's image reader refuses a picture above its memory limit.
TEST_F(FrmLBmpTest, AWholeMapIsShown) {
  std::filesystem::create_directories(app.File("carte"));
  const int32_t w = 5920, h = 5920;
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  ASSERT_TRUE(Bmp24_Headers_Make(w, h, Bmp_Stride(w, 24), Bmp_Pels_Per_Meter, fh, ih));
  ASSERT_GT(fh.bfSize, 105'000'000u);
  std::string head(Bmp_Headers_Size, '\0');
  Bmp_Headers_Put(reinterpret_cast<uint8_t*>(head.data()), fh, ih);
  // Black but for white stored rows first, the picture's bottom.
  head += std::string(400 * Bmp_Stride(w, 24), '\xff');
  test::Sparse_File(app.File("carte/Grande carte.bmp"), head, static_cast<off_t>(fh.bfSize - head.size()));
  St.LBmp_Folder = app.File("carte");
  Frm_LBmp dlg;
  ASSERT_EQ(St.LBmp_File, app.File("carte/Grande carte.bmp"));
  EXPECT_NE(dlg.LRes->text(), "Ce n'est pas un fichier image !!!!");
  EXPECT_EQ(St.LBmp_Width, w);
  EXPECT_EQ(St.LBmp_Height, h);
  EXPECT_EQ(dlg.Pic->Image().pixelColor(128, 128), QColor(Qt::black));
  EXPECT_EQ(dlg.Pic->Image().pixelColor(128, 250), QColor(Qt::white));
  dlg.Cmd_OK->click();
  EXPECT_EQ(St.LBmp_Result, 0);
  EXPECT_TRUE(ui.boxes.empty());
}

// The lock a save keeps beside a project is not offered as a texture.
TEST_F(FrmLBmpTest, SaveLocksAreNotListed) {
  app.Write("tex/Projet.LWM", "");
  app.Write(Save_Lock_Path(app.File("tex/Projet.LWM")).substr(app.Path().size() + 1), "");
  St.LBmp_Folder = app.File("tex");
  Frm_LBmp dlg;
  QStringList listed;
  for (int i = 0; i < dlg.File1->count(); ++i) listed << dlg.File1->item(i)->text();
  EXPECT_EQ(listed, QStringList({"A_big.bmp", "b_small.bmp", "c_notes.txt", "Projet.LWM"}));
}

// Nor are the temporary files of a save (one running, or one a kill left), of a short or a
// very long name; names that only look like them stay.
TEST_F(FrmLBmpTest, SaveTemporaryFilesAreNotListed) {
  const std::string folder = app.File("tex");
  const std::string long_name = std::string(250, 'e') + ".bmp";
  const std::string temps[] = {
      Save_Temp_Unique_Path(folder + "/Projet.LWM"),
      Save_Temp_Unique_Path(folder + "/b_small.bmp"),
      Save_Temp_Unique_Path(folder + "/" + long_name),
  };
  for (const std::string& t : temps) {
    ASSERT_EQ(t.rfind(folder + "/", 0), 0u) << t;
    app.Write(t.substr(app.Path().size() + 1), "partial");
  }
  const char* kept[] = {"Projet.LWM.~vxtmp1234", "Projet.LWM.~vxtmpABCDEF12", "x.~vxtmp12345678.bmp"};
  for (const char* k : kept) app.Write(std::string("tex/") + k, "");
  St.LBmp_Folder = folder;
  Frm_LBmp dlg;
  QStringList listed;
  for (int i = 0; i < dlg.File1->count(); ++i) listed << dlg.File1->item(i)->text();
  EXPECT_EQ(listed, QStringList({"A_big.bmp", "b_small.bmp", "c_notes.txt", "Projet.LWM.~vxtmp1234",
                                 "Projet.LWM.~vxtmpABCDEF12", "x.~vxtmp12345678.bmp"}));
}

// The red line said of a file is gone once the keyboard opens another folder; a picture's
// description is not an error line and stays until another file is chosen.
TEST_F(FrmLBmpTest, TheErrorLineGoesWithAChangeOfFolder) {
  St.LBmp_Folder = app.File("tex");
  Frm_LBmp dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QWindow* w = dlg.windowHandle();
  const QColor normal = dlg.palette().color(QPalette::Window);
  ASSERT_NE(normal, QColor(255, 0, 0));
  dlg.File1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w, Qt::Key_End);  // c_notes.txt
  ASSERT_EQ(St.LBmp_File, app.File("tex/c_notes.txt"));
  ASSERT_EQ(dlg.LRes->text(), "Ce n'est pas un fichier image !!!!");
  ASSERT_EQ(dlg.LRes->palette().color(QPalette::Window), QColor(255, 0, 0));

  // Into the subfolder Été, then back up, with the folder list's keys.
  dlg.Dir1->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(dlg.Dir1->Path().toStdString(), app.File("tex"));
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_EQ(dlg.Dir1->Path().toStdString(), app.File("tex/Été"));
  EXPECT_EQ(dlg.LRes->text(), "");
  EXPECT_EQ(dlg.LRes->palette().color(QPalette::Window), normal);
  QTest::keyClick(w, Qt::Key_Backspace);
  ASSERT_EQ(dlg.Dir1->Path().toStdString(), app.File("tex"));
  EXPECT_EQ(dlg.LRes->text(), "");
  EXPECT_EQ(dlg.LRes->palette().color(QPalette::Window), normal);

  // A picture's description stays over a change of folder.
  dlg.File1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w, Qt::Key_Home);  // A_big.bmp
  ASSERT_EQ(St.LBmp_File, app.File("tex/A_big.bmp"));
  const QString described = dlg.LRes->text();
  ASSERT_FALSE(described.isEmpty());
  dlg.Dir1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_EQ(dlg.Dir1->Path().toStdString(), app.File("tex/Été"));
  EXPECT_EQ(dlg.LRes->text(), described);
}

TEST_F(FrmLBmpTest, StartFolderFallsBackToTheProgramFolder) {
  struct Case {
    std::string folder;
    std::string opened;
  };
  const Case cases[] = {
      {"", app.Path()},
      {app.File("removed/since"), app.Path()},
      {app.File("tex/Été"), app.File("tex/Été")},
  };
  for (const Case& c : cases) {
    St.LBmp_Folder = c.folder;
    Frm_LBmp dlg;
    EXPECT_EQ(dlg.Dir1->Path().toStdString(), c.opened) << c.folder;
    EXPECT_EQ(St.LBmp_Folder, c.opened);
  }
}

TEST_F(FrmLBmpTest, OkWithoutAFileShowsMessage12AndStaysOpen) {
  St.LBmp_Folder = app.File("empty");
  Frm_LBmp dlg;
  dlg.show();
  ui.Answer(IDOK);
  dlg.Cmd_OK->click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(12) ");
  EXPECT_EQ(St.Msg_Answer, IDOK);
  EXPECT_EQ(St.LBmp_Result, 1);
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(FrmLBmpTest, CancelKeepsTheResultButRemembersTheFolder) {
  St.LBmp_Folder = app.File("tex");
  Frm_LBmp dlg;
  dlg.Dir1->Set_Path(QString::fromStdString(app.File("tex/Été")));
  EXPECT_EQ(dlg.File1->count(), 0);
  dlg.Cmd_Cancel->click();
  EXPECT_EQ(St.LBmp_Result, 1);
  EXPECT_EQ(St.LBmp_Folder, app.File("tex/Été"));
  EXPECT_FALSE(File_Exists(app.File("$TBmp$")));
}

// Moving through the files with the keyboard shows each one from the row's handler alone: no
// pending event runs inside it, where the next key would change the row under the handler.
TEST_F(FrmLBmpTest, MovingThroughTheFilesRunsNoPendingEventInsideTheHandler) {
  St.LBmp_Folder = app.File("tex");
  Frm_LBmp dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QWindow* w = dlg.windowHandle();
  dlg.File1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w, Qt::Key_Down);  // b_small.bmp, a picture
  ASSERT_EQ(St.LBmp_File, app.File("tex/b_small.bmp"));
  EXPECT_EQ(St.LBmp_Width, 128);
  QTest::keyClick(w, Qt::Key_Down);  // c_notes.txt, none
  ASSERT_EQ(St.LBmp_File, app.File("tex/c_notes.txt"));
  EXPECT_EQ(St.LBmp_Width, 0);
}

}  // namespace
}  // namespace vx
