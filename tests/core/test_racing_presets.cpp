// Two programs saving one preset at the same moment: whatever a save reported as saved is
// there whole, and a save reported as failed never takes the file's place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ref_file.h"
#include "tests/core/racing_preset_text.h"
#include "tests/support/save_racers.h"

namespace vx {
namespace {

using test::Racer;
using test::Saves_Reported_Done;

Racer Start_Racer(const std::string& path, const std::string& tag, int count, const std::string& log)
{
  return test::Start_Racer({VX_PRESET_RACER, path, tag, std::to_string(count)}, log);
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
  test::While_Racing(a, b, [&] {
    if (!std::filesystem::exists(path)) return;
    T_Obj_Attr attr;
    std::string name;
    if (Ref_File_Parse(path, attr, name) != Ref_Fault::None || attr.Text != test::Racing_Preset_Text(name))
      ++torn;
    else
      seen.push_back(name);
  });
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
