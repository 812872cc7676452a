// The real program under a virtual X server, driven by real X events (XTest) as a user's mouse
// drives it: the Stop of a generation ends a hung tool at every step of a whole generation,
// the Cancel of an open ends it in each of its steps, and a click outside the operation's
// frame delays nothing. The controls are found where the main window's form places them, from
// the top-left corner of its client area.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where the form puts what the test clicks, in the client area's pixels (editor/frm.cpp): the
// generation's toolbar button, the generation frame's Stop, the open frame's Cancel, and a
// point of the map picture away from both frames.
constexpr int Generate_X = 2 + 7 * 23 + 10, Generate_Y = 10;
constexpr int Stop_X = 206 + 254 + 45, Stop_Y = 151 + 64 + 12;
constexpr int Cancel_X = 268 + 254 + 45, Cancel_Y = 108 + 35 + 11;
constexpr int Map_X = 100, Map_Y = 500;
// A point of the notice below the generation frame (151 + 97 + 4), on its margin.
constexpr int Notice_X = 206 + 2, Notice_Y = 151 + 97 + 4 + 2;
// The open frame's own background, the client area's, and a notice's (Qt's tooltip colour).
constexpr unsigned long Open_Frame_Colour = 0xE0E0E0, Client_Colour = 0xC0C0C0, Notice_Colour = 0xFFFFDC;
constexpr const char* No_Project_Title = "Vexmoria V4.0 08/07/2003";
constexpr const char* Tools[] = {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"};

bool Wait_Until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write_File(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

bool Process_Running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env, const std::string& cwd,
            posix_spawn_file_actions_t* actions_in = nullptr) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& x : extra_env)
      if (std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env_text.emplace_back(*e);
  }
  for (const std::string& x : extra_env) env_text.push_back(x);
  std::vector<char*> env, argv;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t own;
  posix_spawn_file_actions_t* actions = actions_in;
  if (!actions) {
    posix_spawn_file_actions_init(&own);
    actions = &own;
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(actions, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, &attr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  if (!actions_in) posix_spawn_file_actions_destroy(&own);
  return pid;
}

void End_Group(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

// A virtual X server of its own, on a display number it chooses.
class X_Server {
 public:
  X_Server() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = Clock::now() + 30s;
    while (Clock::now() < end && ::poll(&p, 1, 1000) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
  }
  ~X_Server() {
    if (display_) XCloseDisplay(display_);
    End_Group(pid_);
  }
  Display* Dpy() const { return display_; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// A program folder of the test's own, with the program, its resources, the demo project and
// the stand-in compilers: the native ones, or the Windows ones run under wine (in a folder
// named with accents then).
class Program_Folder {
 public:
  explicit Program_Folder(const std::string& windows_tools = {}) {
    dir_ = (fs::temp_directory_path() / ((windows_tools.empty() ? "vx_real_" : "vx_réel_été_") +
                                         std::to_string(::getpid()) + "_" + std::to_string(++count_)))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/demo");
    const fs::path bin = fs::path(VX_PROGRAM).parent_path();
    std::error_code ec;
    // The program and the guard of its tool runs, which it finds beside itself.
    for (const fs::path& program : {fs::path(VX_PROGRAM), bin / "vexmoria-guard"}) {
      fs::create_hard_link(program, dir_ + "/" + program.filename().string(), ec);
      if (ec) fs::copy_file(program, dir_ + "/" + program.filename().string());
    }
    fs::copy(bin / "Resource", dir_ + "/Resource", fs::copy_options::recursive);
    fs::copy_file(bin / "Fs5.pal", dir_ + "/Fs5.pal");
    Write_File(dir_ + "/Resource/Vexmoria.Ini", "[Vexmoria]\r\nFl1Fois=1\r\n");
    for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
      fs::copy_file(std::string(VX_DEMO_DIR) + "/" + f, dir_ + "/demo/" + f);
    for (const char* tool : Tools)
      fs::copy_file(windows_tools.empty() ? std::string(VX_COMPILER_STANDIN) : windows_tools + "/" + tool,
                    dir_ + "/" + tool);
    // The Windows compiler's include files lie beside it.
    if (!windows_tools.empty())
      for (const char* inc : {"TDFMacros.inc", "TDFHeaders.inc"}) Write_File(dir_ + "/" + inc, "; macros\r\n");
  }
  // The demo with an object of every kind a generator writes, its class and raster folders
  // beside it: a generation of it runs every tool. Its project file.
  std::string Whole_Project() const {
    fs::copy_file(VX_WHOLE_PROJECT, dir_ + "/demo/Whole.LWM");
    fs::create_directories(dir_ + "/demo/Classes");
    fs::create_directories(dir_ + "/demo/Rasters");
    return dir_ + "/demo/Whole.LWM";
  }
  // The compiled files in the project's folder and its class folder, sorted.
  std::vector<std::string> Bgl_Files() const {
    std::vector<std::string> found;
    for (const std::string& folder : {dir_ + "/demo", dir_ + "/demo/Classes"})
      for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".bgl") found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  ~Program_Folder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& rel) const { return dir_ + "/" + rel; }

 private:
  std::string dir_;
  static inline int count_ = 0;
};

class Real_Clicks : public ::testing::Test {
 protected:
  explicit Real_Clicks(const std::string& windows_tools = {}) : app_(windows_tools) {}
  // What the program's environment adds.
  virtual std::vector<std::string> Extra_Env() const { return {}; }
  // Where the program's stdout and stderr go; empty: the test's own.
  virtual std::string Output_File() const { return {}; }

  void SetUp() override {
    ASSERT_NE(server_.Dpy(), nullptr) << "no virtual X server (Xvfb, installed by scripts/setup-deps)";
    // A window the program closes between two requests about it (a box, a notice) is no
    // reason to end the test, as Xlib's own handler would.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(server_.Dpy(), &event, &error, &major, &minor)) << "the X server has no XTest";
  }
  void TearDown() override { End_Group(program_); }

  // Starts the program on `project`, in French, and finds its main window's client area.
  // `started`, when given, runs once the program's process is there.
  void Start(const std::string& project, const std::string& shown_title, std::vector<std::string> env = {},
             const std::function<void()>& started = {}) {
    for (const char* e : {"LANG=fr_FR.UTF-8", "LC_ALL=fr_FR.UTF-8", "QT_QPA_PLATFORM=xcb"}) env.emplace_back(e);
    env.push_back("DISPLAY=" + server_.Name());
    for (const std::string& e : Extra_Env()) env.push_back(e);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (const std::string out = Output_File(); !out.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    program_ = Spawn({app_.File("vexmoria"), project}, env, app_.File("demo"), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(program_, 0);
    if (started) started();
    ASSERT_TRUE(Wait_Until([&] { return (window_ = Main_Window()) != 0; }, 60s)) << "the main window never showed";
    ASSERT_TRUE(Wait_Until([&] { return Title() == shown_title; }, 60s)) << "title: " << Title();
    // The client area starts below the menu bar, at its first row of the client's colour,
    // once the window has painted.
    Window child;
    int x = 0, y = 0;
    ASSERT_TRUE(XTranslateCoordinates(Dpy(), window_, DefaultRootWindow(Dpy()), 0, 0, &x, &y, &child));
    const auto client_top = [&] {
      for (int row = y; row < y + 100; ++row)
        if (Pixel(x, row) == Client_Colour) return row;
      return -1;
    };
    ASSERT_TRUE(Wait_Until([&] { return client_top() >= 0; }, 60s)) << "no client area below the menu bar";
    left_ = x;
    top_ = client_top();
  }

  Display* Dpy() const { return server_.Dpy(); }

  // The program's mapped top-level window with a title of its own.
  Window Main_Window() {
    Window root = DefaultRootWindow(Dpy()), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(Dpy(), root, &root, &parent, &children, &n)) return 0;
    const Atom pid_atom = XInternAtom(Dpy(), "_NET_WM_PID", False);
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(Dpy(), children[i], &a) || a.map_state != IsViewable || a.width < 600) continue;
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(Dpy(), children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success && data) {
        if (items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(program_))
          found = children[i];
        XFree(data);
      }
    }
    if (children) XFree(children);
    return found;
  }

  std::string Title() {
    const Atom name = XInternAtom(Dpy(), "_NET_WM_NAME", False), utf8 = XInternAtom(Dpy(), "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(Dpy(), window_, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success && data) {
      title.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
    }
    return title;
  }

  unsigned long Pixel(int x, int y) {
    XImage* image = XGetImage(Dpy(), DefaultRootWindow(Dpy()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

  // The window's title of `w`.
  std::string Title_Of(Window w) {
    const Atom name = XInternAtom(Dpy(), "_NET_WM_NAME", False), utf8 = XInternAtom(Dpy(), "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(Dpy(), w, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
        data) {
      title.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
    }
    return title;
  }

  // The message box the program shows over its main window, or 0.
  Window Box() {
    Window root = DefaultRootWindow(Dpy()), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(Dpy(), root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      Window owner = 0;
      if (XGetWindowAttributes(Dpy(), children[i], &a) && a.map_state == IsViewable &&
          XGetTransientForHint(Dpy(), children[i], &owner) && owner == window_)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  // Answers the box shown with Enter, once it has the keyboard; false when it stays.
  bool Answer_Box() {
    const Window box = Box();
    if (!box) return false;
    const bool focused = Wait_Until([&] {
      Window focus = 0, root = 0, parent = 0, *children = nullptr;
      int revert = 0;
      unsigned n = 0;
      XGetInputFocus(Dpy(), &focus, &revert);
      // The focus may be on a window inside the box.
      while (focus != box && focus != 0 && focus != PointerRoot && XQueryTree(Dpy(), focus, &root, &parent, &children, &n)) {
        if (children) XFree(children);
        children = nullptr;
        focus = parent == root ? 0 : parent;
      }
      return focus == box;
    }, 10s);
    if (!focused) return false;
    const KeyCode enter = XKeysymToKeycode(Dpy(), XK_Return);
    XTestFakeKeyEvent(Dpy(), enter, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(), enter, False, CurrentTime);
    XSync(Dpy(), False);
    return Wait_Until([&] { return Box() == 0; }, 10s);
  }

  // A real click of the left button at (x, y) of the client area.
  void Click(int x, int y) {
    XTestFakeMotionEvent(Dpy(), -1, left_ + x, top_ + y, CurrentTime);
    XTestFakeButtonEvent(Dpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(Dpy(), 1, False, CurrentTime);
    XSync(Dpy(), False);
  }

  // The runs of a stand-in tool so far.
  int Runs(const std::string& tool) {
    std::istringstream lines(Read_File(app_.File(tool + ".log")));
    int runs = 0;
    for (std::string line; std::getline(lines, line);) runs += line == "--";
    return runs;
  }

  // Every tool's run so far, in the order they ran: "bglc.exe 2" for the second run of bglc.exe.
  std::vector<std::string> Tool_Runs() {
    std::vector<std::string> runs;
    std::istringstream lines(Read_File(app_.File("runs.log")));
    for (std::string line; std::getline(lines, line);) runs.push_back(line);
    return runs;
  }

  // Forgets the tools' runs: the next ones count from 1.
  void Runs_Forget() {
    fs::remove(app_.File("runs.log"));
    for (const char* tool : Tools)
      for (const char* leaf : {".log", ".hung"}) fs::remove(app_.File(std::string(tool) + leaf));
  }

  // Runs a generation with nothing hung and answers its end: the tools' runs, and every
  // compiled file written anew (the times of those there before are set a day back first).
  void Generate_All(std::vector<std::string>& runs, std::vector<std::string>& written) {
    const auto before = fs::file_time_type::clock::now() - 24h;
    for (const std::string& f : app_.Bgl_Files()) fs::last_write_time(f, before);
    Runs_Forget();
    Click(Generate_X, Generate_Y);
    ASSERT_TRUE(Wait_Until([&] { return Box() != 0; }, 60s)) << "the generation never ended";
    runs = Tool_Runs();
    written.clear();
    for (const std::string& f : app_.Bgl_Files())
      if (fs::last_write_time(f) > before + 1h) written.push_back(f);
    ASSERT_TRUE(Answer_Box()) << "the end of the generation could not be answered";
  }

  X_Server server_;
  Program_Folder app_;
  pid_t program_ = -1;
  Window window_ = 0;
  int left_ = 0, top_ = 0;
};

// A click on the map while a tool runs is not taken, and the generation goes on by itself: the
// next tools run with nobody answering anything.
TEST_F(Real_Clicks, AClickOutsideTheFrameDuringAGenerationDelaysNothing) {
  const std::string demo = app_.File("demo/Demo.LWM");
  ASSERT_NO_FATAL_FAILURE(Start(demo, std::string(No_Project_Title) + "  " + demo));
  Write_File(app_.File("bglc.exe.mode"), "pause\n");
  Click(Generate_X, Generate_Y);
  ASSERT_TRUE(Wait_Until([&] { return fs::exists(app_.File("bglc.exe.paused")); }, 60s)) << "the generation never ran its tool";
  Click(Map_X, Map_Y);
  // The click is not taken: a notice below the frame says how to stop, asking nothing.
  EXPECT_TRUE(Wait_Until([&] { return Pixel(left_ + Notice_X, top_ + Notice_Y) == Notice_Colour; }, 10s))
      << "no notice of the click";
  EXPECT_EQ(Runs("bglc.exe"), 1);
  // The tool goes on by itself, and the generation with it.
  Write_File(app_.File("bglc.exe.go"), "");
  EXPECT_TRUE(Wait_Until([&] { return Runs("bglc.exe") >= 2; }, 30s)) << "no tool ran after the one the click came in";
}

// A real click on the generation frame's Stop ends a hung tool and its child within 2 s, and
// what the tool wrote is removed; no other tool runs.
TEST_F(Real_Clicks, StopEndsAHungToolAndItsChild) {
  const std::string demo = app_.File("demo/Demo.LWM");
  ASSERT_NO_FATAL_FAILURE(Start(demo, std::string(No_Project_Title) + "  " + demo));
  Write_File(app_.File("bglc.exe.mode"), "hang\n");
  Click(Generate_X, Generate_Y);
  ASSERT_TRUE(Wait_Until([&] { return fs::exists(app_.File("bglc.exe.hung")); }, 60s)) << "the tool never hung";
  pid_t tool = 0, child = 0;
  std::istringstream(Read_File(app_.File("bglc.exe.hung"))) >> tool >> child;
  ASSERT_GT(tool, 0);
  // The tool writes beside the output, which takes its place only once the tool succeeded.
  auto written = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(app_.File("demo")))
      if (e.path().extension() == ".bgl") found.push_back(e.path().filename().string());
    return found;
  };
  const std::string output = app_.File("demo/Demo_Excl.bgl");
  EXPECT_EQ(written().size(), 1u) << "the hung tool wrote its output";
  const auto clicked = Clock::now();
  Click(Stop_X, Stop_Y);
  const bool ended = Wait_Until([&] { return !Process_Running(tool) && !Process_Running(child); }, 10s);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count();
  if (!ended) {
    ::kill(tool, SIGKILL);
    ::kill(child, SIGKILL);
  }
  ASSERT_TRUE(ended) << "the tool or its child still ran 10 s after the click on Stop";
  EXPECT_LT(after, 2000) << "the tool ended " << after << " ms after the click";
  EXPECT_TRUE(Wait_Until([&] { return written().empty(); }, 10s)) << "the stopped tool's output was kept";
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(Runs("bglc.exe"), 1);
  EXPECT_EQ(Runs("scasm.exe"), 0);
}

// Files left under the fresh name a tool writes before its output takes its place.
std::vector<std::string> Fresh_Names_Left(const std::vector<std::string>& folders) {
  std::vector<std::string> left;
  for (const std::string& folder : folders)
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind("vexmoria-out-", 0) == 0) left.push_back(e.path().string());
  return left;
}

// Stop at every step of a whole generation, in one program: one generation with nothing hung
// gives the steps (every tool and every run of it, in order) and the outputs. Then, for each
// step, the tool of that step hangs (only on that run), a real click on Stop ends it and its
// child within 2 s, what it wrote is removed, no later tool runs; and the next generation,
// with nothing hung, runs every step again and writes every output anew.
TEST_F(Real_Clicks, StopWorksAtEveryStepOfAWholeGenerationAndTheNextWritesEverything) {
  const std::string whole = app_.Whole_Project();
  ASSERT_NO_FATAL_FAILURE(Start(whole, std::string(No_Project_Title) + "  " + whole));
  std::vector<std::string> steps, outputs;
  ASSERT_NO_FATAL_FAILURE(Generate_All(steps, outputs));
  for (const char* tool : Tools)
    ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const std::string& s) { return s.rfind(tool + std::string(" "), 0) == 0; }))
        << tool << " did not run in a whole generation";
  ASSERT_EQ(app_.Bgl_Files(), outputs) << "the whole generation did not write its outputs";
  const std::vector<std::string> folders{app_.File("demo"), app_.File("demo/Classes")};

  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()) + ": " + steps[i]);
    std::string tool;
    int run = 0;
    std::istringstream(steps[i]) >> tool >> run;
    Runs_Forget();
    Write_File(app_.File(tool + ".mode"), "hang " + std::to_string(run) + "\n");
    Click(Generate_X, Generate_Y);
    ASSERT_TRUE(Wait_Until([&] { return fs::exists(app_.File(tool + ".hung")); }, 60s)) << "the tool never hung";
    pid_t pid = 0, child = 0;
    std::string written;
    {
      std::istringstream hung(Read_File(app_.File(tool + ".hung")));
      hung >> pid >> child;
      hung.ignore(1);
      std::getline(hung, written);
    }
    ASSERT_GT(pid, 0);
    const std::vector<std::string> so_far(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    EXPECT_EQ(Tool_Runs(), so_far) << "the tool hung at another step";
    EXPECT_TRUE(!written.empty() && fs::exists(written)) << "the hung tool wrote nothing: " << written;

    const auto clicked = Clock::now();
    Click(Stop_X, Stop_Y);
    const bool ended = Wait_Until([&] { return !Process_Running(pid) && !Process_Running(child); }, 10s);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count();
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::kill(child, SIGKILL);
    }
    ASSERT_TRUE(ended) << "the tool or its child still ran 10 s after the click on Stop";
    EXPECT_LT(after, 2000) << "the tool ended " << after << " ms after the click";
    ASSERT_TRUE(Wait_Until([&] { return Box() != 0; }, 30s)) << "the stopped generation never ended";
    EXPECT_FALSE(fs::exists(written)) << "the stopped tool's output was kept: " << written;
    EXPECT_EQ(Fresh_Names_Left(folders), std::vector<std::string>{});
    EXPECT_EQ(Tool_Runs(), so_far) << "the tools that ran changed after the stop";
    ASSERT_TRUE(Answer_Box()) << "the end of the stopped generation could not be answered";
    fs::remove(app_.File(tool + ".mode"));

    std::vector<std::string> runs, rewritten;
    ASSERT_NO_FATAL_FAILURE(Generate_All(runs, rewritten));
    EXPECT_EQ(runs, steps) << "the generation after the stop did not run every step";
    EXPECT_EQ(rewritten, outputs) << "the generation after the stop did not write every output";
    EXPECT_EQ(app_.Bgl_Files(), outputs);
  }
}

// The moments of a generation a Stop is given at.
enum class Stop_At { Start, Between_Tools, Last_Tool };

struct Stop_Moment : Real_Clicks, ::testing::WithParamInterface<Stop_At> {
  // Between two tools the program is held on a slow disk: the class rasters of the project's
  // raster folder are read after the tools before the class step and before its first tool.
  std::vector<std::string> Extra_Env() const override {
    if (GetParam() != Stop_At::Between_Tools) return {};
    return {"LD_PRELOAD=" + std::string(VX_SLOW_IO), "VX_SLOW_PATH=*/Rasters/*", "VX_SLOW_CALL_MS=400",
            "VX_SLOW_WHILE=" + app_.File("slow.hold"), "VX_SLOW_OPENS=" + app_.File("slow.opens")};
  }
  // The opens of the slowed files so far.
  int Slow_Opens() {
    const std::string text = Read_File(app_.File("slow.opens"));
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
};

// A Stop given at any moment of a generation is taken: at its very start (the click right
// behind the one on the generation button), between two tools (the program held on a slow
// read there), and during the last tool. The
// generation ends within 2 s of the click, no tool starts after it, every previous output is
// still there whole (the one being replaced is the previous one), nothing of a tool is left
// beside them, and the end is no error. VX_STOP_TRIES tries (1 by default).
TEST_P(Stop_Moment, AStopIsTakenAndThePreviousOutputsKept) {
  const std::string whole = app_.Whole_Project();
  ASSERT_NO_FATAL_FAILURE(Start(whole, std::string(No_Project_Title) + "  " + whole));
  std::vector<std::string> steps, outputs;
  ASSERT_NO_FATAL_FAILURE(Generate_All(steps, outputs));
  ASSERT_GE(steps.size(), 3u);
  const std::vector<std::string> folders{app_.File("demo"), app_.File("demo/Classes")};
  const char* tries_text = std::getenv("VX_STOP_TRIES");
  const int tries = tries_text ? std::max(1, std::atoi(tries_text)) : 1;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    std::map<std::string, std::string> before;
    for (const std::string& f : outputs) before[f] = Read_File(f);
    Runs_Forget();
    // The tool run the stop is given at (none at the start).
    std::string tool;
    int run = 0;
    std::size_t reached = 0;  // the tool runs there may be at most
    const std::size_t classes =
        std::find(steps.begin(), steps.end(), std::string("ResampleV11.exe 1")) - steps.begin();
    if (GetParam() == Stop_At::Between_Tools) {
      ASSERT_LT(classes, steps.size()) << "no class area in the whole generation";
      ASSERT_GT(classes, 0u);
      reached = classes;
      Write_File(app_.File("slow.hold"), "");
    } else if (GetParam() == Stop_At::Last_Tool) {
      std::istringstream(steps.back()) >> tool >> run;
      reached = steps.size();
      Write_File(app_.File(tool + ".mode"), "hang " + std::to_string(run) + "\n");
    }
    Clock::time_point clicked;
    if (GetParam() == Stop_At::Start) {
      // Both clicks at once: the Stop reaches the program as its frame first shows.
      XTestFakeMotionEvent(Dpy(), -1, left_ + Generate_X, top_ + Generate_Y, CurrentTime);
      XTestFakeButtonEvent(Dpy(), 1, True, CurrentTime);
      XTestFakeButtonEvent(Dpy(), 1, False, CurrentTime);
      XTestFakeMotionEvent(Dpy(), -1, left_ + Stop_X, top_ + Stop_Y, CurrentTime);
      XTestFakeButtonEvent(Dpy(), 1, True, CurrentTime);
      XTestFakeButtonEvent(Dpy(), 1, False, CurrentTime);
      XSync(Dpy(), False);
      clicked = Clock::now();
    } else {
      Click(Generate_X, Generate_Y);
      if (GetParam() == Stop_At::Between_Tools) {
        const int opens = Slow_Opens();
        // Held on the class raster's read: the tools before have ended, the next has not begun.
        ASSERT_TRUE(Wait_Until([&] { return Slow_Opens() > opens; }, 60s)) << "the class raster was never read";
        EXPECT_EQ(Tool_Runs().size(), classes) << "not between the tools before the class step and its first";
      } else {
        ASSERT_TRUE(Wait_Until([&] { return fs::exists(app_.File(tool + ".hung")); }, 60s)) << "the tool never hung";
      }
      Click(Stop_X, Stop_Y);
      clicked = Clock::now();
      fs::remove(app_.File("slow.hold"));
    }
    const bool ended = Wait_Until([&] { return Box() != 0; }, 10s);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count();
    if (!ended && !tool.empty() && fs::exists(app_.File(tool + ".hung"))) {
      pid_t pid = 0, child = 0;
      std::istringstream(Read_File(app_.File(tool + ".hung"))) >> pid >> child;
      if (pid > 0) ::kill(pid, SIGKILL);
      if (child > 0) ::kill(child, SIGKILL);
    }
    // A Stop lost at the start leaves the first tool to run: it hangs there, so that no run
    // passes unseen.
    ASSERT_TRUE(ended) << "the generation still ran 10 s after the click on Stop; tools run: " << Tool_Runs().size();
    EXPECT_LT(after, 2000) << "the generation ended " << after << " ms after the click";
    EXPECT_LE(Tool_Runs().size(), reached) << "tools ran after the stop";
    EXPECT_EQ(Title_Of(Box()), "Information") << "the end of a stop the user chose is said as an error";
    for (const std::string& f : outputs) {
      ASSERT_TRUE(fs::exists(f)) << f << " was lost";
      const std::string now = Read_File(f);
      // Either the previous output, or one a tool that ran to its end wrote in its place.
      EXPECT_TRUE(now == before[f] || (!now.empty() && GetParam() != Stop_At::Start)) << f << " was changed";
    }
    EXPECT_EQ(Fresh_Names_Left(folders), std::vector<std::string>{});
    ASSERT_TRUE(Answer_Box()) << "the end of the stopped generation could not be answered";
    if (!tool.empty())
      for (const char* leaf : {".mode", ".hung"}) fs::remove(app_.File(tool + leaf));
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, Stop_Moment,
                         ::testing::Values(Stop_At::Start, Stop_At::Between_Tools, Stop_At::Last_Tool),
                         [](const ::testing::TestParamInfo<Stop_At>& i) {
                           return i.param == Stop_At::Start ? "Start" : i.param == Stop_At::Between_Tools ? "BetweenTools" : "LastTool";
                         });

// The class step reads the project's class rasters in its own work, off the window's thread.
// Held there on a slow disk, the window answers: a click on the map gets its notice, and a
// click on Stop is taken. Once the read ends no tool of the class step runs, and the end says
// the stop the user chose.
struct Class_Read_Held : Real_Clicks {
  std::vector<std::string> Extra_Env() const override {
    return {"LD_PRELOAD=" + std::string(VX_SLOW_IO), "VX_SLOW_PATH=*/Rasters/*", "VX_SLOW_CALL_MS=1",
            "VX_SLOW_WHILE=" + app_.File("slow.block"), "VX_SLOW_BLOCK=1",
            "VX_SLOW_OPENS=" + app_.File("slow.opens")};
  }
};

TEST_F(Class_Read_Held, TheWindowAnswersWhileAClassRasterIsReadAndItsStopIsTaken) {
  const std::string whole = app_.Whole_Project();
  ASSERT_NO_FATAL_FAILURE(Start(whole, std::string(No_Project_Title) + "  " + whole));
  // The first generation leaves the merged class rasters in the raster folder; the next reads them.
  std::vector<std::string> steps, outputs;
  ASSERT_NO_FATAL_FAILURE(Generate_All(steps, outputs));
  const std::string opens_before = Read_File(app_.File("slow.opens"));
  Write_File(app_.File("slow.block"), "");
  Runs_Forget();
  Click(Generate_X, Generate_Y);
  const bool held = Wait_Until([&] { return Read_File(app_.File("slow.opens")).size() > opens_before.size(); }, 60s);
  if (!held) fs::remove(app_.File("slow.block"));
  ASSERT_TRUE(held) << "the class raster was never read";
  const std::vector<std::string> before = Tool_Runs();
  Click(Map_X, Map_Y);
  const bool answered = Wait_Until([&] { return Pixel(left_ + Notice_X, top_ + Notice_Y) == Notice_Colour; }, 10s);
  EXPECT_TRUE(answered) << "the window did not answer while the class raster was read";
  // The click reaches the program before the read may end (the one after the hold ends).
  Click(Stop_X, Stop_Y);
  EXPECT_EQ(Tool_Runs(), before) << "a tool ran while the class raster was read";
  fs::remove(app_.File("slow.block"));
  ASSERT_TRUE(Wait_Until([&] { return Box() != 0; }, 60s)) << "the generation never ended";
  EXPECT_EQ(Runs("ResampleV11.exe"), 0) << "the class step ran its tool after the stop";
  EXPECT_EQ(Tool_Runs(), before) << "tools ran after the stop";
  EXPECT_EQ(Title_Of(Box()), "Information") << "the end of a stop the user chose is said as an error";
  ASSERT_TRUE(Answer_Box()) << "the end of the stopped generation could not be answered";
}

// A map of `bits` (8 or 24) a pixel whose pixels are a hole of the file: as large as a cut
// needs, at no cost of disk. Black; grey levels for 8 bits.
void Write_Map(const std::string& path, int width, int height, int bits) {
  const int64_t row = (int64_t{width} * (bits / 8) + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
  auto u16 = [&](uint16_t v) { out.put(char(v)).put(char(v >> 8)); };
  out.put('B').put('M');
  u32(uint32_t(54 + table + row * height));
  u32(0);
  u32(54 + table);
  u32(40);
  u32(uint32_t(width));
  u32(uint32_t(height));
  u16(1);
  u16(uint16_t(bits));
  u32(0);
  u32(uint32_t(row * height));
  u32(2834);
  u32(2834);
  u32(bits == 8 ? 256 : 0);
  u32(bits == 8 ? 256 : 0);
  if (bits == 8)
    for (int i = 0; i < 256; ++i) out.put(char(i)).put(char(i)).put(char(i)).put(0);
  out.close();
  fs::resize_file(path, 54 + table + uint64_t(row) * uint64_t(height));
}

// The demo project on another map of `width` x `height`, its tiles of 2000 pixels a side as
// the cut makes them (no question on a grid that differs), and `more_points` points added to
// its last object: a project as long to read as wanted.
std::string Project_On_Map(const std::string& demo, const std::string& map, int width, int height,
                           int64_t more_points) {
  std::string text = Read_File(demo);
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
  };
  const int across = (width + 1999) / 2000, down = (height + 1999) / 2000;
  if (!replace("0020 \"Demo_Map.bmp\"", "0020 \"" + map + "\"") ||
      !replace("0021  2100  1300", "0021  " + std::to_string(width) + "  " + std::to_string(height)) ||
      !replace("0062  2  1  2", "0062  " + std::to_string(across * down) + "  " + std::to_string(down) + "  " +
                                    std::to_string(across)))
    return {};
  if (more_points > 0) {
    // The forest's 12 points, and as many more along its edge.
    if (!replace("0100  5  4  48", "0100  5  4  " + std::to_string(48 + more_points)) ||
        !replace("       4  12  600", "       4  " + std::to_string(12 + more_points) + "  600"))
      return {};
    std::string points;
    points.reserve(static_cast<std::size_t>(more_points) * 17);
    for (int64_t i = 0; i < more_points; ++i) points += "       1760  " + std::to_string(300 + i % 100) + "\r\n";
    const std::size_t end = text.find("0120  2");
    if (end == std::string::npos) return {};
    text.insert(end, points);
  }
  return text;
}

// What the open was slowed in, by a slow disk under the files it reads there.
enum class Slowed { Project, Map, Tiles };

struct Open_Step {
  const char* Name;
  Slowed What;
  // The map's tiles were kept by an earlier run of the program, which a cancel leaves.
  bool Kept_Before;
};

void PrintTo(const Open_Step& s, std::ostream* os) { *os << s.Name; }

class Cancel_Open : public Real_Clicks, public ::testing::WithParamInterface<Open_Step> {
 protected:
  // Files of the program's temporary folder that are tiles: those of the run (outside
  // Temp/Tiles), or those kept (inside it), by path.
  std::vector<std::string> Tiles(bool kept) const {
    std::vector<std::string> found;
    const fs::path temp = app_.File("Temp"), sets = temp / "Tiles";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().filename().string().rfind("$$$_", 0) != 0) continue;
      const bool in_sets = it->path().string().rfind(sets.string() + "/", 0) == 0;
      if (in_sets == kept) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(Dpy(), sym);
    XTestFakeKeyEvent(Dpy(), code, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(), code, False, CurrentTime);
    XSync(Dpy(), False);
  }

  bool Frame_Shown() { return Pixel(left_ + 270, top_ + 110) == Open_Frame_Colour; }

  // A real click on the frame's Annuler, then the open's end: how long after the click the
  // slow disk was last read (`last` notes when) and the frame went. The slow disk ends
  // (`hold` removed) once the frame is gone.
  void Click_Cancel(const std::string& hold, const std::string& last, long long& read_until, long long& after) {
    const auto clicked = Clock::now();
    Click(Cancel_X, Cancel_Y);
    const bool ended = Wait_Until([&] { return !Frame_Shown(); }, 60s);
    after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count();
    fs::remove(hold);
    ASSERT_TRUE(ended) << "the open's frame still showed a minute after the click";
    // When the last read of the slow disk ended (the steady clock is the monotonic one).
    const std::string last_read = Read_File(last);
    ASSERT_FALSE(last_read.empty()) << "the slow disk noted no read";
    read_until = (std::stoll(last_read) -
                  std::chrono::duration_cast<std::chrono::nanoseconds>(clicked.time_since_epoch()).count()) /
                 1000000;
  }
};

// A real click on the open frame's Annuler, in each step of the open, slowed by a slow disk
// under what the step reads (the project file, the map, the tiles): the open ends at once,
// leaves no project and no tile of its own (a tile set an earlier run kept stays for the next
// open), and the window then opens a project from its File menu.
TEST_P(Cancel_Open, AClickOnCancelEndsTheOpenInThatStep) {
  const Open_Step& step = GetParam();
  const std::string demo = app_.File("demo/Demo.LWM");
  // The demo is the one recent project: the next open takes it from the File menu.
  Write_File(app_.File("Resource/Vexmoria.Ini"), "[Vexmoria]\r\nFl1Fois=1\r\nDerApt1=" + demo + "\r\n");
  std::string project = app_.File("demo/Big.LWM"), text, slowed;
  // A slow disk: a time per call and per byte (as a slow network share or memory stick reads).
  std::string rate;
  switch (step.What) {
    case Slowed::Project:
      // 2.5 million points: 40 MB read at 16 MB/s, a megabyte at a time.
      text = Project_On_Map(demo, "Demo_Map.bmp", 2100, 1300, 2500000);
      slowed = project;
      rate = "16000000";
      break;
    case Slowed::Map:
      // 100 MB of map read at 64 MB/s, 4 MB at a time.
      Write_Map(app_.File("demo/Big_Map.bmp"), 2100, 48000, 8);
      text = Project_On_Map(demo, "Big_Map.bmp", 2100, 48000, 0);
      slowed = app_.File("demo/Big_Map.bmp");
      rate = "64000000";
      break;
    case Slowed::Tiles:
      // The first view shows the top-left tile, 12 MB read at 16 MB/s. The map was written
      // long ago: a complete cut of it is kept for the next open.
      Write_Map(app_.File("demo/Big_Map.bmp"), 2100, 2000, 24);
      fs::last_write_time(app_.File("demo/Big_Map.bmp"), fs::file_time_type::clock::now() - std::chrono::hours(1));
      text = Project_On_Map(demo, "Big_Map.bmp", 2100, 2000, 0);
      slowed = app_.File("Temp/run-*/$$$_*");
      rate = "16000000";
      break;
  }
  ASSERT_FALSE(text.empty()) << "the demo project changed: its records were not found";
  Write_File(project, text);

  std::vector<std::string> kept_before;
  if (step.Kept_Before) {
    // An earlier run opens the project in full and keeps the map's tiles.
    ASSERT_NO_FATAL_FAILURE(Start(project, std::string(No_Project_Title) + "  " + project));
    End_Group(program_);
    kept_before = Tiles(true);
    ASSERT_FALSE(kept_before.empty()) << "the earlier run kept no tiles";
  }

  const std::string hold = app_.File("slow.hold"), signal = app_.File("slow.started"), last = app_.File("slow.last");
  Write_File(hold, "");
  // The command line's project is read from the window's first frame: the window is there
  // when the read begins. The open's read step then takes that read over.
  bool window_first = true;
  const auto window_before_read = [&] {
    if (Wait_Until([&] { return fs::exists(signal); }, 60s)) window_first = Main_Window() != 0;
  };
  ASSERT_NO_FATAL_FAILURE(Start(project, No_Project_Title,
                                {"LD_PRELOAD=" + std::string(VX_SLOW_IO), "VX_SLOW_PATH=" + slowed,
                                 "VX_SLOW_CALL_MS=2", "VX_SLOW_RATE=" + rate, "VX_SLOW_WHILE=" + hold,
                                 "VX_SLOW_SIGNAL=" + signal, "VX_SLOW_LAST=" + last},
                                step.What == Slowed::Project ? std::function<void()>(window_before_read) : nullptr));
  if (step.What == Slowed::Project) {
    EXPECT_TRUE(window_first) << "the project's read began before the window";
  }
  ASSERT_TRUE(Wait_Until([&] { return fs::exists(signal); }, 60s)) << "the open never read what is slowed";
  // The cut is cancelled once it has written tiles.
  if (step.What == Slowed::Map) {
    ASSERT_TRUE(Wait_Until([&] { return !Tiles(false).empty(); }, 60s)) << "the cut wrote no tile";
  }
  // The open's frame shows from its first step on.
  ASSERT_TRUE(Wait_Until([&] { return Frame_Shown(); }, 60s)) << "the open's frame is not shown";
  ASSERT_EQ(Title(), No_Project_Title) << "the open ended before Cancel could be clicked";
  long long read_until = 0, after = 0;
  ASSERT_NO_FATAL_FAILURE(Click_Cancel(hold, last, read_until, after));
  std::printf("[ %s ] after the click on Cancel, the step read for %lld ms; the open ended after %lld ms\n",
              step.Name, read_until, after);
  // Cancel acts at once: the step stops at its next piece of the slow disk's reading (about
  // 100 ms on a quiet machine; a step that did not stop would read on for seconds). The open is
  // over, cleaned up and its frame gone, soon after. The ceilings leave room for a loaded
  // machine.
  EXPECT_LT(read_until, 1000) << "the step read on " << read_until << " ms after the click";
  EXPECT_LT(after, 5000) << "the open ended " << after << " ms after the click";
  EXPECT_EQ(Title(), No_Project_Title) << "the cancelled project was opened";
  EXPECT_EQ(Tiles(false), std::vector<std::string>{}) << "tiles of the cancelled open are left";
  EXPECT_EQ(Tiles(true), kept_before) << "the kept tile sets changed";

  // The window goes on: the recent project opens from the File menu (F10, its letter).
  Key(XK_F10);
  Key(XK_d);
  EXPECT_TRUE(Wait_Until([&] { return Title() == std::string(No_Project_Title) + "  " + demo; }, 60s))
      << "the next open did not show the demo: " << Title();
}

INSTANTIATE_TEST_SUITE_P(Steps, Cancel_Open,
                         ::testing::Values(Open_Step{"read", Slowed::Project, false}, Open_Step{"cut", Slowed::Map, false},
                                           Open_Step{"tiles", Slowed::Tiles, false},
                                           Open_Step{"tiles_of_a_kept_set", Slowed::Tiles, true}),
                         [](const ::testing::TestParamInfo<Open_Step>& info) { return std::string(info.param.Name); });

// A project whose header names its map by its whole path: the open cuts the map beside the
// project's read. A real click on Annuler while the read shows ends the read and that cut at
// once (both are on a slow disk), and leaves no tile file of either, nor a kept set.
TEST_F(Cancel_Open, AClickOnCancelDuringTheReadEndsTheMapCutBegunBesideIt) {
  const std::string demo = app_.File("demo/Demo.LWM");
  // 4 million points: 67 MB of project read at 48 MB/s (4 MB at a time), and 48 MB of map
  // beside it, one column of tiles, read a row of tiles (2 MB) at a time.
  const std::string map = app_.File("demo/Big_Map.bmp");
  Write_Map(map, 1000, 48000, 8);
  std::string text = Project_On_Map(demo, map, 1000, 48000, 4000000);
  // Its calibration points inside the narrower map.
  const std::string points = "0060  100  100  2000  1200";
  const std::size_t at = text.find(points);
  ASSERT_TRUE(!text.empty() && at != std::string::npos) << "the demo project changed: its records were not found";
  text.replace(at, points.size(), "0060  100  100  900  1200");
  const std::string project = app_.File("demo/Big.LWM");
  Write_File(project, text);
  const std::string hold = app_.File("slow.hold"), signal = app_.File("slow.started"), last = app_.File("slow.last");
  Write_File(hold, "");
  ASSERT_NO_FATAL_FAILURE(Start(project, No_Project_Title,
                                {"LD_PRELOAD=" + std::string(VX_SLOW_IO), "VX_SLOW_PATH=" + app_.File("demo/Big*"),
                                 "VX_SLOW_CALL_MS=2", "VX_SLOW_RATE=48000000", "VX_SLOW_WHILE=" + hold,
                                 "VX_SLOW_SIGNAL=" + signal, "VX_SLOW_LAST=" + last}));
  ASSERT_TRUE(Wait_Until([&] { return Frame_Shown(); }, 60s)) << "the open's frame is not shown";
  // The map's cut has written tiles while the project is still read.
  ASSERT_TRUE(Wait_Until([&] { return !Tiles(false).empty(); }, 60s)) << "the map was not cut beside the read";
  ASSERT_EQ(Title(), No_Project_Title) << "the open ended before Cancel could be clicked";
  long long read_until = 0, after = 0;
  ASSERT_NO_FATAL_FAILURE(Click_Cancel(hold, last, read_until, after));
  std::printf("[ read and cut ] after the click on Cancel, the slow disk was read for %lld ms; the open ended after "
              "%lld ms\n",
              read_until, after);
  // Neither the read nor the cut reads on: each stops at its next piece of the slow disk (the
  // read's 4 MB take 85 ms; the cut looks at the stop every 20 ms, and its rows come a few
  // kilobytes at a time). The ceilings leave room for a loaded machine; a part that did not
  // stop would read on for seconds.
  EXPECT_LT(read_until, 1000) << "the slow disk was read on " << read_until << " ms after the click";
  EXPECT_LT(after, 5000) << "the open ended " << after << " ms after the click";
  EXPECT_EQ(Title(), No_Project_Title) << "the cancelled project was opened";
  EXPECT_EQ(Tiles(false), std::vector<std::string>{}) << "tiles of the cancelled open are left";
  EXPECT_EQ(Tiles(true), std::vector<std::string>{}) << "a tile set was kept";
}

// A large project opened again takes its points from the copy its first open kept in the
// program's Temp/Projects: the second program maps that copy, leaves it as it was, and shows
// the project.
TEST_F(Real_Clicks, ALargeProjectOpenedAgainTakesItsPointsFromTheCopyItsFirstOpenKept) {
  const std::string demo = app_.File("demo/Demo.LWM"), project = app_.File("demo/Grand été.LWM");
  // 1.1 million points more: 19 MB, a file large enough to get a copy.
  const std::string text = Project_On_Map(demo, "Demo_Map.bmp", 2100, 1300, 1100000);
  ASSERT_FALSE(text.empty()) << "the demo project changed: its records were not found";
  Write_File(project, text);
  // A file changed less than 2 s before its read gets no copy (its times could miss a change).
  struct stat st {};
  ASSERT_EQ(::stat(project.c_str(), &st), 0);
  const auto changed = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_ctim.tv_sec) +
                                                                      std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
  ASSERT_TRUE(Wait_Until([&] { return std::chrono::system_clock::now() - changed > std::chrono::milliseconds(2100); }, 10s));
  const std::string title = std::string(No_Project_Title) + "  " + project;
  ASSERT_NO_FATAL_FAILURE(Start(project, title));
  End_Group(program_);
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(app_.File("Temp/Projects"))) copies.push_back(e.path().string());
  ASSERT_EQ(copies.size(), 1u) << "the first open kept no copy, or more than one";
  const std::string copy = copies[0], bytes = Read_File(copy);
  struct stat made {};
  ASSERT_EQ(::stat(copy.c_str(), &made), 0);

  ASSERT_NO_FATAL_FAILURE(Start(project, title));
  const std::string maps = Read_File("/proc/" + std::to_string(program_) + "/maps");
  EXPECT_NE(maps.find(copy), std::string::npos) << "the second open does not map the copy";
  End_Group(program_);
  struct stat now {};
  ASSERT_EQ(::stat(copy.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, made.st_ino) << "the second open made the copy again";
  EXPECT_TRUE(Read_File(copy) == bytes) << "the copy changed";
}

// The mapped top-level windows of process `pid`.
std::vector<Window> Windows_Of(Display* dpy, pid_t pid) {
  std::vector<Window> found;
  Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return found;
  const Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success && data) {
      if (items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
        found.push_back(children[i]);
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

// Whether process `pid` holds `path` open.
bool Holds_Open(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(e.path(), link_ec) == fs::path(path)) return true;
  }
  return false;
}

// Every path under `folder`, sorted.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    found.push_back(it->path().string());
  std::sort(found.begin(), found.end());
  return found;
}

// A second start with a project on its command line while a copy runs: it reads nothing of
// that project (its read would begin only with its window) and holds no file of it while it
// says it is already running; it ends once answered, leaving nothing in the temporary folder,
// and the running copy goes on with its own project.
TEST_F(Real_Clicks, ASecondStartReadsNothingOfItsProjectAndLeavesNothing) {
  const std::string demo = app_.File("demo/Demo.LWM");
  ASSERT_NO_FATAL_FAILURE(Start(demo, std::string(No_Project_Title) + "  " + demo));
  // 40 MB read at 2 MB/s: twenty seconds unless stopped.
  const std::string project = app_.File("demo/Big.LWM");
  const std::string text = Project_On_Map(demo, "Demo_Map.bmp", 2100, 1300, 2500000);
  ASSERT_FALSE(text.empty());
  Write_File(project, text);
  const std::vector<std::string> temp_before = Tree(app_.File("Temp"));
  const std::string hold = app_.File("slow.hold"), signal = app_.File("slow.started");
  Write_File(hold, "");
  pid_t second = Spawn({app_.File("vexmoria"), project},
                       {"LANG=fr_FR.UTF-8", "LC_ALL=fr_FR.UTF-8", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + server_.Name(),
                        "LD_PRELOAD=" + std::string(VX_SLOW_IO), "VX_SLOW_PATH=" + project, "VX_SLOW_CALL_MS=2",
                        "VX_SLOW_RATE=2000000", "VX_SLOW_WHILE=" + hold, "VX_SLOW_SIGNAL=" + signal},
                       app_.File("demo"));
  ASSERT_GT(second, 0);
  std::vector<Window> box;
  const bool said = Wait_Until([&] { return !(box = Windows_Of(Dpy(), second)).empty(); }, 60s);
  // Its window would come first, and the read after it: it reads nothing.
  EXPECT_FALSE(fs::exists(signal)) << "the second copy read its project before saying it runs already";
  EXPECT_TRUE(said) << "the second copy said nothing";
  // The read stops at its next object or piece of points: within a few of the slow disk's calls.
  EXPECT_TRUE(Wait_Until([&] { return !Holds_Open(second, project); }, 5s))
      << "the second copy still reads its project while it says it is already running";
  if (said) {
    const KeyCode enter = XKeysymToKeycode(Dpy(), XK_Return);
    XSetInputFocus(Dpy(), box.front(), RevertToParent, CurrentTime);
    XTestFakeKeyEvent(Dpy(), enter, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(), enter, False, CurrentTime);
    XSync(Dpy(), False);
  }
  int status = 0;
  const bool ended = Wait_Until([&] { return ::waitpid(second, &status, WNOHANG) == second; }, 10s);
  fs::remove(hold);
  if (!ended) End_Group(second);
  ASSERT_TRUE(ended) << "the second copy did not end once answered";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Tree(app_.File("Temp")), temp_before) << "the second copy left something in the temporary folder";
  EXPECT_EQ(Title(), std::string(No_Project_Title) + "  " + demo) << "the running copy changed";
}

// How many of a grid of points of the map picture are pure red.
int Red_Points(const std::function<unsigned long(int, int)>& pixel) {
  int red = 0;
  for (int y = 100; y <= 600; y += 50)
    for (int x = 100; x <= 900; x += 50) red += pixel(x, y) == 0xFF0000;
  return red;
}

// The command line's project, read from the window's first frame, as the open takes it: the
// same project on a red map, kept as it was, or replaced after that read began and before the
// open takes it over. The window is there before the read begins. Either way the open shows
// the file as it is on the disk, and a save (Ctrl+S) writes that file back without a question,
// the same but for the date of the save on its first line: the read begun early is taken only
// where it stands for the file, and read again otherwise.
TEST_F(Real_Clicks, TheEarlyReadOfTheCommandLineProjectIsTakenOnlyForTheFileAsItIs) {
  const std::string demo = app_.File("demo/Demo.LWM");
  Write_Map(app_.File("demo/Red_Map.bmp"), 2100, 1300, 8);
  {
    // Grey level 0, the map's every pixel, becomes red.
    std::fstream map(app_.File("demo/Red_Map.bmp"), std::ios::in | std::ios::out | std::ios::binary);
    map.seekp(54);
    map.put(0).put(0).put(char(0xFF)).put(0);
  }
  const std::string on_red = Project_On_Map(demo, "Red_Map.bmp", 2100, 1300, 0);
  ASSERT_FALSE(on_red.empty());
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced after the read began" : "kept as it was");
    const std::string project = app_.File(replaced ? "demo/Projet remplacé.LWM" : "demo/Projet gardé.LWM");
    Write_File(project, replaced ? Read_File(demo) : on_red);
    const std::string hold = app_.File("slow.hold"), signal = app_.File("slow.started"), opens = app_.File("slow.opens");
    fs::remove(signal);
    fs::remove(opens);
    Write_File(hold, "");
    bool read_began = false, window_first = false;
    // Every read of the project waits while the hold is there, the open's own on the window's
    // thread included: the replacing comes before the open can take the read over.
    const auto before_the_open = [&] {
      read_began = Wait_Until([&] { return fs::exists(signal); }, 60s);
      window_first = Main_Window() != 0;
      if (replaced) {
        Write_File(project + ".new", on_red);
        fs::rename(project + ".new", project);
      }
      fs::remove(hold);
    };
    ASSERT_NO_FATAL_FAILURE(Start(project, std::string(No_Project_Title) + "  " + project,
                                  {"LD_PRELOAD=" + std::string(VX_SLOW_IO), "VX_SLOW_PATH=" + project,
                                   "VX_SLOW_WHILE=" + hold, "VX_SLOW_BLOCK=1", "VX_SLOW_SIGNAL=" + signal,
                                   "VX_SLOW_OPENS=" + opens},
                                  before_the_open));
    fs::remove(hold);
    EXPECT_TRUE(read_began) << "no read began";
    EXPECT_TRUE(window_first) << "the read began before the window was there";
    const auto pixel = [&](int x, int y) { return Pixel(left_ + x, top_ + y); };
    EXPECT_TRUE(Wait_Until([&] { return Red_Points(pixel) > 50; }, 10s))
        << "the project shown is not the one on the disk: " << Red_Points(pixel) << " red points of 187";
    // Kept, the file is opened by the read begun early, for its header records as the open
    // begins (the map it names, to cut beside the read), and for them again at the read step,
    // which takes the early read over: no read of its own.
    if (!replaced) {
      EXPECT_EQ(Read_File(opens), "open\nopen\nopen\n") << "the open did not take the early read over";
    }
    const auto read_time = fs::last_write_time(project);
    const KeyCode control = XKeysymToKeycode(Dpy(), XK_Control_L), s_key = XKeysymToKeycode(Dpy(), XK_s);
    // With no window manager, the window is given the keyboard as one would give it.
    XSetInputFocus(Dpy(), window_, RevertToParent, CurrentTime);
    XSync(Dpy(), False);
    XTestFakeKeyEvent(Dpy(), control, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(), s_key, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(), s_key, False, CurrentTime);
    XTestFakeKeyEvent(Dpy(), control, False, CurrentTime);
    XSync(Dpy(), False);
    ASSERT_TRUE(Wait_Until([&] { return fs::last_write_time(project) != read_time; }, 10s))
        << "the save did not write the project" << (Box() != 0 ? ": it asked first" : "");
    const std::string saved = Read_File(project);
    EXPECT_TRUE(saved.substr(saved.find('\n')) == on_red.substr(on_red.find('\n')))
        << "the project saved is not the one on the disk";
    End_Group(program_);
  }
}

}  // namespace

#ifdef VX_WINE_TOOLS_DIR
namespace {

// The processes of the prefix whose command line holds `word`.
std::vector<pid_t> Prefix_Processes(const std::string& prefix, const std::string& word) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    std::string cmdline = Read_File("/proc/" + name + "/cmdline"), environ_text = Read_File("/proc/" + name + "/environ");
    if (cmdline.find(word) == std::string::npos || !Process_Running(pid)) continue;
    std::replace(environ_text.begin(), environ_text.end(), '\0', '\n');
    if (("\n" + environ_text).find("\nWINEPREFIX=" + prefix + "\n") != std::string::npos) found.push_back(pid);
  }
  return found;
}

// Runs a program with `env` added; true when it exited 0.
bool Run_Ok(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = Spawn(args, env, {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The real program with the Windows stand-ins under wine, in a prefix of the test's own, its
// folders named with accents, in French.
class Real_Clicks_Wine : public Real_Clicks {
 protected:
  Real_Clicks_Wine() : Real_Clicks(VX_WINE_TOOLS_DIR) {}
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "vx_real_wine_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    root_ = tmpl;
    if (!Run_Ok({"wineboot", "-i"}, Wine_Env())) root_.clear();
  }
  static void TearDownTestSuite() {
    if (root_.empty()) return;
    Run_Ok({"wineserver", "-k"}, Wine_Env());
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << "no wine prefix could be made (scripts/setup-deps installs wine)";
    Real_Clicks::SetUp();
  }
  // Wine keeps its server's folder in TMPDIR: inside the test's, it goes with it.
  static std::vector<std::string> Wine_Env() {
    return {"WINEPREFIX=" + root_ + "/prefix", "TMPDIR=" + root_, "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree=;mshtml=;winemenubuilder.exe=d"};
  }
  std::vector<std::string> Extra_Env() const override { return Wine_Env(); }
  // The services a tool's start brings up for the session keep the stderr they inherit past
  // the test: not ctest's pipe, which it would then wait on for good.
  std::string Output_File() const override { return root_ + "/program-output.txt"; }
  static inline std::string root_;
};

// Under wine, a real click on Stop ends a hung tool with its Windows child within 2 s and
// removes what it wrote, at a compiler's step and at a class area's last tool; no later tool
// runs; then a generation with nothing hung writes every output of the project anew.
TEST_F(Real_Clicks_Wine, StopEndsAHungToolWithItsWholeGroupAndTheNextGenerationWritesEverything) {
  const std::string whole = app_.Whole_Project();
  ASSERT_NO_FATAL_FAILURE(Start(whole, std::string(No_Project_Title) + "  " + whole));
  const std::vector<std::string> folders{app_.File("demo"), app_.File("demo/Classes")};
  const std::string prefix = root_ + "/prefix";
  // The runs of a Windows stand-in: its log's lines "run ...".
  auto runs_of = [&](const std::string& tool) {
    std::istringstream lines(Read_File(app_.File(tool + ".log")));
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.rfind("run ", 0) == 0;
    return n;
  };
  // The LWM polygons' compiler (its third run), then the land class area's last tool; the
  // runs of the resampling tool up to there (the water classes' would come next).
  for (const auto& [tool, run, resamples] :
       {std::tuple<std::string, int, int>{"bglc.exe", 3, 0}, {"tmf2bgl.exe", 1, 1}}) {
    SCOPED_TRACE(tool + " run " + std::to_string(run));
    for (const char* t : Tools) fs::remove(app_.File(std::string(t) + ".log"));
    fs::remove(app_.File(tool + ".hung"));
    Write_File(app_.File(tool + ".mode"), "children\nhang " + std::to_string(run) + "\n");
    Click(Generate_X, Generate_Y);
    ASSERT_TRUE(Wait_Until([&] { return fs::exists(app_.File(tool + ".hung")); }, 120s)) << "the tool never hung";
    // The tool and its Windows child, as wine runs them.
    std::vector<pid_t> group;
    ASSERT_TRUE(Wait_Until([&] { return (group = Prefix_Processes(prefix, tool)).size() >= 2; }, 10s))
        << group.size() << " processes of the tool";
    EXPECT_EQ(Fresh_Names_Left(folders).size(), 1u) << "the hung tool wrote nothing";
    const auto clicked = Clock::now();
    Click(Stop_X, Stop_Y);
    const bool ended = Wait_Until([&] { return Prefix_Processes(prefix, tool).empty(); }, 10s);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count();
    if (!ended)
      for (pid_t p : Prefix_Processes(prefix, tool)) ::kill(p, SIGKILL);
    ASSERT_TRUE(ended) << "a process of the tool still ran 10 s after the click on Stop";
    EXPECT_LT(after, 2000) << "the tool's processes ended " << after << " ms after the click";
    ASSERT_TRUE(Wait_Until([&] { return Box() != 0; }, 30s)) << "the stopped generation never ended";
    EXPECT_EQ(Fresh_Names_Left(folders), std::vector<std::string>{}) << "the stopped tool's output was kept";
    EXPECT_EQ(runs_of(tool), run);
    EXPECT_EQ(runs_of("ResampleV11.exe"), resamples) << "a tool ran after the stop";
    ASSERT_TRUE(Answer_Box());
    fs::remove(app_.File(tool + ".mode"));
  }
  // Nothing hung: every output, the class areas' too, written anew.
  std::vector<std::string> runs, written;
  ASSERT_NO_FATAL_FAILURE(Generate_All(runs, written));
  std::vector<std::string> expected;
  for (const char* name : {"Whole_2.bgl", "Whole_3.bgl", "Whole_5.bgl", "Whole_7.bgl", "Whole_8.bgl", "Whole_9.bgl",
                           "Whole_9001.bgl", "Whole_Excl.bgl"})
    expected.push_back(app_.File("demo/") + name);
  for (const char* name : {"LC_049_015.bgl", "WC_049_015.bgl"}) expected.push_back(app_.File("demo/Classes/") + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
  EXPECT_EQ(app_.Bgl_Files(), expected);
}

}  // namespace
#endif
