#include "platform/process.h"
#include "platform/job_runner.h"

#include "test_support.h"
#include "tests/support/proc_stat.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

namespace vx {
namespace {

using test::Read_Text;
using test::Scoped_Env;
using test::Temp_Dir;
using test::Write_Text;

using Args = std::vector<std::string>;

struct Split_Case {
  const char* line;
  Args expected;
};

const Split_Case Split_Cases[] = {
    {"", {}},
    {" \t ", {}},
    {"prog", {"prog"}},
    {"  prog   a\tb  ", {"prog", "a", "b"}},
    {R"("C:\Program Files\bglc.exe" -o "out file.bgl")", {R"(C:\Program Files\bglc.exe)", "-o", "out file.bgl"}},
    {R"("C:\dir\"x y)", {R"(C:\dir\x)", "y"}},                 // no escapes in the program name
    {R"(p a\\b c\d\)", {"p", R"(a\\b)", R"(c\d\)"}},          // backslashes not before a quote are literal
    {R"(p a\"b)", {"p", R"(a"b)"}},
    {R"(p a\\"b c")", {"p", R"(a\b c)"}},                      // 2n backslashes: n and the quote groups
    {R"(p a\\\"b)", {"p", R"(a\"b)"}},                         // 2n+1: n and a literal quote
    {R"(p "a\\\\" b)", {"p", R"(a\\)", "b"}},
    {R"(p "C:\Out Dir\\" next)", {"p", R"(C:\Out Dir\)", "next"}},
    {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},                   // "" inside quotes: a quote, still quoted
    {R"(p "a""b c")", {"p", R"(a"b c)"}},
    {R"(p "" x "")", {"p", "", "x", ""}},
    {R"(p a"b c"d e)", {"p", "ab cd", "e"}},
    {R"(p "unterminated arg)", {"p", "unterminated arg"}},
    {R"(p "a\"b")", {"p", R"(a"b)"}},
    {"p \\\\\\\\", {"p", "\\\\\\\\"}},
};

TEST(Command_Line_Split, WindowsRules)
{
  for (const Split_Case& c : Split_Cases) EXPECT_EQ(Command_Line_Split(c.line), c.expected) << c.line;
}

// An unquoted program path with blanks: the first longer prefix that names a file.
TEST(Command_Line_Split, UnquotedProgramPathWithBlanks)
{
  Temp_Dir dir;
  const std::string d = dir.Path();
  Write_Text(d + "/Mes programmes/Vexmoria été/bin/bglc.exe", "x");
  Write_Text(d + "/a", "x");                 // the first word names a file: no search
  Write_Text(d + "/a b c", "x");
  Write_Text(d + "/Tools x/run", "x");       // "Tools" is a folder, not a program
  std::filesystem::create_directories(d + "/Tools");
  Write_Text(d + "/p q", "x");               // Windows takes the first match, not the longest
  Write_Text(d + "/p q r", "x");
  Write_Text(d + "/two  blanks", "x");

  const struct {
    std::string line;
    Args expected;
  } cases[] = {
      {d + "/Mes programmes/Vexmoria été/bin/bglc.exe  \"s 1.ASM\" \"o.bgl\"",
       {d + "/Mes programmes/Vexmoria été/bin/bglc.exe", "s 1.ASM", "o.bgl"}},
      {d + "/Mes programmes/Vexmoria été/bin/bglc.exe", {d + "/Mes programmes/Vexmoria été/bin/bglc.exe"}},
      {d + "/a b c", {d + "/a", "b", "c"}},
      {d + "/Tools x/run -v", {d + "/Tools x/run", "-v"}},
      {d + "/p q r s", {d + "/p q", "r", "s"}},
      {d + "/two  blanks x", {d + "/two  blanks", "x"}},
      {d + "/missing dir/prog x", {d + "/missing", "dir/prog", "x"}},      // nothing found: as split
      {d + "/Mes \"programmes\"/x", {d + "/Mes", "programmes/x"}},        // a quote ends the search
      {"\"" + d + "/Mes programmes/Vexmoria\" été/bin/bglc.exe", {d + "/Mes programmes/Vexmoria", "été/bin/bglc.exe"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Command_Line_Split(c.line), c.expected) << c.line;
}

std::string Quoted(const std::string& s)
{
  return "\"" + s + "\"";
}

// By the Windows rules: any path comes back whole.
std::string Quoted_Path(const std::string& s)
{
  return Command_Line_Quote(s);
}

// Folder and arguments recorded by the stand-in program.
Args Recorded(const std::string& path)
{
  std::string text = Read_Text(path);
  Args parts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\0', pos);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

class Process_Test : public ::testing::Test {
protected:
  Temp_Dir dir;
  std::string out = dir / "argv.out";
  Scoped_Env out_env{"VX_ARGV_OUT", out.c_str()};
};

TEST_F(Process_Test, SmallProgramsAndExitCodes)
{
  Run_Result t = Process_Run_Wait("/bin/true");
  EXPECT_TRUE(t.started);
  EXPECT_EQ(t.exit_code, 0);
  Run_Result f = Process_Run_Wait("false");  // found on the PATH
  EXPECT_TRUE(f.started);
  EXPECT_EQ(f.exit_code, 1);

  Scoped_Env code("VX_EXIT_CODE", "7");
  Run_Result r = Process_Run_Wait(Quoted(VX_ARGV_RECORDER));
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
}

TEST_F(Process_Test, KilledProgramGives128PlusSignal)
{
  Scoped_Env sig("VX_RAISE_SIGNAL", std::to_string(SIGTERM).c_str());
  Run_Result r = Process_Run_Wait(VX_ARGV_RECORDER);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
}

TEST_F(Process_Test, ArgumentsArriveAsSplitAndFolderIsInherited)
{
  // The program sits in a folder with a blank, as programs do under "Program Files".
  const std::string program = dir / "My Tools/recorder";
  std::filesystem::create_directories(dir / "My Tools");
  std::filesystem::copy_file(VX_ARGV_RECORDER, program);

  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir((dir / "My Tools").c_str()), 0);
  Run_Result r = Process_Run_Wait(Quoted(program) + R"( plain "two  words" a\"q "" "C:\Out\\" $HOME;`x` *)");
  ASSERT_EQ(::chdir(old_cwd), 0);

  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  const Args expected{std::filesystem::canonical(dir / "My Tools").string(),
                      "plain", "two  words", "a\"q", "", "C:\\Out\\", "$HOME;`x`", "*"};
  EXPECT_EQ(Recorded(out), expected);
}

TEST_F(Process_Test, UnquotedProgramInAFolderWithBlanksStarts)
{
  const std::string program = dir / "Mes programmes/Vexmoria été/recorder";
  std::filesystem::create_directories(dir / "Mes programmes/Vexmoria été");
  std::filesystem::copy_file(VX_ARGV_RECORDER, program);
  Run_Result r = Process_Run_Wait(program + "  \"a b\" c");
  ASSERT_TRUE(r.started) << r.error;
  Args got = Recorded(out);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(Args(got.begin() + 1, got.end()), (Args{"a b", "c"}));
}

TEST_F(Process_Test, ProgramsThatCannotStart)
{
  Write_Text(dir / "not_executable", "#!/bin/sh\nexit 0\n");
  const std::string missing_on_path = "vx-no-such-program-3f9a";
  const std::string cases[] = {
      "", "   ", dir / "missing/prog arg", Quoted(dir / "not_executable"), missing_on_path + " a b",
      dir.Path(),
  };
  for (const std::string& cmd : cases) {
    Run_Result r = Process_Run_Wait(cmd);
    EXPECT_FALSE(r.started) << cmd;
    EXPECT_FALSE(r.error.empty()) << cmd;
  }
  EXPECT_NE(Process_Run_Wait(missing_on_path).error.find(missing_on_path), std::string::npos);
  // Its guard tells why the start failed.
  const std::string refused = Process_Run_Wait(Quoted(dir / "not_executable")).error;
  EXPECT_NE(refused.find(std::strerror(EACCES)), std::string::npos) << refused;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A stand-in for wine on the PATH, and a prefix with wine's two usual drives: C: on its
// drive_c, Z: on the root.
class Wine_Test : public Process_Test {
protected:
  void SetUp() override
  {
    namespace fs = std::filesystem;
    fs::create_directories(bin);
    fs::copy_file(VX_ARGV_RECORDER, bin + "/wine");
    Write_Text(exe, "MZ not a native program");
    Write_Text(dir / "data/in.txt", "x");
    fs::create_directories(dir / "prefix/dosdevices");
    fs::create_directories(drive_c);
    fs::create_directory_symlink("../drive_c", dir / "prefix/dosdevices/c:");
    fs::create_directory_symlink("/", dir / "prefix/dosdevices/z:");
    fs::create_directories(tmp);
  }
  void TearDown() override { Tool_Links_Remove(); }

  // "/a/b" -> "Z:\a\b".
  static std::string Z_Form(std::string p)
  {
    for (char& ch : p) ch = ch == '/' ? '\\' : ch;
    return "Z:" + p;
  }

  // The Linux path a Windows form names through the test's prefix.
  std::string Linux_Of(const std::string& windows) const
  {
    EXPECT_EQ(windows.rfind("Z:\\", 0), 0u) << windows;
    std::string p = windows.substr(2);
    for (char& ch : p) ch = ch == '\\' ? '/' : ch;
    return p;
  }

  std::string bin = dir / "bin";
  std::string exe = dir / "Tools/BGLC.EXE";
  std::string drive_c = dir / "prefix/drive_c";
  std::string tmp = dir / "tmp";
  std::string path_value = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  Scoped_Env path_env{"PATH", path_value.c_str()};
  Scoped_Env prefix_env{"WINEPREFIX", (dir / "prefix").c_str()};
  Scoped_Env tmp_env{"TMPDIR", tmp.c_str()};
};

TEST_F(Wine_Test, WindowsProgramRunsUnderWineWithWindowsPaths)
{
  Scoped_Env code("VX_EXIT_CODE", "4");
  const std::string in = dir / "data/in.txt";
  Write_Text(drive_c + "/users/Pilote/c.txt", "x");
  Run_Result r = Process_Run_Wait(Quoted(exe) + " " + in + " /out/not/yet.bgl -v \"two words\" " +
                                  Quoted(drive_c + "/users/Pilote/c.txt"));
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 4);
  Args got = Recorded(out);
  ASSERT_FALSE(got.empty());
  got.erase(got.begin());
  // A path on drive_c takes the C: drive, as wine gives it: the longest match wins over Z:.
  EXPECT_EQ(got, (Args{exe, Z_Form(in), "Z:\\out\\not\\yet.bgl", "-v", "two words", "C:\\users\\Pilote\\c.txt"}));
}

// Folders named with characters a Windows tool cannot spell reach it through links: its
// program, its arguments and its current folder. The links go with Tool_Links_Remove.
TEST_F(Wine_Test, UnspellableFoldersReachTheToolThroughLinks)
{
  namespace fs = std::filesystem;
  const std::string tools = dir / "Программы/Vexmoria", work = dir / "łukasz \"x\"";
  const std::string program = tools + "/bglc.exe";
  Write_Text(program, "MZ not a native program");
  Write_Text(work + "/in.asm", "x");
  fs::create_directories(dir / "Mes cartes/v1");
  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(work.c_str()), 0);
  Run_Result r = Process_Run_Wait(Quoted_Path(program) + " in.asm " + Quoted_Path(work + "/out.bgl") + " " +
                                  Quoted_Path(dir / "Mes cartes/v1/"));
  ASSERT_EQ(::chdir(old_cwd), 0);
  ASSERT_TRUE(r.started) << r.error;
  const Args got = Recorded(out);
  ASSERT_EQ(got.size(), 5u);
  const std::string link_dir = tmp + "/vexmoria-links-" + std::to_string(::getpid());
  // The program by a link of the run; the folder wine starts in is the work folder.
  EXPECT_EQ(got[1].rfind(link_dir + "/", 0), 0u) << got[1];
  EXPECT_TRUE(fs::equivalent(got[1], program));
  EXPECT_TRUE(fs::equivalent(got[0], work));
  for (std::size_t k : {2, 3}) {
    EXPECT_EQ(got[k].rfind(Z_Form(link_dir + "/"), 0), 0u) << got[k];
    std::istringstream names(got[k].substr(3));
    for (std::string name; std::getline(names, name, '\\');) EXPECT_TRUE(Windows_Name_Spellable(name)) << got[k];
  }
  EXPECT_TRUE(fs::equivalent(Linux_Of(got[2]), work + "/in.asm"));
  EXPECT_EQ(fs::path(Linux_Of(got[3])).filename(), "out.bgl");
  EXPECT_TRUE(fs::equivalent(fs::path(Linux_Of(got[3])).parent_path(), work));
  // A plain name needs no link, and the folder keeps its trailing "\\".
  EXPECT_EQ(got[4], Z_Form(dir / "Mes cartes/v1/"));
  Tool_Links_Remove();
  EXPECT_FALSE(fs::exists(link_dir));
  EXPECT_TRUE(fs::exists(work + "/in.asm"));  // the links went, never what they led to
}

// A prefix with no drive for a path and no temporary folder a drive reaches: the tool is
// not started, and the refusal names the path, rather than giving it a Linux path.
TEST_F(Wine_Test, APathNoDriveReachesRefusesTheStart)
{
  namespace fs = std::filesystem;
  fs::remove(dir / "prefix/dosdevices/z:");
  const std::string in = dir / "data/in.txt";
  Run_Result r = Process_Run_Wait(Quoted(exe) + " " + Quoted(in));
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find(exe), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(out));
  const Tool_Path p = Arg_For_Windows_Program(in);
  EXPECT_EQ(p.Refused, in);
  EXPECT_FALSE(Tool_Paths_Refusal(exe, {in}).Ok());
  // On drive C: all is given.
  Write_Text(drive_c + "/in.txt", "x");
  EXPECT_EQ(Arg_For_Windows_Program(drive_c + "/in.txt").Path, "C:\\in.txt");
}

// Paths that a Windows program reads in a control file take the form of its arguments.
TEST_F(Wine_Test, PathForProgram)
{
  const std::string native = dir / "Tools/native.exe";
  std::filesystem::copy_file(VX_ARGV_RECORDER, native);
  EXPECT_TRUE(Runs_Under_Wine(exe));
  EXPECT_EQ(Path_For_Program(exe, "/app/Temp/").Path, "Z:\\app\\Temp\\");
  EXPECT_FALSE(Runs_Under_Wine(native));
  EXPECT_EQ(Path_For_Program(native, "/app/Temp/").Path, "/app/Temp/");
  EXPECT_FALSE(Runs_Under_Wine(dir / "Tools/missing.exe"));
  EXPECT_EQ(Path_For_Program(dir / "Tools/missing.exe", "/app/Temp/").Path, "/app/Temp/");
  Scoped_Env no_wine("PATH", (dir / "empty").c_str());
  EXPECT_FALSE(Runs_Under_Wine(exe));
  EXPECT_EQ(Path_For_Program(exe, "/app/Temp/").Path, "/app/Temp/");
}

TEST_F(Wine_Test, NativeExeRunsDirectly)
{
  const std::string native = dir / "Tools/native.exe";
  std::filesystem::copy_file(VX_ARGV_RECORDER, native);
  Run_Result r = Process_Run_Wait(native + " " + (dir / "data/in.txt"));
  ASSERT_TRUE(r.started) << r.error;
  Args got = Recorded(out);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], dir / "data/in.txt");
}

TEST_F(Wine_Test, WindowsProgramWithoutWine)
{
  Scoped_Env no_wine("PATH", (dir / "empty").c_str());
  Run_Result r = Process_Run_Wait(Quoted(exe) + " x");
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("wine"), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Wine_Test, ArgForWindowsProgram)
{
  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  const std::string relative = Arg_For_Windows_Program("data/in.txt").Path;
  const std::string folder = Arg_For_Windows_Program("data").Path;
  ASSERT_EQ(::chdir(old_cwd), 0);

  EXPECT_EQ(relative, Z_Form(dir / "data/in.txt"));
  EXPECT_EQ(folder, Z_Form(dir / "data"));
  EXPECT_EQ(Arg_For_Windows_Program("/abs/path").Path, "Z:\\abs\\path");
  EXPECT_EQ(Arg_For_Windows_Program("/abs/../path/./x/").Path, "Z:\\path\\x\\");
  EXPECT_EQ(Arg_For_Windows_Program("/").Path, "Z:\\");
  EXPECT_EQ(Arg_For_Windows_Program(drive_c).Path, "C:\\");
  EXPECT_EQ(Arg_For_Windows_Program("-v").Path, "-v");
  EXPECT_EQ(Arg_For_Windows_Program("not/there").Path, "not/there");
  EXPECT_EQ(Arg_For_Windows_Program("").Path, "");
}

// Before wine has made the prefix, its drives are the ones wine will make.
TEST_F(Wine_Test, APrefixNotMadeYetHasWinesDrives)
{
  Scoped_Env none("WINEPREFIX", (dir / "not made").c_str());
  EXPECT_EQ(Windows_Form("/abs/path"), "Z:\\abs\\path");
  std::filesystem::remove(dir / "prefix/dosdevices/z:");
  Scoped_Env empty("WINEPREFIX", (dir / "prefix").c_str());
  EXPECT_EQ(Windows_Form("/abs/path"), std::nullopt);
  EXPECT_EQ(Windows_Form(drive_c + "/x"), "C:\\x");
}

// An output whose name a tool cannot spell (accents, other scripts, a trailing dot) is
// written under a plain temporary name in its own folder, then renamed to its name when
// the tool has ended: nothing else is left in the folder.
TEST_F(Wine_Test, OutputNamesToolsCannotSpellAreWrittenUnderTheirOwnNames)
{
  namespace fs = std::filesystem;
  const std::string maps = dir / "maps";
  fs::create_directories(maps);
  Scoped_Env write("VX_WRITE_ARG", "2");
  for (const std::string name : {"Région.bgl", "Vallée d'Aoste_Excl.bgl", "Été.bgl", "Карта.bgl", "地图.bgl",
                                 "Demo.bgl.", "\"q\".bgl"}) {
    Run_Result r = Process_Run_Wait(Quoted(exe) + " " + Quoted_Path(maps + "/" + name) + " -v");
    ASSERT_TRUE(r.started) << name << ": " << r.error;
    EXPECT_EQ(r.exit_code, 0) << name;
    EXPECT_TRUE(r.unnamed.empty()) << name;
    const Args got = Recorded(out);
    ASSERT_EQ(got.size(), 4u) << name;
    EXPECT_EQ(got[3], "-v");
    // A name the tool can spell, in the output's own folder.
    EXPECT_EQ(got[2].rfind(Z_Form(maps + "/"), 0), 0u) << got[2];
    EXPECT_TRUE(Windows_Name_Spellable(got[2].substr(Z_Form(maps + "/").size()))) << got[2];
    EXPECT_EQ(Read_Text(maps + "/" + name), "output") << name;
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(maps)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{name});
    fs::remove(maps + "/" + name);
  }
}

// A run killed while a tool wrote a temporary output leaves it; the next output in that
// folder removes it, and leaves a running program's and the user's files alone.
TEST_F(Wine_Test, TemporaryOutputsOfKilledRunsGo)
{
  namespace fs = std::filesystem;
  const std::string maps = dir / "maps";
  fs::create_directories(maps);
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  const std::string left = maps + "/vexmoria-out-" + std::to_string(dead) + "-1.bgl";
  const std::string live = maps + "/vexmoria-out-" + std::to_string(::getppid()) + "-1.bgl";
  for (const std::string& f : {left, live, maps + "/vexmoria-out-notes.txt", maps + "/Demo_3.bgl"}) Write_Text(f, "x");
  Scoped_Env write("VX_WRITE_ARG", "2");
  Run_Result r = Process_Run_Wait(Quoted(exe) + " " + Quoted_Path(maps + "/Été_3.bgl"));
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(Read_Text(maps + "/Été_3.bgl"), "output");
  EXPECT_FALSE(fs::exists(left));
  for (const std::string& f : {live, maps + "/vexmoria-out-notes.txt", maps + "/Demo_3.bgl"})
    EXPECT_TRUE(fs::exists(f)) << f;
}

// The name taken meanwhile (here by a folder): the output stays under its temporary name,
// and the result says which and why.
TEST_F(Wine_Test, AnOutputThatCannotTakeItsNameIsReported)
{
  namespace fs = std::filesystem;
  const std::string maps = dir / "maps", target = maps + "/Région_3.bgl";
  fs::create_directories(maps);
  Scoped_Env write("VX_WRITE_ARG", "2");
  Scoped_Env block("VX_MAKE_DIR", target.c_str());
  Run_Result r = Process_Run_Wait(Quoted(exe) + " " + Quoted_Path(target));
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.unnamed.size(), 1u);
  const Args got = Recorded(out);
  ASSERT_EQ(got.size(), 3u);
  const std::string temp = Linux_Of(got[2]);
  EXPECT_EQ(Read_Text(temp), "output");
  EXPECT_NE(r.unnamed[0].find(temp), std::string::npos) << r.unnamed[0];
  EXPECT_NE(r.unnamed[0].find(target), std::string::npos) << r.unnamed[0];
}

// Without drive Z: a tool is started through a link to its folder, never to its file, so
// that what lies beside it (its include files) is beside it again.
TEST_F(Wine_Test, WithoutDriveZTheToolsFolderIsLinked)
{
  namespace fs = std::filesystem;
  fs::remove(dir / "prefix/dosdevices/z:");
  fs::create_directories(drive_c + "/windows/temp");
  Write_Text(drive_c + "/in.txt", "x");
  Run_Result r = Process_Run_Wait(Quoted(exe) + " " + Quoted(drive_c + "/in.txt"));
  ASSERT_TRUE(r.started) << r.error;
  const Args got = Recorded(out);
  ASSERT_EQ(got.size(), 3u);
  const std::string links = drive_c + "/windows/temp/vexmoria-links-" + std::to_string(::getpid());
  EXPECT_EQ(fs::path(got[1]).filename(), "BGLC.EXE");
  EXPECT_TRUE(fs::equivalent(fs::path(got[1]).parent_path().parent_path(), links)) << got[1];
  EXPECT_TRUE(fs::is_symlink(fs::path(got[1]).parent_path())) << got[1];
  EXPECT_TRUE(fs::equivalent(fs::path(got[1]).parent_path(), dir / "Tools")) << got[1];
  EXPECT_EQ(got[2], "C:\\in.txt");
}

// Paths whose Windows form is longer than a Windows program can take (259 characters; a
// folder leaves room for a name after it) reach the tool through a short link; a name too
// long even after a link refuses the start and names the path.
TEST_F(Wine_Test, LongPathsReachTheToolThroughShortLinks)
{
  namespace fs = std::filesystem;
  std::string deep = dir / "long";
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(45, static_cast<char>('a' + i));
  const std::string program = deep + "/tools/bglc.exe", source = deep + "/Vexmoria$_Poly_LWM.asm";
  Write_Text(program, "MZ not a native program");
  Write_Text(source, "x");
  fs::create_directories(deep + "/Temp");
  ASSERT_GT(Z_Form(deep).size(), 260u);
  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  Scoped_Env pwd("VX_ARGV_PWD", "1");
  Run_Result r = Process_Run_Wait(Quoted_Path(program) + " " + Quoted_Path(source) + " " +
                                  Quoted_Path(deep + "/Demo_3.bgl") + " " + Quoted_Path(deep + "/Temp/"));
  ASSERT_EQ(::chdir(old_cwd), 0);
  ASSERT_TRUE(r.started) << r.error;
  const Args got = Recorded(out);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_TRUE(fs::equivalent(fs::path(got[1]).parent_path(), deep + "/tools")) << got[1];
  EXPECT_LE(Windows_Form(fs::path(got[1]).parent_path()).value_or(std::string(300, 'x')).size() + 1 + 32, 259u)
      << got[1];
  EXPECT_TRUE(fs::equivalent(got[0], deep));
  EXPECT_LE(Windows_Form(got[0]).value_or(std::string(300, 'x')).size() + 1 + 32, 259u) << got[0];
  for (std::size_t k : {2, 3}) EXPECT_LE(got[k].size(), 259u) << got[k];
  EXPECT_LE(got[4].size() + 32, 259u) << got[4];
  EXPECT_TRUE(fs::equivalent(Linux_Of(got[2]), source));
  EXPECT_EQ(fs::path(Linux_Of(got[3])).filename(), "Demo_3.bgl");
  EXPECT_TRUE(fs::equivalent(fs::path(Linux_Of(got[3])).parent_path(), deep));
  EXPECT_EQ(got[4].back(), '\\');
  EXPECT_TRUE(fs::equivalent(Linux_Of(got[4]), deep + "/Temp"));
  // An input whose own name no link can make short enough.
  const std::string too_long = dir / ("maps/" + std::string(240, 'n') + ".asm");
  Write_Text(too_long, "x");
  fs::remove(out);
  r = Process_Run_Wait(Quoted(exe) + " " + Quoted_Path(too_long));
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find(too_long), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Tool_Paths_Refusal(exe, {too_long}).Refused, too_long);
}

// An output to be made under a name too long for a Windows program even through a link is
// written under a temporary name and renamed, as one it cannot spell is: one rule for both,
// whether the long name is plain or holds an accent.
TEST_F(Wine_Test, LongOutputNamesAreWrittenThroughATemporaryNameLikeUnspellableOnes)
{
  namespace fs = std::filesystem;
  const std::string maps = dir / "maps";
  fs::create_directories(maps);
  const std::string plain(235, 'n');
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"plain", plain + ".bgl"},
      {"accented", "é" + plain.substr(1) + ".bgl"},
      {"plain, longest", std::string(251, 'n') + ".bgl"},
  };
  Scoped_Env write("VX_WRITE_ARG", "2");
  for (const auto& c : cases) {
    const std::string target = maps + "/" + c.name;
    EXPECT_TRUE(Tool_Paths_Refusal(exe, {target}).Ok()) << c.what;
    Run_Result r = Process_Run_Wait(Quoted(exe) + " " + Quoted_Path(target));
    ASSERT_TRUE(r.started) << c.what << ": " << r.error;
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_TRUE(r.unnamed.empty()) << c.what;
    const Args got = Recorded(out);
    ASSERT_EQ(got.size(), 3u) << c.what;
    EXPECT_LE(got[2].size(), 259u) << c.what;
    EXPECT_NE(got[2].find("vexmoria-out-"), std::string::npos) << c.what << ": " << got[2];
    EXPECT_EQ(Read_Text(target), "output") << c.what;
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(maps)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{c.name}) << c.what;
    fs::remove(target);
  }
}

// Wine knows a drive only by a link named with a lower-case letter: one named "I:" is no
// drive of the prefix, and the path keeps the form another drive gives it.
TEST_F(Wine_Test, OnlyLowerCaseDriveLinksAreDrives)
{
  namespace fs = std::filesystem;
  fs::create_directories(dir / "upper/x");
  fs::create_directories(dir / "lower/x");
  fs::create_directory_symlink(dir / "upper", dir / "prefix/dosdevices/I:");
  fs::create_directory_symlink(dir / "lower", dir / "prefix/dosdevices/j:");
  EXPECT_EQ(Windows_Form(dir / "upper/x"), Z_Form(dir / "upper/x"));
  EXPECT_EQ(Windows_Form(dir / "lower/x"), "J:\\x");
  EXPECT_EQ(Arg_For_Windows_Program(dir / "upper/x").Path, Z_Form(dir / "upper/x"));
  // Without Z:, nothing but a link reaches the folder of the upper-case name.
  fs::remove(dir / "prefix/dosdevices/z:");
  EXPECT_EQ(Windows_Form(dir / "upper/x"), std::nullopt);
}

TEST(Windows_Name_Spellable, WhatAWindows1252ToolCanOpen)
{
  const struct {
    const char* name;
    bool spellable;
  } cases[] = {
      {"Demo.bgl", true}, {"Mes cartes", true}, {"a-b_c (1) $#!'~{}[]", true}, {"été", false}, {"€", false},
      {"Программы", false}, {"łukasz", false}, {"a\"b", false}, {"a*b", false}, {"a:b", false},
      {"a<b", false}, {"a>b", false}, {"a?b", false}, {"a|b", false}, {"a\\b", false}, {"a\tb", false},
      {"dot.", false}, {"blank ", false}, {"", false}, {"\xe9t\xe9", false},  // Latin-1 bytes, not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(Windows_Name_Spellable(c.name), c.spellable) << c.name;
}

// A program whose path holds a quote, which no command line can name, is named by a link.
TEST_F(Process_Test, AProgramInAFolderWithAQuoteStarts)
{
  const std::string program = dir / "Outils \"v2\"\\/recorder";
  std::filesystem::create_directories(dir / "Outils \"v2\"\\");
  std::filesystem::copy_file(VX_ARGV_RECORDER, program);
  Scoped_Env tmp("TMPDIR", dir.Path().c_str());
  const std::string arg = dir / "Outils \"v2\"\\";
  const std::string cmd = Command_Line_Program(program) + " " + Command_Line_Quote(arg);
  EXPECT_EQ(cmd.find(program), std::string::npos) << cmd;
  Run_Result r = Process_Run_Wait(cmd);
  ASSERT_TRUE(r.started) << r.error;
  Args got = Recorded(out);
  EXPECT_EQ(Args(got.begin() + 1, got.end()), Args{arg});
  Tool_Links_Remove();
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// Whether the process still runs (a killed one nobody has reaped yet does not).
bool Process_Running(pid_t pid) { return test::Proc_Runs(test::Proc_Stat_Of(pid)); }

// The stand-in compiler in a folder of the test, told how to behave.
std::string Standin(const Temp_Dir& dir, const std::string& mode)
{
  const std::string tool = dir / "bglc";
  std::filesystem::copy_file(VX_COMPILER_STANDIN, tool);
  Write_Text(tool + ".mode", mode);
  return tool;
}

// Stops the waited job once the hung tool has said so; the caller's thread turns meanwhile.
class Stop_When_Hung final : public Job_Waiter {
 public:
  explicit Stop_When_Hung(std::string marker) : marker_(std::move(marker)) {}
  void Wait(Job& job) override
  {
    waited = Job_Waited();
    title = job.Title();
    while (!job.Wait_For(std::chrono::milliseconds(2))) {
      if (!stopped && std::filesystem::exists(marker_)) {
        std::istringstream(Read_Text(marker_)) >> tool_pid >> child_pid;
        running_at_stop = Process_Running(tool_pid) && Process_Running(child_pid);
        stopped = true;
        job.Stop();
      }
    }
  }
  Job* waited = nullptr;
  std::string title;
  bool stopped = false, running_at_stop = false;
  pid_t tool_pid = 0, child_pid = 0;

 private:
  std::string marker_;
};

// Ends a hung tool after a long time, so that a wait that cannot be stopped fails the test
// instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(std::string marker)
      : thread_([this, marker = std::move(marker)] {
          std::unique_lock<std::mutex> lock(m_);
          if (cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
          pid_t a = 0, b = 0;
          std::istringstream(Read_Text(marker)) >> a >> b;
          if (a > 0) ::kill(a, SIGKILL);
          if (b > 0) ::kill(b, SIGKILL);
        })
  {
  }
  ~Watchdog()
  {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST(Process_Run_Wait, AHungToolIsWaitedForOffTheCallersThreadAndItsStopEndsTheWholeGroup)
{
  Temp_Dir dir;
  const std::string tool = Standin(dir, "hang\n");
  const std::string output = dir / "out.bgl";
  Stop_When_Hung waiter(tool + ".hung");
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  Run_Result r;
  {
    Watchdog watchdog(tool + ".hung");
    r = Process_Run_Wait(Quoted(tool) + " in.asm " + Quoted(output));
  }
  Set_Job_Waiter(previous);
  ASSERT_NE(waiter.waited, nullptr) << "the run was not waited for as a job";
  EXPECT_EQ(waiter.title, "bglc");
  ASSERT_TRUE(waiter.stopped) << "the tool never hung";
  EXPECT_TRUE(waiter.running_at_stop);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  // Its child went with it: nothing of the run is left writing.
  EXPECT_FALSE(Process_Running(waiter.tool_pid));
  EXPECT_FALSE(Process_Running(waiter.child_pid)) << "the tool's child outlived the stop";
}

// Names the job it waits for to the run's hook, which runs on the job's thread.
class Naming_Waiter final : public Job_Waiter {
 public:
  void Wait(Job& job) override
  {
    waited = &job;
    job.Wait();
  }
  Job* Waited() const
  {
    for (int i = 0; i < 5000 && !waited.load(); ++i) ::usleep(1000);
    return waited.load();
  }

 private:
  std::atomic<Job*> waited{nullptr};
};

// A stop that comes once the tool has ended reaches no process: the tool is reaped only once
// its job can no longer stop it, so no stop can reach a process group whose id is free again.
TEST(Process_Run_Wait, AStopOnceTheToolHasEndedReachesNoProcess)
{
  Temp_Dir dir;
  const std::string tool = Standin(dir, "");
  Naming_Waiter waiter;
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  bool stopped_before_reap = false;
  Set_Before_Reap([&] {
    if (Job* job = waiter.Waited()) {
      job->Stop();
      stopped_before_reap = true;
    }
  });
  const Run_Result r = Process_Run_Wait(Quoted(tool) + " in.asm " + Quoted(dir / "out.bgl"));
  Set_Before_Reap(nullptr);
  Set_Job_Waiter(previous);
  ASSERT_TRUE(stopped_before_reap);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0) << "the stop reached the tool's group";
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(Read_Text(dir / "out.bgl").rfind("stand-in output of", 0), 0u);
}

struct Exit_Case {
  const char* mode;
  int exit_code;
};

// What the process layer hands back for each way a tool ends: its own exit code, or 128 and the
// signal that ended it, and never a stop it was not asked for.
TEST(Process_Run_Wait, ExitCodesOfEachEnd)
{
  const Exit_Case cases[] = {{"", 0}, {"exit 3\n", 3}, {"no-output\nexit 7\n", 7}, {"raise 15\n", 128 + 15}};
  for (const Exit_Case& c : cases) {
    Temp_Dir dir;
    const std::string tool = Standin(dir, c.mode);
    Run_Result r = Process_Run_Wait(Quoted(tool) + " in.asm " + Quoted(dir / "out.bgl"));
    EXPECT_TRUE(r.started) << c.mode;
    EXPECT_FALSE(r.stopped) << c.mode;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.mode;
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Kills the tool from outside once it has hung (as a user's `kill` does); the run is not stopped.
class Kill_When_Hung final : public Job_Waiter {
 public:
  explicit Kill_When_Hung(std::string marker) : marker_(std::move(marker)) {}
  void Wait(Job& job) override
  {
    while (!job.Wait_For(std::chrono::milliseconds(2))) {
      if (killed || !std::filesystem::exists(marker_)) continue;
      pid_t tool = 0, child = 0;
      std::istringstream(Read_Text(marker_)) >> tool >> child;
      killed = tool > 0 && ::kill(tool, SIGKILL) == 0;
    }
  }
  bool killed = false;

 private:
  std::string marker_;
};

struct Leftover_Case {
  const char* mode;
  bool kill_from_outside;
  int exit_code, signal;
};

// However a tool ends (success, failure, its own signal, killed from outside), the processes it
// left behind end with its run: the one that left its group and session, and one left
// half-ended (shown as a zombie, with a thread still running and holding the run's files and
// pipes open) included.
TEST(Process_Run_Wait, NothingARunStartedOutlivesIt)
{
  const Leftover_Case cases[] = {
      {"children\nhalf-ended\n", false, 0, 0},
      {"children\nhalf-ended\nexit 3\n", false, 3, 0},
      {"children\nhalf-ended\nraise 15\n", false, 128 + SIGTERM, SIGTERM},
      {"children\nhalf-ended\nhang\n", true, 128 + SIGKILL, SIGKILL},
  };
  for (const Leftover_Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Temp_Dir dir;
    const std::string tool = Standin(dir, c.mode);
    Kill_When_Hung waiter(tool + ".hung");
    Job_Waiter* previous = Set_Job_Waiter(c.kill_from_outside ? &waiter : nullptr);
    Run_Result r;
    {
      Watchdog watchdog(tool + ".hung");
      r = Process_Run_Wait(Quoted(tool) + " in.asm " + Quoted(dir / "out.bgl"));
    }
    Set_Job_Waiter(previous);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(waiter.killed, c.kill_from_outside);
    pid_t child = 0, daemon = 0, half = 0;
    std::istringstream(Read_Text(tool + ".children")) >> child >> daemon >> half;
    ASSERT_GT(child, 0);
    ASSERT_GT(daemon, 0);
    ASSERT_GT(half, 0);
    EXPECT_FALSE(Process_Running(child)) << "the tool's child outlived its run";
    EXPECT_FALSE(Process_Running(daemon)) << "the daemon that left the tool's session outlived its run";
    EXPECT_FALSE(Process_Running(half)) << "the half-ended process outlived its run";
    // Never left unreaped either: the run took them all.
    for (pid_t p : {child, half}) EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(p))) << p;
    // What a failure left goes now, so that no later test meets it.
    for (pid_t p : {child, daemon, half})
      if (Process_Running(p)) ::kill(p, SIGKILL);
  }
}

// Lets the program close what it held once the tool runs, then lets the tool look.
class Close_When_Ready final : public Job_Waiter {
 public:
  Close_When_Ready(std::string report, std::vector<int> fds) : report_(std::move(report)), fds_(std::move(fds)) {}
  void Wait(Job& job) override
  {
    while (!job.Wait_For(std::chrono::milliseconds(2))) {
      if (closed || !std::filesystem::exists(report_ + ".ready")) continue;
      for (int fd : fds_) ::close(fd);
      closed = true;
      Write_Text(report_ + ".go", "");
    }
  }
  bool closed = false;

 private:
  std::string report_;
  std::vector<int> fds_;
};

std::string Report_Field(const std::string& report, const std::string& name)
{
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + " ", 0) == 0 || line == name) return line.substr(std::min(line.size(), name.size() + 1));
  return "(missing)";
}

// A tool, and the guard it runs under, get nothing of the program but its standard streams:
// no lock, pipe or other file it holds (one it then closes is free at once), none of the
// signals it ignores or blocks, and its own core size limit.
TEST(Process_Run_Wait, AToolInheritsNothingOfTheProgram)
{
  Temp_Dir dir;
  const std::string report = dir / "inherited.txt";
  const std::string lock_path = dir / "held.lock";
  // Opened as a careless library would: without close-on-exec.
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK), 0);

  struct sigaction ign {}, old_pipe {}, old_hup {};
  ign.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ign, &old_pipe);
  ::sigaction(SIGHUP, &ign, &old_hup);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);
  rlimit old_core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &old_core), 0);
  // A size of its own, neither 0 nor the hard limit.
  rlimit core = old_core;
  core.rlim_cur = old_core.rlim_max == RLIM_INFINITY ? 123 * 4096 : old_core.rlim_max / 2;
  ASSERT_GT(core.rlim_cur, 0u);
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);

  Close_When_Ready waiter(report, {lock, pipe_fds[1]});
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  const Run_Result r = Process_Run_Wait(Quoted(VX_INHERIT_RECORDER) + " " + Quoted(report) + " " + Quoted(lock_path));
  Set_Job_Waiter(previous);
  // What the program reads from a pipe whose writer it closed ends at once: no one else holds it.
  char byte;
  const ssize_t got = ::read(pipe_fds[0], &byte, 1);
  const int read_errno = errno;
  ::close(pipe_fds[0]);
  ::setrlimit(RLIMIT_CORE, &old_core);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);

  ASSERT_TRUE(r.started) << r.error;
  ASSERT_TRUE(waiter.closed) << "the tool never said it runs";
  EXPECT_EQ(r.exit_code, 0);
  const std::string text = Read_Text(report);
  SCOPED_TRACE(text);
  EXPECT_EQ(Report_Field(text, "ignored"), "0000000000000000");
  EXPECT_EQ(Report_Field(text, "blocked"), "0000000000000000");
  const auto limit = [](rlim_t v) { return v == RLIM_INFINITY ? std::string("-1") : std::to_string(v); };
  EXPECT_EQ(Report_Field(text, "core"), limit(core.rlim_cur) + " " + limit(core.rlim_max));
  EXPECT_EQ(Report_Field(text, "fds"), "0 1 2");
  // The guard holds its report pipe to the program besides.
  EXPECT_EQ(Report_Field(text, "guard_fds"), "0 1 2 3");
  EXPECT_EQ(Report_Field(text, "lock"), "0") << "the lock the program closed was still held";
  EXPECT_EQ(got, 0) << "the pipe's writer was still open elsewhere (errno " << read_errno << ")";
}

} // namespace
} // namespace vx
