#include "platform/single_instance.h"
#include "platform/files.h"

#include "test_support.h"

#include <sys/wait.h>

#include <filesystem>
#include <tuple>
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

// What another user finds, tried in a child: as the user "nobody" when the tests run as root
// (whom rights do not stop), else as this user with `mode` on the lock file's folder and file.
// The child's answer: the lock's state, then whether the file was there.
std::pair<Single_Instance::State, bool> State_For_Another_User(const std::string& lock_path)
{
  int fds[2];
  if (::pipe(fds) != 0) return {Single_Instance::State::Acquired, false};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    Single_Instance other(lock_path);
    const int answer[2] = {static_cast<int>(other.Lock_State()), other.File_Existed() ? 1 : 0};
    if (::write(fds[1], answer, sizeof answer) != sizeof answer) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  int answer[2] = {-1, -1};
  const bool read = pid > 0 && ::read(fds[0], answer, sizeof answer) == sizeof answer;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  if (!read) return {Single_Instance::State::Acquired, false};
  return {static_cast<Single_Instance::State>(answer[0]), answer[1] != 0};
}

// Nothing running, yet no lock: a folder this user cannot write (the lock file cannot be
// made), or a lock file another user left that this one cannot open. Neither is taken for a
// running copy. A lock file another user left that can be read still serves as the lock.
TEST(Single_Instance, AFolderOrALockFileOfAnotherUserIsNotARunningCopy)
{
  const bool root = ::geteuid() == 0;
  Temp_Dir dir;
  namespace fs = std::filesystem;
  // The folder: readable and searchable by all, writable by its owner only.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const std::string lock = dir / ".vexmoria.lock";
  if (!root) fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::remove);
  auto [state, existed] = State_For_Another_User(lock);
  EXPECT_EQ(state, Single_Instance::State::Unusable) << "a folder that cannot be written";
  EXPECT_FALSE(existed);
  if (!root) fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);

  // Left by its owner, readable by the owner only.
  { Single_Instance owner(lock); ASSERT_TRUE(owner.Acquired()); }
  fs::permissions(lock, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
  std::tie(state, existed) = State_For_Another_User(lock);
  EXPECT_EQ(state, Single_Instance::State::Unusable) << "a lock file that cannot be opened";
  EXPECT_TRUE(existed);

  if (root) {
    // Readable by all, as the program makes it: another user's copy still sees the lock.
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                              fs::perms::group_read);
    std::tie(state, existed) = State_For_Another_User(lock);
    EXPECT_EQ(state, Single_Instance::State::Acquired);
    Single_Instance owner(lock);
    ASSERT_TRUE(owner.Acquired());
    std::tie(state, existed) = State_For_Another_User(lock);
    EXPECT_EQ(state, Single_Instance::State::Held) << "a running copy of another user";
  }
}

} // namespace
} // namespace vx
