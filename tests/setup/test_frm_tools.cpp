// The calibration correction, the coordinate conversion tool, the re-mesh level and the
// grid colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolButton>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"
#include "setup/frm_colourgrid.h"
#include "setup/frm_cvll1.h"
#include "setup/frm_mesh.h"
#include "setup/frm_modcad.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

class Tools_Test : public ::testing::Test {
 protected:
  // Restores the point separator after every test, so a test that switches to a comma
  // (CvLL1UsesTheUsersDecimalComma) cannot change how later tests parse or format numbers.
  void TearDown() override { Set_Decimal_Separator('.'); }
  // "(n)" of the last message box shown.
  std::string Last_Box() const {
    // With no box shown, this returns an empty string, so a comparison with "(2)" fails instead of
    // reading back() of an empty vector.
    if (ui.boxes.empty()) return "";
    const std::string& p = ui.boxes.back().Prompt;
    // Keeps everything up to and including the first ')', so "(2) ..." gives "(2)"; with no ')'
    // find returns npos, npos + 1 wraps to 0, and the result is "".
    return p.substr(0, p.find(')') + 1);
  }
  // Leaves a box the way a user does: focus elsewhere.
  static void Type(QLineEdit* box, const char* text) {
    box->setText(QString::fromUtf8(text));
    // Return is what makes the dialog read and check the box here: the tests inspect the result
    // labels and edited values right after this call.
    QTest::keyClick(box, Qt::Key_Return);
  }

  // Gives each test its own application directory, created with the fixture.
  test::Temp_App_Dir app;
  // Records every message box raised (newest at the back, with its Prompt text); Answer is called
  // before any action expected to raise a box.
  test::Scripted_Ui ui;
};

// A committed calibration: points (1000, 1000) and (7000, 5000) on an 8000 x 6000 map.
void Calibrated_Project() {
  // The NW pixel (1000, 1000) is 46N 5E and the SE pixel (7000, 5000) is 45N 6.5E, so 6000 px span
  // 1.5 degrees of longitude and 4000 px span 1 degree of latitude.
  St.Map_Width = 8000;
  St.Map_Height = 6000;
  St.Cal_NW_X = 1000;
  St.Cal_NW_Y = 1000;
  St.Cal_SE_X = 7000;
  St.Cal_SE_Y = 5000;
  St.Cal_NW_Lat = 46.0;
  St.Cal_NW_Lon = 5.0;
  St.Cal_SE_Lat = 45.0;
  St.Cal_SE_Lon = 6.5;
  // Stores the derived calibration as the committed one that Frm_ModCad opens on and that OK
  // replaces.
  Calibration_Store(Calibration_Derive(St));
  // Resets the project arrays before the single cell is added; the tests read that cell as
  // St.LC_Cells[1].
  Project_Arrays_Reset();
  const int32_t i = LC_Cell_Add();
  // A cell with a four-part key and the value 42; the tests follow Key.Row8 and Key.Col13 when the
  // calibration moves.
  St.LC_Cells[i] = {{396, 126, 17, 9}, 42};
}

TEST_F(Tools_Test, ModCadOpensOnTheCommittedDegrees) {
  Calibrated_Project();
  // The edited copy is deliberately wrong (12) to show that opening the dialog overwrites it with
  // the committed 46.
  St.Project_Params_Edit.Cal_NW_Lat = 12;
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    Frm_ModCad d;
    EXPECT_EQ(d.windowTitle().toStdString(), std::string(lang) == "US" ? "NW/SE point map" : "Points NW/SE carte");
    EXPECT_EQ(d.NWLatDec->text(), "46");
    EXPECT_EQ(d.SELonDec->text(), "6.5");
    // 46 becomes N46:00:00.0000, and 6.5 becomes E006:30:00.0000: longitude degrees take three
    // digits, and 0.5 degree is 30 minutes.
    EXPECT_EQ(d.LNWLat->text(), "N46:00:00.0000");
    EXPECT_EQ(d.LSELon->text(), "E006:30:00.0000");
    EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Lat, 46);
    EXPECT_EQ(St.Old_Cal_SE_Lon, 6.5);
  }
}

TEST_F(Tools_Test, ModCadBoxesTakeEitherNotationAndEscapeShowsDecimal) {
  Calibrated_Project();
  Frm_ModCad d;
  d.show();
  // Decimal input is echoed in the label as degrees:minutes:seconds; 0.5 degree is 30 minutes.
  Type(d.NWLatDec, "45.5");
  EXPECT_EQ(d.LNWLat->text(), "N45:30:00.0000");
  // Surrounding spaces are trimmed, and the label then shows the decimal form: 15 minutes is 0.25,
  // so 46.25.
  Type(d.NWLatDec, " N46:15:00 ");
  EXPECT_EQ(d.NWLatDec->text(), "N46:15:00");
  EXPECT_EQ(d.LNWLat->text(), "46.25");
  // Escape puts the decimal form into the box itself, with no message box.
  QTest::keyClick(d.NWLatDec, Qt::Key_Escape);
  EXPECT_EQ(d.NWLatDec->text(), "46.25");
  EXPECT_TRUE(ui.boxes.empty());
  // The next entry is refused, so the answer to its box is given first.
  ui.Answer(IDOK);
  // 90.000001 is past the pole, so message 2 is shown and the edited SE latitude keeps 45.
  Type(d.SELatDec, "90.000001");
  EXPECT_EQ(Last_Box(), "(2)");
  EXPECT_EQ(St.Project_Params_Edit.Cal_SE_Lat, 45.0);
}

TEST_F(Tools_Test, ModCadOkRekeysAndCloses) {
  Calibrated_Project();
  const T_Class_Cell before = St.LC_Cells[1];
  St.Map_Not_Calibrated = 1;
  Frm_ModCad d;
  d.show();
  // Both latitudes move north by the same amount; after OK, the stored cell's row drops by one and
  // its column is unchanged.
  Type(d.NWLatDec, "46.3515625");
  Type(d.SELatDec, "45.3515625");
  d.Cmd_OK->click();
  EXPECT_FALSE(d.isVisible());
  // OK clears the not-calibrated flag and commits the typed degrees to St.
  EXPECT_EQ(St.Map_Not_Calibrated, 0);
  EXPECT_EQ(St.Cal_NW_Lat, 46.3515625);
  EXPECT_EQ(St.LC_Cells[1].Key.Row8, before.Key.Row8 - 1);
  EXPECT_EQ(St.LC_Cells[1].Key.Col13, before.Key.Col13);
}

TEST_F(Tools_Test, ModCadOkRefusalsKeepTheDialogOpen) {
  struct Case {
    const char* name;
    const char* nw_lat;
    const char* se_lat;
    int32_t se_x;
    const char* box;
  } cases[] = {
      {"equal latitudes", "45", "45", 7000, "(7)"},
      {"stored points in the wrong order", "46", "45", 500, "(7)"},
      {"cells pushed past the pole", "90", "89", 7000, "(220)"},
  };
  for (const Case& c : cases) {
    Calibrated_Project();
    St.Cal_SE_X = c.se_x;
    St.Map_Not_Calibrated = 1;
    // Places the cell north of the NW point, so moving the NW latitude to 90 pushes it past the
    // pole.
    St.LC_Cells[1].Key = {395, 125, 21, 1};  // north of the NW point
    const T_Class_Cell before = St.LC_Cells[1];
    Frm_ModCad d;
    d.show();
    Type(d.NWLatDec, c.nw_lat);
    Type(d.SELatDec, c.se_lat);
    ui.Answer(IDOK);
    d.Cmd_OK->click();
    // Each refusal must leave the dialog open and the flag, the committed latitude and the cell
    // untouched.
    EXPECT_EQ(Last_Box(), c.box) << c.name;
    EXPECT_TRUE(d.isVisible()) << c.name;
    EXPECT_EQ(St.Map_Not_Calibrated, 1) << c.name;
    EXPECT_EQ(St.Cal_NW_Lat, 46.0) << c.name;
    EXPECT_EQ(St.LC_Cells[1], before) << c.name;
  }
}

TEST_F(Tools_Test, ModCadCancelChangesNothing) {
  Calibrated_Project();
  St.Map_Not_Calibrated = 1;
  Frm_ModCad d;
  d.show();
  Type(d.NWLatDec, "47");
  d.Cmd_Cancel->click();
  EXPECT_EQ(St.Cal_NW_Lat, 46.0);
  EXPECT_EQ(St.Map_Not_Calibrated, 1);
  // Cancel commits nothing to St, but what Type already accepted stays in the edited copy.
  EXPECT_EQ(St.Project_Params_Edit.Cal_NW_Lat, 47) << "the edited copy keeps what was accepted";
}

TEST_F(Tools_Test, CvLL1SamplesAreWhatCalculateConverts) {
  Frm_CvLL1 d;
  EXPECT_EQ(d.windowTitle(), "Latitude/Longitude Conversion");
  EXPECT_EQ(d.Lat1->text(), "1.12345");
  EXPECT_EQ(d.Lat2->text(), "0011222N");
  EXPECT_EQ(d.Lon2->text(), "00011222E");
  EXPECT_EQ(d.Lat3->text(), "N1:1:1.0001");
  EXPECT_EQ(d.Lon3->text(), "E2:2:2.0002");
  // Result labels start as a single space, not empty.
  EXPECT_EQ(d.RLat1->text(), " ");
  EXPECT_TRUE(d.OptClc[0]->isChecked());
  struct Case {
    int row;
    const char *lat, *lon, *lat_a, *lon_a;
  } cases[] = {
      {0, "N01:07:24.4200", "E001:07:24.4200", "N1*7.4070'", "E1*7.4070'"},
      {1, "N00:11:13.3200", "E000:11:13.3200", "0.187033", "0.187033"},
      // 1 + 1/60 + 1.0001/3600 and 2 + 2/60 + 2.0002/3600, rounded to 1E-6 when parsed.
      {2, "1.016944", "2.033889", "N1*1.0166'", "E2*2.0333'"},
  };
  // Indexed by OptClc row; the columns are latitude, longitude, and the two degrees*minutes'
  // labels.
  QLabel* const labels[3][4] = {{d.RLat1, d.RLon1, d.RLat1A, d.RLon1A},
                                {d.RLat2, d.RLon2, d.RLat2A, d.RLon2A},
                                {d.RLat3, d.RLon3, d.RLat3A, d.RLon3A}};
  for (const Case& c : cases) {
    d.OptClc[static_cast<std::size_t>(c.row)]->setChecked(true);
    // Calculate converts only the row whose option is checked.
    d.Cmd_Clc_Click();
    EXPECT_EQ(labels[c.row][0]->text().toStdString(), c.lat) << c.row;
    EXPECT_EQ(labels[c.row][1]->text().toStdString(), c.lon) << c.row;
    EXPECT_EQ(labels[c.row][2]->text().toStdString(), c.lat_a) << c.row;
    EXPECT_EQ(labels[c.row][3]->text().toStdString(), c.lon_a) << c.row;
  }
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Tools_Test, CvLL1ConvertsTheTypedRowOnly) {
  Frm_CvLL1 d;
  d.Lat3->setText("S45:30:00");
  ASSERT_TRUE(d.Lat3_Validate());
  d.Lon3->setText("W73:00:00");
  ASSERT_TRUE(d.Lon3_Validate());
  d.OptClc[2]->setChecked(true);
  d.Cmd_Clc_Click();
  // South and west give negative decimals: S45:30:00 is -45.5, and -73 has no fraction to show.
  EXPECT_EQ(d.RLat3->text(), "-45.5");
  EXPECT_EQ(d.RLat3A->text(), "S45*30.0000'");
  EXPECT_EQ(d.RLon3->text(), "-73");
  EXPECT_EQ(d.RLat1->text(), " ") << "other rows keep their labels";
  d.Lat2->setText("4530000S");
  ASSERT_TRUE(d.Lat2_Validate());
  d.OptClc[1]->setChecked(true);
  d.Cmd_Clc_Click();
  // IGC 4530000S is 45 degrees 30.000 minutes south, shown as S45:30:00.0000.
  EXPECT_EQ(d.RLat2->text(), "S45:30:00.0000");
}

// Every refusal is message 1 with a line that says what the box takes: its range and form.
// Minutes and seconds of 60 are refused in the degrees-minutes-seconds row as in the IGC row.
TEST_F(Tools_Test, CvLL1RefusesSayingWhatTheBoxTakes) {
  struct Case {
    const char* box;
    const char* text;
  } cases[] = {
      {"Lat1", "abc"},       {"Lat1", "40000000"}, {"Lon1", "-1e300"},    {"Lat2", "001122N"},
      {"Lat2", "001122222N"}, {"Lat2", "0011x22N"}, {"Lon2", "0011222E"},  {"Lat3", "N91:00:00"},
      {"Lat3", "N45:61:00"},  {"Lat3", "N45:30"},   {"Lat3", "N45:30:"},   {"Lat3", "N:30:00"},
      {"Lat3", "N45::00"},    {"Lat3", "N45:30:xx"}, {"Lat3", "x45:30:00"}, {"Lon3", "E181:00:00"},
      {"Lat3", "N45:60:00"},  {"Lat3", "N45:59:60"}, {"Lat3", "N89:59:60"}, {"Lon3", "E005:60:00"},
      {"Lat3", "5:20:00"},    {"Lon3", "W005:59:60"},
      // The same limits as decimal input, and numbers where numbers are expected.
      {"Lat3", "N"},          {"Lon3", "W"},         {"Lat3", "N90:30:00"}, {"Lon3", "E180:59:60"},
      {"Lat3", "N45x:30:00"}, {"Lat3", "N45:3o:00"},
  };
  // The French "allowed values" line expected in each refusal, by box name.
  const std::map<std::string, std::string> taken = {
      {"Lat1", "-90 à 90 en degrés décimaux"},
      {"Lon1", "-180 à 180 en degrés décimaux"},
      {"Lat2", "8 caractères : degrés (2 chiffres), minutes (2, moins de 60)"},
      {"Lon2", "9 caractères : degrés (3 chiffres), minutes (2, moins de 60)"},
      {"Lat3", "N ou S puis degrés:minutes:secondes (N45:30:12.5), au plus 90°, minutes et secondes de 0 à moins de 60"},
      {"Lon3", "E ou W puis degrés:minutes:secondes (E006:30:12.5), au plus 180°"},
  };
  Frm_CvLL1 d;
  for (const Case& c : cases) {
    auto* box = d.findChild<QLineEdit*>(c.box);
    ASSERT_NE(box, nullptr);
    // Values holds the six accepted inputs; a refusal must leave all of them as they were.
    const std::array<double, 6> before = d.Values;
    // Clears earlier boxes, so Last_Box reports this case only.
    ui.boxes.clear();
    ui.Answer(IDOK);
    box->setText(c.text);
    bool accepted = true;
    // Calls the validator of the named box directly, without going through focus.
    if (std::string(c.box) == "Lat1") accepted = d.Lat1_Validate();
    if (std::string(c.box) == "Lon1") accepted = d.Lon1_Validate();
    if (std::string(c.box) == "Lat2") accepted = d.Lat2_Validate();
    if (std::string(c.box) == "Lon2") accepted = d.Lon2_Validate();
    if (std::string(c.box) == "Lat3") accepted = d.Lat3_Validate();
    if (std::string(c.box) == "Lon3") accepted = d.Lon3_Validate();
    EXPECT_FALSE(accepted) << c.text;
    EXPECT_EQ(Last_Box(), "(2)") << c.text;
    ASSERT_FALSE(ui.boxes.empty());
    const std::string& p = ui.boxes.back().Prompt;
    // The allowed-values line follows a CRLF inside the prompt.
    EXPECT_NE(p.find("\r\nValeurs permises : " + taken.at(c.box)), std::string::npos) << c.text << ": " << p;
    EXPECT_EQ(d.Values, before) << c.text;
  }
}

// One rule for the letter in both rows: either case, as the IGC row always took it.
TEST_F(Tools_Test, CvLL1TakesTheLetterInEitherCaseInBothRows) {
  Frm_CvLL1 d;
  d.Lat3->setText("n45:30:00");
  ASSERT_TRUE(d.Lat3_Validate());
  d.Lon3->setText("w006:15:00");
  ASSERT_TRUE(d.Lon3_Validate());
  // Slots 4 and 5 are the degrees:minutes:seconds row, and slot 2 is the IGC latitude; w006:15 is
  // -6.25.
  EXPECT_EQ(d.Values[4], 45.5);
  EXPECT_EQ(d.Values[5], -6.25);
  d.Lat2->setText("4530000n");
  ASSERT_TRUE(d.Lat2_Validate());
  EXPECT_EQ(d.Values[2], 45.5);
  EXPECT_TRUE(ui.boxes.empty());
}

// Typed through the window, as a user does: typing in a row checks its option, so Calculate
// converts what was just typed, not the row that was checked before.
TEST_F(Tools_Test, CvLL1TypingInARowMakesItTheOneCalculated) {
  auto type = [](QWindow* w, const char* text) {
    // Sends each character to the window, so it goes to whichever widget has focus, as typing
    // does.
    for (const char* c = text; *c; ++c) QTest::keyClick(w, *c);
  };
  Frm_CvLL1 d;
  d.show();
  // Makes the dialog the active window, so key clicks reach its focused box.
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QWindow* w = d.windowHandle();
  ASSERT_TRUE(d.OptClc[0]->isChecked());
  d.Lat3->setFocus(Qt::OtherFocusReason);
  d.Lat3->selectAll();
  type(w, "S45:30:00");
  EXPECT_TRUE(d.OptClc[2]->isChecked());
  QTest::keyClick(w, Qt::Key_Tab);  // to Lon3
  ASSERT_EQ(QApplication::focusWidget(), d.Lon3);
  d.Lon3->selectAll();
  type(w, "W073:00:00");
  // Back to row 2 by the keyboard: its option follows.
  d.Lat2->setFocus(Qt::OtherFocusReason);
  d.Lat2->selectAll();
  type(w, "4530000S");
  EXPECT_TRUE(d.OptClc[1]->isChecked());
  d.Lat3->setFocus(Qt::OtherFocusReason);
  // End, Backspace and "1" replace the final 0, giving S45:30:01.
  QTest::keyClick(w, Qt::Key_End);
  QTest::keyClick(w, Qt::Key_Backspace);
  type(w, "1");  // S45:30:01
  EXPECT_TRUE(d.OptClc[2]->isChecked());
  d.Cmd_Clc->setFocus(Qt::TabFocusReason);  // leaving Lat3 validates it
  QTest::keyClick(w, Qt::Key_Space);
  // 45 + 30/60 + 1/3600 = 45.5002777..., shown to six decimals as -45.500278.
  EXPECT_EQ(d.RLat3->text(), "-45.500278");
  EXPECT_EQ(d.RLon3->text(), "-73");
  EXPECT_EQ(d.RLat2->text(), " ") << "the row typed in before is not converted";
  EXPECT_TRUE(ui.boxes.empty());
}

// The decimal and IGC rows check what they read as the calibration boxes do: within the
// globe, minutes below 60, a letter of the axis in either case and nothing else. Typed and
// left with Tab, as a user does.
TEST_F(Tools_Test, CvLL1DecimalAndIgcBoxesKeepToTheGlobe) {
  struct Case {
    const char* box;
    const char* text;
    bool accepted;
    double value;
  } cases[] = {
      {"Lat1", "95", false, 0},          {"Lat1", "-90.5", false, 0},       {"Lon1", "181", false, 0},
      {"Lon1", "-180.000001", false, 0}, {"Lat1", "90", true, 90},          {"Lat1", "-90", true, -90},
      {"Lon1", "-180", true, -180},      {"Lon1", "179.5", true, 179.5},    {"Lat2", "4524000n", true, 45.4},
      {"Lat2", "4524000s", true, -45.4}, {"Lat2", "4524000X", false, 0},    {"Lat2", "45240000", false, 0},
      {"Lat2", "4575000N", false, 0},    {"Lat2", "9100000N", false, 0},    {"Lat2", "9000000S", true, -90},
      {"Lon2", "18100000E", false, 0},   {"Lon2", "00611222w", true, -(6 + 11.222 / 60)},
      {"Lon2", "00660000E", false, 0},   {"Lon2", "0061122XE", false, 0},   {"Lon2", "00611222N", false, 0},
  };
  Frm_CvLL1 d;
  d.show();
  QApplication::setActiveWindow(&d);
  for (const Case& c : cases) {
    auto* box = d.findChild<QLineEdit*>(c.box);
    ASSERT_NE(box, nullptr);
    const std::array<double, 6> before = d.Values;
    const std::string names[6] = {"Lat1", "Lon1", "Lat2", "Lon2", "Lat3", "Lon3"};
    // Finds the Values slot of the box from the name order, which matches the slot order.
    const auto slot = static_cast<std::size_t>(std::find(names, names + 6, std::string(c.box)) - names);
    ui.boxes.clear();
    // An answer is given only when a refusal box is expected.
    if (!c.accepted) ui.Answer(IDOK);
    const QString was = box->text();
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QString::fromUtf8(c.text));
    // Leaving the box with Tab is what triggers validation.
    QTest::keyClick(box, Qt::Key_Tab);
    if (c.accepted) {
      EXPECT_TRUE(ui.boxes.empty()) << c.box << " " << c.text;
      EXPECT_NE(QApplication::focusWidget(), box) << c.text;
      EXPECT_NEAR(d.Values[slot], c.value, 1e-12) << c.text;
    } else {
      EXPECT_EQ(Last_Box(), "(2)") << c.box << " " << c.text;
      EXPECT_EQ(QApplication::focusWidget(), box) << c.text << ": the focus stays in the refused box";
      EXPECT_EQ(d.Values, before) << c.text;
      // Puts back the earlier accepted text, so that leaving the box in the next case is not
      // refused again.
      box->setText(was);  // so that leaving it next is accepted
    }
  }
}

// What a user copies from the tool into a calibration reads back as the same place.
TEST_F(Tools_Test, CvLL1DegreesAndMinutesCarryToTheNextDegree) {
  Frm_CvLL1 d;
  d.Lat1->setText("45.9999999");
  ASSERT_TRUE(d.Lat1_Validate());
  d.Lon1->setText("-6.99999999");
  ASSERT_TRUE(d.Lon1_Validate());
  d.Cmd_Clc_Click();
  // 0.9999999 degree is 59.999994 minutes, which rounds to 60.0000 at four decimals and carries
  // into the degree: N46*0.0000'.
  EXPECT_EQ(d.RLat1A->text(), "N46*0.0000'");
  EXPECT_EQ(d.RLon1A->text(), "W7*0.0000'");
  // The same value in seconds is 3599.99964, that is 59 minutes 59.99964 seconds, which rounds to
  // 59.9996 without reaching 60, so no carry.
  EXPECT_EQ(d.RLat1->text(), "N45:59:59.9996");
}

TEST_F(Tools_Test, CvLL1UsesTheUsersDecimalComma) {
  Set_Decimal_Separator(',');
  Frm_CvLL1 d;
  EXPECT_EQ(d.Lat1->text(), "1,12345");
  EXPECT_EQ(d.Lat3->text(), "N1:1:1,0001");
  d.Cmd_Clc_Click();
  EXPECT_EQ(d.RLat1A->text(), "N1*7,4070'");
  EXPECT_EQ(d.RLat1->text(), "N01:07:24.4200") << "seconds always with a point";
  // Seconds that round to 60 carry, in agreement with the minutes line below.
  d.Lat1->setText("45,4");
  ASSERT_TRUE(d.Lat1_Validate());
  d.Lon1->setText("6,1");
  ASSERT_TRUE(d.Lon1_Validate());
  d.Cmd_Clc_Click();
  EXPECT_EQ(d.RLat1->text(), "N45:24:00.0000");
  EXPECT_EQ(d.RLat1A->text(), "N45*24,0000'");
  EXPECT_EQ(d.RLon1->text(), "E006:06:00.0000");
}

TEST_F(Tools_Test, MeshAdvisesAndSelects) {
  struct Case {
    const char* name;
    double span;
    int16_t confirmed, lod;
    const char* advice;
    int selected;
  } cases[] = {
      {"fine map, unconfirmed", 0.01, 0, 2, "Lod12", 0},
      {"0.02 degree", 0.02, 0, 2, "Lod11", 1},
      {"0.1 degree", 0.1, 0, 2, "Lod8", 4},
      {"confirmed keeps its choice", 0.01, 1, 3, "Lod12", 3},
      {"no advice keeps the current level", 1.0, 0, 3, "-", 3},
  };
  for (const Case& c : cases) {
    // Starts each case from a fresh State, so confirmation and level do not leak between cases.
    St = State{};
    St.Cal_SE_X = St.Cal_SE_Y = 1000;
    St.Cal_NW_Lat = 45 + c.span;
    St.Cal_SE_Lat = 45;
    St.Cal_NW_Lon = 5;
    // The span is the same in latitude and longitude, so the advice depends only on c.span.
    St.Cal_SE_Lon = 5 + c.span;
    St.Mesh_Confirmed = c.confirmed;
    St.Mesh_Lod = c.lod;
    Frm_Mesh d;
    EXPECT_EQ(d.L_Info_Cons->text().toStdString(), c.advice) << c.name;
    EXPECT_TRUE(d.Opt_LodMesh[static_cast<std::size_t>(c.selected)]->isChecked()) << c.name;
    EXPECT_EQ(Mesh_Lod_Pending(), c.selected) << c.name;
    d.Cmd_Cancel->click();
    EXPECT_EQ(St.Mesh_Confirmed, c.confirmed) << c.name;
    // When unconfirmed, just opening the dialog stores the selected level, and Cancel does not
    // undo it.
    EXPECT_EQ(St.Mesh_Lod, c.confirmed ? c.lod : c.selected) << c.name << ": an opening stores the advice";
  }
}

TEST_F(Tools_Test, MeshOkStoresTheClickedOption) {
  St.Language = "US";
  St.Cal_SE_X = St.Cal_SE_Y = 1000;
  St.Cal_NW_Lat = 45.01;
  St.Cal_SE_Lat = 45;
  // NW longitude keeps its default, so both spans are 0.01 and the advice is Lod12, as in the
  // first mesh case.
  St.Cal_SE_Lon = 0.01;
  Frm_Mesh d;
  EXPECT_EQ(d.L_Info->text(), "Advised minimum value");
  EXPECT_EQ(d.Opt_LodMesh[2]->text(), "Lod10 (38.2 m)");
  d.show();
  // Option 3 is chosen over the advice; OK stores it and marks the level confirmed.
  QTest::mouseClick(d.Opt_LodMesh[3], Qt::LeftButton);
  d.Cmd_OK->click();
  EXPECT_EQ(St.Mesh_Lod, 3);
  EXPECT_EQ(St.Mesh_Confirmed, 1);
}

TEST_F(Tools_Test, ColourGridChoosesAndCloses) {
  St.Grid_Colour = 0xC0C0C0;
  St.Grid_Colour_Option = 2;
  // The guard is set before each dialog is built, and the constructor clears it.
  St.Grid_Colour_Guard = 1;
  QWidget main;
  main.move(100, 80);
  QToolButton button(&main);
  button.setGeometry(140, 21, 24, 24);
  main.show();
  Frm_ColourGrid d(&button);
  EXPECT_EQ(d.windowTitle(), "Couleur de la grille");
  EXPECT_TRUE(d.Opt_ColourGrid[2]->isChecked());
  EXPECT_EQ(St.Grid_Colour_Guard, 0);
  // The dialog opens under the button: its height of 24 plus 10 pixels below the button's global
  // top-left corner.
  EXPECT_EQ(d.pos(), button.mapToGlobal(QPoint(0, 24 + 10)));
  d.show();
  EXPECT_TRUE(d.isVisible()) << "opening selects without choosing";
  // Clicking an option applies its colour and hides the dialog at once; option 6 is colour 0.
  QTest::mouseClick(d.Opt_ColourGrid[6], Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(St.Grid_Colour, 0);
  EXPECT_EQ(St.Grid_Colour_Option, 6);

  St.Grid_Colour_Guard = 1;
  Frm_ColourGrid again(&button);
  // A new dialog checks the last chosen option.
  EXPECT_TRUE(again.Opt_ColourGrid[6]->isChecked());
  again.show();
  again.close();  // the close box keeps the colour
  EXPECT_EQ(St.Grid_Colour, 0);
  St.Grid_Colour_Guard = 1;
  Frm_ColourGrid white(&button);
  white.show();
  // Option 0 sets white, 0xFFFFFF.
  QTest::mouseClick(white.Opt_ColourGrid[0], Qt::LeftButton);
  EXPECT_EQ(St.Grid_Colour, 0xFFFFFF);
}

}  // namespace
}  // namespace vx
