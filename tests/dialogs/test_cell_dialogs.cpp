// The cell dialogs (LOD area, exclusion area, LOD8 cell, land-class and water-class cells),
// the placed-texture dialog and the altitude-point box, on the state block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "core/calibration.h"
#include "core/cell_records.h"
#include "core/grid.h"
#include "core/numbers.h"
#include "core/project_file.h"
#include "core/state.h"
#include "dialogs/frm_class_cell.h"
#include "dialogs/frm_excl.h"
#include "dialogs/frm_ima.h"
#include "dialogs/frm_lod.h"
#include "dialogs/frm_lbmp.h"
#include "dialogs/frm_lod8.h"
#include "widgets/dialog_controls.h"
#include "dialogs/frm_ptgrid.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"
#include "tests/core/project_test_util.h"
#include "tests/dialogs/dialog_test_util.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/type_text.h"

namespace vx {
namespace {

// Fixture shared by every dialog test here. Each test starts with a 1000 x 1000 calibrated map, a
// fixed double-click point, every result flag at 1 and its own class lists in a temporary
// application folder. The scripted UI records each message box and answers it from a queue instead
// of showing it.
class Cell_Dialogs_Test : public ::testing::Test {
 protected:
  // Calibration is set before Project_Arrays_Reset and the click point after it. Click_Cell_Key
  // and Click_Node_Key, used throughout, follow the click point: the LOD8 test moves Click_Map_X
  // and gets another cell key.
  void SetUp() override {
    // A 1000 x 1000 map over one degree, double-clicked at (137, 412).
    St.Map_Width = St.Map_Height = 1000;
    // The south-east calibration point sits at the map's far corner, paired with latitudes 46 to
    // 45 and longitudes 5 to 6.
    St.Cal_SE_X = St.Cal_SE_Y = 1000;
    St.Cal_NW_Lat = 46;
    St.Cal_SE_Lat = 45;
    St.Cal_NW_Lon = 5;
    St.Cal_SE_Lon = 6;
    // Empties every record array, so each test counts its records from zero and the first appended
    // record lands at index 1.
    Project_Arrays_Reset();
    St.Click_Map_X = 137;
    St.Click_Map_Y = 412;
    St.Fs_Dir.clear();
    // Every flag starts at 1, so a test can tell an OK that wrote 0 from a Cancel or a refusal
    // that left 1.
    St.Lod_Result = St.Excl_Result = St.LC_Result = St.WC_Result = St.Ima_Result = 1;
    // Class lists of our own: LC.txt lists no class 0, WC.txt no class 1.
    app.Write("Resource/LC.txt",
              "007 007 Prairie\r\n010 010 Terres agricoles\r\n252 000 Eau\r\n254 000 Aucune\r\n300 001 Trop grand\r\n");
    // The water list names classes 5, 6 and 20 only. Classes 1 and 59 are in range but unlisted,
    // which the number tests rely on.
    app.Write("Resource/WC.txt", "005 Mer\r\n006 Oc\xE9" "an\r\n020 Lagune\r\n");
  }
  // Undoes the settings that tests change and that would otherwise carry into later tests.
  void TearDown() override {
    // Several tests switch the decimal separator to ',', and Alti and Alt parse and show numbers
    // with it.
    Set_Decimal_Separator('.');
    Unregister_All_Dialogs();
  }
  // Returns the newest prompt up to its first ')', for example "(12) ..." gives "(12)". With no
  // box it returns "". With no ')', find gives npos and npos + 1 wraps to 0, so it also returns
  // "".
  std::string Last_Box() const {
    if (ui.boxes.empty()) return "";
    const std::string& p = ui.boxes.back().Prompt;
    return p.substr(0, p.find(')') + 1);
  }
  // A simulator folder with the default textures of land texture 7 and water class 6.
  void Simulator_Textures() {
    // The textures go under fs/Scenedb/world/Texture. Both are 256 x 256, so the preview checks
    // read pixel (128, 128), the centre.
    std::filesystem::create_directories(app.File("fs/Scenedb/world/Texture"));
    test::Write_Bmp24(app.File("fs/Scenedb/world/Texture/007b2su1.bmp"), 256, 256, Qt::green);
    test::Write_Bmp24(app.File("fs/Scenedb/world/Texture/006b2wa1.bmp"), 256, 256, Qt::blue);
    // The trailing slash is part of the folder the dialogs are given.
    St.Fs_Dir = app.File("fs/");
  }
  // Puts `text` in the box and runs the validator. Returns true when the validator rejects it, so
  // callers negate it for "accepted".
  static bool Refused(QLineEdit* box, const char* text, const std::function<bool()>& validate) {
    box->setText(QString::fromUtf8(text));
    return !validate();
  }

  // Members are built in declaration order, so `app` exists before `no_sim` asks it for a path
  // inside the temporary folder.
  test::Temp_App_Dir app;
  // Holds WINEPREFIX on a path inside the temporary folder for the fixture's whole life, and
  // restores it when the fixture is destroyed.
  test::No_Simulator no_sim{app.File("wine")};
  // Queued answers (ui.Answer) are consumed by the boxes in order. Every test queues an IDOK
  // before each refusal it provokes.
  test::Scripted_Ui ui;
};

// --- exclusion areas -------------------------------------------------------------------

TEST_F(Cell_Dialogs_Test, ExclusionCreationPresetsFiveLayersAndOkAppends) {
  // No record exists at the clicked cell, so the dialog opens in Creation mode with Delete
  // disabled.
  Frm_Excl d;
  EXPECT_EQ(d.windowTitle(), "Exclude");
  EXPECT_EQ(d.LCreatMod->objectName(), "L_LCM");
  EXPECT_EQ(d.LCreatMod->text(), "Creation");
  EXPECT_FALSE(d.Cmd_Sup->isEnabled());
  // All 101 layer boxes, 0 to 100, are checked. Only layers 4, 8, 16, 31 and 32 start checked.
  for (int k = 0; k <= 100; ++k) {
    const bool preset = k == 4 || k == 8 || k == 16 || k == 31 || k == 32;
    EXPECT_EQ(d.Chk_Excl[static_cast<std::size_t>(k)]->isChecked(), preset) << k;
  }
  d.Chk_Excl[50]->setChecked(true);
  // OK appends one record keyed on the clicked cell. The record stores 1 both for the added layer
  // 50 and for the preset layer 4.
  d.Cmd_OK->click();
  ASSERT_EQ(St.Excl_Area_Count, 1);
  EXPECT_EQ(St.Excl_Areas[1].Key, Click_Cell_Key());
  EXPECT_EQ(St.Excl_Areas[1].Excl_Layer[50], 1);
  EXPECT_EQ(St.Excl_Areas[1].Excl_Layer[4], 1);
  EXPECT_EQ(St.Excl_Result, 0);
  // After OK the label shows the cell key as Cell_Key_Text formats it.
  EXPECT_EQ(d.L_Cell_Area->text().toStdString(), Cell_Key_Text(Click_Cell_Key()));
}

// A record at the clicked cell switches the dialog to Modification and enables Delete.
TEST_F(Cell_Dialogs_Test, ExclusionModificationKeepsAnEmptyRecord) {
  T_Excl_Area a = New_Excl_Area(Click_Cell_Key());
  a.Excl_Layer[99] = 1;
  St.Excl_Areas[Excl_Area_Add()] = a;
  Frm_Excl d;
  EXPECT_EQ(d.LCreatMod->text(), "Modification");
  EXPECT_TRUE(d.Cmd_Sup->isEnabled());
  EXPECT_TRUE(d.Chk_Excl[99]->isChecked());
  // Clearing every box and pressing OK keeps the record with all layers at 0; it does not delete
  // it.
  for (QCheckBox* b : d.Chk_Excl) b->setChecked(false);
  d.Cmd_OK->click();
  ASSERT_EQ(St.Excl_Area_Count, 1);
  for (uint8_t f : St.Excl_Areas[1].Excl_Layer) EXPECT_EQ(f, 0);
}

// Each case sets St.Language before building a new dialog and checks one caption. In English,
// layers 9 and 100 both read "General".
TEST_F(Cell_Dialogs_Test, ExclusionCaptionsFollowTheLanguage) {
  struct Case {
    const char* lang;
    int k;
    const char* caption;
  } cases[] = {{"US", 2, "2 Water"},         {"US", 6, "6 Land"},          {"US", 9, "9 General"},
               {"US", 100, "100 General"},   {"US", 4, "4 Airport skirtink/park"},
               {"FR", 2, "2 Eau"},           {"FR", 6, "6 Terrain"},       {"FR", 9, "9 General"},
               {"FR", 16, "16 Rivières"},    {"FR", 32, "32 Routes"}};
  for (const Case& c : cases) {
    St.Language = c.lang;
    Frm_Excl d;
    EXPECT_EQ(d.Chk_Excl[static_cast<std::size_t>(c.k)]->text().toStdString(), c.caption);
  }
  // Clears the language so later tests get the default captions.
  St.Language.clear();
}

// The first dialog lives in its own block, so it is destroyed before the checks that follow.
TEST_F(Cell_Dialogs_Test, CancelAndDeleteOfTheOnlyRecord) {
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area(Click_Cell_Key());
  {
    Frm_Excl d;
    d.Chk_Excl[0]->setChecked(true);
    // Cancel keeps the flag at 1 and drops the change to layer 0: the stored layer is still 0.
    d.Cmd_Cancel->click();
  }
  EXPECT_EQ(St.Excl_Result, 1);
  EXPECT_EQ(St.Excl_Areas[1].Excl_Layer[0], 0);
  Frm_Excl d;
  // Delete on the only record brings the count to 0 and, like OK, sets the flag to 0.
  d.Cmd_Sup->click();
  EXPECT_EQ(St.Excl_Area_Count, 0);
  EXPECT_EQ(St.Excl_Result, 0);
}

// --- LOD8 cells ------------------------------------------------------------------------

TEST_F(Cell_Dialogs_Test, Lod8NewCellIsWaterAndGrowsByTwo) {
  // Makes the array full, so the next append has to grow it.
  St.Lod8_Cell_Count = St.Lod8_Cell_Cap;  // full (the slots are blank records of no cell)
  const int32_t cap = St.Lod8_Cell_Cap;
  // Gives every filled slot column -1, so none can match the clicked LOD8 cell and the dialog
  // opens in Creation mode.
  for (int32_t i = 1; i <= St.Lod8_Cell_Count; ++i) St.Lod8_Cells[i].Col8 = -1;
  Frm_LOD8 d;
  EXPECT_EQ(d.LCreatMod->text(), "Creation");
  EXPECT_TRUE(d.Opt_Attrib[0]->isChecked());
  // On creation the third option is disabled and the altitude box is hidden.
  EXPECT_FALSE(d.Opt_Attrib[2]->isEnabled());
  EXPECT_TRUE(d.Alti->isHidden());
  const T_Cell_Key key = Click_Cell_Key();
  EXPECT_EQ(d.L_Cell_Area->text().toStdString(), Lod8_Key_Text(key.Col8, key.Row8));
  d.Cmd_OK->click();
  // The capacity grows by exactly two when a full array takes one more record.
  EXPECT_EQ(St.Lod8_Cell_Cap, cap + 2);
  // The new record holds the clicked LOD8 column and row, attribute 0 (the preset first option)
  // and altitude -9999.
  EXPECT_EQ(St.Lod8_Cells[St.Lod8_Cell_Count], (T_Lod8_Cell{key.Col8, key.Row8, 0, -9999}));
}

TEST_F(Cell_Dialogs_Test, Lod8KeyIsTheLod8CellOnlyAndLandChangesOnlyTheAttribute) {
  const T_Cell_Key key = Click_Cell_Key();
  // Stored with attribute 2 and altitude 312.5.
  St.Lod8_Cells[Lod8_Cell_Add()] = {key.Col8, key.Row8, 2, 312.5};
  St.Click_Map_X -= 40;  // another LOD13 cell of the same LOD8 cell
  // Guarantees the shift really changed the LOD13 part of the key, so finding the record proves
  // only the LOD8 part is compared.
  ASSERT_NE(Click_Cell_Key(), key);
  Frm_LOD8 d;
  EXPECT_EQ(d.LCreatMod->text(), "Modification");
  EXPECT_TRUE(d.Opt_Attrib[2]->isChecked()) << "a stored flatten selects the disabled option";
  // Choosing the second option stores attribute 1 and leaves the altitude at 312.5.
  d.Opt_Attrib[1]->setChecked(true);
  d.Cmd_OK->click();
  EXPECT_EQ(St.Lod8_Cells[1], (T_Lod8_Cell{key.Col8, key.Row8, 1, 312.5}));
}

// --- land-class and water-class cells --------------------------------------------------

TEST_F(Cell_Dialogs_Test, LandClassNewNodeTakesTheFirstListedClass) {
  Frm_LC d;
  EXPECT_EQ(d.windowTitle(), "LandClass");
  EXPECT_EQ(d.LCreatMod->text(), "Creation");
  // LC.txt has five lines. 300 does not fit a byte, so 4 entries remain, and class 254 stays in
  // this list.
  ASSERT_EQ(d.Cmbo->count(), 4) << "every line but the one whose class does not fit a byte";
  EXPECT_EQ(d.Cmbo->itemText(0), "007  Prairie");
  // A new node takes the first listed class, 7, in both the edit record and the Nr box.
  EXPECT_EQ(St.LC_Cell_Edit.Class, 7);
  EXPECT_EQ(d.Num->text(), "7");
  d.Cmd_OK->click();
  ASSERT_EQ(St.LC_Cell_Count, 1);
  // Land-class records are keyed on the clicked node, not on the cell.
  EXPECT_EQ(St.LC_Cells[1], (T_Class_Cell{Click_Node_Key(), 7}));
  EXPECT_EQ(St.LC_Result, 0);
}

// Land classes take integers 0 to 254 and water classes 1 to 59. Fractions, signs out of range,
// letters and the empty text are refused.
TEST_F(Cell_Dialogs_Test, ClassNumbersAcceptedAndRefused) {
  struct Case {
    bool water;
    const char* text;
    bool accepted;
    int stored;  // the class after validation
  } cases[] = {
      {false, "12.5", false, 0}, {false, "-1", false, 0},  {false, "255", false, 0}, {false, "abc", false, 0},
      {false, "", false, 0},     {false, "10", true, 10},  {false, "254", true, 254}, {false, "0", true, 0},
      {false, "99", true, 99},   {true, "0", false, 0},    {true, "60", false, 0},    {true, "2.5", false, 0},
      // A class in range that the list does not name stays as typed.
      {true, "", false, 0},      {true, "20", true, 20},   {true, "59", true, 59},    {true, "1", true, 1},
  };
  for (const Case& c : cases) {
    ui.boxes.clear();
    // Both dialogs come through the base Frm_Class_Cell, which owns Num and Num_Validate.
    std::unique_ptr<Frm_Class_Cell> d;
    if (c.water)
      d = std::make_unique<Frm_WC>();
    else
      d = std::make_unique<Frm_LC>();
    // On a refusal the edit class must keep this value.
    const int before = (c.water ? St.WC_Cell_Edit : St.LC_Cell_Edit).Class;
    // The refusal box needs a queued answer before validation runs.
    if (!c.accepted) ui.Answer(IDOK);
    d->Num->setText(c.text);
    EXPECT_EQ(d->Num_Validate(), c.accepted) << c.text;
    const int now = (c.water ? St.WC_Cell_Edit : St.LC_Cell_Edit).Class;
    if (c.accepted) {
      EXPECT_EQ(now, c.stored) << c.text;
      // An accepted text is rewritten to the stored number, so the box and the record agree.
      EXPECT_EQ(d->Num->text().toInt(), c.stored) << c.text;
      EXPECT_TRUE(ui.boxes.empty());
    } else {
      EXPECT_EQ(Last_Box(), "(1)") << c.text;
      EXPECT_EQ(now, before) << c.text;
    }
  }
}

TEST_F(Cell_Dialogs_Test, WithoutAListTheTypedClassIsKept) {
  // Two files: an empty one, and one with a single land-style line. In both the land list stays
  // disabled.
  for (const char* contents : {"", "007 007 Prairie\r\n"}) {
    app.Write("Resource/LC.txt", contents);
    app.Write("Resource/WC.txt", contents);
    Frm_LC lc;
    EXPECT_FALSE(lc.Cmbo->isEnabled());
    // Without a usable list a new land node keeps 0 instead of a listed class, and a new water
    // node starts at 1.
    EXPECT_EQ(St.LC_Cell_Edit.Class, 0) << "a new node keeps class 0";
    lc.Num->setText("42");
    // The typed class 42 is stored as typed, since no list limits it.
    ASSERT_TRUE(lc.Num_Validate());
    EXPECT_EQ(St.LC_Cell_Edit.Class, 42);
    EXPECT_EQ(lc.Num->text(), "42");
    Frm_WC wc;
    EXPECT_EQ(St.WC_Cell_Edit.Class, 1);
    wc.Num->setText("33");
    ASSERT_TRUE(wc.Num_Validate());
    EXPECT_EQ(St.WC_Cell_Edit.Class, 33);
  }
}

TEST_F(Cell_Dialogs_Test, WaterClassWithoutItsFileStillFindsTheRecord) {
  // With WC.txt gone, the water dialog still finds the stored record by the clicked node.
  std::filesystem::remove(app.File("Resource/WC.txt"));
  St.WC_Cells[WC_Cell_Add()] = {Click_Node_Key(), 17};
  Frm_WC d;
  EXPECT_EQ(d.windowTitle(), "WaterClass");
  EXPECT_EQ(d.LCreatMod->text(), "Modification");
  // The stored class 17 is shown in Nr even though no list names it.
  EXPECT_EQ(d.Num->text(), "17");
  // Delete removes the record with no list loaded.
  d.Cmd_Sup->click();
  EXPECT_EQ(St.WC_Cell_Count, 0);
}

TEST_F(Cell_Dialogs_Test, ClassPreviewsAndTheNoTextureLabel) {
  Simulator_Textures();
  // Class 7 has the green default texture from Simulator_Textures, so the preview shows green and
  // the "no texture" label hides.
  St.LC_Cells[LC_Cell_Add()] = {Click_Node_Key(), 7};
  {
    Frm_LC d;
    d.show();
    EXPECT_EQ(d.Pic->Image().pixelColor(128, 128), QColor(Qt::green));
    EXPECT_TRUE(d.LTexture->isHidden());
    // Showing the preview writes St.Tmp_Preview_File.
    EXPECT_TRUE(std::filesystem::exists(St.Tmp_Preview_File));
    d.Cmbo->setCurrentIndex(2);  // class 252: no preview, the label shows
    // Entry 2 is class 252, the third listed line. It has no texture in the folder, so the picture
    // loses the green and the label shows.
    d.Cmbo_Click();
    EXPECT_NE(d.Pic->Image().pixelColor(128, 128), QColor(Qt::green));
    EXPECT_FALSE(d.LTexture->isHidden());
    // Escape in Nr leaves "252", the value the list choice wrote, rather than the stored 7.
    QTest::keyClick(d.Num, Qt::Key_Escape);
    EXPECT_EQ(d.Num->text(), "252");
    d.Cmd_Cancel->click();
  }
  // Cancel also empties St.LC_Table and keeps the stored class 7.
  EXPECT_FALSE(std::filesystem::exists(St.Tmp_Preview_File)) << "closing deletes the preview";
  EXPECT_TRUE(St.LC_Table.empty());
  EXPECT_EQ(St.LC_Cells[1].Class, 7);
  St.WC_Cells[WC_Cell_Add()] = {Click_Node_Key(), 6};
  Frm_WC w;
  // The water dialog shows the blue water texture for class 6 without being shown on screen.
  EXPECT_EQ(w.Pic->Image().pixelColor(128, 128), QColor(Qt::blue));
}

// --- LOD areas -------------------------------------------------------------------------

TEST_F(Cell_Dialogs_Test, LodAreaCreationDefaultsAndItsChecks) {
  Frm_LOD d;
  EXPECT_EQ(d.LCreatMod->text(), "Creation");
  // A new area presets Fill1x1 checked, the first attribute option, altitude -9999, the third mask
  // option, the second land-class option and layer 7.
  EXPECT_TRUE(d.Chk_Fill1x1->isChecked());
  EXPECT_TRUE(d.Opt_Attrib[0]->isChecked());
  EXPECT_EQ(d.Alti->text(), "-9999");
  EXPECT_TRUE(d.Opt_InvertMaskValue[2]->isChecked());
  EXPECT_TRUE(d.Opt_LandClass[1]->isChecked());
  EXPECT_EQ(d.Layer->text(), "7");
  // With the second land-class option the edit class is 253.
  EXPECT_EQ(St.Lod_Area_Edit.Land_Class, 253);
  ASSERT_EQ(d.Cmbo->count(), 3) << "lines beginning with 254 are left out";
  std::string digits;
  const T_Cell_Key key = Click_Cell_Key();
  Cell_Key_Digits(key.Col8, key.Row8, key.Col13, key.Row13, digits);
  // With no custom texture the label shows the cell's digits followed by "xx.bmp".
  EXPECT_EQ(d.L_Texture->text().toStdString(), digits + "xx.bmp");

  // The first two OK presses are refused with prompts (12) and (103). Each refusal needs its IDOK
  // queued, and neither stores anything.
  ui.Answer(IDOK);
  d.Chk_Fill1x1->setChecked(false);
  d.Cmd_OK->click();
  EXPECT_EQ(Last_Box(), "(12)");
  d.Chk_Custom->setChecked(true);
  ui.Answer(IDOK);
  app.Write("tex2.bmp", "x");
  // An existing file is enough for the texture slot here. The checks that follow do not depend on
  // its contents.
  St.Lod_Area_Edit.Textures[1] = app.File("tex2.bmp");
  d.Cmd_OK->click();
  EXPECT_EQ(Last_Box(), "(103)");
  EXPECT_EQ(St.Lod_Area_Count, 0);
  EXPECT_EQ(St.Lod_Result, 1);
  d.Opt_LandClass[0]->setChecked(true);
  // The third OK passes with Fill1x1 still unchecked and Custom checked, and stores Land_Class_Opt
  // 0.
  d.Cmd_OK->click();
  ASSERT_EQ(St.Lod_Area_Count, 1);
  EXPECT_EQ(St.Lod_Areas[1].Land_Class_Opt, 0);
  EXPECT_EQ(St.Lod_Result, 0);
}

TEST_F(Cell_Dialogs_Test, LodAreaBoxes) {
  // Every text goes through both Alti and Layer. Alti takes -9999 up to, but not including, 10000,
  // fractions allowed. Layer takes integers 0 to 15.
  Frm_LOD d;
  struct Case {
    const char* text;
    bool alti, layer;
  } cases[] = {{"-9999", true, false}, {"9999.5", true, false}, {"10000", false, false}, {"-9999.5", false, false},
               {"abc", false, false},  {"", false, false},      {"0", true, true},       {"15", true, true},
               {"16", true, false},    {"-1", true, false},     {"7.5", true, false}};
  for (const Case& c : cases) {
    ui.boxes.clear();
    if (!c.alti) ui.Answer(IDOK);
    EXPECT_EQ(!Refused(d.Alti, c.text, [&] { return d.Alti_Validate(); }), c.alti) << c.text;
    if (!c.layer) ui.Answer(IDOK);
    EXPECT_EQ(!Refused(d.Layer, c.text, [&] { return d.Layer_Validate(); }), c.layer) << c.text;
    // One box per refusal: "abc" gives 2 boxes, "16" gives 1 and "0" gives none.
    EXPECT_EQ(ui.boxes.size(), static_cast<std::size_t>(!c.alti + !c.layer)) << c.text;
  }
  Set_Decimal_Separator(',');
  // With ',' the surrounding blanks are trimmed and "12,5" parses to 12.5.
  d.Alti->setText(" 12,5 ");
  EXPECT_TRUE(d.Alti_Validate());
  EXPECT_EQ(d.Alti->text(), "12,5");
  EXPECT_EQ(St.Lod_Area_Edit.Alti, 12.5);
  ui.Answer(IDOK);
  d.Texture_Name[0]->setText(QString::fromStdString(app.File("nulle/part.bmp")));
  // A path to nothing is refused.
  EXPECT_FALSE(d.Texture_Name_Validate(0));
  // A folder is no texture.
  ui.Answer(IDOK);
  d.Texture_Name[0]->setText(QString::fromStdString(app.File("Resource")));
  EXPECT_FALSE(d.Texture_Name_Validate(0));
  d.Texture_Name[0]->setText(QString::fromStdString(app.File("Resource/LC.txt")));
  // Any existing file passes this check, even one that is not a bitmap.
  EXPECT_TRUE(d.Texture_Name_Validate(0));
  d.Texte->setText("  Lac d'été ");
  EXPECT_TRUE(d.Texte_Validate());
  // Texte is stored with its outer blanks trimmed.
  EXPECT_EQ(St.Lod_Area_Edit.Texte, "Lac d'été");
}

TEST_F(Cell_Dialogs_Test, LodAreaLandDisablesTheAltitude) {
  Frm_LOD d;
  d.Alti->setText("250");
  ASSERT_TRUE(d.Alti_Validate());
  // The Land option resets the altitude to -9999 and disables the box.
  d.Opt_Attrib[1]->setChecked(true);
  EXPECT_EQ(St.Lod_Area_Edit.Alti, -9999);
  EXPECT_EQ(d.Alti->text(), "-9999");
  EXPECT_FALSE(d.Alti->isEnabled());
  d.Opt_Attrib[0]->setChecked(true);
  EXPECT_TRUE(d.Alti->isEnabled());
  // Going back to water re-enables the box but does not bring back the earlier 250.
  EXPECT_EQ(St.Lod_Area_Edit.Alti, -9999);
}

TEST_F(Cell_Dialogs_Test, LodAreaStoredLandClassIsShownOrReplaced) {
  T_Lod_Area a = New_Lod_Area(Click_Cell_Key());
  a.Custom = 1;
  a.Land_Class_Opt = 0;
  a.Land_Class = 10;
  a.Attrib = 1;
  a.Alti = 120;
  // A custom area with class 10 on the first option, land attribute and altitude 120.
  St.Lod_Areas[Lod_Area_Add()] = a;
  {
    Frm_LOD d;
    EXPECT_EQ(d.LCreatMod->text(), "Modification");
    // Class 10 is the second entry, index 1.
    EXPECT_EQ(d.Cmbo->currentIndex(), 1);
    EXPECT_FALSE(d.Alti->isEnabled());
    // A stored land area shows its stored 120 in the disabled box. Only a switch made in the
    // dialog resets it, as the previous test shows.
    EXPECT_EQ(d.Alti->text(), "120");
  }
  St.Lod_Areas[1].Land_Class = 99;
  Frm_LOD d;
  EXPECT_EQ(St.Lod_Area_Edit.Land_Class, 99) << "an unlisted class is kept";
  // Class 99 matches no entry, so nothing is selected, and the edit record keeps 99.
  EXPECT_EQ(d.Cmbo->currentIndex(), -1);
}

// Opening a cell and pressing OK, touching nothing, changes nothing: a stored class that
// the list does not name is shown as it is, with a note, and kept.
TEST_F(Cell_Dialogs_Test, UnlistedStoredClassIsShownAndKeptByOk) {
  struct Case {
    const char* name;
    int kind;  // 0 land-class cell, 1 water-class cell, 2 LOD area's land class
    int stored;
  } cases[] = {{"land 120", 0, 120}, {"land 0", 0, 0}, {"water 4", 1, 4}, {"LOD area 120", 2, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs fresh arrays and flags, so its record is the only one at index 1.
    Project_Arrays_Reset();
    St.Lod_Result = St.LC_Result = St.WC_Result = 1;
    // Cell_Dialog is the common base, giving access to Cmd_OK for all three kinds.
    std::unique_ptr<Cell_Dialog> d;
    if (c.kind == 0) {
      St.LC_Cells[LC_Cell_Add()] = {Click_Node_Key(), static_cast<uint8_t>(c.stored)};
      d = std::make_unique<Frm_LC>();
    } else if (c.kind == 1) {
      St.WC_Cells[WC_Cell_Add()] = {Click_Node_Key(), static_cast<uint8_t>(c.stored)};
      d = std::make_unique<Frm_WC>();
    } else {
      T_Lod_Area a = New_Lod_Area(Click_Cell_Key());
      a.Custom = 1;
      a.Land_Class_Opt = 0;
      a.Land_Class = static_cast<int16_t>(c.stored);
      St.Lod_Areas[Lod_Area_Add()] = a;
      d = std::make_unique<Frm_LOD>();
    }
    d->show();
    QApplication::setActiveWindow(d.get());
    auto* list = d->findChild<QComboBox*>("Cmbo");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1) << "no entry of the list stands for it";
    // The note starts with the class padded to three digits, so 4 gives "004" and 0 gives "000".
    const QString shown = QString("%1").arg(c.stored, 3, 10, QChar('0'));
    EXPECT_TRUE(list->placeholderText().startsWith(shown)) << list->placeholderText().toStdString();
    EXPECT_TRUE(list->placeholderText().contains(QString::fromUtf8("absente de la liste")));
    // The LOD area dialog has no Nr box found under the name "Num", so this check runs only for
    // the class cells.
    if (auto* num = d->findChild<QLineEdit*>("Num")) {
      EXPECT_EQ(num->text(), QString::number(c.stored));
    }
    d->Cmd_OK->setFocus(Qt::TabFocusReason);
    // Space on the focused OK, as a keyboard user presses it. It must close the dialog with no box
    // and keep the stored class.
    QTest::keyClick(d->Cmd_OK, Qt::Key_Space);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(ui.boxes.empty());
    const int kept = c.kind == 0 ? St.LC_Cells[1].Class : c.kind == 1 ? St.WC_Cells[1].Class : St.Lod_Areas[1].Land_Class;
    EXPECT_EQ(kept, c.stored);
  }
  // A listed one is shown by its entry as before.
  Project_Arrays_Reset();
  St.LC_Cells[LC_Cell_Add()] = {Click_Node_Key(), 10};
  Frm_LC listed;
  // Class 10 is the second entry of LC.txt.
  EXPECT_EQ(listed.Cmbo->currentIndex(), 1);
  EXPECT_EQ(St.LC_Cell_Edit.Class, 10);
}

// A class typed in "Nr" that the list does not name is kept as typed and noted; choosing
// an entry afterwards takes that entry.
TEST_F(Cell_Dialogs_Test, TypedUnlistedClassIsKeptAndNoted) {
  Frm_LC d;
  d.show();
  QApplication::setActiveWindow(&d);
  d.Num->setFocus(Qt::TabFocusReason);
  d.Num->selectAll();
  // Typing "120" and leaving with Tab runs the check. 120 is in range but unlisted, so it is kept
  // with no box.
  QTest::keyClicks(d.Num, "120");
  QTest::keyClick(d.Num, Qt::Key_Tab);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(St.LC_Cell_Edit.Class, 120);
  EXPECT_EQ(d.Cmbo->currentIndex(), -1);
  // The list's placeholder notes the typed class.
  EXPECT_TRUE(d.Cmbo->placeholderText().startsWith("120"));
  d.Cmbo->setCurrentIndex(1);
  // Picking entry 1 replaces the typed class with 10 and rewrites Nr.
  d.Cmbo_Click();
  EXPECT_EQ(St.LC_Cell_Edit.Class, 10);
  EXPECT_EQ(d.Num->text(), "10");
  d.Cmd_OK->click();
  // A new node, so OK appends the record at index 1.
  EXPECT_EQ(St.LC_Cells[1].Class, 10);
}

// The land-class preview shows the whole texture, not a part of it.
TEST_F(Cell_Dialogs_Test, LodAreaPreviewShowsTheWholeTexture) {
  std::filesystem::create_directories(app.File("fs/Scenedb/world/Texture"));
  QImage tex(256, 256, QImage::Format_RGB888);
  // Each 128 x 128 quarter of the texture gets its own colour.
  const QColor quarter[2][2] = {{Qt::green, Qt::blue}, {Qt::yellow, Qt::red}};  // [row][column]
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) tex.setPixelColor(x, y, quarter[y / 128][x / 128]);
  ASSERT_TRUE(tex.save(QString::fromStdString(app.File("fs/Scenedb/world/Texture/007b2su1.bmp")), "BMP"));
  St.Fs_Dir = app.File("fs/");
  T_Lod_Area a = New_Lod_Area(Click_Cell_Key());
  a.Custom = 1;
  a.Land_Class_Opt = 0;
  a.Land_Class = 7;
  St.Lod_Areas[Lod_Area_Add()] = a;
  Frm_LOD d;
  d.show();
  const QImage shown = d.Pic->Image();
  const int w = d.Pic->width(), h = d.Pic->height();
  // The picture must cover the whole widget, so every sampled point exists in it.
  ASSERT_GE(shown.width(), w);
  ASSERT_GE(shown.height(), h);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      // The middle and the outer corner of each quarter of the box.
      const int mx = w / 4 + col * w / 2, my = h / 4 + row * h / 2;
      const int cx = col == 0 ? 0 : w - 1, cy = row == 0 ? 0 : h - 1;
      EXPECT_EQ(shown.pixelColor(mx, my), quarter[row][col]) << row << " " << col;
      EXPECT_EQ(shown.pixelColor(cx, cy), quarter[row][col]) << row << " " << col;
    }
}

TEST_F(Cell_Dialogs_Test, LodAreaFinderAsksAgainUntilTheTextureIsSquare) {
  int shown = 0;
  Register_Dialog("Frm_LBmp", [&] {
    ++shown;
    St.LBmp_Result = 0;
    St.LBmp_File = app.File(shown == 1 ? "wide.bmp" : "square.bmp");
    St.LBmp_Width = shown == 1 ? 512 : 256;
    St.LBmp_Height = 256;
  });
  Frm_LOD d;
  ui.Answer(IDOK);
  d.Texture_Name_DblClick(0);
  // The wide texture brings box (101) and the finder opens again until a square one comes back.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Last_Box(), "(101)");
  EXPECT_EQ(St.Lod_Area_Edit.Textures[0], app.File("square.bmp"));
  EXPECT_EQ(d.Texture_Name[0]->text().toStdString(), app.File("square.bmp"));
  Register_Dialog("Frm_LBmp", [&] { ++shown; });  // cancelled
  d.Texture_Name_DblClick(1);
  EXPECT_EQ(St.Lod_Area_Edit.Textures[1], "");
}

TEST_F(Cell_Dialogs_Test, RefusedValueBlocksOkAndEnterKeepsTheDialogOpen) {
  Frm_LOD d;
  d.show();
  QApplication::setActiveWindow(&d);
  d.Layer->setFocus(Qt::OtherFocusReason);
  // Return in a box with a valid value stores it (3) but does not close the dialog.
  d.Layer->setText("3");
  QTest::keyClick(d.Layer, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(St.Lod_Area_Edit.Layer, 3);
  d.Layer->setText("40");
  ui.Answer(IDOK);
  // OK checks the box again. "40" is out of range, so box (1) appears, the dialog stays open and
  // nothing is appended.
  QTest::mouseClick(d.Cmd_OK, Qt::LeftButton);
  EXPECT_EQ(Last_Box(), "(1)");
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(St.Lod_Area_Count, 0);
  // Escape brings back the last accepted value, "3", rather than the refused "40".
  QTest::keyClick(d.Layer, Qt::Key_Escape);
  EXPECT_EQ(d.Layer->text(), "3");
}

// Enter on a focused OK or Cancel presses it, as Space does; the focus gets there by Tab.
TEST_F(Cell_Dialogs_Test, EnterOnAFocusedOkOrCancelPressesIt) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    bool ok;               // OK, else Cancel
    const int16_t* result;  // the result flag the caller set to 1
    int16_t expected;
  };
  // Wraps a freshly built dialog of any kind in a unique_ptr<QDialog>, so every case can be stored
  // in one table.
  auto cell = [](auto* d) { return std::unique_ptr<QDialog>(d); };
  const Case cases[] = {
      {"Frm_LC OK", [&] { return cell(new Frm_LC); }, true, &St.LC_Result, 0},
      {"Frm_LC Cancel", [&] { return cell(new Frm_LC); }, false, &St.LC_Result, 1},
      {"Frm_WC OK", [&] { return cell(new Frm_WC); }, true, &St.WC_Result, 0},
      {"Frm_LOD8 OK", [&] { return cell(new Frm_LOD8); }, true, &St.Lod_Result, 0},
      {"Frm_LOD8 Cancel", [&] { return cell(new Frm_LOD8); }, false, &St.Lod_Result, 1},
      {"Frm_Excl OK", [&] { return cell(new Frm_Excl); }, true, &St.Excl_Result, 0},
      {"Frm_LOD Cancel", [&] { return cell(new Frm_LOD); }, false, &St.Lod_Result, 1},
      {"Frm_Ima Cancel", [&] { return cell(new Frm_Ima); }, false, &St.Ima_Result, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every flag goes back to 1, so each case sees only its own dialog's write.
    St.Lod_Result = St.Excl_Result = St.LC_Result = St.WC_Result = St.Ima_Result = 1;
    std::unique_ptr<QDialog> d = c.make();
    d->show();
    QApplication::setActiveWindow(d.get());
    auto* button = d->findChild<QPushButton*>(c.ok ? "Cmd_OK" : "Cmd_Cancel");
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    // Makes sure the key really goes to the button that has the focus.
    ASSERT_EQ(QApplication::focusWidget(), button);
    // Return on the focused button must act on that button: OK writes 0 and Cancel leaves 1.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(*c.result, c.expected);
    EXPECT_TRUE(ui.boxes.empty());
  }
}

// One check for every box whose text or path goes into the project: what the project file
// cannot hold is refused in the box, typed (or pasted) and left with Tab as a user does,
// with the character named and the focus kept; nothing is stored.
TEST_F(Cell_Dialogs_Test, TextsAndPathsTheProjectFileCannotHoldAreRefusedInTheBox) {
  // A folder with a CJK name and a file with a quote in its name. Both exist, so only the
  // characters can be what is refused.
  std::filesystem::create_directories(app.File("地图"));
  test::Write_Bmp24(app.File("地图/t.bmp"), 64, 64, Qt::red);
  test::Write_Bmp24(app.File("a\"b.bmp"), 64, 64, Qt::red);
  // Mode 1 opens the placed-texture dialog for a new texture.
  St.Image_Dialog_Mode = 1;
  struct Box {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<QLineEdit*(QDialog&)> box;
    std::function<std::string()> stored;
    bool path;
  };
  // Covers the LOD area text box, its texture slots 0 and 5, and placed-texture slots 0 and 4.
  const Box boxes[] = {
      {"LOD area Texte", [] { return std::unique_ptr<QDialog>(new Frm_LOD); },
       [](QDialog& d) { return static_cast<Frm_LOD&>(d).Texte; }, [] { return St.Lod_Area_Edit.Texte; }, false},
      {"LOD area texture 1", [] { return std::unique_ptr<QDialog>(new Frm_LOD); },
       [](QDialog& d) { return static_cast<Frm_LOD&>(d).Texture_Name[0]; },
       [] { return St.Lod_Area_Edit.Textures[0]; }, true},
      {"LOD area texture 6", [] { return std::unique_ptr<QDialog>(new Frm_LOD); },
       [](QDialog& d) { return static_cast<Frm_LOD&>(d).Texture_Name[5]; },
       [] { return St.Lod_Area_Edit.Textures[5]; }, true},
      {"placed texture season 2", [] { return std::unique_ptr<QDialog>(new Frm_Ima); },
       [](QDialog& d) { return static_cast<Frm_Ima&>(d).Texture_Name[0]; },
       [] { return St.Image_Edit.Season_Textures[0]; }, true},
      {"placed texture season 6", [] { return std::unique_ptr<QDialog>(new Frm_Ima); },
       [](QDialog& d) { return static_cast<Frm_Ima&>(d).Texture_Name[4]; },
       [] { return St.Image_Edit.Season_Textures[4]; }, true},
  };
  struct Text {
    QString typed;
    bool pasted;
    const char* named;
  };
  // A line break and NUL cannot be typed into a QLineEdit, so those cases are inserted as a paste
  // would be. The prompt names a non-ASCII character with its U+ code, and U+0000 by code alone.
  const std::vector<Text> texts_free = {{QString::fromUtf8("Gare \"Nord\""), false, "ne peut pas contenir : \""},
                                        {QString::fromUtf8("Gare 中央"), false, "ne peut pas contenir : 中 (U+4E2D)"},
                                        {QString::fromUtf8("Gare\nNord"), true, "ne peut pas contenir : saut de ligne"},
                                        {QString::fromUtf8("Gare") + QChar(0) + "Nord", true, "ne peut pas contenir : U+0000"}};
  const std::vector<Text> texts_path = {
      {QString::fromStdString(app.File("地图/t.bmp")), false, "ne peut pas contenir : 地 (U+5730)"},
      {QString::fromStdString(app.File("a\"b.bmp")), false, "ne peut pas contenir : \""},
      {QString::fromStdString(app.File("t")) + QChar(0) + ".bmp", true, "ne peut pas contenir : U+0000"}};
  for (const Box& b : boxes) {
    for (const Text& t : b.path ? texts_path : texts_free) {
      SCOPED_TRACE(std::string(b.name) + ": " + t.typed.toStdString());
      std::unique_ptr<QDialog> d = b.make();
      d->show();
      QApplication::setActiveWindow(d.get());
      QLineEdit* box = b.box(*d);
      box->setFocus(Qt::TabFocusReason);
      box->selectAll();
      if (t.pasted)
        box->insert(t.typed);
      else
        test::Type_Text(box, t.typed);
      ui.boxes.clear();
      ui.Answer(IDOK);
      QTest::keyClick(box, Qt::Key_Tab);
      // Exactly one box: path boxes give (240) and text boxes give (1).
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(Last_Box(), b.path ? "(240)" : "(1)");
      EXPECT_NE(ui.boxes[0].Prompt.find(t.named), std::string::npos) << ui.boxes[0].Prompt;
      EXPECT_EQ(QApplication::focusWidget(), box) << "the focus stays in the box";
      // Nothing reaches the edit record while the box is refused.
      EXPECT_EQ(b.stored(), "");
      box->clear();  // so that the dialog closes without another refusal
    }
  }
  // What the file holds goes in.
  Frm_LOD d;
  d.show();
  QApplication::setActiveWindow(&d);
  d.Texte->setFocus(Qt::TabFocusReason);
  // Accented letters, guillemets, Œ and € all pass the check and are stored unchanged.
  test::Type_Text(d.Texte, QString::fromUtf8("Forêt « Œ » 5 €"));
  QTest::keyClick(d.Texte, Qt::Key_Tab);
  EXPECT_EQ(St.Lod_Area_Edit.Texte, "Forêt « Œ » 5 €");
}

// Whatever the check lets into an LOD area's text, pasted into the box through the window,
// is saved in the area's record (its text has no closing quote) and read back unchanged.
TEST_F(Cell_Dialogs_Test, EveryCharacterTheLodTextBoxTakesIsReadBackFromTheProject) {
  // Storable_Chars walks every code point except the surrogates and keeps those the check passes.
  // The test pins that set at 252 characters.
  const QString all = test::Storable_Chars();
  ASSERT_EQ(all.toUcs4().size(), 252);
  // The project's own name has a space and accented letters, so saving and reading must cope with
  // them too.
  const std::string project = app.File("Projet été.LWM");
  test::Make_Sample_Project(project);
  // Make_Sample_Project already holds some areas, so the new area is the one at before + 1.
  const int32_t before = St.Lod_Area_Count;
  Frm_LOD d;
  d.show();
  QApplication::setActiveWindow(&d);
  // Sends Ctrl+A then Ctrl+V to the window, so the whole box is replaced the way a user would
  // replace it.
  test::Paste_Through_Window(d.Texte, all);
  ASSERT_EQ(d.Texte->text(), all) << "the box took the whole paste";
  test::Click_Through_Window(d.Cmd_OK);
  // gtest evaluates the streamed message only on failure, so boxes[0] is read only when a box
  // exists.
  ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  ASSERT_EQ(St.Lod_Area_Count, before + 1);
  const std::string text = all.toStdString();
  EXPECT_EQ(St.Lod_Areas[before + 1].Texte, text);
  ASSERT_TRUE(Project_Save(0, ""));
  // Empties the arrays before reading the project back, so the area found comes from the file, not
  // from memory.
  Project_Arrays_Reset();
  Project_Read(project);
  ASSERT_EQ(St.Project_Read_Failed, 0) << (ui.boxes.empty() ? "" : ui.boxes[0].Prompt);
  ASSERT_EQ(St.Lod_Area_Count, before + 1);
  EXPECT_EQ(St.Lod_Areas[before + 1].Texte, text);
}

// A stored text the file cannot hold (from an older build) does not pass OK either.
TEST_F(Cell_Dialogs_Test, LodAreaOkRefusesAStoredTextTheFileCannotHold) {
  T_Lod_Area a = New_Lod_Area(Click_Cell_Key());
  // A record carrying quotes the check refuses, placed directly in the array without passing
  // through the box.
  a.Texte = "Lac \"bleu\"";
  St.Lod_Areas[Lod_Area_Add()] = a;
  Frm_LOD d;
  ui.Answer(IDOK);
  // OK checks the loaded text too: box (1), the flag stays 1 and the stored record is unchanged.
  d.Cmd_OK->click();
  EXPECT_EQ(Last_Box(), "(1)");
  EXPECT_EQ(St.Lod_Result, 1);
  EXPECT_EQ(St.Lod_Areas[1].Texte, a.Texte);
}

// A texture is a file, never a folder; a name relative to the project is found beside the
// project file and written back as typed.
TEST_F(Cell_Dialogs_Test, TextureBoxesTakeFilesAndTheProjectsRelativeNames) {
  std::filesystem::create_directories(app.File("proj/textures"));
  test::Write_Bmp24(app.File("proj/Demo_Texture.bmp"), 64, 64, Qt::red);
  // Relative names are resolved against this project file's folder.
  St.Project_File = app.File("proj/Demo.LWM");
  St.Image_Dialog_Mode = 1;
  struct Case {
    std::string typed;
    bool accepted;
    std::string stored;
  } cases[] = {
      {"Demo_Texture.bmp", true, app.File("proj/Demo_Texture.bmp")},
      {app.File("proj/Demo_Texture.bmp"), true, app.File("proj/Demo_Texture.bmp")},
      {app.File("proj/textures"), false, ""},
      {"textures", false, ""},
      {app.File("proj"), false, ""},
      {"Missing.bmp", false, ""},
  };
  for (const Case& c : cases) {
    // Each case runs in both dialogs, on slot 2.
    for (int dialog = 0; dialog < 2; ++dialog) {
      SCOPED_TRACE(c.typed + (dialog == 0 ? " (LOD area)" : " (placed texture)"));
      std::unique_ptr<QDialog> d;
      QLineEdit* box = nullptr;
      if (dialog == 0) {
        auto* lod = new Frm_LOD;
        d.reset(lod);
        box = lod->Texture_Name[2];
      } else {
        auto* ima = new Frm_Ima;
        d.reset(ima);
        box = ima->Texture_Name[2];
      }
      d->show();
      QApplication::setActiveWindow(d.get());
      box->setFocus(Qt::TabFocusReason);
      test::Type_Text(box, QString::fromStdString(c.typed));
      ui.boxes.clear();
      if (!c.accepted) ui.Answer(IDOK);
      QTest::keyClick(box, Qt::Key_Tab);
      const std::string stored = dialog == 0 ? St.Lod_Area_Edit.Textures[2] : St.Image_Edit.Season_Textures[2];
      EXPECT_EQ(stored, c.stored);
      if (c.accepted) {
        EXPECT_TRUE(ui.boxes.empty());
      } else {
        // A refused path keeps the focus in the box. It is cleared so destroying the dialog brings
        // no further box.
        EXPECT_EQ(Last_Box(), "(1)");
        EXPECT_EQ(QApplication::focusWidget(), box);
        box->clear();
      }
    }
  }
}

// A refused number says which values the box takes.
TEST_F(Cell_Dialogs_Test, RefusedNumberSaysTheAllowedRange) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* box;
    const char* typed;
    const char* range;
  } cases[] = {
      {"LOD area layer", [] { return std::unique_ptr<QDialog>(new Frm_LOD); }, "Layer", "40", "Valeurs permises : 0 à 15"},
      {"LOD area altitude", [] { return std::unique_ptr<QDialog>(new Frm_LOD); }, "Alti", "10000",
       "Valeurs permises : de -9999 à moins de 10000"},
      {"land class", [] { return std::unique_ptr<QDialog>(new Frm_LC); }, "Num", "255", "Valeurs permises : 0 à 254"},
      {"water class", [] { return std::unique_ptr<QDialog>(new Frm_WC); }, "Num", "60", "Valeurs permises : 1 à 59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> d = c.make();
    d->show();
    QApplication::setActiveWindow(d.get());
    auto* box = d->findChild<QLineEdit*>(c.box);
    ASSERT_NE(box, nullptr);
    // The box's original text is kept so it can be put back after the refusal.
    const QString was = box->text();
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    ui.boxes.clear();
    ui.Answer(IDOK);
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Last_Box(), "(1)");
    EXPECT_NE(ui.boxes[0].Prompt.find(c.range), std::string::npos) << ui.boxes[0].Prompt;
    box->setText(was);
  }
}

// The Tab order of a dialog as it opens: the widget that has the focus first, then each
// that Tab gives it to, until the first comes round again.
std::vector<QWidget*> Tab_Cycle(QDialog& d) {
  // Starts from whatever has the focus once the dialog is shown and active.
  d.show();
  QApplication::setActiveWindow(&d);
  std::vector<QWidget*> seen;
  // At most 40 steps, so a Tab order that never returns to its first widget still ends.
  for (int i = 0; i < 40; ++i) {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr || (!seen.empty() && w == seen.front())) break;
    seen.push_back(w);
    QTest::keyClick(w, Qt::Key_Tab);
  }
  return seen;
}

// The keyboard goes through the fields first, then the buttons, and stops only where the
// focus shows.
TEST_F(Cell_Dialogs_Test, CellDialogsTabThroughTheFieldsThenTheButtons) {
  // An existing record enables Delete, so Cmd_Sup takes part in the cycle.
  St.LC_Cells[LC_Cell_Add()] = {Click_Node_Key(), 10};
  Frm_LC lc;
  EXPECT_EQ(Tab_Cycle(lc),
            (std::vector<QWidget*>{lc.Cmbo, lc.Num, lc.Cmd_OK, lc.Cmd_Cancel, lc.Cmd_Sup, lc.Cmd_Help}));
  // Closed so that its window does not hold the focus while the next dialog is checked.
  lc.close();
  Frm_LOD lod;
  const std::vector<QWidget*> cycle = Tab_Cycle(lod);
  ASSERT_GE(cycle.size(), 4u);
  EXPECT_EQ(cycle.front(), lod.Chk_Fill1x1) << "the first field has the focus at opening";
  // The last three widgets must be the buttons. A new area has Delete off, so it is not among
  // them.
  const std::vector<QWidget*> tail(cycle.end() - 3, cycle.end());
  EXPECT_EQ(tail, (std::vector<QWidget*>{lod.Cmd_OK, lod.Cmd_Cancel, lod.Cmd_Help})) << "Suppress is off for a new area";
  for (QWidget* w : cycle) EXPECT_NE(w, lod.Pic) << "the preview takes no focus";
  EXPECT_NE(std::find(cycle.begin(), cycle.end(), lod.Texte), cycle.end());
  EXPECT_NE(std::find(cycle.begin(), cycle.end(), lod.Texture_Name[5]), cycle.end());
}

// The placed texture's main field is reached by Tab and opens the finder by Space or Enter,
// which starts in the project's folder.
TEST_F(Cell_Dialogs_Test, PlacedTextureFieldByTheKeyboardAndTheFinderInTheProjectFolder) {
  std::filesystem::create_directories(app.File("proj"));
  St.Project_File = app.File("proj/Demo.LWM");
  St.LBmp_Folder.clear();
  St.Image_Dialog_Mode = 1;
  int shown = 0;
  Register_Dialog("Frm_LBmp", [&] {
    ++shown;
    St.LBmp_Result = 0;
    St.LBmp_File = app.File("proj/t.bmp");
    St.LBmp_Width = St.LBmp_Height = 64;
  });
  Frm_Ima d;
  d.show();
  QApplication::setActiveWindow(&d);
  // Starts at Cancel and presses Tab at most 20 times until the main field has the focus.
  d.Cmd_Cancel->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 20 && QApplication::focusWidget() != d.DirFic; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), d.DirFic);
  QTest::keyClick(d.DirFic, Qt::Key_Space);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(d.DirFic->text().toStdString(), app.File("proj/t.bmp"));
  QTest::keyClick(d.DirFic, Qt::Key_Return);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(d.isVisible()) << "Enter on the field opens the finder, it presses no button";
  // With no remembered folder, the finder starts in the folder of St.Project_File.
  St.LBmp_Folder.clear();
  EXPECT_EQ(LBmp_Start_Folder(), app.File("proj"));
}

// French under French: the cell options and no placeholder caption.
TEST_F(Cell_Dialogs_Test, CellOptionsSpeakTheChosenLanguage) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    const bool us = std::string(lang) == "US";
    Frm_LOD8 lod8;
    EXPECT_EQ(lod8.Opt_Attrib[0]->text(), us ? "Water" : "Eau");
    EXPECT_EQ(lod8.Opt_Attrib[1]->text(), us ? "Land" : "Terrain");
    EXPECT_EQ(lod8.Opt_Attrib[2]->text(), us ? "Flatten" : "Aplanir");
    Frm_LOD lod;
    EXPECT_EQ(lod.Opt_Attrib[0]->text(), us ? "Water (flatten)" : "Eau (aplanie)");
    EXPECT_EQ(lod.Opt_Attrib[1]->text(), us ? "Land" : "Terrain");
    // The mask box has no caption of its own. Its accessible name is the title of its frame.
    EXPECT_EQ(lod.Chk_InvertMask->text(), "") << "no \"Check1\"";
    EXPECT_EQ(lod.Chk_InvertMask->accessibleName(), lod.Fram_InvertMask->title());
  }
  St.Language = "US";
  // A "\r\n" pair is named as one line break. A text with nothing refused gives "".
  EXPECT_EQ(Refused_Char_Name("a\r\nb"), "line break");
  St.Language = "FR";
  EXPECT_EQ(Refused_Char_Name("a\nb"), "saut de ligne");
  EXPECT_EQ(Refused_Char_Name("ok é"), "");
}

// --- placed textures -------------------------------------------------------------------

TEST_F(Cell_Dialogs_Test, PlacedTextureCreationTakesTheNextId) {
  const int16_t ids[] = {1, 4, 7};
  // Ids 1, 4 and 7. The third record is marked deleted below.
  for (int16_t id : ids) St.Images[Image_Add()].Image_Id = id;
  St.Images[3].In_Use = 0;  // deleted, its id still counts
  St.Images[1].In_Use = St.Images[2].In_Use = 1;
  St.Image_Dialog_Mode = 1;
  std::filesystem::create_directories(app.File("tex"));
  // The file is 64 x 48, but the finder reports 640 x 480, and the record takes the finder's size.
  test::Write_Bmp24(app.File("tex/été.bmp"), 64, 48, Qt::green);
  Register_Dialog("Frm_LBmp", [&] {
    St.LBmp_Result = 0;
    St.LBmp_File = app.File("tex/été.bmp");
    St.LBmp_Width = 640;
    St.LBmp_Height = 480;
  });
  Frm_Ima d;
  ui.Answer(IDOK);
  // OK before any texture is chosen gives box (37) and appends nothing.
  d.Cmd_OK->click();
  EXPECT_EQ(Last_Box(), "(37)");
  EXPECT_EQ(St.Image_Count, 3);
  d.DirFic_DblClick();
  EXPECT_EQ(d.DirFic->text().toStdString(), app.File("tex/été.bmp"));
  d.Cmd_OK->click();
  ASSERT_EQ(St.Image_Count, 4);
  const T_Placed_Image& p = St.Images[4];
  // The next id is one above the highest, 7 + 1 = 8, even though the record holding 7 is deleted.
  EXPECT_EQ(p.Image_Id, 8);
  EXPECT_EQ(p.In_Use, 1);
  EXPECT_EQ(p.Bmp_Width, 640);
  EXPECT_EQ(p.Bmp_Height, 480);
  // A new placed texture has no rectangle yet, so X2 is 0.
  EXPECT_EQ(p.X2, 0);
  EXPECT_EQ(St.Ima_Result, 0);
}

TEST_F(Cell_Dialogs_Test, PlacedTextureModificationKeepsIdAndRectangle) {
  const int32_t i = Image_Add();
  St.Images[i].In_Use = 1;
  test::Write_Bmp24(app.File("old.bmp"), 64, 64, Qt::green);
  St.Images[i].Texture_File = app.File("old.bmp");
  St.Images[i].X1 = 10;
  St.Images[i].X2 = 73;
  St.Images[i].Season_Textures[2] = "/winter.bmp";
  // Mode 2 edits the record chosen by St.Sel_Image.
  St.Image_Dialog_Mode = 2;
  St.Sel_Image = i;
  Register_Dialog("Frm_LBmp", [&] {
    St.LBmp_Result = 0;
    St.LBmp_File = app.File("huge.bmp");
    St.LBmp_Width = 40000;
    St.LBmp_Height = 64;
  });
  Frm_Ima d;
  EXPECT_EQ(d.Texture_Name[2]->text(), "/winter.bmp");
  ui.Answer(IDOK);
  d.DirFic_DblClick();
  // The finder's width of 40000 brings box (170), and the edit keeps old.bmp.
  EXPECT_EQ(Last_Box(), "(170)") << "a size beyond 16 bits is refused";
  EXPECT_EQ(St.Image_Edit.Texture_File, app.File("old.bmp"));
  d.Texture_Name[2]->setText("");
  // An empty season slot is accepted and clears it.
  EXPECT_TRUE(d.Texture_Name_Validate(2));
  ui.Answer(IDOK);
  d.Texture_Name[3]->setText("/nulle/part.bmp");
  EXPECT_FALSE(d.Texture_Name_Validate(3));
  // Escape after the refusal puts back the slot's last accepted text, "".
  QTest::keyClick(d.Texture_Name[3], Qt::Key_Escape);
  EXPECT_EQ(d.Texture_Name[3]->text(), "");
  d.Cmd_OK->click();
  // OK writes the edit back in place: the id and rectangle stay, season 2 is cleared and no record
  // is added.
  EXPECT_EQ(St.Images[i].Image_Id, 1);
  EXPECT_EQ(St.Images[i].X2, 73);
  EXPECT_EQ(St.Images[i].Season_Textures[2], "");
  EXPECT_EQ(St.Image_Count, 1);
}

// A texture that does not convert is refused by the dialog's OK, which names the field and
// the file and stays open for another choice; nothing is appended.
TEST_F(Cell_Dialogs_Test, PlacedTextureOkRefusesATextureItCannotShowNamingFieldAndFile) {
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    St.Image_Dialog_Mode = 1;
    St.Ima_Result = 1;
    // A text file longer than 54 bytes, posing as the chosen texture with a size of 0 x 0. Each
    // pass rewrites the same file.
    app.Write("tex/notes été.txt", "pas une image, mais assez longue pour passer les 54 octets d'un bitmap");
    Register_Dialog("Frm_LBmp", [&] {
      St.LBmp_Result = 0;
      St.LBmp_File = app.File("tex/notes été.txt");
      St.LBmp_Width = St.LBmp_Height = 0;
    });
    const int32_t count = St.Image_Count;
    Frm_Ima d;
    d.show();
    QApplication::setActiveWindow(&d);
    d.DirFic_DblClick();
    ui.boxes.clear();
    ui.Answer(IDOK);
    d.Cmd_OK->setFocus(Qt::TabFocusReason);
    // Space goes to the window while OK has the focus, so it presses OK.
    QTest::keyClick(d.windowHandle(), Qt::Key_Space);
    ASSERT_EQ(ui.boxes.size(), 1u) << lang;
    const std::string& p = ui.boxes[0].Prompt;
    EXPECT_EQ(p.substr(0, 6), std::string(lang) == "US" ? "(624) " : "(124) ") << p;
    // The French prompt puts a space before the colon, the English one does not.
    const std::string field = std::string(lang) == "US" ? "\r\nTexture: " : "\r\nTexture : ";
    EXPECT_NE(p.find(field + app.File("tex/notes été.txt")), std::string::npos) << p;
    EXPECT_TRUE(d.isVisible()) << lang;
    // After the refusal the focus goes to the texture field for another choice. The flag stays 1
    // and the count is unchanged.
    EXPECT_EQ(QApplication::focusWidget(), d.DirFic) << lang;
    EXPECT_EQ(St.Ima_Result, 1);
    EXPECT_EQ(St.Image_Count, count);
  }
}

// --- altitude points -------------------------------------------------------------------

TEST_F(Cell_Dialogs_Test, AltitudePointRange) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"-999", false}, {"-998.9", true}, {"30000", false}, {"29999.5", true}, {"", false}, {"x", false}};
  for (const Case& c : cases) {
    // Each case gets a fresh slot, so an earlier accepted case cannot make this one look in use.
    St.Alt_Point_Index = Alt_Point_Add();
    St.PtGrid_Result = 1;
    ui.boxes.clear();
    if (!c.accepted) ui.Answer(IDOK);
    Frm_PtGrid d;
    d.Alt->setText(c.text);
    EXPECT_EQ(d.Alt_Validate(), c.accepted) << c.text;
    EXPECT_EQ(St.PtGrid_Result, c.accepted ? 0 : 1) << c.text;
    // Only an accepted value marks the slot in use and sets the flag to 0.
    EXPECT_EQ(St.Alt_Points[St.Alt_Point_Index].In_Use, c.accepted ? 1 : 0) << c.text;
    if (!c.accepted) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_NE(ui.boxes[0].Prompt.find("Valeurs permises : plus de -999 et moins de 30000"), std::string::npos)
          << ui.boxes[0].Prompt;
    }
  }
}

TEST_F(Cell_Dialogs_Test, AltitudePointNewAndExisting) {
  // At zoom 1 the mouse point (40, 25) converts through Screen_To_Img to the new point's image
  // position.
  St.Zoom = 1;
  St.Mouse_View_X = 40;
  St.Mouse_View_Y = 25;
  St.Last_Alt_Value = 0;
  St.Alt_Point_Index = Alt_Point_Add();
  {
    Frm_PtGrid d;
    EXPECT_EQ(d.windowTitle(), "Altitude ");
    // A new point shows St.Last_Alt_Value, here 0.
    EXPECT_EQ(d.Alt->text(), "0");
    d.Alt->setText("1234.56789");
    ASSERT_TRUE(d.Alt_Validate());
  }
  const T_Alt_Point p = St.Alt_Points[St.Alt_Point_Index];
  double x = 0, y = 0;
  Screen_To_Img(40, 25, x, y);
  EXPECT_EQ(p.X, x);
  EXPECT_EQ(p.Y, y);
  // The altitude is kept as a float, so 1234.56789 is compared as 1234.56789f, and it also becomes
  // St.Last_Alt_Value.
  EXPECT_EQ(p.Alt, 1234.56789f);
  EXPECT_EQ(St.Last_Alt_Value, 1234.56789f);
  // An existing point: its altitude shown, only the altitude changes.
  St.Mouse_View_X = 300;
  Frm_PtGrid e;
  // The existing point's altitude is shown as Trim_Var formats the stored float.
  EXPECT_EQ(e.Alt->text().toStdString(), Trim_Var(1234.56789f));
  e.Alt->setText("15");
  ASSERT_TRUE(e.Alt_Validate());
  EXPECT_EQ(St.Alt_Points[St.Alt_Point_Index].X, x);
  EXPECT_EQ(St.Last_Alt_Value, 15.0f);
  // Escape leaves a new slot free.
  St.Alt_Point_Index = Alt_Point_Add();
  St.PtGrid_Result = 1;
  Frm_PtGrid f;
  f.show();
  // Escape hides the dialog with the flag still 1, and the new slot stays free.
  QTest::keyClick(f.Alt, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(St.PtGrid_Result, 1);
  EXPECT_EQ(St.Alt_Points[St.Alt_Point_Index].In_Use, 0);
}

// The box is 131 x 33 pixels and still shows its caption and the longest value it accepts.
TEST_F(Cell_Dialogs_Test, AltitudeBoxSize) {
  Set_Decimal_Separator(',');
  St.Alt_Point_Index = Alt_Point_Add();
  // -998.9999 is about the widest value the box accepts. With ',' it shows as "-998,9999".
  St.Last_Alt_Value = -998.9999f;
  Frm_PtGrid d;
  d.show();
  EXPECT_EQ(d.size(), QSize(131, 33));
  EXPECT_LE(d.Label1->sizeHint().width(), d.Label1->width());
  EXPECT_LE(d.Label1->geometry().right(), d.Alt->x());
  EXPECT_LE(d.Alt->geometry().right(), d.width() - 1);
  ASSERT_EQ(d.Alt->text(), "-998,9999");
  // The frame and inner margins of a line edit take a few pixels on each side.
  EXPECT_LE(d.Alt->fontMetrics().horizontalAdvance(d.Alt->text()) + 8, d.Alt->width());
}

TEST(Frm_PtGrid_Placement, BesideThePointOrFlippedAtTheEdges) {
  struct Case {
    double mx, my;
    int left, top;
  } cases[] = {
      {100, 100, 105, 105},   // room right and below
      {900, 100, 900 - 135 - 5, 105},  // near the right edge: to the left
      {100, 580, 105, 580 - 37 - 5},   // near the bottom: above
  };
  for (const Case& c : cases) {
    // Takes the box size, the view size and the mouse point. The box goes 5 pixels right of and
    // below the point, unless it would leave the view.
    const QPoint p = Frm_PtGrid::Placement(131, 33, 1000, 600, c.mx, c.my);
    EXPECT_EQ(p, QPoint(c.left, c.top)) << c.mx << " " << c.my;
  }
}

TEST_F(Cell_Dialogs_Test, AltitudeBoxSitsBesideTheClickOnScreen) {
  QWidget main;
  main.move(200, 150);
  main.resize(1000, 700);
  QWidget view(&main);
  // The view starts 60 pixels down the window, so view and screen positions differ.
  view.setGeometry(0, 60, 1000, 600);
  main.show();
  St.Mouse_View_X = 100;
  St.Mouse_View_Y = 100;
  St.Alt_Point_Index = Alt_Point_Add();
  Frm_PtGrid d(&view);
  // The box lands at the mouse point plus (5, 5) in view coordinates, converted to screen
  // coordinates through the parent view.
  EXPECT_EQ(d.pos(), view.mapToGlobal(QPoint(105, 105)));
}

}  // namespace
}  // namespace vx
