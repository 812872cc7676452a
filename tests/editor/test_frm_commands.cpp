// The project commands, the save question, the recent list, the view controls and tiles.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <cstdio>
#include <fstream>

#include "core/numbers.h"
#include "core/project_file.h"
#include "core/settings.h"
#include "editor/imaging_calls.h"
#include "imaging/qt/tile_image.h"
#include "map/object_index.h"
#include "map/view.h"
#include "imaging/map_import.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/progress.h"
#include "platform/qt/qt_text.h"
#include "setup/frm_colourgrid.h"
#include "setup/frm_mesh.h"
#include "setup/frm_modcad.h"
#include "tests/editor/frm_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vx {
namespace {

using test::Frm_Test;
using test::Shown;

class Commands_Test : public Frm_Test {
 protected:
  void Open_Demo() {
    demo = Demo_Copy();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    ASSERT_EQ(frm->WPic.Count(), 2);
  }
  // The new-project wizard: the user fills it in and it cuts the map into tiles.
  void Register_Wizard(const std::string& project, bool ok) {
    Register_Dialog("Frm_PPro", [this, project, ok] {
      ++wizard_shown;
      wizard_new_project = St.New_Project;
      if (!ok) return;
      St.Project_File = project;
      St.Map_Bitmap = app.File("demo/Demo_Map.bmp");
      St.Map_Width = 2100;
      St.Map_Height = 1300;
      St.Tiles_Across = 2;
      St.Tiles_Down = 1;
      St.Tile_Count = 2;
      St.Grid_West_X = -93;
      St.Grid_East_X = 2213;
      St.Grid_North_Y = -102;
      St.Grid_South_Y = 1424;
      int16_t err = 1;
      Map_Bmp_Import(Main_Progress(), St.Map_Bitmap, err);
      ASSERT_EQ(err, 0);
      St.Params_Changed = 1;
    });
  }
  bool File_Has(const std::string& path, const std::string& text) {
    return test::Read_File(path).find(text) != std::string::npos;
  }
  bool Redrawn_Since_Marked() { return frm->Pic->Image().pixel(1, 1) != qRgb(1, 2, 3); }
  void Mark_Picture() {
    QImage mark(1, 1, QImage::Format_RGB32);
    mark.setPixel(0, 0, qRgb(1, 2, 3));
    frm->Pic->Stretch_Blt({1, 1, 1, 1}, mark, {0, 0, 1, 1});
  }

  std::string demo;
  int wizard_shown = 0;
  int16_t wizard_new_project = 0;
};

enum class Command { Quit, New, Open, Recent, Close };
enum class Answer { Cancel, No, Yes, Yes_Save_Fails };

TEST_F(Commands_Test, SaveQuestionOfEveryCommand) {
  const char* const changed = "changed by the test";
  for (Command cmd : {Command::Quit, Command::New, Command::Open, Command::Recent, Command::Close}) {
    for (Answer answer : {Answer::Cancel, Answer::No, Answer::Yes, Answer::Yes_Save_Fails}) {
      SCOPED_TRACE(testing::Message() << "command " << static_cast<int>(cmd) << " answer " << static_cast<int>(answer));
      Open_Demo();
      St.Objects[2].Attr.Text = changed;
      if (answer == Answer::Yes_Save_Fails) St.Objects[3].Attr.Text = "a \" quote";  // the file cannot hold it
      ui.boxes.clear();
      ui.Answer(answer == Answer::Cancel ? IDCANCEL : answer == Answer::No ? IDNO : IDYES);
      if (answer == Answer::Yes_Save_Fails) ui.Answer(IDOK);  // the save's own message
      const bool goes_on = answer == Answer::No || answer == Answer::Yes;
      int16_t cancel = 0;
      switch (cmd) {
        case Command::Quit: frm->Form_Unload(cancel); break;
        case Command::New:
          Register_Wizard("", false);
          frm->Cmd_New_Click();
          break;
        case Command::Open:
          if (goes_on) ui.Answer_File("");
          frm->Mnu_File_Open_Click();
          break;
        case Command::Recent:
          St.Recent_Projects[3].clear();
          if (goes_on) ui.Answer(IDOK);  // the entry is empty: message 33
          frm->Mnu_File_Prec_Click(3);
          break;
        case Command::Close: frm->Mnu_File_Close_Click(); break;
      }
      ASSERT_GE(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Title, "Vexmoria");
      EXPECT_EQ(ui.boxes[0].Flags, MB_YESNOCANCEL);
      EXPECT_EQ(ui.boxes[0].Prompt, "Voulez-vous enregistrer les modifications apportées à " + demo + " ?");
      EXPECT_EQ(File_Has(demo, changed), answer == Answer::Yes);
      if (goes_on) {
        EXPECT_FALSE(Exists(Demo_Tile(0))) << "the tiles are deleted";
        EXPECT_FALSE(Exists(Demo_Tile(1)));
        EXPECT_EQ(St.Tile_Count, 0);
        EXPECT_EQ(cancel, 0);
        // The closed project's arrays are emptied, their storage given back.
        EXPECT_EQ(St.Object_Count, 1);
        EXPECT_EQ(St.Points_Used, 0);
        EXPECT_LE(St.Points.Allocated(), 5);
        if (cmd != Command::Quit) {
          EXPECT_EQ(St.Project_Is_Open, 0);
          EXPECT_EQ(frm->windowTitle(), "Vexmoria V4.0 08/07/2003");
        }
      } else {
        // Cancel, and a save that failed: everything stays as it was.
        EXPECT_EQ(St.Project_Is_Open, 1);
        EXPECT_EQ(St.Map_Displayed, 1);
        EXPECT_TRUE(Exists(Demo_Tile(0)));
        EXPECT_EQ(frm->WPic.Count(), 2);
        EXPECT_EQ(St.Objects[2].Attr.Text, changed);
        EXPECT_EQ(St.Project_File, demo);
        EXPECT_EQ(frm->windowTitle().toStdString(), Caption_Project_Open(demo));
        EXPECT_EQ(wizard_shown, 0);
        EXPECT_TRUE(ui.file_dialogs.empty());
        if (cmd == Command::Quit) {
          EXPECT_NE(cancel, 0);
        }
      }
      if (answer == Answer::Yes_Save_Fails) {
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 5), "(36) ");
      }
      frm.reset();
      ui.file_dialogs.clear();
      wizard_shown = 0;
    }
  }
}

TEST_F(Commands_Test, QuitReleasesTheProjectArraysAndThePicture) {
  Open_Demo();
  St.Objects[2].Attr.Text = "changed by the test";  // so that the save question comes
  ui.Answer(IDNO);
  int16_t cancel = 0;
  frm->Form_Unload(cancel);
  EXPECT_EQ(cancel, 0);
  EXPECT_EQ(St.Lod_Areas.Allocated(), 0);
  EXPECT_EQ(St.Excl_Areas.Allocated(), 0);
  EXPECT_EQ(St.Alt_Points.Allocated(), 0);
  // The project was closed first: its arrays emptied, their storage given back.
  EXPECT_EQ(St.Lod_Area_Count, 0);
  EXPECT_EQ(St.Object_Count, 1);
  EXPECT_LE(St.Objects.Allocated(), 10);
  EXPECT_LE(St.Points.Allocated(), 5);
  EXPECT_EQ(frm->Pic->Image().pixel(100, 100), qRgb(255, 255, 255));
}

// The save question comes only when the user changed something since the project was read
// or saved: not after an open and nothing more, nor right after a save; a change undone by
// hand is no change either.
TEST_F(Commands_Test, OnlyARealChangeAsksToSave) {
  struct Step {
    const char* name;
    std::function<void()> between;  // what the user does between the open and the close
    bool asked;
  };
  const std::string changed = "changed by the test";
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"a change", [&] { St.Objects[2].Attr.Text = changed; }, true},
      {"a change, then a save", [&] {
         St.Objects[2].Attr.Text = changed;
         frm->Mnu_File_Enreg_Click();
       }, false},
      {"a save, then a change", [&] {
         frm->Mnu_File_Enreg_Click();
         St.Objects[2].Attr.Text = changed + " again";
       }, true},
      {"a change undone", [&] {
         const std::string was = St.Objects[2].Attr.Text;
         St.Objects[2].Attr.Text = changed;
         St.Objects[2].Attr.Text = was;
       }, false},
      {"a moved vertex", [&] { St.Points[St.Objects[2].First_Point].X += 1; }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Open_Demo();
    step.between();
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    if (step.asked) ui.Answer(IDNO);
    frm->Mnu_File_Close_Click();
    EXPECT_EQ(ui.boxes.size(), step.asked ? 1u : 0u);
    if (!ui.boxes.empty()) {
      EXPECT_EQ(ui.boxes[0].Prompt, "Voulez-vous enregistrer les modifications apportées à " + demo + " ?");
    }
    EXPECT_EQ(St.Project_Is_Open, 0);
    ui.boxes.clear();
    frm.reset();
  }
}

TEST_F(Commands_Test, QuitWithNoProjectAsksNothing) {
  ASSERT_TRUE(Start());
  int16_t cancel = 0;
  frm->Form_Unload(cancel);
  EXPECT_EQ(cancel, 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Commands_Test, NewProjectThroughTheWizard) {
  Demo_Copy();
  ASSERT_TRUE(Start());
  const std::string project = app.File("demo/New.LWM");
  Register_Wizard(project, true);
  frm->Cmd_New_Click();
  EXPECT_EQ(wizard_shown, 1);
  EXPECT_EQ(wizard_new_project, 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.New_Project, 0);
  EXPECT_EQ(St.Map_Displayed, 1);
  EXPECT_EQ(St.Mode_Lod_Areas, 1);
  EXPECT_EQ(St.Recent_Projects[0], project);
  EXPECT_EQ(frm->windowTitle().toStdString(), Caption_Project_Open(project));
  EXPECT_FALSE(frm->WPic.Get(1, 0).Img.isNull());
  EXPECT_FALSE(Exists(project)) << "the file is written by the first save";
  EXPECT_TRUE(frm->Cmd_Save->isEnabled());

  // A second New naming an existing file creates nothing.
  app.Write("demo/Exists.LWM", "x");
  Register_Wizard(app.File("demo/Exists.LWM"), true);
  ui.Answer(IDNO);  // the save question for New.LWM
  ui.Answer(IDOK);  // message 32
  frm->Cmd_New_Click();
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 5), "(32) ");
  EXPECT_EQ(St.Project_Is_Open, 0);
  EXPECT_EQ(test::Read_File(app.File("demo/Exists.LWM")), "x");
}

TEST_F(Commands_Test, NewCancelledInTheWizardLeavesNoProject) {
  ASSERT_TRUE(Start());
  Register_Wizard("", false);
  frm->Cmd_New_Click();
  EXPECT_EQ(wizard_shown, 1);
  EXPECT_EQ(St.Project_Is_Open, 0);
  EXPECT_EQ(St.New_Project, 1);
  EXPECT_FALSE(frm->Cmd_Save->isEnabled());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Commands_Test, OpenRefusesAnInvalidNameAndAsksAgain) {
  const std::string demo_path = Demo_Copy();
  ASSERT_TRUE(Start());
  St.Language = "US";
  ui.Answer_File(app.File("demo/bad name.LWMX"));
  ui.Answer(IDOK);  // message 1
  ui.Answer_File(demo_path);
  frm->Mnu_File_Open_Click();
  ASSERT_EQ(ui.file_dialogs.size(), 2u);
  EXPECT_EQ(ui.file_dialogs[0].Title, "Loading a file");
  EXPECT_EQ(ui.file_dialogs[0].Filter, "Vexmoria (*.LWM)|*.LWM");
  EXPECT_EQ(ui.file_dialogs[0].Action, Dialog_Open);
  // The box starts empty, in the last project's folder (no file path given as a folder).
  EXPECT_EQ(ui.file_dialogs[0].File_Name, "");
  EXPECT_TRUE(std::filesystem::is_directory(ui.file_dialogs[0].Init_Dir) || ui.file_dialogs[0].Init_Dir.empty())
      << ui.file_dialogs[0].Init_Dir;
  // Still no project after the refusal: a folder of the user's, never the program folder.
  EXPECT_TRUE(std::filesystem::is_directory(ui.file_dialogs[1].Init_Dir)) << ui.file_dialogs[1].Init_Dir;
  EXPECT_NE(ui.file_dialogs[1].Init_Dir, app.Path());
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(501) ");
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Project_File, demo_path);
  EXPECT_EQ(ui.pointer, Pointer_Default);
}

TEST_F(Commands_Test, OpenOfAnUnreadableProjectShowsTheReadersMessageOnly) {
  Demo_Copy();
  app.Write("demo/Broken.LWM", "not a project\r\n");
  ASSERT_TRUE(Start());
  ui.Answer_File(app.File("demo/Broken.LWM"));
  ui.Answer(IDOK);
  frm->Mnu_File_Open_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(30) ");
  EXPECT_EQ(St.Project_Is_Open, 0);
  EXPECT_EQ(St.Map_Displayed, 0);
  EXPECT_FALSE(frm->Cmd_Save->isEnabled());
  EXPECT_EQ(frm->windowTitle(), "Vexmoria V4.0 08/07/2003");
  EXPECT_TRUE(St.Recent_Projects[0].empty());
}

TEST_F(Commands_Test, AMapThatCannotBeImportedLeavesNoHalfOpenProject) {
  const std::string demo_path = Demo_Copy();
  ASSERT_TRUE(Start());
  struct Case {
    const char* map_content;  // nullptr: no map file
    const char* message;
  } cases[] = {{nullptr, "(38) "}, {"BM too short to be a bitmap", "(34) "}};
  for (const Case& c : cases) {
    std::filesystem::remove(app.File("demo/Demo_Map.bmp"));
    if (c.map_content) app.Write("demo/Demo_Map.bmp", c.map_content);
    ui.boxes.clear();
    ui.Answer_File(demo_path);
    if (!c.map_content) ui.Answer(IDNO);  // a missing map is offered to be looked for first
    ui.Answer(IDOK);
    frm->Mnu_File_Open_Click();
    ASSERT_EQ(ui.boxes.size(), c.map_content ? 1u : 2u);
    if (!c.map_content) {
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(44) ");
    }
    EXPECT_EQ(ui.boxes.back().Prompt.substr(0, 5), c.message);
    EXPECT_NE(ui.boxes.back().Prompt.find("Demo_Map.bmp"), std::string::npos);
    EXPECT_EQ(St.Project_Is_Open, 0);
    EXPECT_EQ(St.Map_Displayed, 0);
    EXPECT_EQ(St.Object_Count, 1) << "the project's data are dropped";
    EXPECT_EQ(St.Tile_Count, 0);
    EXPECT_FALSE(frm->Cmd_Save->isEnabled());
    EXPECT_TRUE(St.Recent_Projects[0].empty());
    EXPECT_EQ(frm->windowTitle(), "Vexmoria V4.0 08/07/2003");
  }
}

TEST_F(Commands_Test, RecentEntries) {
  const std::string demo_path = Demo_Copy();
  Settings("[Vexmoria]\r\nFl1Fois=1\r\nDerApt1=" + app.File("demo/Gone.LWM") + "\r\nDerApt2=" + demo_path + "\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Shown(frm->Mnu_File_Prec[1]->text()).toStdString(), demo_path);

  // A gone file: message 33 and it leaves the list, the menu and the settings file.
  ui.Answer(IDOK);
  frm->Mnu_File_Prec_Click(0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(33) ");
  EXPECT_EQ(St.Recent_Projects[0], demo_path);
  EXPECT_EQ(Shown(frm->Mnu_File_Prec[0]->text()).toStdString(), demo_path);
  EXPECT_EQ(Setting_Read("DerApt1", ""), demo_path);
  // An empty entry: only the message.
  ui.Answer(IDOK);
  frm->Mnu_File_Prec_Click(2);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(St.Recent_Projects[0], demo_path);
  // An existing one opens.
  frm->Mnu_File_Prec_Click(0);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Project_File, demo_path);
  EXPECT_EQ(frm->WPic.Count(), 2);
}

TEST_F(Commands_Test, SaveAsWritesACopyAndHeadsTheRecentList) {
  Open_Demo();
  const std::string copy = app.File("demo/Copy.LWM");
  St.Language = "US";
  ui.Answer_File(copy);
  frm->Mnu_File_Enreg_Sous_Click();
  ASSERT_EQ(ui.file_dialogs.size(), 1u);
  EXPECT_EQ(ui.file_dialogs[0].Action, Dialog_Save_As);
  EXPECT_EQ(ui.file_dialogs[0].Title, "Project : Save as ...");
  EXPECT_EQ(ui.file_dialogs[0].Init_Dir, app.File("demo"));
  EXPECT_EQ(ui.file_dialogs[0].File_Name, "Demo.LWM");
  EXPECT_TRUE(Exists(copy));
  EXPECT_TRUE(File_Has(copy, " issu de " + demo));
  EXPECT_EQ(St.Project_File, demo);
  EXPECT_EQ(frm->windowTitle().toStdString(), Caption_Project_Open(demo));
  EXPECT_EQ(St.Recent_Projects[0], copy);
  EXPECT_EQ(St.Recent_Projects[1], demo);

  // A Save As that fails says so and adds nothing to the list.
  const std::string nowhere = app.File("no such folder/Other.LWM");
  ui.Answer_File(nowhere);
  ui.Answer(IDOK);
  frm->Mnu_File_Enreg_Sous_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(535) ");
  EXPECT_EQ(St.Recent_Projects[0], copy);
  EXPECT_FALSE(Exists(nowhere));
  // Cancelled: nothing.
  ui.Answer_File("");
  frm->Mnu_File_Enreg_Sous_Click();
  EXPECT_EQ(ui.boxes.size(), 1u);
}

// A name the project file cannot take is refused with its reason, and the dialog comes back
// with it as typed; corrected there, it is taken.
TEST_F(Commands_Test, SaveAsRefusesANameWithItsReasonAndKeepsIt) {
  Open_Demo();
  ui.Answer_File(app.File("demo/Forêt à côté.LWM"));
  ui.Answer(IDOK);
  ui.Answer_File(app.File("demo/Foret.LWM"));
  frm->Mnu_File_Enreg_Sous_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(17) ");
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nCaractères refusés : ê (U+00EA)  à (U+00E0)  ô (U+00F4)  é (U+00E9)"), std::string::npos) << ui.boxes[0].Prompt;
  ASSERT_EQ(ui.file_dialogs.size(), 2u);
  EXPECT_EQ(ui.file_dialogs[1].Init_Dir, app.File("demo"));
  EXPECT_EQ(ui.file_dialogs[1].File_Name, "Forêt à côté.LWM");
  EXPECT_TRUE(Exists(app.File("demo/Foret.LWM")));
  EXPECT_EQ(St.Recent_Projects[0], app.File("demo/Foret.LWM"));
}

TEST_F(Commands_Test, SaveAsOverAnotherFileAsksFirst) {
  Open_Demo();
  const std::string other = app.File("demo/Alpes.LWM");
  app.Write("demo/Alpes.LWM", "another project");
  struct Case {
    const char* language;
    const char* question;
  };
  for (const Case& c : {Case{"US", "The file already exists, do you want to replace it ?"},
                        Case{"FR", "Le fichier existe déjà, voulez-vous le remplacer ? "}}) {
    SCOPED_TRACE(c.language);
    St.Language = c.language;
    ui.boxes.clear();
    ui.file_dialogs.clear();
    // No: the dialog again; then cancelled: the other project is kept.
    ui.Answer_File(other);
    ui.Answer(IDNO);
    ui.Answer_File("");
    frm->Mnu_File_Enreg_Sous_Click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt, c.question);
    EXPECT_EQ(ui.boxes[0].Flags, MB_YESNO + MB_ICONQUESTION);
    EXPECT_EQ(ui.boxes[0].Title, "Vexmoria");
    EXPECT_EQ(ui.file_dialogs.size(), 2u);
    EXPECT_EQ(test::Read_File(other), "another project");
    EXPECT_NE(St.Recent_Projects[0], other);
  }
  // Yes: replaced.
  ui.boxes.clear();
  ui.Answer_File(other);
  ui.Answer(IDYES);
  frm->Mnu_File_Enreg_Sous_Click();
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(File_Has(other, " issu de " + demo));
  EXPECT_EQ(St.Recent_Projects[0], other);
  // The open project itself: message 14 only, as before.
  ui.boxes.clear();
  ui.Answer_File(demo);
  ui.Answer(IDOK);
  frm->Mnu_File_Enreg_Sous_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(14) ");
}

TEST_F(Commands_Test, SaveWritesTheOpenProject) {
  Open_Demo();
  St.Objects[2].Attr.Text = "saved by the button";
  frm->Cmd_Save_Click();
  EXPECT_TRUE(File_Has(demo, "saved by the button"));
  EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());
}

// The frames of the save and of the generation are named in the chosen language.
TEST_F(Commands_Test, TheFramesOfTheJobsSpeakTheChosenLanguage) {
  Open_Demo();
  const struct {
    const char *language, *save, *generation;
  } cases[] = {{"FR", "Enregistrement", "Génération"}, {"US", "Save", "Generation"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    St.Language = c.language;
    frm->Apply_Language_Captions();
    frm->LTex2500->clear();
    frm->Cmd_Save_Click();
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    EXPECT_EQ(frm->LTex2500->text().toStdString(), c.save);
    EXPECT_EQ(frm->Fram_Compile->title().toStdString(), c.generation);
  }
}

// Another program saved the project meanwhile: the save question's Yes asks before
// replacing its file; No there keeps the project open, as a failed save does.
TEST_F(Commands_Test, SavingOverAnotherProgramsSaveAsksFirst) {
  Open_Demo();
  const std::string theirs = test::Read_File(demo) + "0300  saved by another program\r\n";
  {
    const std::string tmp = demo + ".other";
    std::ofstream(tmp, std::ios::binary) << theirs;
    ASSERT_EQ(std::rename(tmp.c_str(), demo.c_str()), 0);
  }
  St.Objects[2].Attr.Text = "changed here";
  ui.boxes.clear();
  ui.Answer(IDYES);  // save before closing
  ui.Answer(IDNO);   // but do not replace the other program's file
  frm->Mnu_File_Close_Click();
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 5), "(275)");
  EXPECT_NE(ui.boxes[1].Prompt.find(demo), std::string::npos);
  EXPECT_EQ(test::Read_File(demo), theirs);
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_TRUE(Exists(Demo_Tile(0)));
  EXPECT_EQ(St.Objects[2].Attr.Text, "changed here");
  // The save button asks too; Yes replaces the file, and the next save asks nothing.
  ui.Answer(IDYES);
  frm->Cmd_Save_Click();
  ASSERT_EQ(ui.boxes.size(), 3u);
  EXPECT_EQ(ui.boxes[2].Prompt.substr(0, 5), "(275)");
  EXPECT_TRUE(File_Has(demo, "changed here"));
  frm->Cmd_Save_Click();
  EXPECT_EQ(ui.boxes.size(), 3u);
}

TEST_F(Commands_Test, CloseWithNoProjectStillClearsTheWindow) {
  ASSERT_TRUE(Start());
  frm->LLat->setText("N45:00:00");
  frm->L_NumCell_Area->setText("cell");
  frm->setWindowTitle("something else");
  frm->Mnu_File_Close_Click();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(frm->LLat->text(), "");
  EXPECT_EQ(frm->L_NumCell_Area->text(), "");
  EXPECT_EQ(frm->windowTitle(), "Vexmoria V4.0 08/07/2003");
  EXPECT_EQ(frm->Pic->Mouse_Pointer(), Pointer_Cross);
}

TEST_F(Commands_Test, InitializeEmptiesTheProjectAndKeepsTheMap) {
  Open_Demo();
  St.Zoom = 2;
  ui.Answer(IDNO);
  frm->Mnu_Reinit_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt, "Voulez-vous réellement initialiser " + demo + " ?");
  EXPECT_EQ(ui.boxes[0].Flags, MB_YESNO);
  EXPECT_EQ(St.Object_Count, 5);

  St.Mode_Lod_Areas = 0;
  St.Mode_Objects = 1;
  ui.Answer(IDYES);
  frm->Mnu_Reinit_Click();
  EXPECT_EQ(St.Object_Count, 1);
  EXPECT_EQ(St.Lod_Area_Count, 0);
  EXPECT_EQ(St.Excl_Area_Count, 0);
  EXPECT_EQ(St.Mode_Objects, 0);
  EXPECT_EQ(St.Mode_Lod_Areas, 1);
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Width, 2100);
  EXPECT_EQ(St.Cal_SE_X, 2000);
  EXPECT_EQ(frm->WPic.Count(), 2);
  EXPECT_TRUE(Exists(Demo_Tile(1)));
  EXPECT_EQ(St.Zoom, 2) << "the view is kept";

  // Nothing happens with no project open.
  St.Project_Is_Open = 0;
  frm->Mnu_Reinit_Click();
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(Commands_Test, DisplayTogglesFlipAndRedraw) {
  Open_Demo();
  struct Case {
    void (Frm::*handler)();
    int16_t* flag;
  } cases[] = {{&Frm::Cmd_AffBmp_Click, &St.Show_Map_Bmp},
               {&Frm::Cmd_AffTexture_Click, &St.Show_Textures},
               {&Frm::Cmd_Grid_Click, &St.Show_Grid}};
  for (const Case& c : cases) {
    const int16_t before = *c.flag;
    for (int i = 1; i <= 2; ++i) {
      Mark_Picture();
      (frm.get()->*c.handler)();
      EXPECT_EQ(*c.flag, i == 1 ? 1 - before : before);
      EXPECT_TRUE(Redrawn_Since_Marked());
    }
  }
  // Without the map bitmap the backdrop stays clear.
  frm->Cmd_AffBmp_Click();
  EXPECT_EQ(St.Show_Map_Bmp, 0);
  EXPECT_EQ(frm->Pic->Image().pixel(300, 300), qRgb(255, 255, 255));
}

TEST_F(Commands_Test, ZoomButtonsKeepTheCentreAndStopAtTheirLimits) {
  Open_Demo();
  double cx0 = 0, cy0 = 0;
  Screen_To_Img(St.View_Centre_X, St.View_Centre_Y, cx0, cy0);
  frm->Cmd_ZPlus_Click();
  EXPECT_DOUBLE_EQ(St.Zoom, 1.15);
  double cx = 0, cy = 0;
  Screen_To_Img(St.View_Centre_X, St.View_Centre_Y, cx, cy);
  EXPECT_NEAR(cx, cx0, 1e-9);
  EXPECT_NEAR(cy, cy0, 1e-9);

  St.Zoom = 20;
  Mark_Picture();
  frm->Cmd_ZPlus_Click();
  EXPECT_DOUBLE_EQ(St.Zoom, 23);
  EXPECT_TRUE(Redrawn_Since_Marked());
  Mark_Picture();
  frm->Cmd_ZPlus_Click();
  EXPECT_DOUBLE_EQ(St.Zoom, 23);
  EXPECT_FALSE(Redrawn_Since_Marked()) << "a refused step does not redraw";

  St.Zoom = Zoom_Min * 1.1;
  Mark_Picture();
  frm->Cmd_ZMoins_Click();
  EXPECT_DOUBLE_EQ(St.Zoom, Zoom_Min * 1.1);
  EXPECT_FALSE(Redrawn_Since_Marked());
  St.Zoom = 1.004;
  frm->Cmd_ZMoins_Click();
  EXPECT_DOUBLE_EQ(St.Zoom, 1 / 1.15);
}

// After every zoom step the bars stand where the view is and travel only as far as the map:
// at either end of a bar the view still holds as much of the map as it can.
TEST_F(Commands_Test, ScrollBarsFollowTheMapAndTheZoom) {
  Open_Demo();
  const double pw = frm->Pic->Scale_Width(), ph = frm->Pic->Scale_Height();
  for (int step = 0; step < 40; ++step) {
    if (step < 8)
      frm->Cmd_ZPlus_Click();
    else
      frm->Cmd_ZMoins_Click();
    const double z = St.Zoom;
    ASSERT_EQ(frm->HScroll->value(), Scroll_Bar_Value(St.Scroll_X, St.Scroll_Span_X, frm->HScroll->maximum())) << z;
    ASSERT_EQ(frm->VScroll->value(), Scroll_Bar_Value(St.Scroll_Y, St.Scroll_Span_Y, frm->VScroll->maximum())) << z;
    for (int end : {0, 1}) {
      frm->HScroll->setValue(end == 0 ? 1 : frm->HScroll->maximum() - 1);
      frm->VScroll->setValue(end == 0 ? 1 : frm->VScroll->maximum() - 1);
      frm->HScroll->setValue(end == 0 ? 0 : frm->HScroll->maximum());
      frm->VScroll->setValue(end == 0 ? 0 : frm->VScroll->maximum());
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      Img_To_Screen(0, 0, x0, y0);
      Img_To_Screen(St.Map_Width, St.Map_Height, x1, y1);
      EXPECT_NEAR(std::min(x1, pw) - std::max(x0, 0.0), std::min(pw, St.Map_Width * z), 1e-6 * pw) << z << " " << end;
      EXPECT_NEAR(std::min(y1, ph) - std::max(y0, 0.0), std::min(ph, St.Map_Height * z), 1e-6 * ph) << z << " " << end;
    }
  }
}

TEST_F(Commands_Test, ScrollBarsMoveTheViewOnlyWhenTheUserMovesThem) {
  Open_Demo();
  const double sx = St.Scroll_X;
  St.Scroll_By_Code = 1;
  frm->HScroll->setValue(16000);
  EXPECT_EQ(St.Scroll_X, sx);
  St.Scroll_By_Code = 0;
  Mark_Picture();
  frm->HScroll->setValue(16001);
  frm->HScroll->setValue(16000);
  EXPECT_DOUBLE_EQ(St.Scroll_X, 0) << "the middle of the bar shows the map's centre";
  EXPECT_TRUE(Redrawn_Since_Marked());
  frm->VScroll->setValue(5);
  frm->VScroll->setValue(0);
  EXPECT_DOUBLE_EQ(St.Scroll_Y, St.Scroll_Span_Y / 2);
  // The layout's own bar set-up leaves the offsets alone.
  const double sy = St.Scroll_Y;
  frm->Scroll_Bars_Init();
  EXPECT_EQ(St.Scroll_Y, sy);
  EXPECT_EQ(frm->VScroll->value(), 0);
}

// The open makes the objects' index while its progress is shown: the first redraw, after the
// progress has gone, finds it made.
TEST_F(Commands_Test, OpenMakesTheObjectIndexWhileItsProgressShows) {
  demo = Demo_Copy();
  ASSERT_TRUE(Start());
  struct Index_At_Hide final : Progress_Owner {
    void Set_Frame_Visible(bool v) override {
      if (!v) index_bytes.push_back(Object_Index_Bytes());
    }
    void Set_Title(const std::string&) override {}
    void Set_Percent(const std::string&) override {}
    void Set_Count(const std::string&) override {}
    void Repaint() override {}
    std::vector<std::size_t> index_bytes;
  } watch;
  Progress_Owner* before = Set_Main_Progress(&watch);
  frm->Project_Open(demo);
  Set_Main_Progress(before);
  ASSERT_EQ(St.Project_Is_Open, 1);
  ASSERT_GE(St.Object_Count, 3);
  ASSERT_FALSE(watch.index_bytes.empty());
  EXPECT_GT(watch.index_bytes.back(), 0u) << "the index was not there when the last progress frame went";
}

TEST_F(Commands_Test, TileLoadingShowsItsProgress) {
  ASSERT_TRUE(Start());
  St.Tiles_Across = 3;
  St.Tiles_Down = 2;
  St.Tile_Count = 6;
  St.Tile_Size = 2000;
  St.Map_Width = 6000;
  St.Map_Height = 4000;
  St.Language = "US";
  auto load = [&](double zoom) {
    test::Recording_Progress rec;
    Progress_Owner* before = Set_Main_Progress(&rec);
    test::Tile_View_At(zoom, 0, 0);
    frm->Map_Tiles_Load();
    Set_Main_Progress(before);
    return rec.log;
  };
  // The whole map in view: each of its tiles is counted as it is read.
  std::vector<std::string> want = {"title: Image Map loading", "percent:0%", "count:1", "show", "repaint"};
  for (int i = 1; i <= 5; ++i) {
    want.push_back("count: " + std::to_string(i + 1));
    want.push_back("percent:" + std::to_string(i * 20) + "%");
    want.push_back("repaint");
  }
  want.push_back("hide");
  EXPECT_EQ(load(1.0 / 100), want);
  // No tile file exists: none could be read, and the redraw would draw none.
  ASSERT_EQ(frm->WPic.Count(), 6);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(frm->WPic.Identity(k, 0), -1) << k;
  EXPECT_EQ(frm->WPic.Bytes(), 0u);
  // Only the first tile in view.
  ASSERT_LT(frm->Pic->Scale_Width(), 2000);
  ASSERT_LT(frm->Pic->Scale_Height(), 2000);
  EXPECT_EQ(load(1), (std::vector<std::string>{"title: Image Map loading", "percent:0%", "count:1", "show", "repaint",
                                               "hide"}));
}

TEST_F(Commands_Test, AMissingTileShowsBlankAndIsSaidOnce) {
  Open_Demo();
  std::filesystem::remove(Demo_Tile(1));
  frm->Map_Tiles_Load();
  EXPECT_FALSE(frm->WPic.Get(0, 0).Img.isNull());
  EXPECT_TRUE(frm->WPic.Get(1, 0).Img.isNull());
  // Put the second tile's first column at the view's left edge.
  St.Scroll_X = St.Map_Width / 2.0 - St.View_Centre_X - 2000;
  ui.Answer(IDOK);
  frm->Map_Redraw();
  EXPECT_EQ(frm->Pic->Image().pixel(10, 10), qRgb(255, 255, 255));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(38) ");
  EXPECT_NE(ui.boxes[0].Prompt.find(Demo_Tile(1)), std::string::npos) << ui.boxes[0].Prompt;
  St.Scroll_X -= 10;
  frm->Map_Redraw();
  EXPECT_EQ(ui.boxes.size(), 1u) << "said once";
}

// A tile found sound when its view was first drawn, whose file is then damaged or goes
// before a view draws it: drawn blank, said once, and the tiles around it still drawn.
TEST_F(Commands_Test, ATileThatBecameUnreadableShowsBlankAndIsSaidOnce) {
  Open_Demo();
  test::Tiles_Only();
  const QRgb back = Win_Color(frm->Pic->Back_Color()).rgb();
  const QImage map = Bmp_Image_Load(std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp");
  ASSERT_LT(frm->Pic->Scale_Width(), 2000);
  enum Damage { Cut_Short, Zeroed, Removed };
  for (Damage damage : {Cut_Short, Zeroed, Removed}) {
    for (int32_t level : {0, 3}) {
      // Tile 0 alone in view: its part left of map column 1000 at the picture's right.
      const double zoom = level == 0 ? 1 : 0.125;
      test::Tile_View_At(zoom, level == 0 ? 0 : 1000 - frm->Pic->Scale_Width() / zoom, 0);
      frm->Map_Tiles_Load();
      frm->Map_Redraw();
      const std::size_t boxes = ui.boxes.size();
      // The tiles are looked at (the redraw's first step), not read yet.
      ASSERT_NE(frm->WPic.Identity(1, level), -1);
      ASSERT_FALSE(frm->WPic.Held(1, level));
      const std::string file = level == 0 ? Demo_Tile(1) : Map_Tile_Copies_File(Tile_Suffix_Of(1, 0));
      const std::string keep = test::Read_File(file);
      if (damage == Cut_Short) std::filesystem::resize_file(file, keep.size() / 2);
      if (damage == Zeroed) std::ofstream(file, std::ios::binary) << std::string(keep.size(), '\0');
      if (damage == Removed) std::filesystem::remove(file);
      test::Tile_View_At(zoom, 1990, 0);  // the last columns of tile 0, then tile 1
      if (level == 0) ui.Answer(IDOK);
      frm->Map_Redraw();
      const QImage& pic = frm->Pic->Image();
      if (level == 0) {
        // Tile 1 is blank (the picture's back colour, as beside the map); tile 0 is drawn.
        ASSERT_EQ(ui.boxes.size(), boxes + 1) << damage;
        EXPECT_EQ(ui.boxes.back().Prompt.substr(0, 5), "(38) ");
        EXPECT_NE(ui.boxes.back().Prompt.find(file), std::string::npos);
        int drawn = 0;
        for (int x = 10; x < 100; ++x) drawn += pic.pixel(x, 5) != back;
        EXPECT_EQ(drawn, 0) << damage;
        EXPECT_EQ(pic.pixel(2, 5), map.pixel(1992, 5));
        test::Tile_View_At(1, 1995, 0);
        frm->Map_Redraw();
        EXPECT_EQ(ui.boxes.size(), boxes + 1) << "said once";
      } else {
        // A damaged copy: the view is drawn from the tile itself, silently.
        EXPECT_EQ(ui.boxes.size(), boxes) << damage;
        EXPECT_EQ(frm->WPic.Get(1, level).Level, 0);
        int drawn = 0;
        for (int x = 2; x < 12; ++x) drawn += pic.pixel(x, 5) != back;
        EXPECT_GT(drawn, 0) << damage;
      }
      std::ofstream(file, std::ios::binary) << keep;
    }
  }
}

TEST_F(Commands_Test, AtZoomOneEveryPixelIsTheMapsOwn) {
  Open_Demo();  // 2100 x 1300: a full tile and one 100 pixels wide
  test::Tiles_Only();
  const QImage map = Bmp_Image_Load(std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp");
  ASSERT_EQ(map.size(), QSize(2100, 1300));
  const QRgb back = Win_Color(frm->Pic->Back_Color()).rgb();
  for (double left : {0.0, 1500.0, 1987.0, -13.0})
    for (double top : {0.0, 555.0}) {
      test::Tile_View_At(1, left, top);
      frm->Map_Redraw();
      const QImage& pic = frm->Pic->Image();
      int wrong = 0;
      for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
          const int mx = static_cast<int>(left) + x, my = static_cast<int>(top) + y;
          const bool on_map = mx >= 0 && my >= 0 && mx < St.Map_Width && my < St.Map_Height;
          const QRgb want = on_map ? map.pixel(mx, my) : back;
          wrong += pic.pixel(x, y) != want;
        }
      EXPECT_EQ(wrong, 0) << "view from " << left << ", " << top;
    }
}

TEST_F(Commands_Test, ReducedZoomsAreDrawnFromTheTilesReducedCopies) {
  Open_Demo();
  test::Tiles_Only();
  ASSERT_EQ(frm->WPic.Count(), 2);
  // Each copy is held as large as the part of the map it carries: 2000 and 100 by 1300.
  const QSize quarter[] = {QSize(500, 325), QSize(25, 325)};
  for (int32_t k = 0; k < 2; ++k) {
    const Tile_Pictures::Picture p = frm->WPic.Get(k, 2);
    EXPECT_EQ(p.Level, 2);
    EXPECT_EQ(p.Img.size(), quarter[k]);
    EXPECT_EQ(p.Img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(frm->WPic.Get(k, 30).Level, 8) << "8 copies";
  }
  // Copy 2 (a quarter each way) of both tiles becomes one colour that the map lacks.
  const QRgb mark = qRgb(1, 2, 3);
  auto mark_copy_2 = [&](int32_t k) {
    QImage img(quarter[k], QImage::Format_RGB32);
    img.fill(mark);
    frm->WPic.Put(k, 2, img);
  };
  mark_copy_2(0);
  mark_copy_2(1);
  auto marked = [&] {
    frm->Map_Redraw();
    const QImage& pic = frm->Pic->Image();
    int n = 0;
    for (int y = 0; y < 325; ++y)  // the map is 525 x 325 at zoom 1/4
      for (int x = 0; x < 525; ++x) n += pic.pixel(x, y) == mark;
    return n;
  };
  test::Tile_View_At(0.25, 0, 0);
  EXPECT_EQ(marked(), 525 * 325);
  test::Tile_View_At(0.25 * 1.15, 0, 0);  // copy 1 serves from 1/4 up to 1/2
  EXPECT_EQ(marked(), 0);
  // The zoom of copy 3, which both tiles lack from here: drawn from copy 2.
  const std::uintmax_t two = (1078 + 1000 * 1000) + (1078 + 500 * 500);
  for (int32_t k = 0; k < 2; ++k) std::filesystem::resize_file(Map_Tile_Copies_File(Tile_Suffix_Of(k, 0)), two);
  frm->Map_Tiles_Load();
  mark_copy_2(0);
  mark_copy_2(1);
  test::Tile_View_At(0.125, 0, 0);
  EXPECT_EQ(marked(), 262 * 162);  // 250 + 12.5 rounded to even, 162.5 likewise
  // A tile without copies is drawn from the tile itself.
  std::filesystem::remove(Map_Tile_Copies_File(Tile_Suffix_Of(0, 0)));
  frm->Map_Tiles_Load();
  EXPECT_EQ(frm->WPic.Get(0, 2).Level, 0);
  mark_copy_2(1);
  test::Tile_View_At(0.25, 0, 0);
  EXPECT_EQ(marked(), 25 * 325);  // only the second tile, 100 map pixels wide
}

// Tiles held only as large as the map part they carry draw every view as the whole tiles do.
TEST_F(Commands_Test, TilesHeldAsTheirMapPartDrawAsWholeTiles) {
  Open_Demo();  // 2100 x 1300 in two 2000 x 2000 tiles
  test::Tiles_Only();
  ASSERT_EQ(frm->WPic.Count(), 2);
  EXPECT_EQ(frm->WPic.Get(0, 0).Img.size(), QSize(2000, 1300));
  EXPECT_EQ(frm->WPic.Get(1, 0).Img.size(), QSize(100, 1300));
  struct View {
    double zoom, left, top;
  };
  const View views[] = {{1, 1900, 1100}, {0.9, 1950, 1250}, {0.5, 0, 0},     {0.35, 1200, 700},
                        {0.25, -40, -30}, {0.2, 0, 0},       {0.1, 0, 0},     {1.0 / 16, 0, 0},
                        {1.0 / 32, 0, 0}, {1.0 / 200, 0, 0}, {3, 2050, 1270}, {0.13, 1700, 900}};
  auto draw_all = [&] {
    std::vector<QImage> out;
    for (const View& v : views) {
      test::Tile_View_At(v.zoom, v.left, v.top);
      frm->Map_Redraw();
      out.push_back(frm->Pic->Image().copy());
    }
    return out;
  };
  const std::vector<QImage> held = draw_all();
  for (int32_t k = 0; k < 2; ++k) {
    const QImage tile = Bmp_Image_Load(Tile_File(k));
    ASSERT_EQ(tile.size(), QSize(2000, 2000));
    frm->WPic.Put(k, 0, tile);
    const std::vector<QImage> copies = Bmp_Images_Load(Map_Tile_Copies_File(Tile_Suffix_Of(k, 0)));
    ASSERT_EQ(copies.size(), 8u);
    for (int32_t level = 1; level <= 8; ++level) frm->WPic.Put(k, level, copies[static_cast<std::size_t>(level - 1)]);
  }
  const std::vector<QImage> whole = draw_all();
  for (std::size_t i = 0; i < std::size(views); ++i)
    EXPECT_TRUE(held[i] == whole[i]) << "zoom " << views[i].zoom << " from " << views[i].left << ", " << views[i].top;
}

TEST_F(Commands_Test, MissingOrDamagedCopiesAreLeftOut) {
  Open_Demo();
  // Tile 0's copies end inside copy 3; tile 1 has none.
  const std::string file = Map_Tile_Copies_File(Tile_Suffix_Of(0, 0));
  const std::uintmax_t two = (1078 + 1000 * 1000) + (1078 + 500 * 500);
  std::filesystem::resize_file(file, two + 1078 + 100);
  std::filesystem::remove(Map_Tile_Copies_File(Tile_Suffix_Of(1, 0)));
  frm->Map_Tiles_Load();
  ASSERT_EQ(frm->WPic.Count(), 2);
  EXPECT_EQ(frm->WPic.Get(0, 8).Level, 2);
  EXPECT_EQ(frm->WPic.Get(1, 8).Level, 0);
  EXPECT_FALSE(frm->WPic.Get(1, 0).Img.isNull());
  // The whole map still shows at zoom 1/8 (copy 3), and nothing is said.
  test::Tiles_Only();
  test::Tile_View_At(0.125, 0, 0);
  frm->Map_Redraw();
  const QRgb back = Win_Color(frm->Pic->Back_Color()).rgb();
  EXPECT_NE(frm->Pic->Image().pixel(100, 100), back);
  EXPECT_NE(frm->Pic->Image().pixel(255, 100), back);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Commands_Test, AViewDrawnAgainGivesTheSamePicture) {
  Open_Demo();  // in LOD-area mode: the grid and the objects over the tiles
  test::Tile_View_At(0.3, 100, 50);
  frm->Map_Redraw();
  const QImage first = frm->Pic->Image().copy();
  // The second redraw draws the tiles again and keeps them; the next ones reuse them.
  for (int i = 0; i < 3; ++i) {
    frm->Map_Redraw();
    EXPECT_EQ(frm->Pic->Image(), first) << i;
  }
  test::Tile_View_At(0.3, 101, 50);
  frm->Map_Redraw();
  EXPECT_NE(frm->Pic->Image(), first);
  test::Tile_View_At(0.3, 100, 50);
  frm->Map_Redraw();
  EXPECT_EQ(frm->Pic->Image(), first);
  // A kept picture of a tile's copy that changed is not used again.
  QImage copy(frm->WPic.Get(0, 1).Img.size(), QImage::Format_RGB32);
  copy.fill(qRgb(1, 2, 3));
  frm->WPic.Put(0, 1, copy);
  frm->Map_Redraw();
  EXPECT_EQ(frm->Pic->Image().pixel(300, 200), qRgb(1, 2, 3));
}

TEST_F(Commands_Test, DeletingTilesRemovesFilesAndPictures) {
  Open_Demo();
  St.Image_Count = 2;
  frm->WPicIma.resize(2, QImage(4, 4, QImage::Format_RGB32));
  const std::string copy = Map_Tile_Copies_File(Tile_Suffix_Of(1, 0));
  EXPECT_TRUE(Exists(copy));
  frm->Map_Tiles_Delete();
  EXPECT_FALSE(Exists(Demo_Tile(0)));
  EXPECT_FALSE(Exists(Demo_Tile(1)));
  EXPECT_FALSE(Exists(copy)) << "the reduced copies go with their tiles";
  EXPECT_EQ(frm->WPic.Bytes(), 0u) << "the pictures go with their files";
  EXPECT_EQ(St.Tile_Count, 0);
  EXPECT_EQ(St.Tiles_Across, 0);
  EXPECT_EQ(St.Tiles_Down, 0);
  EXPECT_EQ(frm->WPic.Count(), 0);
  ASSERT_EQ(frm->WPicIma.size(), 1u);
  EXPECT_TRUE(frm->WPicIma[0].isNull());
  // A second call finds nothing to do.
  frm->Map_Tiles_Delete();
  EXPECT_EQ(frm->WPic.Count(), 0);
}

// Tile files in the program's temporary folder.
int Tile_Files(const std::string& temp) {
  int n = 0;
  if (!std::filesystem::exists(temp)) return 0;
  for (const auto& e : std::filesystem::directory_iterator(temp))
    n += e.path().filename().string().rfind("$$$_", 0) == 0;
  return n;
}

TEST_F(Commands_Test, AGridThatDiffersFromTheProjectIsSaidAndTheMapsIsUsed) {
  const std::string path = Demo_Copy();
  std::string text = test::Read_File(path);
  const std::size_t at = text.find("0062  2  1  2");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "0062  8  4  2");
  std::ofstream(path, std::ios::binary) << text;
  ui.Answer(IDOK);
  ASSERT_TRUE(Start("\"" + path + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(42) ");
  EXPECT_NE(ui.boxes[0].Prompt.find("2 x 1"), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_EQ(St.Tiles_Across, 2);
  EXPECT_EQ(St.Tiles_Down, 1);
  EXPECT_EQ(St.Tile_Count, 2);
  EXPECT_EQ(frm->WPic.Count(), 2);
  EXPECT_FALSE(frm->WPic.Get(1, 0).Img.isNull());
  // Closing the project leaves no tile behind, of this grid or of another one cut before.
  const std::string temp = std::filesystem::path(Demo_Tile(0)).parent_path().string();
  St.Tile_Size = 1000;
  int16_t err = 1;
  Map_Bmp_Import(Main_Progress(), St.Map_Bitmap, err);  // 3 x 2 tiles of another size
  ASSERT_EQ(err, 0);
  St.Tile_Size = 2000;
  EXPECT_GT(Tile_Files(temp), 2);
  ui.Answer(IDNO);  // not saved
  frm->Mnu_File_Close_Click();
  EXPECT_EQ(Tile_Files(temp), 0);
}

TEST_F(Commands_Test, ARelativeMapPathIsTheProjectFoldersNotTheWorkingFolders) {
  const std::string path = Demo_Copy();
  test::Cwd_Guard elsewhere(app.Path());
  ASSERT_TRUE(Start("\"" + path + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Bitmap, app.File("demo/Demo_Map.bmp"));
  EXPECT_FALSE(frm->WPic.Get(0, 0).Img.isNull());
}

TEST_F(Commands_Test, SetupMenuEntriesShowTheirDialogs) {
  Open_Demo();
  std::vector<std::string> shown;
  for (const char* name : {"Frm_ModCad", "Frm_Mesh", "Frm_PPro", "Frm_PGen", "Frm_CvLL1"})
    Register_Dialog(name, [&shown, name] {
      shown.push_back(name);
      if (std::string(name) == "Frm_ModCad") {
        EXPECT_EQ(St.Map_Not_Calibrated, 1);
      }
      if (std::string(name) == "Frm_PPro") {
        EXPECT_EQ(St.Params_Changed, 0);
      }
    });
  St.Params_Changed = 1;
  Mark_Picture();
  frm->Mnu_ModCad_Click();
  EXPECT_TRUE(Redrawn_Since_Marked());
  Mark_Picture();
  frm->Mnu_par_Remesh_Click();
  EXPECT_TRUE(Redrawn_Since_Marked());
  Mark_Picture();
  frm->Mnu_Param_File_Click();
  frm->Mnu_Param_Gene_Click();
  frm->Mnu_Tool_CvLL_Click();
  EXPECT_FALSE(Redrawn_Since_Marked());
  EXPECT_EQ(shown, std::vector<std::string>({"Frm_ModCad", "Frm_Mesh", "Frm_PPro", "Frm_PGen", "Frm_CvLL1"}));
  EXPECT_EQ(St.New_Project, 0);
}

// The real tool dialogs from the menu entries and the grid-colour button: what the user
// chooses there reaches the project and the map is drawn again.
TEST_F(Commands_Test, ToolDialogsChangeTheProjectAndRedraw) {
  Open_Demo();
  Register_Frm_ModCad();
  Register_Frm_Mesh();
  Register_Frm_ColourGrid([this]() -> QWidget* { return frm->Cmd_ColourGrid; });
  const int32_t i = LC_Cell_Add();
  St.LC_Cells[i] = {{396, 126, 17, 9}, 42};
  const T_Class_Cell before = St.LC_Cells[i];
  const double north = St.Cal_NW_Lat, south = St.Cal_SE_Lat;

  auto when_shown = [](auto user) {
    QTimer::singleShot(0, [user] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      user(d);
    });
  };
  when_shown([north, south](QWidget* d) {
    d->findChild<QLineEdit*>("NWLatDec")->setText(To_Q(Trim_Var(north + 0.3515625)));
    QTest::keyClick(d->findChild<QLineEdit*>("NWLatDec"), Qt::Key_Return);
    d->findChild<QLineEdit*>("SELatDec")->setText(To_Q(Trim_Var(south + 0.3515625)));
    QTest::keyClick(d->findChild<QLineEdit*>("SELatDec"), Qt::Key_Return);
    d->findChild<QPushButton*>("Cmd_OK")->click();
  });
  Mark_Picture();
  frm->Mnu_ModCad_Click();
  EXPECT_TRUE(Redrawn_Since_Marked());
  EXPECT_EQ(St.Map_Not_Calibrated, 0);
  EXPECT_EQ(St.LC_Cells[i].Key.Row8, before.Key.Row8 - 1);

  when_shown([](QWidget* d) {
    auto options = d->findChildren<QRadioButton*>("Opt_LodMesh");
    ASSERT_EQ(options.size(), 5);
    QTest::mouseClick(options[4], Qt::LeftButton);
    d->findChild<QPushButton*>("Cmd_OK")->click();
  });
  Mark_Picture();
  frm->Mnu_par_Remesh_Click();
  EXPECT_TRUE(Redrawn_Since_Marked());
  EXPECT_EQ(St.Mesh_Lod, 4);
  EXPECT_EQ(St.Mesh_Confirmed, 1);

  when_shown([](QWidget* d) {
    auto options = d->findChildren<QRadioButton*>("Opt_ColourGrid");
    ASSERT_EQ(options.size(), 7);
    QTest::mouseClick(options[6], Qt::LeftButton);
  });
  Mark_Picture();
  frm->Cmd_ColourGrid_Click();
  EXPECT_TRUE(Redrawn_Since_Marked());
  EXPECT_EQ(St.Grid_Colour, 0);
  EXPECT_EQ(St.Grid_Colour_Option, 6);
  EXPECT_EQ(St.Grid_Colour_Guard, 0);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A project written on Windows names its map on a Windows drive: it opens through the Wine
// prefix's drives, and a drive the prefix lacks gives the missing map's message with the
// path as the project writes it.
TEST_F(Commands_Test, AProjectWrittenOnWindowsOpensThroughThePrefixsDrives) {
  const std::string demo = Demo_Copy();
  const std::string prefix = app.File("wine");
  std::filesystem::create_directories(prefix + "/dosdevices");
  std::filesystem::create_directory_symlink(app.File("demo"), prefix + "/dosdevices/c:");
  setenv("WINEPREFIX", prefix.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("WINEPREFIX"); }
  } unset;
  const std::string text = test::Read_File(demo);
  const std::string relative = "0020 \"Demo_Map.bmp\"";
  const std::size_t at = text.find(relative);
  ASSERT_NE(at, std::string::npos);
  auto with_map = [&](const std::string& map) {
    return std::string(text).replace(at, relative.size(), "0020 \"" + map + "\"");
  };
  app.Write("demo/WinD.LWM", with_map("D:\\Cartes\\Demo_Map.bmp"));
  app.Write("demo/WinC.LWM", with_map("C:\\DEMO_MAP.BMP"));
  ASSERT_TRUE(Start());

  ui.Answer_File(app.File("demo/WinD.LWM"));
  ui.Answer(IDNO);  // not looked for
  ui.Answer(IDOK);
  frm->Mnu_File_Open_Click();
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(44) ");
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nD:\\Cartes\\Demo_Map.bmp"), std::string::npos);
  EXPECT_EQ(ui.boxes[1].Prompt, "(38) Le fichier n'a pas pu être lu.\r\nD:\\Cartes\\Demo_Map.bmp");
  EXPECT_EQ(St.Project_Is_Open, 0);

  ui.boxes.clear();
  ui.Answer_File(app.File("demo/WinC.LWM"));
  frm->Mnu_File_Open_Click();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Bitmap, std::filesystem::canonical(app.File("demo")).string() + "/Demo_Map.bmp");
}

}  // namespace
}  // namespace vx
