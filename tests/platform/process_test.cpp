#include "platform/process.h"

#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A folder of stand-ins for wine and winepath on the PATH.
class Wine_Test : public Process_Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(VX_ARGV_RECORDER, bin + "/wine");
    // Prints "Z:" and each path with backslashes, one a line, as winepath -w does for the
    // Unix root; counts its runs.
    Write_Text(bin + "/winepath", "#!/bin/sh\n[ \"$1\" = -w ] || exit 2\nshift\necho x >> \"$0.runs\"\n"
                                  "for p in \"$@\"; do printf 'Z:%s\\n' \"$p\" | tr / '\\\\'; done\n");
    ASSERT_EQ(::chmod((bin + "/winepath").c_str(), 0755), 0);
    Write_Text(exe, "MZ not a native program");
    Write_Text(dir / "data/in.txt", "x");
  }

  std::string bin = dir / "bin";
  std::string exe = dir / "Tools/BGLC.EXE";
  std::string path_value = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  Scoped_Env path_env{"PATH", path_value.c_str()};
};

TEST_F(Wine_Test, WindowsProgramRunsUnderWineWithWindowsPaths)
{
  Scoped_Env code("VX_EXIT_CODE", "4");
  const std::string in = dir / "data/in.txt";
  Run_Result r = Process_Run_Wait(Quoted(exe) + " " + in + " /out/not/yet.bgl -v \"two words\"");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 4);
  auto windows_form = [](std::string p) {
    for (char& ch : p) ch = ch == '/' ? '\\' : ch;
    return "Z:" + p;
  };
  Args got = Recorded(out);
  ASSERT_FALSE(got.empty());
  got.erase(got.begin());
  EXPECT_EQ(got, (Args{exe, windows_form(in), "Z:\\out\\not\\yet.bgl", "-v", "two words"}));
  EXPECT_EQ(Read_Text(bin + "/winepath.runs"), "x\n");  // one run of winepath for all paths
}

// Paths that a Windows program reads in a control file take the form of its arguments.
TEST_F(Wine_Test, PathForProgram)
{
  const std::string native = dir / "Tools/native.exe";
  std::filesystem::copy_file(VX_ARGV_RECORDER, native);
  EXPECT_TRUE(Runs_Under_Wine(exe));
  EXPECT_EQ(Path_For_Program(exe, "/app/Temp/"), "Z:\\app\\Temp\\");
  EXPECT_FALSE(Runs_Under_Wine(native));
  EXPECT_EQ(Path_For_Program(native, "/app/Temp/"), "/app/Temp/");
  EXPECT_FALSE(Runs_Under_Wine(dir / "Tools/missing.exe"));
  EXPECT_EQ(Path_For_Program(dir / "Tools/missing.exe", "/app/Temp/"), "/app/Temp/");
  Scoped_Env no_wine("PATH", (dir / "empty").c_str());
  EXPECT_FALSE(Runs_Under_Wine(exe));
  EXPECT_EQ(Path_For_Program(exe, "/app/Temp/"), "/app/Temp/");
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
  const std::string relative = Arg_For_Windows_Program("data/in.txt");
  const std::string folder = Arg_For_Windows_Program("data");
  ASSERT_EQ(::chdir(old_cwd), 0);

  EXPECT_EQ(relative, "Z:data\\in.txt");
  EXPECT_EQ(folder, "Z:data");
  EXPECT_EQ(Arg_For_Windows_Program("/abs/path"), "Z:\\abs\\path");
  EXPECT_EQ(Arg_For_Windows_Program("-v"), "-v");
  EXPECT_EQ(Arg_For_Windows_Program("not/there"), "not/there");
  EXPECT_EQ(Arg_For_Windows_Program(""), "");

  Scoped_Env no_winepath("PATH", (dir / "empty").c_str());
  EXPECT_EQ(Arg_For_Windows_Program("/abs/path"), "/abs/path");
}

} // namespace
} // namespace vx
