// A project written on Windows: its drive paths are found through the Wine prefix's
// drives when it is opened, and the next save writes the Linux paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

// Runs a test from inside a folder and comes back after it.
class Cwd_Here {
 public:
  explicit Cwd_Here(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~Cwd_Here() { fs::current_path(old_); }

 private:
  fs::path old_;
};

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

// A project that names its files relative to its own folder, as the demo does.
class Relative_Paths_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = app.File("Projets/Alpes");
    fs::create_directories(dir + "/Textures");
    fs::create_directories(dir + "/Classes");
    for (const char* f : {"carte.bmp", "Textures/herbe.bmp", "Textures/neige.bmp", "Textures/photo.bmp",
                          "Textures/hiver.bmp"})
      std::ofstream(dir + "/" + f) << "BM";
  }

  // The sample project with every path relative to `folder` but one, saved there by its
  // writer as it would be read.
  void Write_Relative(const std::string& project) {
    test::Make_Sample_Project(project);
    St.Map_Bitmap = "carte.bmp";
    St.Raw_Dir = "Raws/";
    St.Class_Bgl_Dir = "Classes";
    St.Bgl_Name = "Alpes.bgl";
    St.Bgl_Name_Excl = "Sortie/Alpes_Excl.bgl";
    St.Objects[2].Attr.Textures[0] = "Textures/herbe.bmp";
    St.Objects[3].Attr.Textures[5] = "/usr/share/textures/roche.bmp";  // absolute: stays so
    St.Lod_Areas[1].Textures[2] = "Textures\\NEIGE.BMP";               // written on Windows
    St.Images[2].Texture_File = "Textures/photo.bmp";
    St.Images[2].Season_Textures[4] = "Textures/hiver.bmp";
    std::string text, problem;
    ASSERT_TRUE(Project_File_Text(project, "", test::Sample_Date(), text, problem)) << problem;
    std::ofstream(project, std::ios::binary) << text;
  }

  // The path texts of a project file: records 0018 to 0031 and every quoted texture line.
  static std::string Paths_Of(const std::string& file) {
    const std::string text = test::Read_File(file);
    std::string out;
    for (const char* code : {"0018", "0019", "0020", "0030", "0031"}) {
      const std::size_t at = text.find(std::string("\r\n") + code + " ");
      out += text.substr(at + 7, text.find("\r\n", at + 2) - at - 7) + "\n";
    }
    for (const char* tex : {"herbe.bmp", "roche.bmp", "NEIGE.BMP", "photo.bmp", "hiver.bmp"}) {
      const std::size_t at = text.find(tex);
      const std::size_t start = text.rfind('"', at) + 1;
      out += text.substr(start, at + std::strlen(tex) - start) + "\n";
    }
    return out;
  }

  void Read(const std::string& project) {
    Project_Arrays_Reset();
    Project_Read(project);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    St.Project_File = project;
    St.Project_Is_Open = 1;
  }

  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  std::string dir;
};

TEST_F(Relative_Paths_Test, TakenRelativeToTheProjectFolderWhateverTheCurrentFolder) {
  const std::string project = dir + "/Alpes.LWM";
  Write_Relative(project);
  Cwd_Here cwd(app.File("Projets"));
  // Named relative to the current folder, as a command line or an old recent entry gives it.
  Read("Alpes/Alpes.LWM");
  EXPECT_EQ(St.Map_Bitmap, dir + "/carte.bmp");
  EXPECT_EQ(St.Raw_Dir, dir + "/Raws/");
  EXPECT_EQ(St.Class_Bgl_Dir, dir + "/Classes");
  EXPECT_EQ(St.Bgl_Name, dir + "/Alpes.bgl");
  EXPECT_EQ(St.Bgl_Name_Excl, dir + "/Sortie/Alpes_Excl.bgl");
  EXPECT_EQ(St.Objects[2].Attr.Textures[0], dir + "/Textures/herbe.bmp");
  EXPECT_EQ(St.Objects[3].Attr.Textures[5], "/usr/share/textures/roche.bmp");
  EXPECT_EQ(St.Objects[3].Attr.Textures[0], "") << "an empty slot stays empty";
  EXPECT_EQ(St.Lod_Areas[1].Textures[2], dir + "/Textures/neige.bmp");
  EXPECT_EQ(St.Images[1].Texture_File, dir + "/Textures/photo.bmp");
  EXPECT_EQ(St.Images[1].Season_Textures[4], dir + "/Textures/hiver.bmp");
  EXPECT_EQ(St.Images[1].Season_Textures[0], "");
}

TEST_F(Relative_Paths_Test, ASaveWritesThemBackAsTheyCame) {
  const std::string project = dir + "/Alpes.LWM";
  Write_Relative(project);
  const std::string written = Paths_Of(project);
  ASSERT_EQ(written,
            "\"Raws/\"\n\"Classes\"\n\"carte.bmp\"\n\"Alpes.bgl\"\n\"Sortie/Alpes_Excl.bgl\"\n"
            "Textures/herbe.bmp\n/usr/share/textures/roche.bmp\nTextures\\NEIGE.BMP\nTextures/photo.bmp\n"
            "Textures/hiver.bmp\n");
  Cwd_Here cwd(app.File("Projets"));
  for (const std::string& named : {std::string("Alpes/Alpes.LWM"), project}) {
    SCOPED_TRACE(named);
    Read(named);
    St.Project_File = named;
    ASSERT_TRUE(Project_Save(0, ""));
    EXPECT_EQ(Paths_Of(project), written);
  }
}

TEST_F(Relative_Paths_Test, SaveAsKeepsPointingAtTheSameFiles) {
  const std::string project = dir + "/Alpes.LWM";
  Write_Relative(project);
  Read(project);
  const std::string map = St.Map_Bitmap, herbe = St.Objects[2].Attr.Textures[0], bgl = St.Bgl_Name;
  struct Case {
    std::string target;
    std::string map, herbe;  // as written into the copy
  } cases[] = {
      // Beside the original: as they came.
      {dir + "/Copie.LWM", "carte.bmp", "Textures/herbe.bmp"},
      // A folder above: the files lie under it, relative to it.
      {app.File("Projets/Copie.LWM"), "Alpes/carte.bmp", "Alpes/Textures/herbe.bmp"},
      // Below or beside: the files no longer lie under the copy's folder, absolute.
      {dir + "/Textures/Copie.LWM", dir + "/carte.bmp", "herbe.bmp"},
      {app.File("Ailleurs/Copie.LWM"), dir + "/carte.bmp", dir + "/Textures/herbe.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    fs::create_directories(fs::path(c.target).parent_path());
    Read(project);
    ASSERT_TRUE(Project_Save(1, c.target));
    const std::string text = test::Read_File(c.target);
    EXPECT_NE(text.find("0020 \"" + c.map + "\"\r\n"), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find("     \"" + c.herbe + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"/usr/share/textures/roche.bmp\""), std::string::npos);
    // Reopened, the copy names the same files as the project it came from.
    Read(c.target);
    EXPECT_EQ(St.Map_Bitmap, map);
    EXPECT_EQ(St.Objects[2].Attr.Textures[0], herbe);
    EXPECT_EQ(St.Bgl_Name, bgl);
  }
}

// A project beside its map in a folder whose name Windows-1252 cannot spell: the relative
// name it stores can, so it saves; a copy elsewhere would have to store the folder's name.
TEST_F(Relative_Paths_Test, TheStorableCheckLooksAtTheTextWritten) {
  const std::string docs = app.File("\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b");
  fs::create_directories(docs);
  std::ofstream(docs + "/carte.bmp") << "BM";
  const std::string project = docs + "/Alpes.LWM";
  test::Make_Sample_Project(project);
  St.Map_Bitmap = "carte.bmp";
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(project, "", test::Sample_Date(), text, problem)) << problem;
  std::ofstream(project, std::ios::binary) << text;
  Read(project);
  ASSERT_EQ(St.Map_Bitmap, docs + "/carte.bmp");

  EXPECT_TRUE(Project_Save(0, ""));
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  EXPECT_NE(test::Read_File(project).find("0020 \"carte.bmp\"\r\n"), std::string::npos);

  const struct {
    std::string target, stored;
  } copies[] = {
      {app.File("Ailleurs/Alpes.LWM"), docs + "/carte.bmp"},
      {app.File("Alpes.LWM"), docs.substr(docs.rfind('/') + 1) + "/carte.bmp"},
  };
  fs::create_directories(app.File("Ailleurs"));
  for (const auto& c : copies) {
    test::Scripted_Ui boxes;
    boxes.Answer(IDOK);
    EXPECT_FALSE(Project_Save(1, c.target));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Prompt.substr(0, 5), "(240)");
    EXPECT_NE(boxes.boxes[0].Prompt.find(": " + c.stored), std::string::npos) << boxes.boxes[0].Prompt;
    EXPECT_FALSE(fs::exists(c.target));
  }
}

}  // namespace
}  // namespace vx
