#include "platform/single_instance.h"
#include "platform/files.h"

#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace vx {
namespace {

using test::Scoped_Env;
using test::Temp_Dir;

// Exit code of a child process that tries the lock: 1 acquired, 0 not.
int Acquired_In_Child(const std::string& lock_path)
{
  pid_t pid = ::fork();
  if (pid == 0) {
    bool acquired;
    {
      Single_Instance other(lock_path);
      acquired = other.Acquired();
    }
    ::_exit(acquired ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(Single_Instance, OneHolderAtATime)
{
  Temp_Dir dir;
  const std::string lock = dir / "Vexmoria.lock";
  {
    Single_Instance first(lock);
    ASSERT_TRUE(first.Acquired());
    EXPECT_TRUE(std::filesystem::exists(lock));
    EXPECT_EQ(Acquired_In_Child(lock), 0);
    Single_Instance second(lock);  // a second open of the file in this process too
    EXPECT_FALSE(second.Acquired());
  }
  EXPECT_EQ(Acquired_In_Child(lock), 1);  // released with its holder
  Single_Instance again(lock);
  EXPECT_TRUE(again.Acquired());
}

TEST(Single_Instance, UnusableLockPathIsNotAcquired)
{
  Temp_Dir dir;
  Single_Instance lock(dir / "missing/folder/x.lock");
  EXPECT_FALSE(lock.Acquired());
}

// Exit code of a child that tries the default lock of a copy started from `app_dir` in a
// desktop session of its own: 1 acquired, 0 not.
int Acquired_From_Folder(const std::string& app_dir, const std::string& runtime_dir)
{
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    Set_App_Dir(app_dir);
    Single_Instance other(Default_Instance_Lock_Path("vexmoria"));
    ::_exit(other.Acquired() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Two copies started from one folder share its settings, whatever session started them;
// copies in other folders are other programs.
TEST(Default_Instance_Lock_Path, OneCopyPerProgramFolder)
{
  Temp_Dir app, other_app, session_a, session_b;
  const std::string before = App_Dir();
  {
    Scoped_Env env("XDG_RUNTIME_DIR", session_a.Path().c_str());
    Set_App_Dir(app.Path());
    Single_Instance first(Default_Instance_Lock_Path("vexmoria"));
    ASSERT_TRUE(first.Acquired());
    EXPECT_EQ(Acquired_From_Folder(app.Path(), session_b.Path()), 0);
    EXPECT_EQ(Acquired_From_Folder(app.Path(), session_a.Path()), 0);
    EXPECT_EQ(Acquired_From_Folder(other_app.Path(), session_a.Path()), 1);
  }
  EXPECT_EQ(Acquired_From_Folder(app.Path(), session_b.Path()), 1);
  Set_App_Dir(before);
}

} // namespace
} // namespace vx
