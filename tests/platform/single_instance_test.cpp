#include "platform/single_instance.h"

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

TEST(Default_Instance_Lock_Path, RuntimeFolderElseTmp)
{
  {
    Scoped_Env env("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(Default_Instance_Lock_Path("Vexmoria"), "/run/user/1000/Vexmoria.lock");
  }
  Scoped_Env env("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(Default_Instance_Lock_Path("Vexmoria"), "/tmp/Vexmoria-" + std::to_string(::getuid()) + ".lock");
}

} // namespace
} // namespace vx
