// A project named from the current folder: its files are those of its own folder, through
// the open, Save, Save As and the reopening of each file, wherever the program was started.
#include <QImage>
#include <filesystem>
#include <fstream>

#include "core/state.h"
#include "tests/editor/frm_fixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::Frm_Test;

class Project_Folder_Test : public Frm_Test {
 protected:
  // The demo in app/demo, its files beside it; the current folder is app.
  std::string Demo_In_Subfolder() {
    const std::string dir = app.File("demo");
    fs::create_directories(dir);
    for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
      fs::copy_file(std::string(VX_DEMO_DIR) + "/" + f, dir + "/" + f, fs::copy_options::overwrite_existing);
    cwd = std::make_unique<test::Cwd_Guard>(app.Path());
    return dir + "/Demo.LWM";
  }

  // The project file's line of record `code`.
  static std::string Record(const std::string& file, const std::string& code) {
    const std::string text = test::Read_File(file);
    const std::size_t at = text.find("\r\n" + code + " ");
    if (at == std::string::npos) return {};
    return text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
  }

  // Opens `command_line` as the program does at start, and checks that it opened whole.
  void Open_At_Start(const std::string& command_line) {
    ui.boxes.clear();
    ASSERT_TRUE(Start(command_line));
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    ASSERT_EQ(St.Project_Is_Open, 1);
    ASSERT_EQ(St.Map_Displayed, 1);
    EXPECT_EQ(St.Map_Bitmap, app.File("demo/Demo_Map.bmp"));
    EXPECT_EQ(St.Bgl_Name, app.File("demo/Demo.bgl"));
    EXPECT_EQ(St.Bgl_Name_Excl, app.File("demo/Demo_Excl.bgl"));
    ASSERT_GE(St.Image_Count, 1);
    EXPECT_EQ(St.Images[1].Texture_File, app.File("demo/Demo_Texture.bmp"));
  }
};

TEST(Startup_File, ARelativeNameIsMadeAbsoluteAtOnce) {
  test::Temp_App_Dir app;
  app.Write("demo/Demo.LWM", "0000 V4.0\r\n");
  test::Cwd_Guard cwd(app.Path());
  for (const std::string& typed : {std::string("demo/Demo.LWM"), std::string("\"./demo/Demo.LWM\""),
                                   app.File("demo/Demo.LWM")})
    EXPECT_EQ(Startup_File_From_Command_Line(typed), app.File("demo/Demo.LWM")) << typed;
}

TEST_F(Project_Folder_Test, OpenedFromItsParentFolderItSavesAsItCameAndReopens) {
  const std::string demo = Demo_In_Subfolder();
  const std::string original = test::Read_File(demo);
  Open_At_Start("demo/Demo.LWM");
  EXPECT_EQ(St.Project_File, demo);

  frm->Mnu_File_Enreg_Click();
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Record(demo, "0020"), "0020 \"Demo_Map.bmp\"");
  EXPECT_EQ(Record(demo, "0030"), "0030 \"Demo.bgl\"");
  // Only the header (date and path) differs from the file as it came.
  const std::string saved = test::Read_File(demo);
  EXPECT_EQ(saved.substr(saved.find("\r\n")), original.substr(original.find("\r\n")));

  Open_At_Start("demo/Demo.LWM");
}

TEST_F(Project_Folder_Test, SaveAsIntoOtherFoldersKeepsItsFiles) {
  Demo_In_Subfolder();
  fs::create_directories(app.File("copies"));
  const struct {
    std::string target, map_record;
  } cases[] = {
      // The map no longer lies under the copy's folder: relative all the same, a step up.
      {app.File("copies/Demo copie.LWM"), "0020 \"../demo/Demo_Map.bmp\""},
      // It lies under it: relative to it.
      {app.File("Demo haut.LWM"), "0020 \"demo/Demo_Map.bmp\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Open_At_Start("demo/Demo.LWM");
    ui.Answer_File(c.target);
    frm->Mnu_File_Enreg_Sous_Click();
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    EXPECT_EQ(Record(c.target, "0020"), c.map_record);
    EXPECT_EQ(St.Project_File, app.File("demo/Demo.LWM")) << "Save As writes a copy";
    Open_At_Start("\"" + c.target + "\"");
    // The copy is saved again where it is, as it came.
    frm->Mnu_File_Enreg_Click();
    EXPECT_EQ(Record(c.target, "0020"), c.map_record);
  }
}

// A program folder whose Temp cannot take the map's tiles: the message names that folder and
// why, not the map, which is only read. (Run as root, the tests cannot take the right to
// write away; a file or a dangling link in Temp's place stops root as well.)
TEST_F(Project_Folder_Test, ATempFolderThatCannotBeWrittenIsNamedWithWhy) {
  Demo_In_Subfolder();
  const std::string temp = app.File("Temp");
  const struct {
    const char* name;
    bool link;
    const char* why;
  } cases[] = {
      {"a file in its place", false, "un fichier porte le nom de ce dossier"},
      {"a link to nowhere", true, "le lien ne m\xc3\xa8ne \xc3\xa0 aucun dossier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp);
    if (c.link) fs::create_directory_symlink(app.File("nowhere/Temp"), temp);
    else app.Write("Temp", "not a folder");
    ui.boxes.clear();
    ui.Answer(IDOK);
    ASSERT_TRUE(Start("demo/Demo.LWM"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& box = ui.boxes[0].Prompt;
    EXPECT_EQ(box.substr(0, 5), "(261)") << box;
    EXPECT_NE(box.find("\r\n" + temp + "\r\n"), std::string::npos) << box;
    EXPECT_NE(box.find(c.why), std::string::npos) << box;
    EXPECT_EQ(box.find("Demo_Map.bmp"), std::string::npos) << box;
    EXPECT_EQ(St.Project_Is_Open, 0);
  }
  fs::remove_all(temp);
}


// The demo with its map in a folder of its own beside the project ("cartes/Demo_Map.bmp"),
// as record 0020 names it.
std::string Demo_With_Map_Folder(const std::string& demo) {
  const std::string dir = fs::path(demo).parent_path().string();
  fs::remove_all(dir + "/Cartes été");
  fs::create_directories(dir + "/cartes");
  fs::rename(dir + "/Demo_Map.bmp", dir + "/cartes/Demo_Map.bmp");
  std::string text = test::Read_File(demo);
  const std::string was = "0020 \"Demo_Map.bmp\"";
  text.replace(text.find(was), was.size(), "0020 \"cartes/Demo_Map.bmp\"");
  std::ofstream(demo, std::ios::binary) << text;
  return dir;
}

enum class Look { No, Cancelled, Found };

// The map's folder was renamed: the open says which file is missing and offers to look for
// it, from the nearest folder that is still there; the file found is kept and saved. No, or
// a cancelled search, ends the open as before (message 38, no project).
TEST_F(Project_Folder_Test, AMissingMapIsSaidAndLookedFor) {
  for (Look look : {Look::No, Look::Cancelled, Look::Found}) {
    SCOPED_TRACE(static_cast<int>(look));
    const std::string demo = Demo_In_Subfolder();
    const std::string dir = Demo_With_Map_Folder(demo);
    fs::rename(dir + "/cartes", dir + "/Cartes été");
    const std::string found = dir + "/Cartes été/Demo_Map.bmp";
    ui.boxes.clear();
    ui.file_dialogs.clear();
    ui.Answer(look == Look::No ? IDNO : IDYES);
    if (look != Look::No) ui.Answer_File(look == Look::Found ? found : "");
    if (look != Look::Found) ui.Answer(IDOK);  // the map cannot be read: 38
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_GE(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(44) ");
    EXPECT_EQ(ui.boxes[0].Flags, MB_ICONQUESTION + MB_YESNO);
    EXPECT_NE(ui.boxes[0].Prompt.find("\r\n" + dir + "/cartes/Demo_Map.bmp"), std::string::npos) << ui.boxes[0].Prompt;
    if (look != Look::No) {
      ASSERT_EQ(ui.file_dialogs.size(), 1u);
      EXPECT_EQ(ui.file_dialogs[0].Action, Dialog_Open);
      EXPECT_EQ(ui.file_dialogs[0].Init_Dir, dir) << "the nearest folder still there";
      EXPECT_EQ(ui.file_dialogs[0].File_Name, "Demo_Map.bmp");
    }
    if (look != Look::Found) {
      ASSERT_EQ(ui.boxes.size(), 2u);
      EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 5), "(38) ");
      EXPECT_EQ(St.Project_Is_Open, 0);
      continue;
    }
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().Prompt;
    ASSERT_EQ(St.Project_Is_Open, 1);
    EXPECT_EQ(St.Map_Displayed, 1);
    EXPECT_EQ(St.Map_Bitmap, found);
    EXPECT_FALSE(frm->WPic.Get(1, 0).Img.isNull());
    // The next save writes the path chosen, relative as it lies in the project's folder, and
    // the project opens with no question.
    frm->Mnu_File_Enreg_Click();
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Record(demo, "0020"), "0020 \"Cartes \xE9t\xE9/Demo_Map.bmp\"") << "in Windows-1252";
    ui.boxes.clear();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    EXPECT_EQ(St.Map_Bitmap, found);
    EXPECT_EQ(St.Map_Displayed, 1);
  }
}

// A file that is no bitmap, chosen for the missing map: said to be no BMP map, and the
// choice offered again; the map chosen then opens the project.
TEST_F(Project_Folder_Test, AFileThatIsNoMapChosenForTheMapIsSaidAndTheChoiceOfferedAgain) {
  const std::string demo = Demo_In_Subfolder();
  const std::string dir = Demo_With_Map_Folder(demo);
  fs::rename(dir + "/cartes", dir + "/Cartes été");
  std::ofstream(dir + "/Cartes été/notes.bmp") << "pas une carte, malgré son nom";
  ui.Answer(IDYES);
  ui.Answer_File(dir + "/Cartes été/notes.bmp");
  ui.Answer(IDOK);
  ui.Answer_File(dir + "/Cartes été/Demo_Map.bmp");
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(ui.boxes.size(), 2u) << ui.boxes.back().Prompt;
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(44) ");
  EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 6), "(371) ");
  EXPECT_NE(ui.boxes[1].Prompt.find("\r\n" + dir + "/Cartes été/notes.bmp"), std::string::npos) << ui.boxes[1].Prompt;
  ASSERT_EQ(ui.file_dialogs.size(), 2u);
  EXPECT_EQ(ui.file_dialogs[1].Init_Dir, dir + "/Cartes été");
  ASSERT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Displayed, 1);
  EXPECT_EQ(St.Map_Bitmap, dir + "/Cartes été/Demo_Map.bmp");
}

// The map has the size the project recorded, but a calibration point lies on its far edge
// (pixel 2100 of 2100): the message names that point and the map's last pixel, not two
// sizes that agree.
TEST_F(Project_Folder_Test, ACalibrationPointBeyondTheMapsLastPixelIsNamed) {
  const std::string demo = Demo_In_Subfolder();
  std::string text = test::Read_File(demo);
  const std::string was = "0060  100  100  2000  1200 ";
  ASSERT_NE(text.find(was), std::string::npos);
  text.replace(text.find(was), was.size(), "0060  100  100  2100  1200 ");
  std::ofstream(demo, std::ios::binary) << text;
  ui.Answer(IDOK);
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string& said = ui.boxes[0].Prompt;
  EXPECT_EQ(said.substr(0, 6), "(373) ") << said;
  EXPECT_NE(said.find("\r\nPoint SE : 2100, 1200\r\nDernier pixel de la carte : 2099, 1299"), std::string::npos) << said;
  EXPECT_EQ(said.find("Point NO"), std::string::npos) << said;
  EXPECT_EQ(said.find("projet : 2100 x 1300"), std::string::npos) << said;
}

// A placed texture moved away: said, looked for, and its preview made from the file found.
TEST_F(Project_Folder_Test, AMissingTextureIsSaidAndLookedFor) {
  const std::string demo = Demo_In_Subfolder();
  const std::string dir = fs::path(demo).parent_path().string();
  fs::create_directories(dir + "/textures");
  const std::string found = dir + "/textures/Demo_Texture.bmp";
  fs::rename(dir + "/Demo_Texture.bmp", found);
  ui.Answer(IDYES);
  ui.Answer_File(found);
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(44) ");
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\n" + dir + "/Demo_Texture.bmp"), std::string::npos) << ui.boxes[0].Prompt;
  ASSERT_EQ(ui.file_dialogs.size(), 1u);
  EXPECT_EQ(ui.file_dialogs[0].Init_Dir, dir);
  ASSERT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Images[1].Texture_File, found);
  ASSERT_GE(frm->WPicIma.size(), 1u);
  EXPECT_FALSE(frm->WPicIma[0].isNull()) << "the preview is made from the file found";
  frm->Mnu_File_Enreg_Click();
  EXPECT_NE(test::Read_File(demo).find("\"textures/Demo_Texture.bmp\""), std::string::npos) << "relative: in the folder";

  // Answered No, the project opens without the preview and keeps its path.
  fs::rename(found, dir + "/elsewhere.bmp");
  ui.boxes.clear();
  St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
  ui.Answer(IDNO);  // the save question of the open project
  ui.Answer(IDNO);  // no looking for the texture
  frm->Mnu_File_Close_Click();
  frm.reset();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 5), "(44) ");
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Images[1].Texture_File, found);
}

// A map rescaled on disk: the open says so, naming the map's size and the project's, with
// the tile grid's own message first when that changed too.
TEST_F(Project_Folder_Test, AMapOfAnotherSizeIsSaid) {
  const struct {
    int width, height;
    bool grid_changes;
  } cases[] = {{2050, 1250, false}, {1000, 620, true}, {4200, 1300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string demo = Demo_In_Subfolder();
    const std::string map = app.File("demo/Demo_Map.bmp");
    const QImage scaled = QImage(QString::fromStdString(map)).scaled(c.width, c.height).convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(scaled.save(QString::fromStdString(map), "BMP"));
    ui.boxes.clear();
    if (c.grid_changes) ui.Answer(IDOK);
    ui.Answer(IDOK);
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    ASSERT_EQ(ui.boxes.size(), c.grid_changes ? 2u : 1u);
    const test::Shown_Box& said = ui.boxes.back();
    EXPECT_EQ(said.Prompt.substr(0, 5), "(43) ");
    EXPECT_NE(said.Prompt.find("Carte : " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                               ", projet : 2100 x 1300"),
              std::string::npos)
        << said.Prompt;
    if (c.grid_changes) {
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(42) ");
    }
  }
  // The map it was made on: nothing said.
  fs::copy_file(std::string(VX_DEMO_DIR) + "/Demo_Map.bmp", app.File("demo/Demo_Map.bmp"),
                fs::copy_options::overwrite_existing);
  Open_At_Start("\"" + app.File("demo/Demo.LWM") + "\"");
}

// Save As onto the open project under another spelling: message 14 alone, no "replace?".
TEST_F(Project_Folder_Test, SaveAsOntoTheOpenFileByAnotherNameIsTheOpenFile) {
  const std::string demo = Demo_In_Subfolder();
  fs::create_directory_symlink(app.File("demo"), app.File("lien"));
  Open_At_Start("\"" + demo + "\"");
  const std::string before = test::Read_File(demo);
  for (const std::string& spelling : {app.File("lien/Demo.LWM"), app.File("demo/./Demo.LWM")}) {
    SCOPED_TRACE(spelling);
    ui.boxes.clear();
    ui.Answer_File(spelling);
    ui.Answer(IDOK);
    frm->Mnu_File_Enreg_Sous_Click();
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes[0].Prompt;
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(14) ");
    EXPECT_EQ(test::Read_File(demo), before);
  }
  ui.boxes.clear();
  frm->Mnu_File_Enreg_Click();
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
}
}  // namespace
}  // namespace vx
