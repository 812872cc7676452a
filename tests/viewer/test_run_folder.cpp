// The viewer's temporary folder (the run folder library it shares with Vexmoria): what a
// crashed or killed viewer left goes at the next start, the folder of a viewer still running stays.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/run_folder.h"
#include "tests/support/run_folder_race.h"
#include "tests/support/run_folder_steps.h"

namespace tekvue {
namespace {

namespace fs = std::filesystem;
using vx::Run_Folder;
using vx::Run_Folders_Sweep;

struct Temp_Parent {
  std::string path;
  Temp_Parent() {
    std::string tmpl = (fs::temp_directory_path() / "tekvue_test_XXXXXX").string();
    path = ::mkdtemp(tmpl.data()) ? tmpl : "";
  }
  ~Temp_Parent() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(Run_Folder, WhatAKilledViewerLeftGoesAndARunningOnesStays) {
  Temp_Parent parent;
  ASSERT_FALSE(parent.path.empty());
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    Run_Folder run(parent.path, "tekvue-");
    std::ofstream(run.Path() + "/$TBmp$1.Bmp") << "picture";
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  const std::string left = parent.path + "/tekvue-" + std::to_string(killed);
  ASSERT_TRUE(fs::exists(left + "/$TBmp$1.Bmp"));

  // Folders still under their private names: the killed viewer's goes, a live one's stays.
  fs::create_directories(parent.path + "/.tekvue-" + std::to_string(killed) + "-2");
  fs::create_directories(parent.path + "/.tekvue-" + std::to_string(::getppid()));

  Run_Folder running(parent.path, "tekvue-");
  EXPECT_EQ(running.Path(), parent.path + "/tekvue-" + std::to_string(::getpid()));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(parent.path + "/.tekvue-" + std::to_string(killed) + "-2"));
  EXPECT_TRUE(fs::exists(parent.path + "/.tekvue-" + std::to_string(::getppid())));
  // A second viewer (here of the same process) does not take the first one's folder.
  {
    Run_Folder second(parent.path, "tekvue-");
    EXPECT_EQ(second.Path(), running.Path() + "-2");
    EXPECT_TRUE(fs::exists(running.Path()));
  }
  EXPECT_EQ(Run_Folders_Sweep(parent.path, "tekvue-"), 0);
  EXPECT_TRUE(fs::exists(running.Path()));
}

// Viewers starting together: none may sweep away the folder of another that is still being
// made, nor be left without one of its own (and fall back to the program folder).
TEST(Run_Folder, ViewersStartingTogetherEachKeepTheirOwn) {
  Temp_Parent parent;
  ASSERT_FALSE(parent.path.empty());
  const vx::test::Run_Race_Result all =
      vx::test::Run_Folders_Race<Run_Folder>(parent.path, "tekvue-", 24, 40, Run_Folders_Sweep);
  EXPECT_EQ(all.Lost, 0);
  EXPECT_EQ(all.None, 0);
  EXPECT_EQ(all.Broken, 0);
  EXPECT_EQ(all.Runs, 24 * 40);
  EXPECT_TRUE(fs::is_empty(parent.path));  // not even a half-made folder left
}

// The same, step by step: a sweep between each two steps of the making, whatever their order,
// and a sweep that tries the lock of an ended viewer whose name a new one has just taken.
TEST(Run_Folder, ASweepBetweenAnyTwoStepsLeavesTheViewersFolder) {
  Temp_Parent parent;
  ASSERT_FALSE(parent.path.empty());
  int sweeps = 0;
  EXPECT_TRUE(vx::test::Folder_Kept_Through_Sweeps<Run_Folder>(parent.path + "/a", "tekvue-", Run_Folders_Sweep, sweeps));
  EXPECT_GE(sweeps, 3) << "the making's steps were not watched";
  EXPECT_TRUE(vx::test::New_Run_Under_An_Ended_Runs_Name_Kept<Run_Folder>(parent.path + "/b", "tekvue-",
                                                                           Run_Folders_Sweep));
}

}  // namespace
}  // namespace tekvue
