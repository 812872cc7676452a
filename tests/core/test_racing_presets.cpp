// Two programs saving one preset at the same moment: whatever a save reported as saved is
// there whole, and a save reported as failed never takes the file's place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ref_file.h"
#include "tests/core/racing_preset_text.h"

namespace vx {
namespace {

struct Racer {
  pid_t pid = -1;
  std::string log;
};

Racer Start_Racer(const std::string& path, const std::string& tag, int count, const std::string& log)
{
  Racer r;
  r.log = log;
  r.pid = ::fork();
  if (r.pid == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(3);
    ::dup2(fd, 1);
    const std::string n = std::to_string(count);
    ::execl(VX_PRESET_RACER, VX_PRESET_RACER, path.c_str(), tag.c_str(), n.c_str(), static_cast<char*>(nullptr));
    ::_exit(4);
  }
  return r;
}

std::set<std::string> Saves_Reported_Done(const Racer& r, int& reported)
{
  std::ifstream in(r.log);
  std::set<std::string> done;
  std::string tag, seq, result;
  reported = 0;
  while (in >> tag >> seq >> result) {
    ++reported;
    if (result == "ok") done.insert(tag + " " + seq);
  }
  return done;
}

TEST(Racing_Presets, TwoWritersOfOnePresetLoseNothingReportedSaved)
{
  char tmpl[] = "/tmp/vx-presets-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  const std::string path = dir / "Route départementale.Ref";
  constexpr int per_writer = 1600;
  Racer a = Start_Racer(path, "A", per_writer, dir / "a.log");
  Racer b = Start_Racer(path, "B", per_writer, dir / "b.log");
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  // What the preset held, read as a third program would while both write.
  std::vector<std::string> seen;
  int torn = 0;
  bool a_running = true, b_running = true;
  while (a_running || b_running) {
    int status;
    if (a_running && ::waitpid(a.pid, &status, WNOHANG) == a.pid) a_running = false;
    if (b_running && ::waitpid(b.pid, &status, WNOHANG) == b.pid) b_running = false;
    if (!std::filesystem::exists(path)) continue;
    T_Obj_Attr attr;
    std::string name;
    if (Ref_File_Parse(path, attr, name) != Ref_Fault::None || attr.Text != test::Racing_Preset_Text(name))
      ++torn;
    else
      seen.push_back(name);
  }
  int reported_a = 0, reported_b = 0;
  std::set<std::string> done = Saves_Reported_Done(a, reported_a);
  done.merge(Saves_Reported_Done(b, reported_b));
  EXPECT_EQ(reported_a, per_writer);
  EXPECT_EQ(reported_b, per_writer);
  EXPECT_EQ(done.size(), 2u * per_writer) << "saves reported failed";
  EXPECT_EQ(torn, 0) << "presets read torn";
  int not_done = 0;
  for (const std::string& id : seen) not_done += done.count(id) == 0;
  EXPECT_EQ(not_done, 0) << "presets in place whose save reported a failure";
  T_Obj_Attr attr;
  std::string last;
  ASSERT_EQ(Ref_File_Parse(path, attr, last), Ref_Fault::None);
  EXPECT_TRUE(last == "A " + std::to_string(per_writer - 1) || last == "B " + std::to_string(per_writer - 1)) << last;
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().extension() != ".log";
  EXPECT_EQ(entries, 1) << "temporary files left behind";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vx
