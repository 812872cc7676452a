// Two copies of the program saving one project, each through the program's own save with its
// check of the file: every save reported done without a question is in the final file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/state.h"
#include "tests/core/project_test_util.h"
#include "tests/support/save_racers.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

using test::Racer;

struct Racer_Log {
  std::set<std::string> done;  // "tag seq" of the saves reported done without a question
  int asked = 0, failed = 0;
};

Racer_Log Read_Log(const Racer& r) {
  Racer_Log log;
  std::ifstream in(r.log);
  std::string tag, seq, result;
  while (in >> tag >> seq >> result) {
    if (result == "ok") log.done.insert(tag + " " + seq);
    else if (result == "asked") ++log.asked;
    else ++log.failed;
  }
  return log;
}

// The object texts of the project file as it is now, read as the program reads it.
std::set<std::string> Object_Texts(const std::string& path) {
  Project_Read(path);
  EXPECT_EQ(St.Project_Read_Failed, 0);
  std::set<std::string> texts;
  for (int32_t i = 1; i <= St.Object_Count; ++i) texts.insert(St.Objects[i].Attr.Text);
  return texts;
}

bool Exited(const Racer& r, int& status) { return ::waitpid(r.pid, &status, WNOHANG) == r.pid; }

class Racing_Project_Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    path = app.File("shared.LWM");
    test::Make_Sample_Project(path);
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
  }

  Racer Start(const std::string& tag, int count, const std::vector<std::string>& more) {
    std::vector<std::string> argv = {VX_PROJECT_RACER, app.Path(), path, tag, std::to_string(count)};
    argv.insert(argv.end(), more.begin(), more.end());
    return test::Start_Racer(argv, app.File(tag + ".log"));
  }

  // Every save reported done without a question is in the file; none failed otherwise.
  void Expect_Nothing_Lost(const std::vector<Racer>& racers, int per_racer) {
    std::set<std::string> done;
    for (const Racer& r : racers) {
      const Racer_Log log = Read_Log(r);
      EXPECT_EQ(log.failed, 0) << r.log;
      EXPECT_EQ(static_cast<int>(log.done.size()), per_racer) << r.log;
      done.insert(log.done.begin(), log.done.end());
    }
    const std::set<std::string> texts = Object_Texts(path);
    std::string lost;
    for (const std::string& id : done)
      if (!texts.count(id)) lost += " [" + id + "]";
    EXPECT_TRUE(lost.empty()) << "saves reported done but missing from the file:" << lost;
  }

  test::Temp_App_Dir app;
  std::string path;
};

// One program's save is held at the flush of its data; the other saves meanwhile. Whichever
// way the saves are ordered, the later one asks, and nothing reported done is lost.
TEST_F(Racing_Project_Saves, ASaveWhileAnotherFlushesAsksAndLosesNothing) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    const std::string gate = app.File(named ? "gate_named" : "gate_unnamed");
    ASSERT_TRUE(std::filesystem::create_directory(gate));
    std::vector<std::string> mode;
    if (named) mode.push_back("named");
    std::vector<std::string> slow = mode;
    slow.insert(slow.end(), {"pause", gate});
    Racer a = Start("A", 1, slow);
    ASSERT_GT(a.pid, 0);
    int status_a = 0, status_b = 0;
    bool a_ended = false, b_ended = false;
    while (!std::filesystem::exists(gate + "/flushing") && !(a_ended = Exited(a, status_a))) ::usleep(500);
    ASSERT_FALSE(a_ended) << "the first save ended before its flush";
    Racer b = Start("B", 1, mode);
    ASSERT_GT(b.pid, 0);
    // The second save ends, or waits for the first one's.
    while (!(b_ended = Exited(b, status_b)) && !test::Lock_Awaited_In(app.Path())) ::usleep(500);
    std::ofstream(gate + "/go").put('\n');
    if (!a_ended) {
      ASSERT_EQ(::waitpid(a.pid, &status_a, 0), a.pid);
    }
    if (!b_ended) {
      ASSERT_EQ(::waitpid(b.pid, &status_b, 0), b.pid);
    }
    ASSERT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << status_a;
    ASSERT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << status_b;
    Expect_Nothing_Lost({a, b}, 1);
  }
}

// Two programs saving one project again and again, each taking the other's saves in when
// asked: not one save reported done is missing from the final file.
TEST_F(Racing_Project_Saves, TwoProgramsSavingOverAndOverLoseNoReportedSave) {
  // VX_RACING_SAVES sets another number, for longer runs by hand.
  const char* asked = std::getenv("VX_RACING_SAVES");
  const int per_racer = asked ? std::atoi(asked) : 20;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    std::vector<std::string> mode;
    if (named) mode.push_back("named");
    Racer a = Start(named ? "C" : "A", per_racer, mode);
    Racer b = Start(named ? "D" : "B", per_racer, mode);
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    ASSERT_TRUE(test::Racer_Finished(a)) << test::Read_File(a.log);
    ASSERT_TRUE(test::Racer_Finished(b)) << test::Read_File(b.log);
    Expect_Nothing_Lost({a, b}, per_racer);
  }
}

// Two users of one group share a project folder (group-writable, its group kept by new
// files): the project was made by a Save As under umask 002, and each user saves it over and
// over. Whoever may write the project may take its lock, so no save reported done without a
// question is lost. The racers run as two other users through setpriv, which needs root (as
// the CI runs); without it the test fails and says so rather than pass unchecked.
TEST_F(Racing_Project_Saves, TwoUsersOfOneGroupRacingSavesLoseNoReportedSave) {
  ASSERT_EQ(::geteuid(), 0u) << "this test runs its racers as two other users: run it as root";
  constexpr gid_t group = 60464;
  constexpr uid_t first = 60465, second = 60466;
  // The racers read the program folder and the project's folder.
  ASSERT_EQ(::chmod(app.Path().c_str(), 0755), 0);
  const std::string shared = app.File("dossier partagé");
  ASSERT_TRUE(std::filesystem::create_directory(shared));
  ASSERT_EQ(::chown(shared.c_str(), 0, group), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  const mode_t old_mask = ::umask(002);
  path = shared + "/projet commun.LWM";
  {
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(1, path));
  }
  const int per_racer = 20;
  auto as_user = [&](uid_t uid, const std::string& tag) {
    return test::Start_Racer({"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(group),
                              "--clear-groups", VX_PROJECT_RACER, app.Path(), path, tag, std::to_string(per_racer)},
                             shared + "/" + tag + ".log");
  };
  Racer a = as_user(first, "U1");
  Racer b = as_user(second, "U2");
  ::umask(old_mask);
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  ASSERT_TRUE(test::Racer_Finished(a)) << test::Read_File(a.log);
  ASSERT_TRUE(test::Racer_Finished(b)) << test::Read_File(b.log);
  Expect_Nothing_Lost({a, b}, per_racer);
  // Both users saved: the file is now one of theirs.
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_uid == first || st.st_uid == second) << st.st_uid;
}

}  // namespace
}  // namespace vx
