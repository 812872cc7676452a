// Two programs on one project file: a save over a file that another program changed since
// this one read or wrote it asks first; Yes replaces it, No keeps both the file and the work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "core/msg_numbers.h"
#include "core/project_file.h"
#include "core/state.h"
#include "platform/job_runner.h"
#include "platform/ui/ui.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

class Project_Changed_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    path = app.File("shared.LWM");
    test::Make_Sample_Project(path);
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    St.Project_Is_Open = 1;
  }

  // Another program's save: its own text, through a new file renamed over ours.
  void Other_Program_Saves(const std::string& text) {
    const std::string tmp = path + ".other";
    std::ofstream(tmp, std::ios::binary) << text;
    ASSERT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
  }

  // The file's modification time moved on by `seconds`.
  void Touch(int seconds) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // Our project with one change that the file does not have.
  void Edit_Here() { St.Objects[2].Attr.Text = "edited here"; }

  test::Temp_App_Dir app;
  std::string path;
};

// The question: message 275, a question with Yes and No, naming the file.
void Expect_Question(const test::Shown_Box& box, const std::string& path) {
  EXPECT_EQ(box.Prompt.substr(0, 5), "(275)");
  EXPECT_EQ(box.Flags, MB_ICONQUESTION + MB_YESNO);
  EXPECT_NE(box.Prompt.find(path), std::string::npos) << box.Prompt;
}

TEST_F(Project_Changed_Test, AnUnchangedFileIsSavedWithoutAQuestionAgainAndAgain) {
  for (int k = 0; k < 3; ++k) {
    Edit_Here();
    test::Scripted_Ui ui;
    EXPECT_TRUE(Project_Save(0, ""));
    EXPECT_TRUE(ui.boxes.empty());
  }
  EXPECT_NE(test::Read_File(path).find("edited here"), std::string::npos);
}

// Every way another program's save can show: a new file of the same size and time, the same
// file rewritten with another size, or with the same size at another time.
TEST_F(Project_Changed_Test, AChangeByAnotherProgramAsksAndNoKeepsTheirFileAndOurWork) {
  const std::string ours = test::Read_File(path);
  std::string same_size = ours;
  same_size.replace(same_size.find("ABC_1"), 5, "XYZ_9");
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"replaced by a file of the same size and time",
       [&] {
         struct stat st;
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         Other_Program_Saves(same_size);
         timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"rewritten in place, longer", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "\r\n"; }},
      {"rewritten in place, same size",
       [&] {
         std::ofstream(path, std::ios::binary | std::ios::in) << same_size;
         Touch(5);
       }},
      {"created after ours was deleted", [&] {
         ASSERT_EQ(std::remove(path.c_str()), 0);
         std::ofstream(path, std::ios::binary) << same_size;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      test::Scripted_Ui ui;
      ASSERT_TRUE(Project_Save(0, ""));  // what we saved last
    }
    c.change();
    const std::string theirs = test::Read_File(path);
    Edit_Here();
    const std::string work = test::Project_Dump();
    test::Scripted_Ui ui;
    ui.Answer(IDNO);
    EXPECT_FALSE(Project_Save(0, ""));
    ASSERT_EQ(ui.boxes.size(), 1u);
    Expect_Question(ui.boxes[0], path);
    EXPECT_EQ(St.Msg_Answer, IDNO);
    EXPECT_EQ(test::Read_File(path), theirs) << "No must leave the other program's file";
    EXPECT_EQ(test::Project_Dump(), work) << "No must keep the work in memory";
    // Asked again at the next save, until it is answered Yes.
    ui.Answer(IDYES);
    EXPECT_TRUE(Project_Save(0, ""));
    ASSERT_EQ(ui.boxes.size(), 2u);
    Expect_Question(ui.boxes[1], path);
    EXPECT_NE(test::Read_File(path).find("edited here"), std::string::npos) << "Yes replaces the file";
    St.Objects[2].Attr.Text.clear();
  }
}

// A new project's file does not exist until its first save: a file another program made
// under that name meanwhile is not replaced without asking.
TEST_F(Project_Changed_Test, ANewProjectsFileMadeMeanwhileIsNotReplacedWithoutAsking) {
  const std::string theirs = test::Read_File(path);
  const std::string fresh = app.File("fresh.LWM");
  test::Make_Sample_Project(fresh);
  Project_File_Stamp() = File_Stamp{};
  std::ofstream(fresh, std::ios::binary) << theirs;
  test::Scripted_Ui ui;
  ui.Answer(IDNO);
  EXPECT_FALSE(Project_Save(0, ""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  Expect_Question(ui.boxes[0], fresh);
  EXPECT_EQ(test::Read_File(fresh), theirs);
}

// Another program saves while this one is writing (while the window waits for the save's
// writing job): the file is not replaced without asking either.
TEST_F(Project_Changed_Test, AChangeDuringTheSaveIsCaughtBeforeTheFileIsReplaced) {
  class Saving_Meanwhile final : public Job_Waiter {
   public:
    explicit Saving_Meanwhile(std::function<void()> other) : other_(std::move(other)), previous_(Set_Job_Waiter(this)) {}
    ~Saving_Meanwhile() override { Set_Job_Waiter(previous_); }
    void Wait(Job& job) override {
      if (++waits == 1) other_();
      job.Wait();
    }
    int waits = 0;

   private:
    std::function<void()> other_;
    Job_Waiter* previous_;
  };
  const std::string theirs = test::Read_File(path) + "\r\n";
  Edit_Here();
  test::Scripted_Ui ui;
  ui.Answer(IDNO);
  Saving_Meanwhile waiter([&] { Other_Program_Saves(theirs); });
  EXPECT_FALSE(Project_Save(0, ""));
  // A second job (the commit's) is waited for too when the other save lands after the writing
  // job's first look at the file; which comes first is the race this test makes on purpose.
  EXPECT_GE(waiter.waits, 1) << "the save's writing was not waited for as a job";
  ASSERT_EQ(ui.boxes.size(), 1u);
  Expect_Question(ui.boxes[0], path);
  EXPECT_EQ(test::Read_File(path), theirs);
}

// Two programs, two processes: each opens the project, the first adds an object and saves;
// the second's save must not drop that object without a word.
TEST_F(Project_Changed_Test, TwoProcessesOnOneProjectTheSecondSaveAsks) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Set_Ui(nullptr);
    Project_Read(path);
    St.Project_Is_Open = 1;
    const int32_t o = Object_Add();
    St.Objects[o].Attr = New_Object_Attr();
    St.Objects[o].Attr.Text = "saved by the other program";
    ::_exit(Project_Save(0, "") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(test::Read_File(path).find("saved by the other program"), std::string::npos);
  Edit_Here();
  test::Scripted_Ui ui;
  ui.Answer(IDNO);
  EXPECT_FALSE(Project_Save(0, ""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(test::Read_File(path).find("saved by the other program"), std::string::npos);
}

// On a file system that keeps whole seconds, another program's rewrite in place of the same
// size within the same second leaves the file's time, size and identity as they were: what
// it holds tells the change.
TEST_F(Project_Changed_Test, ARewriteOfTheSameSizeAndTimeByAnotherProcessAsks) {
  for (const bool after_our_save : {false, true}) {
    SCOPED_TRACE(after_our_save ? "after our save" : "after our read");
    if (after_our_save) {
      test::Scripted_Ui ui;
      ASSERT_TRUE(Project_Save(0, ""));
    } else {
      Project_Read(path);
      ASSERT_EQ(St.Project_Read_Failed, 0);
    }
    std::string theirs = test::Read_File(path);
    const std::size_t at = theirs.find("ABC_1");
    ASSERT_NE(at, std::string::npos);
    theirs.replace(at, 5, "XYZ_9");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) ::_exit(2);
      const int fd = ::open(path.c_str(), O_WRONLY);
      const bool written = fd >= 0 && ::pwrite(fd, theirs.data(), theirs.size(), 0) == static_cast<ssize_t>(theirs.size());
      timespec times[2] = {st.st_atim, st.st_mtim};
      ::_exit(written && ::futimens(fd, times) == 0 && ::close(fd) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Edit_Here();
    test::Scripted_Ui ui;
    ui.Answer(IDNO);
    EXPECT_FALSE(Project_Save(0, ""));
    ASSERT_EQ(ui.boxes.size(), 1u);
    Expect_Question(ui.boxes[0], path);
    EXPECT_EQ(test::Read_File(path), theirs);
    ui.Answer(IDYES);
    EXPECT_TRUE(Project_Save(0, ""));
    St.Objects[2].Attr.Text.clear();
  }
}

}  // namespace
}  // namespace vx
