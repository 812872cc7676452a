/*
 * Tests for the project-parameters wizard Frm_PPro: its three steps (project name, map with
 * calibration, BGL names and folders), its captions in both languages, the checks behind each
 * chooser and the OK that commits the edited copy St.Project_Params_Edit into St. Each test builds
 * the dialog, queues answers in the scripted UI (file names for file choosers, IDOK for message
 * boxes) and then double-clicks, clicks or presses keys in the order a user would. The calibration
 * and folder dialogs are swapped through Register_Dialog for lambdas that act on St directly,
 * except where the real Frm_CadBmp or Frm_Dir is wanted. Message boxes are checked by the "(N)" at
 * the head of their prompt, and the fixture's counters and lists record how often, and where, each
 * swapped dialog was shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/numbers.h"
#include "core/state.h"
#include "imaging/map_import.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/progress_frame.h"
#include "setup/frm_cadbmp.h"
#include "widgets/dialog_controls.h"
#include "setup/frm_ppro.h"
#include "tests/setup/map_fixtures.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Label text as std::string, so labels compare directly with std::string expectations and
// concatenate with +.
std::string Text(const QLabel* l) { return l->text().toStdString(); }

// Gives every test a temporary application folder, a scripted UI that answers choosers and boxes
// in queue order, and helpers that drive the wizard's steps.
class PProTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With 2000-pixel tiles a 2000 x 1000 map is cut into one tile (2000 / 2000 across, 1000
    // rounded up down), which matches the 1 x 1 grid that Calibration_Confirms writes.
    St.Tile_Size = 2000;
    // Each dialog opens as the new-project wizard unless a test clears this flag before building
    // it.
    St.New_Project = 1;
  }
  // Some tests switch to ',' as decimal separator; restoring '.' keeps that choice from leaking
  // into the next test.
  void TearDown() override { Set_Decimal_Separator('.'); }

  // Writes a 24-bit bitmap of the given size under the application folder and returns its path;
  // calling it again with the same name replaces the file, which tests use to repair a damaged
  // map.
  std::string Map_File(const std::string& name, int32_t w, int32_t h) {
    const std::string path = app.File(name);
    test::Put_File(path, test::Map_Bmp_24(w, h));
    return path;
  }
  // The number a message box showed, as "(N)".
  std::string Box(std::size_t i = 0) const {
    // Out of range returns "" so EXPECT_EQ fails with a readable value instead of the test
    // crashing.
    if (i >= ui.boxes.size()) return "";
    const std::string& p = ui.boxes[i].Prompt;
    // For a prompt "(9) Paramètres..." find gives 2 and the result is "(9)"; with no ')' at all
    // find returns npos, npos + 1 wraps to 0 and the result is "".
    return p.substr(0, p.find(')') + 1);
  }

  // A calibration dialog that confirms NW (0, 0) at 46 N 6 E and SE (1000, 1000) at 45 N 7 E,
  // as the real one does on OK.
  void Calibration_Confirms() {
    // Replaces the dialog registered under this name, so every later Cmd_CadCarte click runs this
    // lambda instead of the real window until another registration takes its place.
    Register_Dialog("Frm_CadBmp", [this] {
      ++calibrations;
      // The wizard must raise the not-calibrated flag before showing the calibration, so a dialog
      // closed without OK leaves it raised.
      EXPECT_EQ(St.Map_Not_Calibrated, 1);
      // The points and coordinates go into the edited copy only; the commit into St is left to the
      // wizard's OK.
      T_Project_Params& e = St.Project_Params_Edit;
      e.Cal_NW_X = 0;
      e.Cal_NW_Y = 0;
      e.Cal_SE_X = 1000;
      e.Cal_SE_Y = 1000;
      e.Cal_NW_Set = e.Cal_SE_Set = 1;
      e.Cal_NW_Lat = 46.0;
      e.Cal_NW_Lon = 6.0;
      e.Cal_SE_Lat = 45.0;
      e.Cal_SE_Lon = 7.0;
      // A 1 x 1 grid of one tile, matching what a 2000-pixel tile size gives for the 2000 x 1000
      // maps these tests use.
      e.Tiles_Across = 1;
      e.Tiles_Down = 1;
      e.Tile_Count = 1;
      // Storing the derived values writes into St at once, which is why a later Cancel still finds
      // Map_North_Lat at 46.
      Calibration_Store(Calibration_Derive(e));
      // Clearing the flag is what the wizard reads as a confirmed calibration.
      St.Map_Not_Calibrated = 0;
    });
  }
  void Calibration_Cancelled() {
    // Counts the showing but changes nothing, so Map_Not_Calibrated stays at 1 and no point is
    // set.
    Register_Dialog("Frm_CadBmp", [this] { ++calibrations; });
  }
  void Calibration_Never() {
    // For tests where reaching the calibration would be a fault: the failure is reported without
    // stopping the test.
    Register_Dialog("Frm_CadBmp", [] { ADD_FAILURE() << "the calibration dialog was shown"; });
  }
  // Step 1 with the project's name (the one given, else New.LWM).
  void Step_1(Frm_PPro& d) {
    // A name already in the edited copy is kept, so a test may choose its own project name first
    // and still call this.
    if (St.Project_Params_Edit.Project_File.empty()) {
      ui.Answer_File(app.File("New.LWM"));
      d.NomProjet_DblClick();
    }
    // Without a name in the edited copy this click shows message 16 and step 1 stays open.
    d.Cmd_Next_Projet->click();
  }
  // Step 1 and step 2 with a confirmed calibration, ready for step 3.
  void Steps_1_And_2(Frm_PPro& d) {
    // Queues the chooser's answer before the double-click that opens it; the scripted UI hands
    // answers out in the order they were queued.
    ui.Answer_File(app.File("New.LWM"));
    d.NomProjet_DblClick();
    d.Cmd_Next_Projet->click();
    ui.Answer_File(Map_File("map.bmp", 2000, 1000));
    d.Carte_DblClick();
    // Registered before the click so the calibrate button finds the confirming lambda rather than
    // a previous one.
    Calibration_Confirms();
    d.Cmd_CadCarte->click();
    // With the calibration confirmed the "Suite" button is enabled and this click moves the wizard
    // to step 3.
    d.Cmd_Next_Carte->click();
  }
  void Names_And_Folders(Frm_PPro& d) {
    // Each file answer is queued just before the double-click it serves, so the two BGL names
    // cannot swap.
    ui.Answer_File(app.File("out/Main.bgl"));
    d.NameBgl_DblClick();
    ui.Answer_File(app.File("out/Excl.bgl"));
    d.NameBglExcl_DblClick();
    // One queue serves both folder pickers in turn: the first answer goes to the LC/WC BGL folder,
    // the second to the raw folder.
    Folder_Answers({app.File("lcwc"), app.File("raw")});
    d.Dir_LCWC_DblClick();
    d.Dir_Raw_DblClick();
  }
  // The folder picker answers these folders in turn ("" cancels).
  void Folder_Answers(std::vector<std::string> folders) {
    // The queue lives in shared storage because the registered lambda may be copied; every copy
    // then pops from the same list and an answer is used once.
    auto queue = std::make_shared<std::vector<std::string>>(std::move(folders));
    // Each showing records the title and start folder the wizard gave the picker, for tests that
    // check where it opened.
    Register_Dialog("Frm_Dir", [this, queue] {
      titles.push_back(St.Dir_Title);
      starts.push_back(St.Dir_Path);
      // ASSERT leaves only the lambda, so the picker returns without touching the cancel flag or
      // the path when answers run out.
      ASSERT_FALSE(queue->empty());
      const std::string f = queue->front();
      queue->erase(queue->begin());
      // An empty answer acts as Cancel: the flag is raised and Dir_Path keeps the start folder the
      // wizard put there.
      St.Dir_Cancelled = f.empty() ? 1 : 0;
      if (!f.empty()) St.Dir_Path = f;
    });
  }

  // Fresh folder per test; app.File builds paths inside it and app.Path is the folder itself.
  test::Temp_App_Dir app;
  // Queued answers for file choosers and message boxes, plus a log of every chooser request and
  // box prompt.
  test::Scripted_Ui ui;
  // Number of times the swapped calibration dialog was shown.
  int calibrations = 0;
  // Titles and start folders seen by the swapped folder picker, in call order.
  std::vector<std::string> titles, starts;
};

TEST_F(PProTest, NewProjectStartsFromTheNewProjectValues) {
  // Every committed value is set to something non-default first, so the checks below prove the
  // constructor cleared it rather than finding it clear.
  St.Project_File = "old.LWM";
  St.Map_Bitmap = "old.bmp";
  St.Bgl_Name = St.Bgl_Name_Excl = St.Class_Bgl_Dir = St.Raw_Dir = "old";
  St.Use_Raw_Files = St.Reuse_Raw_Files = 1;
  St.Cal_NW_Lat = St.Cal_NW_Lon = St.Cal_SE_Lat = St.Cal_SE_Lon = 1;
  St.Cal_NW_X = St.Cal_NW_Y = St.Cal_SE_X = St.Cal_SE_Y = 5;
  St.Cal_NW_Set = St.Cal_SE_Set = 1;
  St.Wizard_Project_Done = St.Wizard_Map_Done = 1;
  St.Map_Width = St.Map_Height = 99;
  St.Alt_Unit = 1;
  St.Delta_Alt = 5.5f;
  St.Sim_Target = 1;
  St.Tile_Count = 6;
  St.Tiles_Across = 3;
  St.Tiles_Down = 2;
  // Built with New_Project at 1 from SetUp, so the constructor resets both St and the edited copy
  // to the new-project values.
  Frm_PPro d;

  EXPECT_EQ(St.Project_File, "");
  // The new-project defaults for the four coordinates are these exact values, compared with
  // EXPECT_EQ on doubles since they are assigned, not computed.
  EXPECT_EQ(St.Cal_NW_Lat, 45.10986328125);
  EXPECT_EQ(St.Cal_NW_Lon, 45.0);
  EXPECT_EQ(St.Cal_SE_Lat, 45.0);
  EXPECT_EQ(St.Cal_SE_Lon, 45.144684375);
  EXPECT_EQ(St.Map_Bitmap + St.Bgl_Name + St.Bgl_Name_Excl + St.Class_Bgl_Dir + St.Raw_Dir, "");
  // Fourteen fields, all expected at zero after the reset.
  EXPECT_EQ(std::vector<int>({St.Use_Raw_Files, St.Reuse_Raw_Files, St.Cal_NW_X, St.Cal_NW_Y, St.Cal_SE_X,
                              St.Cal_SE_Y, St.Cal_NW_Set, St.Cal_SE_Set, St.Wizard_Project_Done, St.Wizard_Map_Done,
                              St.Map_Width, St.Map_Height, St.Alt_Unit, St.Sim_Target}),
            std::vector<int>(14, 0));
  EXPECT_EQ(St.Delta_Alt, 0.0f);
  // The constructor resets the other committed values but leaves these three as they were set
  // above.
  EXPECT_EQ(std::vector<int>({St.Tile_Count, St.Tiles_Across, St.Tiles_Down}), std::vector<int>({6, 3, 2}))
      << "the committed tile counts are not touched";

  // The edited copy starts from the same defaults as St.
  const T_Project_Params& e = St.Project_Params_Edit;
  EXPECT_EQ(e.Cal_NW_Lat, 45.10986328125);
  EXPECT_EQ(e.Cal_SE_Lon, 45.144684375);
  EXPECT_EQ(e.Project_File + e.Map_Bitmap + e.Raw_Dir, "");
  EXPECT_EQ(e.Cal_NW_Set + e.Cal_SE_Set + e.Use_Raw_Files + e.Alt_Unit + e.Sim_Target, 0);

  // Only step 1's frame is open at the start; the map and BGL frames wait for their step.
  EXPECT_TRUE(d.Fram_ParmDeb->isEnabled());
  EXPECT_FALSE(d.Fram_Carte->isEnabled());
  EXPECT_FALSE(d.Fram_Bgl->isEnabled());
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
  // These frames belong to no step and stay enabled throughout.
  for (QGroupBox* g : {d.Frame1, d.Fram_LCWC, d.Frame2, d.Frame3, d.Frame5}) EXPECT_TRUE(g->isEnabled());
  // The tile-cutting progress frame is hidden until a cut runs.
  EXPECT_FALSE(d.Fram_Creat_2500->isVisible());
  // Every path, coordinate and distance label starts empty.
  for (QLabel* l : {d.NomProjet, d.Carte, d.NameBgl, d.NameBglExcl, d.Dir_LCWC, d.Dir_Raw, d.L_LatNW, d.L_LatNW_Dec,
                    d.L_LonNW, d.L_LonNW_Dec, d.L_LatSE, d.L_latSE_Dec, d.L_LonSE, d.L_LonSE_Dec, d.DV2Pix, d.DH2Pix})
    EXPECT_EQ(Text(l), "") << l->objectName().toStdString();
  EXPECT_FALSE(d.Chk_Dir_Raw->isChecked());
  EXPECT_FALSE(d.Chk_ReUse_Raw->isChecked());
  // Index 0 of each option pair is the default choice: metres and the first simulator.
  EXPECT_TRUE(d.Opt_Meter_Feet[0]->isChecked());
  EXPECT_TRUE(d.OPt_FS_CFS[0]->isChecked());
  EXPECT_EQ(d.Delta_Alt->text(), "0");
  // Paths are aligned right, so the end of a long path stays in view.
  EXPECT_TRUE(d.NomProjet->alignment() & Qt::AlignRight);
}

TEST_F(PProTest, CaptionsFollowTheLanguage) {
  struct Case {
    const char* lang;
    std::vector<std::string> want;
  };
  // One list per language, in the same order as the widgets gathered in got below.
  const std::vector<Case> cases = {
      {"FR",
       {"Nouveau Projet", "Paramètres du projet", "Projet:", "Suivant", "Carte", "Carte:",
        "Coordonnées NW/SE dans la carte", "Suite", "Fill/Polys LWM-VTP/Lignes Bgls", "Nom bgl:", "Nom bgl:",
        "LC et WC Bgls", "Utiliser le fichier .raw general", "Mettre à jour le fichier .raw general",
        "Dist. horiz. entre 2 pixels", "Dist. vert. entre 2 pixels", "Mètres", "Pieds"}},
      {"US",
       {"New File", "Project parameters", "Project:", "Next", "Map", "Map:", "NW/SE coordinates in the map", "Next",
        "Fill/Polys LWM-VTP/Lines Bgls", "Bgl name:", "Bgl name:", "LC and WC Bgls", "Use .raw general file",
        "Update .raw general file", "Horiz. dist. between 2 pixels", "Vert. dist. between 2 pixels", "Meters",
        "Feet"}},
  };
  for (const Case& c : cases) {
    St.Language = c.lang;
    // The captions are set when the dialog is built, so a dialog is built for each language.
    Frm_PPro d;
    const std::vector<std::string> got = {
        d.windowTitle().toStdString(),      d.Fram_ParmDeb->title().toStdString(), Text(d.L_NomProjet),
        d.Cmd_Next_Projet->text().toStdString(), d.Fram_Carte->title().toStdString(), Text(d.L_Carte),
        d.Cmd_CadCarte->text().toStdString(),    d.Cmd_Next_Carte->text().toStdString(),
        d.Fram_Bgl->title().toStdString(),       Text(d.L_NameBgl),
        Text(d.L_NameBglExcl),                   d.Fram_LCWC->title().toStdString(),
        d.Chk_Dir_Raw->text().toStdString(),     d.Chk_ReUse_Raw->text().toStdString(),
        Text(d.LDH2Pix),                         Text(d.LDV2Pix),
        d.Opt_Meter_Feet[0]->text().toStdString(), d.Opt_Meter_Feet[1]->text().toStdString()};
    EXPECT_EQ(got, c.want) << c.lang;
    // The captions that are the same in both languages.
    EXPECT_EQ(d.Frame1->title(), "Exclude Bgls");
    EXPECT_EQ(d.Frame3->title(), "Re-Mesh");
    EXPECT_EQ(d.Frame5->title(), "FS/CFS");
    EXPECT_EQ(Text(d.Label2) + Text(d.Label6) + Text(d.Label5) + Text(d.Label7), "NW PointSE PointLat:Lon:");
    EXPECT_EQ(Text(d.Label1) + Text(d.Label3) + Text(d.Label4), "Directory Bgl :Directory Raw :Delta altitude :");
    EXPECT_EQ(d.OPt_FS_CFS[0]->text() + d.OPt_FS_CFS[1]->text(), "FS2002CFS2");
  }
  // In modify mode the title names the open project instead of "New File".
  St.New_Project = 0;
  St.Project_File = "/p/Alps.LWM";
  St.Language = "US";
  // A temporary dialog is enough, since only its title is read.
  EXPECT_EQ(Frm_PPro().windowTitle(), "Parameters modification for /p/Alps.LWM");
  St.Language = "FR";
  EXPECT_EQ(Frm_PPro().windowTitle(), QString::fromUtf8("Modification paramètres de /p/Alps.LWM"));
}

TEST_F(PProTest, OkBeforeTheStepsAreDoneAndStepOneWithoutAName) {
  // Shown so the box's focus handling has a visible window to act on.
  Frm_PPro d;
  d.show();
  // Each box shown takes one queued answer; IDOK closes it.
  ui.Answer(IDOK);
  // OK before any step is done shows message 9 and names the first unfinished entry.
  d.Cmd_OK->click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Box(), "(9)");
  // No language is set in this test, so the French captions are expected.
  EXPECT_NE(ui.boxes[0].Prompt.find("Paramètres du projet : Suivant"), std::string::npos) << ui.boxes[0].Prompt;
  // Step 1 closes behind "Suivant": not without the project's name.
  ui.Answer(IDOK);
  // Clicked with no project name yet: message 16, and the wizard stays on step 1.
  d.Cmd_Next_Projet->click();
  EXPECT_EQ(Box(1), "(16)");
  EXPECT_EQ(St.Wizard_Project_Done, 0);
  EXPECT_TRUE(d.Fram_ParmDeb->isEnabled());
  EXPECT_FALSE(d.Fram_Carte->isEnabled());
  ui.Answer_File(app.File("New.LWM"));
  d.NomProjet_DblClick();
  // With a name in the edited copy, Suivant closes step 1 and opens step 2.
  d.Cmd_Next_Projet->click();
  EXPECT_EQ(St.Wizard_Project_Done, 1);
  EXPECT_FALSE(d.Fram_ParmDeb->isEnabled());
  EXPECT_TRUE(d.Fram_Carte->isEnabled());
  // Step 2 opens with its own Suite button disabled until a calibration is confirmed.
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
  EXPECT_FALSE(d.Fram_Bgl->isEnabled());
  ui.Answer(IDOK);
  // OK is still refused: the third box names the map step as unfinished.
  d.Cmd_OK->click();
  ASSERT_EQ(ui.boxes.size(), 3u);
  EXPECT_EQ(Box(2), "(9)");
  EXPECT_NE(ui.boxes[2].Prompt.find("Carte : Suite"), std::string::npos) << ui.boxes[2].Prompt;
  EXPECT_TRUE(d.isVisible());
  // Nothing is committed while any step is unfinished.
  EXPECT_EQ(St.Params_Changed, 0);
}

TEST_F(PProTest, ProjectFileMustNotExistYet) {
  St.Language = "US";
  app.Write("Exists.LWM", "x");
  // A folder with a project's extension, to show that a folder is refused like a file.
  fs::create_directories(app.File("Folder.LWM"));
  // The chooser opens beside the last project, never in the program folder.
  fs::create_directories(app.File("old"));
  // The recent project's folder is where the chooser must open.
  St.Recent_Projects[0] = app.File("old/Old.LWM");
  Frm_PPro d;
  // An existing file, an existing folder, then Cancel: nothing changes.
  ui.Answer_File(app.File("Exists.LWM"));
  ui.Answer(IDOK);
  ui.Answer_File(app.File("Folder.LWM"));
  ui.Answer(IDOK);
  ui.Answer_File("");
  d.NomProjet_DblClick();
  EXPECT_EQ(Box(0), "(501)");
  EXPECT_EQ(Box(1), "(501)");
  // Three choosers: the existing file, the existing folder, then the cancel.
  EXPECT_EQ(ui.file_dialogs.size(), 3u);
  EXPECT_EQ(Text(d.NomProjet), "");
  EXPECT_EQ(St.Project_Params_Edit.Project_File, "");
  // The first request shows how the chooser was opened.
  const File_Dialog_Request& r = ui.file_dialogs[0];
  EXPECT_EQ(r.Title, "File Name");
  EXPECT_EQ(r.Init_Dir, app.File("old"));
  EXPECT_EQ(r.File_Name, "");
  EXPECT_EQ(r.Filter, "Projet (*.LWM)|*.LWM");
  // A save chooser is used, since an open chooser would demand an existing file.
  EXPECT_EQ(r.Action, Dialog_Save_As) << "a name that does not exist yet must be accepted";
  // A new name is taken.
  ui.Answer_File(app.File("New.LWM"));
  d.NomProjet_DblClick();
  EXPECT_EQ(Text(d.NomProjet), app.File("New.LWM"));
  EXPECT_EQ(St.Project_Params_Edit.Project_File, app.File("New.LWM"));
  // The name lives in the edited copy only until OK commits it.
  EXPECT_EQ(St.Project_File, "") << "nothing committed before OK";
}

// The generation writes the exclusion under exactly the name chosen, and replaces only its
// own kind of file: a name without ".bgl" is refused when it is chosen, not written once and
// refused at every later generation.
TEST_F(PProTest, AnExclusionNameWithoutBglIsRefusedWhenChosen) {
  // None of these ends in ".bgl": no extension, another extension, ".bgl" followed by another
  // suffix, and "bgl" as the whole name.
  for (const char* refused : {"out/Exclusion", "out/Exclusion.txt", "out/Exclusion.bgl.old", "out/bgl"}) {
    SCOPED_TRACE(refused);
    // The box log is cleared per case so Box(0) reads this case's message.
    ui.boxes.clear();
    Frm_PPro d;
    ui.Answer_File(app.File(refused));
    // One IDOK for the refusal box; no later chooser answer is queued, so the refusal ends the
    // choice.
    ui.Answer(IDOK);
    d.NameBglExcl_DblClick();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Box(0), "(1)");
    EXPECT_EQ(Text(d.NameBglExcl), "");
    EXPECT_EQ(St.Project_Params_Edit.Bgl_Name_Excl, "");
  }
  // The extension check ignores case: ".BGL" is taken as it is.
  for (const char* taken : {"out/Exclusion.bgl", "out/Exclusion.BGL"}) {
    SCOPED_TRACE(taken);
    ui.boxes.clear();
    Frm_PPro d;
    ui.Answer_File(app.File(taken));
    d.NameBglExcl_DblClick();
    // No box at all for an accepted name.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Text(d.NameBglExcl), app.File(taken));
    EXPECT_EQ(St.Project_Params_Edit.Bgl_Name_Excl, app.File(taken));
  }
}

TEST_F(PProTest, ProjectNameThatOpenWouldRefuseIsRefused) {
  // The wizard takes only names that File > Open takes back; a refusal says why, and the
  // dialog comes back with the name as it was typed, to be corrected.
  fs::create_directories(app.File("Forêts"));
  // Each typed name is broken in one way (accents, two dots, leading space, space before the dot,
  // long extension, '+') with the exact reason text expected.
  struct Case {
    std::string typed;
    std::string reason;
  } cases[] = {
      {"Carte été.LWM", "Caractères refusés : é (U+00E9)"},
      {"Forêt à côté.LWM", "Caractères refusés : ê (U+00EA)  à (U+00E0)  ô (U+00F4)  é (U+00E9)"},
      {"Alpes v1.2.LWM", "Le nom a plus d'un point."},
      {" Alpes.LWM", "Le nom commence par une espace."},
      {"Alpes .LWM", "Le nom a une espace avant son point."},
      {"Alpes.LWMX", "L'extension du nom a plus de 3 caractères."},
      {"Alpes+.LWM", "Caractères refusés : +"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.boxes.clear();
    ui.file_dialogs.clear();
    Frm_PPro d;
    // The refused name, an IDOK for the box, then a cancel for the chooser that comes back.
    ui.Answer_File(app.File("Forêts/" + c.typed));
    ui.Answer(IDOK);
    ui.Answer_File("");
    d.NomProjet_DblClick();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Box(0), "(17)");
    // The prompt ends with the fixed line about the kept name and then the case's reason, so the
    // reason is the last part of the box.
    EXPECT_TRUE(ui.boxes[0].Prompt.ends_with("Le nom tapé est gardé.\r\n" + c.reason)) << ui.boxes[0].Prompt;
    EXPECT_EQ(ui.boxes[0].Prompt.find("existant"), std::string::npos) << "no generic reasons";
    // Two choosers: the first with the bad name, the second shown again after the refusal.
    ASSERT_EQ(ui.file_dialogs.size(), 2u) << "the dialog is shown again";
    // The second chooser opens in the folder of the refused name and offers the name itself as
    // typed.
    EXPECT_EQ(ui.file_dialogs[1].Init_Dir, app.File("Forêts"));
    EXPECT_EQ(ui.file_dialogs[1].File_Name, c.typed) << "the name typed is kept";
    EXPECT_EQ(Text(d.NomProjet), "");
    EXPECT_EQ(St.Project_Params_Edit.Project_File, "");
  }
  // Corrected in the dialog that came back, the name is taken.
  ui.boxes.clear();
  {
    Frm_PPro d;
    // An accented name first, refused, then the corrected name in the chooser that came back: one
    // box and the corrected name taken.
    ui.Answer_File(app.File("Forêts/Forêt.LWM"));
    ui.Answer(IDOK);
    ui.Answer_File(app.File("Forêts/Foret.LWM"));
    d.NomProjet_DblClick();
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(St.Project_Params_Edit.Project_File, app.File("Forêts/Foret.LWM"));
  }
  Frm_PPro d;
  // Spaces inside the name and a single dot before the extension pass every check.
  ui.Answer_File(app.File("Carte ete v1.LWM"));
  d.NomProjet_DblClick();
  EXPECT_EQ(St.Project_Params_Edit.Project_File, app.File("Carte ete v1.LWM"));
}

TEST_F(PProTest, CancelledSecondCalibrationKeepsWhatTheFirstAccepted) {
  Frm_PPro d;
  ui.Answer_File(app.File("New.LWM"));
  d.NomProjet_DblClick();
  // The name was chosen just above, so Step_1 only clicks Suivant.
  Step_1(d);
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  d.Carte_DblClick();
  Calibration_Confirms();
  d.Cmd_CadCarte->click();
  ASSERT_TRUE(d.Cmd_Next_Carte->isEnabled());
  // A copy of what the first calibration put in the edited copy, for comparison after the
  // cancelled one.
  const T_Project_Params accepted = St.Project_Params_Edit;
  const std::string shown = Text(d.L_LatNW);
  // The real window: a point clicked, a latitude typed, then Cancel.
  Register_Dialog("Frm_CadBmp", [] {
    Frm_CadBmp cal;
    cal.show();
    cal.Cmd_CadNW_Click();
    // Moves the pointer over the picture, then clicks to place the NW point there.
    cal.Pic_MouseMove(20, 30);
    cal.Pic_Click();
    cal.NWLatDec->setText("47.5");
    // The typed latitude is accepted by the field before Cancel throws it away.
    EXPECT_TRUE(cal.NWLatDec_Validate());
    cal.Cmd_Cancel->click();
  });
  d.Cmd_CadCarte->click();
  const T_Project_Params& e = St.Project_Params_Edit;
  // The points and their set flags are those of the first, accepted calibration.
  EXPECT_EQ(std::vector<int>({e.Cal_NW_X, e.Cal_NW_Y, e.Cal_SE_X, e.Cal_SE_Y, e.Cal_NW_Set, e.Cal_SE_Set}),
            std::vector<int>({accepted.Cal_NW_X, accepted.Cal_NW_Y, accepted.Cal_SE_X, accepted.Cal_SE_Y,
                              accepted.Cal_NW_Set, accepted.Cal_SE_Set}));
  EXPECT_EQ(e.Cal_NW_Lat, accepted.Cal_NW_Lat);
  EXPECT_TRUE(d.Cmd_Next_Carte->isEnabled()) << "\"Suite\" stays available";
  EXPECT_EQ(Text(d.L_LatNW), shown);
}

TEST_F(PProTest, OnlyAnEightOrTwentyFourBitMapThatCanBeCutIsTaken) {
  using test::Bmp_Spec;
  using test::Make_Bmp;
  // Builds a bitmap description with a zeroed pixel buffer sized as row stride times rows; a
  // negative width counts as zero and a negative height by its absolute value, so the buffer size
  // is never negative.
  auto spec = [](int32_t w, int32_t h, uint16_t bits) {
    Bmp_Spec s;
    s.Width = w;
    s.Height = h;
    s.Bits = bits;
    s.Pixels.assign(Bmp_Stride(static_cast<uint64_t>(w < 0 ? 0 : w), bits) * static_cast<uint64_t>(h < 0 ? -h : h), 0);
    return s;
  };
  struct Case {
    const char* name;
    test::Bytes file;
    const char* box;
  };
  // A one-pixel buffer with 400000 x 400000 written into the headers, so the file is small while
  // the headers claim a huge image.
  Bmp_Spec huge = spec(1, 1, 24);
  huge.Width = 400000;
  huge.Height = 400000;
  // A valid 100 x 100 bitmap with its last 10 bytes cut off.
  test::Bytes truncated = Make_Bmp(spec(100, 100, 24));
  truncated.resize(truncated.size() - 10);
  Bmp_Spec not_bm = spec(4, 4, 24);
  // The first byte of the file mark is changed, so the file no longer starts as a bitmap.
  not_bm.Mark[0] = 'X';
  Bmp_Spec rle8 = spec(4, 4, 8);
  rle8.Compression = 1;  // BI_RLE8
  // Extra bytes after the headers, given to the compressed 8-bit case.
  rle8.Extra.assign(1024, 0);
  // Each says what is wrong: another depth (10), damaged or truncated (34), compressed (40).
  const std::vector<Case> cases = {
      {"16 bits", Make_Bmp(spec(4, 4, 16)), "(10)"},
      {"32 bits", Make_Bmp(spec(4, 4, 32)), "(10)"},
      {"not a bitmap", Make_Bmp(not_bm), "(10)"},
      {"8 bits run-length compressed", Make_Bmp(rle8), "(40)"},
      {"zero width", Make_Bmp(spec(0, 4, 24)), "(34)"},
      {"negative width", Make_Bmp(spec(-4, 4, 24)), "(34)"},
      {"zero height", Make_Bmp(spec(4, 0, 24)), "(34)"},
      {"negative height", Make_Bmp(spec(4, -4, 24)), "(10)"},
      {"oversized", Make_Bmp(huge), "(34)"},
      {"pixels missing", truncated, "(34)"},
      {"shorter than its headers", test::Bytes(30, 'B'), "(34)"},
  };
  // One dialog for all cases: each refusal leaves its fields empty, so the next case starts from
  // the same state.
  Frm_PPro d;
  for (const Case& c : cases) {
    test::Put_File(app.File("bad.bmp"), c.file);
    ui.boxes.clear();
    ui.Answer_File(app.File("bad.bmp"));
    // IDOK for the refusal box, then a cancel for the chooser that opens again, so each case shows
    // one box.
    ui.Answer(IDOK);
    ui.Answer_File("");
    d.Carte_DblClick();
    EXPECT_EQ(Box(), c.box) << c.name;
    EXPECT_EQ(ui.boxes.size(), 1u) << c.name;
  }
  // A tile grid too large for 16-bit tile numbers: 200 x 200 tiles of one pixel.
  St.Tile_Size = 1;
  test::Put_File(app.File("bad.bmp"), test::Map_Bmp_24(200, 200));
  ui.boxes.clear();
  ui.Answer_File(app.File("bad.bmp"));
  ui.Answer(IDOK);
  ui.Answer_File("");
  d.Carte_DblClick();
  EXPECT_EQ(Box(), "(41)");
  // Restored so later checks cut with the fixture's tile size.
  St.Tile_Size = 2000;
  // A path that is not there.
  ui.boxes.clear();
  ui.Answer_File(app.File("missing.bmp"));
  ui.Answer(IDOK);
  ui.Answer_File("");
  d.Carte_DblClick();
  // A missing file gets message 1 and no map field, size or point is set.
  EXPECT_EQ(Box(), "(1)");
  EXPECT_EQ(Text(d.Carte), "");
  EXPECT_EQ(St.Project_Params_Edit.Map_Bitmap, "");
  EXPECT_EQ(St.Project_Params_Edit.Map_Width, 0);
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Set, 0);
}

TEST_F(PProTest, ChosenMapPutsThePointsOnItsCorners) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    ui.file_dialogs.clear();
    Frm_PPro d;
    Step_1(d);
    ui.file_dialogs.clear();
    // The same size in 8-bit and in 24-bit; each choice replaces the previous map.
    for (bool eight : {false, true}) {
      const std::string path = app.File(eight ? "map8.bmp" : "map.bmp");
      test::Put_File(path, eight ? test::Map_Bmp_8(2000, 1000) : test::Map_Bmp_24(2000, 1000));
      ui.Answer_File(path);
      d.Carte_DblClick();
      const T_Project_Params& e = St.Project_Params_Edit;
      EXPECT_EQ(Text(d.Carte), path);
      EXPECT_EQ(e.Map_Bitmap, path);
      // The points go on the first and last pixel: for a 2000 x 1000 map NW is (0, 0) and SE is
      // (2000 - 1, 1000 - 1) = (1999, 999), both marked set.
      EXPECT_EQ(std::vector<int>({e.Map_Width, e.Map_Height, e.Cal_NW_X, e.Cal_NW_Y, e.Cal_NW_Set, e.Cal_SE_X,
                                  e.Cal_SE_Y, e.Cal_SE_Set}),
                std::vector<int>({2000, 1000, 0, 0, 1, 1999, 999, 1}));
      EXPECT_EQ(e.Cal_NW_Lat, 45.10986328125) << "the coordinates are left as they are";
      // A map chosen is not a calibrated map, so Suite stays disabled.
      EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
    }
    // The log was cleared after Step_1, so the front is the first map chooser.
    const File_Dialog_Request& r = ui.file_dialogs.front();
    EXPECT_EQ(r.Title, std::string(lang) == "US" ? "Map File" : "Carte");
    EXPECT_EQ(r.Filter, "BMP (*.Bmp)|*.Bmp");
    // Step_1 named the project in the application folder, and the map chooser opens beside it.
    EXPECT_EQ(r.Init_Dir, app.Path());
    EXPECT_EQ(r.Action, Dialog_Open);
  }
}

TEST_F(PProTest, CalibrationWithoutAMapOpensNothing) {
  Calibration_Never();
  Frm_PPro d;
  Step_1(d);
  ui.Answer(IDOK);
  d.Cmd_CadCarte->click();
  EXPECT_EQ(Box(), "(107)");
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
}

TEST_F(PProTest, ConfirmedCalibrationEnablesNextAndIsShown) {
  // The same calibration under each separator; the distance labels must use the separator in
  // force.
  for (char sep : {'.', ','}) {
    Set_Decimal_Separator(sep);
    Frm_PPro d;
    Step_1(d);
    ui.Answer_File(Map_File("map.bmp", 2000, 1000));
    d.Carte_DblClick();
    Calibration_Confirms();
    // The first tile is deleted before the click, so finding it again proves the click cut the
    // map.
    fs::remove(Map_Tile_File(Tile_Suffix_Of(0, 0)));
    d.Cmd_CadCarte->click();
    EXPECT_TRUE(fs::exists(Map_Tile_File(Tile_Suffix_Of(0, 0)))) << "the map is cut before the calibration";
    EXPECT_TRUE(d.Cmd_Next_Carte->isEnabled());
    // Degrees, minutes and seconds with four decimals, and a zero-padded three-digit longitude.
    EXPECT_EQ(Text(d.L_LatNW), "N46:00:00.0000");
    EXPECT_EQ(Text(d.L_LonNW), "E006:00:00.0000");
    EXPECT_EQ(Text(d.L_LatSE), "N45:00:00.0000");
    EXPECT_EQ(Text(d.L_LonSE), "E007:00:00.0000");
    // The decimal labels show whole degrees with no fraction.
    EXPECT_EQ(Text(d.L_LatNW_Dec) + " " + Text(d.L_LonNW_Dec) + " " + Text(d.L_latSE_Dec) + " " + Text(d.L_LonSE_Dec),
              "46 6 45 7");
    // 111.16475 m and 77.3289 m, cut to two decimals.
    EXPECT_EQ(Text(d.DV2Pix), std::string("111") + sep + "16");
    // Cut, not rounded: 77.3289 shows as 77.32.
    EXPECT_EQ(Text(d.DH2Pix), std::string("77") + sep + "32");
    // The import showed its progress on the dialog's own controls and hid them again.
    EXPECT_EQ(Text(d.LTex2500), "Création de 1 .bmp temporaires");
    EXPECT_TRUE(d.Fram_Creat_2500->isHidden());
  }
  // One calibration per separator.
  EXPECT_EQ(calibrations, 2);
}

// The cut runs on the dialog's thread: its frame shows the tile count and the percentage whole
// at each step, though no event is handled between the steps to lay the frame out again.
TEST_F(PProTest, TheCutsFrameShowsItsCountAndPercentageWhole) {
  Frm_PPro d;
  d.show();
  QApplication::processEvents();
  // The progress object of the dialog, fed directly as the import would feed it.
  Progress_Owner& p = d.Progress();
  // As the import shows its frame, then its first tile and a later percentage.
  p.Set_Title("Création de 100 .bmp temporaires");
  p.Set_Percent("0%");
  p.Set_Count("");
  p.Set_Frame_Visible(true);
  for (const auto& [count, percent] : std::vector<std::pair<std::string, std::string>>{
           {" 1", "0%"}, {" 57", "70%"}, {" 100", "100%"}}) {
    p.Set_Count(count);
    p.Set_Percent(percent);
    // Repaint without handling events, as the cut does between its steps.
    p.Repaint();
    for (QLabel* l : {d.LNbTex, d.LPourCent, d.LTex2500}) {
      // Each label is at least as wide as its text needs and lies inside the frame.
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString() << " at " << count;
      EXPECT_TRUE(d.Fram_Creat_2500->rect().contains(l->geometry())) << l->objectName().toStdString();
    }
  }
  p.Set_Frame_Visible(false);
}

TEST_F(PProTest, CancelledCalibrationLeavesNextDisabled) {
  Frm_PPro d;
  Step_1(d);
  // A 300 x 200 map, cut into one tile with 2000-pixel tiles.
  ui.Answer_File(Map_File("map.bmp", 300, 200));
  d.Carte_DblClick();
  Calibration_Cancelled();
  d.Cmd_CadCarte->click();
  EXPECT_EQ(calibrations, 1);
  // Cancel left the flag raised by the wizard, and no coordinate or distance is shown.
  EXPECT_EQ(St.Map_Not_Calibrated, 1);
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
  EXPECT_EQ(Text(d.L_LatNW) + Text(d.DV2Pix), "");
}

TEST_F(PProTest, ACalibrationCancelledAfterAConfirmedOneLeavesNoDeadNext) {
  Frm_PPro d;
  Step_1(d);
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  d.Carte_DblClick();
  Calibration_Confirms();
  d.Cmd_CadCarte->click();
  ASSERT_TRUE(d.Cmd_Next_Carte->isEnabled());
  // The calibration dialog closed without OK puts the committed points (none yet) back.
  Register_Dialog("Frm_CadBmp", [] {
    // The committed flags of a new project are both 0, so this puts the edited points back to
    // unset.
    St.Project_Params_Edit.Cal_NW_Set = St.Cal_NW_Set;
    St.Project_Params_Edit.Cal_SE_Set = St.Cal_SE_Set;
  });
  d.Cmd_CadCarte->click();
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
  // Called directly because the disabled button cannot be clicked: the handler itself refuses to
  // end step 2.
  d.Cmd_Next_Carte_Click();
  EXPECT_EQ(St.Wizard_Map_Done, 0);
}

TEST_F(PProTest, AnotherMapAfterACalibrationMustBeCalibratedAgain) {
  Frm_PPro d;
  Step_1(d);
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  d.Carte_DblClick();
  Calibration_Confirms();
  d.Cmd_CadCarte->click();
  ASSERT_TRUE(d.Cmd_Next_Carte->isEnabled());
  // A second map of another size replaces the first.
  ui.Answer_File(Map_File("other.bmp", 3000, 1500));
  d.Carte_DblClick();
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled()) << "the old tiles and calibration do not fit the new map";
  // Cancelling the choice of a map keeps what there was.
  ui.Answer_File("");
  d.Carte_DblClick();
  // A cancelled choice keeps the second map and its size.
  EXPECT_EQ(St.Project_Params_Edit.Map_Width, 3000);
  // The second map is cut and calibrated again, which is the second count below.
  d.Cmd_CadCarte->click();
  EXPECT_TRUE(d.Cmd_Next_Carte->isEnabled());
  EXPECT_EQ(calibrations, 2);
}

TEST_F(PProTest, AMapThatCannotBeCutIsNotCalibrated) {
  Frm_PPro d;
  Step_1(d);
  // A valid map first, so it is taken when chosen.
  const std::string map = Map_File("map.bmp", 300, 200);
  ui.Answer_File(map);
  d.Carte_DblClick();
  Calibration_Never();
  // Changed on disk since it was chosen.
  test::Put_File(map, test::Bytes(30, 'B'));
  ui.Answer(IDOK);
  d.Cmd_CadCarte->click();
  EXPECT_EQ(Box(), "(34)");  // now truncated: damaged, not of another depth
  EXPECT_NE(ui.boxes.back().Prompt.find(map), std::string::npos) << "the message names the map";
  // Its tiles cannot be written.
  Map_File("map.bmp", 300, 200);
  fs::remove_all(app.File("Temp"));
  // A file named Temp where the tiles' folder is expected, so the tiles cannot be written.
  app.Write("Temp", "a file where the folder should be");
  ui.Answer(IDOK);
  d.Cmd_CadCarte->click();
  EXPECT_EQ(Box(1), "(261)");
  // The folder's path is followed by a line break in the prompt, which tells the folder from a
  // longer path.
  EXPECT_NE(ui.boxes.back().Prompt.find(app.File("Temp") + "\r\n"), std::string::npos) << "it names the folder";
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
  // A failed cut keeps the chosen map in the edited copy but leaves Suite disabled.
  EXPECT_EQ(St.Project_Params_Edit.Map_Bitmap, map);
}

TEST_F(PProTest, StepThreeAfterTheMap) {
  Frm_PPro d;
  Steps_1_And_2(d);
  // Suite marks step 2 done, closes steps 1 and 2 and opens the BGL step.
  EXPECT_EQ(St.Wizard_Map_Done, 1);
  EXPECT_FALSE(d.Cmd_Next_Carte->isEnabled());
  EXPECT_FALSE(d.Fram_Carte->isEnabled());
  EXPECT_FALSE(d.Fram_ParmDeb->isEnabled());
  EXPECT_TRUE(d.Fram_Bgl->isEnabled());
}

TEST_F(PProTest, BglNamesAndFolders) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    const bool us = std::string(lang) == "US";
    ui.file_dialogs.clear();
    titles.clear();
    starts.clear();
    Frm_PPro d;
    // New names and existing files alike; Cancel keeps the name.
    app.Write("Old.bgl", "x");
    ui.Answer_File(app.File("New.bgl"));
    d.NameBgl_DblClick();
    ui.Answer_File(app.File("Old.bgl"));
    d.NameBglExcl_DblClick();
    // Cancels on both fields leave the names chosen before.
    ui.Answer_File("");
    d.NameBgl_DblClick();
    ui.Answer_File("");
    d.NameBglExcl_DblClick();
    EXPECT_EQ(Text(d.NameBgl), app.File("New.bgl"));
    EXPECT_EQ(Text(d.NameBglExcl), app.File("Old.bgl"));
    EXPECT_EQ(St.Project_Params_Edit.Bgl_Name, app.File("New.bgl"));
    EXPECT_EQ(St.Project_Params_Edit.Bgl_Name_Excl, app.File("Old.bgl"));
    ASSERT_EQ(ui.file_dialogs.size(), 4u);
    // The title of the main BGL chooser differs by language; the filter and start folder below do
    // not.
    EXPECT_EQ(ui.file_dialogs[0].Title, us ? "BGL name" : "BGL");
    EXPECT_EQ(ui.file_dialogs[1].Filter, "BGL (*.Bgl)|*.Bgl");
    // No map or project was chosen here, and the chooser opens in the application folder.
    EXPECT_EQ(ui.file_dialogs[1].Init_Dir, app.Path());

    // Two folders chosen, then two pickers cancelled.
    Folder_Answers({app.File("lcwc"), app.File("raw"), "", ""});
    d.Dir_LCWC_DblClick();
    d.Dir_Raw_DblClick();
    d.Dir_LCWC_DblClick();
    d.Dir_Raw_DblClick();
    EXPECT_EQ(Text(d.Dir_LCWC), app.File("lcwc"));
    EXPECT_EQ(Text(d.Dir_Raw), app.File("raw"));
    EXPECT_EQ(St.Project_Params_Edit.Class_Bgl_Dir, app.File("lcwc"));
    EXPECT_EQ(St.Project_Params_Edit.Raw_Dir, app.File("raw"));
    EXPECT_EQ(titles, std::vector<std::string>({us ? "LC and WC Bgl directory" : "Répertoire des Bgls LC et WC",
                                                us ? "LC and WC Raw directory" : "Répertoire des LC et WC Raw",
                                                us ? "LC and WC Bgl directory" : "Répertoire des Bgls LC et WC",
                                                us ? "LC and WC Raw directory" : "Répertoire des LC et WC Raw"}));
    // Each picker starts in the folder the field holds.
    EXPECT_EQ(starts, std::vector<std::string>({"", "", app.File("lcwc"), app.File("raw")}));
  }
}

TEST_F(PProTest, OkNeedsAProjectFileThenEveryNameAndFolder) {
  Frm_PPro d;
  d.show();
  // Steps 1 and 2 without a project file name (the edited copy loses it after step 1).
  St.Project_Params_Edit.Project_File = app.File("New.LWM");
  d.Cmd_Next_Projet->click();
  St.Project_Params_Edit.Project_File.clear();
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  d.Carte_DblClick();
  Calibration_Confirms();
  d.Cmd_CadCarte->click();
  d.Cmd_Next_Carte->click();
  Names_And_Folders(d);
  ui.Answer(IDOK);
  d.Cmd_OK->click();
  // OK is refused and the prompt names the project field as missing.
  EXPECT_EQ(Box(), "(9)") << "no nameless project";
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nParamètres du projet : Projet"), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(St.Params_Changed, 0);

  // With a name (the step-1 frame is closed now; the edited copy takes it), each entry
  // missing on its own.
  St.Project_Params_Edit.Project_File = app.File("New.LWM");
  T_Project_Params& e = St.Project_Params_Edit;
  // A complete copy of the edited values, restored before each case so exactly one entry is
  // missing.
  const T_Project_Params full = e;
  const std::vector<std::function<void(T_Project_Params&)>> missing = {
      [](T_Project_Params& p) { p.Raw_Dir.clear(); },
      [](T_Project_Params& p) { p.Class_Bgl_Dir.clear(); },
      [](T_Project_Params& p) { p.Bgl_Name_Excl.clear(); },
      [](T_Project_Params& p) { p.Bgl_Name.clear(); },
  };
  for (std::size_t i = 0; i < missing.size(); ++i) {
    e = full;
    missing[i](e);
    ui.boxes.clear();
    ui.Answer(IDOK);
    d.Cmd_OK->click();
    // Each missing entry alone is enough to refuse OK and commit nothing.
    EXPECT_EQ(Box(), "(9)") << i;
    EXPECT_EQ(St.Params_Changed, 0) << i;
    EXPECT_EQ(St.Bgl_Name, "") << i;
  }
  // No box answer is queued for this OK, so it must succeed without a box.
  e = full;
  d.Cmd_OK->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(St.Params_Changed, 1);
  // The project name reaches St only through this commit.
  EXPECT_EQ(St.Project_File, app.File("New.LWM"));
}

// OK lists every missing entry in one box, in the order the dialog shows them, and takes
// the keyboard to the first one it can reach.
TEST_F(PProTest, OkListsEveryMissingEntryInOneBox) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    const bool us = std::string(lang) == "US";
    // Set per language since the loop builds a new wizard each time.
    St.New_Project = 1;
    Frm_PPro d;
    d.show();
    QApplication::setActiveWindow(&d);
    ui.boxes.clear();
    ui.Answer(IDOK);
    d.Cmd_OK->setFocus(Qt::TabFocusReason);
    // Space at the window presses the OK button that has the focus.
    QTest::keyClick(d.windowHandle(), Qt::Key_Space);
    ASSERT_EQ(ui.boxes.size(), 1u) << lang;
    // The box number differs by language: 509 for US, 9 for FR.
    EXPECT_EQ(Box(), us ? "(509)" : "(9)");
    // Each missing entry on its own line as "frame title : field caption", in the order of the
    // dialog, from the project name to the raw folder.
    const std::string names =
        us ? "\r\nProject parameters : Project\r\nProject parameters : Next\r\nMap : Next\r\n"
             "Fill/Polys LWM-VTP/Lines Bgls : Bgl name\r\nExclude Bgls : Bgl name\r\nLC and WC Bgls : Directory Bgl\r\n"
             "LC and WC Bgls : Directory Raw"
           : "\r\nParamètres du projet : Projet\r\nParamètres du projet : Suivant\r\nCarte : Suite\r\n"
             "Fill/Polys LWM-VTP/Lignes Bgls : Nom bgl\r\nExclude Bgls : Nom bgl\r\nLC et WC Bgls : Directory Bgl\r\n"
             "LC et WC Bgls : Directory Raw";
    const std::string& p = ui.boxes[0].Prompt;
    ASSERT_GE(p.size(), names.size());
    // Only the end of the prompt is compared, so the message's opening words may change without
    // breaking the test.
    EXPECT_EQ(p.substr(p.size() - names.size()), names) << p;
    // The project field is the first missing entry the keyboard can reach.
    EXPECT_EQ(QApplication::focusWidget(), d.NomProjet);
    EXPECT_TRUE(d.isVisible());
  }
  // Modify mode: the three entries missing, named in one box; the first takes the keyboard.
  St.Language = "FR";
  // Modify mode: the name, map and calibration are locked, so only the BGL entries can be missing.
  St.New_Project = 0;
  St.Project_File = app.File("Old.LWM");
  St.Bgl_Name = app.File("out/Main.bgl");
  St.Bgl_Name_Excl.clear();
  St.Class_Bgl_Dir.clear();
  St.Raw_Dir.clear();
  Frm_PPro d;
  d.show();
  QApplication::setActiveWindow(&d);
  ui.boxes.clear();
  ui.Answer(IDOK);
  d.Cmd_OK->click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string names = "\r\nExclude Bgls : Nom bgl\r\nLC et WC Bgls : Directory Bgl\r\nLC et WC Bgls : Directory Raw";
  const std::string& p = ui.boxes[0].Prompt;
  // std::min keeps substr from starting before the prompt's first character when the prompt is
  // shorter than the list.
  EXPECT_EQ(p.substr(p.size() - std::min(p.size(), names.size())), names) << p;
  // The first of the three missing entries takes the keyboard.
  EXPECT_EQ(QApplication::focusWidget(), d.NameBglExcl);
  EXPECT_EQ(St.Params_Changed, 0);
}

// Tab from the window goes through every field in reading order, each step starting on its
// field; the frames of the steps done are passed over.
TEST_F(PProTest, TabVisitsEveryFieldInReadingOrderAndEachStepStartsOnItsField) {
  Frm_PPro d;
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QWindow* w = d.windowHandle();
  EXPECT_EQ(QApplication::focusWidget(), d.NomProjet) << "the wizard starts on the project's name";
  // Tabs from the focused widget until the focus comes back to it, is lost, or after 40 presses,
  // and returns the object names visited in order.
  auto tab_round = [&] {
    std::vector<std::string> seen;
    const QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(w, Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      if (!f || f == first) break;
      // Hidden widgets must never take the focus.
      EXPECT_TRUE(f->isVisible()) << f->objectName().toStdString();
      seen.push_back(f->objectName().toStdString());
    }
    return seen;
  };
  // The part of the order that follows the step fields and is the same at every step.
  const std::vector<std::string> below = {"Dir_LCWC", "Dir_Raw", "Chk_Dir_Raw", "Chk_ReUse_Raw", "Delta_Alt",
                                          "Opt_Meter_Feet", "OPt_FS_CFS", "Cmd_OK", "Cmd_Cancel", "Cmd_Help"};
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), below.begin(), below.end());
    return head;
  };
  // From the project field, Tab reaches Suivant and then the exclusion name: the closed map and
  // BGL frames are passed over.
  EXPECT_EQ(tab_round(), with({"Cmd_Next_Projet", "NameBglExcl"}));
  ui.Answer_File(app.File("New.LWM"));
  // The round ended back on the project field, so Space opens its chooser.
  QTest::keyClick(w, Qt::Key_Space);  // on the project's field again after the round
  ASSERT_EQ(Text(d.NomProjet), app.File("New.LWM"));
  QTest::keyClick(w, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), d.Cmd_Next_Projet);
  QTest::keyClick(w, Qt::Key_Space);
  ASSERT_TRUE(d.Fram_Carte->isEnabled());
  // Closing step 1 moves the keyboard to the first field of step 2.
  EXPECT_EQ(QApplication::focusWidget(), d.Carte) << "step 2 starts on the map's field";
  EXPECT_EQ(tab_round(), with({"Cmd_CadCarte", "NameBglExcl"}));
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  // Return on the map field opens the map chooser.
  QTest::keyClick(w, Qt::Key_Return);
  // Registered before the calibrate button is pressed with Space below.
  Calibration_Confirms();
  QTest::keyClick(w, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), d.Cmd_CadCarte);
  QTest::keyClick(w, Qt::Key_Space);
  QTest::keyClick(w, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), d.Cmd_Next_Carte);
  QTest::keyClick(w, Qt::Key_Space);
  ASSERT_TRUE(d.Fram_Bgl->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), d.NameBgl) << "step 3 starts on the BGL name";
  // In step 3, Tab from the BGL name goes to the exclusion name and then the shared part.
  EXPECT_EQ(tab_round(), with({"NameBglExcl"}));
  // The whole round is done without a single box.
  EXPECT_TRUE(ui.boxes.empty());
}

// Each chooser of the wizard opens where the user chose last: the map beside the project
// just named, the BGL names beside the map; a field already set opens at its own folder.
TEST_F(PProTest, ChoosersOpenWhereTheUserChoseLast) {
  // A project folder with an accent and a space in its name, accepted since only the file name is
  // checked.
  fs::create_directories(app.File("proj été"));
  fs::create_directories(app.File("cartes"));
  fs::create_directories(app.File("out"));
  Frm_PPro d;
  ui.Answer_File(app.File("proj été/New.LWM"));
  d.NomProjet_DblClick();
  d.Cmd_Next_Projet->click();
  ui.Answer_File(Map_File("cartes/map.bmp", 2000, 1000));
  d.Carte_DblClick();
  Calibration_Confirms();
  d.Cmd_CadCarte->click();
  d.Cmd_Next_Carte->click();
  ui.Answer_File(app.File("out/Main.bgl"));
  d.NameBgl_DblClick();
  // The exclusion name is chosen in the map's folder, away from where the main BGL name was
  // chosen.
  ui.Answer_File(app.File("cartes/Excl.bgl"));
  d.NameBglExcl_DblClick();
  // The last chooser is cancelled; only its start folder is checked.
  ui.Answer_File("");
  d.NameBgl_DblClick();
  ASSERT_EQ(ui.file_dialogs.size(), 5u);
  // Chooser 0 was the project's, so the checks start at index 1.
  EXPECT_EQ(ui.file_dialogs[1].Init_Dir, app.File("proj été")) << "the map, beside the project";
  EXPECT_EQ(ui.file_dialogs[2].Init_Dir, app.File("cartes")) << "the BGL name, where the map was";
  EXPECT_EQ(ui.file_dialogs[3].Init_Dir, app.File("out")) << "where the BGL name was chosen";
  EXPECT_EQ(ui.file_dialogs[4].Init_Dir, app.File("out")) << "a set field, at its own folder";
}

// A chosen field does not take typing: empty, it shows how it is filled; a key typed in it
// shows the same as a tip; and message 16 says where and how the project's name is chosen.
TEST_F(PProTest, ChosenFieldsSayHowTheyAreFilled) {
  Frm_PPro d;
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QWindow* w = d.windowHandle();
  // Grey text in the left half of the empty white field; none once a short path is shown
  // (paths stand on the right).
  auto left_ink = [](QLabel* field) {
    // Grabs the field as drawn and counts pixels darker than grey level 220 in its left half, 4
    // pixels in from each edge.
    const QImage img = field->grab().toImage();
    int ink = 0;
    for (int y = 4; y < img.height() - 4; ++y)
      for (int x = 4; x < img.width() / 2; ++x) ink += qGray(img.pixel(x, y)) < 220;
    return ink;
  };
  // The empty field shows a grey hint on its left.
  EXPECT_GT(left_ink(d.NomProjet), 20);
  ASSERT_EQ(QApplication::focusWidget(), d.NomProjet);
  // A letter typed in the field shows the hint as a tool tip and leaves the field unchanged.
  QTest::keyClick(w, 'x');
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), Chooser_Hint());
  EXPECT_EQ(Text(d.NomProjet), "") << "typing changes nothing";
  ui.Answer_File("/p.LWM");
  QTest::keyClick(w, Qt::Key_Return);
  // A short path stands on the right, so once it is shown no ink is left in the left half.
  EXPECT_EQ(Text(d.NomProjet), "/p.LWM");
  EXPECT_EQ(left_ink(d.NomProjet), 0);
  // Message 16 says how the name is chosen.
  St.Project_Params_Edit.Project_File.clear();
  // Both the edited copy and the field are emptied, so Suivant finds no name.
  d.NomProjet->setText("");
  ui.Answer(IDOK);
  d.Cmd_Next_Projet->click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Box(), "(16)");
  // The French message names double-click and the Tab then Enter or Space way of opening the
  // chooser.
  EXPECT_NE(ui.boxes[0].Prompt.find("double-clic, ou Tab jusqu'au champ puis Entrée ou Espace"), std::string::npos)
      << ui.boxes[0].Prompt;
}

// Presses Tab until `target` has the focus; fails when the Tab order never reaches it.
void Tab_To(QWidget* target) {
  // Presses are sent to whichever widget has the focus, at most 80 of them.
  for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString() << " never reached by Tab";
}

// A new project made from the keyboard alone: Tab to each field and button, Space or
// Enter to open a chooser or press a button.
TEST_F(PProTest, TheWizardCanBeDoneFromTheKeyboard) {
  Frm_PPro d;
  d.show();
  QApplication::setActiveWindow(&d);
  // Starts from the Cancel button so the first Tab has to travel back through the order.
  d.Cmd_Cancel->setFocus(Qt::OtherFocusReason);
  // "Suivant" without a name keeps step 1 open.
  Tab_To(d.Cmd_Next_Projet);
  ui.Answer(IDOK);
  // Return on Suivant with no name shows message 16.
  QTest::keyClick(d.Cmd_Next_Projet, Qt::Key_Return);
  EXPECT_EQ(Box(), "(16)");
  EXPECT_TRUE(d.Fram_ParmDeb->isEnabled());
  EXPECT_FALSE(d.Fram_Carte->isEnabled());
  // After the box, the keyboard is on the name that is missing.
  EXPECT_EQ(QApplication::focusWidget(), d.NomProjet) << "taken to the missing name";
  ui.Answer_File(app.File("New.LWM"));
  // Space on the project field opens its chooser.
  QTest::keyClick(d.NomProjet, Qt::Key_Space);
  EXPECT_EQ(Text(d.NomProjet), app.File("New.LWM"));
  Tab_To(d.Cmd_Next_Projet);
  QTest::keyClick(d.Cmd_Next_Projet, Qt::Key_Space);
  ASSERT_TRUE(d.Fram_Carte->isEnabled());
  Tab_To(d.Carte);
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  QTest::keyClick(d.Carte, Qt::Key_Return);
  EXPECT_EQ(Text(d.Carte), app.File("map.bmp"));
  Calibration_Confirms();
  Tab_To(d.Cmd_CadCarte);
  QTest::keyClick(d.Cmd_CadCarte, Qt::Key_Return);
  EXPECT_EQ(calibrations, 1);
  Tab_To(d.Cmd_Next_Carte);
  QTest::keyClick(d.Cmd_Next_Carte, Qt::Key_Return);
  ASSERT_TRUE(d.Fram_Bgl->isEnabled());
  Tab_To(d.NameBgl);
  ui.Answer_File(app.File("out/Main.bgl"));
  QTest::keyClick(d.NameBgl, Qt::Key_Space);
  Tab_To(d.NameBglExcl);
  ui.Answer_File(app.File("out/Excl.bgl"));
  // Enter on the keypad opens the chooser like Return.
  QTest::keyClick(d.NameBglExcl, Qt::Key_Enter);
  Folder_Answers({app.File("lcwc"), app.File("raw")});
  Tab_To(d.Dir_LCWC);
  QTest::keyClick(d.Dir_LCWC, Qt::Key_Space);
  Tab_To(d.Dir_Raw);
  QTest::keyClick(d.Dir_Raw, Qt::Key_Return);
  Tab_To(d.Cmd_OK);
  QTest::keyClick(d.Cmd_OK, Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(St.Params_Changed, 1);
  EXPECT_EQ(St.Project_File, app.File("New.LWM"));
  EXPECT_EQ(St.Map_Bitmap, app.File("map.bmp"));
  EXPECT_EQ(St.Bgl_Name, app.File("out/Main.bgl"));
  EXPECT_EQ(St.Bgl_Name_Excl, app.File("out/Excl.bgl"));
  EXPECT_EQ(St.Class_Bgl_Dir, app.File("lcwc"));
  EXPECT_EQ(St.Raw_Dir, app.File("raw"));
  // The only box of the whole run is the message 16 shown at the start.
  EXPECT_EQ(ui.boxes.size(), 1u);
}

// A path the project file cannot hold is refused when chosen, with the character named:
// never a save refused later.
TEST_F(PProTest, ChosenPathsTheProjectFileCannotHoldAreRefused) {
  // A folder named in Chinese characters and one with a double quote, two paths the project file
  // cannot hold.
  fs::create_directories(app.File("地图"));
  fs::create_directories(app.File("a\"b"));
  Frm_PPro d;
  d.show();
  QApplication::setActiveWindow(&d);
  // The map: refused with the character named, and the chooser opens again.
  Step_1(d);
  ui.Answer_File(Map_File("地图/carte.bmp", 2000, 1000));
  // IDOK for the box, then a cancel for the chooser that opens again.
  ui.Answer(IDOK);
  ui.Answer_File("");
  ui.file_dialogs.clear();
  QTest::keyClick(d.Carte, Qt::Key_Space);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Box(), "(240)");
  // The box names each refused character with its code point.
  EXPECT_NE(ui.boxes[0].Prompt.find("ne peut pas contenir : 地 (U+5730)"), std::string::npos) << ui.boxes[0].Prompt;
  // Two choosers: the refused one, then the one shown again and cancelled.
  EXPECT_EQ(ui.file_dialogs.size(), 2u);
  EXPECT_EQ(St.Project_Params_Edit.Map_Bitmap, "");
  EXPECT_EQ(Text(d.Carte), "");
  ui.boxes.clear();
  // A map that can be held, so the wizard can go on to step 3.
  ui.Answer_File(Map_File("map.bmp", 2000, 1000));
  d.Carte_DblClick();
  Calibration_Confirms();
  d.Cmd_CadCarte->click();
  d.Cmd_Next_Carte->click();
  struct Case {
    QLabel* field;
    std::function<void()> choose;
    std::string* stored;
    bool folder;
  };
  T_Project_Params& e = St.Project_Params_Edit;
  // Each BGL field with the key that opens its chooser, the edited field it fills, and whether it
  // takes a folder or a file.
  const Case cases[] = {
      {d.NameBgl, [&] { QTest::keyClick(d.NameBgl, Qt::Key_Space); }, &e.Bgl_Name, false},
      {d.NameBglExcl, [&] { QTest::keyClick(d.NameBglExcl, Qt::Key_Space); }, &e.Bgl_Name_Excl, false},
      {d.Dir_LCWC, [&] { QTest::keyClick(d.Dir_LCWC, Qt::Key_Space); }, &e.Class_Bgl_Dir, true},
      {d.Dir_Raw, [&] { QTest::keyClick(d.Dir_Raw, Qt::Key_Space); }, &e.Raw_Dir, true},
  };
  for (const Case& c : cases) {
    // Each field is tried with both folders; the double quote is named by itself, with no code
    // point.
    for (const auto& [path, named] : {std::pair<std::string, std::string>{app.File("地图"), "地 (U+5730)"},
                                      std::pair<std::string, std::string>{app.File("a\"b"), "\""}}) {
      SCOPED_TRACE(c.field->objectName().toStdString() + " " + path);
      // The focus is set first so the check below shows the keyboard stays on the refused field.
      c.field->setFocus(Qt::TabFocusReason);
      ui.boxes.clear();
      // Folder fields are answered by the swapped picker, file fields by a BGL file inside the
      // folder.
      if (c.folder)
        Folder_Answers({path});
      else
        ui.Answer_File(path + "/x.bgl");
      ui.Answer(IDOK);
      c.choose();
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(Box(), "(240)");
      EXPECT_NE(ui.boxes[0].Prompt.find("ne peut pas contenir : " + named), std::string::npos) << ui.boxes[0].Prompt;
      // Nothing is stored and nothing is shown for a refused path.
      EXPECT_EQ(*c.stored, "");
      EXPECT_EQ(Text(c.field), "");
      EXPECT_EQ(QApplication::focusWidget(), c.field);
    }
  }
}

// OK names the entry that is missing, and takes the keyboard there.
TEST_F(PProTest, OkNamesTheMissingEntry) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    const bool us = std::string(lang) == "US";
    Frm_PPro d;
    d.show();
    QApplication::setActiveWindow(&d);
    Steps_1_And_2(d);
    Names_And_Folders(d);
    T_Project_Params& e = St.Project_Params_Edit;
    // A complete set of entries, restored before each case so one entry is missing at a time.
    const T_Project_Params full = e;
    struct Case {
      std::function<void(T_Project_Params&)> clear;
      QLabel* field;
      const char* named_fr;
      const char* named_us;
    } cases[] = {
        {[](T_Project_Params& p) { p.Bgl_Name.clear(); }, d.NameBgl, "Fill/Polys LWM-VTP/Lignes Bgls : Nom bgl",
         "Fill/Polys LWM-VTP/Lines Bgls : Bgl name"},
        {[](T_Project_Params& p) { p.Bgl_Name_Excl.clear(); }, d.NameBglExcl, "Exclude Bgls : Nom bgl",
         "Exclude Bgls : Bgl name"},
        {[](T_Project_Params& p) { p.Class_Bgl_Dir.clear(); }, d.Dir_LCWC, "LC et WC Bgls : Directory Bgl",
         "LC and WC Bgls : Directory Bgl"},
        {[](T_Project_Params& p) { p.Raw_Dir.clear(); }, d.Dir_Raw, "LC et WC Bgls : Directory Raw",
         "LC and WC Bgls : Directory Raw"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(us ? c.named_us : c.named_fr);
      e = full;
      c.clear(e);
      ui.boxes.clear();
      ui.Answer(IDOK);
      d.Cmd_OK->setFocus(Qt::TabFocusReason);
      // Return on the focused OK button.
      QTest::keyClick(d.Cmd_OK, Qt::Key_Return);
      ASSERT_EQ(ui.boxes.size(), 1u);
      // The box number differs by language as in the test that lists every missing entry.
      EXPECT_EQ(Box(), us ? "(509)" : "(9)");
      EXPECT_NE(ui.boxes[0].Prompt.find(us ? c.named_us : c.named_fr), std::string::npos) << ui.boxes[0].Prompt;
      // The keyboard goes to the field of the missing entry.
      EXPECT_EQ(QApplication::focusWidget(), c.field);
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(St.Params_Changed, 0);
    }
  }
}

TEST_F(PProTest, OkCommitsTheWholeWizard) {
  Frm_PPro d;
  Steps_1_And_2(d);
  Names_And_Folders(d);
  // Checking the reuse box sets Reuse_Raw_Files and leaves Use_Raw_Files at 0, as the commit below
  // shows.
  d.Chk_ReUse_Raw->click();
  d.Opt_Meter_Feet[1]->click();
  d.OPt_FS_CFS[1]->click();
  d.Delta_Alt->setText("-12.5");
  // The typed value reaches the edited copy only once the field accepts it.
  ASSERT_TRUE(d.Delta_Alt_Validate());
  // Set in the edited copy before OK; the commit carries it into St.Tiles_Across.
  St.Project_Params_Edit.Tiles_Across = 1;
  d.Cmd_OK->click();
  EXPECT_EQ(St.Params_Changed, 1);
  EXPECT_EQ(St.Project_File, app.File("New.LWM"));
  EXPECT_EQ(St.Map_Bitmap, app.File("map.bmp"));
  // The points and the 1 x 1 grid come from the confirming calibration, the map size from the
  // chosen file.
  EXPECT_EQ(std::vector<int>({St.Map_Width, St.Map_Height, St.Cal_NW_X, St.Cal_NW_Y, St.Cal_SE_X, St.Cal_SE_Y,
                              St.Cal_NW_Set, St.Cal_SE_Set, St.Tile_Count, St.Tiles_Across, St.Tiles_Down}),
            std::vector<int>({2000, 1000, 0, 0, 1000, 1000, 1, 1, 1, 1, 1}));
  EXPECT_EQ(std::vector<double>({St.Cal_NW_Lat, St.Cal_NW_Lon, St.Cal_SE_Lat, St.Cal_SE_Lon}),
            std::vector<double>({46, 6, 45, 7}));
  EXPECT_EQ(St.Bgl_Name, app.File("out/Main.bgl"));
  EXPECT_EQ(St.Bgl_Name_Excl, app.File("out/Excl.bgl"));
  EXPECT_EQ(St.Class_Bgl_Dir, app.File("lcwc"));
  EXPECT_EQ(St.Raw_Dir, app.File("raw"));
  // Use raw off, reuse on, feet and the second simulator, from the clicks above.
  EXPECT_EQ(std::vector<int>({St.Use_Raw_Files, St.Reuse_Raw_Files, St.Alt_Unit, St.Sim_Target}),
            std::vector<int>({0, 1, 1, 1}));
  EXPECT_EQ(St.Delta_Alt, -12.5f);
}

TEST_F(PProTest, CancelAtEachStepCommitsNothing) {
  for (int step = 1; step <= 3; ++step) {
    // State is rebuilt from scratch, so the folder, message file, language and tile size that the
    // fixture relies on are set again.
    St = State{};
    St.App_Dir = app.Path();
    St.Msg_File = app.File("Resource/FicErr.txt");
    St.Language = "FR";
    St.Tile_Size = 2000;
    St.New_Project = 1;
    St.Params_Changed = 0;
    Frm_PPro d;
    d.show();
    ui.Answer_File(app.File("New.LWM"));
    d.NomProjet_DblClick();
    if (step >= 2) {
      d.Cmd_Next_Projet->click();
      ui.Answer_File(Map_File("map.bmp", 2000, 1000));
      d.Carte_DblClick();
      Calibration_Confirms();
      d.Cmd_CadCarte->click();
    }
    if (step >= 3) {
      d.Cmd_Next_Carte->click();
      Names_And_Folders(d);
    }
    // Cancel closes the wizard at whatever step it stands.
    d.Cmd_Cancel->click();
    EXPECT_FALSE(d.isVisible()) << step;
    EXPECT_EQ(St.Params_Changed, 0) << step;
    EXPECT_EQ(St.Project_File, "") << step;
    EXPECT_EQ(St.Map_Bitmap, "") << step;
    EXPECT_EQ(St.Cal_SE_X, 0) << step;
    // The new-project default is still in place: nothing was committed.
    EXPECT_EQ(St.Cal_NW_Lat, 45.10986328125) << step;
    EXPECT_EQ(St.Bgl_Name, "") << step;
    // A confirmed calibration has already written its derived values.
    EXPECT_EQ(St.Map_North_Lat, step >= 2 ? 46.0 : 0.0) << step;
  }
}

TEST_F(PProTest, ModifyModeLocksTheFileTheMapAndTheCalibration) {
  St.New_Project = 0;
  St.Language = "US";
  St.Project_File = app.File("Open.LWM");
  St.Map_Bitmap = app.File("map.bmp");
  St.Map_Width = 2000;
  St.Map_Height = 2000;
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = 1000;
  St.Cal_SE_Y = 1000;
  St.Cal_NW_Set = St.Cal_SE_Set = 1;
  St.Cal_NW_Lat = 46;
  St.Cal_NW_Lon = 6;
  St.Cal_SE_Lat = 45;
  St.Cal_SE_Lon = 7;
  St.Tile_Count = 1;
  St.Tiles_Across = St.Tiles_Down = 1;
  St.Bgl_Name = "a.bgl";
  St.Bgl_Name_Excl = "b.bgl";
  St.Class_Bgl_Dir = "";
  St.Raw_Dir = "";
  St.Use_Raw_Files = 1;
  St.Alt_Unit = 1;
  St.Sim_Target = 1;
  St.Delta_Alt = 2.5f;
  St.Wizard_Project_Done = St.Wizard_Map_Done = 0;
  Frm_PPro d;
  d.show();
  // Modify mode opens with the project and map frames closed and the BGL frame open.
  EXPECT_FALSE(d.Fram_ParmDeb->isEnabled());
  EXPECT_FALSE(d.Fram_Carte->isEnabled());
  EXPECT_TRUE(d.Fram_Bgl->isEnabled());
  EXPECT_EQ(Text(d.NomProjet), app.File("Open.LWM"));
  EXPECT_EQ(Text(d.Carte), app.File("map.bmp"));
  EXPECT_EQ(Text(d.L_LatNW), "N46:00:00.0000");
  // The distances are computed from the committed points and coordinates when the dialog opens.
  EXPECT_EQ(Text(d.DV2Pix), "111.16");
  EXPECT_EQ(Text(d.DH2Pix), "77.32");
  EXPECT_TRUE(d.Chk_Dir_Raw->isChecked());
  EXPECT_TRUE(d.Opt_Meter_Feet[1]->isChecked());
  EXPECT_TRUE(d.OPt_FS_CFS[1]->isChecked());
  // The stored 2.5 is shown without trailing zeros.
  EXPECT_EQ(d.Delta_Alt->text(), "2.5");
  const T_Project_Params& e = St.Project_Params_Edit;
  // The options are copied from St into the edited copy.
  EXPECT_EQ(std::vector<int>({e.Use_Raw_Files, e.Alt_Unit, e.Sim_Target}), std::vector<int>({1, 1, 1}));
  // The locked fields open nothing (an unexpected file dialog fails the test).
  QTest::mouseDClick(d.NomProjet, Qt::LeftButton);
  QTest::mouseDClick(d.Carte, Qt::LeftButton);
  EXPECT_TRUE(ui.file_dialogs.empty());

  // OK with an empty Raw_Dir is refused even with both check boxes clear.
  d.Chk_Dir_Raw->click();
  ASSERT_EQ(e.Use_Raw_Files, 0);
  ui.Answer(IDOK);
  d.Cmd_OK->click();
  // Modify mode is set but no language is set here, and the box is 509.
  EXPECT_EQ(Box(), "(509)");
  EXPECT_EQ(St.Params_Changed, 0);

  // A successful OK commits the names, folders and options only.
  Folder_Answers({app.File("lcwc"), app.File("raw")});
  d.Dir_LCWC_DblClick();
  d.Dir_Raw_DblClick();
  ui.Answer_File(app.File("c.bgl"));
  QTest::mouseDClick(d.NameBgl, Qt::LeftButton);
  d.Opt_Meter_Feet[0]->click();
  // Changes made to the edited copy of the locked entries, which the commit must ignore.
  St.Project_Params_Edit.Project_File = "changed.LWM";
  St.Project_Params_Edit.Map_Bitmap = "changed.bmp";
  St.Project_Params_Edit.Cal_NW_Lat = 10;
  St.Project_Params_Edit.Cal_SE_X = 5;
  St.Project_Params_Edit.Tile_Count = 9;
  d.Cmd_OK->click();
  EXPECT_EQ(St.Params_Changed, 1);
  EXPECT_EQ(St.Bgl_Name, app.File("c.bgl"));
  EXPECT_EQ(St.Class_Bgl_Dir, app.File("lcwc"));
  EXPECT_EQ(St.Raw_Dir, app.File("raw"));
  EXPECT_EQ(St.Use_Raw_Files, 0);
  EXPECT_EQ(St.Alt_Unit, 0);
  // The locked entries keep their committed values.
  EXPECT_EQ(St.Project_File, app.File("Open.LWM"));
  EXPECT_EQ(St.Map_Bitmap, app.File("map.bmp"));
  EXPECT_EQ(St.Cal_NW_Lat, 46);
  EXPECT_EQ(St.Cal_SE_X, 1000);
  EXPECT_EQ(St.Tile_Count, 1);
  EXPECT_EQ(St.Wizard_Project_Done + St.Wizard_Map_Done, 0) << "the wizard flags are neither tested nor changed";
}

TEST_F(PProTest, PointsOnOneRowOrColumnShowNoDistance) {
  St.New_Project = 0;
  // Both points on row 20, so there is no vertical extent between them.
  St.Cal_NW_X = 10;
  St.Cal_NW_Y = 20;
  St.Cal_SE_X = 500;
  St.Cal_SE_Y = 20;
  St.Cal_NW_Lat = 46;
  St.Cal_NW_Lon = 6;
  St.Cal_SE_Lat = 45;
  St.Cal_SE_Lon = 7;
  {
    Frm_PPro d;
    // Equal rows give no vertical distance, while the horizontal one is still shown.
    EXPECT_EQ(Text(d.DV2Pix), "");
    EXPECT_FALSE(Text(d.DH2Pix).empty());
  }
  // Both points in column 10 now, so only the vertical distance is shown.
  St.Cal_SE_X = 10;
  St.Cal_SE_Y = 400;
  Frm_PPro d;
  EXPECT_FALSE(Text(d.DV2Pix).empty());
  EXPECT_EQ(Text(d.DH2Pix), "");
}

TEST_F(PProTest, DeltaAltitudeIsStrictlyWithinAThousand) {
  Frm_PPro d;
  struct Case {
    const char* typed;
    bool ok;
    const char* shown;
    float value;
  };
  // Each case: the typed text, whether it is taken, what the field shows afterwards and the value
  // in the edited copy; a refusal keeps 0.5, the last value taken.
  for (const Case& c : std::vector<Case>{{"999.9", true, "999.9", 999.9f},
                                         {"-999.9", true, "-999.9", -999.9f},
                                         {" 12 ", true, "12", 12.0f},
                                         {"0.5", true, "0.5", 0.5f},
                                         {"1000", false, "1000", 0.5f},
                                         {"-1000", false, "-1000", 0.5f},
                                         {"abc", false, "abc", 0.5f},
                                         {"", false, "", 0.5f},
                                         {"12m", false, "12m", 0.5f}}) {
    ui.boxes.clear();
    // Only a refusal shows a box, so only then is an answer queued.
    if (!c.ok) ui.Answer(IDOK);
    d.Delta_Alt->setText(c.typed);
    // Return validates the field.
    QTest::keyClick(d.Delta_Alt, Qt::Key_Return);
    // A refused text stays in the field to be corrected; a taken one is shown trimmed, as " 12 "
    // becomes "12".
    EXPECT_EQ(d.Delta_Alt->text().toStdString(), c.shown) << c.typed;
    EXPECT_EQ(St.Project_Params_Edit.Delta_Alt, c.value) << c.typed;
    EXPECT_EQ(ui.boxes.size(), c.ok ? 0u : 1u) << c.typed;
    if (!c.ok) {
      EXPECT_EQ(Box(), "(1)") << c.typed;
      EXPECT_NE(ui.boxes[0].Prompt.find("Valeurs permises : plus de -1000 et moins de 1000"), std::string::npos)
          << ui.boxes[0].Prompt;
    }
  }
  d.Delta_Alt->setText("typing");
  // Escape puts back the last value taken, not the refused text.
  QTest::keyClick(d.Delta_Alt, Qt::Key_Escape);
  EXPECT_EQ(d.Delta_Alt->text(), "0.5");
}

TEST_F(PProTest, ARefusedDeltaAltitudeBlocksOk) {
  St.New_Project = 0;
  // Every required entry is filled, so only the altitude can stop OK.
  St.Bgl_Name = "a";
  St.Bgl_Name_Excl = "b";
  St.Class_Bgl_Dir = "c";
  St.Raw_Dir = "d";
  Frm_PPro d;
  d.show();
  QApplication::setActiveWindow(&d);
  d.Delta_Alt->setFocus(Qt::OtherFocusReason);
  d.Delta_Alt->setText("1000");
  ui.Answer(IDOK);
  // A real mouse click: the focus leaves the altitude field, which refuses 1000 with message 1 and
  // keeps the dialog open.
  QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);
  EXPECT_EQ(Box(), "(1)");
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(St.Params_Changed, 0);
  d.Delta_Alt->setText("15");
  // With an accepted value the same click commits and closes.
  QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(St.Params_Changed, 1);
  EXPECT_EQ(St.Delta_Alt, 15.0f);
}

TEST_F(PProTest, TheWholeWizardWithTheRealCalibration) {
  Register_Frm_PPro();  // also the real calibration dialog
  // 500-pixel tiles cut the 1200 x 900 map into 3 across and 2 down (1200 / 500 and 900 / 500
  // rounded up), 6 tiles in all.
  St.Tile_Size = 500;
  Set_Decimal_Separator(',');
  bool calibrated = false;
  // Show_Dialog blocks in the wizard's modal loop, so the script runs from a zero-time timer once
  // that loop is running.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<Frm_PPro*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ui.Answer_File(app.File("Alps.LWM"));
    QTest::mouseDClick(d->NomProjet, Qt::LeftButton);
    d->Cmd_Next_Projet->click();
    ui.Answer_File(Map_File("map.bmp", 1200, 900));
    QTest::mouseDClick(d->Carte, Qt::LeftButton);
    // Queued before the calibrate click below; it fires once the real calibration dialog runs its
    // own modal loop.
    QTimer::singleShot(0, [&] {
      auto* c = qobject_cast<Frm_CadBmp*>(QApplication::activeModalWidget());
      ASSERT_NE(c, nullptr);
      // The tile count is known before the calibration dialog is shown.
      EXPECT_EQ(St.Project_Params_Edit.Tile_Count, 6);
      c->Cmd_CadNW->click();
      test::Mouse_Move(c->Pic, QPoint(40, 30));
      // The NW point at view position (40, 30), with the view still at the top left.
      QTest::mouseClick(c->Pic, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
      // Both scroll bars at their maximum show the bottom right corner of the map.
      c->HScroll->setValue(Frm_CadBmp::Scroll_Max);
      c->VScroll->setValue(Frm_CadBmp::Scroll_Max);
      c->Cmd_CadSE->click();
      // The view is now at (1200 - 760, 900 - 540) = (440, 360).
      test::Mouse_Move(c->Pic, QPoint(700, 500));
      QTest::mouseClick(c->Pic, Qt::LeftButton, Qt::NoModifier, QPoint(700, 500));
      // The coordinates mix degrees-minutes-seconds and decimals, with ',' as the separator chosen
      // above.
      c->NWLatDec->setText("N46:30:00");
      QTest::keyClick(c->NWLatDec, Qt::Key_Return);
      c->NWLonDec->setText("6,5");
      QTest::keyClick(c->NWLonDec, Qt::Key_Return);
      c->SELatDec->setText("46,25");
      QTest::keyClick(c->SELatDec, Qt::Key_Return);
      c->SELonDec->setText("E006:45:00");
      QTest::keyClick(c->SELonDec, Qt::Key_Return);
      EXPECT_EQ(c->LNWLon->text(), "E006:30:00.0000");
      // Each label shows its value in the other format from the one typed: the decimal 6,5 as DMS,
      // the DMS E006:45:00 as 6,75.
      EXPECT_EQ(c->LSELon->text(), "6,75");
      c->Cmd_OK->click();
      calibrated = true;
    });
    // Returns once the calibration dialog closes, so calibrated is already set when checked.
    d->Cmd_CadCarte->click();
    ASSERT_TRUE(calibrated);
    ASSERT_TRUE(d->Cmd_Next_Carte->isEnabled());
    d->Cmd_Next_Carte->click();
    Names_And_Folders(*d);
    d->Cmd_OK->click();
  });
  St.Params_Changed = 0;
  St.New_Project = 1;
  // Runs the registered wizard modally; the timer above completes it and its OK returns here.
  ASSERT_TRUE(Show_Dialog("Frm_PPro"));
  ASSERT_TRUE(calibrated);
  EXPECT_EQ(St.Params_Changed, 1);
  EXPECT_EQ(St.Project_File, app.File("Alps.LWM"));
  EXPECT_EQ(std::vector<int>({St.Cal_NW_X, St.Cal_NW_Y, St.Cal_SE_X, St.Cal_SE_Y}),
            std::vector<int>({40, 30, 1140, 860}));
  EXPECT_EQ(std::vector<double>({St.Cal_NW_Lat, St.Cal_NW_Lon, St.Cal_SE_Lat, St.Cal_SE_Lon}),
            std::vector<double>({46.5, 6.5, 46.25, 6.75}));
  // 3 x 2 tiles from the 500-pixel tile size.
  EXPECT_EQ(std::vector<int>({St.Tiles_Across, St.Tiles_Down, St.Tile_Count}), std::vector<int>({3, 2, 6}));
  // The committed calibration is the derivation of the committed points.
  const Cal_Derived want = Calibration_Derive(St);
  EXPECT_EQ(St.Map_North_Lat, want.Map_North_Lat);
  EXPECT_EQ(St.Map_East_Lon, want.Map_East_Lon);
  EXPECT_EQ(St.Grid_South_Y, want.Grid_South_Y);
  EXPECT_EQ(St.SE_Col13, want.SE_Col13);
  // 0.25 degree over 830 rows, from 30 rows below the top edge.
  EXPECT_NEAR(St.Map_North_Lat, 46.5 + 0.25 * 30 / 830, 1e-12);
  // Each of the six tiles of the 3 x 2 grid is on disk after the cut.
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(fs::exists(Map_Tile_File(3, 2, static_cast<int16_t>(k)))) << k;
}

}  // namespace
}  // namespace vx
