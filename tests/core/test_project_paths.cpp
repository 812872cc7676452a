// A project written on Windows: its drive paths are found through the Wine prefix's
// drives when it is opened, and the next save writes the Linux paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/project_file.h"
#include "core/project_missing.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "platform/text_file.h"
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

// A name typed relative in a dialog is found below the project's folder, whatever the
// current folder, and the next save writes it as it was typed.
TEST_F(Relative_Paths_Test, ATypedRelativeNameIsTheProjectsOwn) {
  const std::string project = dir + "/Alpes.LWM";
  Write_Relative(project);
  Cwd_Here cwd(app.File("Projets"));
  Read(project);
  std::ofstream(dir + "/Textures/tapé.bmp") << "BM";
  const std::string typed = Project_Path_Typed("Textures/tapé.bmp");
  EXPECT_EQ(typed, dir + "/Textures/tapé.bmp");
  EXPECT_EQ(Project_Path_Typed("/usr/share/x.bmp"), "/usr/share/x.bmp");
  St.Objects[2].Attr.Textures[1] = typed;
  EXPECT_EQ(Project_Path_Texts(project)(typed), "Textures/tapé.bmp");
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string text = test::Read_File(project);  // Windows-1252 on disk
  EXPECT_NE(text.find("\"Textures/tap\xE9.bmp\""), std::string::npos);
  EXPECT_EQ(text.find(dir + "/Textures/tap\xE9.bmp"), std::string::npos) << "written as typed";
}

// A path chosen in full in a dialog, or found again after message 44, that lies inside the
// project's folder is written relative to it, so that the folder can be moved or copied
// whole; one outside it stays in full.
TEST_F(Relative_Paths_Test, APathChosenInFullInsideTheProjectsFolderIsWrittenRelative) {
  const std::string project = dir + "/Alpes.LWM";
  Write_Relative(project);
  Read(project);
  fs::create_directories(dir + "/Sorties été");
  St.Map_Bitmap = dir + "/carte.bmp";
  St.Raw_Dir = dir + "/Raws/";
  St.Class_Bgl_Dir = dir + "/Classes/";
  St.Bgl_Name = dir + "/Sorties été/Alpes.bgl";
  St.Bgl_Name_Excl = dir + "/./Sorties été/../Alpes_Excl.bgl";
  St.Objects[2].Attr.Textures[0] = dir + "/Textures/herbe.bmp";
  St.Images[1].Texture_File = app.File("Projets/Textures/photo.bmp");  // outside: in full
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string text = test::Read_File(project);
  for (const std::string& line :
       {std::string("0018 \"Raws/\""), std::string("0019 \"Classes/\""), std::string("0020 \"carte.bmp\""),
        std::string("0030 \"Sorties \xE9t\xE9/Alpes.bgl\""), std::string("0031 \"Alpes_Excl.bgl\""),
        std::string("      \"" + app.File("Projets/Textures/photo.bmp") + "\""), std::string("     \"Textures/herbe.bmp\"")})
    EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << text.substr(0, 700);
  EXPECT_EQ(text.find(dir + "/", text.find("\r\n")), std::string::npos) << "no path inside the folder in full";
  // Read again, each names the same file.
  Read(project);
  EXPECT_EQ(St.Bgl_Name, dir + "/Sorties été/Alpes.bgl");
  EXPECT_EQ(St.Bgl_Name_Excl, dir + "/Alpes_Excl.bgl");
  EXPECT_EQ(St.Class_Bgl_Dir, dir + "/Classes/");
}

// The header says where the file was saved. Opened from another folder, the paths under the
// old one are taken under the project's own: the files it reads where they are there, its
// outputs and folders always; once said. Opened where it was saved, nothing changes.
TEST_F(Relative_Paths_Test, AProjectOpenedFromAnotherFolderTakesThePathsUnderItsOldOne) {
  EXPECT_EQ(Header_Saved_Path("0000 V4.0  (4.10) 16/12/2026 05:00:00 /home/a b/P.LWM"), "/home/a b/P.LWM");
  EXPECT_EQ(Header_Saved_Path("0000 V4.0  (4.10) 16/12/2026 05:00:00 C:\\Users\\a b\\P.LWM"), "C:\\Users\\a b\\P.LWM");
  EXPECT_EQ(Header_Saved_Path("0000 V4.008/07/2003 14:05:09"), "");
  const std::string old_dir = app.File("Ancien été");
  const std::string project = dir + "/Alpes.LWM";
  fs::create_directories(old_dir);
  std::ofstream(old_dir + "/seul.bmp") << "BM";  // only in the old folder: still read there
  test::Make_Sample_Project(old_dir + "/Alpes.LWM");
  St.Map_Bitmap = old_dir + "/carte.bmp";
  St.Raw_Dir = old_dir + "/Raws/";
  St.Class_Bgl_Dir = old_dir + "/Classes/";
  St.Bgl_Name = old_dir + "/Sortie/Alpes.bgl";
  St.Bgl_Name_Excl = app.File("Ailleurs/Excl.bgl");  // not under the old folder: as it is
  St.Objects[2].Attr.Textures[0] = old_dir + "/Textures/herbe.bmp";
  St.Objects[2].Attr.Textures[1] = old_dir + "/seul.bmp";
  St.Objects[2].Attr.Textures[2] = old_dir + "/ni_ici_ni_là.bmp";
  std::string text, problem;
  // Written in full, as earlier builds did, into the project's folder.
  ASSERT_TRUE(Project_File_Text(old_dir + "/Alpes.LWM", "", test::Sample_Date(), text, problem)) << problem;
  for (const std::string rel : {"Raws/", "Classes/", "carte.bmp", "Sortie/Alpes.bgl", "Textures/herbe.bmp", "seul.bmp",
                                "ni_ici_ni_là.bmp"}) {
    const std::size_t at = text.find("\"" + rel + "\"");
    ASSERT_NE(at, std::string::npos) << rel;
    text.replace(at + 1, rel.size(), old_dir + "/" + rel);
  }
  std::ofstream(project, std::ios::binary) << *Utf8_To_Cp1252(text);

  ui.boxes.clear();
  ui.Answer(IDOK);
  Read(project);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(370) ");
  EXPECT_EQ(ui.boxes[0].Flags, MB_ICONINFORMATION);
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nAncien dossier : " + old_dir + "\r\nDossier du projet : " + dir),
            std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_EQ(St.Map_Bitmap, dir + "/carte.bmp");
  EXPECT_EQ(St.Raw_Dir, dir + "/Raws/");
  EXPECT_EQ(St.Class_Bgl_Dir, dir + "/Classes/");
  EXPECT_EQ(St.Bgl_Name, dir + "/Sortie/Alpes.bgl") << "an output always, its folder made or said by the generation";
  EXPECT_EQ(St.Bgl_Name_Excl, app.File("Ailleurs/Excl.bgl"));
  EXPECT_EQ(St.Objects[2].Attr.Textures[0], dir + "/Textures/herbe.bmp");
  EXPECT_EQ(St.Objects[2].Attr.Textures[1], old_dir + "/seul.bmp") << "read where it is";
  EXPECT_EQ(St.Objects[2].Attr.Textures[2], dir + "/ni_ici_ni_là.bmp");
  // Saved here, it says nothing more when opened again, and names the same files.
  ASSERT_TRUE(Project_Save(0, ""));
  ui.boxes.clear();
  Read(project);
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  EXPECT_EQ(St.Class_Bgl_Dir, dir + "/Classes/");
  EXPECT_EQ(St.Objects[2].Attr.Textures[1], old_dir + "/seul.bmp");
}

// The folder of the project's files was renamed: once the map is found in the new one, every
// other path under the old folder that names nothing there is looked for in the new one,
// outputs and folders included, and taken without another question.
TEST_F(Relative_Paths_Test, OneFileFoundInANewFolderFindsTheOthersThere) {
  const std::string data = app.File("Données"), moved = app.File("Données 2024");
  for (const char* d : {"cartes", "tex", "raws", "classes", "sorties"}) fs::create_directories(data + "/" + d);
  for (const char* f : {"cartes/carte.bmp", "tex/herbe.bmp", "tex/photo.bmp"}) std::ofstream(data + "/" + f) << "BM";
  const std::string project = dir + "/Alpes.LWM";
  test::Make_Sample_Project(project);
  St.Map_Bitmap = data + "/cartes/carte.bmp";
  St.Raw_Dir = data + "/raws/";
  St.Class_Bgl_Dir = data + "/classes/";
  St.Bgl_Name = data + "/sorties/Alpes.bgl";
  St.Bgl_Name_Excl = data + "/ailleurs/Excl.bgl";  // its folder is in neither place: as it is
  St.Objects[2].Attr.Textures[0] = data + "/tex/herbe.bmp";
  St.Images[2].Texture_File = data + "/tex/photo.bmp";
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(project, "", test::Sample_Date(), text, problem)) << problem;
  std::ofstream(project, std::ios::binary) << text;
  fs::rename(data, moved);
  Read(project);
  ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;

  ui.Answer(IDYES);
  ui.Answer_File(moved + "/cartes/carte.bmp");
  Project_Missing_Files_Look();
  ASSERT_EQ(ui.boxes.size(), 1u) << "asked once: " << ui.boxes.back().Prompt;
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(44) ");
  EXPECT_EQ(St.Map_Bitmap, moved + "/cartes/carte.bmp");
  EXPECT_EQ(St.Raw_Dir, moved + "/raws/");
  EXPECT_EQ(St.Class_Bgl_Dir, moved + "/classes/");
  EXPECT_EQ(St.Bgl_Name, moved + "/sorties/Alpes.bgl");
  EXPECT_EQ(St.Bgl_Name_Excl, data + "/ailleurs/Excl.bgl");
  EXPECT_EQ(St.Objects[2].Attr.Textures[0], moved + "/tex/herbe.bmp");
  EXPECT_EQ(St.Images[1].Texture_File, moved + "/tex/photo.bmp");
}

// A file chosen for the missing map that the check refuses is said, and the choice offered
// again from where it was; the map chosen then is taken.
TEST_F(Relative_Paths_Test, AFileRefusedForTheMissingMapIsSaidAndTheChoiceOfferedAgain) {
  const std::string project = dir + "/Alpes.LWM";
  Write_Relative(project);
  Read(project);
  fs::create_directories(dir + "/Autres");
  std::ofstream(dir + "/Autres/notes.txt") << "pas une carte";
  fs::rename(dir + "/carte.bmp", dir + "/Autres/carte.bmp");
  ui.Answer(IDYES);
  ui.Answer_File(dir + "/Autres/notes.txt");
  ui.Answer(IDOK);
  ui.Answer_File(dir + "/Autres/carte.bmp");
  Project_Missing_Files_Look([](const std::string& p) { return p.ends_with(".bmp") ? 0 : 371; });
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].Prompt.substr(0, 6), "(371) ");
  EXPECT_NE(ui.boxes[1].Prompt.find("\r\n" + dir + "/Autres/notes.txt"), std::string::npos) << ui.boxes[1].Prompt;
  ASSERT_EQ(ui.file_dialogs.size(), 2u);
  EXPECT_EQ(ui.file_dialogs[1].Init_Dir, dir + "/Autres");
  EXPECT_EQ(St.Map_Bitmap, dir + "/Autres/carte.bmp");
}

// A project made on Windows and copied here with its folder: its header and paths name a
// drive this system lacks; the paths under the old folder are taken under the copy's.
TEST_F(Relative_Paths_Test, AProjectCopiedFromWindowsTakesItsFolderFilesHere) {
  // No Wine prefix: the drives name nothing here.
  const char* was = std::getenv("WINEPREFIX");
  const std::string kept = was ? was : "";
  setenv("WINEPREFIX", app.File("no prefix here").c_str(), 1);
  struct Restore {
    bool had;
    std::string value;
    ~Restore() { had ? setenv("WINEPREFIX", value.c_str(), 1) : unsetenv("WINEPREFIX"); }
  } restore{was != nullptr, kept};
  const std::string project = dir + "/Alpes.LWM";
  test::Make_Sample_Project(project);
  St.Map_Bitmap = "C:\\Users\\Pilote\\Alpes\\carte.bmp";
  St.Bgl_Name = "c:\\users\\pilote\\alpes\\Alpes.bgl";  // Windows ignores the case
  St.Objects[2].Attr.Textures[0] = "C:\\Users\\Pilote\\Alpes\\Textures\\herbe.bmp";
  St.Objects[2].Attr.Textures[1] = "D:\\Autre\\roche.bmp";  // another folder: as written
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text("C:\\Users\\Pilote\\Alpes\\Alpes.LWM", "", test::Sample_Date(), text, problem)) << problem;
  std::ofstream(project, std::ios::binary) << text;
  ui.boxes.clear();
  ui.Answer(IDOK);
  Read(project);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(370) ");
  EXPECT_EQ(St.Map_Bitmap, dir + "/carte.bmp");
  EXPECT_EQ(St.Bgl_Name, dir + "/Alpes.bgl");
  EXPECT_EQ(St.Objects[2].Attr.Textures[0], dir + "/Textures/herbe.bmp");
  EXPECT_EQ(St.Objects[2].Attr.Textures[1], "D:\\Autre\\roche.bmp");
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
      // Below or beside: relative all the same, with steps up.
      {dir + "/Textures/Copie.LWM", "../carte.bmp", "herbe.bmp"},
      {app.File("Ailleurs/Copie.LWM"), "../Projets/Alpes/carte.bmp", "../Projets/Alpes/Textures/herbe.bmp"},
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

// A project tree of its own: the project, its map and textures, a folder of classes beside
// it and textures shared with other projects, all named relative to the project's folder.
class Project_Tree_Test : public Relative_Paths_Test {
 protected:
  // Makes the tree below `root` with the project in root/<proj>; returns the project file.
  std::string Make_Tree(const std::string& root, const std::string& proj = "work/proj") {
    const std::string dir = root + "/" + proj, up = fs::path(dir).parent_path().string();
    for (const char* d : {"maps", "class", "shared", "raws"}) fs::create_directories(up + "/" + d);
    fs::create_directories(dir + "/Textures");
    fs::create_directories(dir + "/out");
    for (const std::string& f : {up + "/maps/m.bmp", up + "/shared/b.bmp", dir + "/Textures/herbe.bmp",
                                 dir + "/out/P.bgl", up + "/shared/P_Excl.bgl"})
      std::ofstream(f) << "BM";
    const std::string project = root + "/" + proj + "/P.LWM";
    test::Make_Sample_Project(project);
    St.Map_Bitmap = "../maps/m.bmp";
    St.Raw_Dir = "../raws/";
    St.Class_Bgl_Dir = "../class/";
    St.Bgl_Name = "out/P.bgl";
    St.Bgl_Name_Excl = "../shared/P_Excl.bgl";
    St.Objects[2].Attr.Textures[0] = "../shared/b.bmp";
    St.Objects[3].Attr.Textures[5] = "/usr/share/textures/roche.bmp";  // absolute: stays so
    St.Lod_Areas[1].Textures[2] = "Textures\\HERBE.BMP";              // written on Windows
    St.Images[2].Texture_File = "../shared/b.bmp";
    std::string text, problem;
    EXPECT_TRUE(Project_File_Text(project, "", test::Sample_Date(), text, problem)) << problem;
    std::ofstream(project, std::ios::binary) << text;
    return project;
  }

  // Every path of the open project, in one order.
  static std::vector<std::string> Paths() {
    return {St.Map_Bitmap, St.Raw_Dir, St.Class_Bgl_Dir, St.Bgl_Name, St.Bgl_Name_Excl,
            St.Objects[2].Attr.Textures[0], St.Objects[3].Attr.Textures[5], St.Lod_Areas[1].Textures[2],
            St.Images[1].Texture_File};
  }

  // The files of a tree whose project folder is `proj_dir`, in the order of Paths().
  static std::vector<std::string> Tree_Files(const std::string& proj_dir) {
    const std::string up = fs::path(proj_dir).parent_path().string();
    return {up + "/maps/m.bmp",      up + "/raws/",         up + "/class/",
            proj_dir + "/out/P.bgl", up + "/shared/P_Excl.bgl", up + "/shared/b.bmp",
            "/usr/share/textures/roche.bmp", proj_dir + "/Textures/herbe.bmp", up + "/shared/b.bmp"};
  }

  // Each path of the open project names the file of `files` at its place.
  static void Expect_Same_Files(const std::vector<std::string>& files) {
    const std::vector<std::string> paths = Paths();
    ASSERT_EQ(paths.size(), files.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      if (files[i].front() == '/' && files[i].starts_with("/usr/")) {
        EXPECT_EQ(paths[i], files[i]);
        continue;
      }
      std::error_code ec;
      EXPECT_TRUE(fs::equivalent(paths[i], files[i], ec)) << "should name " << files[i];
    }
  }
};

// Opened through a link to its folder, the project's ".." steps lead from the real folder:
// a copy saved anywhere, even into that same folder named another way, keeps its files.
TEST_F(Project_Tree_Test, SaveAsThroughALinkedFolder) {
  const std::string root = app.File("real");
  const std::string project = Make_Tree(root);
  fs::create_directory_symlink(root + "/work/proj", app.File("link"));
  const std::string linked = app.File("link/P.LWM");
  const std::vector<std::string> files = Tree_Files(root + "/work/proj");
  Read(linked);
  Expect_Same_Files(files);

  fs::create_directories(root + "/work/proj/versions");
  fs::create_directories(app.File("elsewhere"));
  for (const std::string& target : {root + "/work/proj/Copie.LWM", app.File("link/versions/V.LWM"),
                                    root + "/work/sibling.LWM", app.File("elsewhere/E.LWM")}) {
    SCOPED_TRACE(target);
    Read(linked);
    ASSERT_TRUE(Project_Save(1, target));
    Read(target);
    Expect_Same_Files(files);
  }
  // Into the same folder named through the link: written as they came.
  Read(linked);
  ASSERT_TRUE(Project_Save(1, app.File("link/Same.LWM")));
  EXPECT_NE(test::Read_File(project).find("0020 \"../maps/m.bmp\"\r\n"), std::string::npos);
  EXPECT_NE(test::Read_File(app.File("link/Same.LWM")).find("0020 \"../maps/m.bmp\"\r\n"), std::string::npos);
}

// Copies saved into a subfolder, a sibling and the parent stay movable: their paths are
// written relative to their own folder, so that a moved tree keeps its files and a copied
// tree uses its own.
TEST_F(Project_Tree_Test, SaveAsKeepsTheTreeMovable) {
  const std::string root = app.File("tree");
  const std::string project = Make_Tree(root, "proj");
  fs::create_directories(root + "/proj/versions");
  fs::create_directories(root + "/other");
  const struct {
    std::string target, map_text;
  } copies[] = {
      {"proj/versions/V.LWM", "../../maps/m.bmp"},
      {"other/S.LWM", "../maps/m.bmp"},
      {"R.LWM", "maps/m.bmp"},
      {"maps/M.LWM", "m.bmp"},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.target);
    Read(project);
    ASSERT_TRUE(Project_Save(1, root + "/" + c.target));
    EXPECT_TRUE(ui.boxes.empty());
    const std::string text = test::Read_File(root + "/" + c.target);
    EXPECT_NE(text.find("0020 \"" + c.map_text + "\"\r\n"), std::string::npos) << text.substr(0, 700);
    EXPECT_NE(text.find("\"/usr/share/textures/roche.bmp\""), std::string::npos) << "absolute stays absolute";
  }

  const std::string moved = app.File("moved/tree"), copied = app.File("copied");
  fs::create_directories(app.File("moved"));
  fs::rename(root, moved);
  fs::copy(moved, copied, fs::copy_options::recursive);
  for (const std::string& at : {moved, copied}) {
    for (const std::string& c : {std::string("proj/P.LWM"), copies[0].target, copies[1].target, copies[2].target,
                                 copies[3].target}) {
      SCOPED_TRACE(at + "/" + c);
      Read(at + "/" + c);
      Expect_Same_Files(Tree_Files(at + "/proj"));
    }
  }
}

// Two file systems are as two drives: a path that leads onto another one is written in full.
TEST_F(Project_Tree_Test, AnotherFileSystemIsNamedInFull) {
  const std::string root = app.File("tree");
  const std::string project = Make_Tree(root, "proj");
  // Enough steps up to reach "/" from the project's folder, then into /proc.
  std::string up;
  const fs::path from_root = fs::canonical(root + "/proj").relative_path();
  for (auto it = from_root.begin(); it != from_root.end(); ++it) up += "../";
  std::string text = test::Read_File(project);
  const std::string old_excl = "0031 \"../shared/P_Excl.bgl\"";
  text.replace(text.find(old_excl), old_excl.size(), "0031 \"" + up + "proc/vx_none/P_Excl.bgl\"");
  std::ofstream(project, std::ios::binary) << text;
  struct stat proc_st{}, root_st{};
  ASSERT_EQ(stat("/proc", &proc_st), 0);
  ASSERT_EQ(stat(root.c_str(), &root_st), 0);
  ASSERT_NE(proc_st.st_dev, root_st.st_dev) << "/proc is a file system of its own";
  fs::create_directories(root + "/other");
  Read(project);
  ASSERT_TRUE(Project_Save(1, root + "/other/S.LWM"));
  const std::string copy = test::Read_File(root + "/other/S.LWM");
  EXPECT_NE(copy.find("0031 \"/proc/vx_none/P_Excl.bgl\"\r\n"), std::string::npos) << copy.substr(0, 700);
  EXPECT_NE(copy.find("0020 \"../maps/m.bmp\"\r\n"), std::string::npos);
}

// In a folder Windows-1252 cannot spell, copies saved below, beside or above the project
// store only names it can spell.
TEST_F(Project_Tree_Test, CopiesInAFolderTheCodePageCannotSpell) {
  const std::string docs = app.File("\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b");
  const std::string project = Make_Tree(docs, "proj");
  fs::create_directories(docs + "/proj/versions");
  fs::create_directories(docs + "/other");
  for (const std::string& target : {docs + "/proj/versions/V.LWM", docs + "/other/S.LWM", docs + "/R.LWM"}) {
    SCOPED_TRACE(target);
    Read(project);
    EXPECT_TRUE(Project_Save(1, target));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    Read(target);
    Expect_Same_Files(Tree_Files(docs + "/proj"));
  }
}

// A project beside its map in a folder whose name Windows-1252 cannot spell: the relative
// name it stores can, so it saves; a copy outside that folder would have to store its name.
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
      {app.File("Ailleurs/Alpes.LWM"), "../" + docs.substr(docs.rfind('/') + 1) + "/carte.bmp"},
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


// A project file without its header lines (the save's date and path, the origin's name):
// what two saves of one project must have alike.
std::string Without_Header(const std::string& file) {
  EXPECT_TRUE(fs::exists(file)) << file;
  std::string text = test::Read_File(file), out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (!line.starts_with("0000 ") && !line.starts_with("0002 ")) out += line;
    at = end;
  }
  return out;
}

// Renames `from` to `to` as a file manager does, from another process.
void Rename_By_Another_Program(const std::string& from, const std::string& to) {
  const char* argv[] = {"mv", "--", from.c_str(), to.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "mv", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A file manager renames the project's folder (or the folder above it) while the project is
// open. The plain save is refused, its folder being gone; the Save As into the renamed
// folder, over the only whole copy, writes every path as it was read, and a copy elsewhere
// names the files where they are now.
TEST_F(Project_Tree_Test, FolderRenamedWhileOpen) {
  const struct {
    std::string renamed, to, proj_now;  // below the tree's root
  } cases[] = {
      {"work/proj", "work/Projet été", "work/Projet été"},
      {"work", "Travail à rendre", "Travail à rendre/proj"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string root = app.File("tree" + std::to_string(++n));
    const std::string project = Make_Tree(root);
    Read(project);
    ASSERT_TRUE(Project_Save(0, ""));  // as this program writes it
    const std::string as_read = Without_Header(project);
    Rename_By_Another_Program(root + "/" + c.renamed, root + "/" + c.to);
    const std::string now = root + "/" + c.proj_now;
    ASSERT_TRUE(fs::exists(now + "/P.LWM"));

    // The plain save names the folder's new place and offers to save there: No writes nothing.
    ui.boxes.clear();
    ui.Answer(IDNO);
    const std::string before = Without_Header(now + "/P.LWM");
    EXPECT_FALSE(Project_Save(0, ""));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(372) ");
    EXPECT_NE(ui.boxes[0].Prompt.find("Nouvelle place : " + now), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_EQ(ui.boxes[0].Flags, MB_ICONQUESTION + MB_YESNO);
    EXPECT_FALSE(fs::exists(project));
    EXPECT_EQ(Without_Header(now + "/P.LWM"), before);
    EXPECT_EQ(St.Project_File, project);

    ui.boxes.clear();
    ASSERT_TRUE(Project_Save(1, now + "/P.LWM"));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    EXPECT_EQ(Without_Header(now + "/P.LWM"), as_read);
    // The open project names its files where they are now, and so does a copy elsewhere.
    Expect_Same_Files(Tree_Files(now));
    fs::create_directories(root + "/other");
    ASSERT_TRUE(Project_Save(1, root + "/other/S.LWM"));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    for (const std::string& saved : {now + "/P.LWM", root + "/other/S.LWM"}) {
      Read(saved);
      Expect_Same_Files(Tree_Files(now));
    }
  }
}

// Yes to the offer: the project is saved at its folder's new place, whose file it is from
// then on, its paths written as they were read; nothing is made at the old place.
TEST_F(Project_Tree_Test, PlainSaveAfterTheFolderWasRenamedSavesAtItsNewPlace) {
  const std::string root = app.File("tree");
  const std::string project = Make_Tree(root);
  Read(project);
  // Chosen in full inside the folder: it follows the folder too.
  std::ofstream(root + "/work/proj/Textures/choisi.bmp") << "BM";
  St.Objects[3].Attr.Textures[1] = root + "/work/proj/Textures/choisi.bmp";
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string as_read = Without_Header(project);
  Rename_By_Another_Program(root + "/work/proj", root + "/work/Projet été");
  const std::string now = root + "/work/Projet été";
  ui.boxes.clear();
  ui.Answer(IDYES);
  ASSERT_TRUE(Project_Save(0, ""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 6), "(372) ");
  EXPECT_EQ(St.Project_File, now + "/P.LWM");
  EXPECT_EQ(Without_Header(now + "/P.LWM"), as_read);
  EXPECT_FALSE(fs::exists(root + "/work/proj"));
  Expect_Same_Files(Tree_Files(now));
  EXPECT_EQ(St.Objects[3].Attr.Textures[1], now + "/Textures/choisi.bmp");
  // The next save is a plain one, without a question.
  ui.boxes.clear();
  ASSERT_TRUE(Project_Save(0, ""));
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
}

// A folder moved as file managers move it across drives: copied whole, then removed. The
// Save As into the copy writes the paths as they were read; one elsewhere that would name
// nothing says which first, and writes only when told to.
TEST_F(Project_Tree_Test, SaveAsThatWouldLoseFilesSaysWhichFirst) {
  const std::string root = app.File("tree");
  const std::string project = Make_Tree(root);
  std::ofstream(root + "/work/proj/hiver.bmp") << "BM";  // every file of the project is there
  Read(project);
  ASSERT_TRUE(Project_Save(0, ""));  // as this program writes it
  const std::string as_read = Without_Header(project);
  fs::copy(root + "/work", root + "/copied", fs::copy_options::recursive);
  fs::remove_all(root + "/work");
  fs::create_directories(root + "/other");
  const std::string copy = root + "/other/S.LWM";

  ui.boxes.clear();
  ui.Answer(IDCANCEL);
  EXPECT_FALSE(Project_Save(1, copy));
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string& said = ui.boxes[0].Prompt;
  EXPECT_EQ(said.substr(0, 5), "(45) ");
  EXPECT_EQ(ui.boxes[0].Flags, MB_ICONEXCLAMATION + MB_OKCANCEL);
  EXPECT_FALSE(fs::exists(copy)) << "nothing written before the user goes on";
  // Each path whose file is gone from there is named with the text the copy would hold; one
  // that named nothing before, and is written as it was, is no loss of the copy's making.
  EXPECT_NE(said.find("Carte : ../work/maps/m.bmp"), std::string::npos) << said;
  EXPECT_NE(said.find("Nom bgl : ../work/proj/out/P.bgl"), std::string::npos) << said;
  EXPECT_NE(said.find("Zone LOD 1, texture 3 : ../work/proj/Textures/herbe.bmp"), std::string::npos) << said;
  EXPECT_NE(said.find("Texture placée 2, saison 5 : ../work/proj/hiver.bmp"), std::string::npos) << said;
  EXPECT_EQ(said.find("roche.bmp"), std::string::npos) << said;

  ui.boxes.clear();
  ui.Answer(IDOK);
  EXPECT_TRUE(Project_Save(1, copy));
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(fs::exists(copy));

  ui.boxes.clear();
  ASSERT_TRUE(Project_Save(1, root + "/copied/proj/P.LWM"));
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  EXPECT_EQ(Without_Header(root + "/copied/proj/P.LWM"), as_read);
}

// The folder copied to another disk before any generation, and the old one removed: the
// Save As into the copy keeps the BGL names as they were read, their folder being there.
TEST_F(Project_Tree_Test, SaveAsIntoACopyKeepsOutputsNotYetMadeAsRead) {
  const std::string root = app.File("tree");
  const std::string project = Make_Tree(root);
  fs::remove(root + "/work/proj/out/P.bgl");
  fs::remove(root + "/work/shared/P_Excl.bgl");
  std::ofstream(root + "/work/proj/hiver.bmp") << "BM";  // every file the project reads is there
  Read(project);
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string as_read = Without_Header(project);
  fs::copy(root + "/work", root + "/copied", fs::copy_options::recursive);
  fs::remove_all(root + "/work");
  ui.boxes.clear();
  ASSERT_TRUE(Project_Save(1, root + "/copied/proj/P.LWM"));
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  const std::string copy = Without_Header(root + "/copied/proj/P.LWM");
  EXPECT_NE(copy.find("0030 \"out/P.bgl\""), std::string::npos) << copy.substr(0, 600);
  EXPECT_NE(copy.find("0031 \"../shared/P_Excl.bgl\""), std::string::npos) << copy.substr(0, 600);
  EXPECT_EQ(copy, as_read);
}

// A project opened through a link to its file: its folder is the real file's, for what it
// reads as for what it saves, and a save replaces the file behind the link.
TEST_F(Project_Tree_Test, OpenedThroughALinkToItsFile) {
  const std::string root = app.File("real");
  const std::string project = Make_Tree(root);
  Read(project);
  ASSERT_TRUE(Project_Save(0, ""));  // as this program writes it
  const std::string as_read = Without_Header(project);
  fs::create_directories(app.File("desk"));
  fs::create_directories(app.File("desk/sub"));
  const struct {
    std::string link, target;
  } links[] = {
      {app.File("desk/Demo.LWM"), project},
      {app.File("desk/sub/Rel.LWM"), "../../real/work/proj/P.LWM"},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.link);
    fs::create_symlink(l.target, l.link);
    Read(l.link);
    Expect_Same_Files(Tree_Files(root + "/work/proj"));
    ASSERT_TRUE(Project_Save(0, ""));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    EXPECT_TRUE(fs::is_symlink(l.link));
    EXPECT_EQ(Without_Header(project), as_read);
  }
  // A Save As onto a link to a file in another folder: relative to that file's folder.
  fs::create_directories(root + "/work/versions");
  std::ofstream(root + "/work/versions/V.LWM") << "old";
  fs::create_symlink(root + "/work/versions/V.LWM", app.File("desk/V.LWM"));
  Read(app.File("desk/Demo.LWM"));
  ASSERT_TRUE(Project_Save(1, app.File("desk/V.LWM")));
  EXPECT_TRUE(fs::is_symlink(app.File("desk/V.LWM")));
  EXPECT_NE(test::Read_File(root + "/work/versions/V.LWM").find("0020 \"../maps/m.bmp\"\r\n"), std::string::npos);
  Read(root + "/work/versions/V.LWM");
  Expect_Same_Files(Tree_Files(root + "/work/proj"));
}

// A Save As onto the open file under another spelling is the open file all the same:
// message 14, nothing written, and the next plain save finds its file as it left it.
TEST_F(Project_Tree_Test, SaveAsOntoTheOpenFileUnderAnotherSpelling) {
  const std::string root = app.File("tree");
  const std::string project = Make_Tree(root, "proj");
  fs::create_directory_symlink(root + "/proj", app.File("linked"));
  fs::create_symlink(project, app.File("file link.LWM"));
  Cwd_Here cwd(root + "/proj");
  for (const std::string& spelling : {root + "/proj/./P.LWM", app.File("linked/P.LWM"), root + "/proj/../proj/P.LWM",
                                      std::string("./P.LWM"), std::string("P.LWM"), app.File("file link.LWM")}) {
    SCOPED_TRACE(spelling);
    Read(project);
    const std::string before = test::Read_File(project);
    const auto stamp = fs::last_write_time(project);
    ui.boxes.clear();
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(1, spelling));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(14) ");
    EXPECT_EQ(test::Read_File(project), before);
    EXPECT_EQ(fs::last_write_time(project), stamp);
    ui.boxes.clear();
    EXPECT_TRUE(Project_Save(0, ""));
    EXPECT_TRUE(ui.boxes.empty()) << "no false alarm: " << ui.boxes[0].Prompt;
  }
}
}  // namespace
}  // namespace vx
