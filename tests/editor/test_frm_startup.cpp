// Start-up and shutdown, the layout, the captions and the two window states.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <set>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <cerrno>
#include <unistd.h>

#include "core/project_file.h"
#include "core/settings.h"
#include "core/state.h"
#include "imaging/qt/tile_image.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_ui.h"
#include "setup/frm_pgen.h"
#include "tests/core/project_test_util.h"
#include "map/redraw.h"
#include "tests/editor/frm_fixture.h"
#include "tests/support/drain_events.h"

namespace vx {
namespace {

using test::Frm_Test;
using test::Shown;

std::set<std::string> Enabled_Commands(const Frm& f) {
  std::set<std::string> on;
  for (QToolButton* b : f.Toolbar())
    if (b->isEnabled()) on.insert(b->objectName().toStdString());
  for (QAction* a : {f.Mnu_File_New, f.Mnu_File_Open, f.Mnu_File_Enreg, f.Mnu_File_Enreg_Sous, f.Mnu_File_Close,
                     f.Mnu_File_Quit, f.Mnu_Param_File, f.Mnu_Param_Gene, f.Mnu_par_Remesh, f.Mnu_ModCad, f.Mnu_Reinit,
                     f.Mnu_Tool_CvLL})
    if (a->isEnabled()) on.insert(a->objectName().toStdString());
  for (QAction* a : f.Mnu_File_Prec)
    if (a->isEnabled()) on.insert("Mnu_File_Prec");
  if (f.HScroll->isEnabled()) on.insert("HScroll");
  if (f.VScroll->isEnabled()) on.insert("VScroll");
  return on;
}

TEST(StartupFileTest, CommandLineForms) {
  test::Temp_App_Dir app;
  const std::string project = app.File("my project.LWM");
  app.Write("my project.LWM", "0000 V4.0\r\n");
  struct Case {
    std::string text, want;
  } cases[] = {
      {"\"" + project + "\"", project},
      {"   " + project + "  ", project},
      {project, project},
      {"\"" + project, ""},
      {"\"" + project + "\" ", project},  // trimmed before the quotes are looked at
      {"ab", ""},
      {"  \"a\"  ", ""},
      {app.File("missing.LWM"), ""},
      {"\"" + app.File("missing.LWM") + "\"", ""},
      {app.Path(), app.Path()},  // a folder passes; the open sequence refuses it
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Startup_File_From_Command_Line(c.text), c.want) << c.text;
}

TEST_F(Frm_Test, StartupLeavesTheWindowEmptyWithItsFlags) {
  Settings("[Vexmoria]\r\nFl1Fois=1\r\nLanguage=US\r\nDerApt1=/nowhere/a.LWM\r\n");
  St.Show_Textures = 1;
  ASSERT_TRUE(Start());
  EXPECT_EQ(St.App_Dir, app.Path());
  EXPECT_EQ(St.Msg_File, app.File("Resource/FicErr.txt"));
  EXPECT_EQ(St.Ini_File, app.File("Resource/Vexmoria.Ini"));
  EXPECT_EQ(St.Tmp_Tex_File, app.File("Temp/$Tex$.bmp"));
  EXPECT_EQ(St.Language, "US");
  EXPECT_EQ(St.Show_Textures, 0);
  EXPECT_EQ(St.Show_Map_Bmp, 1);
  EXPECT_EQ(St.Show_Grid, 1);
  EXPECT_EQ(St.Show_Alt_Label, 1);
  for (int16_t m : {St.Mode_Objects, St.Mode_Lod_Areas, St.Mode_Lod8_Cells, St.Mode_Excl, St.Mode_LC, St.Mode_WC,
                    St.Mode_Images, St.Mode_Alt_Points})
    EXPECT_EQ(m, 0);
  EXPECT_EQ(St.Project_Is_Open, 0);
  EXPECT_EQ(St.Map_Displayed, 0);
  EXPECT_EQ(St.Zoom, 1.0);
  EXPECT_EQ(St.Tile_Size, 2000);
  EXPECT_EQ(St.Grid_Colour, 0xC0C0C0);
  EXPECT_EQ(St.Grid_Colour_Option, 2);
  EXPECT_EQ(St.Pic_Draw_Mode, 13);
  EXPECT_EQ(St.Object_Count, 1);
  EXPECT_DOUBLE_EQ(St.Main_Scale_X, 1440.0 / frm->logicalDpiX());
  EXPECT_TRUE(frm->Key_Preview);
  EXPECT_EQ(frm->windowTitle(), "Vexmoria V4.0 08/07/2003");
  EXPECT_EQ(Shown(frm->Mnu_File_Prec[0]->text()), "/nowhere/a.LWM");
  EXPECT_EQ(frm->Mnu_File_Prec[1]->text(), "");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(std::filesystem::is_directory(app.File("Temp")));
  // No Fs5.pal in the program folder: the palette stays as it was.
  for (uint8_t b : St.Palette) ASSERT_EQ(b, 0);
}

TEST_F(Frm_Test, StartupLoadsThePaletteOfTheProgramFolder) {
  std::string pal(768, '\0');
  pal[0] = 10;  // red, green, blue of entry 0
  pal[1] = 20;
  pal[2] = 30;
  pal[767] = 99;  // blue of entry 255
  app.Write("Fs5.pal", pal);
  ASSERT_TRUE(Start());
  EXPECT_EQ(St.Palette[0], 30);
  EXPECT_EQ(St.Palette[1], 20);
  EXPECT_EQ(St.Palette[2], 10);
  EXPECT_EQ(St.Palette[3], 0);
  EXPECT_EQ(St.Palette[1020], 99);
}

TEST_F(Frm_Test, FirstStartShowsTheGeneralParametersUntilConfirmed) {
  Settings("[Vexmoria]\r\n");
  int shown = 0;
  bool window_ready = false;
  Register_Dialog("Frm_PGen", [&] {
    ++shown;
    // The dialog comes after the window is laid out in its no-project state.
    window_ready = !frm->Cmd_Save->isEnabled() && frm->Pic->isVisible() && St.Object_Count == 1 && St.Zoom == 1.0;
    if (shown == 3) St.First_Run_Done = 1;  // OK at the third showing; Cancel before
  });
  ASSERT_TRUE(Start());
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(window_ready);
  EXPECT_TRUE(St.Dir_Path.empty());

  // Later starts find the first-run mark and do not show it.
  Settings("[Vexmoria]\r\nFl1Fois=1\r\n");
  shown = 0;
  ASSERT_TRUE(Start());
  EXPECT_EQ(shown, 0);
}

TEST_F(Frm_Test, GeneralParametersOkSwitchesTheMenusAtOnce) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Shown(frm->Mnu_File->title()), "Fichiers");
  Frm_PGen dlg([this] { frm->Apply_Language_Captions(); });
  dlg.Opt_Lang[1]->click();
  dlg.Cmd_OK->click();
  EXPECT_EQ(Shown(frm->Mnu_File->title()), "Files");
  EXPECT_EQ(frm->Cmd_Sup_Route_Ou_Pt->toolTip(), "Delete selected object");
  Frm_PGen back([this] { frm->Apply_Language_Captions(); });
  back.Opt_Lang[0]->click();
  back.Cmd_OK->click();
  EXPECT_EQ(Shown(frm->Mnu_File->title()), "Fichiers");
  EXPECT_EQ(frm->Cmd_Sup_Route_Ou_Pt->toolTip(), "Supprimer l'objet sélectionner");
}

TEST_F(Frm_Test, SecondInstanceSaysSoInTheChosenLanguageAndEndsBeforeReadingAnything) {
  const struct {
    const char* settings;
    const char* prompt;
  } cases[] = {
      {"[Vexmoria]\r\nFl1Fois=1\r\nLanguage=US\r\n", "This program is already running"},
      {"[Vexmoria]\r\nFl1Fois=1\r\nLanguage=FR\r\n", "Ce programme est déjà lancé"},
      {"", "Ce programme est déjà lancé"},  // French until English is chosen
  };
  for (const auto& c : cases) {
    Settings(c.settings);
    ui.boxes.clear();
    ui.Answer(IDOK);
    St.Ini_File.clear();
    St.App_Dir.clear();
    EXPECT_FALSE(Start("", 32, 1, true));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt, c.prompt);
    EXPECT_EQ(ui.boxes[0].Flags, MB_OK);
    EXPECT_EQ(ui.boxes[0].Title, "Vexmoria");
    EXPECT_EQ(St.Language, "");
    EXPECT_EQ(St.Ini_File, "");
    EXPECT_EQ(St.App_Dir, "");
    EXPECT_FALSE(std::filesystem::exists(app.File("Temp/$Tex$.bmp")));
  }
}

// Nothing runs, yet the program cannot use its folder: a folder this user cannot write (the
// lock file could not be made), or a lock file left by another user. Said with the cause,
// naming the folder or the file, in the chosen language; the program ends before reading
// anything else, and a folder it can use starts as usual.
TEST_F(Frm_Test, AFolderOrALockFileItCannotUseIsNamedNotTakenForARunningCopy) {
  const std::string lock = app.File(".vexmoria.lock");
  app.Write(".vexmoria.lock", "");
  std::filesystem::permissions(lock, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string owner = "uid " + std::to_string(::geteuid());
  const struct {
    const char* settings;
    int error;
    bool existed;
    std::string prompt;
  } cases[] = {
      {"[Vexmoria]\r\nFl1Fois=1\r\nLanguage=FR\r\n", EACCES, false,
       "(354) Vous ne pouvez pas écrire dans le dossier du programme : il y écrit ses réglages, ses fichiers "
       "temporaires et son verrou, et ne peut pas démarrer. Installez-le dans un dossier où vous pouvez écrire. "
       "Dossier :\r\n" + App_Dir()},
      {"[Vexmoria]\r\nFl1Fois=1\r\nLanguage=US\r\n", EROFS, false,
       "(854) You cannot write in the program folder: the program writes its settings, its temporary files and "
       "its lock there, and cannot start. Install it in a folder you can write to. Folder:\r\n" + App_Dir()},
      {"[Vexmoria]\r\nFl1Fois=1\r\nLanguage=FR\r\n", EACCES, true,
       "(355) Le fichier de verrou du programme, laissé par un autre utilisateur, ne peut pas être ouvert : le "
       "programme ne peut pas démarrer (aucune autre copie n'est lancée pour vous). Faites supprimer ce fichier, "
       "puis relancez. Fichier et raison :\r\n" + lock + "\r\npropriétaire " + owner},
      {"[Vexmoria]\r\nFl1Fois=1\r\nLanguage=US\r\n", EACCES, true,
       "(855) The program's lock file, left by another user, cannot be opened: the program cannot start (no other "
       "copy runs for you). Have this file removed, then start again. File and reason:\r\n" + lock +
           "\r\nowner " + owner},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    Settings(c.settings);
    ui.boxes.clear();
    ui.Answer(IDOK);
    St.Ini_File.clear();
    St.App_Dir.clear();
    frm = std::make_unique<Frm>();
    Startup_Env env;
    env.Other_Instance_Running = [] { return false; };
    env.Instance_Refusal = [&c, &lock] { return Instance_Lock_Refusal(c.error, c.existed, lock, App_Dir()); };
    EXPECT_FALSE(frm->Form_Load(env));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The owner's name follows its number when the system knows it; the rights end the line.
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, c.prompt.size()), c.prompt);
    if (c.existed) {
      EXPECT_EQ(ui.boxes[0].Prompt.substr(ui.boxes[0].Prompt.size() - 4), "0600") << ui.boxes[0].Prompt;
    } else {
      EXPECT_EQ(ui.boxes[0].Prompt, c.prompt);
    }
    EXPECT_EQ(ui.boxes[0].Flags, MB_ICONSTOP);
    EXPECT_EQ(St.Language, "");
    EXPECT_EQ(St.App_Dir, "");
  }
  // The lock taken in a folder that can be written: no refusal.
  EXPECT_EQ(Instance_Lock_Refusal(0, true, lock, App_Dir()).Msg, 0);
}

TEST_F(Frm_Test, DisplayChecksStopTheProgramWithTheirFrenchMessage) {
  Settings("[Vexmoria]\r\nFl1Fois=1\r\nLanguage=US\r\n");
  struct Case {
    int bits, raster;
    std::string prompt_start;
  } cases[] = {{4, 1, "(23) "}, {7, 1, "(23) "}, {8, 0, "(24) "}, {32, 0, "(24) "}};
  for (const Case& c : cases) {
    ui.boxes.clear();
    ui.Answer(IDOK);
    EXPECT_FALSE(Start("", c.bits, c.raster));
    ASSERT_EQ(ui.boxes.size(), 1u) << c.bits;
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), c.prompt_start);
    EXPECT_EQ(ui.boxes[0].Title, "Erreur !!");
    EXPECT_EQ(St.Msg_Answer, IDOK);
    EXPECT_EQ(St.Language, "") << "the settings are read after the checks";
  }
}

TEST_F(Frm_Test, CommandLineProjectOpensWithItsTilesLoaded) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Displayed, 1);
  EXPECT_EQ(St.Mode_Lod_Areas, 1);
  EXPECT_EQ(St.Project_File, demo);
  EXPECT_EQ(St.Recent_Projects[0], demo);
  EXPECT_EQ(frm->windowTitle().toStdString(), "Vexmoria V4.0 08/07/2003  " + demo);
  EXPECT_EQ(St.Object_Count, 5);
  ASSERT_EQ(frm->WPic.Count(), 2);
  // Held as large as the part of the 2100 x 1300 map that each tile carries.
  EXPECT_EQ(frm->WPic.Get(0, 0).Img.size(), QSize(2000, 1300));
  EXPECT_EQ(frm->WPic.Get(1, 0).Img.size(), QSize(100, 1300));
  for (int32_t k = 0; k < 2; ++k)
    EXPECT_EQ(frm->WPic.Get(k, 0).Img.format(), QImage::Format_Indexed8) << "tiles keep the map's depth";
  EXPECT_TRUE(Exists(Demo_Tile(0)));
  EXPECT_TRUE(Exists(Demo_Tile(1)));
  EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());

  // Zoom 1, the map's corner at the picture's corner: the picture shows the map's pixels.
  QImage map = Bmp_Image_Load(std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp");
  ASSERT_FALSE(map.isNull());
  const QImage& shown = frm->Pic->Image();
  for (QPoint p : {QPoint(0, 0), QPoint(100, 100), QPoint(480, 300), QPoint(shown.width() - 1, shown.height() - 1)})
    EXPECT_EQ(shown.pixel(p), map.pixel(p)) << p.x() << "," << p.y();
}

TEST_F(Frm_Test, CommandLineNamesThatAreDroppedStartWithNoProject) {
  const std::string demo = Demo_Copy();
  for (const std::string& cmd : {"\"" + demo, std::string("xy"), demo + ".missing"}) {
    ASSERT_TRUE(Start(cmd));
    EXPECT_EQ(St.Project_Is_Open, 0) << cmd;
    EXPECT_TRUE(St.Startup_File.empty());
    EXPECT_TRUE(ui.boxes.empty());
  }
}

TEST_F(Frm_Test, LayoutFollowsTheClientArea) {
  ASSERT_TRUE(Start());
  const int lefts[29] = {2,   25,  48,  71,  94,  117, 140, 163, 186, 211, 236, 261, 294, 317, 340,
                         365, 388, 411, 436, 461, 484, 507, 532, 555, 580, 605, 632, 657, 682};
  for (int i = 0; i < 29; ++i) {
    EXPECT_EQ(frm->Toolbar()[static_cast<std::size_t>(i)]->x(), lefts[i]) << i;
    EXPECT_EQ(frm->Toolbar()[static_cast<std::size_t>(i)]->y(), 0);
    EXPECT_EQ(frm->Toolbar()[static_cast<std::size_t>(i)]->height(), 21);
  }
  EXPECT_EQ(frm->Cmd_TrtMesh->x() + frm->Cmd_TrtMesh->width(), 703);

  struct Case {
    int w, h, pic_w, pic_h;
  } cases[] = {{1000, 700, 983, 645}, {1001, 701, 985, 647}, {1000, 701, 983, 647}};
  for (const Case& c : cases) {
    frm->Client->resize(c.w, c.h);
    frm->Main_Layout();
    EXPECT_EQ(frm->Pic->geometry(), QRect(0, 21, c.pic_w, c.pic_h)) << c.w << "x" << c.h;
    EXPECT_EQ(frm->VScroll->geometry(), QRect(c.w - 16, 21, 16, c.h - 54));
    EXPECT_EQ(frm->HScroll->geometry(), QRect(0, c.h - 33, c.w - 16, 16));
    const QLabel* row[] = {frm->L_MouseBmp, frm->LLat,    frm->LLon,           frm->L_LLatDec, frm->LLatDec,
                           frm->L_LLonDec,  frm->LLonDec, frm->L_NumCell_Area, frm->L_CustomBmp};
    // The labels are at least as wide as built and widened to their longest read-out in
    // the font used; each follows the one before it 2 pixels apart.
    const int built_widths[] = {92, 93, 89, 24, 65, 24, 65, 174, 134};
    int left = 2;
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(row[i]->x(), left) << i;
      EXPECT_EQ(row[i]->y(), c.h - 16);
      EXPECT_EQ(row[i]->height(), 16);
      EXPECT_GE(row[i]->width(), built_widths[i]) << i;
      left += row[i]->width() + 2;
    }
    // The fixed captions keep their built widths.
    EXPECT_EQ(frm->L_LLatDec->width(), 24);
    EXPECT_EQ(frm->L_LLonDec->width(), 24);
  }
  EXPECT_TRUE(frm->Pic->isVisible());
  EXPECT_EQ(frm->HScroll->maximum(), 32000);
  EXPECT_EQ(frm->HScroll->pageStep(), 2000);
  EXPECT_EQ(frm->VScroll->singleStep(), 200);
}

TEST_F(Frm_Test, CaptionsFollowTheLanguageExactly) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* language;
    const char* file_menu;
    const char* zoom_tip;
    const char* new_tip;
  } cases[] = {{"US", "Files", "Zoom +", "New project"}, {"FR", "Fichiers", "Zoom +", "Nouveau"},
               {"", "Fichiers", "Zoom +", "Nouveau"},     {"us", "Fichiers", "Zoom +", "Nouveau"},
               {"EN", "Fichiers", "Zoom +", "Nouveau"}};
  for (const Case& c : cases) {
    St.Language = c.language;
    frm->Apply_Language_Captions();
    EXPECT_EQ(Shown(frm->Mnu_File->title()).toStdString(), c.file_menu) << c.language;
    EXPECT_EQ(frm->Cmd_ZPlus->toolTip().toStdString(), c.zoom_tip);
    EXPECT_EQ(frm->Cmd_New->toolTip().toStdString(), c.new_tip);
    // Four tips are the same in both languages and never set here.
    EXPECT_EQ(frm->Cmd_LandClass->toolTip(), "LandClass");
    EXPECT_EQ(frm->Cmd_WaterClass->toolTip(), "WaterClass");
    EXPECT_EQ(frm->Cmd_TrtMesh->toolTip(), "Re-Mesh");
    EXPECT_EQ(frm->Cmd_FSUIPC->toolTip(), "FSUIPC");
  }
  St.Language = "US";
  frm->Apply_Language_Captions();
  EXPECT_EQ(Shown(frm->Mnu_Reinit->text()), "Initialize project");
  EXPECT_EQ(frm->Cmd_Sel_Crb_Ima->toolTip(), "Link a poly to the selected texture (VTP1)");
  St.Language = "FR";
  frm->Apply_Language_Captions();
  EXPECT_EQ(Shown(frm->Mnu_Reinit->text()), "Initialiser le projet");
  EXPECT_EQ(Shown(frm->Mnu_Param->title()), "Paramètres");
  EXPECT_EQ(frm->Cmd_Extr_Pt_Route->toolTip(), "Continuer sur extrémité");
  EXPECT_EQ(frm->Mnu_File_Close->shortcut(), QKeySequence("Ctrl+O"));
}

TEST_F(Frm_Test, WindowStatesHaveTheirExactEnabledSets) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start());
  std::set<std::string> closed = {"Cmd_New",        "Mnu_File_New",  "Mnu_File_Open", "Mnu_File_Quit",
                                  "Mnu_Param_Gene", "Mnu_Tool_CvLL"};
  // No recent project yet: no recent row.
  EXPECT_EQ(Enabled_Commands(*frm), closed);
  closed.insert("Mnu_File_Prec");

  ui.Answer_File(demo);
  frm->Mnu_File_Open_Click();
  ASSERT_EQ(St.Project_Is_Open, 1);
  const std::set<std::string> open = {
      "Cmd_New",        "Mnu_File_New",   "Mnu_File_Open",     "Mnu_File_Quit",  "Mnu_Param_Gene",
      "Mnu_Tool_CvLL",  "Mnu_File_Prec",  "Mnu_File_Close",    "Mnu_File_Enreg", "Mnu_File_Enreg_Sous",
      "Mnu_Reinit",     "Mnu_Param_File", "Mnu_par_Remesh",    "Mnu_ModCad",     "Cmd_Save",
      "Cmd_ZPlus",      "Cmd_ZMoins",     "Cmd_AffBmp",        "Cmd_TrtCell",    "Cmd_ColourGrid",
      "Cmd_Grid",       "Cmd_API",        "Cmd_Excl_Areas",    "Cmd_Saisie_Routes", "Cmd_LandClass",
      "Cmd_WaterClass", "Cmd_TrtIma",     "Cmd_FSUIPC",        "Cmd_TrtMesh",    "HScroll",
      "VScroll"};
  EXPECT_EQ(Enabled_Commands(*frm), open);
  EXPECT_FALSE(frm->LPtGrid->isVisible());

  St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
  ui.Answer(IDNO);  // the save question
  frm->Mnu_File_Close_Click();
  EXPECT_EQ(Enabled_Commands(*frm), closed);
}

// The window reaches its size before the map is first drawn: nothing that the event loop
// delivers after start-up (the menu bar's height, the maximised frame) moves the picture,
// so the first frame is not preceded by drawing the map again.
TEST_F(Frm_Test, StartupPlacesThePictureOnceForTheWindow) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Map_Displayed, 1);
  const QRect placed = frm->Pic->geometry();
  const QSize client = frm->Client->size();
  test::Drain_Events();
  EXPECT_EQ(frm->Client->size(), client);
  EXPECT_EQ(frm->Pic->geometry(), placed);
  EXPECT_GE(frm->Client->y(), frm->menuBar()->height()) << "the menu bar keeps its own height";
}

// What is painted into the picture stays until the next redraw; a change of the client
// area that leaves the picture's size as it is needs none.
TEST_F(Frm_Test, ResizeRedrawsTheMapOnlyWhenThePictureChangesSize) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  QImage map = Bmp_Image_Load(std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp");
  ASSERT_FALSE(map.isNull());
  const QPoint at(300, 200);
  auto mark = [&] {
    frm->Pic->Set_Fore_Color(0x00FF00);
    const Point32 line[2] = {{at.x(), at.y()}, {at.x() + 1, at.y()}};
    frm->Pic->Polyline(line, 2);
    return frm->Pic->Image().pixel(at);
  };
  struct Case {
    int w, h;
    QSize pic;
    bool redrawn;
  } cases[] = {
      {1000, 700, QSize(983, 645), true},
      {999, 699, QSize(983, 645), false},  // the status row moves up, the picture stays
      {1000, 702, QSize(983, 647), true},
  };
  for (const Case& c : cases) {
    const QRgb marked = mark();
    ASSERT_NE(marked, map.pixel(at));
    frm->Client->resize(c.w, c.h);
    EXPECT_EQ(frm->Pic->size(), c.pic) << c.w << "x" << c.h;
    EXPECT_EQ(frm->Pic->Image().pixel(at), c.redrawn ? map.pixel(at) : marked) << c.w << "x" << c.h;
  }
}

// The measurement switch of the start-up benchmark, as the program sets it: the loop ends
// after the first frame painted once the command-line project is open, without closing the
// window (which would ask to save the open project).
TEST_F(Frm_Test, QuitAfterNextFrameEndsTheLoopAfterTheOpenAndAPaint) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Load("\"" + demo + "\""));
  struct Paint_Count : QObject {
    int paints = 0;
    bool open_then = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++paints;
        open_then = St.Map_Displayed == 1;
      }
      return false;
    }
  } count;
  frm->Pic->installEventFilter(&count);
  bool ran = false;
  frm->After_Startup([&] {
    ran = true;
    Quit_After_Next_Frame(*frm);
  });
  EXPECT_FALSE(ran) << "the open waits for the first frame";
  QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });  // a loop that never paints
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_GE(count.paints, 1);
  EXPECT_TRUE(count.open_then) << "the last frame shows the open project";
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(ui.boxes.empty());
  frm->Pic->removeEventFilter(&count);

  // Without a project the switch is set at once.
  ASSERT_TRUE(Start());
  ran = false;
  frm->After_Startup([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// What the progress frame showed each time an open let the event loop run.
struct Pump_Seen {
  bool painted_before = false;  // the window had drawn a frame
  bool exposed = false;
  bool frame = false;
  std::string title, percent, count;
};

// The real event pump, with a note of the window and its progress labels at every call.
class Recording_Ui final : public Ui_Port {
 public:
  Recording_Ui() : previous_(Set_Ui(this)) {}
  ~Recording_Ui() override { Set_Ui(previous_); }
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    ADD_FAILURE() << "unexpected box: " << prompt;
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request& req) override {
    if (file.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return false;
    }
    req.File_Name = file;
    file.clear();
    return true;
  }
  // What the window shows now.
  void Note() {
    if (frm) {
      Pump_Seen p;
      p.painted_before = window_paints > 0;
      p.exposed = frm->windowHandle() && frm->windowHandle()->isExposed();
      p.frame = frm->Fram_Creat_2500->isVisible();
      p.title = frm->LTex2500->text().toStdString();
      p.percent = frm->LPourCent->text().toStdString();
      p.count = frm->LNbTex->text().toStdString();
      seen.push_back(p);
    }
  }
  void Set_Screen_Pointer(int) override {}

  Frm* frm = nullptr;
  std::string file;  // the answer of the next file dialog
  int window_paints = 0;
  std::vector<Pump_Seen> seen;

 private:
  Qt_Ui qt_;
  Ui_Port* previous_;
};

// The demo with a line of many points (saved over its file): enough text for its reading to
// take steps. Returns the project's point count.
int32_t Lengthen_Demo(const std::string& demo) {
  constexpr int32_t extra = 300000;
  const int32_t points = St.Points_Used + extra;
  test::Lengthen_Object(2, extra);
  EXPECT_TRUE(Project_Save(0, ""));
  EXPECT_GT(std::filesystem::file_size(demo), 4u << 20);
  return points;
}

// Reading percentages that the paints saw, in order.
std::vector<int> Read_Percents(const std::vector<Pump_Seen>& seen) {
  std::vector<int> out;
  for (const Pump_Seen& p : seen)
    if (p.title == "Lecture du projet") out.push_back(std::stoi(p.percent));
  return out;
}

struct Paint_Counter : QObject {
  int& paints;
  explicit Paint_Counter(int& p) : paints(p) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The steps run off the window's thread show on the frame when its labels paint: a note of
// the window at each paint of the percentage or the count.
class Label_Paints : public QObject {
 public:
  Label_Paints(Recording_Ui& rec, Frm& frm) : rec_(rec), frm_(frm) {
    frm.LPourCent->installEventFilter(this);
    frm.LNbTex->installEventFilter(this);
  }
  ~Label_Paints() override {
    frm_.LPourCent->removeEventFilter(this);
    frm_.LNbTex->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) rec_.Note();
    return false;
  }

 private:
  Recording_Ui& rec_;
  Frm& frm_;
};

// A project from the command line opens only once the window is on the screen, and its
// progress shows while the file is read, while the map is cut and while the tiles are loaded.
TEST_F(Frm_Test, CommandLineOpenShowsTheWindowThenItsProgress) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  const int32_t points = Lengthen_Demo(demo);
  Recording_Ui rec;
  ASSERT_TRUE(Load("\"" + demo + "\""));
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(frm->Startup_Open_Pending()) << "nothing is read before the window shows";
  EXPECT_EQ(St.Project_Is_Open, 0);
  Paint_Counter paints(rec.window_paints);
  frm->installEventFilter(&paints);
  rec.frm = frm.get();
  Label_Paints labels(rec, *frm);
  Finish_Startup();
  rec.frm = nullptr;
  frm->removeEventFilter(&paints);
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Points_Used, points);
  EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());

  ASSERT_FALSE(rec.seen.empty());
  std::vector<int> read_percents = Read_Percents(rec.seen);
  std::vector<std::string> cut_counts, load_counts;
  for (const Pump_Seen& p : rec.seen) {
    EXPECT_TRUE(p.painted_before && p.exposed) << p.title << " " << p.percent;
    EXPECT_TRUE(p.frame) << p.title << " " << p.percent;
    if (p.title == "Lecture du projet") continue;
    if (p.title == "Création de 2 .bmp temporaires") cut_counts.push_back(p.count);
    else if (p.title == "Chargement de la carte") load_counts.push_back(p.count);
    else ADD_FAILURE() << "unexpected title " << p.title;
  }
  // Read, cut and tiles loaded off the window's thread, the demo shows where each starts and
  // ends.
  ASSERT_GE(read_percents.size(), 2u) << "the reading moves";
  EXPECT_TRUE(std::is_sorted(read_percents.begin(), read_percents.end()));
  EXPECT_EQ(read_percents.front(), 0);
  EXPECT_EQ(read_percents.back(), 100);
  ASSERT_FALSE(cut_counts.empty());
  EXPECT_TRUE(std::is_sorted(cut_counts.begin(), cut_counts.end()));
  EXPECT_EQ(cut_counts.back(), " 2");
  // Only the tiles in view are loaded, counted from the first to the last.
  const std::size_t in_view = Tile_Pieces(frm->Pic->Scale_Width(), frm->Pic->Scale_Height()).size();
  ASSERT_GE(in_view, 1u);
  load_counts.erase(std::unique(load_counts.begin(), load_counts.end()), load_counts.end());
  ASSERT_FALSE(load_counts.empty());
  EXPECT_EQ(load_counts.front(), "1");
  EXPECT_EQ(load_counts.back(), in_view == 1 ? "1" : " " + std::to_string(in_view));
  for (std::size_t i = 1; i < load_counts.size(); ++i)
    EXPECT_LT(std::stoi(load_counts[i - 1]), std::stoi(load_counts[i])) << "counted back";
}

// The command line's project read from the window's first frame, ended by the open: the
// open's read step takes that read over, its frame showing the reading, and the project taken
// in is the one the usual read takes in, with the same stamp of its file.
TEST_F(Frm_Test, CommandLineOpenTakesOverTheReadBegunAtTheFirstFrame) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  const int32_t points = Lengthen_Demo(demo);
  // The usual read of the lengthened project.
  frm.reset();
  Project_Arrays_Reset();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Points_Used, points);
  std::string usual, early, problem;
  ASSERT_TRUE(Project_File_Text(demo, "", 0, usual, problem)) << problem;
  const File_Stamp usual_stamp = Project_File_Stamp();
  frm.reset();
  Project_Arrays_Reset();
  ASSERT_EQ(St.Points_Used, 0);

  // What a killed save left beside the file goes at the open, as the usual read has it go:
  // not before, whatever the read begun early has come to.
  const std::string leftover = Save_Temp_Unique_Path(demo);
  std::ofstream(leftover, std::ios::binary) << "half";
  early_read = true;
  Recording_Ui rec;
  ASSERT_TRUE(Load("\"" + demo + "\""));
  // The read has ended when the read step begins: the frame shows where it came to, at once.
  bool early_begun = false, early_ended = false, leftover_kept = false;
  frm->Open_Gate = [&](const char* step, Job&) {
    Early_Read* early = frm->Early_Read_Begun();
    if (std::string(step) != "read" || !early) return;
    early_begun = true;
    QDeadlineTimer deadline(30000);
    while (!early->Ended() && !deadline.hasExpired()) QThread::msleep(5);
    early_ended = early->Ended();
    leftover_kept = Exists(leftover);
  };
  rec.frm = frm.get();
  Label_Paints labels(rec, *frm);
  Finish_Startup();
  rec.frm = nullptr;
  frm->Open_Gate = nullptr;
  ASSERT_TRUE(early_begun) << "no read began ahead of the open";
  EXPECT_TRUE(early_ended);
  EXPECT_TRUE(leftover_kept) << "removed before the open";
  EXPECT_EQ(frm->Early_Read_Begun(), nullptr) << "the open did not take the read over";
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Project_File, demo);
  EXPECT_EQ(St.Points_Used, points);
  EXPECT_FALSE(Exists(leftover)) << "what a killed save left stayed after the open";
  ASSERT_TRUE(Project_File_Text(demo, "", 0, early, problem)) << problem;
  EXPECT_TRUE(early == usual) << "the project taken over differs from the usual read's";
  EXPECT_TRUE(Project_File_Stamp() == usual_stamp && Project_File_Stamp().Has_Hash &&
              Project_File_Stamp().Hash == usual_stamp.Hash && Project_File_Stamp().Hashed_Bytes == usual_stamp.Hashed_Bytes)
      << "the file's stamp differs from the usual read's";
  const std::vector<int> read_percents = Read_Percents(rec.seen);
  ASSERT_FALSE(read_percents.empty()) << "the frame showed no reading";
  EXPECT_TRUE(std::is_sorted(read_percents.begin(), read_percents.end()));
  EXPECT_EQ(read_percents.back(), 100);
}

// The window comes first: the command line's project begins to be read only once the window
// has painted its first frame (a read from the program's start slowed it on two cores), and
// the open then takes that read over.
TEST_F(Frm_Test, CommandLineProjectIsReadOnlyOnceTheWindowHasPainted) {
  const std::string demo = Demo_Copy();
  early_read = true;
  ASSERT_TRUE(Load("\"" + demo + "\""));
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(frm->Early_Read_Begun(), nullptr) << "the read began before the window painted";
  // At the window's first paint nothing reads yet; by the open's read step the read runs.
  struct First_Paint : QObject {
    Frm& frm;
    int paints = 0;
    bool read_at_first = false;
    explicit First_Paint(Frm& f) : frm(f) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &frm &&
          paints++ == 0)
        read_at_first = frm.Early_Read_Begun() != nullptr;
      return false;
    }
  } first(*frm);
  qApp->installEventFilter(&first);
  bool read_at_step = false;
  frm->Open_Gate = [&](const char* step, Job&) {
    if (std::string(step) == "read") read_at_step = frm->Early_Read_Begun() != nullptr;
  };
  Finish_Startup();
  qApp->removeEventFilter(&first);
  frm->Open_Gate = nullptr;
  EXPECT_GT(first.paints, 0);
  EXPECT_FALSE(first.read_at_first) << "the read began before the window's first paint";
  EXPECT_TRUE(read_at_step) << "no read began between the first frame and the open";
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Project_File, demo);
}

// Opened from the menu, the window is drawn while the project is read: the reading's
// progress shows on the frame, from its start to its end, before the map is cut.
TEST_F(Frm_Test, MenuOpenShowsItsReadingProgress) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  const int32_t points = Lengthen_Demo(demo);
  ASSERT_TRUE(Start());
  // The menu is there to be clicked once the window is on the screen.
  QDeadlineTimer deadline(30000);
  while (!(frm->windowHandle() && frm->windowHandle()->isExposed()) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(frm->windowHandle()->isExposed());
  Recording_Ui rec;
  rec.frm = frm.get();
  rec.file = demo;
  {
    Label_Paints labels(rec, *frm);
    frm->Mnu_File_Open_Click();
  }
  rec.frm = nullptr;
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Points_Used, points);
  const std::vector<int> read_percents = Read_Percents(rec.seen);
  ASSERT_GE(read_percents.size(), 2u);
  EXPECT_EQ(read_percents.front(), 0);
  EXPECT_TRUE(std::is_sorted(read_percents.begin(), read_percents.end()));
  EXPECT_EQ(read_percents.back(), 100);
  for (const Pump_Seen& p : rec.seen) {
    EXPECT_TRUE(p.frame) << p.title << " " << p.percent;
    EXPECT_TRUE(p.exposed) << p.title << " " << p.percent;
  }
  EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());
}

// The toolbar draws its buttons as plain tool buttons with the same palette do, enabled
// and disabled, with a picture or a caption.
TEST_F(Frm_Test, ToolbarButtonsPaintAsPlainToolButtons) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  for (QToolButton* b : {frm->Cmd_Save, frm->Cmd_TrtArea, frm->Cmd_LandClass, frm->Cmd_Sel_Ima, frm->Cmd_Help}) {
    QToolButton plain(frm->Client);
    plain.setGeometry(b->geometry());
    plain.setFocusPolicy(Qt::NoFocus);
    plain.setText(b->text());
    plain.setToolButtonStyle(b->toolButtonStyle());
    plain.setIcon(b->icon());
    plain.setIconSize(b->iconSize());
    plain.setEnabled(b->isEnabled());
    const QImage want = plain.grab().toImage(), got = b->grab().toImage();
    EXPECT_EQ(got, want) << b->objectName().toStdString() << (b->isEnabled() ? " enabled" : " disabled");
  }
  EXPECT_FALSE(frm->Cmd_TrtArea->isEnabled());  // a disabled caption was among them
}

// A disabled button shows its picture greyed and faint: grey 96 + half the pixel's grey,
// two fifths of its opacity.
TEST_F(Frm_Test, DisabledToolbarPicturesAreGreyedFromTheirPicture) {
  ASSERT_TRUE(Start());
  for (QToolButton* b : frm->Toolbar()) {
    if (b->icon().isNull()) continue;
    const QImage on = b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // Pixmaps keep premultiplied pixels: a transparent pixel has no colour left.
    const QImage off =
        b->icon().pixmap(16, 16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(on.size(), QSize(16, 16));
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const QRgb c = on.pixel(x, y);
        const int g = 96 + qGray(c) / 2;
        ASSERT_EQ(off.pixel(x, y), qPremultiply(qRgba(g, g, g, qAlpha(c) * 2 / 5))) << b->objectName().toStdString();
        drawn += qAlpha(c) != 0;
      }
    EXPECT_GT(drawn, 20) << b->objectName().toStdString() << " has a picture";
  }
}

}  // namespace
}  // namespace vx
