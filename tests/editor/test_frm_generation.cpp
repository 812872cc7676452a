// The generation button on a real project: it writes the exclusion source and hands it to
// the compiler, with the progress frame shown only while it runs.
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/msg_numbers.h"
#include "core/state.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_ui.h"
#include "tests/editor/frm_fixture.h"
#include "tests/generation/gen_map.h"

namespace vx {
namespace {

using test::Frm_Test;

class Generation_Button_Test : public Frm_Test {
 protected:
  // The compiler and the other outside tools of the generation.
  void Install_Compiler() {
    for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"})
      std::filesystem::copy_file(VX_COMPILER_STANDIN, app.File(tool), std::filesystem::copy_options::overwrite_existing);
  }
  // The demo opened from the command line, in French when asked, ready to generate with the
  // stand-in tools, its outputs beside the project.
  void Open_Demo_To_Generate(bool french) {
    const std::string demo = Demo_Copy();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    if (french) {
      St.Language = "FR";
      frm->Apply_Language_Captions();
    }
    Install_Compiler();
    St.Bgl_Name_Excl = app.File("demo/Demo_Excl.bgl");
    St.Bgl_Name = app.File("demo/Demo.bgl");
    St.Class_Bgl_Dir = app.File("demo");
  }
};

TEST_F(Generation_Button_Test, WritesAndCompilesTheExclusionSource) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  ASSERT_GE(St.Excl_Area_Count, 1) << "the demo has an exclusion area";
  Install_Compiler();
  // Outputs land beside the project.
  St.Bgl_Name_Excl = app.File("demo/Demo_Excl.bgl");
  St.Bgl_Name = app.File("demo/Demo.bgl");
  St.Class_Bgl_Dir = app.File("demo");
  ASSERT_TRUE(frm->Cmd_API->isEnabled());

  ui.Answer(IDOK);  // the end's summary
  frm->Cmd_API_Click();

  const std::string source = test::Read_File(app.File("Vexmoria$_Excl.ASM"));
  EXPECT_NE(source.find("\r\n"), std::string::npos) << "sources are written with CRLF";
  EXPECT_FALSE(source.empty());
  const std::string log = test::Read_File(app.File("bglc.exe.log"));
  EXPECT_NE(log.find("Vexmoria$_Excl.ASM"), std::string::npos) << log;
  // The demo's lake and coastline go into the LWM source, its shores into the wide lines.
  const std::string lwm = test::Read_File(app.File("Vexmoria$_Poly_LWM.asm"));
  EXPECT_NE(lwm.find("; Lac Bleu\r\n"), std::string::npos);
  EXPECT_NE(lwm.find("LWMPoly2"), std::string::npos);
  EXPECT_EQ(test::Read_File(app.File("demo/Demo_3.bgl")).rfind("stand-in output of", 0), 0u);
  const std::string lines = test::Read_File(app.File("Vexmoria$_Lines.ASM"));
  EXPECT_NE(lines.find("VTPWidePoint"), std::string::npos);
  EXPECT_EQ(test::Read_File(app.File("demo/Demo_9.bgl")).rfind("stand-in output of", 0), 0u);
  EXPECT_EQ(test::Read_File(St.Bgl_Name_Excl).rfind("stand-in output of", 0), 0u) << "the compiler's output is in place";
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
  // One box at the end: what each step wrote.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nExclusions : écrit Demo_Excl.bgl"), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_NE(ui.boxes[0].Prompt.find("Demo_3.bgl"), std::string::npos) << ui.boxes[0].Prompt;
}

// The usual first run: no tool in the program folder. One box, before anything runs, naming
// the folder and the tools the demo's generation needs; the previous outputs are kept.
TEST_F(Generation_Button_Test, MissingCompilersAreNamedOnceBeforeAnythingRuns) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  St.Bgl_Name_Excl = app.File("demo/Demo_Excl.bgl");
  St.Bgl_Name = app.File("demo/Demo.bgl");
  St.Class_Bgl_Dir = app.File("demo");
  std::ofstream(St.Bgl_Name_Excl) << "previous generation";
  ui.Answer(IDOK);
  frm->Cmd_API_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt,
            "(356) Ces outils de compilation manquent dans le dossier du programme : copiez-les dans ce dossier, "
            "avec les fichiers qu'ils demandent (TDFMacros.inc et TDFHeaders.inc pour bglc.exe). Génération non "
            "lancée. Dossier et outils :\r\n" +
                St.App_Dir + "\r\nbglc.exe, ResampleV11.exe, tmfcompress.exe, tmf2bgl.exe");
  EXPECT_TRUE(std::filesystem::exists(St.Bgl_Name_Excl)) << "nothing is deleted before the tools are there";
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
}

// Started in another folder, the program writes the project's BGL files beside the project,
// where its relative BGL names lead.
TEST_F(Generation_Button_Test, RelativeBglNamesLeadBesideTheProject) {
  const std::string dir = app.File("demo");
  std::filesystem::create_directories(dir);
  for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
    std::filesystem::copy_file(std::string(VX_DEMO_DIR) + "/" + f, dir + "/" + f,
                               std::filesystem::copy_options::overwrite_existing);
  const std::string elsewhere = app.File("elsewhere");
  std::filesystem::create_directories(elsewhere);
  cwd = std::make_unique<test::Cwd_Guard>(elsewhere);
  ASSERT_TRUE(Start("../demo/Demo.LWM"));
  ASSERT_EQ(St.Project_Is_Open, 1);
  // The demo names no class folder; its class cells go beside it too.
  St.Class_Bgl_Dir = dir;
  Install_Compiler();

  ui.Answer(IDOK);  // the end's summary
  frm->Cmd_API_Click();

  EXPECT_EQ(test::Read_File(dir + "/Demo_Excl.bgl").rfind("stand-in output of", 0), 0u);
  const std::string log = test::Read_File(app.File("bglc.exe.log"));
  EXPECT_EQ(test::Read_File(dir + "/Demo_3.bgl").rfind("stand-in output of", 0), 0u);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing is written where the program was started";
}

// Every file below `dir` with its bytes, so that a folder can be seen untouched.
std::map<std::string, std::string> Folder_Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    files[e.path().string()] = e.is_regular_file() ? test::Read_File(e.path().string()) : std::string("<folder>");
  return files;
}

// The demo's folder with its class and raw folders and its BGL names chosen in it, as a user
// picks them in the choosers, then copied whole and the copy opened: the copy's generation
// writes only into the copy, the original's folder stays as it was. Saved by this program,
// the paths are written relative; written in full by an earlier build, they are taken under
// the copy's folder, which is said once.
TEST_F(Generation_Button_Test, ACopiedProjectsGenerationWritesOnlyIntoItsOwnFolder) {
  enum class Kind { Written_Here, In_Full, Own_Folder };
  for (const Kind kind : {Kind::Written_Here, Kind::In_Full, Kind::Own_Folder}) {
    const bool in_full = kind == Kind::In_Full;
    // The choosers' first offer for the class and raw folders: the project's folder itself.
    const bool own = kind == Kind::Own_Folder;
    SCOPED_TRACE(in_full ? "paths written in full" : own ? "the project's own folder" : "paths written by this program");
    const std::string n = std::to_string(static_cast<int>(kind) + 1);
    const std::string orig = app.File("Démo été " + n);
    const std::string copy = app.File("Copie été " + n);
    std::filesystem::create_directories(orig + "/Classes");
    std::filesystem::create_directories(orig + "/Raws");
    for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
      std::filesystem::copy_file(std::string(VX_DEMO_DIR) + "/" + f, orig + "/" + f,
                                 std::filesystem::copy_options::overwrite_existing);
    ui.boxes.clear();
    ASSERT_TRUE(Start("\"" + orig + "/Demo.LWM\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    St.Class_Bgl_Dir = own ? orig : orig + "/Classes/";
    St.Raw_Dir = own ? orig : orig + "/Raws/";
    St.Bgl_Name = orig + "/Demo.bgl";
    St.Bgl_Name_Excl = orig + "/Demo_Excl.bgl";
    frm->Mnu_File_Enreg_Click();
    ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    if (in_full) {
      // As an earlier build wrote it: every chosen path in full.
      std::string text = test::Read_File(orig + "/Demo.LWM");
      for (const auto& [was, full] : std::vector<std::pair<std::string, std::string>>{
               {"0018 \"Raws/\"", "0018 \"" + orig + "/Raws/\""},
               {"0019 \"Classes/\"", "0019 \"" + orig + "/Classes/\""},
               {"0030 \"Demo.bgl\"", "0030 \"" + orig + "/Demo.bgl\""},
               {"0031 \"Demo_Excl.bgl\"", "0031 \"" + orig + "/Demo_Excl.bgl\""}}) {
        const std::size_t at = text.find(was);
        ASSERT_NE(at, std::string::npos) << was << " in\n" << text.substr(0, 800);
        text.replace(at, was.size(), full);
      }
      // In Windows-1252, as the file holds its texts.
      std::string bytes;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC3) bytes += static_cast<char>(static_cast<unsigned char>(text[++i]) + 0x40);
        else bytes += text[i];
      }
      std::ofstream(orig + "/Demo.LWM", std::ios::binary) << bytes;
    }
    frm->Mnu_File_Close_Click();
    std::filesystem::copy(orig, copy, std::filesystem::copy_options::recursive);
    const auto before = Folder_Snapshot(orig);

    ui.boxes.clear();
    if (in_full) ui.Answer(IDOK);
    ASSERT_TRUE(Start("\"" + copy + "/Demo.LWM\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    if (in_full) {
      EXPECT_EQ(ui.boxes.size(), 1u);
      const std::string said = ui.boxes.empty() ? std::string() : ui.boxes[0].Prompt;
      EXPECT_EQ(said.substr(0, 6), "(370) ");
      EXPECT_NE(said.find("Ancien dossier : " + orig + "\r\nDossier du projet : " + copy), std::string::npos) << said;
    } else {
      EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
    }
    EXPECT_EQ(St.Class_Bgl_Dir, own ? copy : copy + "/Classes/");
    EXPECT_EQ(St.Bgl_Name, copy + "/Demo.bgl");
    Install_Compiler();
    ui.boxes.clear();
    ui.Answer(IDOK);  // the end's summary
    frm->Cmd_API_Click();
    EXPECT_TRUE(Folder_Snapshot(orig) == before) << "the original's folder is untouched";
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().Prompt;
    EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
    EXPECT_EQ(test::Read_File(copy + "/Demo_Excl.bgl").rfind("stand-in output of", 0), 0u);
    if (!own) {
      EXPECT_FALSE(std::filesystem::is_empty(copy + "/Classes")) << "the class BGLs are the copy's";
    }
    frm->Mnu_File_Close_Click();
  }
}

// Whether the process still runs (a killed one nobody has reaped yet does not).
bool Process_Running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// Ends a hung stand-in after a long while and lets its later runs finish, so that a wait the
// window cannot stop fails the test instead of hanging it.
class Hung_Tool_Watchdog {
 public:
  Hung_Tool_Watchdog(const std::string& marker, const std::string& mode_file)
      : thread_([this, marker, mode_file] {
          std::unique_lock<std::mutex> lock(m_);
          if (cv_.wait_for(lock, std::chrono::seconds(8), [this] { return done_; })) return;
          std::ofstream(mode_file) << "\n";
          pid_t a = 0, b = 0;
          std::istringstream(test::Read_File(marker)) >> a >> b;
          if (a > 0) ::kill(a, SIGKILL);
          if (b > 0) ::kill(b, SIGKILL);
        }) {}
  ~Hung_Tool_Watchdog() {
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

// A compiler that writes its output and then hangs: the window keeps painting (the frame counts
// the tool's time), a click on the map is answered at once (dropped, with a notice on how to
// stop), and the frame's Stop ends the tool with its child and the whole generation, with one
// message naming the tool; what the tool wrote is not kept.
TEST_F(Generation_Button_Test, AHungToolLeavesTheWindowAnsweringAndItsStopEndsTheGeneration) {
  ASSERT_NO_FATAL_FAILURE(Open_Demo_To_Generate(true));
  app.Write("bglc.exe.mode", "hang\n");
  frm->show();
  ui.Answer(IDOK);  // the end

  int phase = 0;
  pid_t tool_pid = 0, child_pid = 0;
  bool frame_shown = false;
  QString step, stop_caption, notice;
  std::size_t boxes_before = 0;
  qint64 click_answered = -1;
  QElapsedTimer click, stop_clicked;
  QTimer script;
  script.setInterval(5);
  QObject::connect(&script, &QTimer::timeout, [&] {
    switch (phase) {
      case 0:  // the tool has written its output and hangs
        if (!std::filesystem::exists(app.File("bglc.exe.hung"))) return;
        std::istringstream(test::Read_File(app.File("bglc.exe.hung"))) >> tool_pid >> child_pid;
        frame_shown = frm->Fram_Compile->isVisible();
        step = frm->LCompile->text();
        stop_caption = frm->Cmd_Compile_Stop->text();
        boxes_before = ui.boxes.size();
        click.start();
        test::Click_Through_Window(frm->Pic, QPoint(40, 40));
        phase = 1;
        return;
      case 1:  // the click is answered
        if (Operation_Notice().isEmpty()) return;
        click_answered = click.elapsed();
        notice = Operation_Notice();
        phase = 2;
        return;
      case 2:  // the frame counts the tool's time
        if (!frm->LCompileTime->text().endsWith(" : 1 s")) return;
        stop_clicked.start();
        test::Click_Through_Window(frm->Cmd_Compile_Stop);
        phase = 3;
        return;
      default:
        return;
    }
  });
  script.start();
  {
    Hung_Tool_Watchdog watchdog(app.File("bglc.exe.hung"), app.File("bglc.exe.mode"));
    frm->Cmd_API_Click();
  }
  script.stop();

  ASSERT_EQ(phase, 3) << "the window did not answer while the tool hung";
  EXPECT_TRUE(frame_shown);
  EXPECT_EQ(step, "Exclusions : BGLC.exe");
  EXPECT_EQ(stop_caption, "Arrêter");
  EXPECT_GE(click_answered, 0);
  // The tool hangs until stopped: a window held by it would never answer; a busy machine may
  // take a while.
  EXPECT_LT(click_answered, 1000) << "the click was answered after " << click_answered << " ms";
  EXPECT_EQ(boxes_before, 0u);
  EXPECT_TRUE(notice.startsWith("(280) ")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("Arrêter")) << notice.toStdString();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(282) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_NE(ui.boxes[0].Prompt.find("Arrêté : BGLC.exe (Exclusions)"), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_FALSE(Process_Running(tool_pid));
  EXPECT_FALSE(Process_Running(child_pid)) << "the tool's child outlived the stop";
  EXPECT_FALSE(std::filesystem::exists(St.Bgl_Name_Excl)) << "the stopped tool's output was kept";
  const std::string log = test::Read_File(app.File("bglc.exe.log"));
  int runs = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) runs += line == "--";
  EXPECT_EQ(runs, 1) << "a tool ran after the stop: " << log;
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
}

// While each tool of a whole generation runs, the frame names, in the chosen language, the
// generation, the step that runs with its tool, and the file that step makes; every tool of
// every step, in order.
TEST_F(Generation_Button_Test, TheFrameNamesTheStepAndTheToolThatRun) {
  Demo_Copy();
  const std::string dir = app.File("demo");
  std::filesystem::copy_file(VX_WHOLE_PROJECT, dir + "/Whole.LWM");
  std::filesystem::create_directories(dir + "/Classes");
  std::filesystem::create_directories(dir + "/Rasters");
  ASSERT_TRUE(Start("\"" + dir + "/Whole.LWM\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  St.Language = "FR";
  frm->Apply_Language_Captions();
  Install_Compiler();
  const char* const tools[] = {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"};
  for (const char* tool : tools) app.Write(std::string(tool) + ".mode", "pause each\n");
  frm->show();
  ui.Answer(IDOK);  // the end

  struct Shown {
    std::string tool, title, name, step;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  std::string waiting;  // the tool that was told to go on, until it has
  QTimer script;
  script.setInterval(2);
  QObject::connect(&script, &QTimer::timeout, [&] {
    if (!waiting.empty()) {
      if (std::filesystem::exists(app.File(waiting + ".go"))) return;
      waiting.clear();
    }
    for (const char* tool : tools) {
      if (!std::filesystem::exists(app.File(std::string(tool) + ".paused"))) continue;
      shown.push_back({tool, frm->Fram_Compile->title().toStdString(), frm->LCompileNom->text().toStdString(),
                       frm->LCompile->text().toStdString()});
      waiting = tool;
      app.Write(waiting + ".go", "");
      return;
    }
  });
  script.start();
  frm->Cmd_API_Click();
  script.stop();

  const std::string classes = dir + "/Classes/";
  const std::string land = "Classes de terrain : ", water = "Classes d'eau : ";
  const std::vector<Shown> expected{
      {"bglc.exe", "Génération", dir + "/Whole_Excl.bgl", "Exclusions : BGLC.exe"},
      {"bglc.exe", "Génération", dir + "/Whole_2.bgl", "Re_Mesh : BGLC.exe"},
      {"bglc.exe", "Génération", dir + "/Whole_3.bgl", "Polygones LWM : BGLC.exe"},
      {"bglc.exe", "Génération", dir + "/Whole_9.bgl", "Rivages : BGLC.exe"},
      {"ResampleV11.exe", "Génération", classes + "LC_049_015.bgl", land + "ResampleV11.exe"},
      {"tmfcompress.exe", "Génération", classes + "LC_049_015.bgl", land + "tmfcompress.exe"},
      {"tmf2bgl.exe", "Génération", classes + "LC_049_015.bgl", land + "tmf2bgl.exe"},
      {"ResampleV11.exe", "Génération", classes + "WC_049_015.bgl", water + "ResampleV11.exe"},
      {"tmfcompress.exe", "Génération", classes + "WC_049_015.bgl", water + "tmfcompress.exe"},
      {"tmf2bgl.exe", "Génération", classes + "WC_049_015.bgl", water + "tmf2bgl.exe"},
      {"bglc.exe", "Génération", dir + "/Whole_7.bgl", "Polygones VTP1 : BGLC.exe"},
      {"bglc.exe", "Génération", dir + "/Whole_5.bgl", "Polygones VTP2 : BGLC.exe"},
      {"scasm.exe", "Génération", "Éclairages de nuit", "Éclairages de nuit : scasm.exe"},
      {"bglc.exe", "Génération", dir + "/Whole_8.bgl", "Lignes/Fan/Strip VTP1 : BGLC.exe"}};
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("tool run " + std::to_string(i + 1) + ": " + expected[i].tool);
    EXPECT_EQ(shown[i].tool, expected[i].tool);
    EXPECT_EQ(shown[i].title, expected[i].title);
    EXPECT_EQ(shown[i].name, expected[i].name);
    EXPECT_EQ(shown[i].step, expected[i].step);
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
  // Every step, the class and night-light ones too, lets the window answer only through the
  // wait for its jobs.
}

// The frame's Stop answers a click, Space and Enter (it has the keyboard focus while the
// generation runs) and Escape: the hung tool ends within 2 s with its child, its output is not
// kept, and the generation ends there.
TEST_F(Generation_Button_Test, StopAnswersAClickSpaceEnterAndEscape) {
  struct Way {
    const char* name;
    void (*press)(Frm&);
  };
  const Way ways[] = {
      {"click", [](Frm& f) { test::Click_Through_Window(f.Cmd_Compile_Stop); }},
      {"Space", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Space); }},
      {"Enter", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Return); }},
      {"Escape", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Escape); }},
  };
  ASSERT_NO_FATAL_FAILURE(Open_Demo_To_Generate(false));
  frm->show();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::filesystem::remove(app.File("bglc.exe.hung"));
    std::filesystem::remove(St.Bgl_Name_Excl);
    app.Write("bglc.exe.mode", "hang\n");
    ui.boxes.clear();
    ui.Answer(IDOK);  // the end
    int phase = 0;
    pid_t tool_pid = 0, child_pid = 0;
    QElapsedTimer pressed;
    qint64 ended_after = -1;
    QTimer script;
    script.setInterval(5);
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (phase == 0) {
        if (!std::filesystem::exists(app.File("bglc.exe.hung"))) return;
        std::istringstream(test::Read_File(app.File("bglc.exe.hung"))) >> tool_pid >> child_pid;
        pressed.start();
        way.press(*frm);
        phase = 1;
      }
      if (phase == 1 && !Process_Running(tool_pid) && !Process_Running(child_pid)) {
        ended_after = pressed.elapsed();
        phase = 2;
      }
    });
    script.start();
    {
      Hung_Tool_Watchdog watchdog(app.File("bglc.exe.hung"), app.File("bglc.exe.mode"));
      frm->Cmd_API_Click();
    }
    script.stop();
    ASSERT_GE(phase, 1) << "the tool never hung";
    // The generation may end before the script's next turn: the tool went before it did.
    if (phase == 1 && !Process_Running(tool_pid) && !Process_Running(child_pid)) ended_after = pressed.elapsed();
    EXPECT_GE(ended_after, 0) << "the tool outlived the generation";
    EXPECT_LT(ended_after, 2000) << "the tool ended " << ended_after << " ms after the press";
    EXPECT_FALSE(Process_Running(tool_pid));
    EXPECT_FALSE(Process_Running(child_pid));
    EXPECT_FALSE(std::filesystem::exists(St.Bgl_Name_Excl)) << "the stopped tool's output was kept";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.rfind("(282) ", 0), 0u) << ui.boxes[0].Prompt;
  }
}

// A long night-light script is built off the window's thread: while it is built the window
// answers (a timer runs; no event pump does), and the frame's Stop ends the build there: the
// script is never written, its compiler never runs, and the generation ends saying it was
// stopped.
TEST_F(Generation_Button_Test, TheWindowAnswersWhileANightScriptIsBuiltAndItsStopEndsIt) {
  ASSERT_NO_FATAL_FAILURE(Open_Demo_To_Generate(true));
  // A lit road of ten rows in a zigzag of many thousand points across the map: its script runs
  // to many megabytes.
  T_Obj_Attr lit = New_Object_Attr();
  lit.Surf_Shore = 2;
  lit.Line_Night = 1;
  lit.Line_Texture = 1178;
  lit.Largeur = 100;
  constexpr int Points = 80000;
  const double width = St.Map_Width - 40.0, top = St.Map_Height / 2.0;
  test::Ring road;
  for (int i = 0; i < Points; ++i) road.push_back({20 + width * i / Points, top + (i % 2) * 5.0});
  test::Add_Object(road, lit);
  const std::string script = app.File("TmpRt.Sca");
  std::filesystem::remove(script);
  frm->show();
  ui.Answer(IDOK);  // the end

  const QString night = "Éclairages de nuit : scasm.exe";
  int answered = 0;  // timer turns while the script was being built
  bool stop_pressed = false;
  QTimer watch;
  watch.setInterval(2);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (frm->LCompile->text() != night || std::filesystem::exists(script)) return;
    ++answered;
    if (stop_pressed) return;
    test::Click_Through_Window(frm->Cmd_Compile_Stop);
    stop_pressed = true;
  });
  watch.start();
  frm->Cmd_API_Click();
  watch.stop();

  EXPECT_GE(answered, 1) << "the window did not answer while the night script was built";
  EXPECT_TRUE(stop_pressed);
  EXPECT_FALSE(std::filesystem::exists(script)) << "the script was finished after the stop";
  EXPECT_FALSE(std::filesystem::exists(app.File("scasm.exe.log"))) << "the compiler ran after the stop";
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(282) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
}

// The polygons' preparation runs on the window's thread between two jobs: the window still
// answers there, and a Stop clicked there ends the generation.
TEST_F(Generation_Button_Test, TheWindowAnswersWhileThePolygonsArePreparedAndItsStopEndsIt) {
  ASSERT_NO_FATAL_FAILURE(Open_Demo_To_Generate(true));
  // Lakes shaped as combs of many teeth: their split into convex pieces takes a while.
  T_Obj_Attr lake = New_Object_Attr();
  lake.Surf_Shore = 1;
  lake.Alti = 640;
  lake.Largeur = 12;
  lake.Line_Texture = 4101;
  constexpr int Teeth = 20000, Combs = 4;
  const double left = 20, width = St.Map_Width - 40.0, step = width / Teeth;
  for (int c = 0; c < Combs; ++c) {
    const double top = St.Map_Height - 130.0 - 25.0 * c;
    test::Ring comb;
    for (int i = 0; i < Teeth; ++i) {
      comb.push_back({left + width * i / Teeth, top});
      comb.push_back({left + width * i / Teeth + step / 2, top + 10});
    }
    comb.push_back({left + width, top});
    comb.push_back({left + width, top + 20});
    comb.push_back({left, top + 20});
    comb.push_back({left, top});
    test::Add_Object(comb, lake);
  }
  frm->show();
  ui.Answer(IDOK);  // the end

  int answered = 0;  // timer turns while the polygons were split
  bool stop_pressed = false;
  QTimer watch;
  watch.setInterval(2);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (frm->LCompileNom->text() != "Concave/convexe") return;
    ++answered;
    if (stop_pressed) return;
    test::Click_Through_Window(frm->Cmd_Compile_Stop);
    stop_pressed = true;
  });
  watch.start();
  frm->Cmd_API_Click();
  watch.stop();

  EXPECT_GE(answered, 1) << "the window did not answer while the polygons were split";
  EXPECT_TRUE(stop_pressed);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(282) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
}

// A click on the map, a key and the close box while a tool runs are dropped with a notice and
// delay nothing: no box waits for an answer, the next tools run, and the generation writes
// everything. The window stays open.
TEST_F(Generation_Button_Test, StrayInputDuringAToolDelaysNothing) {
  ASSERT_NO_FATAL_FAILURE(Open_Demo_To_Generate(false));
  app.Write("bglc.exe.mode", "pause\n");
  frm->show();
  ui.Answer(IDOK);  // the end's summary
  int phase = 0;
  QString notice;
  QTimer script;
  script.setInterval(5);
  QObject::connect(&script, &QTimer::timeout, [&] {
    if (phase != 0 || !std::filesystem::exists(app.File("bglc.exe.paused"))) return;
    test::Click_Through_Window(frm->Pic, QPoint(40, 40));
    test::Key_Through_Window(frm.get(), Qt::Key_A);
    test::Close_Box_Through_Window(frm.get());
    notice = Operation_Notice();
    // The tool goes on by itself: nothing the window was given holds what follows.
    app.Write("bglc.exe.go", "");
    phase = 1;
  });
  script.start();
  frm->Cmd_API_Click();
  script.stop();
  ASSERT_EQ(phase, 1) << "the tool never ran";
  EXPECT_TRUE(notice.startsWith("(280) ")) << notice.toStdString();
  ASSERT_EQ(ui.boxes.size(), 1u) << "a box waited for an answer during the generation";
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
  const std::string log = test::Read_File(app.File("bglc.exe.log"));
  EXPECT_EQ(test::Read_File(app.File("demo/Demo_3.bgl")).rfind("stand-in output of", 0), 0u);
  EXPECT_EQ(test::Read_File(app.File("demo/Demo_9.bgl")).rfind("stand-in output of", 0), 0u);
  EXPECT_EQ(test::Read_File(St.Bgl_Name_Excl).rfind("stand-in output of", 0), 0u);
  EXPECT_TRUE(frm->isVisible()) << "the close box closed the window during the generation";
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
}

}  // namespace
}  // namespace vx
