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
  void Install_Compiler() {
    std::filesystem::copy_file(VX_COMPILER_STANDIN, app.File("bglc.exe"),
                               std::filesystem::copy_options::overwrite_existing);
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
  ASSERT_TRUE(frm->Cmd_API->isEnabled());

  frm->Cmd_API_Click();

  const std::string source = test::Read_File(app.File("Vexmoria$_Excl.ASM"));
  EXPECT_NE(source.find("\r\n"), std::string::npos) << "sources are written with CRLF";
  EXPECT_FALSE(source.empty());
  const std::string log = test::Read_File(app.File("bglc.exe.log"));
  EXPECT_NE(log.find("Vexmoria$_Excl.ASM"), std::string::npos) << log;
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
  // No bglc.exe in the program folder: the start failure, then the compiler message.
  ui.Answer(IDOK);
  ui.Answer(IDOK);
  frm->Cmd_API_Click();
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_NE(ui.boxes[0].Prompt.find("bglc.exe"), std::string::npos) << ui.boxes[0].Prompt;
  EXPECT_FALSE(std::filesystem::exists(St.Bgl_Name_Excl));
  EXPECT_FALSE(frm->Fram_Compile->isVisible());
  EXPECT_TRUE(frm->Cmd_API->isEnabled());
}

}  // namespace
}  // namespace vx
