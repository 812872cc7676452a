// What a killed save of a project left beside it is removed when the project is next opened,
// not only at its next save; nothing else is: not another file's, not a name of another
// form, not what is no plain file, not the file of a save still running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A second program whose save of `path` is killed after its temporary file has its name and
// before the rename: the process ends there, as a kill would end it, leaving the file.
void Save_Killed_Before_Rename(const std::string& path) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Set_Unnamed_Temp_Files(false);
    Atomic_File f;
    const bool written = f.Begin(path, nullptr) && f.Write("half a project", nullptr);
    ::_exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::string> Names_In(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Project_Open_Sweep, AKilledSavesLeftoverGoesAtTheNextOpenAndNothingElseDoes) {
  test::Temp_App_Dir app;
  const std::string folder = app.File("proj");
  fs::create_directories(folder);
  const std::string path = folder + "/P.LWM";
  test::Make_Sample_Project(path);
  {
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
  }
  const std::string stem = Save_Temp_Path(path);  // ".../P.LWM.~vxtmp"
  const std::string stem_name = fs::path(stem).filename().string();
  Save_Killed_Before_Rename(path);
  std::vector<std::string> leftovers;
  for (const std::string& n : Names_In(folder))
    if (n.rfind(stem_name, 0) == 0) leftovers.push_back(n);
  ASSERT_EQ(leftovers.size(), 1u) << "the killed save left no file to sweep";

  // What stays: names of another form or of another file, what is no plain file, a file
  // reached through a link or with another name, and the file of a save that still runs (it holds it locked).
  const std::string precious = app.File("precious.odt");
  std::ofstream(precious) << "thesis";
  const std::vector<std::string> bystanders = {
      stem_name + "1234",           stem_name + "DEADBEEF", stem_name + "0123456789",
      stem_name + "12345g78",       "Q.LWM.~vxtmp12345678", "P.LWM.~vxtmp" + std::string("1234567"),
      "P.LWM.bak",
  };
  for (const std::string& n : bystanders) std::ofstream(folder + "/" + n) << "keep";
  ASSERT_EQ(::mkdir((stem + "0000aaaa").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((stem + "0000bbbb").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(precious.c_str(), (stem + "0000cccc").c_str()), 0);
  ASSERT_EQ(::link(precious.c_str(), (stem + "0000dddd").c_str()), 0);
  const std::string running = stem + "0000eeee";
  const int held = ::open(running.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::vector<std::string> expected = Names_In(folder);
  std::erase(expected, leftovers[0]);

  Project_Read(path);
  EXPECT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(Names_In(folder), expected);
  EXPECT_EQ(test::Read_File(precious), "thesis");
  ::close(held);
}

}  // namespace
}  // namespace vx
