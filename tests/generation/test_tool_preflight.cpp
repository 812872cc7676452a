// What would make every outside tool fail is found before any of them runs: the whole
// generation (the real process layer, the stand-in tools) shows one message, naming the
// cause, and no tool starts. Also the temporary outputs of killed runs, names holding "\",
// and one generation at a time per program folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/grid.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/class_rasters.h"
#include "generation/generation_command.h"
#include "generation/generation_lock.h"
#include "generation/lwm_source.h"
#include "generation/tool_files.h"
#include "generation/tool_preflight.h"
#include "generation/vtp_source.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class Env {
 public:
  Env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Env() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Whether this process can make a file in the folder (tried, not guessed).
bool Can_Write_In(const std::string& folder) {
  const std::string probe = folder + "/.probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// The immutable flag of a folder (a folder even root cannot write in).
bool Set_Immutable(const std::string& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// A folder nothing can be written in, for whoever runs the tests: its rights, and for root
// (whom rights do not stop) the immutable flag. Undone by Make_Writable.
::testing::AssertionResult Make_Read_Only(const std::string& folder) {
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (Can_Write_In(folder)) Set_Immutable(folder, true);
  if (Can_Write_In(folder))
    return ::testing::AssertionFailure() << "cannot make " << folder << " read-only for this user on this file system";
  return ::testing::AssertionSuccess();
}

void Make_Writable(const std::string& folder) {
  Set_Immutable(folder, false);
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
}

T_Obj_Attr Lit_Line() {
  T_Obj_Attr a = New_Object_Attr();
  a.Surf_Shore = 2;
  a.Line_Night = 1;
  a.Line_Texture = 1100;
  a.Largeur = 100;
  return a;
}

class Tool_Preflight_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    test::Set_Test_Calibration();
    app_.Write("Out/.keep", "");
    St.Bgl_Name = app_.File("Out/Lake.bgl");
    St.Bgl_Name_Excl = app_.File("Out/Lake_Excl.bgl");
    St.Project_File = app_.File("Projets/Lac.vxm");
    // Exclusions and an LWM polygon: two compiler runs when nothing stands in the way.
    St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
    test::Add_Polygon({{110, 110}, {190, 110}, {190, 190}, {110, 190}});
    for (const std::string& tool : Tool_Names()) test::Install_Standin(app_, tool);
  }
  void TearDown() override {
    for (const std::string& f : read_only_) Make_Writable(f);
  }

  void Add_Land_Class() {
    const int32_t i = LC_Cell_Add();
    St.LC_Cells[i].Key = {400, 128, 5, 7};
    St.LC_Cells[i].Class = 1;
    St.Class_Bgl_Dir = app_.File("Classes");
  }
  std::string Land_Class_Output() const {
    const std::vector<T_Class_Sample> s = Class_Samples_Build(&St.LC_Cells[0], St.LC_Cell_Count);
    return St.Class_Bgl_Dir + "/" + Class_Area_Name(Land_Twin, s[0].Col5, s[0].Row5) + ".bgl";
  }

  // The tools as Windows programs, and a wine that records that it was started.
  void Windows_Tools(bool wine_on_path) {
    for (const std::string& tool : Tool_Names()) app_.Write(tool, "MZ a Windows program");
    fs::create_directories(app_.File("bin"));
    if (wine_on_path) {
      app_.Write("bin/wine", "#!/bin/sh\necho \"$@\" >> \"$0.runs\"\nexit 1\n");
      fs::permissions(app_.File("bin/wine"), fs::perms::owner_all);
    }
    // Only the test's folder: a wine installed on the machine is not found.
    path_.emplace("PATH", app_.File("bin"));
  }
  // A prefix with the given drives (lower-case letters) leading to folders of the test.
  void Prefix(const std::string& letters) {
    fs::create_directories(app_.File("prefix/dosdevices"));
    for (char l : letters) {
      const std::string root = app_.File(std::string("prefix/drive_") + l);
      fs::create_directories(root);
      fs::create_directory_symlink(root, app_.File(std::string("prefix/dosdevices/") + l + ":"));
    }
    prefix_.emplace("WINEPREFIX", app_.File("prefix"));
  }

  // The whole generation, with answers for the boxes it is expected to show.
  void Generate(int boxes) {
    for (int i = 0; i < boxes; ++i) ui_.Answer(IDOK);
    Generation_Command(port_);
  }
  // How many times any tool ran (the stand-ins, or wine for the Windows ones).
  std::size_t Tool_Runs() const {
    std::size_t n = 0;
    for (const std::string& tool : Tool_Names())
      if (fs::exists(app_.File(tool + ".log"))) n += test::Standin_Runs(app_, tool).size();
    if (fs::exists(app_.File("bin/wine.runs"))) {
      const std::string runs = test::Read_File(app_.File("bin/wine.runs"));
      n += static_cast<std::size_t>(std::count(runs.begin(), runs.end(), '\n'));
    }
    return n;
  }
  // Exactly one box: message `number` (in the chosen language) naming `named`.
  ::testing::AssertionResult One_Box(int number, const std::string& named) const {
    if (ui_.boxes.size() != 1) {
      auto r = ::testing::AssertionFailure() << ui_.boxes.size() << " boxes:";
      for (const auto& b : ui_.boxes) r << "\n  " << b.Prompt;
      return r;
    }
    const std::string& p = ui_.boxes[0].Prompt;
    const int shown = St.Language == "US" ? number + 500 : number;
    if (p.rfind("(" + std::to_string(shown) + ") ", 0) != 0 || p.find("????") != std::string::npos)
      return ::testing::AssertionFailure() << "not message " << shown << ": " << p;
    if (p.size() < named.size() + 2 || p.compare(p.size() - named.size() - 2, std::string::npos, "\r\n" + named) != 0)
      return ::testing::AssertionFailure() << "does not name " << named << ": " << p;
    return ::testing::AssertionSuccess();
  }

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  std::optional<Env> path_, prefix_;
  std::vector<std::string> read_only_;
};

TEST_F(Tool_Preflight_Test, NothingInTheWayTheToolsRun) {
  Add_Land_Class();
  fs::create_directories(St.Class_Bgl_Dir);
  Generate(0);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_GE(Tool_Runs(), 5u);
  EXPECT_TRUE(fs::exists(St.Bgl_Name_Excl));
  EXPECT_TRUE(fs::exists(Land_Class_Output()));
}

// Windows tools and no wine on the PATH: one message that they need wine, in either language.
TEST_F(Tool_Preflight_Test, WindowsToolsWithoutWineSayTheyNeedIt) {
  Windows_Tools(false);
  for (const char* language : {"FR", "US"}) {
    St.Language = language;
    ui_.boxes.clear();
    Generate(1);
    EXPECT_TRUE(One_Box(msg::Tools_Need_Wine, App_Path("bglc.exe"))) << language;
  }
  EXPECT_EQ(Tool_Runs(), 0u);
  EXPECT_TRUE(ui_.boxes[0].Prompt.find("Wine") != std::string::npos);
}

// WINEPREFIX naming a folder wine cannot use: one message naming it and the cause found, in
// the chosen language, and wine never starts.
TEST_F(Tool_Preflight_Test, APrefixWineCannotUseIsNamedWithItsCause) {
  Windows_Tools(true);
  app_.Write("a_file", "x");
  fs::create_directories(app_.File("driveless/dosdevices"));
  const struct {
    std::string prefix, french, english;
  } cases[] = {
      {app_.File("no/such/parent/prefix"),
       "Le dossier où il doit être créé n'existe pas : " + app_.File("no/such/parent"),
       "The folder it is to be made in does not exist: " + app_.File("no/such/parent")},
      {app_.File("a_file"), "C'est un fichier, pas un dossier.", "It is a file, not a folder."},
      {"relative/prefix", "WINEPREFIX n'est pas un chemin absolu : il doit commencer par /.",
       "WINEPREFIX is not an absolute path: it must begin with /."},
      {app_.File("driveless"),
       "Il n'a aucun lecteur : son dossier dosdevices ne contient aucune lettre de lecteur.",
       "It has no drive: its dosdevices folder holds no drive letter."},
  };
  for (const auto& c : cases) {
    for (const char* language : {"FR", "US"}) {
      St.Language = language;
      Env env("WINEPREFIX", c.prefix);
      ui_.boxes.clear();
      Generate(1);
      const std::string cause = St.Language == "US" ? c.english : c.french;
      EXPECT_TRUE(One_Box(msg::Wine_Prefix_Unusable, c.prefix + "\r\n" + cause)) << c.prefix;
    }
  }
  EXPECT_EQ(Tool_Runs(), 0u);
  // A prefix wine makes itself (its folder missing, its parent there) is no cause.
  Env env("WINEPREFIX", app_.File("new_prefix"));
  EXPECT_FALSE(Tool_Preflight().Refused());
}

// The usual first run: no tools in the program folder yet. One message, before anything
// runs, naming the folder and the tools this generation needs; none of the tools' own.
TEST_F(Tool_Preflight_Test, MissingToolsAreNamedWithTheirFolder) {
  const struct {
    std::vector<std::string> removed;
    bool classes, lights;
    std::string named;
  } cases[] = {
      {Tool_Names(), true, true, "bglc.exe, scasm.exe, ResampleV11.exe, tmfcompress.exe, tmf2bgl.exe"},
      {Tool_Names(), false, false, "bglc.exe"},
      {{"scasm.exe", "tmf2bgl.exe"}, true, true, "scasm.exe, tmf2bgl.exe"},
      {{"scasm.exe", "tmf2bgl.exe"}, false, true, "scasm.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    SetUp();
    if (c.classes) {
      Add_Land_Class();
      fs::create_directories(St.Class_Bgl_Dir);
    }
    if (c.lights) test::Add_Object({{120, 120}, {180, 160}}, Lit_Line());
    for (const std::string& tool : c.removed) fs::remove(app_.File(tool));
    for (const char* language : {"FR", "US"}) {
      St.Language = language;
      ui_.boxes.clear();
      Generate(1);
      EXPECT_TRUE(One_Box(msg::Tools_Missing, St.App_Dir + "\r\n" + c.named)) << language;
    }
    EXPECT_EQ(Tool_Runs(), 0u);
    EXPECT_FALSE(fs::exists(St.Bgl_Name_Excl));
    for (const std::string& tool : Tool_Names()) fs::remove(app_.File(tool + ".log"));
    for (const std::string& tool : Tool_Names()) test::Install_Standin(app_, tool);
  }
  // The tools a project without classes or night lights does not run need not be there.
  SetUp();
  for (const char* tool : {"scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"})
    fs::remove(app_.File(tool));
  ui_.boxes.clear();
  Generate(0);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_TRUE(fs::exists(St.Bgl_Name_Excl));
}

// A path with a drive letter and native tools (no wine): no folder of this system has that name.
TEST_F(Tool_Preflight_Test, ADrivePathWithNativeToolsNamesNoFolder) {
  for (const std::string& bgl : {std::string("Q:\\Scenery\\Lake.bgl"), std::string("C:\\Lake.bgl")}) {
    St.Bgl_Name = bgl;
    ui_.boxes.clear();
    Generate(1);
    EXPECT_TRUE(One_Box(msg::Path_Windows_Form, bgl)) << bgl;
    EXPECT_NE(ui_.boxes[0].Prompt.find("aucun dossier de ce système n'a ce nom"), std::string::npos);
  }
  EXPECT_EQ(Tool_Runs(), 0u);
}

// A project made on Windows: its paths with a drive letter reach the tools as written. The
// one no drive of the prefix reaches is named; one on a drive it has is still no Linux path.
TEST_F(Tool_Preflight_Test, WindowsFormPathsAreNamed) {
  Windows_Tools(true);
  Prefix("z");
  const struct {
    std::string bgl, excl, class_dir;
    int number;
    std::string named;
  } cases[] = {
      {"C:\\Scenery\\Lake.bgl", app_.File("Out/Lake_Excl.bgl"), "", msg::Path_No_Drive, "C:\\Scenery\\Lake.bgl"},
      {app_.File("Out/Lake.bgl"), "Q:\\Lake_Excl.bgl", "", msg::Path_No_Drive, "Q:\\Lake_Excl.bgl"},
      {app_.File("Out/Lake.bgl"), app_.File("Out/Lake_Excl.bgl"), "q:/Classes", msg::Path_No_Drive, "q:/Classes"},
      {"Z:\\Out\\Lake.bgl", app_.File("Out/Lake_Excl.bgl"), "", msg::Path_Windows_Form, "Z:\\Out\\Lake.bgl"},
      {"q:Lake.bgl", app_.File("Out/Lake_Excl.bgl"), "", msg::Path_No_Drive, "q:Lake.bgl"},  // relative to q:
  };
  Add_Land_Class();
  for (const auto& c : cases) {
    St.Bgl_Name = c.bgl;
    St.Bgl_Name_Excl = c.excl;
    St.Class_Bgl_Dir = c.class_dir.empty() ? app_.File("Out") : c.class_dir;
    ui_.boxes.clear();
    Generate(1);
    EXPECT_TRUE(One_Box(c.number, c.named)) << c.named;
  }
  EXPECT_EQ(Tool_Runs(), 0u);
}

// A folder the generation writes in that cannot be written: named, once.
TEST_F(Tool_Preflight_Test, AReadOnlyFolderIsNamed) {
  Add_Land_Class();
  fs::create_directories(St.Class_Bgl_Dir);
  for (const std::string& folder : {app_.File("Out"), St.Class_Bgl_Dir}) {
    read_only_.push_back(folder);
    ASSERT_TRUE(Make_Read_Only(folder));
    ui_.boxes.clear();
    Generate(1);
    EXPECT_TRUE(One_Box(msg::Output_Folder_Read_Only, folder));
    Make_Writable(folder);
  }
  EXPECT_EQ(Tool_Runs(), 0u);
}

// A class folder (or an output folder) that does not exist: named, and said so.
TEST_F(Tool_Preflight_Test, AMissingFolderIsNamed) {
  Add_Land_Class();
  St.Class_Bgl_Dir = app_.File("Classes d'été");
  Generate(1);
  EXPECT_TRUE(One_Box(msg::Output_Folder_Missing, St.Class_Bgl_Dir));
  EXPECT_NE(ui_.boxes[0].Prompt.find("n'existe pas"), std::string::npos);
  fs::create_directories(St.Class_Bgl_Dir);
  St.Bgl_Name = app_.File("Sorties/Lake.bgl");
  ui_.boxes.clear();
  Generate(1);
  EXPECT_TRUE(One_Box(msg::Output_Folder_Missing, app_.File("Sorties")));
  EXPECT_EQ(Tool_Runs(), 0u);
}

// A folder where an output goes, empty or not: named, and never removed.
TEST_F(Tool_Preflight_Test, AFolderWhereAnOutputGoesIsNamedAndKept) {
  Add_Land_Class();
  fs::create_directories(St.Class_Bgl_Dir);
  const std::string cases[] = {Land_Class_Output(), app_.File("Out/Lake_3.bgl"), St.Bgl_Name_Excl};
  for (const std::string& folder : cases) {
    fs::create_directories(folder);
    ui_.boxes.clear();
    Generate(1);
    EXPECT_TRUE(One_Box(msg::Output_Is_Folder, folder));
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    fs::remove(folder);
  }
  EXPECT_EQ(Tool_Runs(), 0u);
  // Nor by the tool chain's own clean-up.
  fs::create_directories(app_.File("Out/empty.bgl"));
  EXPECT_FALSE(Delete_If_Exists(app_.File("Out/empty.bgl")));
  EXPECT_TRUE(fs::is_directory(app_.File("Out/empty.bgl")));
}

// An output name longer than the file system takes: named once, before the tools run; the
// longest that fits generates.
TEST_F(Tool_Preflight_Test, AnOutputNameTooLongIsNamed) {
  // The longest names add "_9001.bgl" (9 bytes, the night lights) to the base.
  const struct {
    std::string base;
    bool refused;
  } cases[] = {
      {std::string(246, 'n'), false},
      {std::string(247, 'n'), true},
      {"é" + std::string(245, 'n'), true},  // 247 bytes
  };
  for (const auto& c : cases) {
    St.Bgl_Name = app_.File("Out/" + c.base + ".bgl");
    ui_.boxes.clear();
    const std::size_t runs_before = Tool_Runs();
    Generate(c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_TRUE(One_Box(msg::Output_Name_Too_Long, app_.File("Out/" + c.base + "_9001.bgl"))) << c.base.size();
      EXPECT_EQ(Tool_Runs(), runs_before);
    } else {
      EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
      EXPECT_TRUE(fs::exists(app_.File("Out/" + c.base + "_3.bgl")));
    }
  }
}

// An output that cannot take its own name once its tool under wine has written it under a
// temporary one (a folder of that name made meanwhile): message 290 alone, never a second
// one saying the compiler produced nothing.
TEST_F(Tool_Preflight_Test, AnOutputKeptUnderItsTemporaryNameIsSaidOnce) {
  Windows_Tools(true);
  fs::copy_file(VX_ARGV_RECORDER, app_.File("bin/wine"), fs::copy_options::overwrite_existing);
  fs::create_directories(app_.File("prefix/dosdevices"));
  fs::create_directory_symlink("/", app_.File("prefix/dosdevices/z:"));
  Env prefix("WINEPREFIX", app_.File("prefix"));
  const std::string source = App_Path("Vexmoria$_Poly_LWM.asm"), target = app_.File("Out/Été_3.bgl");
  app_.Write("Vexmoria$_Poly_LWM.asm", "; source\r\n");
  Env out("VX_ARGV_OUT", app_.File("argv.out"));
  Env write("VX_WRITE_ARG", "3");  // wine's arguments: the program, the source, the output
  Env block("VX_MAKE_DIR", target);
  const struct {
    const char* what;
    std::function<void()> compile;
  } cases[] = {
      {"LWM", [&] { Lwm_Source_Compile(source, target, "BGLC.exe not found"); }},
      {"VTP", [&] { Vtp_Source_Compile(source, target, false); }},
  };
  for (const auto& c : cases) {
    ui_.boxes.clear();
    ui_.Answer(IDOK);
    c.compile();
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(ui_.boxes[0].Prompt.rfind("(290) ", 0), 0u) << c.what << ": " << ui_.boxes[0].Prompt;
    EXPECT_TRUE(fs::is_directory(target));
    fs::remove_all(target);
    for (const fs::directory_entry& e : fs::directory_iterator(app_.File("Out")))
      if (e.path().filename().string().rfind("vexmoria-out-", 0) == 0) fs::remove(e.path());
  }
}

// A name holding "\" is a name: every generator writes its output under it, the night
// lights too, and the next generation finds them all to delete.
TEST_F(Tool_Preflight_Test, ANameHoldingABackslashIsWrittenByEveryGenerator) {
  St.Bgl_Name = app_.File("Out/a\\b.bgl");
  St.Bgl_Name_Excl = app_.File("Out/a\\b_Excl.bgl");
  test::Add_Object({{100, 100}, {300, 100}}, Lit_Line());
  Generate(0);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  for (const char* name : {"Out/a\\b_Excl.bgl", "Out/a\\b_3.bgl", "Out/a\\b_9001.bgl"})
    EXPECT_TRUE(fs::is_regular_file(app_.File(name))) << name;
  EXPECT_FALSE(fs::exists(app_.File("Out/a")));
  app_.Write("Out/a\\b_9002.bgl", "of an earlier generation");
  Generate(0);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_FALSE(fs::exists(app_.File("Out/a\\b_9002.bgl")));
  EXPECT_TRUE(fs::exists(app_.File("Out/a\\b_9001.bgl")));
}

// The temporary outputs a killed generation left in the output folders go at the next
// generation's start, whatever its names; a running program's and the user's files stay.
TEST_F(Tool_Preflight_Test, TemporaryOutputsOfAKilledRunGoAtTheStart) {
  Add_Land_Class();
  fs::create_directories(St.Class_Bgl_Dir);
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  const std::string d = std::to_string(dead), live = std::to_string(::getppid());
  const std::string left[] = {"Out/vexmoria-out-" + d + "-1.bgl", "Out/vexmoria-out-" + d + "-2",
                              "Classes/vexmoria-out-" + d + "-7.bgl"};
  const std::string kept[] = {"Out/vexmoria-out-" + live + "-1.bgl", "Out/vexmoria-out-notes.txt", "Out/Lake_old.bgl"};
  for (const std::string& f : left) app_.Write(f, "x");
  for (const std::string& f : kept) app_.Write(f, "x");
  Generate(0);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  for (const std::string& f : left) EXPECT_FALSE(fs::exists(app_.File(f))) << f;
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(app_.File(f))) << f;
}

// A second copy of the program generating from the same program folder: told which
// project the first generates, and nothing runs; once the first has ended, it generates.
TEST_F(Tool_Preflight_Test, OneGenerationAtATimePerProgramFolder) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    Generation_Lock lock(St.App_Dir, "/home/pilote/Projets/Alpes été.vxm");
    const char c = lock.Held() ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    char x;
    while (::read(done[0], &x, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Generate(1);
  EXPECT_TRUE(One_Box(msg::Generation_Elsewhere, "/home/pilote/Projets/Alpes été.vxm"));
  EXPECT_EQ(Tool_Runs(), 0u);
  ::close(done[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ::close(ready[0]);
  ui_.boxes.clear();
  Generate(0);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_GE(Tool_Runs(), 2u);
  // Ended, the generation leaves the lock free for the other copy.
  Generation_Lock again(St.App_Dir, "x");
  EXPECT_TRUE(again.Held());
}

}  // namespace
}  // namespace vx
