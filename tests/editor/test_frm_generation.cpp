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
#include <mutex>
#include <sstream>
#include <thread>

#include "core/msg_numbers.h"
#include "core/state.h"
#include "platform/qt/picture_box.h"
#include "tests/editor/frm_fixture.h"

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
  EXPECT_NE(log.find("Demo_3.bgl"), std::string::npos) << log;
  const std::string lines = test::Read_File(app.File("Vexmoria$_Lines.ASM"));
  EXPECT_NE(lines.find("VTPWidePoint"), std::string::npos);
  EXPECT_NE(log.find("Demo_9.bgl"), std::string::npos) << log;
  EXPECT_EQ(test::Read_File(St.Bgl_Name_Excl).rfind("stand-in output of", 0), 0u) << "the compiler's output is in place";
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
  // One box at the end: what each step wrote.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nExclude : écrit Demo_Excl.bgl"), std::string::npos) << ui.boxes[0].Prompt;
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
  EXPECT_NE(log.find(dir + "/Demo_3.bgl"), std::string::npos) << log;
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(281) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing is written where the program was started";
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
// the tool's time), a click on the map is answered at once (refused: the generation runs),
// and the frame's Stop ends the tool with its child and the whole generation, with one message
// naming the tool; what the tool wrote is not kept.
TEST_F(Generation_Button_Test, AHungToolLeavesTheWindowAnsweringAndItsStopEndsTheGeneration) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  St.Language = "FR";
  frm->Apply_Language_Captions();
  Install_Compiler();
  St.Bgl_Name_Excl = app.File("demo/Demo_Excl.bgl");
  St.Bgl_Name = app.File("demo/Demo.bgl");
  St.Class_Bgl_Dir = app.File("demo");
  app.Write("bglc.exe.mode", "hang\n");
  frm->show();
  ui.Answer(IDOK);  // the refusal of the click
  ui.Answer(IDOK);  // the end

  int phase = 0;
  pid_t tool_pid = 0, child_pid = 0;
  bool frame_shown = false;
  QString step, stop_caption;
  std::size_t boxes_before = 0;
  qint64 click_answered = -1;
  QElapsedTimer click;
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
        QTest::mouseClick(frm->Pic, Qt::LeftButton, {}, QPoint(40, 40));
        phase = 1;
        return;
      case 1:  // the click is answered
        if (ui.boxes.size() == boxes_before) return;
        click_answered = click.elapsed();
        phase = 2;
        return;
      case 2:  // the frame counts the tool's time
        if (!frm->LCompileTime->text().endsWith(" : 1 s")) return;
        QTest::mouseClick(frm->Cmd_Compile_Stop, Qt::LeftButton);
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
  EXPECT_EQ(step, "Exclude : BGLC.exe");
  EXPECT_EQ(stop_caption, "Arrêter");
  EXPECT_GE(click_answered, 0);
  EXPECT_LT(click_answered, 200) << "the click was answered after " << click_answered << " ms";
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(280) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_EQ(ui.boxes[1].Prompt.rfind("(282) ", 0), 0u) << ui.boxes[1].Prompt;
  EXPECT_NE(ui.boxes[1].Prompt.find("Arrêté : BGLC.exe (Exclude)"), std::string::npos) << ui.boxes[1].Prompt;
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

}  // namespace
}  // namespace vx
