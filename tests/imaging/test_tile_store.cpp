// The tiles kept between opens (Temp/Tiles): taken again only for the very same map and tile
// size, cut again on any change, within the budget, and never half made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "core/msg_numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/map_import.h"
#include "imaging/tile_store.h"
#include "platform/files.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// A time well before any cut of the tests: maps are old files.
constexpr int64_t Old = 1700000000;

void Set_Mtime(const std::string& path, int64_t sec, int64_t nsec) {
  const timespec t[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

struct stat Stat_Of(const std::string& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st;
}

Bytes Map_Of(int32_t width, int32_t height, uint8_t seed) {
  Bmp_Spec s;
  s.Width = width;
  s.Height = height;
  s.Bits = 24;
  s.Pixels = Pattern_Rows(width, height, 24);
  for (uint8_t& b : s.Pixels) b = static_cast<uint8_t>(b ^ seed);
  return Make_Bmp(s);
}

// The pixels of tile (c, r) of a bottom-up 24-bit map as its file holds them (rows bottom-up,
// zero beyond the map), built from the map apart from the cutter.
Bytes Tile_Pixels(const Bytes& map, int32_t ts, int32_t c, int32_t r) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Headers_Read(map, fh, ih);
  const int64_t w = ih.biWidth, h = ih.biHeight, stride = static_cast<int64_t>(Bmp_Stride(w, 24));
  const int64_t row_len = static_cast<int64_t>(Bmp_Stride(ts, 24));
  Bytes t(static_cast<std::size_t>(row_len * ts), 0);
  for (int64_t i = 0; i < ts; ++i) {
    const int64_t y = int64_t{r} * ts + (ts - 1 - i);
    if (y >= h) continue;
    for (int64_t x = 0; x < ts && c * ts + x < w; ++x)
      for (int b = 0; b < 3; ++b)
        t[static_cast<std::size_t>(i * row_len + x * 3 + b)] =
            map[static_cast<std::size_t>(fh.bfOffBits + (h - 1 - y) * stride + (c * ts + x) * 3 + b)];
  }
  return t;
}

class Kept_Tiles : public ::testing::Test {
 public:
  void SetUp() override { St.Tile_Size = 16; }
  void TearDown() override { Tiles_Cut_Delete(); }
  std::string Map_Path(const std::string& name = "map.bmp") const { return app.File(name); }
  void Write_Map(const Bytes& map, const std::string& name = "map.bmp", int64_t sec = Old) {
    Put_File(Map_Path(name), map);
    Set_Mtime(Map_Path(name), sec, 0);
  }
  // One open's import; `cut` tells whether it cut (its progress showed).
  int16_t Open(bool& cut, const std::string& name = "map.bmp") {
    Recording_Progress owner;
    int16_t err = -1;
    Map_Bmp_Import(owner, Map_Path(name), err);
    cut = !owner.log.empty();
    return err;
  }
  // The open's tiles hold the map's pixels.
  void Expect_Tiles_Of(const Bytes& map) {
    T_Bmp_File_Header fh;
    T_Bmp_Info_Header ih;
    ASSERT_TRUE(Bmp_Headers_Read(map, fh, ih));
    const int32_t ts = St.Tile_Size;
    for (int32_t c = 0; c * ts < ih.biWidth; ++c)
      for (int32_t r = 0; r * ts < ih.biHeight; ++r) {
        const Bytes file = Get_File(Map_Tile_File(Tile_Suffix_Of(c, r)));
        ASSERT_GT(file.size(), 54u);
        EXPECT_TRUE(Bytes(file.begin() + 54, file.end()) == Tile_Pixels(map, ts, c, r)) << c << "_" << r;
      }
  }
  // The kept sets' folders.
  std::set<std::string> Sets() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Kept_Tiles_Dir(), ec)) names.insert(e.path().filename().string());
    return names;
  }
  std::string Only_Set() const {
    const std::set<std::string> s = Sets();
    return s.size() == 1 ? Kept_Tiles_Dir() + "/" + *s.begin() : std::string();
  }
  // The kept set of map `name` (its folder), empty when there is none or several.
  std::string Only_Set_Of(const std::string& name) const {
    const std::string key = "_" + std::to_string(Stat_Of(Map_Path(name)).st_ino) + "_";
    std::vector<std::string> found;
    for (const std::string& s : Sets())
      if (s.find(key) != std::string::npos) found.push_back(Kept_Tiles_Dir() + "/" + s);
    return found.size() == 1 ? found[0] : std::string();
  }
  // The set of map `name` was last used at `sec` (as if opened then).
  void Used_At(const std::string& name, int64_t sec) {
    const std::string key = "_" + std::to_string(Stat_Of(Map_Path(name)).st_ino) + "_";
    for (const std::string& s : Sets())
      if (s.find(key) != std::string::npos) Set_Mtime(Kept_Tiles_Dir() + "/" + s + "/manifest", sec, 0);
  }
  Temp_App_Dir app;
  Scripted_Ui ui;
};

TEST_F(Kept_Tiles, A_Reopen_Cuts_Nothing_And_Takes_The_Kept_Files) {
  const Bytes map = Map_Of(40, 37, 0);
  Write_Map(map);
  bool cut = false;
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut);
  const std::string set = Only_Set();
  ASSERT_FALSE(set.empty());
  EXPECT_TRUE(File_Exists(set + "/manifest"));
  Tiles_Cut_Delete();  // the close
  EXPECT_FALSE(File_Exists(Map_Tile_File(Tile_Suffix_Of(0, 0))));

  ASSERT_EQ(Open(cut), 0);
  EXPECT_FALSE(cut) << "the re-open cut the map again";
  // Every tile and copy is the kept file itself: nothing was written.
  int files = 0;
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t r = 0; r < 3; ++r)
      for (const std::string& path : {Map_Tile_File(Tile_Suffix_Of(c, r)), Map_Tile_Copies_File(Tile_Suffix_Of(c, r))}) {
        const std::string name = path.substr(path.rfind('/') + 1);
        struct stat through{};
        ASSERT_EQ(::stat(path.c_str(), &through), 0) << name;
        EXPECT_EQ(through.st_ino, Stat_Of(set + "/" + name).st_ino) << name;
        ++files;
      }
  EXPECT_EQ(files, 18);
  Expect_Tiles_Of(map);
}

struct Change {
  const char* name;
  std::function<void(Kept_Tiles&, const std::string& set)> apply;
};

void Manifest_Edit(const std::string& set, const std::function<void(std::string&)>& edit) {
  std::string text = Read_File(set + "/manifest");
  edit(text);
  std::ofstream(set + "/manifest", std::ios::binary | std::ios::trunc) << text;
}

// Each thing the kept tiles depend on, changed alone: the open cuts again and its tiles are
// the map's. Nothing changed: taken.
TEST_F(Kept_Tiles, Each_Changed_Key_Cuts_Again) {
  const std::vector<Change> changes{
      {"nothing", [](Kept_Tiles&, const std::string&) {}},
      {"size", [](Kept_Tiles& t, const std::string&) {
         std::ofstream(t.Map_Path(), std::ios::binary | std::ios::app) << "tail";
         Set_Mtime(t.Map_Path(), Old, 0);
       }},
      {"modification time", [](Kept_Tiles& t, const std::string&) { Set_Mtime(t.Map_Path(), Old, 1); }},
      {"inode", [](Kept_Tiles& t, const std::string&) {
         fs::copy_file(t.Map_Path(), t.Map_Path("copy.bmp"));
         fs::rename(t.Map_Path("copy.bmp"), t.Map_Path());
         Set_Mtime(t.Map_Path(), Old, 0);
       }},
      {"tile size", [](Kept_Tiles&, const std::string&) { St.Tile_Size = 32; }},
      {"manifest missing", [](Kept_Tiles&, const std::string& set) { fs::remove(set + "/manifest"); }},
      {"manifest cut short", [](Kept_Tiles&, const std::string& set) {
         Manifest_Edit(set, [](std::string& m) { m.resize(m.rfind("end")); });
       }},
      {"manifest with a wrong size", [](Kept_Tiles&, const std::string& set) {
         Manifest_Edit(set, [](std::string& m) {
           const std::size_t at = m.find("\nfiles ");
           const std::size_t line = m.find('\n', at + 1) + 1;
           m[line] = m[line] == '9' ? '8' : '9';
         });
       }},
      {"manifest of another map", [](Kept_Tiles&, const std::string& set) {
         Manifest_Edit(set, [](std::string& m) { m.insert(m.find("map ") + 4, "1"); });
       }},
      {"a tile missing", [](Kept_Tiles&, const std::string& set) { fs::remove(set + "/$$$_1_2.bmp"); }},
      {"a tile cut short", [](Kept_Tiles&, const std::string& set) { fs::resize_file(set + "/$$$_2_0.bmp", 100); }},
      // Rewritten in place, same size, its time put back: only its change time tells.
      {"a tile rewritten with its time put back", [](Kept_Tiles&, const std::string& set) {
         const std::string tile = set + "/$$$_1_1.bmp";
         const struct stat before = Stat_Of(tile);
         std::fstream f(tile, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(70);
         f << "blank";
         f.close();
         Set_Mtime(tile, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
         ASSERT_EQ(Stat_Of(tile).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         ASSERT_EQ(Stat_Of(tile).st_size, before.st_size);
       }},
      {"a copy rewritten", [](Kept_Tiles&, const std::string& set) {
         std::fstream f(set + "/$$$_0_1_r.bmp", std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(60);
         f << "xyz";
         f.close();
         Set_Mtime(set + "/$$$_0_1_r.bmp", Old, 5);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    fs::remove_all(Kept_Tiles_Dir());
    St.Tile_Size = 16;
    const Bytes map = Map_Of(40, 37, 0);
    Write_Map(map);
    bool cut = false;
    ASSERT_EQ(Open(cut), 0);
    ASSERT_TRUE(cut);
    Tiles_Cut_Delete();
    const std::string set = Only_Set();
    ASSERT_FALSE(set.empty());
    change.apply(*this, set);
    ASSERT_EQ(Open(cut), 0);
    EXPECT_EQ(cut, std::string(change.name) != "nothing");
    Expect_Tiles_Of(map);
    // What was cut again is kept in place of what no longer fits.
    if (cut) {
      Tiles_Cut_Delete();
      ASSERT_EQ(Open(cut), 0);
      EXPECT_FALSE(cut) << "the new cut was not kept";
      Expect_Tiles_Of(map);
    }
    Tiles_Cut_Delete();
  }
}

// Another picture in the same place between two opens, of another size, then of the same
// size at another time: each is cut again and its own pixels show.
TEST_F(Kept_Tiles, A_Map_Changed_On_Disk_Between_Two_Opens_Is_Cut_Again) {
  bool cut = false;
  const Bytes first = Map_Of(40, 37, 0), taller = Map_Of(40, 45, 0x5A), same_size = Map_Of(40, 45, 0xC3);
  Write_Map(first);
  ASSERT_EQ(Open(cut), 0);
  Tiles_Cut_Delete();
  Write_Map(taller, "map.bmp", Old + 10);
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut);
  Expect_Tiles_Of(taller);
  Tiles_Cut_Delete();
  Write_Map(same_size, "map.bmp", Old + 20);
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut);
  Expect_Tiles_Of(same_size);
}

// A map written a moment before its cut could change again within the same tick of the file
// clock: its tiles are not kept.
TEST_F(Kept_Tiles, A_Map_Written_Just_Before_Its_Cut_Is_Not_Kept) {
  const Bytes map = Map_Of(40, 37, 0);
  Put_File(Map_Path(), map);
  bool cut = false;
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(Sets().empty());
  Tiles_Cut_Delete();
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut);
  Expect_Tiles_Of(map);
}

// Two projects with their maps in one program folder: each open takes its own map's tiles.
TEST_F(Kept_Tiles, Two_Maps_Keep_Their_Own_Tiles_In_One_Temp) {
  const Bytes a = Map_Of(40, 37, 0x11), b = Map_Of(40, 37, 0x22);
  Write_Map(a, "a.bmp");
  Write_Map(b, "b.bmp");
  bool cut = false;
  for (const char* name : {"a.bmp", "b.bmp"}) {
    ASSERT_EQ(Open(cut, name), 0);
    EXPECT_TRUE(cut);
    Tiles_Cut_Delete();
  }
  EXPECT_EQ(Sets().size(), 2u);
  for (int round = 0; round < 2; ++round)
    for (const char* name : {"a.bmp", "b.bmp"}) {
      ASSERT_EQ(Open(cut, name), 0);
      EXPECT_FALSE(cut) << name;
      Expect_Tiles_Of(std::string(name) == "a.bmp" ? a : b);
      Tiles_Cut_Delete();
    }
}

// The run reads every tile of a set through a link short enough to live in its inode (a longer
// one takes a disk block, and removing hundreds of them made the close slow), whether its cut
// kept the set or an earlier open did; the tile is the set's own file. The close, and a
// cancelled open, leave nothing of the links in the run's folder; a map opened next, closed
// before or not, reads its own tiles.
TEST_F(Kept_Tiles, The_Run_Reads_The_Set_Through_Short_Links_And_Leaves_None) {
  const Bytes a = Map_Of(40, 37, 0x11), b = Map_Of(40, 37, 0x22);
  Write_Map(a, "a.bmp");
  Write_Map(b, "b.bmp");
  const auto run_folder = [] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Temp_Dir()))
      if (e.path().filename() != "Tiles") names.insert(e.path().filename().string());
    return names;
  };
  struct Step {
    const char* map;
    bool cut;
    Kept_Copy close;
  };
  // a is cut and kept, then taken; b is cut, its open cancelled (its set goes), cut again and taken.
  const std::vector<Step> steps{{"a.bmp", true, Kept_Copy::Stays},
                                {"a.bmp", false, Kept_Copy::Stays},
                                {"b.bmp", true, Kept_Copy::Dropped_If_Own},
                                {"b.bmp", true, Kept_Copy::Stays},
                                {"b.bmp", false, Kept_Copy::Stays},
                                {"a.bmp", false, Kept_Copy::Stays}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.map) + (step.cut ? " cut" : " taken"));
    bool cut = false;
    ASSERT_EQ(Open(cut, step.map), 0);
    EXPECT_EQ(cut, step.cut);
    const std::string set = Only_Set_Of(step.map);
    ASSERT_FALSE(set.empty());
    Expect_Tiles_Of(std::string(step.map) == "a.bmp" ? a : b);
    int links = 0;
    for (const auto& e : fs::directory_iterator(set)) {
      const std::string name = e.path().filename().string();
      if (name == "manifest") continue;
      const std::string at = Temp_Path(name);
      ASSERT_TRUE(fs::is_symlink(at)) << name;
      EXPECT_LT(fs::read_symlink(at).string().size(), 60u) << name;
      struct stat through{};
      ASSERT_EQ(::stat(at.c_str(), &through), 0) << name;
      EXPECT_EQ(through.st_ino, Stat_Of(set + "/" + name).st_ino) << name;
      ++links;
    }
    EXPECT_EQ(links, 18);
    Tiles_Cut_Delete(step.close);
    EXPECT_EQ(run_folder(), std::set<std::string>{}) << "left in the run's folder";
  }
  // Two maps taken one after the other with no close between (the wizard's map chosen again).
  for (const char* name : {"a.bmp", "b.bmp", "a.bmp"}) {
    bool cut = true;
    ASSERT_EQ(Open(cut, name), 0);
    EXPECT_FALSE(cut) << name;
    Expect_Tiles_Of(std::string(name) == "a.bmp" ? a : b);
  }
  Tiles_Cut_Delete();
  EXPECT_EQ(run_folder(), std::set<std::string>{}) << "left in the run's folder";
}

// A set not yet complete (its private folder, or a folder of that name without its manifest)
// is never taken; what a dead run left half made goes, what a running one makes stays.
TEST_F(Kept_Tiles, Half_Made_Sets_Are_Never_Taken) {
  const Bytes map = Map_Of(40, 37, 0);
  Write_Map(map);
  bool cut = false;
  ASSERT_EQ(Open(cut), 0);
  Tiles_Cut_Delete();
  const std::string set = Only_Set();
  ASSERT_FALSE(set.empty());
  // Another run (pid 1 lives) is making this very set; a dead run left another.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string making = Kept_Tiles_Dir() + "/.new-1-1", left = Kept_Tiles_Dir() + "/.new-" + std::to_string(dead) + "-1";
  fs::rename(set, making);
  fs::copy(making, left);
  // And a folder of the set's name with the tiles but no manifest yet.
  fs::copy(making, set);
  fs::remove(set + "/manifest");
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut) << "a set without its manifest was taken";
  Expect_Tiles_Of(map);
  EXPECT_TRUE(fs::exists(making)) << "a running run's set in the making was removed";
  EXPECT_FALSE(fs::exists(left)) << "a dead run's leftover stayed";
  EXPECT_TRUE(File_Exists(set + "/manifest")) << "the damaged set was not replaced";
  Tiles_Cut_Delete();
  ASSERT_EQ(Open(cut), 0);
  EXPECT_FALSE(cut);
}

// Two runs of the program in one program folder cut the same map at once, each into its own
// run folder: both get the whole map, one sound set stays (no half-made folder), and the next
// open takes it.
TEST_F(Kept_Tiles, Two_Runs_Cutting_One_Map_At_Once_Leave_One_Sound_Set) {
  // Large enough that each run has begun its cut before the other keeps one.
  St.Tile_Size = 64;
  const Bytes map = Map_Of(1500, 1000, 0);
  Write_Map(map);
  // `go` starts both runs; each says on `opened` that its map is open and keeps it open
  // until `close` ends, so that each keeps its cut while the other has one open.
  int go[2], opened[2], close_all[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(opened), 0);
  ASSERT_EQ(::pipe(close_all), 0);
  std::vector<pid_t> runs;
  for (int i = 0; i < 2; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      ::close(close_all[1]);
      char c;
      if (::read(go[0], &c, 1) != 0) _exit(3);
      {
        Temp_Run run(app.Path());
        bool cut = false;
        if (Open(cut) != 0) _exit(4);
        Expect_Tiles_Of(map);
        if (::write(opened[1], "o", 1) != 1 || ::read(close_all[0], &c, 1) != 0) _exit(5);
        Tiles_Cut_Delete();
      }
      std::fflush(nullptr);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    runs.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);
  ::close(opened[1]);
  ::close(close_all[0]);
  char two[2];
  EXPECT_EQ(::read(opened[0], two, 1) + ::read(opened[0], two + 1, 1), 2);
  ::close(close_all[1]);
  ::close(opened[0]);
  for (pid_t child : runs) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a run's tiles were wrong (failures above, from the child)";
  }
  const std::set<std::string> sets = Sets();
  ASSERT_EQ(sets.size(), 1u) << *sets.begin() << " and " << *sets.rbegin();
  EXPECT_NE(sets.begin()->front(), '.');
  bool cut = true;
  ASSERT_EQ(Open(cut), 0);
  EXPECT_FALSE(cut);
  Expect_Tiles_Of(map);
}

// Sets of 3 tiles of 256 (787,212 bytes with their copies) within 2 MiB: two fit.
TEST_F(Kept_Tiles, The_Budget_Removes_The_Longest_Unused_First) {
  St.Tile_Size = 256;
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nTuilesGardeesMo=2\r\n");
  EXPECT_EQ(Kept_Tiles_Budget(), uint64_t{2} << 20);
  std::map<std::string, Bytes> maps;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}) {
    maps[name] = Map_Of(768, 256, static_cast<uint8_t>(name[0]));
    Write_Map(maps[name], name);
  }
  bool cut = false;
  auto open_close = [&](const char* name) {
    ASSERT_EQ(Open(cut, name), 0);
    Expect_Tiles_Of(maps[name]);
    Tiles_Cut_Delete();
  };
  auto kept = [&](const char* name) {
    return File_Exists(Kept_Tiles_Dir() + "/" + std::to_string(Stat_Of(Map_Path(name)).st_dev) + "_" +
                       std::to_string(Stat_Of(Map_Path(name)).st_ino) + "_" +
                       std::to_string(maps[name].size()) + "_" + std::to_string(Old) + "_0_256/manifest");
  };
  open_close("a.bmp");
  open_close("b.bmp");
  EXPECT_TRUE(kept("a.bmp") && kept("b.bmp"));
  // Uses in the order of the steps, whatever the file clock's tick.
  Used_At("a.bmp", Old + 1);
  Used_At("b.bmp", Old + 2);
  open_close("c.bmp");
  EXPECT_FALSE(kept("a.bmp"));
  EXPECT_TRUE(kept("b.bmp") && kept("c.bmp"));
  Used_At("c.bmp", Old + 3);
  // B used again (now): C is the longest unused.
  open_close("b.bmp");
  EXPECT_FALSE(cut);
  open_close("d.bmp");
  EXPECT_TRUE(kept("b.bmp") && kept("d.bmp"));
  EXPECT_FALSE(kept("c.bmp"));
  // Another run has B open: D goes though B is older.
  Used_At("b.bmp", Old + 4);
  std::string b_set;
  for (const std::string& s : Sets())
    if (s.find("_" + std::to_string(Stat_Of(Map_Path("b.bmp")).st_ino) + "_") != std::string::npos) b_set = s;
  const int b_lock = ::open((Kept_Tiles_Dir() + "/" + b_set + "/manifest").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(b_lock, LOCK_SH), 0);
  open_close("e.bmp");
  EXPECT_TRUE(kept("b.bmp") && kept("e.bmp"));
  EXPECT_FALSE(kept("d.bmp"));
  ::close(b_lock);
  // A budget one set exceeds keeps nothing and removes nothing; the open still has its tiles.
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nTuilesGardeesMo=0\r\n");
  Write_Map(maps["a.bmp"], "a.bmp", Old + 1);
  ASSERT_EQ(Open(cut, "a.bmp"), 0);
  EXPECT_TRUE(cut);
  Expect_Tiles_Of(maps["a.bmp"]);
  EXPECT_EQ(Sets().size(), 2u);
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nTuilesGardeesMo=lots\r\n");
  EXPECT_EQ(Kept_Tiles_Budget(), uint64_t{4096} << 20);
}

// Temp/Tiles linked to a folder of the user's that holds other files (the tiles moved to a
// bigger disk): cuts, trims and reopens go through the link, and touch only the sets and the
// program's own private folders. Everything else there stays as it was.
TEST_F(Kept_Tiles, A_Linked_Tiles_Folder_Keeps_Everything_Not_Its_Own) {
  St.Tile_Size = 256;
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nTuilesGardeesMo=1\r\n");
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string d = std::to_string(dead);
  // On the same disk, and on another one (the files then copied into the sets).
  char other_disk[] = "/dev/shm/vx_tiles_XXXXXX";
  ASSERT_NE(::mkdtemp(other_disk), nullptr) << "no memory file system to stand for another disk";
  ASSERT_NE(Stat_Of(other_disk).st_dev, Stat_Of(app.Path()).st_dev);
  for (const std::string& root : {app.File("big disk"), std::string(other_disk)}) {
    SCOPED_TRACE(root);
    Tiles_Cut_Delete();
    fs::remove_all(app.File("Temp"));
    const std::string disk = root + "/tuiles";
    // Names near the sets' own forms, but none of them: files, folders and links.
    const std::vector<std::string> files{"thèse.odt", "manifest", "1_2_3_4_5", "1_2_3_4_5_6_7", "1_2_x_4_5_6",
                                         ".new-" + d + "-notes", ".old-" + d, ".cache", "12_34_56_78_90_16.txt"};
    const std::vector<std::string> folders{"photos", "1_2_3_4", "a_2_3_4_5_6", ".new-" + d + "-1-mine",
                                           ".old-x-1", "1_2_3_-_5_6"};
    fs::create_directories(disk);
    for (const std::string& f : files) std::ofstream(disk + "/" + f) << "not the program's: " << f;
    for (const std::string& f : folders) {
      fs::create_directories(disk + "/" + f);
      std::ofstream(disk + "/" + f + "/inside.txt") << "kept";
    }
    std::ofstream(root + "/victim.txt") << "linked to";
    fs::create_symlink(root + "/victim.txt", disk + "/7_7_7_7_7_7");
    fs::create_directories(app.File("Temp"));
    fs::create_directory_symlink(disk, Kept_Tiles_Dir());
    const auto bystanders = [&] {
      std::map<std::string, std::string> all;
      for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory() || e.is_symlink())
          all[e.path().string()] = e.is_symlink() ? fs::read_symlink(e.path()).string() : Read_File(e.path().string());
      return all;
    };
    const std::map<std::string, std::string> before = bystanders();
    // Three maps within a budget of one set: every keep trims.
    std::map<std::string, Bytes> maps;
    bool cut = false;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
      maps[name] = Map_Of(768, 256, static_cast<uint8_t>(name[0]));
      Write_Map(maps[name], name);
      ASSERT_EQ(Open(cut, name), 0);
      EXPECT_TRUE(cut) << name;
      Expect_Tiles_Of(maps[name]);
      Tiles_Cut_Delete();
    }
    // The last one is kept through the link and taken again.
    ASSERT_EQ(Open(cut, "c.bmp"), 0);
    EXPECT_FALSE(cut) << "the set kept through the link was not taken";
    Expect_Tiles_Of(maps["c.bmp"]);
    Tiles_Cut_Delete();
    std::map<std::string, std::string> after = bystanders();
    // What is there besides: one set (its folder of six numbers), nothing else.
    std::set<std::string> made;
    for (auto it = after.begin(); it != after.end();) {
      if (before.count(it->first) == 0) {
        const std::string rel = it->first.substr(disk.size() + 1);
        made.insert(rel.substr(0, rel.find('/')));
        it = after.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(after, before) << "a file of the user's in the tiles folder was removed or changed";
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Kept_Tiles_Dir() + "/" + *made.begin(), Only_Set_Of("c.bmp"));
  }
  Tiles_Cut_Delete();
  fs::remove_all(other_disk);
}

// A named pipe (or anything but a file) named "manifest" in a set's place: the open neither
// blocks on it nor takes the set; the map is cut, and the set kept anew.
TEST_F(Kept_Tiles, A_Manifest_That_Is_No_File_Never_Blocks_The_Open) {
  const Bytes map = Map_Of(40, 37, 0);
  Write_Map(map);
  bool cut = false;
  ASSERT_EQ(Open(cut), 0);
  Tiles_Cut_Delete();
  const std::string set = Only_Set();
  ASSERT_FALSE(set.empty());
  // The map's own set and another set's place, each with a pipe for a manifest.
  const std::string other = Kept_Tiles_Dir() + "/1_2_3_4_5_16";
  fs::create_directories(other);
  for (const std::string& dir : {set, other}) {
    fs::remove(dir + "/manifest");
    ASSERT_EQ(::mkfifo((dir + "/manifest").c_str(), 0600), 0);
  }
  // Run the open aside: if it blocks on a pipe, the test says so and then unblocks it (a
  // writer opening and closing the pipe gives the reader its end).
  std::promise<int16_t> done;
  std::future<int16_t> result = done.get_future();
  std::thread open_thread([&] {
    bool c = false;
    done.set_value(Open(c));
  });
  const bool ended = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the open blocked on a manifest that is a pipe";
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    for (const std::string& dir : {set, other}) {
      const int w = ::open((dir + "/manifest").c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
  open_thread.join();
  ASSERT_EQ(result.get(), 0);
  Expect_Tiles_Of(map);
  // Both pipes went with their sets' places; the map's set is sound again.
  struct stat st{};
  ASSERT_EQ(::lstat((set + "/manifest").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
  Tiles_Cut_Delete();
  ASSERT_EQ(Open(cut), 0);
  EXPECT_FALSE(cut);
  Expect_Tiles_Of(map);
}

// A program folder whose Temp cannot hold kept sets: the open goes on, only the next one cuts.
TEST_F(Kept_Tiles, A_Temp_That_Cannot_Keep_Still_Opens) {
  app.Write("Temp/Tiles", "a file in the folder's place");
  const Bytes map = Map_Of(40, 37, 0);
  Write_Map(map);
  bool cut = false;
  ASSERT_EQ(Open(cut), 0);
  Expect_Tiles_Of(map);
  Tiles_Cut_Delete();
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut);
  Expect_Tiles_Of(map);
}

// The disk fills up during the cut: the message names the folder and why, and nothing of
// that cut is kept, so the next open cuts again.
TEST_F(Kept_Tiles, A_Full_Disk_During_The_Cut_Keeps_Its_Message_And_Keeps_Nothing) {
  St.Tile_Size = 256;
  const Bytes map = Map_Of(768, 256, 0);
  Write_Map(map);
  bool cut = false;
  {
    File_Size_Limit full(100000);
    EXPECT_EQ(Open(cut), 1);
  }
  std::string detail;
  EXPECT_EQ(Map_Import_Failure(Map_Path(), St.Tile_Size, detail), msg::Tiles_Not_Written);
  EXPECT_EQ(detail.rfind(Temp_Dir() + "\r\n", 0), 0u) << detail;
  EXPECT_TRUE(Sets().empty());
  Tiles_Cut_Delete();
  ASSERT_EQ(Open(cut), 0);
  EXPECT_TRUE(cut);
  Expect_Tiles_Of(map);
}

}  // namespace
}  // namespace vx::test
