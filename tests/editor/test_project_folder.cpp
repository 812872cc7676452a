// A project named from the current folder: its files are those of its own folder, through
// the open, Save, Save As and the reopening of each file, wherever the program was started.
#include <filesystem>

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

}  // namespace
}  // namespace vx
