// The folders a project names may be its own folder, as the pickers offer it: that folder is
// written relative like what lies inside it, so that a copy of the whole folder writes into
// itself, never into the original.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/project_file.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

std::string No_Final_Slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

TEST(Project_Own_Folder, TheFolderItselfIsWrittenRelativeAndACopyKeepsToItsOwn) {
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  // The picker gives the folder with or without its final "/".
  for (const bool slash : {false, true}) {
    SCOPED_TRACE(slash ? "with a final slash" : "without a final slash");
    const std::string original = app.File(std::string("disque 1/Région été ") + (slash ? "b" : "a"));
    const std::string copy = app.File(std::string("disque 2/Région été ") + (slash ? "b" : "a"));
    fs::create_directories(original);
    const std::string project = original + "/Carte.LWM";
    test::Make_Sample_Project(project);
    Project_Paths_Resolve(project);  // as a new project does
    Project_File_Stamp() = File_Stamp{};
    St.Class_Bgl_Dir = St.Raw_Dir = original + (slash ? "/" : "");
    St.Bgl_Name = original + "/Sortie.bgl";
    St.Bgl_Name_Excl = original + "/Exclusion.bgl";
    ASSERT_TRUE(Project_Save(0, ""));
    const std::string written = test::Read_File(project);
    EXPECT_NE(written.find("\r\n0018 \".\"\r\n0019 \".\"\r\n"), std::string::npos) << written.substr(0, 400);
    EXPECT_NE(written.find("\r\n0030 \"Sortie.bgl\"\r\n0031 \"Exclusion.bgl\"\r\n"), std::string::npos);

    // Copied whole elsewhere, the copy's paths are its own folder's.
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy(original, copy, fs::copy_options::recursive);
    const std::string copied = copy + "/Carte.LWM";
    Project_Arrays_Reset();
    Project_Read(copied);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    St.Project_File = copied;
    St.Project_Is_Open = 1;
    Project_File_Stamp() = File_Stamp_Of(copied);
    for (const std::string* folder : {&St.Class_Bgl_Dir, &St.Raw_Dir}) EXPECT_EQ(No_Final_Slash(*folder), copy);
    EXPECT_EQ(St.Bgl_Name, copy + "/Sortie.bgl");
    EXPECT_EQ(St.Bgl_Name_Excl, copy + "/Exclusion.bgl");
    // The copy saved again still names its own folder, and the original is untouched.
    ASSERT_TRUE(Project_Save(0, ""));
    EXPECT_NE(test::Read_File(copied).find("\r\n0018 \".\"\r\n0019 \".\"\r\n"), std::string::npos);
    EXPECT_EQ(test::Read_File(project), written);
  }
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace vx
