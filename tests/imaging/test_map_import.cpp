// Map bitmap import and tiling.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <array>
#include <cstddef>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "core/msg_numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {
namespace {

// The files of the run's Temp folder (not the folder of kept tiles).
std::vector<std::string> Temp_Files() {
  std::vector<std::string> names;
  if (DIR* d = opendir((St.App_Dir + "/Temp").c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && e->d_type != DT_DIR) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Records what the import shows, in order.
class Recording_Owner final : public Progress_Owner {
 public:
  void Set_Frame_Visible(bool v) override { events.push_back(v ? "frame shown" : "frame hidden"); }
  void Set_Title(const std::string& t) override { events.push_back("LTex2500 " + t); }
  void Set_Percent(const std::string& t) override {
    events.push_back("LPourCent " + t);
    percents.push_back(t);
  }
  void Set_Count(const std::string& t) override { events.push_back("LNbTex " + t); }
  void Repaint() override {
    events.push_back("repaint");
    files_at_repaint.push_back(Temp_Files());
    pointer_at_repaint.push_back(ui ? ui->pointer : -1);
  }
  // Asked for a stop: the percentage shown at each ask, and the answer of `stop` (ask number).
  bool Stop_Asked() override {
    percent_at_ask.push_back(percents.empty() ? "" : percents.back());
    return stop && stop(static_cast<int>(percent_at_ask.size()));
  }
  std::vector<std::string> events, percents, percent_at_ask;
  std::function<bool(int ask)> stop;
  std::vector<std::vector<std::string>> files_at_repaint;
  std::vector<int> pointer_at_repaint;
  Scripted_Ui* ui = nullptr;
};

// A map of `bits` per pixel whose stored row k byte b is Pattern(k, b).
Bytes Make_Map(int32_t width, int32_t height, uint16_t bits, Bytes table = {}) {
  Bmp_Spec s;
  s.Width = width;
  s.Height = height;
  s.Bits = bits;
  if (bits == 8 && table.empty()) table = Test_Colour_Table();
  s.Extra = table;
  s.Pixels = Pattern_Rows(width, std::abs(height), bits);
  return Make_Bmp(s);
}

// The tile file as the format describes it, built pixel by pixel from the map (independently
// of the cutter): header, colour table, bottom-up rows, zero beyond the map.
Bytes Expected_Tile(const Bytes& map, int32_t ts, int32_t c, int32_t r, const Bytes& table) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Headers_Read(map, fh, ih);
  const int bpp = ih.biBitCount / 8;
  const int32_t w = ih.biWidth, h = std::abs(ih.biHeight);
  const uint64_t stride = Bmp_Stride(w, ih.biBitCount);
  const uint64_t row_len = Bmp_Stride(ts, ih.biBitCount);
  const uint32_t off = bpp == 1 ? 1078 : 54;
  Bytes t(off + row_len * ts, 0);
  t[0] = 'B', t[1] = 'M';
  Put_U32_Le(&t[2], static_cast<uint32_t>(t.size()));
  Put_U32_Le(&t[10], off);
  Put_U32_Le(&t[14], 40);
  Put_I32_Le(&t[18], ts);
  Put_I32_Le(&t[22], ts);
  Put_U16_Le(&t[26], 1);
  Put_U16_Le(&t[28], ih.biBitCount);
  Put_U32_Le(&t[34], static_cast<uint32_t>(row_len * ts));
  Put_I32_Le(&t[38], 2834);
  Put_I32_Le(&t[42], 2834);
  if (bpp == 1) {
    Put_U32_Le(&t[46], 256);
    Put_U32_Le(&t[50], 256);
    std::copy(table.begin(), table.end(), t.begin() + 54);
  }
  for (int32_t i = 0; i < ts; ++i) {
    const int64_t y = int64_t{r} * ts + (ts - 1 - i);  // map row from the top
    if (y >= h) continue;
    const int64_t stored = ih.biHeight > 0 ? h - 1 - y : y;
    for (int32_t x = 0; x < ts; ++x) {
      const int64_t mx = int64_t{c} * ts + x;
      if (mx >= w) break;
      for (int b = 0; b < bpp; ++b)
        t[off + i * row_len + x * bpp + b] = map[fh.bfOffBits + stored * stride + mx * bpp + b];
    }
  }
  return t;
}

// Darkness of colour i of an 8-bit map: luminance first, the lower index on a tie.
uint32_t Darkness(const Bytes& table, int i) {
  const std::size_t at = 4 * static_cast<std::size_t>(i);
  const uint32_t b = at + 2 < table.size() ? table[at] : 0, g = at + 2 < table.size() ? table[at + 1] : 0,
                 r = at + 2 < table.size() ? table[at + 2] : 0;
  return (299 * r + 587 * g + 114 * b) * 256 + static_cast<uint32_t>(i);
}

// Reduced copy `level` of that tile, built from the map by its rule: pixel j of the copy is
// the minimum of the tile's block j of 2^level x 2^level pixels, those inside the map; per
// channel in 24 bits, the darkest colour in 8 bits; 0 where the whole block is beyond the map.
Bytes Expected_Level(const Bytes& map, int32_t ts, int32_t c, int32_t r, int32_t level, const Bytes& table) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Headers_Read(map, fh, ih);
  const int bpp = ih.biBitCount / 8;
  const int32_t w = ih.biWidth, h = std::abs(ih.biHeight);
  const uint64_t stride = Bmp_Stride(w, ih.biBitCount);
  const int32_t block = 1 << level, side = (ts + block - 1) / block;
  const uint64_t row_len = Bmp_Stride(side, ih.biBitCount);
  const uint32_t off = bpp == 1 ? 1078 : 54;
  Bytes t(off + row_len * side, 0);
  t[0] = 'B', t[1] = 'M';
  Put_U32_Le(&t[2], static_cast<uint32_t>(t.size()));
  Put_U32_Le(&t[10], off);
  Put_U32_Le(&t[14], 40);
  Put_I32_Le(&t[18], side);
  Put_I32_Le(&t[22], side);
  Put_U16_Le(&t[26], 1);
  Put_U16_Le(&t[28], ih.biBitCount);
  Put_U32_Le(&t[34], static_cast<uint32_t>(row_len * side));
  Put_I32_Le(&t[38], 2834);
  Put_I32_Le(&t[42], 2834);
  if (bpp == 1) {
    Put_U32_Le(&t[46], 256);
    Put_U32_Le(&t[50], 256);
    std::copy(table.begin(), table.end(), t.begin() + 54);
  }
  const int64_t tile_x = int64_t{c} * ts, tile_y = int64_t{r} * ts;
  const int64_t part_w = std::min<int64_t>(ts, w - tile_x), part_h = std::min<int64_t>(ts, h - tile_y);
  auto at = [&](int64_t x, int64_t y, int b) {
    const int64_t stored = ih.biHeight > 0 ? h - 1 - (tile_y + y) : tile_y + y;
    return map[fh.bfOffBits + stored * stride + (tile_x + x) * bpp + b];
  };
  for (int32_t j = 0; j < side; ++j)
    for (int32_t i = 0; i < side; ++i) {
      if (int64_t{j} * block >= part_h || int64_t{i} * block >= part_w) continue;  // beyond the map
      uint8_t* out = &t[off + (side - 1 - j) * row_len + i * bpp];
      bool first = true;
      for (int64_t y = int64_t{j} * block; y < std::min<int64_t>((j + 1) * block, part_h); ++y)
        for (int64_t x = int64_t{i} * block; x < std::min<int64_t>((i + 1) * block, part_w); ++x) {
          if (bpp == 1) {
            const uint8_t p = at(x, y, 0);
            if (first || Darkness(table, p) < Darkness(table, out[0])) out[0] = p;
          } else {
            for (int b = 0; b < 3; ++b) out[b] = first ? at(x, y, b) : std::min(out[b], at(x, y, b));
          }
          first = false;
        }
    }
  return t;
}

// The file of the tile's copies: each copy's file, one after the other.
Bytes Expected_Copies(const Bytes& map, int32_t ts, int32_t c, int32_t r, const Bytes& table) {
  Bytes all;
  for (int32_t l = 1; l <= Tile_Level_Count(ts); ++l) all = Cat(all, Expected_Level(map, ts, c, r, l, table));
  return all;
}

// The file names of tiles and of their copies, sorted as Temp_Files sorts them.
std::vector<std::string> Tile_And_Copies(std::vector<std::string> suffixes) {
  std::vector<std::string> names;
  for (const std::string& s : suffixes) {
    names.push_back("$$$_" + s + ".bmp");
    names.push_back("$$$_" + s + "_r.bmp");
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Map_Import : public ::testing::Test {
 protected:
  void SetUp() override {
    St.Tile_Size = 2000;
    owner.ui = &ui;
  }
  std::string Map_Path() const { return app.File("map.bmp"); }
  int16_t Import(const Bytes& map) {
    Put_File(Map_Path(), map);
    int16_t err = -1;
    Map_Bmp_Import(owner, Map_Path(), err);
    return err;
  }
  // Every tile of the map and every reduced copy, byte for byte.
  void Expect_Tiles(const Bytes& map, const Bytes& table = Test_Colour_Table()) {
    T_Bmp_File_Header fh;
    T_Bmp_Info_Header ih;
    ASSERT_TRUE(Bmp_Headers_Read(map, fh, ih));
    const int32_t ts = St.Tile_Size;
    const int32_t cols = (ih.biWidth + ts - 1) / ts, rows = (std::abs(ih.biHeight) + ts - 1) / ts;
    const bool copies = Tile_Level_Count(ts) > 0;
    EXPECT_EQ(Temp_Files().size(), static_cast<size_t>(cols * rows * (copies ? 2 : 1)));
    for (int32_t c = 0; c < cols; ++c)
      for (int32_t r = 0; r < rows; ++r) {
        const Bytes got = Get_File(Map_Tile_File(Tile_Suffix_Of(c, r)));
        ASSERT_TRUE(got == Expected_Tile(map, ts, c, r, table)) << "tile " << c << "_" << r;
        if (copies) {
          ASSERT_TRUE(Get_File(Map_Tile_Copies_File(Tile_Suffix_Of(c, r))) == Expected_Copies(map, ts, c, r, table))
              << "copies of tile " << c << "_" << r;
        }
      }
  }
  Temp_App_Dir app;
  Scripted_Ui ui;
  Recording_Owner owner;
};

// ---- Tile names -------------------------------------------------------------------------

struct Suffix_Row {
  int16_t across, k;
  const char* suffix;
};

TEST(Tile_Suffix, Table) {
  const Suffix_Row rows[] = {
      {1, 0, "0_0"},   {3, 0, "0_0"},     {3, 3, "0_1"},     {3, 5, "2_1"},       {3, 4, "1_1"},
      {3, 1, "1_0"},   {3, 2, "2_0"},     {12, 11, "11_0"},  {12, 121, "1_10"},   {12, 131, "11_10"},
      {1, 32767, "0_32767"},  // k + 1 leaves 16 bits
      {0, 2, "0_2"},          // a grid without columns is read as one column
  };
  for (const Suffix_Row& row : rows) {
    std::string s = "old";
    Tile_Suffix(row.across, 99, row.k, s);
    EXPECT_EQ(s, row.suffix) << "across " << row.across << " k " << row.k;
  }
}

TEST(Tile_Suffix, Grid_Of_12_By_11_Has_No_Shared_Names) {
  // Names without a separator collide here (column 11 row 0 and column 1 row 10 both "110").
  std::set<std::string> seen;
  for (int16_t k = 0; k < 12 * 11; ++k) {
    std::string s;
    Tile_Suffix(12, 11, k, s);
    EXPECT_TRUE(seen.insert(s).second) << s;
  }
}

TEST(Tile_Suffix, File_Names_Come_From_One_Builder) {
  Temp_App_Dir app;
  EXPECT_EQ(Map_Tile_File(3, 2, 4), app.Path() + "/Temp/$$$_1_1.bmp");
  EXPECT_EQ(Map_Tile_File(Tile_Suffix_Of(11, 0)), app.Path() + "/Temp/$$$_11_0.bmp");
}

// Each run keeps its temporary files in a folder of its own in Temp: a run killed after
// cutting its tiles leaves them there, and the next start removes them; a run that ends
// normally leaves nothing, its previews included. The tile names inherit the run's folder.
TEST(Temp_Run, WhatAKilledRunLeftGoesAtTheNextStart) {
  Temp_App_Dir app;
  // What builds without run folders left in Temp itself, beside a file of the user's.
  app.Write("Temp/$$$_0_0.bmp", "old tile");
  app.Write("Temp/$BmpIma$.bmp", "old preview");
  app.Write("Temp/notes.txt", "user's");
  Put_File(app.File("map.bmp"), Make_Map(2001, 10, 24));
  St.Tile_Size = 2000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Temp_Run run(app.Path());
    Recording_Owner owner;
    int16_t err = 1;
    Map_Bmp_Import(owner, app.File("map.bmp"), err);
    std::ofstream(Temp_Path("$BmpIma$.bmp")) << "preview";
    if (err != 0) _exit(3);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string left = app.File("Temp/run-" + std::to_string(child));
  EXPECT_TRUE(File_Exists(left + "/$$$_0_0.bmp"));
  EXPECT_TRUE(File_Exists(left + "/$$$_1_0.bmp"));
  EXPECT_TRUE(File_Exists(left + "/$BmpIma$.bmp"));
  EXPECT_FALSE(File_Exists(app.File("Temp/$$$_0_0.bmp")));
  EXPECT_FALSE(File_Exists(app.File("Temp/$BmpIma$.bmp")));

  {
    Temp_Run next(app.Path());
    EXPECT_FALSE(std::filesystem::exists(left));
    const std::string mine = app.File("Temp/run-" + std::to_string(getpid()));
    EXPECT_EQ(Temp_Dir(), mine);
    EXPECT_EQ(Map_Tile_File(3, 2, 4), mine + "/$$$_1_1.bmp");
    std::ofstream(Temp_Path("$BmpIma$.bmp")) << "preview";
    EXPECT_TRUE(File_Exists(mine + "/$BmpIma$.bmp"));
  }
  EXPECT_EQ(Temp_Dir(), app.File("Temp"));
  std::vector<std::string> remaining;
  for (const auto& e : std::filesystem::directory_iterator(app.File("Temp")))
    remaining.push_back(e.path().filename().string());
  EXPECT_EQ(remaining, std::vector<std::string>{"notes.txt"});
}

// ---- Worked examples --------------------------------------------------------------------

// ---- Reduced copies ---------------------------------------------------------------------

TEST(Tile_Levels, Count_Sides_And_Names) {
  struct Row {
    int32_t tile_size, levels;
    std::vector<int32_t> sides;
  };
  const Row rows[] = {
      {2000, 8, {1000, 500, 250, 125, 63, 32, 16, 8}},
      {8, 0, {}},  // small enough already
      {9, 1, {5}},
      {16, 1, {8}},
      {17, 2, {9, 5}},
      {32, 2, {16, 8}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Tile_Level_Count(row.tile_size), row.levels) << row.tile_size;
    for (int32_t l = 1; l <= row.levels; ++l)
      EXPECT_EQ(Tile_Level_Side(row.tile_size, l), row.sides[static_cast<std::size_t>(l - 1)]) << row.tile_size;
  }
  Temp_App_Dir app;
  EXPECT_EQ(Map_Tile_Copies_File(Tile_Suffix_Of(11, 0)), app.Path() + "/Temp/$$$_11_0_r.bmp");
}

TEST_F(Map_Import, Reduced_Copies_Of_Full_And_Edge_Tiles) {
  // 32-pixel tiles have copies of 16 and 8 pixels; maps that end inside a tile, inside a
  // block of either copy and on a block's centre, in both depths and both row orders.
  // 8-bit maps with a colour table in no order of darkness and with a grey ramp.
  St.Tile_Size = 32;
  Bytes grey;
  for (int i = 0; i < 256; ++i) grey.insert(grey.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  const struct {
    uint16_t bits;
    Bytes table;
  } kinds[] = {{24, {}}, {8, Test_Colour_Table()}, {8, grey}};
  for (const auto& kind : kinds)
    for (int32_t w : {32, 70, 41, 33})
      for (int32_t h : {45, 64, -37}) {
        std::system(("rm -f '" + St.App_Dir + "/Temp/'*").c_str());
        const Bytes map = Make_Map(w, h, kind.bits, kind.table);
        ASSERT_EQ(Import(map), 0) << kind.bits << " " << w << "x" << h;
        Expect_Tiles(map, kind.table.empty() ? Test_Colour_Table() : kind.table);
      }
}

TEST_F(Map_Import, A_Dark_Pixel_On_A_Light_Map_Shows_In_Every_Copy) {
  // One dark pixel at every phase of the blocks of copies 1 to 3 (64-pixel tiles, two tiles
  // across so that the right one ends inside a block), in 24 bits and in 8 bits with a
  // table whose dark colour has the highest index.
  St.Tile_Size = 64;
  Bytes table(1024, 0);
  for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<uint8_t>(255 - i / 2);
  table[4 * 255] = 40, table[4 * 255 + 1] = 0, table[4 * 255 + 2] = 90;  // dark purple
  for (uint16_t bits : {24, 8})
    for (int32_t phase = 0; phase < 8; ++phase) {
      const int32_t w = 64 + 27, h = 40;
      Bmp_Spec s;
      s.Width = w, s.Height = h, s.Bits = bits;
      if (bits == 8) s.Extra = table;
      const uint64_t stride = Bmp_Stride(w, bits);
      s.Pixels.assign(stride * h, bits == 8 ? 1 : 0xF0);  // light: colour 1, or grey 240
      const int32_t x = 64 + 3 * phase, y = 5 * phase + 2;  // right tile; rows stored bottom-up
      for (int b = 0; b < bits / 8; ++b) s.Pixels[(h - 1 - y) * stride + x * (bits / 8) + b] = bits == 8 ? 255 : 20;
      ASSERT_EQ(Import(Make_Bmp(s)), 0);
      const Bytes copies = Get_File(Map_Tile_Copies_File(Tile_Suffix_Of(1, 0)));
      std::size_t at = 0;
      ASSERT_EQ(Tile_Level_Count(64), 3);
      for (int32_t level = 1; level <= 3; ++level) {
        const int32_t side = Tile_Level_Side(64, level);
        const uint32_t off = Get_U32_Le(&copies[at + 10]);
        const uint64_t row = Bmp_Stride(side, bits);
        int dark = 0;
        for (int32_t j = 0; j < side; ++j)
          for (int32_t i = 0; i < side; ++i) {
            const uint8_t p = copies[at + off + (side - 1 - j) * row + i * (bits / 8)];
            const bool is_dark = bits == 8 ? p == 255 : p == 20;
            dark += is_dark;
            if (is_dark) {
              EXPECT_EQ(i, (x - 64) >> level) << bits << " phase " << phase << " copy " << level;
              EXPECT_EQ(j, y >> level) << bits << " phase " << phase << " copy " << level;
            }
          }
        EXPECT_EQ(dark, 1) << bits << " phase " << phase << " copy " << level;
        at += Get_U32_Le(&copies[at + 2]);
      }
      EXPECT_EQ(at, copies.size());
    }
}

TEST_F(Map_Import, Reduced_Copies_Go_With_The_Tiles) {
  St.Tile_Size = 16;
  ASSERT_EQ(Import(Make_Map(20, 10, 8)), 0);
  EXPECT_EQ(Temp_Files(), Tile_And_Copies({"0_0", "1_0"}));
  Map_Tile_Files_Remove(Tile_Suffix_Of(1, 0));
  EXPECT_EQ(Temp_Files(), Tile_And_Copies({"0_0"}));
  Tiles_Cut_Delete();
  EXPECT_TRUE(Temp_Files().empty());
}

TEST_F(Map_Import, Exactly_One_Tile_24_Bit) {
  const Bytes map = Make_Map(2000, 2000, 24);
  ASSERT_EQ(Import(map), 0);
  EXPECT_EQ(Temp_Files(), Tile_And_Copies({"0_0"}));
  const Bytes tile = Get_File(Map_Tile_File(Tile_Suffix_Of(0, 0)));
  ASSERT_EQ(tile.size(), 12000054u);
  EXPECT_EQ(Get_U32_Le(&tile[2]), 12000054u);
  EXPECT_EQ(Get_U32_Le(&tile[10]), 54u);
  EXPECT_EQ(Get_U32_Le(&tile[34]), 12000000u);
  EXPECT_EQ(Get_U32_Le(&tile[46]), 0u);
  EXPECT_EQ(Get_U32_Le(&tile[50]), 0u);
  // No zero fill: the tile's pixels are the map's.
  EXPECT_TRUE(std::equal(tile.begin() + 54, tile.end(), map.begin() + 54));
}

TEST_F(Map_Import, Exactly_One_Tile_8_Bit_Keeps_The_Colour_Table) {
  const Bytes map = Make_Map(2000, 2000, 8);
  ASSERT_EQ(Import(map), 0);
  const Bytes tile = Get_File(Map_Tile_File(Tile_Suffix_Of(0, 0)));
  ASSERT_EQ(tile.size(), 4001078u);
  EXPECT_EQ(Get_U32_Le(&tile[2]), 4001078u);
  EXPECT_EQ(Get_U32_Le(&tile[10]), 1078u);
  EXPECT_EQ(Get_U16_Le(&tile[28]), 8u);
  EXPECT_EQ(Get_U32_Le(&tile[46]), 256u);
  EXPECT_EQ(Get_U32_Le(&tile[50]), 256u);
  const Bytes table = Test_Colour_Table();
  EXPECT_TRUE(std::equal(table.begin(), table.end(), tile.begin() + 54));
  EXPECT_TRUE(std::equal(tile.begin() + 1078, tile.end(), map.begin() + 1078));
}

TEST_F(Map_Import, Map_2001_By_1999) {
  const Bytes map = Make_Map(2001, 1999, 24);
  ASSERT_EQ(Import(map), 0);
  EXPECT_EQ(Temp_Files(), Tile_And_Copies({"0_0", "1_0"}));
  const Bytes t0 = Get_File(Map_Tile_File(Tile_Suffix_Of(0, 0)));
  const Bytes t1 = Get_File(Map_Tile_File(Tile_Suffix_Of(1, 0)));
  ASSERT_EQ(t0.size(), 12000054u);
  ASSERT_EQ(t1.size(), 12000054u);
  // Tile 0_0: its bottom stored row is zero; the rows above are the map's first 2000 columns.
  EXPECT_TRUE(std::all_of(t0.begin() + 54, t0.begin() + 54 + 6000, [](uint8_t b) { return b == 0; }));
  const uint64_t stride = Bmp_Stride(2001, 24);  // 6004
  EXPECT_TRUE(std::equal(t0.begin() + 54 + 6000, t0.begin() + 54 + 12000, map.begin() + 54));
  // Tile 1_0: the last map column at its left, 1999 high, zero elsewhere.
  for (int i = 0; i < 2000; ++i) {
    const uint8_t* row = &t1[54 + i * 6000];
    const bool map_row = i >= 1;
    for (int b = 0; b < 6000; ++b) {
      const uint8_t want = map_row && b < 3 ? map[54 + (i - 1) * stride + 2000 * 3 + b] : 0;
      ASSERT_EQ(row[b], want) << "stored row " << i << " byte " << b;
    }
  }
  Expect_Tiles(map);
}

TEST_F(Map_Import, Progress_Of_The_8_Bit_Cutter) {
  ASSERT_EQ(Import(Make_Map(2000, 2000, 8)), 0);
  // Title "0%", tile start "0%", then every 10 rows: 0.5 -> 0, 1 -> 1, 1.5 -> 2, 2, 2.5 -> 2, 3 ...
  ASSERT_EQ(owner.percents.size(), 2u + 200u);
  const std::vector<std::string> first(owner.percents.begin(), owner.percents.begin() + 8);
  EXPECT_EQ(first, (std::vector<std::string>{"0%", "0%", "0%", "1%", "2%", "2%", "2%", "3%"}));
  EXPECT_EQ(owner.percents.back(), "100%");
}

TEST_F(Map_Import, Progress_Of_The_24_Bit_Cutter_And_Its_Captions) {
  St.Language = "US";
  ASSERT_EQ(Import(Make_Map(2001, 1999, 24)), 0);
  std::vector<std::string> want = {"LTex2500 Creation of 2 temporary .bmp", "LPourCent 0%", "LNbTex ",
                                   "frame shown"};
  // The band's two tiles begin side by side, then its rows are taken for both at once.
  for (int tile = 1; tile <= 2; ++tile)
    want.insert(want.end(), {"LPourCent 0%", "LNbTex  " + std::to_string(tile), "repaint"});
  for (int p = 5; p <= 95; p += 5) {
    want.push_back("LPourCent " + std::to_string(p) + "%");  // 1999 rows: never 100%
    // A band row is 6003 bytes: a step shows after each 4 MiB taken (700 rows).
    if (p == 35 || p == 70) want.push_back("repaint");
  }
  want.push_back("frame hidden");
  EXPECT_EQ(owner.events, want);
}

// Each band of map rows is asked for as the first tile of that band begins, after its step
// is shown: the pixels are read in band by band, not all before the cut's progress shows.
TEST_F(Map_Import, Bands_Of_Rows_Are_Asked_For_As_Their_First_Tile_Begins) {
  St.Tile_Size = 4;
  St.Language = "US";
  for (int32_t height : {10, -10}) {
    const Bytes map = Make_Map(9, height, 24);
    T_Bmp_File_Header fh;
    T_Bmp_Info_Header ih;
    ASSERT_TRUE(Bmp_Headers_Read(map, fh, ih));
    T_Bmp_File_Header tile_fh;
    T_Bmp_Info_Header tile_ih;
    Map_Tile_Headers_Make(24, St.Tile_Size, tile_fh, tile_ih);
    Recording_Owner rec;
    const auto wanted = [&](int64_t first, int64_t count) {
      rec.events.push_back("rows " + std::to_string(first) + " " + std::to_string(count));
    };
    ASSERT_TRUE(Map_Tiles_Cut_24(rec, 9, static_cast<int32_t>(Bmp_Stride(9, 24)), height, map.data() + fh.bfOffBits,
                                 tile_fh, tile_ih, wanted));
    std::vector<std::string> bands, before;
    for (std::size_t i = 0; i < rec.events.size(); ++i)
      if (rec.events[i].rfind("rows ", 0) == 0) {
        bands.push_back(rec.events[i]);
        before.push_back(i > 0 ? rec.events[i - 1] : "");
      }
    // Three columns of three tile rows (4, 4 and 2 map rows): the first column asks for them.
    EXPECT_EQ(bands, (std::vector<std::string>{"rows 0 4", "rows 4 4", "rows 8 2"})) << height;
    EXPECT_EQ(before, std::vector<std::string>(3, "repaint")) << height;
    EXPECT_EQ(rec.events.front(), "LTex2500 Creation of 9 temporary .bmp");
  }
}

TEST_F(Map_Import, French_Caption) {
  St.Language = "FR";
  St.Tile_Size = 4;
  ASSERT_EQ(Import(Make_Map(9, 4, 24)), 0);
  EXPECT_EQ(owner.events.front(), "LTex2500 Création de 3 .bmp temporaires");
}

// Row of tiles by row of tiles: the map is read once, in order. The import may run off the
// window's thread: the pointer is its caller's.
TEST_F(Map_Import, Tiles_Are_Written_Row_By_Row_Leaving_The_Pointer_Alone) {
  St.Tile_Size = 4;
  ui.pointer = -1;
  ASSERT_EQ(Import(Make_Map(8, 8, 24)), 0);
  using V = std::vector<std::string>;
  ASSERT_EQ(owner.files_at_repaint.size(), 4u);
  EXPECT_EQ(owner.files_at_repaint[1], V{"$$$_0_0.bmp"});
  EXPECT_EQ(owner.files_at_repaint[2], (V{"$$$_0_0.bmp", "$$$_1_0.bmp"}));
  EXPECT_EQ(owner.files_at_repaint[3], (V{"$$$_0_0.bmp", "$$$_0_1.bmp", "$$$_1_0.bmp"}));
  EXPECT_EQ(owner.pointer_at_repaint, (std::vector<int>(4, -1)));
  EXPECT_EQ(ui.pointer, -1);
}

TEST_F(Map_Import, Grid_Of_12_Columns_And_11_Rows_Keeps_Every_Tile) {
  St.Tile_Size = 4;
  const Bytes map = Make_Map(12 * 4, 11 * 4 - 1, 8);
  ASSERT_EQ(Import(map), 0);
  EXPECT_EQ(Temp_Files().size(), 132u);
  Expect_Tiles(map);
}

TEST_F(Map_Import, Pixel_Exact_Edges_8_And_24_Bit) {
  St.Tile_Size = 8;
  for (uint16_t bits : {8, 24})
    for (int32_t w : {1, 7, 8, 9, 17})
      for (int32_t h : {1, 8, 15}) {
        std::system(("rm -f '" + St.App_Dir + "/Temp/'*").c_str());
        const Bytes map = Make_Map(w, h, bits);
        ASSERT_EQ(Import(map), 0) << bits << " " << w << "x" << h;
        Expect_Tiles(map);
      }
}

// Rows go to the tile files through a few batches in turn, written while the next ones are
// filled: the right edge tiles (rows ending in zeros) and the full tiles around them, each of
// several batches, come out exact whichever batch carries their rows.
TEST_F(Map_Import, Edge_Tiles_Among_Full_Ones_Whichever_Batch_Carries_Their_Rows) {
  St.Tile_Size = 80;  // three batches a tile, and three reduced copies
  for (uint16_t bits : {8, 24}) {
    std::system(("rm -f '" + St.App_Dir + "/Temp/'*").c_str());
    const Bytes map = Make_Map(2 * 80 + 5, 3 * 80 + 11, bits);
    ASSERT_EQ(Import(map), 0) << bits;
    EXPECT_EQ(Temp_Files().size(), 3u * 4u * 2u);
    Expect_Tiles(map);
  }
}

// A map too wide for one band of rows in the memory a cut may hold is cut a few columns of
// tiles at a time: the same tiles, from a bottom-up and a top-down map, in both depths, and the
// same as the cutters make from the pixels in memory.
TEST_F(Map_Import, Columns_Taken_A_Group_At_A_Time_Give_The_Same_Tiles) {
  St.Tile_Size = 16;  // with one reduced copy
  for (std::size_t band : {std::size_t{1}, std::size_t{16 * 16 * 3 * 2}, std::size_t{128} << 20}) {
    Map_Cut_Band_Bytes(band);
    for (uint16_t bits : {8, 24})
      for (int32_t height : {37, -37}) {
        SCOPED_TRACE(std::to_string(band) + " bytes, " + std::to_string(bits) + " bits, height " +
                     std::to_string(height));
        std::system(("rm -f '" + St.App_Dir + "/Temp/'*").c_str());
        const Bytes map = Make_Map(43, height, bits);
        ASSERT_EQ(Import(map), 0);
        if (height > 0) Expect_Tiles(map);
        std::vector<Bytes> from_file;
        for (const std::string& f : Temp_Files()) from_file.push_back(Get_File(St.App_Dir + "/Temp/" + f));
        std::system(("rm -f '" + St.App_Dir + "/Temp/'*").c_str());
        T_Bmp_File_Header fh, tile_fh;
        T_Bmp_Info_Header ih, tile_ih;
        ASSERT_TRUE(Bmp_Headers_Read(map, fh, ih));
        Map_Tile_Headers_Make(bits, St.Tile_Size, tile_fh, tile_ih);
        const auto stride = static_cast<int32_t>(Bmp_Stride(43, bits));
        Recording_Owner rec;
        std::array<uint8_t, 1024> table{};
        const Bytes t = Test_Colour_Table();
        std::copy(t.begin(), t.end(), table.begin());
        ASSERT_TRUE(bits == 8 ? Map_Tiles_Cut_8(rec, 43, stride, height, map.data() + fh.bfOffBits, tile_fh, tile_ih, table)
                              : Map_Tiles_Cut_24(rec, 43, stride, height, map.data() + fh.bfOffBits, tile_fh, tile_ih));
        std::vector<Bytes> from_memory;
        for (const std::string& f : Temp_Files()) from_memory.push_back(Get_File(St.App_Dir + "/Temp/" + f));
        EXPECT_EQ(from_file.size(), 3u * 3u * 2u);  // tiles and their copies
        EXPECT_TRUE(from_file == from_memory);
      }
  }
  Map_Cut_Band_Bytes(std::size_t{128} << 20);
}

TEST_F(Map_Import, Top_Down_Map_Gives_The_Same_Tiles) {
  St.Tile_Size = 8;
  for (uint16_t bits : {8, 24}) {
    const Bytes bottom_up = Make_Map(13, 11, bits);
    ASSERT_EQ(Import(bottom_up), 0);
    std::vector<Bytes> want;
    for (const std::string& f : Temp_Files()) want.push_back(Get_File(St.App_Dir + "/Temp/" + f));
    // The same picture stored top row first.
    Bytes top_down = bottom_up;
    T_Bmp_File_Header fh;
    T_Bmp_Info_Header ih;
    Bmp_Headers_Read(bottom_up, fh, ih);
    Put_I32_Le(&top_down[22], -11);
    const uint64_t stride = Bmp_Stride(13, bits);
    for (int k = 0; k < 11; ++k)
      std::copy_n(bottom_up.begin() + fh.bfOffBits + k * stride, stride,
                  top_down.begin() + fh.bfOffBits + (10 - k) * stride);
    ASSERT_EQ(Import(top_down), 0);
    std::vector<Bytes> got;
    for (const std::string& f : Temp_Files()) got.push_back(Get_File(St.App_Dir + "/Temp/" + f));
    EXPECT_TRUE(got == want) << bits;
  }
}

TEST_F(Map_Import, Colour_Table_At_The_Info_Header_End_With_Its_Used_Entries) {
  St.Tile_Size = 4;
  // A 108-byte (V4) info header and 4 used entries: the table starts at 14 + 108 and the
  // other 252 entries of the tiles' table are 0.
  Bmp_Spec s;
  s.Width = 4, s.Height = 4, s.Bits = 8, s.Info_Size = 108, s.Clr_Used = 4;
  const Bytes four = Test_Colour_Table(4);
  s.Extra = Cat(Bytes(68, 0x77), four);
  s.Pixels = Pattern_Rows(4, 4, 8);
  ASSERT_EQ(Import(Make_Bmp(s)), 0);
  const Bytes tile = Get_File(Map_Tile_File(Tile_Suffix_Of(0, 0)));
  Bytes want_table = four;
  want_table.resize(1024, 0);
  EXPECT_TRUE(std::equal(want_table.begin(), want_table.end(), tile.begin() + 54));
}

TEST_F(Map_Import, An_Old_Tile_File_Is_Replaced) {
  St.Tile_Size = 4;
  Put_File(Map_Tile_File(Tile_Suffix_Of(0, 0)), Bytes(99999, 0x55));
  const Bytes map = Make_Map(4, 4, 24);
  ASSERT_EQ(Import(map), 0);
  Expect_Tiles(map);
}

// ---- Refused maps ---------------------------------------------------------------------

struct Bad_Map {
  const char* name;
  Bytes file;
  Bmp_Fault fault;
};

std::vector<Bad_Map> Bad_Maps() {
  std::vector<Bad_Map> rows;
  auto spec = [] {
    Bmp_Spec s;
    s.Width = 6, s.Height = 5, s.Bits = 24;
    s.Pixels = Pattern_Rows(6, 5, 24);
    return s;
  };
  auto with = [&](const char* name, Bmp_Fault fault, auto change) {
    Bmp_Spec s = spec();
    change(s);
    if (s.Pixels.empty()) s.Pixels = Pattern_Rows(std::max(s.Width, 1), std::max(std::abs(s.Height), 1), 24);
    rows.push_back({name, Make_Bmp(s), fault});
  };
  for (uint16_t bits : {1, 4, 16, 32})
    with("depth", Bmp_Fault::Bad_Bit_Count, [&](Bmp_Spec& s) { s.Bits = bits; });
  with("no BM", Bmp_Fault::Not_Bmp, [](Bmp_Spec& s) { s.Mark[0] = 'X'; });
  with("width 0", Bmp_Fault::Bad_Size, [](Bmp_Spec& s) { s.Width = 0; });
  with("negative width", Bmp_Fault::Bad_Size, [](Bmp_Spec& s) { s.Width = -6; });
  with("height 0", Bmp_Fault::Bad_Size, [](Bmp_Spec& s) { s.Height = 0; });
  with("height INT32_MIN", Bmp_Fault::Bad_Size, [](Bmp_Spec& s) { s.Height = INT32_MIN; });
  with("compressed RLE8", Bmp_Fault::Compressed, [](Bmp_Spec& s) { s.Bits = 8, s.Compression = 1; });
  with("bit fields", Bmp_Fault::Compressed, [](Bmp_Spec& s) { s.Compression = 3; });
  with("info header of 12", Bmp_Fault::Bad_Layout, [](Bmp_Spec& s) { s.Info_Size = 12; });
  with("info header beyond the file", Bmp_Fault::Too_Short, [](Bmp_Spec& s) { s.Info_Size = 100000; });
  with("planes 2", Bmp_Fault::Bad_Layout, [](Bmp_Spec& s) { s.Planes = 2; });
  with("offset inside the headers", Bmp_Fault::Bad_Layout, [](Bmp_Spec& s) { s.Off_Bits = 20; });
  with("offset beyond the file", Bmp_Fault::Pixels_Beyond_File, [](Bmp_Spec& s) { s.Off_Bits = 0xFFFFFFF0; });
  with("one byte short", Bmp_Fault::Pixels_Beyond_File, [](Bmp_Spec& s) { s.Pixels.pop_back(); });
  with("huge height", Bmp_Fault::Pixels_Beyond_File, [](Bmp_Spec& s) { s.Height = 0x7FFFFFFF; });
  with("huge width", Bmp_Fault::Pixels_Beyond_File, [](Bmp_Spec& s) { s.Width = 0x7FFFFFFF; });
  with("300 colours", Bmp_Fault::Bad_Colour_Table, [](Bmp_Spec& s) {
    s.Bits = 8, s.Clr_Used = 300, s.Extra = Test_Colour_Table(), s.Pixels = Pattern_Rows(6, 5, 8);
  });
  with("colour table over the pixels", Bmp_Fault::Bad_Colour_Table, [](Bmp_Spec& s) {
    s.Bits = 8, s.Extra = Test_Colour_Table(16), s.Pixels = Pattern_Rows(6, 5, 8);
    s.Pixels.resize(2000, 0);  // the 256 entries would run into the pixels at 54 + 64
  });
  Bytes short_file = Make_Bmp(spec());
  short_file.resize(53);
  rows.push_back({"53 bytes", short_file, Bmp_Fault::Too_Short});
  rows.push_back({"empty", Bytes{}, Bmp_Fault::Too_Short});
  return rows;
}

TEST(Map_Bmp_Read_Headers, Faults) {
  for (const Bad_Map& row : Bad_Maps()) {
    Map_Bmp_Info info;
    EXPECT_EQ(Map_Bmp_Read_Headers(row.file, 2000, info), row.fault) << row.name;
  }
}

TEST(Map_Bmp_Read_Headers, Tile_Numbers_Must_Fit_16_Bits) {
  Bmp_Spec s;
  s.Width = 200, s.Height = 200, s.Bits = 8, s.Extra = Test_Colour_Table();
  s.Pixels = Pattern_Rows(200, 200, 8);
  Map_Bmp_Info info;
  EXPECT_EQ(Map_Bmp_Read_Headers(Make_Bmp(s), 1, info), Bmp_Fault::Too_Large);  // 40000 tiles
  EXPECT_EQ(Map_Bmp_Read_Headers(Make_Bmp(s), 2, info), Bmp_Fault::None);       // 10000
  EXPECT_EQ(Map_Bmp_Read_Headers(Make_Bmp(s), 0, info), Bmp_Fault::Too_Large);
}

TEST_F(Map_Import, Refused_Maps_Write_Nothing_And_Touch_No_Control) {
  for (const Bad_Map& row : Bad_Maps()) {
    ui.pointer = -1;
    EXPECT_EQ(Import(row.file), 1) << row.name;
    EXPECT_TRUE(Temp_Files().empty()) << row.name;
    EXPECT_TRUE(owner.events.empty()) << row.name;
    EXPECT_EQ(ui.pointer, -1) << row.name;
  }
}

TEST_F(Map_Import, Missing_File_Or_Folder) {
  int16_t err = -1;
  Map_Bmp_Import(owner, app.File("none.bmp"), err);
  EXPECT_EQ(err, 1);
  Map_Bmp_Import(owner, app.Path(), err);
  EXPECT_EQ(err, 1);
  EXPECT_TRUE(owner.events.empty());
  EXPECT_EQ(ui.pointer, Pointer_Default);
}

TEST_F(Map_Import, A_Tile_That_Cannot_Be_Written) {
  St.Tile_Size = 4;
  std::system(("rm -rf '" + St.App_Dir + "/Temp' && touch '" + St.App_Dir + "/Temp'").c_str());
  EXPECT_EQ(Import(Make_Map(8, 8, 24)), 1);
  EXPECT_EQ(owner.events.back(), "frame hidden");
  EXPECT_EQ(ui.pointer, Pointer_Default);
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// The end of a test's part run in a child process: its failures say themselves there, and its
// exit code says whether there were any.
[[noreturn]] void End_Child() {
  std::fflush(nullptr);
  ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Waits for that child: it passed, and the limit it ends with exit code 3 without (named by
// `limit`) could be set.
void Expect_Child_Passed(pid_t child, const char* limit) {
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ASSERT_NE(WEXITSTATUS(status), 3) << "no " << limit << " could be set";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures above, from the child";
}

// The rows of a tile are written while the cutter goes on: a write that fails there (a file
// size limit, in a child process) still fails the cut, says the folder and why, and leaves no
// tile behind once the cut tiles are removed.
TEST_F(Map_Import, A_Row_Write_That_Fails_While_The_Cut_Goes_On_Fails_The_Cut) {
  const Bytes map = Make_Map(2000, 2001, 24);  // two tiles: the failure comes in the first
  Put_File(Map_Path(), map);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{std::size_t{1} << 20, std::size_t{1} << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    int16_t err = 0;
    Map_Bmp_Import(owner, Map_Path(), err);
    EXPECT_EQ(err, 1);
    std::string detail;
    EXPECT_EQ(Map_Import_Failure(Map_Path(), St.Tile_Size, detail), msg::Tiles_Not_Written);
    EXPECT_NE(detail.find(St.App_Dir + "/Temp"), std::string::npos) << detail;
    EXPECT_EQ(owner.events.back(), "frame hidden");
    Tiles_Cut_Delete();
    EXPECT_TRUE(Temp_Files().empty());
    End_Child();
  }
  Expect_Child_Passed(child, "file size limit");
}

// A write that fails in one writer ends the cut while the other writer has not even taken its
// half of the band: the cutter hears of it at once, says the folder and why, and leaves no tile
// behind; nothing waits for the writer that never came. The band's third tile is one pixel
// wide and the map's top row ends where the memory ends: a row of it read wider than the map
// is read beyond. Writer 1 (the third tile) is held until writer 0's first tile has failed
// (a file size limit, in a child process that an alarm ends if the cut never does).
TEST_F(Map_Import, A_Write_Failed_By_One_Writer_Ends_The_Cut_While_The_Other_Is_Held) {
  St.Tile_Size = 512;
  constexpr int32_t width = 2 * 512 + 1, height = 512 + 1;
  const auto stride = static_cast<std::size_t>(Bmp_Stride(width, 24));
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = stride * height, room = (bytes + page - 1) / page * page;
  // The pixels end against a page that cannot be read.
  auto* base = static_cast<uint8_t*>(
      ::mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(base, MAP_FAILED);
  ASSERT_EQ(::mprotect(base + room, page, PROT_NONE), 0);
  uint8_t* const pixels = base + room - bytes;
  for (std::size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Map_Tile_Headers_Make(24, St.Tile_Size, fh, ih);
  ASSERT_TRUE(Make_Dirs(Temp_Dir()));
  const std::string first_tile = Map_Tile_File(Tile_Suffix_Of(0, 0));

  std::mutex m;
  std::condition_variable changed;
  bool held = false, seen = false, released = false;
  Map_Cut_Writer_Gate([&](int writer) {
    std::unique_lock lock(m);
    if (writer == 0) {
      // Writer 0 takes nothing before the first tile's file is there: seen there, it can only
      // go when that writer's write fails.
      if (seen) return;
      lock.unlock();
      while (!File_Exists(first_tile)) std::this_thread::yield();
      lock.lock();
      seen = true;
      changed.notify_all();
      return;
    }
    held = true;
    changed.notify_all();
    // Released once the first tile's failed file is gone.
    changed.wait(lock, [&] { return released; });
  });
  Put_File(Map_Path(), Make_Map(width, height, 24));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{std::size_t{64} << 10, std::size_t{64} << 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    std::thread watch([&] {
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return held && seen; });
      }
      // Removed when its write fails.
      while (File_Exists(first_tile)) std::this_thread::yield();
      const std::lock_guard lock(m);
      released = true;
      changed.notify_all();
    });
    Recording_Owner rec;
    const bool ok = Map_Tiles_Cut_24(rec, width, static_cast<int32_t>(stride), height, pixels, fh, ih);
    EXPECT_FALSE(ok);
    watch.join();
    EXPECT_EQ(rec.events.back(), "frame hidden");
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "LNbTex  4"), 0) << "a band began after the failure";
    // The map is sound: the tiles could not be written, in the run's folder.
    std::string detail;
    EXPECT_EQ(Map_Import_Failure(Map_Path(), St.Tile_Size, detail), msg::Tiles_Not_Written);
    EXPECT_NE(detail.find(St.App_Dir + "/Temp"), std::string::npos) << detail;
    Tiles_Cut_Delete();
    EXPECT_TRUE(Temp_Files().empty());
    End_Child();
  }
  Map_Cut_Writer_Gate({});
  Expect_Child_Passed(child, "file size limit");
  ::munmap(base, room + page);
}

// A stop asked while a map is cut ends the cut at once, and it is looked at every few
// megabytes of map within a tile, not only between tiles: one 2000-pixel tile of 24 bits
// (12 MB) is asked several times on its way.
TEST_F(Map_Import, AStopIsLookedAtEveryFewMegabytesAndEndsTheCut) {
  const Bytes map = Make_Map(2000, 2000, 24);
  ASSERT_EQ(Import(map), 0);
  std::vector<int> at;
  for (const std::string& p : owner.percent_at_ask) at.push_back(p.empty() ? 0 : std::stoi(p));
  ASSERT_GE(at.size(), 3u);
  at.push_back(100);
  for (std::size_t i = 1; i < at.size(); ++i)
    EXPECT_LE(at[i] - at[i - 1], 40) << "a stretch of the tile with no look at a stop, from " << at[i - 1] << "%";
  const std::size_t asks = owner.percent_at_ask.size();
  Tiles_Cut_Delete();

  // Nothing more is shown, so no more rows are taken, once a stop is asked. Besides the looks
  // at each step, the stop is looked at while rows come slowly: a run may look fewer times than
  // the first, and then ends whole without reaching that ask.
  for (int stop_at = 1; stop_at <= static_cast<int>(asks); ++stop_at) {
    owner.percent_at_ask.clear();
    owner.events.clear();
    std::size_t events_at_stop = 0;
    owner.stop = [&, stop_at](int ask) {
      if (ask == stop_at) events_at_stop = owner.events.size();
      return ask >= stop_at;
    };
    const int16_t err = Import(map);
    if (err == 0 && owner.percent_at_ask.size() < static_cast<std::size_t>(stop_at)) {
      Tiles_Cut_Delete();
      continue;
    }
    EXPECT_EQ(err, 1) << stop_at;
    ASSERT_GE(owner.events.size(), events_at_stop + 1);
    EXPECT_EQ(owner.events.size(), events_at_stop + 1) << "the cut went on after its stop, ask " << stop_at;
    EXPECT_EQ(owner.events.back(), "frame hidden");
    Tiles_Cut_Delete();
    EXPECT_TRUE(Temp_Files().empty()) << stop_at;
  }
}

// The bytes this process has read from files so far (all its threads).
std::size_t Bytes_Read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::size_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// A stop asked while a band of the map is cut ends the cut within that band: no row of a
// later band is read. Four bands of 12 MB; the stop comes at the first look within the first.
TEST_F(Map_Import, AStopEndsTheCutWithinItsBand) {
  const Bytes map = Make_Map(2000, 4 * 2000, 24);
  const std::size_t band = (map.size() - 54) / 4;
  Put_File(Map_Path(), map);
  int asks = 0, stop_ask = 0;
  std::size_t read_at_stop = 0;
  owner.stop = [&](int ask) {
    // The first look once the band's rows are being taken.
    if (stop_ask == 0 && !owner.percents.empty() && owner.percents.back() != "0%") {
      stop_ask = ask;
      read_at_stop = Bytes_Read();
    }
    asks = ask;
    return stop_ask != 0;
  };
  const std::size_t before = Bytes_Read();
  int16_t err = 0;
  Map_Bmp_Import(owner, Map_Path(), err);
  EXPECT_EQ(err, 1);
  ASSERT_GT(stop_ask, 0);
  EXPECT_EQ(asks, stop_ask) << "asked again after the stop";
  ASSERT_GT(read_at_stop, before) << "the stop came before any row was read";
  // A run of the next band is a fraction of a megabyte; the whole map is four bands.
  EXPECT_LE(Bytes_Read() - before, band + (std::size_t{1} << 20)) << "rows read beyond the band of the stop";
  EXPECT_EQ(owner.events.back(), "frame hidden");
  Tiles_Cut_Delete();
  EXPECT_TRUE(Temp_Files().empty());
}

// A stop drops the band in hand: each writer's reads end within a few runs of rows, not at the
// band's end. One band of 24 MB, a tile to each writer; the stop comes at the first look once
// its rows are taken. The writers read on until the cutter has passed the stop on to them, and
// on a loaded machine (a sanitizer build beside other tests) that took 19 runs of 192 KB: the
// bound is a third of the band, which a band read to its end still overshoots by far.
TEST_F(Map_Import, AStopDropsTheBandInHandAndItsReadsEnd) {
  const Bytes map = Make_Map(4000, 2000, 24);
  Put_File(Map_Path(), map);
  int stop_ask = 0;
  std::size_t read_at_stop = 0;
  owner.stop = [&](int ask) {
    if (stop_ask == 0 && !owner.percents.empty() && owner.percents.back() != "0%") {
      stop_ask = ask;
      read_at_stop = Bytes_Read();
    }
    return stop_ask != 0;
  };
  int16_t err = 0;
  Map_Bmp_Import(owner, Map_Path(), err);
  const std::size_t after = Bytes_Read();
  EXPECT_EQ(err, 1);
  ASSERT_GT(stop_ask, 0) << "the cut ended before a look at the stop within its band";
  EXPECT_LT(after - read_at_stop, (map.size() - 54) / 3) << "the band went on being read after the stop";
  Tiles_Cut_Delete();
  EXPECT_TRUE(Temp_Files().empty());
}

// A map file cut short while it is cut (another program writing it) ends the cut as a map that
// cannot be read, with nothing left: its rows are read, not mapped, so the program goes on.
TEST_F(Map_Import, AMapCutShortWhileItIsCutEndsTheCutAndTheProgramGoesOn) {
  const Bytes map = Make_Map(2000, 2 * 2000, 24);
  Put_File(Map_Path(), map);
  bool cut_short = false;
  owner.stop = [&](int) {
    if (!cut_short && !owner.percents.empty() && owner.percents.back() != "0%") {
      cut_short = ::truncate(Map_Path().c_str(), 54 + 6000 * 10) == 0;
    }
    return false;
  };
  int16_t err = 0;
  Map_Bmp_Import(owner, Map_Path(), err);
  ASSERT_TRUE(cut_short);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(owner.events.back(), "frame hidden");
  // Said as the map's own fault: it is no longer the file its header describes.
  std::string detail;
  EXPECT_NE(Map_Import_Failure(Map_Path(), St.Tile_Size, detail), msg::Tiles_Not_Written);
  Tiles_Cut_Delete();
  EXPECT_TRUE(Temp_Files().empty());
}

// A map many tiles wide: the tiles of a band are written side by side a group at a time,
// their files open meanwhile, never so many that a process's usual limit on open files (here
// 256, in a child process) refuses one. 150 columns of tiles with their reduced copies.
TEST_F(Map_Import, AMapManyTilesWideIsCutWithinTheLimitOfOpenFiles) {
  St.Tile_Size = 16;
  const Bytes map = Make_Map(150 * 16 - 5, 2 * 16 + 3, 24);
  Put_File(Map_Path(), map);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{256, 256};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
    int16_t err = -1;
    Map_Bmp_Import(owner, Map_Path(), err);
    EXPECT_EQ(err, 0);
    Expect_Tiles(map);
    End_Child();
  }
  Expect_Child_Passed(child, "limit of open files");
}

// The rows of the map go into more pieces than one read fills (the system takes at most
// IOV_MAX): each read goes on where the one before stopped, for whole rows and for parts of
// rows, in both depths.
TEST_F(Map_Import, RowsInMorePiecesThanOneReadFillsGiveTheSameTiles) {
  St.Tile_Size = 16;
  for (std::size_t pieces : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
    Map_Cut_Read_Pieces(pieces);
    // Six tiles a band, three a writer: parts of rows. One tile as wide as the map, whose
    // rows have no padding: whole rows, one run of them.
    for (int32_t width : {5 * 16 + 3, 16})
      for (uint16_t bits : {8, 24}) {
        SCOPED_TRACE(std::to_string(pieces) + " pieces a read, width " + std::to_string(width) + ", " +
                     std::to_string(bits) + " bits");
        std::system(("rm -f '" + St.App_Dir + "/Temp/'*").c_str());
        const Bytes map = Make_Map(width, 2 * 16 + 5, bits);
        ASSERT_EQ(Import(map), 0);
        Expect_Tiles(map);
      }
  }
  Map_Cut_Read_Pieces(IOV_MAX);
}

}  // namespace
}  // namespace vx::test
