/*
 * Tests the utility functions: file name checks and the reasons given for refusing a name, path
 * and extension splitting, the bit-depth check on BMP headers, running outside programs, the
 * folder picker's hand-off through St, and a pen helper that draws one polyline segment. A last
 * test forks processes to show that a new Temp_Run removes the tool links left by a killed process
 * but keeps those of a process still running. Files go into a Temp_App_Dir, and Scripted_Ui
 * captures message boxes instead of showing them. Env_Set changes an environment variable for the
 * length of one test and then restores it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "core/state.h"
#include "core/utils.h"
#include "platform/tool_paths.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

TEST(File_Name_Valid, Table) {
  struct Case {
    std::string name;
    int16_t valid;
  } cases[] = {
      {"MAP.BMP", 1},   {"my map.lwm", 1}, {" my map.lwm", 0}, {"my map .lwm", 0},
      {"MAP.BMPX", 0},  {"MAP.", 0},       {".LWM", 0},        {"A.B.C", 0},
      {"MAP", 0},       {"cart\xc3\xa9.bmp", 0}, {std::string(40, 'a') + ".LWM", 1},
      {"a+b.bmp", 0},   {"a,b.bmp", 0},    {"a;b.bmp", 0},     {"a=b.bmp", 0},
      {"a@b.bmp", 0},   {"a[1].bmp", 0},   {"x_!#$%&'()-~{}.b", 1}, {"", 0},
      {"a/b.bmp", 0},
  };
  // Validity is an int16_t flag, 1 for a valid name and 0 otherwise, so it is compared against 1
  // and 0.
  for (const Case& c : cases) EXPECT_EQ(File_Name_Valid(c.name), c.valid) << "'" << c.name << "'";
}

// The reason given for a refused name, and none for a name taken: the same verdict as the
// check, on a table and on random names.
TEST(File_Name_Fault, SaysWhyTheCheckRefusesAName) {
  // The table holds the messages of a fresh State's language. The English texts are checked only
  // after Language is set to "US".
  St = State{};
  struct Case {
    std::string name;
    std::string fault;
  } cases[] = {
      {"Carte.LWM", ""},
      {"Forêt à côté.LWM", "Caractères refusés : ê (U+00EA)  à (U+00E0)  ô (U+00F4)  é (U+00E9)"},
      {"a+b+c.bmp", "Caractères refusés : +"},
      {std::string("a\0b.bmp", 7), "Caractères refusés : U+0000"},
      {"地图.LWM", "Caractères refusés : 地 (U+5730)  图 (U+56FE)"},
      {"cart\xe9.bmp", "Caractères refusés : octet 0xE9"},
      {" map.lwm", "Le nom commence par une espace."},
      {"MAP", "Le nom n'a pas d'extension."},
      {".LWM", "Le nom n'a rien avant son point."},
      {"A.B.C", "Le nom a plus d'un point."},
      {"map .lwm", "Le nom a une espace avant son point."},
      {"MAP.", "Le point du nom n'est suivi de rien."},
      {"MAP.BMPX", "L'extension du nom a plus de 3 caractères."},
      {"", "Le nom est vide."},
  };
  for (const Case& c : cases) EXPECT_EQ(File_Name_Fault(c.name), c.fault) << "'" << c.name << "'";
  St.Language = "US";
  EXPECT_EQ(File_Name_Fault("Forêt.LWM"), "Characters refused: ê (U+00EA)");
  EXPECT_EQ(File_Name_Fault("A.B.C"), "The name has more than one dot.");

  // The fixed seed makes the 5000 names repeatable. The pool is sampled byte by byte, so
  // multi-byte sequences can be split into lone bytes. random() % 8 gives lengths 0 to 7, which
  // includes the empty name.
  std::mt19937 random(67);
  const std::string pool = "aZ9 ._+.\xc3\xa9\xe9~";
  for (int k = 0; k < 5000; ++k) {
    std::string name;
    for (int n = random() % 8; n > 0; --n) name += pool[random() % pool.size()];
    // Only the verdicts are compared: an empty reason must mean the check accepts the name.
    EXPECT_EQ(File_Name_Fault(name).empty(), File_Name_Valid(name) == 1) << "'" << name << "'";
  }
}

TEST(Path_Split, Table) {
  struct Case {
    const char* path;
    uint8_t err;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/u/maps/a.bmp", 0, "/home/u/maps", "a.bmp"},
      {"a.bmp", 0, "", "a.bmp"},
      {"  /maps/a.bmp  ", 0, "/maps", "a.bmp"},
      {"/a.bmp", 0, "/", "a.bmp"},
      {"/maps/", 1, "keep", "keep"},
      {"", 1, "keep", "keep"},
      {"   ", 1, "keep", "keep"},
      {"/maps/a+b.bmp", 1, "keep", "keep"},
      {"/maps/noext", 1, "keep", "keep"},
      // Paths written on Windows split at "\\".
      {"C:\\maps\\a.bmp", 0, "C:\\maps", "a.bmp"},
      {"C:\\users\\Pilote\\Mes cartes\\004b2su1.bmp", 0, "C:\\users\\Pilote\\Mes cartes", "004b2su1.bmp"},
      {"C:\\a.bmp", 0, "C:", "a.bmp"},
      {"C:/maps\\sub/a.bmp", 0, "C:/maps\\sub", "a.bmp"},
      {"/home/u/maps\\a.bmp", 0, "/home/u/maps", "a.bmp"},
      {"C:\\maps\\", 1, "keep", "keep"},
      {"\\a.bmp", 1, "keep", "keep"},
      {"C:\\maps\\a+b.bmp", 1, "keep", "keep"},
  };
  for (const Case& c : cases) {
    // The outputs start as "keep" and err as 9. This shows that a refused path leaves both strings
    // untouched and that err is written every time.
    std::string folder = "keep", name = "keep";
    uint8_t err = 9;
    Path_Split(c.path, folder, name, err);
    EXPECT_EQ(err, c.err) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(File_Ext_Split, Table) {
  struct Case {
    const char* name;
    const char* base;
    const char* ext;
  } cases[] = {{"name.lwm", "name", "LWM"}, {"name", "name", ""}, {"name.", "name", ""},
               {".lwm", "", "LWM"},         {"a.b.txt", "a", "B.TXT"}};
  for (const Case& c : cases) {
    std::string base, ext;
    // The extension is everything after the first dot, upper-cased. So "a.b.txt" gives base "a"
    // and extension "B.TXT".
    File_Ext_Split(c.name, base, ext);
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(ext, c.ext) << c.name;
  }
}

void Write_Bytes(const std::string& path, std::string bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Builds a 54-byte BMP header: the "BM" signature, an info-header size of 40 at offset 14, and the
// bit count in little-endian order at offsets 28 and 29. Every other byte is zero.
std::string Bmp_Head(int bits) {
  std::string h(54, '\0');
  h[0] = 'B';
  h[1] = 'M';
  h[14] = 40;
  h[28] = static_cast<char>(bits & 0xff);
  h[29] = static_cast<char>(bits >> 8);
  return h;
}

TEST(Bmp_Is_8_Or_24, Table) {
  test::Temp_App_Dir app;
  struct Case {
    std::string bytes;
    uint8_t err;
  } cases[] = {{Bmp_Head(8), 0},
               {Bmp_Head(24), 0},
               {Bmp_Head(16), 1},
               {Bmp_Head(32), 1},
               {"XM" + Bmp_Head(8).substr(2), 1},
               {Bmp_Head(8).substr(0, 30), 1},
               {"", 1}};
  // A bad signature, a header cut to 30 bytes, an empty file and a missing file all give err 1.
  for (const Case& c : cases) {
    Write_Bytes(app.File("t.bmp"), c.bytes);
    uint8_t err = 9;
    Bmp_Is_8_Or_24(app.File("t.bmp"), err);
    EXPECT_EQ(err, c.err) << c.bytes.size();
  }
  uint8_t err = 0;
  Bmp_Is_8_Or_24(app.File("missing.bmp"), err);
  EXPECT_EQ(err, 1);
}

TEST(Run_And_Wait, RunsARealProgramAndWaits) {
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  std::string marker = app.File("ran.txt");
  int code = -1;
  // A program that starts counts as success whatever its exit code; the exit status comes back
  // through code, so /bin/false returns true with code 1.
  EXPECT_TRUE(Run_And_Wait("/usr/bin/touch \"" + marker + "\"", 0, &code));
  EXPECT_TRUE(std::filesystem::exists(marker)) << "the program has ended before the return";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Run_And_Wait("/bin/false", 0, &code));
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(ui.boxes.empty());
}

// In the chosen language.
TEST(Run_And_Wait, MissingProgramShowsTheMessageAndFails) {
  using Case = std::pair<std::string, std::string>;
  // Each language gets a fresh folder and UI. Answer(IDOK) queues the reply to the one message box
  // expected.
  for (const auto& [language, text] : {Case{"FR", "Erreur générale d'exécution du processus : "},
                                       Case{"US", "General error while running the process: "}}) {
    test::Temp_App_Dir app;
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    St.Language = language;
    std::string cmd = app.File("no_such_compiler.exe") + " a.asm";
    EXPECT_FALSE(Run_And_Wait(cmd, 0));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The prompt is the language's text followed by the whole command line.
    EXPECT_EQ(ui.boxes[0].Prompt, text + cmd);
    EXPECT_EQ(ui.boxes[0].Title, "Vexmoria");
    EXPECT_EQ(ui.boxes[0].Flags, MB_ICONINFORMATION | MB_OK);
  }
}

TEST(Folder_Pick, HandsTheFolderThroughTheStateBlock) {
  test::Temp_App_Dir app;
  // The dialog registered as "Frm_Dir" stands in for the picker and checks the folder it was
  // handed. It sets Dir_Cancelled twice, so the value read back must be the last one written.
  Register_Dialog("Frm_Dir", [] {
    EXPECT_EQ(St.Dir_Path, "/start");
    St.Dir_Cancelled = 1;
    St.Dir_Path = "/chosen";
    St.Dir_Cancelled = 0;
  });
  int16_t cancelled = 9;
  std::string folder = "/start";
  Folder_Pick(cancelled, folder);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(folder, "/chosen");

  // Cancelled this time, yet the picker's folder still replaces the caller's.
  Register_Dialog("Frm_Dir", [] {
    St.Dir_Cancelled = 1;
    St.Dir_Path = "/elsewhere";
  });
  Folder_Pick(cancelled, folder);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(folder, "/elsewhere") << "the picker's folder is returned also on cancel";
}

// Each pen call is logged as a letter and its value, so the order and arguments of the calls can
// be compared as one string.
class Recording_Picture : public Picture {
 public:
  void Set_Fore_Color(int32_t c) override { log += "C" + std::to_string(c) + " "; }
  void Set_Draw_Width(int16_t w) override { log += "W" + std::to_string(w) + " "; }
  void Set_Draw_Style(int16_t s) override { log += "S" + std::to_string(s) + " "; }
  void Set_Draw_Mode(int16_t m) override { log += "M" + std::to_string(m) + " "; }
  // Only the first two points are logged, which is enough for a single segment.
  void Polyline(const Point32* p, int n) override {
    log += "L" + std::to_string(n) + ":" + std::to_string(p[0].x) + "," + std::to_string(p[0].y) + "-" +
           std::to_string(p[1].x) + "," + std::to_string(p[1].y) + " ";
  }
  std::string log;
};

TEST(Pic_Polyline_Segment, DrawsAndRestoresTheGridPen) {
  St = State{};
  St.Grid_Colour = 0xC0C0C0;
  Recording_Picture pic;
  Point32 pts[3] = {{0, 0}, {1, 2}, {30, 40}};
  Pic_Polyline_Segment(pic, pts, 255, 3, 2);
  // The segment drawn is pts[1] to pts[2], with width 3, colour 255 and style 2. Afterwards the
  // pen is reset to the grid colour (0xC0C0C0 is 12632256), width 1 and style 0.
  EXPECT_EQ(pic.log, "W3 C255 S2 L2:1,2-30,40 C12632256 W1 S0 ");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// An environment variable set for one test.
struct Env_Set {
  Env_Set(const char* name, const std::string& value) : name_(name) {
    // Saves any earlier value so the destructor can restore it; a variable that was not set before
    // is unset again.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Env_Set() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  // Points at the caller's string, which must outlive this object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A generation killed while its links for the outside tools exist leaves their folder; the
// next start removes it, and keeps the links of a generation still running.
TEST(Temp_Run, TheNextStartRemovesTheLinksOfAKilledGeneration) {
  namespace fs = std::filesystem;
  test::Temp_App_Dir app;
  const std::string tmp = app.File("tmp"), prefix = app.File("prefix");
  fs::create_directories(tmp);
  fs::create_directories(prefix + "/dosdevices");
  // A z: drive linked to the root gives the prefix a way to reach host paths.
  fs::create_directory_symlink("/", prefix + "/dosdevices/z:");
  // A folder with a non-ASCII name. Making a tool path for a file inside it creates the links
  // folder, as the exists checks below show.
  fs::create_directories(app.File("Карты"));
  Env_Set tmp_env("TMPDIR", tmp), prefix_env("WINEPREFIX", prefix);
  // Each process's links go into a folder named after its pid under TMPDIR.
  auto links_of = [&](pid_t pid) { return tmp + "/vexmoria-links-" + std::to_string(pid); };
  auto make_links = [&] { return Windows_Path_For_Tool(app.File("Карты/a.bgl")).Ok(); };

  // A generation still running: it has made its links and waits for the pipe to close.
  int ready[2], go[2];
  // ready tells the parent that the child has made its links. go is never written; the child
  // blocks on it until the parent closes the write end.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t running = ::fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    // The child reports 'y' or 'n' so the parent can check the result. If the report cannot be
    // written, the child exits with 3.
    const char ok = make_links() ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(3);
    char c;
    // read returns 0 only when the parent closes go[1], which releases the child.
    while (::read(go[0], &c, 1) > 0) {
    }
    // Once released, the running child removes its own links and exits 0, as checked after
    // waitpid.
    Tool_Links_Remove();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  ::close(ready[0]);

  // A generation killed with its links made.
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    // SIGKILL ends the process before any cleanup can run, so its links folder stays behind.
    if (!make_links()) ::_exit(3);
    ::raise(SIGKILL);
  }
  int status = 0;
  // These checks confirm that the process died by a signal and that both folders exist before the
  // next start.
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(links_of(killed)));
  ASSERT_TRUE(fs::exists(links_of(running)));
  {
    // Constructing Temp_Run is the next start. The scope ends before the running child is
    // released, so the child's links are still live during the check.
    Temp_Run next(app.Path());
    EXPECT_FALSE(fs::exists(links_of(killed)));
    EXPECT_TRUE(fs::exists(links_of(running)));
  }
  ::close(go[1]);
  ASSERT_EQ(::waitpid(running, &status, 0), running);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(links_of(running)));
  // Removing the links must leave the real folder they point into in place.
  EXPECT_TRUE(fs::exists(app.File("Карты")));
}

}  // namespace
}  // namespace vx
