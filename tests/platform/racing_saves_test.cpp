// Two programs saving one file at the same moment: whatever a save reported as saved is
// there whole, and nothing a save reported as failed ever takes the file's place.
#include "platform/files.h"
#include "platform/profile.h"

#include "test_support.h"
#include "tests/support/save_racers.h"

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace vx {
namespace {

using test::Read_Text;
using test::Temp_Dir;

using test::Racer;
using test::Saves_Reported_Done;

Racer Start_Racer(const std::string& mode, const std::string& path, const std::string& tag, int count,
                  const std::string& log)
{
  return test::Start_Racer({VX_SAVE_RACER, mode, path, tag, std::to_string(count)}, log);
}

bool Finished(const Racer& r) { return test::Racer_Finished(r); }

// The writer and number of a whole save text, empty when it is not whole.
std::string Whole_Text_Id(const std::string& text)
{
  std::istringstream in(text);
  std::string word, tag, seq;
  std::size_t length = 0;
  if (!(in >> word >> tag >> seq >> length) || word != "begin") return {};
  const std::string id = tag + " " + seq;
  const std::string head = "begin " + id + " " + std::to_string(length) + "\n";
  if (text.size() != head.size() + length + 1 + ("end " + id + "\n").size()) return {};
  if (!text.ends_with("\nend " + id + "\n")) return {};
  return id;
}

TEST(Racing_Saves, TwoWritersOfOneFileLoseNothingReportedSaved)
{
  Temp_Dir dir;
  const std::string path = dir / "Projet.LWM";
  constexpr int per_writer = 1600;
  Racer a = Start_Racer("file", path, "A", per_writer, dir / "a.log");
  Racer b = Start_Racer("file", path, "B", per_writer, dir / "b.log");
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  // What the file held, read as a third program would while both write.
  std::vector<std::string> seen;
  int torn = 0;
  test::While_Racing(a, b, [&] {
    const std::string text = Read_Text(path);
    if (text.empty()) return;
    const std::string id = Whole_Text_Id(text);
    if (id.empty()) ++torn;
    else seen.push_back(id);
  });
  int reported_a = 0, reported_b = 0;
  std::set<std::string> done = Saves_Reported_Done(a, reported_a);
  done.merge(Saves_Reported_Done(b, reported_b));
  EXPECT_EQ(reported_a, per_writer);
  EXPECT_EQ(reported_b, per_writer);
  EXPECT_EQ(done.size(), 2u * per_writer) << "saves reported failed";
  EXPECT_EQ(torn, 0) << "texts read torn";
  int not_done = 0;
  for (const std::string& id : seen) not_done += done.count(id) == 0;
  EXPECT_EQ(not_done, 0) << "texts in place whose save reported a failure";
  // In the end the file is the last save of one of the writers, whole.
  const std::string last = Whole_Text_Id(Read_Text(path));
  EXPECT_TRUE(last == "A " + std::to_string(per_writer - 1) || last == "B " + std::to_string(per_writer - 1))
      << "'" << last << "'";
  // No temporary file stays behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.path().extension() != ".log";
  EXPECT_EQ(entries, 1);
}

TEST(Racing_Saves, TwoWritersOfOneSettingsFileLoseNoKey)
{
  Temp_Dir dir;
  const std::string ini = dir / "Vexmoria.Ini";
  constexpr int per_writer = 300;
  Racer a = Start_Racer("setting", ini, "A", per_writer, dir / "a.log");
  Racer b = Start_Racer("setting", ini, "B", per_writer, dir / "b.log");
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  ASSERT_TRUE(Finished(a));
  ASSERT_TRUE(Finished(b));
  int reported_a = 0, reported_b = 0;
  std::set<std::string> done = Saves_Reported_Done(a, reported_a);
  done.merge(Saves_Reported_Done(b, reported_b));
  EXPECT_EQ(reported_a + reported_b, 2 * per_writer);
  EXPECT_EQ(done.size(), 2u * per_writer) << "settings reported failed";
  const Profile_File file(ini);
  int lost = 0;
  for (const std::string& id : done) {
    const std::string tag = id.substr(0, 1), seq = id.substr(2);
    lost += file.Get("Racing", tag + seq, "", 0) != "v" + seq;
  }
  EXPECT_EQ(lost, 0) << "keys reported set but missing";
}

} // namespace
} // namespace vx
