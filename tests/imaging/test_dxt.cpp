// DXT1 and DXT3 decoding.
#include <gtest/gtest.h>

#include "imaging/dxt.h"
#include "imaging/texture.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {
namespace {

// Endpoint colours as red, green and blue, comparable so that EXPECT_EQ can name a mismatch.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// The decoded table holds each entry blue first, then green, then red, so entry k is turned round
// into red, green, blue.
Rgb Entry(const uint8_t table[4][3], int k) { return {table[k][2], table[k][1], table[k][0]}; }

// One worked example: the two 565 endpoint colours, whether the block is DXT3, and the four table
// entries expected.
struct Colour_Row {
  const char* name;
  uint16_t c0, c1;
  bool dxt3;
  Rgb e[4];
};

TEST(Dxt_Block_Colours, Worked_Examples) {
  const Colour_Row rows[] = {
      {"DXT1 red over blue", 0xF800, 0x001F, false, {{248, 0, 0}, {0, 0, 248}, {165, 0, 83}, {83, 0, 165}}},
      {"DXT1 equal colours", 0xFFFF, 0xFFFF, false, {{248, 252, 248}, {248, 252, 248}, {248, 252, 248}, {0, 0, 0}}},
      {"DXT1 green", 0x07E0, 0x07E0, false, {{0, 252, 0}, {0, 252, 0}, {0, 252, 0}, {0, 0, 0}}},
      {"DXT3 blue below red", 0x001F, 0xF800, true, {{0, 0, 248}, {248, 0, 0}, {83, 0, 165}, {165, 0, 83}}},
      // c0 <= c1 in DXT1: entry 2 the mean, halves to even (8 and 0 -> 4; 248 and 8 -> 128).
      {"DXT1 mean halves to even", 0x0001, 0xF801, false, {{0, 0, 8}, {248, 0, 8}, {124, 0, 8}, {0, 0, 0}}},
      {"DXT1 mean of 8 and 16", 0x0001, 0x0002, false, {{0, 0, 8}, {0, 0, 16}, {0, 0, 12}, {0, 0, 0}}},
      {"DXT1 mean of 0 and 8", 0x0000, 0x0800, false, {{0, 0, 0}, {8, 0, 0}, {4, 0, 0}, {0, 0, 0}}},
  };
  // Each entry is checked on its own, so a failure names both the example and the entry.
  for (const Colour_Row& row : rows) {
    uint8_t table[4][3];
    Dxt_Block_Colours(row.c0, row.c1, row.dxt3, table);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Entry(table, k), row.e[k]) << row.name << " entry " << k;
  }
}

// Colours below 32 use only the blue bits, and a <= b keeps every pair in the three-colour mode.
TEST(Dxt_Block_Colours, Mean_Rounds_Halves_To_Even) {
  // 5-bit steps of 8 never give a half; green steps of 4 neither. Check the rule on the
  // whole range anyway: the mean of two expanded channels, halves to even.
  for (uint16_t a = 0; a < 32; ++a)
    for (uint16_t b = a; b < 32; ++b) {
      uint8_t table[4][3];
      Dxt_Block_Colours(a, b, false, table);  // blue only; c0 <= c1
      // The sum of two multiples of 8 is always even, so the branch that rounds up never fires
      // here. For a = 1 and b = 2, s = 24 and the mean is 12.
      const int s = a * 8 + b * 8;
      int want = s / 2;
      // An odd sum halves to even: 5 gives 2, while 7 gives 3, which is odd and so becomes 4.
      if (s % 2 && want % 2) ++want;
      ASSERT_EQ(table[2][0], want);
    }
}

// A 16-bit BMP whose compression field holds the fourcc, with Fs70() after the headers and the raw
// blocks as its pixels.
Bytes Dxt_File(int32_t w, int32_t h, const char* fourcc, const Bytes& blocks) {
  Bmp_Spec s;
  s.Width = w, s.Height = h, s.Bits = 16, s.Fourcc = fourcc;
  s.Extra = Fs70();
  s.Pixels = blocks;
  return Make_Bmp(s);
}

// An 8-byte DXT1 colour block: c0 and c1 little-endian, then one index byte per pixel row.
Bytes Block1(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> idx) {
  Bytes b(8);
  Put_U16_Le(&b[0], c0);
  Put_U16_Le(&b[2], c1);
  std::copy(idx.begin(), idx.end(), b.begin() + 4);
  return b;
}

// Reads pixel x of stored row `row` from a 24-bit output. The width is at byte 18, rows are padded
// to 4 bytes, pixels start at 54 and are stored blue first.
Rgb Pixel(const Bytes& out, int x, int row) {
  const uint32_t w = Get_U32_Le(&out[18]);
  const uint64_t row_len = Bmp_Stride(w, 24);
  const uint8_t* p = &out[54 + row * row_len + 3 * x];
  return {p[2], p[1], p[0]};
}

// The output is 8 rows of 24 bytes after the 54-byte headers. The second block in the data covers
// x 4 to 7 of rows 0 to 3, and blocks 3 and 4 form the next block row.
TEST(Dxt_Convert, Index_Bits_And_Block_Placement) {
  // 8 x 8: 2 x 2 blocks. Block (0, 1) is red over blue with indexes 0,1,2,3 in row 0.
  Bytes blocks;
  const Bytes plain = Block1(0x07E0, 0x07E0, {0, 0, 0, 0});
  // Index bits are read two at a time from the low end: 0b11100100 gives 00, 01, 10 and 11, so x =
  // 4 to 7 take entries 0 to 3.
  blocks = Cat(plain, Block1(0xF800, 0x001F, {0b11100100, 0xFF, 0x55, 0xAA}));
  blocks = Cat(blocks, Cat(plain, plain));
  Bytes out;
  ASSERT_TRUE(Dxt_Convert(Dxt_File(8, 8, "DXT1", blocks), Layout16_Dxt1, out));
  ASSERT_EQ(out.size(), 54u + 8 * 3 * 8);
  EXPECT_EQ(Pixel(out, 4, 0), (Rgb{248, 0, 0}));
  EXPECT_EQ(Pixel(out, 5, 0), (Rgb{0, 0, 248}));
  EXPECT_EQ(Pixel(out, 6, 0), (Rgb{165, 0, 83}));
  EXPECT_EQ(Pixel(out, 7, 0), (Rgb{83, 0, 165}));
  EXPECT_EQ(Pixel(out, 4, 1), (Rgb{83, 0, 165}));  // FF: entry 3 everywhere
  EXPECT_EQ(Pixel(out, 7, 2), (Rgb{0, 0, 248}));   // 55: entry 1
  EXPECT_EQ(Pixel(out, 5, 3), (Rgb{165, 0, 83}));  // AA: entry 2
  EXPECT_EQ(Pixel(out, 3, 0), (Rgb{0, 252, 0}));   // block (0, 0)
  EXPECT_EQ(Pixel(out, 4, 4), (Rgb{0, 252, 0}));   // block row 1
}

// Equal colours select the three-colour mode, where index 3 (bits 11) means black.
TEST(Dxt_Convert, Index_Byte_FF_Paints_A_Row_Black_When_Colours_Are_Equal) {
  Bytes out;
  ASSERT_TRUE(Dxt_Convert(Dxt_File(4, 4, "DXT1", Block1(0xFFFF, 0xFFFF, {0, 0xFF, 0, 0})), Layout16_Dxt1, out));
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Pixel(out, x, 0), (Rgb{248, 252, 248}));
    EXPECT_EQ(Pixel(out, x, 1), (Rgb{0, 0, 0}));
  }
}

// A DXT3 block is 8 alpha bytes, ignored here, then the colour block. Although c0 < c1, it decodes
// in four colours: row 0 with 0xFF takes entry 3 = (c0 + 2·c1) / 3, giving red 165 and blue 83.
TEST(Dxt_Convert, Dxt3_Ignores_Alpha_And_Never_Paints_Black) {
  Bytes block(8, 0xFF);
  block = Cat(block, Block1(0x001F, 0xF800, {0xFF, 0xAA, 0x00, 0x55}));
  Bytes out;
  ASSERT_TRUE(Dxt_Convert(Dxt_File(4, 4, "DXT3", block), Layout16_Dxt3, out));
  EXPECT_EQ(Pixel(out, 0, 0), (Rgb{165, 0, 83}));
  EXPECT_EQ(Pixel(out, 0, 1), (Rgb{83, 0, 165}));
  EXPECT_EQ(Pixel(out, 0, 2), (Rgb{0, 0, 248}));
  EXPECT_EQ(Pixel(out, 0, 3), (Rgb{248, 0, 0}));
}

// 64 × 64 blocks take 32768 bytes at 8 bytes each (DXT1) or 65536 at 16 bytes each (DXT3). The
// output is 54 + 256 × 768 = 196662 bytes, with 2834 pixels per metre.
TEST(Dxt_Convert, Sizes_Of_256_Textures) {
  Bytes out;
  ASSERT_TRUE(Dxt_Convert(Dxt_File(256, 256, "DXT1", Bytes(32768, 0x3C)), Layout16_Dxt1, out));
  EXPECT_EQ(out.size(), 196662u);
  EXPECT_EQ(Get_U32_Le(&out[2]), 196662u);
  EXPECT_EQ(Get_U32_Le(&out[34]), 196608u);
  EXPECT_EQ(Get_I32_Le(&out[38]), 2834);
  EXPECT_FALSE(Dxt_Convert(Dxt_File(256, 256, "DXT1", Bytes(32767, 0x3C)), Layout16_Dxt1, out));
  ASSERT_TRUE(Dxt_Convert(Dxt_File(256, 256, "DXT3", Bytes(65536, 0x3C)), Layout16_Dxt3, out));
  EXPECT_EQ(out.size(), 196662u);
  EXPECT_FALSE(Dxt_Convert(Dxt_File(256, 256, "DXT3", Bytes(65535, 0x3C)), Layout16_Dxt3, out));
}

// The blocks cover the picture rounded up to whole blocks, and pixels outside it are dropped.
TEST(Dxt_Convert, Sides_Not_Multiples_Of_4) {
  // 5 x 3: 2 x 1 blocks; output rows of 16 bytes (15 + 1 fill), pixels inside the picture only.
  const Bytes blocks = Cat(Block1(0xF800, 0xF800, {0, 0, 0, 0}), Block1(0x001F, 0x001F, {0, 0, 0, 0}));
  Bytes out;
  ASSERT_TRUE(Dxt_Convert(Dxt_File(5, 3, "DXT1", blocks), Layout16_Dxt1, out));
  ASSERT_EQ(out.size(), 54u + 16 * 3);
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(out, x, row), (Rgb{248, 0, 0}));
    EXPECT_EQ(Pixel(out, 4, row), (Rgb{0, 0, 248}));
    EXPECT_EQ(out[54 + row * 16 + 15], 0);  // fill byte
  }
  EXPECT_FALSE(Dxt_Convert(Dxt_File(5, 3, "DXT1", Bytes(blocks.begin(), blocks.end() - 1)), Layout16_Dxt1, out));
  // 1 x 1 still takes one whole block.
  EXPECT_TRUE(Dxt_Convert(Dxt_File(1, 1, "DXT1", Block1(0, 0, {0, 0, 0, 0})), Layout16_Dxt1, out));
  // Seven bytes are less than the one whole block that even a single pixel needs.
  EXPECT_FALSE(Dxt_Convert(Dxt_File(1, 1, "DXT1", Bytes(7, 0)), Layout16_Dxt1, out));
}

TEST(Dxt_Convert, Top_Down_Keeps_Its_Orientation) {
  Bytes out;
  // A negative height stays negative in the output header. The file is 54 + 4 rows × 12 bytes.
  ASSERT_TRUE(Dxt_Convert(Dxt_File(4, -4, "DXT1", Block1(0xF800, 0, {0, 0, 0, 0})), Layout16_Dxt1, out));
  EXPECT_EQ(Get_I32_Le(&out[22]), -4);
  EXPECT_EQ(out.size(), 54u + 48);
}

TEST(Dxt_Convert, Malformed_Containers) {
  Bytes out;
  const Bytes good = Dxt_File(8, 8, "DXT1", Bytes(32, 1));
  // Copies the good file and overwrites bytes at a header offset: 10 is the pixel offset, 18 the
  // width and 22 the height.
  auto changed = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes f = good;
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
    return f;
  };
  // 53 bytes is one short of the 54-byte headers.
  EXPECT_FALSE(Dxt_Convert(Bytes(good.begin(), good.begin() + 53), Layout16_Dxt1, out));
  EXPECT_FALSE(Dxt_Convert(changed(18, {0, 0, 0, 0}), Layout16_Dxt1, out));            // width 0
  EXPECT_FALSE(Dxt_Convert(changed(18, {0xF8, 0xFF, 0xFF, 0xFF}), Layout16_Dxt1, out));  // width -8
  EXPECT_FALSE(Dxt_Convert(changed(22, {0, 0, 0, 0}), Layout16_Dxt1, out));            // height 0
  EXPECT_FALSE(Dxt_Convert(changed(22, {0, 0, 0, 0x80}), Layout16_Dxt1, out));         // INT32_MIN
  EXPECT_FALSE(Dxt_Convert(changed(10, {0xFF, 0xFF, 0xFF, 0xFF}), Layout16_Dxt1, out));  // offset beyond
  EXPECT_FALSE(Dxt_Convert(changed(18, {0xFF, 0xFF, 0xFF, 0x7F}), Layout16_Dxt1, out));  // huge width
  EXPECT_FALSE(Dxt_Convert(changed(22, {0xFF, 0xFF, 0xFF, 0x7F}), Layout16_Dxt1, out));  // huge height
  EXPECT_FALSE(Dxt_Convert(good, Layout16_565, out));                                  // not a DXT layout
  EXPECT_TRUE(Dxt_Convert(good, Layout16_Dxt1, out));
  // The good file holds exactly 4 × 8 = 32 bytes of blocks; DXT3 would need 64.
  EXPECT_FALSE(Dxt_Convert(good, Layout16_Dxt3, out));  // DXT3 needs twice the data
}

// A conversion that fails leaves an existing output file as it was, and in both outcomes the
// pointer ends at its default.
TEST(Dxt_To_Bmp24, Files_And_The_Pointer) {
  Temp_App_Dir app;
  Scripted_Ui ui;
  Put_File(app.File("t.bmp"), Dxt_File(4, 4, "DXT1", Block1(0xF800, 0, {0, 0, 0, 0})));
  ASSERT_TRUE(Dxt1_To_Bmp24(app.File("t.bmp"), app.File("Temp/out.bmp")));
  EXPECT_EQ(Get_File(app.File("Temp/out.bmp")).size(), 54u + 48);
  EXPECT_EQ(ui.pointer, Pointer_Default);
  Put_File(app.File("Temp/out.bmp"), Bytes{'o', 'l', 'd'});
  EXPECT_FALSE(Dxt3_To_Bmp24(app.File("t.bmp"), app.File("Temp/out.bmp")));  // too short for DXT3
  EXPECT_EQ(Get_File(app.File("Temp/out.bmp")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(ui.pointer, Pointer_Default);
}

}  // namespace
}  // namespace vx::test
