#include "platform/run_folder.h"

#include "test_support.h"
#include "tests/support/run_folder_race.h"
#include "tests/support/run_folder_steps.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::Temp_Dir;
using test::Write_Text;

// A process that made its run folder (with a file in it) and was then killed outright.
pid_t Killed_Run(const std::string& parent, const std::string& prefix)
{
  pid_t pid = ::fork();
  if (pid == 0) {
    Run_Folder run(parent, prefix);
    if (run.Path().empty()) ::_exit(3);
    Write_Text(run.Path() + "/$$$_0_0.bmp", "tile");
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  return pid;
}

TEST(Run_Folder, IsNamedAfterTheRunAndGoesWithEverythingInIt)
{
  Temp_Dir dir;
  const std::string parent = dir / "Temp";
  std::string path;
  {
    Run_Folder run(parent, "run-");
    EXPECT_EQ(run.Name(), "run-" + std::to_string(::getpid()));
    EXPECT_EQ(run.Path(), parent + "/" + run.Name());
    path = run.Path();
    Write_Text(path + "/tiles/$$$_0_0.bmp", "tile");
    // A link inside is removed, never followed.
    Write_Text(dir / "kept.txt", "user's");
    ASSERT_EQ(::symlink((dir / "kept.txt").c_str(), (path + "/link").c_str()), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second run of the same process gets a name of its own; the first is not swept.
    Run_Folder second(parent, "run-");
    EXPECT_EQ(second.Name(), "run-" + std::to_string(::getpid()) + "-2");
    EXPECT_TRUE(fs::exists(path + "/tiles/$$$_0_0.bmp"));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(test::Read_Text(dir / "kept.txt"), "user's");
  EXPECT_TRUE(fs::is_empty(parent));
}

TEST(Run_Folder, TheNextStartRemovesWhatEndedRunsLeftAndNothingElse)
{
  Temp_Dir dir;
  const std::string parent = dir / "Temp";
  const pid_t killed = Killed_Run(parent, "run-");
  const std::string killed_folder = parent + "/run-" + std::to_string(killed);
  ASSERT_TRUE(fs::exists(killed_folder + "/$$$_0_0.bmp"));

  // A run still going, in another process.
  int ready[2], stop[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t running = ::fork();
  if (running == 0) {
    int rc = 0;
    {
      Run_Folder run(parent, "run-");
      char c = run.Path().empty() ? 'n' : 'y';
      if (::write(ready[1], &c, 1) != 1 || ::read(stop[0], &c, 1) < 0) rc = 3;
    }
    ::_exit(rc);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const std::string running_folder = parent + "/run-" + std::to_string(running);

  // A folder of a dead process without its lock file yet, one of a live process (being
  // made), and names that are not ours to judge.
  fs::create_directories(parent + "/run-" + std::to_string(killed) + "-2");
  fs::create_directories(parent + "/run-" + std::to_string(::getppid()));
  fs::create_directories(parent + "/run-abc");
  // Folders still under their private names: one of a dead process, one of a live one.
  Write_Text(parent + "/.run-" + std::to_string(killed) + "/.run.lock", "");
  Write_Text(parent + "/.run-" + std::to_string(::getppid()) + "-2/.run.lock", "");
  fs::create_directories(parent + "/other-" + std::to_string(killed));
  Write_Text(parent + "/notes.txt", "user's");
  fs::create_directories(dir / "elsewhere");
  Write_Text(dir / "elsewhere/precious", "keep");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (parent + "/run-" + std::to_string(killed) + "-3").c_str()), 0);

  {
    Run_Folder next(parent, "run-");
    EXPECT_FALSE(next.Path().empty());
    EXPECT_FALSE(fs::exists(killed_folder));
    EXPECT_FALSE(fs::exists(parent + "/run-" + std::to_string(killed) + "-2"));
    EXPECT_TRUE(fs::exists(running_folder));
    EXPECT_TRUE(fs::exists(parent + "/run-" + std::to_string(::getppid())));
    EXPECT_TRUE(fs::exists(parent + "/run-abc"));
    EXPECT_FALSE(fs::exists(parent + "/.run-" + std::to_string(killed)));
    EXPECT_TRUE(fs::exists(parent + "/.run-" + std::to_string(::getppid()) + "-2"));
    EXPECT_TRUE(fs::exists(parent + "/other-" + std::to_string(killed)));
    EXPECT_TRUE(fs::exists(parent + "/notes.txt"));
    EXPECT_TRUE(fs::is_symlink(parent + "/run-" + std::to_string(killed) + "-3"));
    EXPECT_EQ(test::Read_Text(dir / "elsewhere/precious"), "keep");
  }
  ASSERT_EQ(::write(stop[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(running, &status, 0), running);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(running_folder));
  for (int fd : {ready[0], ready[1], stop[0], stop[1]}) ::close(fd);
}

// Runs starting together: none may sweep away the folder of another that is still being
// made, nor be left without one of its own.
TEST(Run_Folder, RunsStartingTogetherEachKeepTheirOwn)
{
  Temp_Dir dir;
  const std::string parent = dir / "Temp";
  const test::Run_Race_Result all = test::Run_Folders_Race<Run_Folder>(parent, "run-", 24, 40, Run_Folders_Sweep);
  EXPECT_EQ(all.Lost, 0);
  EXPECT_EQ(all.None, 0);
  EXPECT_EQ(all.Broken, 0);
  EXPECT_EQ(all.Runs, 24 * 40);
  EXPECT_TRUE(fs::is_empty(parent));  // not even a half-made folder left
}

// The same, step by step: a sweep between each two steps of the making, whatever their order,
// and a sweep that tries the lock of an ended run whose name a new run has just taken.
TEST(Run_Folder, ASweepBetweenAnyTwoStepsLeavesTheRunsFolder)
{
  Temp_Dir dir;
  int sweeps = 0;
  EXPECT_TRUE(test::Folder_Kept_Through_Sweeps<Run_Folder>(dir / "a", "run-", Run_Folders_Sweep, sweeps));
  EXPECT_GE(sweeps, 3) << "the making's steps were not watched";
  EXPECT_TRUE(test::New_Run_Under_An_Ended_Runs_Name_Kept<Run_Folder>(dir / "b", "run-", Run_Folders_Sweep));
}

} // namespace
} // namespace vx
