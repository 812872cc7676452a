#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <filesystem>

#include "bmp_fixtures.h"
#include "image_analyse.h"

using namespace tekvue;
using namespace tekvue_test;
namespace fs = std::filesystem;

namespace {

// Shared state for the analyser tests; hooks and V persist across several Run calls in one test,
// which is how the palette tests see what earlier runs remembered.
class TekvueAnalyse : public ::testing::Test {
 protected:
  void SetUp() override {
    V.App_Dir = dir.Path();
    V.Temp_Base = dir / "$TBmp$";
    // The chooser records the current palette path it was handed, then cancels when next_palette
    // is empty and picks next_palette otherwise.
    hooks.Palette_Choose = [this](const std::string& current, std::string& chosen, int16_t& cancelled) {
      choose_calls.push_back(current);
      if (next_palette.empty()) {
        cancelled = 1;
      } else {
        chosen = next_palette;
        cancelled = 0;
      }
    };
    hooks.Palette_Box_Show = [this](const std::string& p) { shown.push_back(p); };
  }

  Analyse_Result Run(const std::string& name, const Bytes& content) {
    Write_File(dir / name, content);
    return Run_Path(dir / name);
  }
  Analyse_Result Run_Path(const std::string& path) {
    // Resetting the counter before each analysis makes the first temp file of every run number 1,
    // which is the name Temp1() checks for.
    V.Temp_Counter = 0;
    return Image_Analyse(path, V, hooks);
  }
  std::string Temp1() const { return Temp_File_Name(V.Temp_Base, 1); }

  Temp_Folder dir;
  Viewer_State V;
  Analyse_Hooks hooks;
  std::string next_palette;
  std::vector<std::string> choose_calls;
  std::vector<std::string> shown;
};

// Exactly 65536 bytes, the one length accepted as a 256 by 256 raw texture. Values change per byte
// and per row so that a shifted copy is caught: k = 1 gives 7, and k = 256 gives 1792 + 1, which
// is 1 after the 8-bit cast.
Bytes Raw_Texture() {
  Bytes b(65536);
  for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k * 7 + k / 256);
  return b;
}


// The number is appended without padding and ".Bmp" follows it directly, so 12 gives
// "$TBmp$12.Bmp".
TEST(TekvueTexts, TempNameHasOneSpelling) {
  EXPECT_EQ(Temp_File_Name("/t/$TBmp$", 1), "/t/$TBmp$1.Bmp");
  EXPECT_EQ(Temp_File_Name("/t/$TBmp$", 12), "/t/$TBmp$12.Bmp");
}

TEST_F(TekvueAnalyse, NameAndExtensionErrors) {
  struct Case {
    std::string name;
    int16_t err;
  } cases[] = {
      {"photo.jpeg", Err_Bad_Name},  // four-letter extension fails the name check
      {"bad+name.bmp", Err_Bad_Name},
      // A name the check refuses only for its missing extension has none.
      {"readme", Err_No_Ext},
      {"trailing.", Err_No_Ext},
      {"côté", Err_No_Ext},
      {"bad+name", Err_Bad_Name},
      {"a.b.c", Err_Bad_Name},
      {"blank .", Err_Bad_Name},
  };
  // A refused name keeps Out_Path as the given path and leaves Bit_Depth at 0. None of these cases
  // reaches the palette dialog.
  for (const auto& c : cases) {
    const Analyse_Result r = Run(c.name, Raw_Texture());
    EXPECT_EQ(r.Err_Code, c.err) << c.name;
    EXPECT_EQ(r.Out_Path, dir / c.name);
    EXPECT_EQ(r.Bit_Depth, 0);
  }
  EXPECT_TRUE(choose_calls.empty());
  // An empty path and a path ending in a slash have no file name at all.
  EXPECT_EQ(Run_Path("").Err_Code, Err_Bad_Name);
  EXPECT_EQ(Run_Path(dir.Path() + "/").Err_Code, Err_Bad_Name);
}

// These extensions are matched in any letter case and passed straight on with depth 2 and no size,
// so the files need not exist.
TEST_F(TekvueAnalyse, LoaderExtensionsAreNotRead) {
  for (const std::string ext : {"CUR", "ico", "Rle", "WMF", "emf", "gif", "JPG"}) {
    const std::string path = dir / ("missing." + ext);  // not even there
    const Analyse_Result r = Run_Path(path);
    EXPECT_EQ(r.Err_Code, 0) << ext;
    EXPECT_EQ(r.Bit_Depth, 2) << ext;
    EXPECT_EQ(r.Out_Path, path);
    EXPECT_EQ(r.Img_Width, 0);
    EXPECT_EQ(r.Img_Height, 0);
  }
}

// The palette path is already set, so the table is loaded from it without a dialog and
// Palette_Loaded becomes 1.
TEST_F(TekvueAnalyse, RawTextureBecomes8BitBitmap) {
  const Bytes pal = Palette_Bytes({{1, 2, 3}, {10, 20, 30}}, {200, 100, 50});
  Write_File(dir / "fs5.pal", pal);
  V.Palette_Path = dir / "fs5.pal";
  const Bytes raw = Raw_Texture();
  // Set directly rather than through Run_Path: the counter is raised before the name is built, so
  // 4 gives "$TBmp$5.Bmp".
  V.Temp_Counter = 4;
  Write_File(dir / "tex.r8", raw);
  const Analyse_Result r = Image_Analyse(dir / "tex.r8", V, hooks);

  EXPECT_EQ(r.Err_Code, 0);
  EXPECT_EQ(r.Bit_Depth, 1);
  EXPECT_EQ(r.Is_256, 1);
  EXPECT_EQ(r.Img_Width, 256);
  EXPECT_EQ(r.Img_Height, 256);
  EXPECT_EQ(V.Temp_Counter, 5);
  EXPECT_EQ(r.Out_Path, V.Temp_Base + "5.Bmp");
  EXPECT_EQ(V.Palette_Loaded, 1);
  EXPECT_TRUE(choose_calls.empty());

  // 66614 is 14 bytes of file header, 40 bytes of info header, a 1024-byte colour table and 65536
  // pixel bytes. 1078 is the same total without the pixels.
  const Bytes out = Read_File(r.Out_Path);
  ASSERT_EQ(out.size(), 66614u);
  EXPECT_EQ(out[0], 'B');
  EXPECT_EQ(out[1], 'M');
  struct Field {
    size_t at, size;
    uint32_t value;
  } fields[] = {{2, 4, 66614}, {6, 4, 0},     {10, 4, 1078}, {14, 4, 40},  {18, 4, 256},
                {22, 4, 256},  {26, 2, 1},    {28, 2, 8},    {30, 4, 0},   {34, 4, 65536},
                {38, 4, 3890}, {42, 4, 3800}, {46, 4, 0},    {50, 4, 0}};
  for (const auto& f : fields) EXPECT_EQ(f.size == 2 ? Get16(out, f.at) : Get32(out, f.at), f.value) << "offset " << f.at;
  // Colour table: blue, green, red, 0 per entry.
  for (int k = 0; k < 256; ++k) {
    // The palette file stores red, green, blue triples, and each becomes a blue, green, red, 0
    // quad.
    EXPECT_EQ(out[54 + 4 * k], pal[3 * k + 2]) << k;
    EXPECT_EQ(out[54 + 4 * k + 1], pal[3 * k + 1]) << k;
    EXPECT_EQ(out[54 + 4 * k + 2], pal[3 * k]) << k;
    EXPECT_EQ(out[54 + 4 * k + 3], 0) << k;
  }
  // Pixel bytes are copied unchanged. With a positive height a bitmap is stored bottom-up, so the
  // first raw row becomes the bottom row.
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin() + 1078));
}

TEST_F(TekvueAnalyse, RawTextureAsksForPaletteOnce) {
  // Cancelled: error 8, nothing written.
  EXPECT_EQ(Run("tex.r8", Raw_Texture()).Err_Code, Err_No_Palette);
  ASSERT_EQ(choose_calls.size(), 1u);
  // No palette is remembered yet, so the chooser is handed an empty current path.
  EXPECT_EQ(choose_calls[0], "");
  EXPECT_FALSE(fs::exists(Temp1()));
  EXPECT_TRUE(shown.empty());

  // Chosen: remembered and shown in the palette box.
  Write_File(dir / "fs5.pal", Palette_Bytes({{9, 8, 7}}));
  next_palette = dir / "fs5.pal";
  const Analyse_Result r = Run("tex.r8", Raw_Texture());
  EXPECT_EQ(r.Err_Code, 0);
  EXPECT_EQ(V.Palette_Path, next_palette);
  EXPECT_EQ(shown, std::vector<std::string>{next_palette});
  // The palette triple is 9, 8, 7, so the table starts with blue 7 and has red 9 at index 2.
  EXPECT_EQ(V.Palette_Table[0], 7);
  EXPECT_EQ(V.Palette_Table[2], 9);

  // The table is loaded once; a palette file that no longer has 768 bytes is error 8
  // without a new dialog.
  Write_File(dir / "fs5.pal", Palette_Bytes({{1, 1, 1}}));
  // The file now holds other colours, yet the table keeps 7. It is not read again once loaded, but
  // the file's length is still checked on each run.
  EXPECT_EQ(Run("tex.r8", Raw_Texture()).Err_Code, 0);
  EXPECT_EQ(V.Palette_Table[0], 7);
  Write_File(dir / "fs5.pal", Bytes(767, 0));
  EXPECT_EQ(Run("tex.r8", Raw_Texture()).Err_Code, Err_No_Palette);
  fs::remove(dir / "fs5.pal");
  EXPECT_EQ(Run("tex.r8", Raw_Texture()).Err_Code, Err_No_Palette);
  // Only the first, cancelled run and the run that chose fs5.pal opened the dialog.
  EXPECT_EQ(choose_calls.size(), 2u);
}

// Files with other extensions are judged by content: a "BM" start is passed on as a bitmap file
// with depth 2.
TEST_F(TekvueAnalyse, OtherFilesByLengthAndSignature) {
  Bytes bm = {'B', 'M', 1, 2, 3, 4, 5};
  bm.resize(300, 0x55);
  Analyse_Result r = Run("pic.dat", bm);
  EXPECT_EQ(r.Err_Code, 0);
  EXPECT_EQ(r.Conv_Kind, Conv_Bm_File);
  EXPECT_EQ(r.Bit_Depth, 2);
  // Read in place: no copy of a whole bitmap.
  EXPECT_EQ(r.Out_Path, dir / "pic.dat");
  EXPECT_FALSE(fs::exists(Temp1()));

  struct Case {
    std::string name;
    Bytes content;
  } not_pictures[] = {
      {"empty.dat", {}},
      {"b.dat", {'B'}},
      {"text.txt", Bytes(100, 'x')},
      {"png.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}},
      {"almost.r8", Bytes(65535, 1)},
      {"over.r8", Bytes(65537, 1)},
  };
  // A raw texture must be exactly 65536 bytes, so one byte fewer or more is refused. A PNG
  // signature is not recognised by content.
  for (const auto& c : not_pictures) {
    r = Run(c.name, c.content);
    EXPECT_EQ(r.Err_Code, Err_Not_Picture) << c.name;
  }
  EXPECT_TRUE(choose_calls.empty());
  // A missing file of an unknown kind is reported as not a picture rather than as a read error.
  EXPECT_EQ(Run_Path(dir / "gone.dat").Err_Code, Err_Not_Picture);
}

// Opening a FIFO that has no writer blocks under POSIX, and /dev/zero never ends, so an analyser
// that opened or read these naively would hang. The time limit catches that.
TEST_F(TekvueAnalyse, SpecialFilesNeverBlock) {
  ASSERT_EQ(::mkfifo((dir / "pipe.r8").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.dat");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run_Path(dir / "pipe.r8").Err_Code, Err_Not_Picture);
  EXPECT_EQ(Run_Path(dir / "folder.dat").Err_Code, Err_Not_Picture);
  // Through a .bmp name, a stream of zero bytes fails the "BM" signature check.
  fs::create_symlink("/dev/zero", dir / "zero.bmp");
  EXPECT_EQ(Run_Path(dir / "zero.bmp").Err_Code, Err_Bad_Bmp_Header);
  fs::create_symlink("/dev/zero", dir / "zero.r8");
  EXPECT_EQ(Run_Path(dir / "zero.r8").Err_Code, Err_Not_Picture);
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  EXPECT_EQ(Run_Path(dir / "pipe.bmp").Err_Code, Err_Bad_Bmp_Header);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The .bmp extension wins over the raw texture length, so no palette is asked for.
TEST_F(TekvueAnalyse, A65536ByteBmpIsABitmap) {
  Bytes b = Bmp_Header(100, 100, 8, 0, 1078);
  b.resize(65536, 0);
  const Analyse_Result r = Run("big.BMP", b);
  EXPECT_EQ(r.Err_Code, 0);
  EXPECT_EQ(r.Bit_Depth, 8);
  EXPECT_EQ(r.Out_Path, dir / "big.BMP");
  EXPECT_TRUE(choose_calls.empty());
}

TEST_F(TekvueAnalyse, BmpHeaderChecks) {
  // Only the 12-byte OS/2 and 40-byte info headers are accepted here. Pictures that need a colour
  // table, such as 4-bit and 1-bit, come back with depth 2 for the loader.
  Bytes ok4 = Bmp_Header(1, 1, 4, 0, 54);  // 4 bits, no colour table: left to the loader
  ok4.resize(58, 0);
  struct Case {
    std::string what;
    Bytes content;
    int16_t err, depth;
  } cases[] = {
      {"14 bytes", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Err_Bad_Bmp_Header, 0},
      {"not BM", [] { Bytes b = Bmp_Header(4, 4, 24, 0, 54); b[0] = 'X'; b.resize(200); return b; }(),
       Err_Bad_Bmp_Header, 0},
      {"54 bytes, pixels missing", Bmp_Header(1, 1, 24, 0, 54), Err_Short_File, 0},
      {"58 bytes", ok4, 0, 2},
      {"unknown header size", [] { Bytes b = Bmp_Header(4, 4, 24, 0, 54); Put32(b, 14, 30); b.resize(200); return b; }(),
       Err_Bad_Bmp_Header, 0},
      // The old OS/2 header of 12 bytes: a whole picture in 54 bytes or less.
      {"OS/2 24 bits, 2 x 2, 42 bytes", Os2_Bmp(2, 2, 24), 0, 24},
      {"OS/2 8 bits, 1 x 1, 30 + 3 colours", Os2_Bmp(1, 1, 8, 3), 0, 8},
      {"OS/2 1 bit, 8 x 2", Os2_Bmp(8, 2, 1), 0, 2},
      {"OS/2 header cut", [] { Bytes b = Os2_Bmp(2, 2, 24); b.resize(20); return b; }(), Err_Short_File, 0},
  };
  // The OS/2 24-bit 2 by 2 case is 14 + 12 header bytes plus two rows of 6 pixel bytes padded to
  // 8, which makes 42 bytes.
  for (const auto& c : cases) {
    const Analyse_Result r = Run("h.bmp", c.content);
    EXPECT_EQ(r.Err_Code, c.err) << c.what;
    EXPECT_EQ(r.Bit_Depth, c.depth) << c.what;
  }
}

TEST_F(TekvueAnalyse, Bitmaps8And24ShownAsTheyAre) {
  struct Case {
    int32_t w, h;
    uint16_t bits;
    int32_t out_w, out_h;
    int16_t is256;
  } cases[] = {
      {256, 256, 24, 256, 256, 1}, {256, 256, 8, 256, 256, 1}, {100, 50, 8, 100, 50, 0},
      {256, -256, 24, 256, 256, 1},  // top-down
      {3, -2, 24, 3, 2, 0},          {256, 255, 24, 256, 255, 0},
  };
  for (const auto& c : cases) {
    // An 8-bit bitmap carries a 1024-byte colour table after the 54 header bytes, and a 24-bit one
    // carries none.
    const uint32_t offset = c.bits == 8 ? 1078 : 54;
    Bytes b = Bmp_Header(c.w, c.h, c.bits, 0, offset);
    // The height is used as an absolute value because a negative height marks a top-down bitmap of
    // the same size.
    b.resize(offset + Stride(c.w, c.bits) * static_cast<size_t>(std::abs(c.h)), 0);
    const Analyse_Result r = Run("p.bmp", b);
    EXPECT_EQ(r.Err_Code, 0) << c.w << "x" << c.h;
    EXPECT_EQ(r.Bit_Depth, c.bits);
    EXPECT_EQ(r.Conv_Kind, 0);
    EXPECT_EQ(r.Img_Width, c.out_w);
    EXPECT_EQ(r.Img_Height, c.out_h);
    // Is_256 is 1 only for exactly 256 by 256. Width 256 with height 255 gives 0.
    EXPECT_EQ(r.Is_256, c.is256) << c.w << "x" << c.h;
    EXPECT_EQ(r.Out_Path, dir / "p.bmp");
  }
}

TEST_F(TekvueAnalyse, DamagedSizesAreRefused) {
  // Builds a header with any width, height and offset. For 16 bits it starts from the 1 by 1
  // fixture, with masks when comp is 3, then overwrites offset, width and height and cuts or pads
  // the file to total bytes.
  auto sized = [](int32_t w, int32_t h, uint16_t bits, uint32_t comp, uint32_t offset, size_t total) {
    Bytes b = Bmp16(1, 1, comp == 3 ? 86 : 0, 0xF800, 0x7E0, 0x1F, {{0}});
    if (bits != 16) b = Bmp_Header(w, h, bits, comp, offset);
    Put32(b, 10, offset);
    Put32(b, 18, static_cast<uint32_t>(w));
    Put32(b, 22, static_cast<uint32_t>(h));
    b.resize(total, 0);
    return b;
  };
  // One byte short for 24 bits, 3 by 2: each row is 9 bytes padded to 12, so the file needs 54 +
  // 24 bytes, and 77 are given. The largest header must still come out as short, so the needed
  // size must not wrap to a small number.
  struct Case {
    std::string what;
    Bytes content;
    int16_t err;
  } cases[] = {
      // A file that ends before what its header announces is said to be cut short.
      {"24-bit giant", sized(100000, 100000, 24, 0, 54, 1000), Err_Short_File},
      {"24-bit one byte short", sized(3, 2, 24, 0, 54, 54 + 2 * 12 - 1), Err_Short_File},
      {"8-bit offset past end", sized(4, 4, 8, 0, 5000, 2000), Err_Short_File},
      {"16-bit giant", sized(60000, 60000, 16, 0, 74, 500), Err_Short_File},
      {"16-bit one byte short", sized(3, 2, 16, 0, 74, 74 + 2 * 8 - 1), Err_Short_File},
      {"16-bit bit fields giant", sized(INT32_MAX, 2, 16, 3, 86, 500), Err_Short_File},
      {"16-bit negative giant", sized(256, -100000, 16, 3, 86, 600), Err_Short_File},
      {"bit fields masks cut", sized(1, 1, 16, 3, 66, 60), Err_Short_File},
      {"largest header", sized(INT32_MAX, INT32_MAX, 32, 0, UINT32_MAX, 600), Err_Short_File},
      // A header no bitmap can have.
      {"24-bit zero width", sized(0, 4, 24, 0, 54, 200), Err_Bad_Bmp_Header},
      {"24-bit negative width", sized(-4, 4, 24, 0, 54, 200), Err_Bad_Bmp_Header},
      {"24-bit zero height", sized(4, 0, 24, 0, 54, 200), Err_Bad_Bmp_Header},
      {"24-bit lowest height", sized(4, INT32_MIN, 24, 0, 54, 200), Err_Bad_Bmp_Header},
  };
  for (const auto& c : cases) {
    const Analyse_Result r = Run("d.bmp", c.content);
    EXPECT_EQ(r.Err_Code, c.err) << c.what;
    // Refused headers stop before any conversion, so no temp file appears and the counter stays 0.
    EXPECT_FALSE(fs::exists(Temp1())) << c.what;
    EXPECT_EQ(V.Temp_Counter, 0) << c.what;
  }
}

// These 16-bit and compressed layouts match none of the forms named in the next test, so the
// analyser passes them on with depth 2 and no size.
TEST_F(TekvueAnalyse, Bmp16LeftToLoader) {
  Bytes plain54 = Bmp_Header(2, 2, 16, 0, 54);
  plain54.resize(54 + 8, 0);
  const Bytes no_fs70 = Bmp16(2, 2, 86, 0xF800, 0x7E0, 0x1F, {{1, 2}, {3, 4}}, false);
  Bytes other_offset = Bmp16(2, 2, 66, 0xF800, 0x7E0, 0x1F, {{1, 2}, {3, 4}});
  Put32(other_offset, 10, 70);
  other_offset.resize(70 + 8, 0);
  Bytes rle = Bmp_Header(2, 2, 8, 1, 1078);
  rle.resize(1100, 0);
  for (const Bytes& b : {plain54, no_fs70, other_offset, rle}) {
    const Analyse_Result r = Run("l.bmp", b);
    EXPECT_EQ(r.Err_Code, 0);
    EXPECT_EQ(r.Bit_Depth, 2);
    EXPECT_EQ(r.Img_Width, 0);
    EXPECT_EQ(r.Out_Path, dir / "l.bmp");
  }
}

// The conversion kind follows the masks: 0xF800, 0x7E0, 0x1F gives 5-6-5; 0xF00, 0xF0, 0xF gives
// 4-4-4-4; 0x7C00, 0x3E0, 0x1F and the maskless plain form give 5-5-5.
TEST_F(TekvueAnalyse, Bmp16NamedByLayoutAndReadInPlace) {
  struct Case {
    std::string what;
    int kind;  // 0 plain, 66 bit fields, 86 with "FS70"
    uint32_t rm, gm, bm;
    int32_t h;
    int16_t conv, is256;
  } cases[] = {
      {"plain 5-5-5", 0, 0, 0, 0, 2, Conv_555, 0},
      {"5-6-5", 66, 0xF800, 0x7E0, 0x1F, 2, Conv_565, 0},
      {"5-6-5 behind FS70", 86, 0xF800, 0x7E0, 0x1F, 2, Conv_565, 0},
      {"4-4-4-4", 86, 0xF00, 0xF0, 0xF, 2, Conv_4444, 0},
      {"5-5-5 in bit fields", 66, 0x7C00, 0x3E0, 0x1F, 2, Conv_555, 0},
      {"256 x 256 top-down", 86, 0xF800, 0x7E0, 0x1F, -256, Conv_565, 1},
  };
  for (const auto& c : cases) {
    const int32_t w = c.is256 ? 256 : 3;
    const std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(std::abs(c.h)), std::vector<uint16_t>(w, 0x1234));
    const Analyse_Result r = Run("s.bmp", Bmp16(w, c.h, c.kind, c.rm, c.gm, c.bm, rows));
    ASSERT_EQ(r.Err_Code, 0) << c.what;
    EXPECT_EQ(r.Bit_Depth, 16) << c.what;
    EXPECT_EQ(r.Conv_Kind, c.conv) << c.what;
    EXPECT_EQ(r.Img_Width, w) << c.what;
    EXPECT_EQ(r.Img_Height, std::abs(c.h)) << c.what;
    EXPECT_EQ(r.Is_256, c.is256) << c.what;
    // The window's decoder reads the file itself: nothing is converted into a copy.
    EXPECT_EQ(r.Out_Path, dir / "s.bmp") << c.what;
    EXPECT_FALSE(fs::exists(Temp1())) << c.what;
  }
}

// The temp base points into a folder that does not exist, so the bitmap cannot be written.
TEST_F(TekvueAnalyse, FailedWriteLeavesNoPicture) {
  V.Temp_Base = dir / "no-such-folder/$TBmp$";
  Write_File(dir / "fs5.pal", Palette_Bytes({}));
  V.Palette_Path = dir / "fs5.pal";
  const Analyse_Result r = Run("tex.r8", Raw_Texture());
  // Out_Path still names the temp file that was attempted, but no file is there.
  EXPECT_EQ(r.Out_Path, V.Temp_Base + "1.Bmp");
  EXPECT_FALSE(fs::exists(r.Out_Path));
}

// Each r, g, b triple becomes b, g, r, 0 in the 1024-byte table. Values wrap to 8 bits, so k = 100
// gives 300, which is stored as 44.
TEST(TekvuePalette, LoadFillsTableFromTriples) {
  Temp_Folder dir;
  std::vector<Rgb> first;
  for (int k = 0; k < 256; ++k) first.push_back({uint8_t(k), uint8_t(255 - k), uint8_t(k * 3)});
  Write_File(dir / "p.pal", Palette_Bytes(first));
  std::array<uint8_t, 1024> t{};
  t.fill(0xAA);
  ASSERT_TRUE(Viewer_Palette_Load(dir / "p.pal", t));
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(t[4 * k], uint8_t(k * 3));
    EXPECT_EQ(t[4 * k + 1], uint8_t(255 - k));
    EXPECT_EQ(t[4 * k + 2], uint8_t(k));
    EXPECT_EQ(t[4 * k + 3], 0);
  }
  // A failed load, whether the file is short or missing, must leave the whole table as it was.
  const auto before = t;
  Write_File(dir / "short.pal", Bytes(700, 9));
  EXPECT_FALSE(Viewer_Palette_Load(dir / "short.pal", t));
  EXPECT_FALSE(Viewer_Palette_Load(dir / "none.pal", t));
  EXPECT_EQ(t, before);
}

namespace {
// Answers are used one per dialog call, in order. An empty answer, or running out of answers,
// returns false as a cancel. Every request and message is kept for checking.
struct Scripted_Dialog {
  explicit Scripted_Dialog(std::vector<std::string> a) : answers(std::move(a)) {}
  std::vector<std::string> answers;  // "" = cancel
  std::vector<Open_File_Request> requests;
  std::vector<std::string> messages;
  Palette_Dialog Seam() {
    Palette_Dialog d;
    d.Open_File = [this](const Open_File_Request& r, std::string& chosen) {
      requests.push_back(r);
      if (requests.size() > answers.size() || answers[requests.size() - 1].empty()) return false;
      chosen = answers[requests.size() - 1];
      return true;
    };
    d.Message_Box = [this](const std::string& t) { messages.push_back(t); };
    return d;
  }
};
}  // namespace

TEST(TekvuePalette, ChooseRepeatsUntilAPaletteOrCancel) {
  Temp_Folder dir;
  fs::create_directory(dir / "pals");
  Write_File(dir / "pals/good.pal", Palette_Bytes({}));
  Write_File(dir / "pals/short.pal", Bytes(500, 0));
  Write_File(dir / "pals/bad+name.pal", Palette_Bytes({}));

  // The bad name and the short file are each refused with a message, and the dialog reopens until
  // the good file is picked.
  Scripted_Dialog d({dir / "pals/bad+name.pal", dir / "pals/short.pal", dir / "pals/good.pal"});
  std::string chosen;
  // Starts at 7 so the test shows that the chooser always writes the flag.
  int16_t cancelled = 7;
  Palette_Choose("", dir.Path(), d.Seam(), chosen, cancelled);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(chosen, dir / "pals/good.pal");
  EXPECT_EQ(d.messages, (std::vector<std::string>{"Erreur sur Palette", "Ce fichier n'est pas une palette"}));
  ASSERT_EQ(d.requests.size(), 3u);
  EXPECT_EQ(d.requests[0].Title, "Recherche palette associée à texture");
  EXPECT_EQ(d.requests[0].Filter, "Palette (*.Pal)");
  EXPECT_EQ(d.requests[0].Start_Dir, dir.Path());
  EXPECT_EQ(d.requests[0].Start_Name, "");
  // Each new dialog opens at the folder and name of the file picked last, while the first one
  // opens at the application folder with no name.
  EXPECT_EQ(d.requests[2].Start_Dir, dir / "pals");  // next dialog starts at the last file
  EXPECT_EQ(d.requests[2].Start_Name, "short.pal");

  Scripted_Dialog again({""});
  // With a current palette given, the first dialog opens at that file. A cancel sets the flag to 1
  // and shows no message.
  Palette_Choose(dir / "pals/good.pal", dir.Path(), again.Seam(), chosen, cancelled);
  EXPECT_EQ(cancelled, 1);
  ASSERT_EQ(again.requests.size(), 1u);
  EXPECT_EQ(again.requests[0].Start_Dir, dir / "pals");
  EXPECT_EQ(again.requests[0].Start_Name, "good.pal");
  EXPECT_TRUE(again.messages.empty());
}

}  // namespace
