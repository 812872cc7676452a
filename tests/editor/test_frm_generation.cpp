// The generation button on a real project: it writes the exclusion source and hands it to
// the compiler, with the progress frame shown only while it runs.
#include <QGroupBox>
#include <QToolButton>
#include <filesystem>

#include "core/state.h"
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
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].Prompt);
}

TEST_F(Generation_Button_Test, MissingCompilerIsReportedAndNothingStops) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  St.Bgl_Name_Excl = app.File("demo/Demo_Excl.bgl");
  St.Bgl_Name = app.File("demo/Demo.bgl");
  St.Class_Bgl_Dir = app.File("demo");
  // No tool in the program folder: for each generator with work the start failure, then its
  // own message (exclusions, re-mesh, LWM polygons with the shorelines skipped, land and
  // water classes); the chain never stops.
  for (int i = 0; i < 10; ++i) ui.Answer(IDOK);
  frm->Cmd_API_Click();
  ASSERT_EQ(ui.boxes.size(), 10u);
  std::vector<std::string> generator_boxes;
  for (std::size_t i = 1; i < ui.boxes.size(); i += 2) generator_boxes.push_back(ui.boxes[i].Prompt);
  EXPECT_EQ(generator_boxes,
            (std::vector<std::string>{"BGLC.exe not found", "pb Vexmor generation Re_meshLWM", "pb Vexmor generation 2",
                                      "Error BGL lC generation", "Error BGL WC generation"}));
  EXPECT_NE(ui.boxes[0].Prompt.find("bglc.exe"), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_EQ(ui.boxes[3].Prompt, "pb Vexmor generation Re_meshLWM");
  EXPECT_EQ(ui.boxes[5].Prompt, "pb Vexmor generation 2");
  EXPECT_FALSE(std::filesystem::exists(St.Bgl_Name_Excl));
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

  frm->Cmd_API_Click();

  EXPECT_EQ(test::Read_File(dir + "/Demo_Excl.bgl").rfind("stand-in output of", 0), 0u);
  const std::string log = test::Read_File(app.File("bglc.exe.log"));
  EXPECT_NE(log.find(dir + "/Demo_3.bgl"), std::string::npos) << log;
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing is written where the program was started";
}

}  // namespace
}  // namespace vx
