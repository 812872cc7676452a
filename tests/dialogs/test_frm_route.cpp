/*
 * Drives the polygon-and-line dialog Frm_Route through its widgets, keys and focus, and checks
 * what it writes into the shared state St. While the dialog is open it edits St.Attr_Edit; only an
 * accepted OK copies that record into St.Attr_Exchange and sets St.Route_Result to 0. The fixture
 * writes a land-class list, a two-entry line-texture list and a few bitmaps into a temporary
 * program folder. Scripted_Ui keeps each message box and file dialog in ui.boxes and
 * ui.file_dialogs, and ui.Answer and ui.Answer_File queue the replies. Register_Dialog replaces
 * the finder Frm_LBmp and the preset chooser Frm_Ref where a test needs them, and presets are
 * written and read through Cmd_Save_Click and Cmd_Read_Click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "core/numbers.h"
#include "core/project_file.h"
#include "core/ref_file.h"
#include "core/settings.h"
#include "core/state.h"
#include "dialogs/frm_ref.h"
#include "dialogs/frm_route.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"
#include "tests/core/project_test_util.h"
#include "tests/dialogs/dialog_test_util.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/type_text.h"

namespace vx {
namespace {

// Each test gets its own program folder, with St.Fs_Dir and St.Ini_File pointing into it, so no
// test sees another's files or profile.
class FrmRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each line holds a land class, the code of its texture and a name. Class 254 is listed but
    // never offered, so each class combo has three entries: 135, 7 and 252.
    app.Write("Resource/LC.txt", "135 072 Forêt mixte\n007 007 Prairie\n252 000 Eau\n254 000 Réservée\n");
    // Two line textures. The second appears in Cmbo as "4096 Y (3)Fleuve". Of the first one's
    // files only r4.bmp exists, and it gives the gray line preview. f1.bmp is never written, so
    // choosing the second entry clears that preview.
    app.Write("Resource/OwnLines.txt",
              "[Texture.1024] //Route\nType=2\nSize=4\nTextures=r1.bmp|r2.bmp|r3.bmp|r4.bmp\n"
              "[Texture.4096] //Fleuve\nType=3\nSize=5\nTextures=f1.bmp\nEffect=wave\n");
    // Land-class textures are found under St.Fs_Dir by their code: class 135 shows 072b2su1.bmp in
    // dark green and class 7 shows 007b2su1.bmp in yellow.
    tex_dir = app.File("FS/Scenedb/world/Texture");
    std::filesystem::create_directories(tex_dir);
    test::Write_Bmp24(tex_dir + "/072b2su1.bmp", 256, 256, Qt::darkGreen);
    test::Write_Bmp24(tex_dir + "/007b2su1.bmp", 256, 256, Qt::yellow);
    test::Write_Bmp24(tex_dir + "/r4.bmp", 64, 64, Qt::gray);
    // A magenta picture outside the texture folder, used as a texture that is typed in or returned
    // by the finder.
    test::Write_Bmp24(app.File("own.bmp"), 32, 32, Qt::magenta);
    St.Fs_Dir = app.File("FS/");
    St.Ini_File = app.File("Resource/Vexmoria.Ini");
    // The result starts at 1 so a test can tell whether an OK really set it to 0.
    St.Route_Result = 1;
  }
  // Replaced dialogs are dropped so a fake Frm_LBmp or Frm_Ref cannot reach the next test, and the
  // decimal separator is put back after the comma-locale test.
  void TearDown() override {
    Unregister_All_Dialogs();
    Set_Decimal_Separator('.');
  }
  static void Click(QRadioButton* r) { r->click(); }
  // Gives the enabled state of the five pages in index order, compared as a whole with each case's
  // expected row.
  static std::vector<bool> Tabs(const Frm_Route& d) {
    std::vector<bool> t;
    for (int i = 0; i < 5; ++i) t.push_back(d.SSTb->isTabEnabled(i));
    return t;
  }
  test::Temp_App_Dir app;
  test::No_Simulator no_sim{app.File("wine")};
  test::Scripted_Ui ui;
  std::string tex_dir;
};

TEST_F(FrmRouteTest, NewObjectStartsFromTheDefaultsAndOkHandsThemOver) {
  // A new object starts from New_Object_Attr, so the text put into Attr_Exchange below must not
  // appear in the edit copy.
  St.New_Object = 1;
  St.Attr_Exchange.Text = "not read";
  Frm_Route dlg;
  EXPECT_EQ(dlg.windowTitle(), "Polygons/Lignes");
  EXPECT_EQ(St.Attr_Edit, New_Object_Attr());
  EXPECT_EQ(St.Route_Filling, 0);
  EXPECT_EQ(dlg.Cbo_LC->currentIndex(), 0);
  EXPECT_EQ(dlg.Cbo_LC_1->currentIndex(), 0);
  EXPECT_EQ(dlg.Cbo_LC->count(), 3);  // 254 is not offered
  EXPECT_EQ(dlg.Cmbo->currentIndex(), 0);
  EXPECT_EQ(dlg.Cmbo->itemText(1), "4096 Y (3)Fleuve");
  // The defaults as the boxes show them: width 64 and altitude -9999.
  EXPECT_EQ(dlg.Largeur->text(), "64");
  EXPECT_EQ(dlg.Alti->text(), "-9999");
  EXPECT_TRUE(dlg.Opt_SurfShore[0]->isChecked());
  EXPECT_TRUE(dlg.Opt_VTP1_SpecNor[1]->isChecked());
  EXPECT_TRUE(dlg.Chk_FermerLine->isChecked());
  // The land class's texture and the line's fourth texture are previewed.
  EXPECT_EQ(dlg.Pic->Image().pixelColor(10, 10), QColor(Qt::darkGreen));
  EXPECT_EQ(dlg.Pic_1->Image().pixelColor(10, 10), QColor(Qt::darkGreen));
  EXPECT_EQ(dlg.PicLine->Image().pixelColor(10, 10), QColor(Qt::gray));
  dlg.Cmd_OK[2]->click();  // any page's OK
  EXPECT_EQ(St.Route_Result, 0);
  EXPECT_EQ(St.Attr_Exchange, New_Object_Attr());
  // OK also removes the preview file it wrote.
  EXPECT_FALSE(File_Exists(St.Tmp_Preview_File));
}

// Changes made before Cancel stay in Attr_Edit only: Attr_Exchange is compared field by field with
// its copy, and the result stays 1.
TEST_F(FrmRouteTest, CancelLeavesTheExchangeAlone) {
  St.New_Object = 0;
  St.Attr_Exchange = New_Object_Attr();
  St.Attr_Exchange.Text = "Route";
  const T_Obj_Attr before = St.Attr_Exchange;
  Frm_Route dlg;
  dlg.Opt_SurfShore[2]->click();
  dlg.Chk_LandOnRight->click();
  dlg.Cmd_Cancel[3]->click();
  EXPECT_EQ(St.Route_Result, 1);
  EXPECT_EQ(St.Attr_Exchange, before);
}

TEST_F(FrmRouteTest, PagesFollowTheObjectKind) {
  St.New_Object = 1;
  Frm_Route dlg;
  dlg.show();
  struct Case {
    int surf, lwm;
    std::vector<bool> tabs;
    bool type_poly, layer_vtp12, fermer;
  };
  // Each row gives the surface option and the polygon-kind option, the enabled flags of pages 0 to
  // 4, whether the polygon-type frame is visible, whether the VTP layer frame is shown, and
  // whether the join box is enabled. For example, surface 0 with kind 1 enables only pages 0 and
  // 4.
  const Case cases[] = {
      {0, 0, {1, 0, 1, 0, 0}, 1, 0, 1}, {0, 1, {1, 0, 0, 0, 1}, 1, 1, 1}, {0, 2, {1, 0, 0, 1, 0}, 1, 1, 1},
      {1, 0, {1, 1, 1, 0, 0}, 1, 0, 1}, {1, 1, {1, 1, 0, 0, 1}, 1, 1, 1}, {1, 2, {1, 1, 0, 1, 0}, 1, 1, 1},
      {2, 1, {1, 1, 0, 0, 0}, 0, 1, 1}, {3, 2, {1, 1, 0, 0, 0}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // The kind of polygon is chosen while a polygon type is shown, then the surface type.
    dlg.Opt_SurfShore[0]->click();
    dlg.Opt_LWM_VTP2[c.lwm]->click();
    // The surface option is clicked last, so the pages shown are those of that surface, whatever
    // kind was set before.
    dlg.Opt_SurfShore[c.surf]->click();
    EXPECT_EQ(St.Attr_Edit.Surf_Shore, c.surf);
    EXPECT_EQ(St.Attr_Edit.Lwm_Vtp2, c.lwm);
    EXPECT_EQ(Tabs(dlg), c.tabs) << c.surf << "/" << c.lwm;
    EXPECT_EQ(dlg.Fram_Type_Poly->isVisible(), c.type_poly) << c.surf << "/" << c.lwm;
    // isHidden reads the frame's own flag, so the check does not depend on whether the frame's
    // page is the current one.
    EXPECT_EQ(!dlg.Fram_Layer_VTP12->isHidden(), c.layer_vtp12) << c.surf << "/" << c.lwm;
    // The check box's own state: a disabled page disables it as well.
    EXPECT_EQ(dlg.Chk_FermerLine->isEnabledTo(dlg.Fram_Line), c.fermer) << c.surf << "/" << c.lwm;
  }
  // Leaving the coastline does not bring the join back.
  EXPECT_EQ(St.Attr_Edit.Fermer_Line, 0);
  // The last row left a coastline (surface 3), which cleared Fermer_Line. Going back to surface 1
  // enables the box again but leaves it unchecked.
  dlg.Opt_SurfShore[1]->click();
  EXPECT_TRUE(dlg.Chk_FermerLine->isEnabled());
  EXPECT_FALSE(dlg.Chk_FermerLine->isChecked());
  EXPECT_EQ(St.Attr_Edit.Fermer_Line, 0);
}

TEST_F(FrmRouteTest, ExistingCoastlineIsStoredUnjoinedAndLineTypesDropTheLink) {
  St.New_Object = 0;
  St.Attr_Exchange = New_Object_Attr();
  // A coastline stored as joined opens with the box unchecked and disabled, and OK hands
  // Fermer_Line back as 0.
  St.Attr_Exchange.Surf_Shore = 3;
  St.Attr_Exchange.Fermer_Line = 1;
  {
    Frm_Route dlg;
    EXPECT_FALSE(dlg.Chk_FermerLine->isChecked());
    EXPECT_FALSE(dlg.Chk_FermerLine->isEnabled());
    dlg.Cmd_OK[0]->click();
    EXPECT_EQ(St.Attr_Exchange.Fermer_Line, 0);
  }
  St.Attr_Exchange = New_Object_Attr();
  // A polygon of kind 2 that carries a placed-texture link. Opening keeps the link, surface type 2
  // clears it, and going back to surface 0 does not restore it.
  St.Attr_Exchange.Lwm_Vtp2 = 2;
  St.Attr_Exchange.Linked_Image = 4;
  Frm_Route dlg;
  EXPECT_EQ(St.Attr_Edit.Linked_Image, 4);  // opening changes nothing
  dlg.Opt_SurfShore[2]->click();
  EXPECT_EQ(St.Attr_Edit.Linked_Image, 0);
  dlg.Opt_SurfShore[0]->click();
  EXPECT_EQ(St.Attr_Edit.Linked_Image, 0);
}

TEST_F(FrmRouteTest, OkRefusesAVtpPolygonWithoutItsFirstTexture) {
  St.New_Object = 1;
  Frm_Route dlg;
  dlg.show();
  // Kind 1 with land-class option 1 needs a first texture. None has been given, so OK on page 4
  // shows message 103 and the dialog stays open.
  dlg.Opt_LWM_VTP2[1]->click();
  dlg.Opt_LandClass[1]->click();
  EXPECT_TRUE(dlg.Opt_LandClass_1[1]->isChecked()) << "the twin option follows";
  ui.Answer(IDOK);
  dlg.Cmd_OK[4]->click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(103) ");
  EXPECT_EQ(St.Route_Result, 1);
  EXPECT_TRUE(dlg.isVisible());
  // A special VTP1 polygon takes its placed texture's picture: accepted.
  dlg.Opt_LWM_VTP2[2]->click();
  dlg.Opt_VTP1_SpecNor[0]->click();
  dlg.Cmd_OK[3]->click();
  EXPECT_EQ(St.Route_Result, 0);
}

TEST_F(FrmRouteTest, LandClassListsMoveTogetherAndUnlistedClassTakesTheFirst) {
  St.New_Object = 0;
  St.Attr_Exchange = New_Object_Attr();
  // Class 99 is not in LC.txt, so the dialog takes the first listed class, 135, into the edit
  // copy.
  St.Attr_Exchange.Land_Class = 99;
  Frm_Route dlg;
  EXPECT_EQ(St.Attr_Edit.Land_Class, 135);
  // Moving the second combo moves the first, stores class 7 and list index 1, and previews that
  // class's yellow texture.
  dlg.Cbo_LC_1->setCurrentIndex(1);
  EXPECT_EQ(dlg.Cbo_LC->currentIndex(), 1);
  EXPECT_EQ(St.Attr_Edit.Land_Class, 7);
  EXPECT_EQ(St.LC_List_Index, 1);
  EXPECT_EQ(dlg.Pic->Image().pixelColor(10, 10), QColor(Qt::yellow));
  dlg.Cbo_LC->setCurrentIndex(2);  // class 252 has no texture
  EXPECT_EQ(dlg.Cbo_LC_1->currentIndex(), 2);
  EXPECT_EQ(St.Attr_Edit.Land_Class, 252);
  EXPECT_NE(dlg.Pic->Image().pixelColor(10, 10), QColor(Qt::yellow));
}

TEST_F(FrmRouteTest, MissingListsLeaveTheRecordAlone) {
  // Without the land-class file, both class combos and the line-texture combo are disabled, and OK
  // keeps the unlisted codes 99 and 77 as they came.
  std::filesystem::remove(app.File("Resource/LC.txt"));
  St.New_Object = 0;
  St.Attr_Exchange = New_Object_Attr();
  St.Attr_Exchange.Land_Class = 99;
  St.Attr_Exchange.Line_Texture = 77;  // a night-light code
  Frm_Route dlg;
  EXPECT_FALSE(dlg.Cbo_LC->isEnabled());
  EXPECT_FALSE(dlg.Cbo_LC_1->isEnabled());
  EXPECT_FALSE(dlg.Cmbo->isEnabled());
  EXPECT_EQ(St.Own_Lines_Found, 0);
  dlg.Cmd_OK[0]->click();
  EXPECT_EQ(St.Attr_Exchange.Land_Class, 99);
  EXPECT_EQ(St.Attr_Exchange.Line_Texture, 77);
}

TEST_F(FrmRouteTest, LineTextureChoiceStoresItsNumber) {
  St.New_Object = 1;
  Frm_Route dlg;
  // Index 1 stores that entry's number, 4096, and keeps the index in St.Own_Line_Index.
  dlg.Cmbo->setCurrentIndex(1);
  EXPECT_EQ(St.Attr_Edit.Line_Texture, 4096);
  EXPECT_EQ(St.Own_Line_Index, 1);
  // f1.bmp is not in the texture folder: the preview is cleared.
  EXPECT_NE(dlg.PicLine->Image().pixelColor(10, 10), QColor(Qt::gray));
}

// ---- Text boxes through the keyboard and the focus

class FrmRouteBoxTest : public FrmRouteTest {
 protected:
  // The dialog is shown and made active so focus changes and key clicks reach its boxes. It is
  // held by pointer so a test can close it and build another.
  void SetUp() override {
    FrmRouteTest::SetUp();
    St.New_Object = 1;
    dlg = std::make_unique<Frm_Route>();
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
  }
  // The dialog goes before the base TearDown, so it is destroyed while the separator and dialog
  // registrations are still those it used.
  void TearDown() override {
    dlg.reset();
    FrmRouteTest::TearDown();
  }
  // Focus is given first so that a later Enter, Tab or click away runs the box's check on the text
  // set here without typing it key by key.
  void Type(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    box->setText(text);
  }
  std::unique_ptr<Frm_Route> dlg;
};

TEST_F(FrmRouteBoxTest, EnterValidatesAndKeepsTheDialogOpen) {
  dlg->Opt_SurfShore[1]->click();
  dlg->SSTb->setCurrentIndex(Page_Lines);
  // Blanks around " 12 " are dropped: the record gets 12 and the box is rewritten as "12". Enter
  // checks the box without closing the dialog or moving focus.
  Type(dlg->Largeur, " 12 ");
  QTest::keyClick(dlg->Largeur, Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Largeur, 12);
  EXPECT_EQ(dlg->Largeur->text(), "12");
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->Largeur->hasFocus());
  ui.Answer(IDOK);
  // A fractional width is refused with message 1 and the record keeps 12. The Escape that follows
  // puts the record's value back into the box.
  Type(dlg->Largeur, "2.5");
  QTest::keyClick(dlg->Largeur, Qt::Key_Return);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(1) ");
  EXPECT_EQ(St.Attr_Edit.Largeur, 12);
  QTest::keyClick(dlg->Largeur, Qt::Key_Escape);
  EXPECT_EQ(dlg->Largeur->text(), "12");
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(FrmRouteBoxTest, EnterOnAFocusedOkOrCancelPressesIt) {
  dlg->Cmd_Cancel[0]->setFocus(Qt::TabFocusReason);
  // Return on a focused Cancel closes with result 1. The closed dialog is then replaced so the OK
  // case starts from a fresh one.
  QTest::keyClick(dlg->Cmd_Cancel[0], Qt::Key_Return);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(St.Route_Result, 1);
  dlg = std::make_unique<Frm_Route>();
  dlg->show();
  QApplication::setActiveWindow(dlg.get());
  Type(dlg->Text_Rt, "Gare");
  dlg->Cmd_OK[0]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(dlg->Cmd_OK[0], Qt::Key_Enter);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(St.Route_Result, 0);
  EXPECT_EQ(St.Attr_Exchange.Text, "Gare");
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(FrmRouteBoxTest, ARefusedValueBlocksOk) {
  dlg->SSTb->setCurrentIndex(Page_Lwm);
  // 10000 is just past the altitude range. Clicking OK checks the box first: the message shows,
  // focus goes back to Alti, OK does nothing, and the record keeps -9999.
  Type(dlg->Alti, "10000");
  ui.Answer(IDOK);
  QTest::mouseClick(dlg->Cmd_OK[2], Qt::LeftButton);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(St.Route_Result, 1);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->Alti->hasFocus());
  EXPECT_EQ(St.Attr_Edit.Alti, -9999);
  // Corrected, the same click goes through.
  dlg->Alti->setText("9999.99");
  QTest::mouseClick(dlg->Cmd_OK[2], Qt::LeftButton);
  EXPECT_EQ(St.Route_Result, 0);
  EXPECT_EQ(St.Attr_Exchange.Alti, 9999.99);
}

TEST_F(FrmRouteBoxTest, ATextTheProjectFileCannotHoldIsRefusedAtOkAndNamed) {
  struct Case {
    QLineEdit* Frm_Route::*box;
    QString text;
    std::string named;
  };
  // A quote and characters outside the file's character set are named as the character with its
  // code point, as in "中 (U+4E2D)". A NUL is named by its code point alone.
  const Case cases[] = {
      {&Frm_Route::Text_Rt, QString::fromUtf8("Gare \"Nord\""), "\""},
      {&Frm_Route::Text_Rt, QString::fromUtf8("Gare 中央"), "中 (U+4E2D)"},
      {&Frm_Route::Imbrication, QString::fromUtf8("A\"_12"), "\""},
      {&Frm_Route::Imbrication, QString::fromUtf8("AB_1Ω"), "Ω (U+03A9)"},
      {&Frm_Route::Text_Rt, QString::fromUtf8("Ride 🚲"), "🚲 (U+1F6B2)"},
      {&Frm_Route::Text_Rt, QString::fromUtf8("Gare") + QChar(0) + "Nord", "U+0000"},
      {&Frm_Route::Imbrication, QString::fromUtf8("AB_1") + QChar(0), "U+0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    QLineEdit* box = (*dlg).*c.box;
    dlg->SSTb->setCurrentIndex(Page_Main);
    ui.boxes.clear();
    ui.Answer(IDOK);
    Type(box, c.text);
    QTest::mouseClick(dlg->Cmd_OK[0], Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(1) ");
    EXPECT_NE(ui.boxes[0].Prompt.find("ne peut pas contenir : " + c.named), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_EQ(St.Route_Result, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(box->hasFocus());
    // Neither text reaches the record while the refusal stands.
    EXPECT_EQ(St.Attr_Edit.Text, "");
    EXPECT_EQ(St.Attr_Edit.Imbrication, "");
    // Escape puts the box back to the stored empty text, so the next case starts clean.
    QTest::keyClick(box, Qt::Key_Escape);
  }
  // A text with accents the file holds goes through.
  Type(dlg->Text_Rt, QString::fromUtf8("Forêt « Œ » 5 €"));
  QTest::mouseClick(dlg->Cmd_OK[0], Qt::LeftButton);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(St.Route_Result, 0);
  EXPECT_EQ(St.Attr_Exchange.Text, "Forêt « Œ » 5 €");
}

// The preset's name and the texture boxes take the same check as the object's texts: in the
// box, as the user leaves it, with the character named.
TEST_F(FrmRouteBoxTest, PresetNameAndTexturePathsTheFilesCannotHoldAreRefusedInTheBox) {
  dlg->Opt_LWM_VTP2[1]->click();
  dlg->Opt_LandClass[1]->click();
  std::filesystem::create_directories(app.File("地图"));
  test::Write_Bmp24(app.File("地图/t.bmp"), 32, 32, Qt::red);
  struct Case {
    QLineEdit* box;
    int page;
    QString text;
    const char* number;
    std::string named;
  };
  // Preset names are refused with message 1 and texture paths with message 240. Each of these
  // texts holds something the files cannot store.
  const Case cases[] = {
      {dlg->Text_Ref, Page_Main, QString::fromUtf8("Route 中"), "(1) ", "中 (U+4E2D)"},
      {dlg->Text_Ref, Page_Main, QString::fromUtf8("Route \"A\""), "(1) ", "\""},
      {dlg->Text_Ref, Page_Main, QString::fromUtf8("Route") + QChar(0), "(1) ", "U+0000"},
      {dlg->Texture_Name[1], Page_Vtp2, QString::fromStdString(app.File("t")) + QChar(0) + ".bmp", "(240) ", "U+0000"},
      {dlg->Texture_Name[1], Page_Vtp2, QString::fromStdString(app.File("地图/t.bmp")), "(240) ", "地 (U+5730)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    dlg->SSTb->setCurrentIndex(c.page);
    ui.boxes.clear();
    ui.Answer(IDOK);
    // Selecting all first makes the typed or pasted text replace what the box held.
    c.box->setFocus(Qt::TabFocusReason);
    c.box->selectAll();
    // No key types a NUL: it comes by a paste.
    if (c.text.contains(QChar(0))) test::Paste_Through_Window(c.box, c.text);
    else test::Type_Text(c.box, c.text);
    // Tab leaves the box, which runs its check. The refusal keeps focus in the box, and no texture
    // is stored.
    QTest::keyClick(c.box, Qt::Key_Tab);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, std::strlen(c.number)), c.number);
    EXPECT_NE(ui.boxes[0].Prompt.find("ne peut pas contenir : " + c.named), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_EQ(QApplication::focusWidget(), c.box);
    EXPECT_EQ(St.Attr_Edit.Textures[1], "");
    QTest::keyClick(c.box, Qt::Key_Escape);
  }
  // A folder is no texture.
  dlg->SSTb->setCurrentIndex(Page_Vtp2);
  ui.boxes.clear();
  ui.Answer(IDOK);
  // The texture folder exists but is a directory, so Return refuses it and the texture stays
  // empty.
  Type(dlg->Texture_Name[1], QString::fromStdString(tex_dir));
  QTest::keyClick(dlg->Texture_Name[1], Qt::Key_Return);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(St.Attr_Edit.Textures[1], "");
  QTest::keyClick(dlg->Texture_Name[1], Qt::Key_Escape);
}

// Whatever the check lets into the object's text, pasted into the box through the window,
// is saved and read back unchanged: the check and the reader agree on every character.
TEST_F(FrmRouteBoxTest, EveryCharacterTheTextBoxTakesIsReadBackFromTheProject) {
  // The test helper's list of every character the text box is expected to accept.
  const QString all = test::Storable_Chars();
  // Every Windows-1252 byte but the four a field cannot hold (NUL, CR, LF, the quote).
  ASSERT_EQ(all.toUcs4().size(), 252);
  // The project's own name carries an accent, so saving and reading go through a non-ASCII path.
  const std::string project = app.File("Projet été.LWM");
  test::Make_Sample_Project(project);
  dlg = std::make_unique<Frm_Route>();
  dlg->show();
  QApplication::setActiveWindow(dlg.get());
  // The paste goes through the window so the text reaches the box the way a user's paste would,
  // not through setText.
  test::Paste_Through_Window(dlg->Text_Rt, all);
  ASSERT_EQ(dlg->Text_Rt->text(), all) << "the box took the whole paste";
  test::Click_Through_Window(dlg->Cmd_OK[0]);
  ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  ASSERT_EQ(St.Route_Result, 0);
  const std::string text = all.toStdString();
  EXPECT_EQ(St.Attr_Exchange.Text, text);
  // The handed-over attributes are put on object 2 and the project is saved. The arrays are reset
  // before reading, so the text compared afterwards can only come from the file.
  St.Objects[2].Attr = St.Attr_Exchange;
  ASSERT_TRUE(Project_Save(0, ""));
  Project_Arrays_Reset();
  Project_Read(project);
  ASSERT_EQ(St.Project_Read_Failed, 0) << (ui.boxes.empty() ? "" : ui.boxes[0].Prompt);
  EXPECT_EQ(St.Objects[2].Attr.Text, text);
}

// A refused number says which values its box takes.
TEST_F(FrmRouteTest, RefusedNumbersSayTheirRange) {
  St.New_Object = 1;
  Frm_Route dlg;
  struct Case {
    Route_Box box;
    QLineEdit* Frm_Route::*edit;
    const char* typed;
    const char* range;
  } cases[] = {
      {Route_Box::Alti, &Frm_Route::Alti, "10000", "Valeurs permises : de -9999 à moins de 10000"},
      {Route_Box::Alt_Coast, &Frm_Route::Alt_Coast, "-10000", "Valeurs permises : plus de -10000 et moins de 10000"},
      {Route_Box::Largeur, &Frm_Route::Largeur, "1", "Valeurs permises : 2 à 255"},
      {Route_Box::Layer, &Frm_Route::Layer, "64", "Valeurs permises : 0 à 63"},
      {Route_Box::Layer_Scasm, &Frm_Route::LayerScasm, "-1", "Valeurs permises : 0 à 63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.boxes.clear();
    ui.Answer(IDOK);
    (dlg.*c.edit)->setText(c.typed);
    EXPECT_FALSE(dlg.Box_Validate(c.box));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(1) ");
    EXPECT_NE(ui.boxes[0].Prompt.find(c.range), std::string::npos) << ui.boxes[0].Prompt;
  }
}

TEST_F(FrmRouteTest, OkRefusesAStoredTextTheProjectFileCannotHold) {
  // Whatever way the text came in, OK does not hand it over.
  St.New_Object = 0;
  St.Attr_Exchange = New_Object_Attr();
  // A text the file cannot hold arrives through the exchange record rather than a box. OK on
  // another page still refuses it and switches to the main page that holds the text box.
  St.Attr_Exchange.Text = "Gare 中央";
  Frm_Route dlg;
  ui.Answer(IDOK);
  dlg.SSTb->setCurrentIndex(Page_Lwm);
  dlg.Cmd_OK[2]->click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(1) ");
  EXPECT_NE(ui.boxes[0].Prompt.find("中"), std::string::npos);
  EXPECT_EQ(St.Route_Result, 1);
  EXPECT_EQ(dlg.SSTb->currentIndex(), Page_Main);
}

TEST_F(FrmRouteBoxTest, CommaLocaleReadsAndRestoresWithAComma) {
  // With a comma separator, "12,5" reads as 12.5, and Escape rewrites the box from the record,
  // again with a comma.
  Set_Decimal_Separator(',');
  dlg->SSTb->setCurrentIndex(Page_Main);
  Type(dlg->Alt_Coast, "12,5");
  QTest::keyClick(dlg->Alt_Coast, Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Alt_Coast, 12.5);
  dlg->Alt_Coast->setText("xyz");
  QTest::keyClick(dlg->Alt_Coast, Qt::Key_Escape);
  EXPECT_EQ(dlg->Alt_Coast->text(), "12,5");
  dlg->Opt_SurfShore[1]->click();
  dlg->SSTb->setCurrentIndex(Page_Lines);
  // The layer takes whole numbers only: "1,5" is stored as 2.
  Type(dlg->LayerScasm, "1,5");
  QTest::keyClick(dlg->LayerScasm, Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Layer_Scasm, 2);
}

TEST_F(FrmRouteBoxTest, FreeTextsAndNestingCode) {
  // The object's text is trimmed in the record, but the box keeps the blanks as typed.
  Type(dlg->Text_Rt, "  Route des Crêtes ");
  QTest::keyClick(dlg->Text_Rt, Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Text, "Route des Crêtes");
  EXPECT_EQ(dlg->Text_Rt->text(), "  Route des Crêtes ") << "the box keeps its blanks";
  // The nesting code is trimmed both in the record and in the box.
  Type(dlg->Imbrication, " AB_12 ");
  QTest::keyClick(dlg->Imbrication, Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Imbrication, "AB_12");
  EXPECT_EQ(dlg->Imbrication->text(), "AB_12");
  // The preset name goes into St.Ref_Name, not into the attribute record.
  Type(dlg->Text_Ref, " Départementale ");
  QTest::keyClick(dlg->Text_Ref, Qt::Key_Return);
  EXPECT_EQ(St.Ref_Name, "Départementale");
}

TEST_F(FrmRouteBoxTest, TextureNamesAreTwinnedAndMustExist) {
  dlg->Opt_LWM_VTP2[1]->click();
  dlg->Opt_LandClass[1]->click();
  dlg->SSTb->setCurrentIndex(Page_Vtp2);
  // The texture boxes come in twins, Texture_Name and Texture_Name_1. A trimmed path to an
  // existing file is stored and copied into the twin.
  Type(dlg->Texture_Name[2], QString::fromStdString("  " + app.File("own.bmp") + " "));
  QTest::keyClick(dlg->Texture_Name[2], Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Textures[2], app.File("own.bmp"));
  EXPECT_EQ(dlg->Texture_Name_1[2]->text().toStdString(), app.File("own.bmp"));
  ui.Answer(IDOK);
  // A file that does not exist is refused and the record keeps own.bmp, yet the twin already shows
  // the typed name until Escape restores both boxes.
  Type(dlg->Texture_Name[2], "missing.bmp");
  QTest::keyClick(dlg->Texture_Name[2], Qt::Key_Return);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(St.Attr_Edit.Textures[2], app.File("own.bmp"));
  EXPECT_EQ(dlg->Texture_Name_1[2]->text(), "missing.bmp");
  QTest::keyClick(dlg->Texture_Name[2], Qt::Key_Escape);
  EXPECT_EQ(dlg->Texture_Name[2]->text().toStdString(), app.File("own.bmp"));
  EXPECT_EQ(dlg->Texture_Name_1[2]->text().toStdString(), app.File("own.bmp"));
  // An empty name is accepted and clears the texture.
  Type(dlg->Texture_Name[2], "");
  QTest::keyClick(dlg->Texture_Name[2], Qt::Key_Return);
  EXPECT_EQ(St.Attr_Edit.Textures[2], "");
}

TEST_F(FrmRouteTest, DoubleClickChoosesThroughTheFinder) {
  St.New_Object = 1;
  // A folder left from an earlier use of the finder, which the dialog must pass on unchanged when
  // the box names no folder.
  St.LBmp_Folder = "/left/over";
  std::string opened_in;
  std::string answer = app.File("own.bmp");
  // The finder is replaced: it records the folder it was opened in, then either returns the file
  // held in answer with result 0, or, when answer is empty, returns without setting anything.
  Register_Dialog("Frm_LBmp", [&] {
    opened_in = St.LBmp_Folder;
    if (answer.empty()) return;
    St.LBmp_File = answer;
    St.LBmp_Result = 0;
  });
  Frm_Route dlg;
  // "x" names no folder, so the double-click opens the finder in St.LBmp_Folder. The chosen file
  // is stored, shown in both twin boxes, and previewed in both pictures.
  dlg.Texture_Name_1[4]->setText("x");
  QTest::mouseDClick(dlg.Texture_Name_1[4], Qt::LeftButton);
  EXPECT_EQ(opened_in, "/left/over") << "an empty name opens where the finder was left";
  EXPECT_EQ(St.Attr_Edit.Textures[4], answer);
  EXPECT_EQ(dlg.Texture_Name[4]->text().toStdString(), answer);
  EXPECT_EQ(dlg.Pic->Image().pixelColor(5, 5), QColor(Qt::magenta));
  EXPECT_EQ(dlg.Pic_1->Image().pixelColor(5, 5), QColor(Qt::magenta));
  // Cancelled: nothing changes; a name with a folder opens there.
  answer = "";
  // Key code 27 (Escape) on box 4 puts the stored path back in the box, so the next double-click
  // opens in own.bmp's folder, the program folder.
  dlg.Texture_Name_Key_Down(0, 4, 27);
  QTest::mouseDClick(dlg.Texture_Name[4], Qt::LeftButton);
  EXPECT_EQ(opened_in, app.Path());
  EXPECT_EQ(St.Attr_Edit.Textures[4], app.File("own.bmp"));
  EXPECT_EQ(dlg.Pic->Image().pixelColor(5, 5), QColor(Qt::magenta));
  // A file that is no texture: stored, previews cleared.
  app.Write("notes.txt", std::string(80, 'x'));
  answer = app.File("notes.txt");
  QTest::mouseDClick(dlg.Texture_Name[0], Qt::LeftButton);
  EXPECT_EQ(St.Attr_Edit.Textures[0], answer);
  EXPECT_NE(dlg.Pic->Image().pixelColor(5, 5), QColor(Qt::magenta));
  EXPECT_NE(dlg.Pic_1->Image().pixelColor(5, 5), QColor(Qt::magenta));
  // A cancelled finder leaves Tmp_Preview_File elsewhere; closing still removes the previews.
  St.Tmp_Preview_File = app.File("$TBmp$");
  dlg.Cmd_Cancel[0]->click();
  // Closing removes the land-class and effect preview files from Temp.
  EXPECT_FALSE(File_Exists(app.File("Temp/$BmpLC$.bmp")));
  EXPECT_FALSE(File_Exists(app.File("Temp/$BmpEffet$.bmp")));
}

// ---- Presets

T_Obj_Attr Distinct() {
  // Sets most fields away from New_Object_Attr, so comparing a read-back record with this one
  // shows any field a preset loses.
  T_Obj_Attr a = New_Object_Attr();
  a.Attrib = 1;
  a.Alti = 152.125;
  a.Surf_Shore = 1;
  a.Largeur = 48;
  a.Line_Texture = 4096;
  a.Land_On_Right = 1;
  a.Fermer_Line = 0;
  a.Layer = 12;
  a.Text = "Route d'Été";
  a.Imbrication = "AB_12";
  a.Alt_Coast = -0.25;
  a.Linked_Image = 4;  // a preset carries the placed-texture link
  a.Lwm_Vtp2 = 2;
  a.Land_Class_Opt = 1;
  a.Land_Class = 7;
  // Six texture names, including empty ones and one with a space.
  a.Textures = {"a.bmp", "", "c d.bmp", "", "", "f.bmp"};
  a.Layer_Vtp2 = 11;
  a.Drive_Right = 0;
  a.Line_Night = 1;
  a.Layer_Scasm = 17;
  a.Vtp1_Line = 1;
  a.Effil_Deb = 1;
  a.Effil_Fin = 1;
  a.Vtp1_Spec_Nor = 0;
  a.Flip_Vtp1_Texture = 0;
  return a;
}

// The chooser is the real Frm_Ref, but its OK is pressed at once, taking the preset it has
// selected first.
void Choose_First_Preset() {
  Register_Dialog("Frm_Ref", [] {
    Frm_Ref ref;
    ref.Cmd_OK->click();
  });
}

TEST_F(FrmRouteTest, SavedPresetGivesBackEveryFieldAndStartsNewObjects) {
  St.New_Object = 0;
  St.Attr_Exchange = Distinct();
  const std::string path = app.File("Resource/Route été.Ref");
  {
    Frm_Route dlg;
    dlg.Text_Ref->setText(" Départementale ");
    ui.Answer_File(path);
    dlg.Cmd_Save_Click();
    ASSERT_TRUE(File_Exists(path));
    // The save dialog offers only .Ref files and opens in the Resource folder.
    EXPECT_EQ(ui.file_dialogs[0].Filter, "Ref (*.Ref)|*.Ref");
    EXPECT_EQ(ui.file_dialogs[0].Init_Dir, app.File("Resource"));
    EXPECT_EQ(St.Last_Ref_File, path);
    // The saved file becomes the last preset, both in St and under DerRefLu in the program's
    // profile.
    EXPECT_EQ(Profile_Get(St.Ini_File, "Vexmoria", "DerRefLu", "", 0), path);
  }
  // Applied to another object, through the chooser.
  St.Attr_Exchange = New_Object_Attr();
  // With no last preset, reading goes through the chooser.
  St.Last_Ref_File = "";
  {
    Frm_Route dlg;
    Choose_First_Preset();
    dlg.Cmd_Read_Click();
    EXPECT_EQ(St.Attr_Edit, Distinct());
    EXPECT_EQ(dlg.Text_Ref->text(), QString::fromUtf8("Départementale"));
    EXPECT_EQ(dlg.Alti->text(), "152.125");
    EXPECT_TRUE(dlg.Opt_LandClass_1[1]->isChecked());
    // After a preset, the option buttons still change the record.
    dlg.Opt_SurfShore[2]->click();
    EXPECT_EQ(St.Attr_Edit.Surf_Shore, 2);
  }
  // A new object starts from the last preset.
  St.New_Object = 1;
  Frm_Route dlg;
  EXPECT_EQ(St.Attr_Edit, Distinct());
  EXPECT_EQ(dlg.Text_Ref->text(), QString::fromUtf8("Départementale"));
}

TEST_F(FrmRouteTest, SaveRefusals) {
  St.New_Object = 1;
  Frm_Route dlg;
  // No name.
  ui.Answer(IDOK);
  dlg.Cmd_Save_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(133) ");
  EXPECT_TRUE(ui.file_dialogs.empty());
  // Existing file, answer No: kept as it was.
  dlg.Text_Ref->setText("Nom");
  app.Write("Resource/old.Ref", "old");
  ui.Answer_File(app.File("Resource/old.Ref"));
  // The existing file's question is answered No, so the file keeps its contents.
  ui.Answer(IDNO);
  dlg.Cmd_Save_Click();
  EXPECT_EQ(ui.boxes.back().Title, "Vexmoria");
  EXPECT_EQ(ui.boxes.back().Prompt, "Le fichier existe déjà, voulez-vous le remplacer ? ");
  EXPECT_EQ(test::Read_File(app.File("Resource/old.Ref")), "old");
  // A text the format cannot hold: refused, the old file and the last preset kept.
  St.Attr_Edit.Text = "dit \"la route\"";
  ui.Answer_File(app.File("Resource/old.Ref"));
  ui.Answer(IDYES);
  ui.Answer(IDOK);
  dlg.Cmd_Save_Click();
  EXPECT_EQ(test::Read_File(app.File("Resource/old.Ref")), "old");
  EXPECT_EQ(St.Last_Ref_File, "");
  EXPECT_EQ(Profile_Get(St.Ini_File, "Vexmoria", "DerRefLu", "", 0), "");
  // Cancelled file dialog: nothing.
  ui.Answer_File("");
  dlg.Cmd_Save_Click();
  EXPECT_EQ(St.Last_Ref_File, "");
}

TEST_F(FrmRouteTest, PresetNamedWithADotIsOfferedAndReplacedWhateverTheCase) {
  St.New_Object = 0;
  St.Attr_Exchange = Distinct();
  // The dot inside the name must not cut it: the chooser lists "Route 7.5m" whole.
  const std::string path = app.File("Resource/Route 7.5m.Ref");
  {
    Frm_Route dlg;
    dlg.Text_Ref->setText("Route 7.5m");
    ui.Answer_File(path);
    dlg.Cmd_Save_Click();
    ASSERT_TRUE(File_Exists(path));
  }
  // The only preset there: listed and applied.
  St.Attr_Exchange = New_Object_Attr();
  {
    Frm_Route dlg;
    std::vector<std::string> offered;
    Register_Dialog("Frm_Ref", [&offered] {
      Frm_Ref ref;
      for (int i = 0; i < ref.Cmbo->count(); ++i) offered.push_back(ref.Cmbo->itemText(i).toStdString());
      ref.Cmd_OK->click();
    });
    dlg.Cmd_Read_Click();
    EXPECT_EQ(offered, std::vector<std::string>{"Route 7.5m"});
    EXPECT_EQ(St.Attr_Edit, Distinct());
  }
  // A save under the same name in other letters asks; No keeps the file, Yes replaces it.
  Frm_Route dlg;
  dlg.Text_Ref->setText("Autre");
  const std::string before = test::Read_File(path);
  // The same name in other letters counts as the existing file, so the replace question is asked.
  // Yes writes into the existing path, so there is still only one file.
  ui.Answer_File(app.File("Resource/route 7.5M.ref"));
  ui.Answer(IDNO);
  dlg.Cmd_Save_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt, "Le fichier existe déjà, voulez-vous le remplacer ? ");
  EXPECT_EQ(test::Read_File(path), before);
  EXPECT_FALSE(File_Exists(app.File("Resource/route 7.5M.ref")));
  ui.Answer_File(app.File("Resource/route 7.5M.ref"));
  ui.Answer(IDYES);
  dlg.Cmd_Save_Click();
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_FALSE(File_Exists(app.File("Resource/route 7.5M.ref"))) << "one preset, not two";
  EXPECT_NE(test::Read_File(path).find("\"Autre\""), std::string::npos);
  EXPECT_EQ(St.Last_Ref_File, path);
}

TEST_F(FrmRouteTest, OlderPresetGetsTheLaterFieldsDefaults) {
  // An older-format preset with fewer fields than the current one.
  app.Write("Resource/v3.Ref",
            "0000 V3.001/02/2003 10:00:00\r\n      \"Ancienne\"\r\n      \"\"\r\n      \"\"\r\n"
            "        10  1  0  4096  30  2  1  9  0  1  0  135  7  5  1  0  20\r\n"
            "     \"\"\r\n     \"\"\r\n     \"\"\r\n     \"\"\r\n     \"\"\r\n     \"\"\r\n");
  St.New_Object = 0;
  // Starting from Distinct shows that the later fields take their defaults and are not kept:
  // Vtp1_Line goes from 1 to 0 and Flip_Vtp1_Texture from 0 to 1.
  St.Attr_Exchange = Distinct();
  Frm_Route dlg;
  Choose_First_Preset();
  dlg.Cmd_Read_Click();
  EXPECT_EQ(St.Ref_Name, "Ancienne");
  EXPECT_EQ(St.Attr_Edit.Layer_Scasm, 20);
  EXPECT_EQ(St.Attr_Edit.Vtp1_Line, 0);
  EXPECT_EQ(St.Attr_Edit.Effil_Deb, 0);
  EXPECT_EQ(St.Attr_Edit.Effil_Fin, 0);
  EXPECT_EQ(St.Attr_Edit.Vtp1_Spec_Nor, 0);
  EXPECT_EQ(St.Attr_Edit.Flip_Vtp1_Texture, 1);
}

TEST_F(FrmRouteTest, ReadWithoutPresetsShowsNothing) {
  St.New_Object = 1;
  Frm_Route dlg;
  // The Resource folder holds no .Ref file, so reading must not open the chooser and must show no
  // message.
  Register_Dialog("Frm_Ref", [] { ADD_FAILURE() << "no preset to choose"; });
  dlg.Cmd_Read_Click();
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace vx
