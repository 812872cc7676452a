// The new-project wizard and the project parameters run from the main window's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/project_file.h"
#include "core/state.h"
#include "editor/frm.h"
#include "platform/qt/picture_box.h"
#include "setup/frm_cadbmp.h"
#include "setup/frm_ppro.h"
#include "tests/setup/map_fixtures.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// Fixture for the main window as started without a project. It registers the parameter dialog and
// replaces Frm_Dir with a scripted choice; the file dialogs and message boxes are answered by the
// Scripted_Ui in the order the test queues them (Answer_File, Answer). St is shared state, so each
// test reads what the commands left there.
class Wizard_Main_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window started as the program starts it, without a project.
    app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nFl1Fois=1\r\n");
    St.Language.clear();
    frm = std::make_unique<Frm>();
    Startup_Env env;
    // The start's environment checks are answered here instead of by the system: no other
    // instance, 32 bits per pixel, raster caps 1.
    env.Other_Instance_Running = [] { return false; };
    env.Bits_Per_Pixel = [] { return 32; };
    env.Raster_Caps = [] { return 1; };
    ASSERT_TRUE(frm->Form_Load(env));
    Register_Frm_PPro();
    Register_Dialog("Frm_Dir", [this] {
      St.Dir_Path = app.File(St.Dir_Title.find("Raw") != std::string::npos ? "raw" : "lcwc");
      St.Dir_Cancelled = 0;
    });
  }
  // Each call overwrites the same scan.bmp with a 24-bit map of the given size.
  std::string Map_File(int32_t w, int32_t h) {
    const std::string path = app.File("scan.bmp");
    test::Put_File(path, test::Map_Bmp_24(w, h));
    return path;
  }
  // Runs `user` on the modal dialog of that class once it is shown.
  template <class Dialog>
  void When_Shown(std::function<void(Dialog&)> user) {
    // The timer fires once the modal dialog's own event loop runs, so the dialog found is the one
    // opened by the command that follows. A failed ASSERT only leaves this lambda.
    QTimer::singleShot(0, [user] {
      auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      user(*d);
    });
  }
  // The wizard to its end: project file, map, calibration by `calibrate`, names; then OK.
  void Wizard(const std::string& project, const std::string& map, std::function<void(Frm_CadBmp&)> calibrate,
              std::function<void()> before_ok = {}) {
    // The lambda runs later, inside Cmd_New_Click, after Wizard has returned; project, map and the
    // callbacks are therefore captured by copy. Each Answer_File is queued before the double-click
    // that opens its file dialog.
    When_Shown<Frm_PPro>([=, this](Frm_PPro& d) {
      ui.Answer_File(project);
      QTest::mouseDClick(d.NomProjet, Qt::LeftButton);
      d.Cmd_Next_Projet->click();
      ui.Answer_File(map);
      QTest::mouseDClick(d.Carte, Qt::LeftButton);
      // Registered before Cmd_CadCarte, which opens the calibration dialog as a modal.
      When_Shown<Frm_CadBmp>(calibrate);
      d.Cmd_CadCarte->click();
      d.Cmd_Next_Carte->click();
      ui.Answer_File(app.File("Scan.bgl"));
      QTest::mouseDClick(d.NameBgl, Qt::LeftButton);
      ui.Answer_File(app.File("Scan_Excl.bgl"));
      QTest::mouseDClick(d.NameBglExcl, Qt::LeftButton);
      // These two double-clicks go through the Frm_Dir registered in SetUp, giving lcwc and then
      // raw.
      QTest::mouseDClick(d.Dir_LCWC, Qt::LeftButton);
      QTest::mouseDClick(d.Dir_Raw, Qt::LeftButton);
      // before_ok runs after every name is set but before OK, so a test can change the disk in
      // between.
      if (before_ok) before_ok();
      d.Cmd_OK->click();
    });
  }

  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  std::unique_ptr<Frm> frm;
};

TEST_F(Wizard_Main_Test, NewProjectFromAScannedMapOpensAndSaves) {
  // 2500 x 1200: two tiles across. The calibration view ends at (2500 - 760, 1200 - 540).
  const std::string map = Map_File(2500, 1200);
  const std::string project = app.File("Scan.LWM");
  Wizard(project, map, [](Frm_CadBmp& c) {
    c.Cmd_CadNW->click();
    test::Mouse_Move(c.Pic, QPoint(10, 20));
    QTest::mouseClick(c.Pic, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    c.HScroll->setValue(Frm_CadBmp::Scroll_Max);
    c.VScroll->setValue(Frm_CadBmp::Scroll_Max);
    c.Cmd_CadSE->click();
    test::Mouse_Move(c.Pic, QPoint(700, 500));
    QTest::mouseClick(c.Pic, Qt::LeftButton, Qt::NoModifier, QPoint(700, 500));
    // The four corners are typed in different forms: degrees:minutes:seconds with a hemisphere
    // letter, a bare integer, and a decimal. Each is confirmed with Return as a user does.
    c.NWLatDec->setText("N46:00:00");
    QTest::keyClick(c.NWLatDec, Qt::Key_Return);
    c.NWLonDec->setText("6");
    QTest::keyClick(c.NWLonDec, Qt::Key_Return);
    c.SELatDec->setText("45.5");
    QTest::keyClick(c.SELatDec, Qt::Key_Return);
    c.SELonDec->setText("E007:00:00");
    QTest::keyClick(c.SELonDec, Qt::Key_Return);
    c.Cmd_OK->click();
  });
  frm->Cmd_New_Click();
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.New_Project, 0);
  EXPECT_EQ(St.Map_Displayed, 1);
  EXPECT_EQ(St.Project_File, project);
  EXPECT_EQ(frm->windowTitle().toStdString(), Caption_Project_Open(project));
  EXPECT_EQ(std::vector<int>({St.Cal_NW_X, St.Cal_NW_Y, St.Cal_SE_X, St.Cal_SE_Y}),
            std::vector<int>({10, 20, 2440, 1160}));
  EXPECT_EQ(std::vector<int>({St.Tiles_Across, St.Tiles_Down, St.Tile_Count}), std::vector<int>({2, 1, 2}));
  // The main window shows the tiles the wizard cut, named through the tile suffix.
  ASSERT_EQ(frm->WPic.Count(), 2);
  int32_t x = 0, y = 0;
  // The pixel at the top-left of tile (1, 0) decodes to map x 2000, so 2500 columns make two tiles
  // across and 1200 rows make one down.
  test::Map_Pixel_Of(frm->WPic.Get(1, 0).Img.pixel(0, 0), x, y);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 0);

  // Saved and read back, the calibration is the one derived in the wizard.
  const double north = St.Map_North_Lat, east_x = St.Grid_East_X;
  const int16_t se_col13 = St.SE_Col13, grid_south_row8 = St.Grid_South_Row8;
  // Latitude falls 46 - 45.5 = 0.5 degrees over 1160 - 20 = 1140 rows. Row 0 lies 20 rows above
  // the NW point, giving 46 + 0.5 * 20 / 1140 ≈ 46.00877.
  EXPECT_NEAR(north, 46.0 + 0.5 * 20 / 1140, 1e-12);
  frm->Cmd_Save_Click();
  ASSERT_TRUE(std::filesystem::exists(project));
  // Every file the wizard named lies in the project's folder: written relative, so that the
  // folder can be moved whole.
  const std::string text = test::Read_File(project);
  // Each record is searched with CRLF on both sides so that only a whole line matches. A failure
  // prints the start of the file.
  for (const char* line : {"\r\n0018 \"raw\"\r\n", "\r\n0019 \"lcwc\"\r\n", "\r\n0020 \"scan.bmp\"\r\n",
                           "\r\n0030 \"Scan.bgl\"\r\n", "\r\n0031 \"Scan_Excl.bgl\"\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text.substr(0, 600);
  // The fields are zeroed so that the values checked after Project_Read can only come from the
  // file.
  St.Map_North_Lat = 0;
  St.Grid_East_X = 0;
  St.SE_Col13 = 0;
  St.Cal_SE_X = 0;
  Project_Read(project);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Cal_SE_X, 2440);
  // The file holds 15 significant digits.
  EXPECT_NEAR(St.Map_North_Lat, north, 1e-12);
  EXPECT_NEAR(St.Grid_East_X, east_x, 1e-9);
  EXPECT_EQ(St.SE_Col13, se_col13);
  EXPECT_EQ(St.Grid_South_Row8, grid_south_row8);
  // The relative names stored in the file come back as full paths inside the project's folder.
  EXPECT_EQ(St.Bgl_Name, app.File("Scan.bgl"));
  EXPECT_EQ(St.Raw_Dir, app.File("raw"));
}

TEST_F(Wizard_Main_Test, AProjectFileMadeMeanwhileIsNotOverwritten) {
  const std::string project = app.File("Late.LWM");
  // The default coordinates and the map's corners make a valid calibration as they are.
  Wizard(project, Map_File(300, 200), [](Frm_CadBmp& c) { c.Cmd_OK->click(); },
         [&] { app.Write("Late.LWM", "someone else's"); });
  // This answers the one message box the file's presence causes; its prompt must carry the "(32) "
  // code.
  ui.Answer(IDOK);
  frm->Cmd_New_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(32) ");
  EXPECT_EQ(St.Project_Is_Open, 0);
  // The project stays closed and the other writer's content is left intact.
  EXPECT_EQ(test::Read_File(project), "someone else's");
}

TEST_F(Wizard_Main_Test, CancelledWizardOpensNothing) {
  When_Shown<Frm_PPro>([this](Frm_PPro& d) {
    ui.Answer_File(app.File("Never.LWM"));
    QTest::mouseDClick(d.NomProjet, Qt::LeftButton);
    d.Cmd_Next_Projet->click();
    d.Cmd_Cancel->click();
  });
  frm->Cmd_New_Click();
  EXPECT_EQ(St.Params_Changed, 0);
  EXPECT_EQ(St.Project_Is_Open, 0);
  // Cancelling leaves New_Project at 1 and no project file name, so nothing reads as opened or
  // changed.
  EXPECT_EQ(St.New_Project, 1);
  EXPECT_EQ(St.Project_File, "");
}

TEST_F(Wizard_Main_Test, ProjectParametersOfTheOpenProject) {
  const std::string project = app.File("Open.LWM");
  Wizard(project, Map_File(300, 200), [](Frm_CadBmp& c) { c.Cmd_OK->click(); });
  frm->Cmd_New_Click();
  ASSERT_EQ(St.Project_Is_Open, 1);
  // Run on an open project, the dialog is in modification mode: its title names the file, and the
  // first-parameter and map frames are disabled. Only the BGL name and the option group can be
  // changed, and choosing option index 1 gives Sim_Target 1.
  When_Shown<Frm_PPro>([this, project](Frm_PPro& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Modification paramètres de " + project);
    EXPECT_FALSE(d.Fram_ParmDeb->isEnabled());
    EXPECT_FALSE(d.Fram_Carte->isEnabled());
    ui.Answer_File(app.File("Renamed.bgl"));
    QTest::mouseDClick(d.NameBgl, Qt::LeftButton);
    d.OPt_FS_CFS[1]->click();
    d.Cmd_OK->click();
  });
  frm->Mnu_Param_File_Click();
  EXPECT_EQ(St.Params_Changed, 1);
  EXPECT_EQ(St.Bgl_Name, app.File("Renamed.bgl"));
  EXPECT_EQ(St.Sim_Target, 1);
  EXPECT_EQ(St.Project_File, project);
  EXPECT_EQ(St.Project_Is_Open, 1);
}

}  // namespace
}  // namespace vx
