// The whole generation under real wine, as a Linux user runs the outside tools: the five
// tools are Windows programs of our own (windows_tool.c, built with mingw-w64) that open
// every file they are given through the Windows file API and check what they receive. One
// Wine prefix, made here, serves every run; the simulator's key is written into its
// registry by wine itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "core/project_file.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/class_rasters.h"
#include "generation/generation_command.h"
#include "platform/files.h"
#include "generation/tool_run.h"
#include "platform/job_runner.h"
#include "platform/process.h"
#include "platform/wine_session.h"
#include "tests/generation/gen_test_util.h"
#include "tests/support/proc_stat.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const char* const Tools[] = {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"};

std::string On_Path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return {};
}

// Runs a program as the user would from a terminal, outside the program's process layer (a
// server it starts is the user's, not a step's); "" when it ran and exited 0.
std::string Run_Outside(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A server started so keeps what it was given: nothing of the test runner's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return args[0] + ": cannot start";
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : args[0] + ": failed";
}

// The first NUL-separated fields of a /proc file, joined by blanks. A process whose first
// thread has ended tells them only through a thread still running.
std::string Proc_Text(pid_t pid, const char* leaf) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string text = test::Read_File(dir + "/" + leaf);
  std::error_code ec;
  for (fs::directory_iterator t(dir + "/task", ec), end; text.empty() && !ec && t != end; t.increment(ec))
    text = test::Read_File(t->path().string() + "/" + leaf);
  std::replace(text.begin(), text.end(), '\0', '\n');
  return text;
}

// The processes of the test's prefix (WINEPREFIX in their environment) whose command line
// holds `word`, or whose name starts with it when `by_name`. One shown as a zombie is left
// out unless a thread of it still runs (a service its server left half-ended).
std::vector<pid_t> Prefix_Processes(const std::string& prefix, const std::string& word, bool by_name) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (!test::Proc_Runs(test::Proc_Stat_Of(pid))) continue;
    const std::string stat = test::Read_File("/proc/" + name + "/stat");
    const std::string text = by_name ? stat.substr(stat.find('(') + 1) : Proc_Text(pid, "cmdline");
    if (by_name ? text.rfind(word, 0) != 0 : text.find(word) == std::string::npos) continue;
    if (Proc_Text(pid, "environ").find("\nWINEPREFIX=" + prefix + "\n") == std::string::npos &&
        Proc_Text(pid, "environ").rfind("WINEPREFIX=" + prefix + "\n", 0) != 0)
      continue;
    found.push_back(pid);
  }
  return found;
}

// Runs a command line through the process layer (no shell); "" when it ran and exited 0.
std::string Run_Command(const std::string& cmd) {
  Run_Result r = Process_Run_Wait(cmd);
  if (!r.started) return cmd + ": " + r.error;
  if (r.exit_code != 0) return cmd + ": exit code " + std::to_string(r.exit_code);
  return {};
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(test::Read_File(path));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// A sanitizer's report goes to stderr as it ends the program: there it must stay.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Wine_Stderr_Kept = false;
#else
constexpr bool Wine_Stderr_Kept = true;
#endif

// Sends this process's stderr, which wine and the tools inherit, to a file while it lives:
// wine says there why a program could not start, and a tool why it failed.
class Wine_Stderr_Capture {
 public:
  explicit Wine_Stderr_Capture(const std::string& path) : path_(path) {
    if (!Wine_Stderr_Kept) return;
    std::fflush(stderr);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    saved_ = ::dup(2);
    if (saved_ >= 0) ::dup2(fd, 2);
    ::close(fd);
  }
  ~Wine_Stderr_Capture() { End(); }
  Wine_Stderr_Capture(const Wine_Stderr_Capture&) = delete;
  Wine_Stderr_Capture& operator=(const Wine_Stderr_Capture&) = delete;

  // Gives stderr back; what was written to it meanwhile.
  std::string End() {
    if (saved_ < 0) return "(not kept, so in the output above)";
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    return test::Read_File(path_);
  }

 private:
  std::string path_;
  int saved_ = -1;
};

// Notes the wineservers that serve the prefix while each tool of a generation runs, and stops
// the generation once `marker` exists (never when it is empty).
class Servers_Seen final : public Job_Waiter {
 public:
  Servers_Seen(std::string prefix, std::string marker) : prefix_(std::move(prefix)), marker_(std::move(marker)) {}
  void Wait(Job& job) override {
    const bool tool = job.Title() != "wineserver";
    tool_jobs += tool;
    // Each look reads the whole process table: not so often that the tools wait for the CPU.
    while (!job.Wait_For(std::chrono::milliseconds(100))) {
      if (tool)
        for (pid_t s : Prefix_Processes(prefix_, "wineserver", true)) servers.insert(s);
      if (stopped || marker_.empty() || !fs::exists(marker_)) continue;
      stopped_at = std::chrono::steady_clock::now();
      stopped = true;
      Generation_Stop();
    }
  }
  std::set<pid_t> servers;
  int tool_jobs = 0;
  bool stopped = false;
  std::chrono::steady_clock::time_point stopped_at;

 private:
  std::string prefix_, marker_;
};

class Wine_Generation : public ::testing::Test {
 protected:
  // The prefix, once for every test of the program; removed at the end.
  static void SetUpTestSuite() {
    for (const char* p : {"wine", "wineboot", "wineserver"})
      if (On_Path(p).empty()) setup_error += std::string(p) + " is not on the PATH (scripts/setup-deps installs it). ";
    if (!setup_error.empty()) return;
    std::string tmpl = (fs::temp_directory_path() / "vx_wine_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      setup_error = "cannot make a temporary folder";
      return;
    }
    root = tmpl;
    prefix = root + "/prefix";
    // The services wine starts for a session take the stderr of the program whose start
    // brought them up, and one may outlive its server half-ended (a thread left): a file of
    // the run, never the test runner's pipe, which it would hold open for good.
    if (Wine_Stderr_Kept) {
      std::fflush(stderr);
      const int fd = ::open((root + "/wine-stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        saved_stderr = ::dup(2);
        ::dup2(fd, 2);
        ::close(fd);
      }
    }
    // Wine keeps its server's folder in TMPDIR: inside ours, it goes with it.
    if (const char* t = std::getenv("TMPDIR")) old_tmpdir = t;
    ::setenv("TMPDIR", root.c_str(), 1);
    // No display: wine stays headless. No menu entries written into the user's home.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    // Quiet, but for what says why a program could not start at all.
    ::setenv("WINEDEBUG", "-all,err+virtual,err+module,err+process", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree=;mshtml=;winemenubuilder.exe=d", 1);
    setup_error = Run_Command("wineboot -i");
    if (!setup_error.empty()) return;
    // As a 32-bit installer writes it (the registry's 32-bit view), and an older one in the
    // 64-bit view.
    for (const std::string& cmd :
         {std::string("wine reg add \"HKLM\\Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0\" "
                      "/v \"EXE Path\" /t REG_SZ /d \"C:\\Program Files (x86)\\Microsoft Games\\FS2002\" /f /reg:32"),
          std::string("wine reg add \"HKLM\\Software\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0\" "
                      "/v path /t REG_SZ /d \"C:\\FS2000\" /f /reg:64"),
          std::string("wineserver -w")}) {  // the server writes the registry files as it ends
      setup_error = Run_Command(cmd);
      if (!setup_error.empty()) return;
    }
    // Then one server for all runs (gone 30 s after the last), the user's own: the
    // generation's steps use it and leave it running.
    setup_error = Run_Outside({"wineserver", "-p30"});
    if (!setup_error.empty()) return;
    std::error_code ec;
    drive_c = fs::canonical(prefix + "/drive_c", ec).string();
    if (ec) setup_error = "the prefix has no drive_c";
  }

  static void TearDownTestSuite() {
    if (!prefix.empty()) {
      Run_Command("wineserver -k");
      // The services of the user's server, which the runs leave to it, may outlive its end
      // half-ended, holding this program's output open for good: they go too.
      for (pid_t p : Prefix_Processes(prefix, "", false))
        if (p != ::getpid()) ::kill(p, SIGKILL);
    }
    if (saved_stderr >= 0) {
      std::fflush(stderr);
      ::dup2(saved_stderr, 2);
      ::close(saved_stderr);
      saved_stderr = -1;
    }
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
    if (old_tmpdir)
      ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

  void SetUp() override { ASSERT_TRUE(setup_error.empty()) << setup_error; }

  // A program folder as the build makes it, with the Windows tools in place of the others.
  void Install_Program(const std::string& dir) {
    fs::create_directories(dir + "/Temp");
    fs::copy(VX_SOURCE_DIR "/resources/Resource", dir + "/Resource", fs::copy_options::recursive);
    for (const char* t : Tools) fs::copy_file(std::string(VX_WINE_TOOLS_DIR) + "/" + t, dir + "/" + t);
    for (const char* inc : {"TDFMacros.inc", "TDFHeaders.inc"}) std::ofstream(dir + "/" + inc) << "; macros\r\n";
    St.App_Dir = dir;
    St.Ini_File = dir + "/Resource/Vexmoria.Ini";
    St.Msg_File = dir + "/Resource/FicErr.txt";
    Set_App_Dir(dir);
  }

  // The demo project in `dir`, with what the ten generators need added, its paths in Linux
  // form, or in Windows form (drive C: of the prefix) when `windows` is set; written to the
  // project file unless `save` is false (the state then holds it). Returns the project file.
  std::string Write_Project(const std::string& dir, bool windows, bool save = true) {
    fs::create_directories(dir + "/Classes");
    fs::create_directories(dir + "/Rasters");
    fs::create_directories(dir + "/Textures");
    for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
      fs::copy_file(std::string(VX_DEMO_DIR) + "/" + f, dir + "/" + f);
    fs::copy_file(std::string(VX_DEMO_DIR) + "/Demo_Texture.bmp", dir + "/Textures/Herbe.bmp");
    const std::string project = dir + "/Demo.LWM";
    Project_Read(project);
    EXPECT_EQ(St.Project_Read_Failed, 0);
    St.Project_File = project;
    St.Project_Is_Open = 1;
    St.Bgl_Name = dir + "/Demo.bgl";
    St.Bgl_Name_Excl = dir + "/Demo_Excl.bgl";
    St.Class_Bgl_Dir = dir + "/Classes";
    St.Raw_Dir = dir + "/Rasters";
    St.Use_Raw_Files = 1;
    St.Reuse_Raw_Files = 1;
    St.Images[1].Texture_File = dir + "/Demo_Texture.bmp";

    T_Obj_Attr shore = New_Object_Attr();  // a lake with a shore: the wide lines
    shore.Surf_Shore = 1;
    shore.Line_Texture = 1024;
    shore.Largeur = 20;
    test::Add_Object({{300, 300}, {520, 300}, {520, 460}, {300, 460}}, shore);
    T_Obj_Attr linked = New_Object_Attr();  // VTP1 polygon on the placed image's texture
    linked.Lwm_Vtp2 = 2;
    linked.Attrib = 1;
    linked.Vtp1_Spec_Nor = 0;
    linked.Linked_Image = St.Images[1].Image_Id;
    test::Add_Object({{700, 760}, {840, 760}, {840, 880}, {700, 880}}, linked);
    T_Obj_Attr own = New_Object_Attr();  // VTP1 polygon with its own texture file
    own.Lwm_Vtp2 = 2;
    own.Attrib = 1;
    own.Vtp1_Spec_Nor = 1;
    own.Land_Class_Opt = 1;
    own.Textures[0] = dir + "/Textures/Herbe.bmp";
    const int32_t own_object = test::Add_Object({{1000, 1000}, {1150, 1000}, {1150, 1150}, {1000, 1150}}, own);
    T_Obj_Attr vtp2 = New_Object_Attr();  // VTP2 polygon of a land class
    vtp2.Lwm_Vtp2 = 1;
    vtp2.Attrib = 1;
    vtp2.Land_Class = 135;
    test::Add_Object({{1300, 900}, {1500, 900}, {1500, 1100}, {1300, 1100}}, vtp2);
    T_Obj_Attr lit = New_Object_Attr();  // a lit road: the night lights
    lit.Surf_Shore = 2;
    lit.Line_Night = 1;
    lit.Line_Texture = 1134;
    lit.Largeur = 20;
    lit.Fermer_Line = 0;
    test::Add_Object({{1200, 200}, {1600, 250}, {1900, 300}}, lit);
    T_Obj_Attr road = New_Object_Attr();  // a textured VTP1 line
    road.Surf_Shore = 2;
    road.Vtp1_Line = 1;
    road.Line_Texture = 1024;
    road.Largeur = 20;
    road.Fermer_Line = 0;
    test::Add_Object({{200, 1000}, {600, 1050}, {900, 1000}}, road);

    if (windows) {
      for (std::string* p : {&St.Map_Bitmap, &St.Bgl_Name, &St.Bgl_Name_Excl, &St.Class_Bgl_Dir, &St.Raw_Dir,
                             &St.Images[1].Texture_File, &St.Objects[own_object].Attr.Textures[0]})
        *p = Windows_Form(*p);
    }
    if (!save) return project;
    std::string text, problem;
    EXPECT_TRUE(Project_File_Text(project, "", std::time(nullptr), text, problem)) << problem;
    std::ofstream(project, std::ios::binary) << text;
    return project;
  }

  // "<drive_c>/users/x" -> "C:\users\x".
  static std::string Windows_Form(const std::string& linux_path) {
    EXPECT_EQ(linux_path.compare(0, drive_c.size(), drive_c), 0) << linux_path;
    std::string w = "C:" + linux_path.substr(drive_c.size());
    for (char& c : w) c = c == '/' ? '\\' : c;
    return w;
  }

  // Opens the project as the main window does and runs the generation command.
  void Open_And_Generate(const std::string& project) {
    Project_Arrays_Reset();
    Project_Read(project);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    ASSERT_TRUE(File_Exists(St.Map_Bitmap)) << St.Map_Bitmap;
    St.Project_File = project;
    St.Project_Is_Open = 1;
    Generate();
  }

  // Runs the generation command, keeping what wine and the tools print for the checks after it.
  void Generate() {
    Wine_Stderr_Capture capture(app_.File("printed.txt"));
    const auto start = std::chrono::steady_clock::now();
    Generation_Command(port_);
    const auto took = std::chrono::steady_clock::now() - start;
    printed_ = capture.End();
    took_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    // For the time a generation takes with a server running and with none.
    std::printf("[ generation ] %lld ms\n", static_cast<long long>(took_ms_));
  }

  // Every output of the generation is there, under the names the project gives them (`base`
  // and `excl` in `dir`); every tool ran, and each run ended well.
  void Expect_Every_Output(const std::string& dir, const std::string& base = "Demo",
                           const std::string& excl = "Demo_Excl.bgl") {
    SCOPED_TRACE("what wine and the tools printed during the generation:\n" +
                 (printed_.empty() ? std::string("(nothing)") : printed_));
    EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
    for (const std::string& f : {excl, base + "_2.bgl", base + "_3.bgl", base + "_9.bgl", base + "_7.bgl",
                                 base + "_5.bgl", base + "_9001.bgl", base + "_8.bgl"})
      EXPECT_TRUE(File_Exists(dir + "/" + f)) << f;
    for (const std::string& f : {excl, base + "_3.bgl", base + "_8.bgl"})
      EXPECT_EQ(test::Read_File(dir + "/" + f).rfind("bglc stand-in output of ", 0), 0u) << f;
    EXPECT_EQ(test::Read_File(dir + "/" + base + "_9001.bgl").rfind("scasm stand-in output of ", 0), 0u);
    // One class BGL and one general raster per LOD5 area of the demo's class cells.
    for (const Class_Twin* twin : {&Land_Twin, &Water_Twin}) {
      const bool land = twin == &Land_Twin;
      std::vector<T_Class_Sample> s = land ? Class_Samples_Build(&St.LC_Cells[0], St.LC_Cell_Count)
                                           : Class_Samples_Build(&St.WC_Cells[0], St.WC_Cell_Count);
      ASSERT_FALSE(s.empty());
      const std::string area = Class_Area_Name(*twin, s[0].Col5, s[0].Row5);
      EXPECT_EQ(test::Read_File(dir + "/Classes/" + area + ".bgl").size(), 257u * 257u) << area;
      EXPECT_TRUE(File_Exists(dir + "/Rasters/" + area + ".Raw")) << area;
    }
    for (const char* t : Tools) {
      const std::vector<std::string> log = Lines(App_Path(t) + ".log");
      int runs = 0;
      for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].rfind("fail", 0), std::string::npos) << t << ": " << log[i];
        if (log[i].rfind("run ", 0) == 0) {
          ++runs;
          // Each run's last line is "ok".
          std::size_t j = i + 1;
          while (j < log.size() && log[j].rfind("run ", 0) != 0) ++j;
          EXPECT_EQ(log[j - 1], "ok") << t;
        }
      }
      EXPECT_GT(runs, 0) << t << " never ran";
    }
    // The VTP1 source names the texture files by their names only.
    const std::string vtp1 = test::Read_File(App_Path("Vexmoria$_VTP1.ASM"));
    EXPECT_NE(vtp1.find("Herbe.bmp"), std::string::npos);
    EXPECT_NE(vtp1.find("Demo_Texture.bmp"), std::string::npos);
  }

  // With no wineserver running for the prefix (the usual case), a generation of the project
  // in dir_, its first bglc run in `bglc_mode`, stopped once that run hangs when `stop` is set.
  // One server serves every tool; nothing the generation started is left after it.
  // `where` names a folder of the test's own for the program and the project ("" for the first).
  void Generate_With_No_Server(const std::string& bglc_mode, bool stop, const std::string& where = "") {
    Run_Outside({"wineserver", "-k"});
    Run_Outside({"wineserver", "-w"});
    ASSERT_EQ(Prefix_Processes(prefix, "wineserver", true), std::vector<pid_t>{});
    Install_Program(app_.File(where + "bin"));
    std::ofstream(App_Path("bglc.exe") + ".mode") << bglc_mode;
    dir_ = app_.File(where + "maps");
    Write_Project(dir_, false, false);
    Servers_Seen waiter(prefix, stop ? App_Path("bglc.exe") + ".hung" : std::string());
    Job_Waiter* previous = Set_Job_Waiter(&waiter);
    Generate();
    const auto ended = std::chrono::steady_clock::now();
    Set_Job_Waiter(previous);
    std::vector<std::string> left;
    for (pid_t p : Prefix_Processes(prefix, "", false))
      if (p != ::getpid()) left.push_back(std::to_string(p) + " " + Proc_Text(p, "cmdline"));
    // The user's server again, for the tests after this one.
    ASSERT_EQ(Run_Outside({"wineserver", "-p30"}), "");
    EXPECT_EQ(waiter.servers.size(), 1u) << "the tools of one generation were served by several wineservers";
    EXPECT_TRUE(left.empty()) << "left after the generation: " << left[0];
    tool_jobs_ = waiter.tool_jobs;
    stopped_ = waiter.stopped;
    stop_took_ = ended - waiter.stopped_at;
  }

  std::string dir_;
  int tool_jobs_ = 0;
  bool stopped_ = false;
  std::chrono::steady_clock::duration stop_took_{};

  static inline std::string setup_error, root, prefix, drive_c;
  static inline std::optional<std::string> old_tmpdir;
  static inline int saved_stderr = -1;

  std::string printed_;  // by the last generation
  long long took_ms_ = 0;  // by the last generation

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
};

TEST_F(Wine_Generation, SimulatorFolderFromThePrefixRegistry) {
  const std::string fs2002 = drive_c + "/Program Files (x86)/Microsoft Games/FS2002";
  fs::create_directories(fs2002 + "/Scenery");
  fs::create_directories(drive_c + "/FS2000/Scenery");
  std::string path;
  int16_t version = 0;
  FS_Path_From_Registry(path, version);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(path, fs2002 + "/");
  fs::remove_all(fs2002);
  FS_Path_From_Registry(path, version);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(path, drive_c + "/FS2000/");
  fs::remove_all(drive_c + "/FS2000");
}

TEST_F(Wine_Generation, PlainFolders) {
  Install_Program(app_.File("bin"));
  const std::string dir = app_.File("maps");
  Open_And_Generate(Write_Project(dir, false));
  Expect_Every_Output(dir);
}

TEST_F(Wine_Generation, FoldersWithBlanksAndAccents) {
  Install_Program(app_.File("Mes programmes/Vexmoria été"));
  const std::string dir = app_.File("Mes cartes/été");
  Open_And_Generate(Write_Project(dir, false));
  Expect_Every_Output(dir);
}

// Folders named with characters Windows-1252 lacks, as on a Russian or a Polish user's
// machine: the program folder (its name also holds a quote and a backslash, which no
// Windows name can), the project folder and the folder the program was started in. The
// tools get every path through links of the run, which go when the generation ends.
TEST_F(Wine_Generation, FoldersWindows1252CannotSpell) {
  Install_Program(app_.File("Программы/Vexmoria \"8\"\\"));
  const std::string dir = app_.File("Документы/Карты łódzkie");
  // Such a path cannot be kept in a project file: the state holds the project as read.
  const std::string project = Write_Project(dir, false, false);
  St.Project_File = project;
  St.Project_Is_Open = 1;
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  Generate();
  fs::current_path(old_cwd);
  Expect_Every_Output(dir);
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(root))
    if (e.path().filename().string().rfind("vexmoria-links-", 0) == 0) left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << left[0];
}

// Output names the tools cannot spell, in French, Russian and Chinese, with outputs of an
// earlier generation under the same names: every tool writes a plain name, which then takes
// the project's name; no temporary name is left.
TEST_F(Wine_Generation, OutputNamesWithAccentsAndOtherScripts) {
  Install_Program(app_.File("bin"));
  const struct {
    std::string base, excl;
  } cases[] = {{"Région", "Vallée d'Aoste_Excl.bgl"}, {"Карта", "Été_Excl.bgl"}, {"地图", "地图_Excl.bgl"}};
  int k = 0;
  for (const auto& c : cases) {
    const std::string dir = app_.File("maps" + std::to_string(++k));
    Write_Project(dir, false, false);
    St.Bgl_Name = dir + "/" + c.base + ".bgl";
    St.Bgl_Name_Excl = dir + "/" + c.excl;
    for (const std::string& old : {c.excl, c.base + "_3.bgl", c.base + "_9001.bgl"})
      std::ofstream(dir + "/" + old) << "earlier generation";
    Generate();
    Expect_Every_Output(dir, c.base, c.excl);
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().rfind("vexmoria-out-", 0), std::string::npos) << e.path();
  }
}

// A prefix hardened without drive Z:: the tools, the project and the current folder are
// reached through links on drive C:, each tool by its folder, so that bglc finds its include
// files beside itself.
TEST_F(Wine_Generation, PrefixWithoutDriveZ) {
  const std::string z = prefix + "/dosdevices/z:";
  ASSERT_TRUE(fs::is_symlink(z));
  fs::remove(z);
  struct Z_Back {
    std::string link;
    ~Z_Back() { fs::create_directory_symlink("/", link); }
  } z_back{z};
  Install_Program(app_.File("bin"));
  const std::string dir = app_.File("maps");
  Open_And_Generate(Write_Project(dir, false));
  Expect_Every_Output(dir);
  EXPECT_TRUE(fs::is_empty(drive_c + "/windows/temp") ||
              std::none_of(fs::directory_iterator(drive_c + "/windows/temp"), fs::directory_iterator(),
                           [](const fs::directory_entry& e) {
                             return e.path().filename().string().rfind("vexmoria-links-", 0) == 0;
                           }));
}

// Program and project folders whose Windows form is longer than a Windows program can take
// (plain names, which need no link for their letters): the tools get them through short links.
TEST_F(Wine_Generation, WindowsPathsLongerThan260Characters) {
  std::string program = app_.File("Programmes"), dir = app_.File("Cartes");
  for (int i = 0; i < 5; ++i) {
    program += "/" + std::string("Dossier de programme numero ") + std::to_string(i) + std::string(30, 'p');
    dir += "/" + std::string("Dossier de cartes numero ") + std::to_string(i) + std::string(30, 'c');
  }
  program += "/Vexmoria";
  ASSERT_GT(vx::Windows_Form(program).value_or("").size(), 260u);
  ASSERT_GT(vx::Windows_Form(dir).value_or("").size(), 260u);
  Install_Program(program);
  Open_And_Generate(Write_Project(dir, false));
  Expect_Every_Output(dir);
}

// A plain output name too long for a Windows program even through a link is written under
// a temporary name and renamed, as a name the tools cannot spell is.
TEST_F(Wine_Generation, APlainNameTooLongForWindowsIsWrittenThroughATemporaryName) {
  Install_Program(app_.File("bin"));
  const std::string dir = app_.File("maps");
  Write_Project(dir, false, false);
  const std::string base(236, 'n');
  St.Bgl_Name = dir + "/" + base + ".bgl";
  Generate();
  Expect_Every_Output(dir, base);
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().rfind("vexmoria-out-", 0), std::string::npos) << e.path();
}

// What real wine cannot get past is named once, before wine starts: a WINEPREFIX whose
// parent folder does not exist (with that cause), and a path on a drive the prefix lacks (a project made on
// Windows, its drive Q: unknown here).
TEST_F(Wine_Generation, APrefixOrADriveWineCannotUseIsNamedBeforeAnyToolRuns) {
  Install_Program(app_.File("bin"));
  const std::string dir = app_.File("maps");
  Write_Project(dir, false, false);
  const struct {
    std::string prefix, bgl;
    const char* number;
    std::string named;
  } cases[] = {
      {app_.File("no/such/folder/prefix"), dir + "/Demo.bgl", "(341) ",
       app_.File("no/such/folder/prefix") + "\r\nLe dossier où il doit être créé n'existe pas : " +
           app_.File("no/such/folder")},
      {prefix, "Q:\\Scenery\\Demo.bgl", "(342) ", "Q:\\Scenery\\Demo.bgl"},
  };
  for (const auto& c : cases) {
    ::setenv("WINEPREFIX", c.prefix.c_str(), 1);
    St.Bgl_Name = c.bgl;
    ui_.boxes.clear();
    ui_.Answer(IDOK);
    Generation_Command(port_);
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.named;
    EXPECT_EQ(ui_.boxes[0].Prompt.rfind(c.number, 0), 0u) << ui_.boxes[0].Prompt;
    EXPECT_EQ(ui_.boxes[0].Prompt.substr(ui_.boxes[0].Prompt.size() - c.named.size() - 2), "\r\n" + c.named);
    for (const char* t : Tools) EXPECT_FALSE(fs::exists(App_Path(t) + ".log")) << t;
  }
  EXPECT_FALSE(fs::exists(app_.File("no/such")));
}

// A project written on Windows: its paths name drive C: of the prefix.
TEST_F(Wine_Generation, ProjectWrittenOnWindows) {
  Install_Program(app_.File("bin"));
  const std::string dir = drive_c + "/users/Pilote/Documents/Win";
  const std::string project = Write_Project(dir, true);
  EXPECT_NE(test::Read_File(project).find("0020 \"C:\\users\\Pilote\\Documents\\Win\\Demo_Map.bmp\""),
            std::string::npos);
  Open_And_Generate(project);
  EXPECT_EQ(St.Bgl_Name, dir + "/Demo.bgl");
  Expect_Every_Output(dir);
  // The tools were given the paths on drive C:, as Windows programs see them: each output
  // under a fresh name beside its own, which it takes once the tool has succeeded.
  const std::vector<std::string> bglc = Lines(App_Path("bglc.exe.log"));
  const std::string beside = "write C:\\users\\Pilote\\Documents\\Win\\vexmoria-out-";
  EXPECT_EQ(std::count_if(bglc.begin(), bglc.end(),
                          [&](const std::string& l) { return l.starts_with(beside) && l.ends_with(".bgl"); }),
            std::count_if(bglc.begin(), bglc.end(), [](const std::string& l) { return l.starts_with("write "); }));
  EXPECT_GT(std::count_if(bglc.begin(), bglc.end(), [](const std::string& l) { return l.starts_with("write "); }), 0);
  // The next save writes the files of the project's folder relative to it: the project then
  // reads the same without wine.
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(project, "", std::time(nullptr), text, problem)) << problem;
  EXPECT_NE(text.find("0020 \"Demo_Map.bmp\""), std::string::npos);
  EXPECT_NE(text.find("0030 \"Demo.bgl\""), std::string::npos);
  fs::remove_all(drive_c + "/users/Pilote");
}

// Each tool leaves a Windows child behind (a copy of itself that waits for ever): every one
// ends with its step, and the user's wineserver serving the prefix is left running.
TEST_F(Wine_Generation, WindowsChildrenEndWithTheirStepAndTheUsersWineserverStays) {
  const std::vector<pid_t> servers = Prefix_Processes(prefix, "wineserver", true);
  ASSERT_FALSE(servers.empty()) << "the user's wineserver is not running";
  Install_Program(app_.File("bin"));
  for (const char* t : Tools) std::ofstream(App_Path(t) + ".mode") << "children\n";
  const std::string dir = app_.File("maps");
  Open_And_Generate(Write_Project(dir, false));
  Expect_Every_Output(dir);
  int children = 0;
  for (const char* t : Tools)
    for (const std::string& l : Lines(App_Path(t) + ".log")) children += l.rfind("child ", 0) == 0;
  EXPECT_GE(children, 5) << "the tools started no child";
  EXPECT_EQ(Prefix_Processes(prefix, "--child", false), std::vector<pid_t>{}) << "a Windows child outlived its step";
  for (pid_t s : servers) EXPECT_EQ(::kill(s, 0), 0) << "the user's wineserver " << s << " was ended";
}

// Stops the generation once the tool under wine has hung, as the frame's Stop does, and
// times how long the stop takes to come back.
class Stop_When_Hung final : public Job_Waiter {
 public:
  explicit Stop_When_Hung(std::string marker) : marker_(std::move(marker)) {}
  void Wait(Job& job) override {
    while (!job.Wait_For(std::chrono::milliseconds(5))) {
      if (stopped || !fs::exists(marker_)) continue;
      stopped_at = std::chrono::steady_clock::now();
      stopped = true;
      Generation_Stop();
    }
    if (stopped && !ended) {
      ended = true;
      stop_took = std::chrono::steady_clock::now() - stopped_at;
    }
  }
  bool stopped = false, ended = false;
  std::chrono::steady_clock::time_point stopped_at;
  std::chrono::steady_clock::duration stop_took{};

 private:
  std::string marker_;
};

// A tool under wine that hangs once its output is written, with a Windows child: Stop ends
// the tool, its child and the wine processes of the run within 2 s, removes the output, and
// leaves the user's wineserver running.
TEST_F(Wine_Generation, StopEndsAHungToolUnderWineWithItsWholeGroup) {
  const std::vector<pid_t> servers = Prefix_Processes(prefix, "wineserver", true);
  ASSERT_FALSE(servers.empty()) << "the user's wineserver is not running";
  Install_Program(app_.File("bin"));
  std::ofstream(App_Path("bglc.exe") + ".mode") << "children\nhang\n";
  const std::string dir = app_.File("maps");
  Write_Project(dir, false, false);
  Stop_When_Hung waiter(App_Path("bglc.exe") + ".hung");
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  Generate();
  Set_Job_Waiter(previous);
  ASSERT_TRUE(waiter.stopped) << "the tool never hung:\n" << printed_;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waiter.stop_took).count(), 2000);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_FALSE(fs::exists(St.Bgl_Name_Excl)) << "a stopped tool's output was kept";
  EXPECT_EQ(Prefix_Processes(prefix, "--child", false), std::vector<pid_t>{})
      << "the tool's Windows child outlived the stop";
  EXPECT_EQ(Prefix_Processes(prefix, "bglc.exe", false), std::vector<pid_t>{}) << "the hung tool outlived the stop";
  for (pid_t s : servers) EXPECT_EQ(::kill(s, 0), 0) << "the user's wineserver " << s << " was ended";
}

// No wineserver running for the prefix: the tool's start brings one up, with the services
// of its session, and all of them end with the run (the server asked first, so that it writes
// the prefix's registry), the tool's Windows child too.
TEST_F(Wine_Generation, AWineserverARunStartedEndsWithIt) {
  ASSERT_EQ(Run_Outside({"wineserver", "-k"}), "");
  Run_Outside({"wineserver", "-w"});
  ASSERT_EQ(Prefix_Processes(prefix, "wineserver", true), std::vector<pid_t>{});
  Install_Program(app_.File("bin"));
  std::ofstream(App_Path("tmfcompress.exe") + ".mode") << "children\n";
  // Without its arguments the tool fails, once its child is started.
  const Run_Result r = Process_Run_Wait(Command_Line_Program(App_Path("tmfcompress.exe")));
  const std::vector<pid_t> left = Prefix_Processes(prefix, "wineserver", true);
  const std::vector<pid_t> children = Prefix_Processes(prefix, "--child", false);
  const std::vector<pid_t> services = Prefix_Processes(prefix, "C:\\windows\\system32\\", false);
  // The user's server again, for the tests after this one.
  ASSERT_EQ(Run_Outside({"wineserver", "-p30"}), "");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 2);
  bool child_started = false;
  for (const std::string& l : Lines(App_Path("tmfcompress.exe") + ".log")) child_started |= l.rfind("child ", 0) == 0;
  EXPECT_TRUE(child_started);
  EXPECT_EQ(left, std::vector<pid_t>{}) << "a wineserver the run started outlived it";
  EXPECT_EQ(children, std::vector<pid_t>{}) << "a Windows child outlived its run";
  EXPECT_EQ(services, std::vector<pid_t>{}) << "a service of the run's wineserver outlived it";
}

// With no wineserver running for the prefix (the usual case), a generation starts one for its
// whole run: every tool uses that one. When the generation ends, nothing it started is left:
// the server, the services of its session, the tools' Windows children.
TEST_F(Wine_Generation, WithNoServerRunningAGenerationKeepsOneForItsRunAndLeavesNothing) {
  Generate_With_No_Server("children\n", false);
  Expect_Every_Output(dir_);
  EXPECT_GE(tool_jobs_, 14);
}

// Stopped under a hung tool, the generation and all it started end within 2 s.
TEST_F(Wine_Generation, WithNoServerRunningAStopUnderAHungToolEndsAllTheGenerationStarted) {
  Generate_With_No_Server("children\nhang\n", true);
  ASSERT_TRUE(stopped_) << "the tool never hung:\n" << printed_;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(stop_took_).count(), 2000);
  EXPECT_FALSE(fs::exists(St.Bgl_Name_Excl)) << "a stopped tool's output was kept";
}

// A process that looks like a service of a wineserver's session (C:\windows\system32\services.exe)
// in the Wine prefix `wineprefix`, as the test runner's child: it only waits. `loaded`: as one
// still being loaded, whose command line starts with the loader's name. Its pid.
pid_t Service_Look_Alike(const std::string& wineprefix, bool loaded = false) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("WINEPREFIX=", 0) != 0) env.push_back(*e);
  env.push_back("WINEPREFIX=" + wineprefix);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>("C:\\windows\\system32\\services.exe"), const_cast<char*>("600"), nullptr};
  // tail follows /dev/null for ever and only complains of the file it cannot open.
  char* loader_argv[] = {const_cast<char*>("wine64-preloader"), const_cast<char*>("-f"), const_cast<char*>("/dev/null"),
                         const_cast<char*>("C:\\windows\\system32\\services.exe"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = loaded ? ::posix_spawn(&pid, "/usr/bin/tail", &actions, nullptr, loader_argv, envp.data())
                        : ::posix_spawn(&pid, "/bin/sleep", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Clock ticks since boot at the process's start; 0 when it is gone.
unsigned long long Start_Ticks(pid_t pid) {
  const std::string stat = test::Read_File("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

// With no server running, a generation's Wine_Session holds the one its tools use; the services
// of that server's session, brought up by its first tool, leave the session's tree when that
// tool's guard ends. The session's end ends them at once, then the server, which so ends
// without giving them half a second, and writes what a tool put in the registry. What only
// looks like such a service is left alone when it is of another prefix or started before the
// server (a user's).
TEST_F(Wine_Generation, AWineSessionEndsTheServicesOfItsServerAtOnceAndOnlyThose) {
  Run_Outside({"wineserver", "-k"});
  Run_Outside({"wineserver", "-w"});
  ASSERT_EQ(Prefix_Processes(prefix, "wineserver", true), std::vector<pid_t>{});
  Install_Program(app_.File("bin"));
  const std::string other_prefix = app_.File("other-prefix");
  fs::create_directories(other_prefix);
  // Children of the test: ended and reaped however the test ends.
  struct Look_Alikes {
    std::vector<pid_t> pids;
    ~Look_Alikes() {
      for (pid_t p : pids) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
      }
    }
    pid_t Start(const std::string& wineprefix, bool loaded = false) {
      const pid_t p = Service_Look_Alike(wineprefix, loaded);
      if (p > 0) pids.push_back(p);
      return p;
    }
  } look_alikes;
  const pid_t before = look_alikes.Start(prefix);
  ASSERT_GT(before, 0);
  std::optional<Wine_Session> session(std::in_place, std::vector<std::string>{App_Path("bglc.exe")});
  const bool held = session->Holds_Server();
  const std::vector<pid_t> servers = Prefix_Processes(prefix, "wineserver", true);
  const unsigned long long before_start = Start_Ticks(before),
                           server_start = servers.empty() ? 0 : Start_Ticks(servers[0]);
  const std::string token = "session-" + std::to_string(::getpid()) + "-" + std::to_string(std::time(nullptr));
  const std::string wrote =
      Run_Command("wine reg add \"HKCU\\Software\\Vexmoria Test\" /v Session /t REG_SZ /d " + token + " /f");
  const pid_t same = look_alikes.Start(prefix), other = look_alikes.Start(other_prefix);
  const pid_t loading = look_alikes.Start(prefix, true);
  std::vector<pid_t> services;
  for (pid_t p : Prefix_Processes(prefix, "C:\\windows\\system32\\", false))
    if (p != before && p != same && p != loading) services.push_back(p);
  const auto end_start = std::chrono::steady_clock::now();
  session.reset();
  const auto end_took = std::chrono::steady_clock::now() - end_start;
  std::printf("[ session end ] %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(end_took).count()));
  std::vector<pid_t> services_left;
  for (pid_t p : services)
    if (test::Proc_Runs(test::Proc_Stat_Of(p))) services_left.push_back(p);
  const std::vector<pid_t> servers_left = Prefix_Processes(prefix, "wineserver", true);
  // Ended, the look-alike is a zombie the test has not reaped.
  const bool same_runs = same > 0 && test::Proc_Runs(test::Proc_Stat_Of(same));
  const bool loading_runs = loading > 0 && test::Proc_Runs(test::Proc_Stat_Of(loading));
  const bool before_runs = test::Proc_Runs(test::Proc_Stat_Of(before));
  const bool other_runs = other > 0 && test::Proc_Runs(test::Proc_Stat_Of(other));
  // The user's server again, for the tests after this one.
  ASSERT_EQ(Run_Outside({"wineserver", "-p30"}), "");
  ASSERT_TRUE(held) << "the session started no server";
  ASSERT_EQ(servers.size(), 1u);
  ASSERT_LT(before_start, server_start) << "the look-alike meant to be older started with the server";
  ASSERT_EQ(wrote, "");
  ASSERT_FALSE(services.empty()) << "the tool brought up no service";
  EXPECT_EQ(servers_left, std::vector<pid_t>{}) << "the session's server outlived it";
  EXPECT_EQ(services_left, std::vector<pid_t>{}) << "a service of the session's server outlived it";
  ASSERT_GT(same, 0);
  ASSERT_GT(other, 0);
  EXPECT_FALSE(same_runs) << "a service of the session's prefix started after its server was left running";
  ASSERT_GT(loading, 0);
  EXPECT_FALSE(loading_runs) << "a service still being loaded (its command line led by the loader's) was left running";
  EXPECT_TRUE(before_runs) << "a service of the prefix older than the session's server was ended";
  EXPECT_TRUE(other_runs) << "a service of another prefix was ended";
  // The server alone waits half a second for the services of its session before it ends them.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(end_took).count(), 400);
  EXPECT_NE(test::Read_File(prefix + "/user.reg").find(token), std::string::npos)
      << "the server did not write the registry as it ended";
}

// A measure, not a check, run by bench/wine_generation_ratio.sh on quiet cores: the same
// generation of the same project (14 tool runs), with the user's server running and with none,
// alternating, VX_WINE_ROUNDS rounds (3 by default). The user's server has its services up, as
// after any program it served, or, with VX_WINE_USER_SERVER=started, was just started by
// `wineserver -p` and has served nothing yet. Each prints its time and the round's ratio; each
// checks its outputs, and the one with no server that nothing it started is left.
TEST_F(Wine_Generation, DISABLED_TimeWithAServerRunningAndWithNone) {
  const char* rounds_text = std::getenv("VX_WINE_ROUNDS");
  const int rounds = rounds_text ? std::max(1, std::atoi(rounds_text)) : 3;
  for (int round = 1; round <= rounds; ++round) {
    const std::string where = "round" + std::to_string(round) + "/";
    const char* state = std::getenv("VX_WINE_USER_SERVER");
    if (state != nullptr && std::string(state) == "started") {
      // A server the user has just started, which has served nothing: its services are not up.
      Run_Outside({"wineserver", "-k"});
      Run_Outside({"wineserver", "-w"});
      ASSERT_EQ(Run_Outside({"wineserver", "-p30"}), "");
    } else {
      // The user's server has served a program: its services are up.
      ASSERT_EQ(Run_Outside({"wine", "cmd", "/c", "exit"}), "");
    }
    Project_Arrays_Reset();
    Install_Program(app_.File(where + "with/bin"));
    Write_Project(app_.File(where + "with/maps"), false, false);
    Generate();
    Expect_Every_Output(app_.File(where + "with/maps"));
    const long long with_server = took_ms_;
    Project_Arrays_Reset();
    ASSERT_NO_FATAL_FAILURE(Generate_With_No_Server("", false, where + "none/"));
    Expect_Every_Output(dir_);
    const long long none = took_ms_;
    std::printf("[ round %d ] with a server running %lld ms, with none %lld ms, ratio %.2f\n", round, with_server,
                none, static_cast<double>(none) / static_cast<double>(std::max(1LL, with_server)));
  }
}

}  // namespace
}  // namespace vx
