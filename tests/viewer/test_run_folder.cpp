// The viewer's temporary folder: what a crashed or killed viewer left goes at the next start,
// the folder of a viewer still running stays.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "run_folder.h"

namespace tekvue {
namespace {

namespace fs = std::filesystem;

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

  Run_Folder running(parent.path, "tekvue-");
  EXPECT_EQ(running.Path(), parent.path + "/tekvue-" + std::to_string(::getpid()));
  EXPECT_FALSE(fs::exists(left));
  // A second viewer (here of the same process) does not take the first one's folder.
  {
    Run_Folder second(parent.path, "tekvue-");
    EXPECT_EQ(second.Path(), running.Path() + "-2");
    EXPECT_TRUE(fs::exists(running.Path()));
  }
  EXPECT_EQ(Run_Folders_Sweep(parent.path, "tekvue-"), 0);
  EXPECT_TRUE(fs::exists(running.Path()));
}

}  // namespace
}  // namespace tekvue
