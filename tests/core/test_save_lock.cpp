// A save that cannot take its file's lock asks, naming the lock and why; the lock file is
// one that whoever may write the project may take; the wait for another program's lock runs
// in the save's job, where Annuler ends it with nothing written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/msg_numbers.h"
#include "core/project_file.h"
#include "core/records.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "platform/job_runner.h"
#include "platform/ui/progress.h"
#include "platform/ui/win_codes.h"
#include "tests/core/project_test_util.h"
#include "tests/support/blocking_wait_check.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// Every test of this program fails when a lock wait or a whole-file re-read runs on the
// thread that calls the save (the window's, in the program).
[[maybe_unused]] ::testing::Environment* const blocking_wait_environment =
    ::testing::AddGlobalTestEnvironment(new test::Blocking_Wait_Environment);

void Add_Named_Object(const std::string& text) {
  const int32_t o = Object_Add();
  St.Objects[o].Attr = New_Object_Attr();
  St.Objects[o].Attr.Text = text;
}

class Save_Lock_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Set_Main_Progress(&progress);
    path = app.File("projet partagé.LWM");
    test::Make_Sample_Project(path);
    {
      test::Scripted_Ui ui;
      ASSERT_TRUE(Project_Save(0, ""));
    }
    before = test::Read_File(path);
    Add_Named_Object("added after the first save");
  }
  void TearDown() override { Set_Main_Progress(nullptr); }
  bool Has_Addition() const { return test::Read_File(path).find("added after the first save") != std::string::npos; }

  test::Temp_App_Dir app;
  test::Recording_Progress progress;
  std::string path, before;
};

struct Lock_Place_Case {
  const char* name;
  std::function<void(const std::string& lock)> make;
};

// Whatever stands at the lock's name, the save does not go on silently without the lock:
// it asks, naming the lock file; No writes nothing, Yes saves.
TEST_F(Save_Lock_Test, ALockThatCannotBeTakenIsAskedAboutAndNoWritesNothing) {
  const Lock_Place_Case cases[] = {
      {"a folder", [](const std::string& lock) { ASSERT_EQ(::mkdir(lock.c_str(), 0755), 0); }},
      {"a named pipe", [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }},
      {"a dangling link", [](const std::string& lock) { ASSERT_EQ(::symlink("/nonexistent/verrou", lock.c_str()), 0); }},
  };
  const std::string lock = Save_Lock_Path(path);
  for (const Lock_Place_Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(lock);
    c.make(lock);
    for (const int answer : {IDNO, IDYES}) {
      test::Scripted_Ui ui;
      ui.Answer(answer);
      EXPECT_EQ(Project_Save(0, ""), answer == IDYES);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(276)") << ui.boxes[0].Prompt;
      EXPECT_NE(ui.boxes[0].Prompt.find(lock), std::string::npos) << ui.boxes[0].Prompt;
      if (answer == IDNO) EXPECT_EQ(test::Read_File(path), before);
      else EXPECT_TRUE(Has_Addition());
      // Nothing but the project and what stands at the lock's name is left.
      int entries = 0;
      for (const auto& e : std::filesystem::directory_iterator(app.Path()))
        entries += e.path().filename().string().find("projet") != std::string::npos;
      EXPECT_EQ(entries, 2);
    }
    // The next save starts from the file as it is now.
    Project_File_Stamp() = File_Stamp_Of(path);
    before = test::Read_File(path);
  }
  std::filesystem::remove_all(lock);
}

// A Save As makes the lock with the mode the new project gets, whatever the umask: whoever
// may write the project may take its lock.
TEST_F(Save_Lock_Test, TheLockFileTakesTheModeOfTheProject) {
  int k = 0;
  for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{007}}) {
    SCOPED_TRACE(mask);
    const std::string copy = app.File("copie " + std::to_string(++k) + ".LWM");
    const mode_t old = ::umask(mask);
    test::Scripted_Ui ui;
    const bool saved = Project_Save(1, copy);
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat project{}, lock{};
    ASSERT_EQ(::stat(copy.c_str(), &project), 0);
    ASSERT_EQ(::stat(Save_Lock_Path(copy).c_str(), &lock), 0);
    EXPECT_EQ(project.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(lock.st_mode & 0777, project.st_mode & 0777);
  }
}

// Holds the project's lock as another program's save would.
class Lock_Holder {
 public:
  explicit Lock_Holder(const std::string& project) {
    fd_ = ::open(Save_Lock_Path(project).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~Lock_Holder() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Stands for the window while a save waits: when the save's job says it waits for another
// program's save, `on_wait` runs (it clicks Annuler, or the other program ends its save).
class Wait_Watcher final : public Job_Waiter {
 public:
  // `on_stuck` lets the save end when it did not end by itself.
  Wait_Watcher(std::function<void(Job&)> on_wait, std::function<void()> on_stuck)
      : on_wait_(std::move(on_wait)), on_stuck_(std::move(on_stuck)) {
    previous_ = Set_Job_Waiter(this);
  }
  ~Wait_Watcher() override { Set_Job_Waiter(previous_); }
  void Wait(Job& job) override {
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!job.Done() && std::chrono::steady_clock::now() < ceiling) {
      if (job.Report().title == Save_Waiting_Text()) {
        ++waits_seen;
        on_wait_(job);
        break;
      }
      job.Wait_For(std::chrono::milliseconds(2));
    }
    if (!job.Wait_For(std::chrono::seconds(20))) {
      ADD_FAILURE() << "the save's job did not end";
      on_stuck_();
      ended_late = true;
    }
    job.Wait();
  }
  int waits_seen = 0;
  bool ended_late = false;

 private:
  std::function<void(Job&)> on_wait_;
  std::function<void()> on_stuck_;
  Job_Waiter* previous_ = nullptr;
};

// Another program holds the lock: the save's job says it waits, and Annuler (the job's stop)
// ends the wait with nothing written and no question. The wait runs off the calling thread
// (the environment above fails the test otherwise).
TEST_F(Save_Lock_Test, AnnulerEndsTheWaitForAnotherSaveWithNothingWritten) {
  Lock_Holder other(path);
  ASSERT_TRUE(other.Held());
  Wait_Watcher watcher([](Job& job) { job.Stop(); }, [&other] { other.Release(); });
  test::Scripted_Ui ui;
  EXPECT_FALSE(Project_Save(0, ""));
  EXPECT_EQ(watcher.waits_seen, 1);
  EXPECT_FALSE(watcher.ended_late);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(test::Read_File(path), before);
  // Only the project and its lock: the copy written meanwhile is gone.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(app.Path()))
    entries += e.path().filename().string().find("projet") != std::string::npos;
  EXPECT_EQ(entries, 2);
}

// The other program's save ends: the waiting save goes on and is done.
TEST_F(Save_Lock_Test, ASaveWaitingForAnotherGoesOnWhenItEnds) {
  Lock_Holder other(path);
  ASSERT_TRUE(other.Held());
  Wait_Watcher watcher([&other](Job&) { other.Release(); }, [&other] { other.Release(); });
  test::Scripted_Ui ui;
  EXPECT_TRUE(Project_Save(0, ""));
  EXPECT_EQ(watcher.waits_seen, 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(Has_Addition());
}

}  // namespace
}  // namespace vx
