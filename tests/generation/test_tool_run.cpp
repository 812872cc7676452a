// The outside tools as the generation runs them: an output counts only when its tool exits
// with success, a stop ends the running tool's whole process tree and every later step, and
// the end says in one message what each step wrote or why it did not.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/msg_numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/generation_command.h"
#include "generation/lwm_source.h"
#include "generation/tool_files.h"
#include "generation/tool_run.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Whether the process still runs (a killed one nobody has reaped yet does not).
bool Process_Running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

class Recording_End_Port final : public Generation_Port {
 public:
  void Edit_Leave() override { St.Objects_Outside_Image = 0; }
  void Map_Redraw() override {}
  void Set_Generate_Enabled(bool) override {}
  void Show_Compile_Frame(bool) override {}
  void Set_Compile_Name(const std::string&) override {}
  void Set_Compile_Step(const std::string&) override {}
  void Refresh() override {}
  void Show_End(int message, const std::string& text) override {
    ++ends;
    end_message = message;
    end_text = text;
  }
  void Img_To_Screen(double x, double y, double& sx, double& sy) override {
    sx = x;
    sy = y;
  }
  Picture& Pic() override { return pic; }
  void Pic_Refresh() override {}
  test::Recording_Picture pic;
  int ends = 0;
  int end_message = 0;
  std::string end_text;
};

class Tool_Run_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    St.Language = "FR";
    app_.Write("Out/.keep", "");
    St.Bgl_Name = app_.File("Out/Lake.bgl");
    St.Bgl_Name_Excl = app_.File("Out/Lake_Excl.bgl");
    test::Install_Standin(app_);
    Gen_Run_Begin();
  }
  void TearDown() override { Gen_Run_Begin(); }
  std::string Bglc(const std::string& output) {
    return Quoted_Command(app_.File("bglc.exe"), {app_.File("in.asm"), output});
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

struct Outcome_Case {
  const char* mode;
  Tool_Outcome outcome;
  int exit_code;
  bool output_kept;
};

// Each way a tool can end, with its output written or not: only a success keeps it.
TEST_F(Tool_Run_Test, AnOutputCountsOnlyWhenItsToolExitsWithSuccess) {
  const Outcome_Case cases[] = {
      {"", Tool_Outcome::Done, 0, true},
      {"exit 3", Tool_Outcome::Failed, 3, false},            // wrote its output, then failed
      {"raise 15", Tool_Outcome::Failed, 128 + 15, false},   // ended from outside once written
      {"raise 9", Tool_Outcome::Failed, 128 + 9, false},
      {"no-output", Tool_Outcome::Failed, 0, false},         // success, but nothing written
      {"no-output\nexit 2", Tool_Outcome::Failed, 2, false},
      {"empty-output", Tool_Outcome::Failed, 0, false},      // success, but a BGL of nothing
  };
  for (const Outcome_Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string output = app_.File("Out/Lake_2.bgl");
    // A file of an earlier run in its place must not pass for this run's.
    app_.Write("Out/Lake_2.bgl", "earlier");
    test::Standin_Mode(app_, c.mode);
    const Tool_Run_Record r = Tool_Run_For("BGLC.exe", Bglc(output), output);
    EXPECT_EQ(r.Outcome, c.outcome);
    EXPECT_EQ(r.Exit_Code, c.exit_code);
    EXPECT_EQ(fs::exists(output), c.output_kept);
    if (c.output_kept) {
      EXPECT_EQ(test::Read_File(output).rfind("stand-in output of", 0), 0u);
    }
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

// Stops the waited tool once the stand-in has hung, as the frame's Stop does.
class Stop_When_Hung final : public Job_Waiter {
 public:
  explicit Stop_When_Hung(std::string marker) : marker_(std::move(marker)) {}
  void Wait(Job& job) override {
    while (!job.Wait_For(std::chrono::milliseconds(2))) {
      if (!stopped && fs::exists(marker_)) {
        std::istringstream(test::Read_File(marker_)) >> tool_pid >> child_pid;
        stopped = true;
        Generation_Stop();
      }
    }
  }
  bool stopped = false;
  pid_t tool_pid = 0, child_pid = 0;

 private:
  std::string marker_;
};

std::string hung_output;
std::string hung_cmd;
std::string later_output;

void Hung_Step() { Tool_Run_For("BGLC.exe", hung_cmd, hung_output); }
void Later_Step() { ADD_FAILURE() << "a step after the stop ran"; }

// A tool that wrote its output and then hangs: the stop ends it and its child, removes what it
// wrote, runs no later step, and the end says so once, naming the tool.
TEST_F(Tool_Run_Test, AStopEndsTheHungToolsTreeRemovesItsOutputAndEndsTheGeneration) {
  test::Standin_Mode(app_, "hang");
  hung_output = app_.File("Out/Lake_Excl.bgl");
  hung_cmd = Bglc(hung_output);
  Stop_When_Hung waiter(app_.File("bglc.exe.hung"));
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  Recording_End_Port port;
  Generation_Command_With(port, {{"Exclusions_Generate", Hung_Step}, {"Remesh_Generate", Later_Step}});
  Set_Job_Waiter(previous);
  ASSERT_TRUE(waiter.stopped) << "the tool never hung";
  EXPECT_FALSE(Process_Running(waiter.tool_pid));
  EXPECT_FALSE(Process_Running(waiter.child_pid)) << "the tool's child outlived the stop";
  EXPECT_FALSE(fs::exists(hung_output)) << "a stopped tool's output was kept";
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_EQ(port.ends, 1);
  EXPECT_EQ(port.end_message, msg::Generation_Stopped);
  EXPECT_EQ(port.end_text,
            "Arrêté : BGLC.exe (Exclusions)\r\n"
            "Fichiers écrits : 0. Échecs : 0.\r\n"
            "Exclusions : arrêté : Lake_Excl.bgl (BGLC.exe)\r\n"
            "Re_Mesh : non faite (arrêt)");
  EXPECT_FALSE(Generation_Running());
}

// Stops the generation the first time the frame lets events run, as a Stop clicked right
// behind the generation button does: before any step has begun.
class Stop_At_First_Refresh final : public Generation_Port {
 public:
  void Edit_Leave() override { St.Objects_Outside_Image = 0; }
  void Map_Redraw() override {}
  void Set_Generate_Enabled(bool) override {}
  void Show_Compile_Frame(bool) override {}
  void Set_Compile_Name(const std::string&) override {}
  void Set_Compile_Step(const std::string&) override {}
  void Refresh() override {
    if (refreshes++ == 0) Generation_Stop();
  }
  void Show_End(int message, const std::string& text) override {
    ++ends;
    end_message = message;
    end_text = text;
  }
  void Img_To_Screen(double x, double y, double& sx, double& sy) override {
    sx = x;
    sy = y;
  }
  Picture& Pic() override { return pic; }
  void Pic_Refresh() override {}
  test::Recording_Picture pic;
  int refreshes = 0, ends = 0, end_message = 0;
  std::string end_text;
};

void Step_Not_Wanted() { ADD_FAILURE() << "a step ran after a stop given before the first"; }

// A Stop given as the frame first shows is taken: no step runs, no tool starts, the previous
// output stays, and the end says it was stopped before the first step, with no failure.
TEST_F(Tool_Run_Test, AStopGivenAsTheFrameShowsIsTaken) {
  app_.Write("Out/Lake_Excl.bgl", "previous");
  Stop_At_First_Refresh port;
  Generation_Command_With(port, {{"Exclusions_Generate", Step_Not_Wanted}, {"Remesh_Generate", Step_Not_Wanted}});
  EXPECT_EQ(port.ends, 1);
  EXPECT_EQ(port.end_message, msg::Generation_Stopped);
  EXPECT_EQ(port.end_text,
            "Arrêté avant la première étape.\r\n"
            "Fichiers écrits : 0. Échecs : 0.\r\n"
            "Restés ceux de la génération précédente : Lake_Excl.bgl.\r\n"
            "Exclusions : non faite (arrêt)\r\n"
            "Re_Mesh : non faite (arrêt)");
  EXPECT_FALSE(fs::exists(app_.File("bglc.exe.log"))) << "a tool was started";
  EXPECT_EQ(test::Read_File(app_.File("Out/Lake_Excl.bgl")), "previous");
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_FALSE(Generation_Stop_Requested()) << "the stop outlived its generation";
}

// A tool that says success but leaves an empty BGL does not replace the previous output: the
// step fails with the tool named, and nothing of it is left.
TEST_F(Tool_Run_Test, AnEmptyBglSaidToBeASuccessDoesNotReplaceThePreviousOne) {
  const std::string output = app_.File("Out/Lake_3.bgl");
  app_.Write("Out/Lake_3.bgl", "previous");
  test::Standin_Mode(app_, "empty-output");
  Gen_Step_Begin("Lwm_Polygons_Generate");
  const Tool_Run_Record r =
      Tool_Run_Output("BGLC.exe", [&](const std::string& out) { return Bglc(out); }, output);
  EXPECT_EQ(r.Outcome, Tool_Outcome::Failed);
  EXPECT_EQ(r.Exit_Code, 0);
  EXPECT_EQ(test::Read_File(output), "previous");
  const Gen_End end = Gen_End_Summary({"Lwm_Polygons_Generate"}, {output});
  EXPECT_EQ(end.Failed, 1);
  EXPECT_NE(end.Text.find("Lake_3.bgl (BGLC.exe n'a rien écrit)"), std::string::npos) << end.Text;
  for (const auto& e : fs::directory_iterator(app_.File("Out")))
    EXPECT_EQ(e.path().filename().string().find("vexmoria-out-"), std::string::npos) << e.path();
  // A file that is no BGL may be empty: only the compiled files are held to a header.
  const std::string list = app_.File("Out/Lake.txt");
  EXPECT_EQ(Tool_Run_For("BGLC.exe", Bglc(list), list).Outcome, Tool_Outcome::Done);
  EXPECT_TRUE(fs::exists(list));
}

void Two_Outputs_Step() {
  for (const char* name : {"Out/Lake_3.bgl", "Out/Lake_9.bgl"}) {
    const std::string out = St.App_Dir + "/" + name;
    if (Tool_Run_For("BGLC.exe", Quoted_Command(App_Path("bglc.exe"), {App_Path("in.asm"), out}), out).Outcome ==
        Tool_Outcome::Done)
      Gen_Output_Written(out);
  }
}
void Nothing_Step() {}
void Failing_Step() {
  const std::string out = St.App_Dir + "/Out/Lake_7.bgl";
  std::ofstream(St.App_Dir + "/bglc.exe.mode") << "exit 4\n";
  Tool_Run_For("BGLC.exe", Quoted_Command(App_Path("bglc.exe"), {App_Path("in.asm"), out}), out);
}

// Every step of the plan has its line, in plan order, with what it wrote, what failed and why,
// or that it wrote nothing: nothing ends unseen.
TEST_F(Tool_Run_Test, TheEndListsEveryStepsResult) {
  for (const char* language : {"FR", "US"}) {
    SCOPED_TRACE(language);
    St.Language = language;
    fs::remove(app_.File("bglc.exe.mode"));
    Recording_End_Port port;
    Generation_Command_With(port, {{"Lwm_Polygons_Generate", Two_Outputs_Step},
                                   {"Vtp1_Polys_Generate", Failing_Step},
                                   {"Night_Lights_Generate", Nothing_Step}});
    EXPECT_EQ(port.ends, 1);
    EXPECT_EQ(port.end_message, msg::Generation_Ended);
    if (St.Language == "FR")
      EXPECT_EQ(port.end_text,
                "Fichiers écrits : 2. Échecs : 1.\r\n"
                "Polygones LWM : écrit Lake_3.bgl, Lake_9.bgl\r\n"
                "Polygones VTP1 : échec : Lake_7.bgl (BGLC.exe a échoué, code 4)\r\n"
                "Éclairages de nuit : rien d'écrit");
    else
      EXPECT_EQ(port.end_text,
                "Files written: 2. Failed: 1.\r\n"
                "LWM Polygons : written Lake_3.bgl, Lake_9.bgl\r\n"
                "VTP1 Polygons : failed: Lake_7.bgl (BGLC.exe failed, code 4)\r\n"
                "Night Lines : nothing written");
    EXPECT_FALSE(fs::exists(app_.File("Out/Lake_7.bgl")));
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

// After a good generation, one whose tools hang and are stopped, fail, or are killed: every
// previous output stays as it was (none deleted, none half written), and the end says which
// outputs are still the previous ones. No file of the tools' is left beside them.
TEST_F(Tool_Run_Test, AStoppedOrFailedGenerationKeepsThePreviousOutputs) {
  for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt"})
    fs::copy_file(std::string(VX_SOURCE_DIR "/resources/Resource/") + f, app_.File(std::string("Resource/") + f),
                  fs::copy_options::overwrite_existing);
  test::Set_Test_Calibration();
  St.Map_Width = St.Map_Height = 6400;
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
  test::Add_Objects_Of_Every_Kind();
  const int32_t lc = LC_Cell_Add();
  St.LC_Cells[lc].Key = {392, 128, 0, 0};
  St.LC_Cells[lc].Class = 7;
  St.Class_Bgl_Dir = app_.File("Out");
  for (const char* tool : {"scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) {
    test::Install_Standin(app_, tool);
    test::Standin_Mode(app_, "copy-input", tool);
  }
  test::Standin_Mode(app_, "copy-input");
  std::vector<std::string> outputs{St.Bgl_Name_Excl};
  for (const char* name : {"Lake_3.bgl", "Lake_9.bgl", "LC_049_016.bgl", "Lake_7.bgl", "Lake_5.bgl", "Lake_9001.bgl",
                           "Lake_8.bgl"})
    outputs.push_back(app_.File("Out/") + name);
  struct Case {
    const char* name;
    const char* mode;
    const char* previous_line;  // the end's line for the outputs left as they were
  } cases[] = {
      {"hung and stopped", "hang", "Restés ceux de la génération précédente : Lake_Excl.bgl, Lake_3.bgl, Lake_5.bgl et 5 autres."},
      {"failing", "exit 2", "Restés ceux de la génération précédente : Lake_Excl.bgl, Lake_3.bgl, Lake_5.bgl et 5 autres."},
      {"killed by a signal", "raise 9", "Restés ceux de la génération précédente : Lake_Excl.bgl, Lake_3.bgl, Lake_5.bgl et 5 autres."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) {
      test::Standin_Mode(app_, "copy-input", tool);
      fs::remove(app_.File(std::string(tool) + ".hung"));
    }
    test::Box_Keeper boxes;
    Recording_End_Port good;
    Generation_Command(good);
    std::vector<std::string> before;
    for (const std::string& o : outputs) {
      ASSERT_TRUE(File_Exists(o)) << o << " not written by the good run";
      before.push_back(test::Read_File(o));
    }
    EXPECT_EQ(good.end_text.find("précédente"), std::string::npos) << good.end_text;
    for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"})
      test::Standin_Mode(app_, std::string("copy-input\n") + c.mode, tool);
    Stop_When_Hung waiter(app_.File("bglc.exe.hung"));
    Job_Waiter* previous = Set_Job_Waiter(&waiter);
    Recording_End_Port bad;
    Generation_Command(bad);
    Set_Job_Waiter(previous);
    EXPECT_EQ(waiter.stopped, std::string(c.mode) == "hang");
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      ASSERT_TRUE(File_Exists(outputs[i])) << outputs[i] << " was deleted\n" << bad.end_text;
      EXPECT_EQ(test::Read_File(outputs[i]), before[i]) << outputs[i] << " was changed";
    }
    EXPECT_EQ(bad.ends, 1);
    EXPECT_NE(bad.end_text.find("\r\n" + std::string(c.previous_line) + "\r\n"), std::string::npos) << bad.end_text;
    for (const auto& e : fs::directory_iterator(app_.File("Out")))
      EXPECT_EQ(e.path().filename().string().find("vexmoria-out-"), std::string::npos) << e.path();
  }
}

// Once stopped, no tool starts: the later runs of the step are refused without a start and
// without a box of their own, and a stale output in their place is removed.
TEST_F(Tool_Run_Test, NoToolStartsOnceTheGenerationIsStopping) {
  Generation_Stop();
  const std::string output = app_.File("Out/Lake_8.bgl");
  app_.Write("Out/Lake_8.bgl", "earlier");
  const Tool_Run_Record r = Tool_Run_For("BGLC.exe", Bglc(output), output);
  EXPECT_EQ(r.Outcome, Tool_Outcome::Stopped);
  EXPECT_FALSE(fs::exists(app_.File("bglc.exe.log"))) << "the tool was started";
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(ui_.boxes.empty());
}

// Kills the tool from outside once it has hung, as a user's `kill -9` does: no stop is asked.
class Kill_When_Hung final : public Job_Waiter {
 public:
  explicit Kill_When_Hung(std::string marker) : marker_(std::move(marker)) {}
  void Wait(Job& job) override {
    while (!job.Wait_For(std::chrono::milliseconds(2))) {
      if (killed || !fs::exists(marker_)) continue;
      std::istringstream(test::Read_File(marker_)) >> tool_pid >> child_pid;
      killed = tool_pid > 0 && ::kill(tool_pid, SIGKILL) == 0;
    }
  }
  bool killed = false;
  pid_t tool_pid = 0, child_pid = 0;

 private:
  std::string marker_;
};

void Killed_Step() { Lwm_Source_Compile(St.App_Dir + "/in.asm", hung_output, "BGLC.exe not found"); }

// A tool killed from outside is said once, by the end, as killed by its signal (no "did not
// produce its output" box besides), and what it had started ends with it.
TEST_F(Tool_Run_Test, AToolKilledFromOutsideIsSaidOnceWithItsSignal) {
  test::Standin_Mode(app_, "hang");
  hung_output = app_.File("Out/Lake_Excl.bgl");
  Kill_When_Hung waiter(app_.File("bglc.exe.hung"));
  Job_Waiter* previous = Set_Job_Waiter(&waiter);
  Recording_End_Port port;
  Generation_Command_With(port, {{"Exclusions_Generate", Killed_Step}});
  Set_Job_Waiter(previous);
  ASSERT_TRUE(waiter.killed) << "the tool never hung";
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
  EXPECT_EQ(port.ends, 1);
  EXPECT_EQ(port.end_message, msg::Generation_Ended);
  EXPECT_EQ(port.end_text,
            "Fichiers écrits : 0. Échecs : 1.\r\n"
            "Exclusions : échec : Lake_Excl.bgl (BGLC.exe tué par le signal 9 (SIGKILL))");
  EXPECT_FALSE(fs::exists(hung_output)) << "a killed tool's output was kept";
  EXPECT_FALSE(Process_Running(waiter.child_pid)) << "the killed tool's child outlived it";
}

}  // namespace
}  // namespace vx
