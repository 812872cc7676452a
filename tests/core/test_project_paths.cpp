// A project written on Windows: its drive paths are found through the Wine prefix's
// drives when it is opened, and the next save writes the Linux paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/project_file.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// "/a/b" as Windows shows it on the drive Z: ("Z:\a\b").
std::string On_Z(const std::string& linux_path) {
  std::string w = "Z:" + linux_path;
  for (char& c : w) c = c == '/' ? '\\' : c;
  return w;
}

class Project_Paths_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A prefix with drive C: in its own folder and Z: at the root, as wineboot makes it.
    prefix = app.File("wine");
    drive_c = app.File("wine/drive_c");
    fs::create_directories(prefix + "/dosdevices");
    fs::create_directories(drive_c + "/users/Pilote/Documents/Win");
    fs::create_directories(drive_c + "/users/Pilote/Textures");
    fs::create_directories(drive_c + "/Raws");
    fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    fs::create_directory_symlink("/", prefix + "/dosdevices/z:");
    std::ofstream(drive_c + "/users/Pilote/Documents/Win/Carte.bmp") << "BM";
    std::ofstream(drive_c + "/users/Pilote/Textures/004b2su1.bmp") << "BM";
    setenv("WINEPREFIX", prefix.c_str(), 1);
  }
  void TearDown() override { unsetenv("WINEPREFIX"); }

  // Writes the sample project with `set` applied and reads it back.
  template <typename Set>
  void Save_And_Read(Set set) {
    const std::string path = app.File("projets/Win.LWM");
    fs::create_directories(app.File("projets"));
    test::Make_Sample_Project(path);
    set();
    std::string text, problem;
    ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
    std::ofstream(path, std::ios::binary) << text;
    Project_Arrays_Reset();
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
  }

  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  std::string prefix, drive_c;
};

TEST_F(Project_Paths_Test, OneDrivePath) {
  const std::string here = app.File("here");
  fs::create_directories(here + "/Mes cartes/été");
  const struct {
    std::string written, expected;
  } cases[] = {
      {"C:\\users\\Pilote\\Documents\\Win\\carte.bmp", drive_c + "/users/Pilote/Documents/Win/Carte.bmp"},
      {"c:/USERS/pilote/documents/win/CARTE.BMP", drive_c + "/users/Pilote/Documents/Win/Carte.bmp"},
      {"C:\\users\\Pilote\\Documents\\Win\\Demo.bgl", drive_c + "/users/Pilote/Documents/Win/Demo.bgl"},
      {"C:\\Raws\\", drive_c + "/Raws/"},
      {"C:\\Nouveau\\Sous dossier\\a.bmp", drive_c + "/Nouveau/Sous dossier/a.bmp"},
      {On_Z(here + "/Mes cartes/été/x.bmp"), here + "/Mes cartes/été/x.bmp"},
      {"D:\\Scenery\\Demo.bgl", "D:\\Scenery\\Demo.bgl"},  // the prefix has no drive D:
      {"/home/pilote/carte.bmp", "/home/pilote/carte.bmp"},
      {"carte.bmp", "carte.bmp"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Project_Path_Here(c.written), c.expected) << c.written;

  setenv("WINEPREFIX", app.File("no prefix here").c_str(), 1);
  EXPECT_EQ(Project_Path_Here("C:\\Raws\\"), "C:\\Raws\\");
}

TEST_F(Project_Paths_Test, EveryPathOfAProjectWrittenOnWindows) {
  Save_And_Read([] {
    St.Map_Bitmap = "C:\\users\\Pilote\\Documents\\Win\\carte.bmp";
    St.Raw_Dir = "C:\\Raws";
    St.Class_Bgl_Dir = "C:\\users\\Pilote\\Documents\\Win\\";
    St.Bgl_Name = "C:\\users\\Pilote\\Documents\\Win\\Demo.bgl";
    St.Bgl_Name_Excl = "D:\\Scenery\\Demo_Excl.bgl";
    St.Objects[2].Attr.Textures[0] = "C:\\users\\Pilote\\Textures\\004b2su1.bmp";
    St.Objects[3].Attr.Textures[5] = "C:\\users\\Pilote\\Textures\\autre.bmp";
    St.Lod_Areas[1].Textures[2] = "c:\\users\\pilote\\textures\\004B2SU1.BMP";
    St.Images[2].Texture_File = "C:\\users\\Pilote\\Textures\\004b2su1.bmp";
    St.Images[2].Season_Textures[4] = "D:\\Hiver\\neige.bmp";
  });
  const std::string win = drive_c + "/users/Pilote/Documents/Win", tex = drive_c + "/users/Pilote/Textures";
  EXPECT_EQ(St.Map_Bitmap, win + "/Carte.bmp");
  EXPECT_EQ(St.Raw_Dir, drive_c + "/Raws");
  EXPECT_EQ(St.Class_Bgl_Dir, win + "/");
  EXPECT_EQ(St.Bgl_Name, win + "/Demo.bgl");
  EXPECT_EQ(St.Bgl_Name_Excl, "D:\\Scenery\\Demo_Excl.bgl");
  EXPECT_EQ(St.Objects[2].Attr.Textures[0], tex + "/004b2su1.bmp");
  EXPECT_EQ(St.Objects[3].Attr.Textures[5], tex + "/autre.bmp");
  EXPECT_EQ(St.Lod_Areas[1].Textures[2], tex + "/004b2su1.bmp");
  EXPECT_EQ(St.Images[1].Texture_File, tex + "/004b2su1.bmp");
  EXPECT_EQ(St.Images[1].Season_Textures[4], "D:\\Hiver\\neige.bmp");

  // The next save writes the Linux paths; a drive the prefix lacks stays as written.
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(St.Project_File, "", test::Sample_Date(), text, problem)) << problem;
  EXPECT_NE(text.find("0020 \"" + win + "/Carte.bmp\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("0030 \"" + win + "/Demo.bgl\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("0031 \"D:\\Scenery\\Demo_Excl.bgl\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"" + tex + "/004b2su1.bmp\""), std::string::npos);
}

TEST_F(Project_Paths_Test, MapPathBesideTheProject) {
  fs::create_directories(app.File("projets/Win"));
  std::ofstream(app.File("projets/Win/Carte.bmp")) << "BM";
  const struct {
    std::string written, expected;
  } cases[] = {
      {"Demo_Map.bmp", app.File("projets/Demo_Map.bmp")},          // missing: beside the project all the same
      {"Win\\carte.BMP", app.File("projets/Win/Carte.bmp")},       // written on Windows, found as Windows finds it
      {"Win/Carte.bmp", app.File("projets/Win/Carte.bmp")},
      {"D:\\Cartes\\carte.bmp", "D:\\Cartes\\carte.bmp"},          // not glued to the project's folder
      {"/cartes/carte.bmp", "/cartes/carte.bmp"},
  };
  for (const auto& c : cases) {
    Save_And_Read([&] { St.Map_Bitmap = c.written; });
    EXPECT_EQ(St.Map_Bitmap, c.expected) << c.written;
  }
}

}  // namespace
}  // namespace vx
