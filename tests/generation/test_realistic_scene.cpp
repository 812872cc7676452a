// The whole generation, as the user starts it, over a realistic region (a twentieth of a
// full one): every generator writes its output and leaves no object out.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/state.h"
#include "core/utils.h"
#include "generation/generation_command.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"
#include "tests/support/realistic_scene.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The sanitizer build runs a smaller region (VX_SCENE_TEST_DIVISOR there); the plain build a
// twentieth.
#ifndef VX_SCENE_TEST_DIVISOR
#define VX_SCENE_TEST_DIVISOR 20
#endif
constexpr double Scene_Scale = 1.0 / VX_SCENE_TEST_DIVISOR;

class RealisticScene : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt"})
      fs::copy_file(std::string(VX_SOURCE_DIR "/resources/Resource/") + f, app_.File(std::string("Resource/") + f),
                    fs::copy_options::overwrite_existing);
    for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"})
      test::Install_Standin(app_, tool);
    fs::create_directories(app_.File("Out"));
    scene_ = scene::Scene_Make({Scene_Scale, 2029, app_.File("Out"), "Region"});
  }

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  scene::Scene scene_;
};

TEST_F(RealisticScene, EveryGeneratorWritesItsOutput) {
  Generation_Command(port_);
  for (const auto& b : ui_.boxes) ADD_FAILURE() << b.Prompt;
  for (const char* f : {"Region_Excl.bgl", "Region_2.bgl", "Region_3.bgl", "Region_9.bgl", "Region_7.bgl",
                        "Region_5.bgl", "Region_9001.bgl", "Region_8.bgl", "LC_049_015.bgl", "WC_049_015.bgl"})
    EXPECT_TRUE(File_Exists(app_.File("Out/") + f)) << f;
}

}  // namespace
}  // namespace vx
