// Texture identification and conversion, and the palette.
#include <gtest/gtest.h>

#include <cmath>

#include "core/numbers.h"
#include "core/state.h"
#include "imaging/r8.h"
#include "imaging/texture.h"
#include "platform/files.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {
namespace {

// Channels are held as int so that uint8_t results compare as numbers and print as numbers, not as
// characters, when an expectation fails.
struct Texel {
  int r, g, b;
  bool operator==(const Texel&) const = default;
};
// Gives gtest a readable "(r, g, b)" form for failing Texel comparisons.
std::ostream& operator<<(std::ostream& os, const Texel& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// Every pointer shape set, in order.
class Pointer_Log final : public Ui_Port {
 public:
  // Set_Ui returns the port it replaces; keeping it lets the destructor put it back, so a test's
  // UI port never outlives the test.
  Pointer_Log() { previous_ = Set_Ui(this); }
  ~Pointer_Log() override { Set_Ui(previous_); }
  // Any message box during a conversion fails the test; IDOK is returned only so the code under
  // test can carry on.
  int Message_Box(const std::string&, int, const std::string&) override {
    ADD_FAILURE() << "no message expected";
    return IDOK;
  }
  // File dialogs are declined, so a conversion never gets a path from the user.
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  // Shapes are appended in call order, which lets tests check both the first and the last shape
  // set.
  void Set_Screen_Pointer(int shape) override { shapes.push_back(shape); }
  std::vector<int> shapes;

 private:
  Ui_Port* previous_ = nullptr;
};

// Writes each value little-endian in row-major order: value i lands at row i / width, column i %
// width. The buffer starts zeroed, so row padding and any pixel not given stay 0.
Bytes Pixels16(std::initializer_list<uint16_t> values, int32_t width, int32_t rows) {
  const uint64_t stride = Bmp_Stride(width, 16);
  Bytes p(stride * rows, 0);
  int i = 0;
  for (uint16_t v : values) {
    const int row = i / width, x = i % width;
    Put_U16_Le(&p[row * stride + 2 * x], v);
    ++i;
  }
  return p;
}

// Extra bytes go to Make_Bmp unchanged. A 16-bit file with a fourcc gets block data rather than
// rows: 8 bytes per 4x4 block when the fourcc ends in '1', otherwise 16. Block counts round up, so
// 8x8 DXT1 gives 2 x 2 blocks, 32 bytes. Negative heights use their absolute value for the pixel
// count.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, Bytes extra = {}, uint32_t comp = 0, const char* fourcc = nullptr) {
  Bmp_Spec s;
  s.Width = w, s.Height = h, s.Bits = bits, s.Compression = comp, s.Fourcc = fourcc;
  s.Extra = std::move(extra);
  s.Pixels = bits == 16 && fourcc ? Bytes((fourcc[3] == '1' ? 8 : 16) * ((w + 3) / 4) * ((std::abs(h) + 3) / 4), 0x21)
                                  : Pattern_Rows(w, std::abs(h), bits);
  return Make_Bmp(s);
}

// Literal tokens packed 9 bits each that run-length code 65536 bytes of `value`.
Bytes Compressed_R8(uint8_t value) {
  std::vector<uint16_t> t;
  // Splits 65536 bytes into couples of (count, value) with count at most 127: 516 couples of 127
  // make 65532, and one couple of 4 finishes it.
  for (size_t left = R8_Pixels; left > 0;) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(left, 127));
    t.insert(t.end(), {n, value});
    left -= n;
  }
  // 511 is the end marker; without it decoding reads past the stream.
  t.push_back(511);
  Bytes out;
  uint32_t acc = 0;
  int nbits = 0;
  for (uint16_t tok : t) {
    // Every token is below 512, so no mask is needed. Fewer than 8 bits stay in acc between
    // tokens, so the shift by 9 never overflows 32 bits.
    acc = (acc << 9) | tok;
    nbits += 9;
    while (nbits >= 8) {
      out.push_back(static_cast<uint8_t>(acc >> (nbits - 8)));
      nbits -= 8;
      // Clears the bits just emitted, keeping only the pending low bits.
      acc &= (1u << nbits) - 1;
    }
  }
  // The 1035 tokens make 9315 bits, so the last byte holds 3 bits padded with zeros, for 1165
  // bytes in all.
  if (nbits) out.push_back(static_cast<uint8_t>(acc << (8 - nbits)));
  return out;
}

// Each test gets its own temporary application directory and pointer log, and SetUp points the
// shared state at a temporary texture path inside it.
class Texture : public ::testing::Test {
 protected:
  void SetUp() override {
    St.Tmp_Tex_File = app.File("Temp/$Tex$.bmp");
    // Entries are 4 bytes in blue, green, red order, and the fourth byte is left as it was. For k
    // = 200 this gives blue 200, green 400 & 255 = 144 and red 55.
    for (int k = 0; k < 256; ++k) {  // palette entry k: blue k, green 2k, red 255 - k
      St.Palette[4 * k] = static_cast<uint8_t>(k);
      St.Palette[4 * k + 1] = static_cast<uint8_t>(2 * k);
      St.Palette[4 * k + 2] = static_cast<uint8_t>(255 - k);
    }
  }
  // Converts `file`; `dest` starts as the bytes "old".
  int16_t Convert(const Bytes& file, std::string& description) {
    // The destination is seeded with "old" so a failing conversion can be shown to have written
    // nothing. err starts at -1 so an unset code is visible.
    Put_File(Src(), file);
    Put_File(Dest(), Bytes{'o', 'l', 'd'});
    int16_t err = -1;
    Texture_To_Bmp24(Src(), St.Palette.data(), Dest(), description, err);
    return err;
  }
  std::string Src() const { return app.File("src.bmp"); }
  std::string Dest() const { return app.File("Temp/$Preview$.bmp"); }
  Bytes Out() const { return Get_File(Dest()); }
  // The row length comes from the output's width field at offset 18, and pixels are read from
  // offset 54. Stored B, G, R bytes are turned into r, g, b. row counts from the first stored row.
  Texel Pixel(int x, int row) const {
    const Bytes out = Out();
    const uint64_t row_len = Bmp_Stride(Get_U32_Le(&out[18]), 24);
    const uint8_t* p = &out[54 + row * row_len + 3 * x];
    return {p[2], p[1], p[0]};
  }
  Temp_App_Dir app;
  Pointer_Log pointer;
};

// ---- The decision table, row by row ---------------------------------------------------

struct Table_Row {
  const char* name;
  Bytes file;
  // The row Texture_Identify is expected to choose. Row 16 collects the refused layouts, which
  // give code 1.
  int row;
  int16_t err;
  const char* description;  // on err 0
};

std::vector<Table_Row> Table() {
  const Bytes fs70 = Fs70();
  const Bytes table = Test_Colour_Table();
  std::vector<Table_Row> t;
  // Files shorter than 54 bytes give row 1 and code 2, whether empty, filled or starting with
  // "BM".
  t.push_back({"53 bytes", Bytes(53, 'B'), 1, 2, ""});
  t.push_back({"empty", Bytes{}, 1, 2, ""});
  Bytes bm53 = Bmp(2, 2, 24);
  bm53.resize(53);
  t.push_back({"53 bytes with BM", bm53, 1, 2, ""});
  // Exactly 65536 bytes without "BM" are taken as a raw R8. One byte more gives row 3 and is
  // refused.
  t.push_back({"raw R8", Bytes(65536, 7), 2, 0, "Texture type .R8 256x256"});
  t.push_back({"not BM, 65537", Bytes(65537, 7), 3, 1, ""});
  // Row 4 tries compressed R8 decoding; 54 bytes of 0xFF do not decode, so the result is code 1.
  t.push_back({"not BM, 54 bytes", Bytes(54, 0xFF), 4, 1, ""});
  t.push_back({"compressed R8", Compressed_R8(5), 4, 0, "Texture type .R8 compressée 256x256"});
  t.push_back({"8 bits", Bmp(5, 3, 8, table), 5, 0, "Bmp 8 Bits 5x3"});
  t.push_back({"8 bits extended", Bmp(4, 2, 8, Cat(table, fs70)), 6, 0, "Bmp 8 Bits 4x2 étendu"});
  // The extended forms need the Fs70 block after the headers; 20 zero bytes in the same place are
  // refused.
  t.push_back({"8 bits, 1098 without FS70", Bmp(4, 2, 8, Cat(table, Bytes(20, 0))), 16, 1, ""});
  t.push_back({"DXT1", Bmp(8, 8, 16, fs70, 0, "DXT1"), 7, 0, "Bmp 16 Bits 8x8 étendu DXT1"});
  t.push_back({"DXT3", Bmp(8, 4, 16, fs70, 0, "DXT3"), 8, 0, "Bmp 16 Bits 8x4 étendu DXT3"});
  t.push_back({"DXT1 without FS70", Bmp(8, 8, 16, Bytes(20, 0), 0, "DXT1"), 16, 1, ""});
  // DXT data starting right after the 54-byte headers has no Fs70 block and is refused.
  t.push_back({"DXT1 at offset 54", Bmp(8, 8, 16, {}, 0, "DXT1"), 16, 1, ""});
  t.push_back({"DXT5", Bmp(8, 8, 16, fs70, 0, "DXT5"), 16, 1, ""});
  t.push_back({"16 bits", Bmp(3, 2, 16), 9, 0, "Bmp 16 Bits 3x2 5-5-5"});
  t.push_back({"16 bits extended", Bmp(3, 2, 16, fs70), 10, 0, "Bmp 16 Bits 3x2 étendu 5-5-5"});
  t.push_back({"16 bits at 74 without FS70", Bmp(3, 2, 16, Bytes(20, 0)), 16, 1, ""});
  t.push_back({"bit fields 4-4-4-4", Bmp(2, 2, 16, Masks(0xF00, 0xF0, 0xF), 3), 11, 0, "Bmp 16 Bits 2x2 4-4-4"});
  t.push_back({"bit fields 5-6-5", Bmp(2, 2, 16, Masks(0xF800, 0x7E0, 0x1F), 3), 11, 0, "Bmp 16 Bits 2x2 5-6-5"});
  // Mended: all three masks decide, so 5-5-5 bit fields are 5-5-5 (they once read as 5-6-5).
  t.push_back({"bit fields 5-5-5", Bmp(2, 2, 16, Masks(0x7C00, 0x3E0, 0x1F), 3), 11, 0, "Bmp 16 Bits 2x2 5-5-5"});
  // Bit fields are accepted only for the exact mask sets in the rows above. A widened blue mask or
  // swapped red and blue masks go to row 16.
  t.push_back({"bit fields, other masks", Bmp(2, 2, 16, Masks(0xF800, 0x7E0, 0xFF), 3), 16, 1, ""});
  t.push_back({"bit fields, swapped masks", Bmp(2, 2, 16, Masks(0x1F, 0x7E0, 0xF800), 3), 16, 1, ""});
  t.push_back({"bit fields extended", Bmp(2, 2, 16, Cat(Masks(0xF800, 0x7E0, 0x1F), fs70), 3), 12, 0,
               "Bmp 16 Bits 2x2 étendu 5-6-5"});
  t.push_back({"bit fields at 86 without FS70", Bmp(2, 2, 16, Cat(Masks(0xF800, 0x7E0, 0x1F), Bytes(20)), 3), 16, 1,
               ""});
  t.push_back({"24 bits", Bmp(3, 2, 24), 13, 0, "Bmp 24 Bits 3x2"});
  // A 24-bit file is accepted only with its pixels at offset 54.
  t.push_back({"24 bits at 74", Bmp(3, 2, 24, fs70), 16, 1, ""});
  t.push_back({"32 bits", Bmp(2, 2, 32), 14, 0, "Bmp 32 Bits 2x2"});
  t.push_back({"32 bits extended", Bmp(2, 2, 32, fs70), 15, 0, "Bmp 32 Bits 2x2 étendu"});
  t.push_back({"32 bits at 74 without FS70", Bmp(2, 2, 32, Bytes(20, 0)), 16, 1, ""});
  // 4-bit, RLE-compressed 8-bit and 24-bit bit-field files have no row of their own and are
  // refused.
  t.push_back({"4 bits", Bmp(4, 4, 4, Test_Colour_Table(16)), 16, 1, ""});
  t.push_back({"8 bits RLE", Bmp(4, 4, 8, table, 1), 16, 1, ""});
  t.push_back({"24 bits bit fields", Bmp(4, 4, 24, {}, 3), 16, 1, ""});
  return t;
}

// Identification and conversion are checked separately, so a row can pass Texture_Identify and
// still fail the full conversion.
TEST_F(Texture, Decision_Table) {
  for (const Table_Row& row : Table()) {
    EXPECT_EQ(Texture_Identify(row.file).Row, row.row) << row.name;
    std::string description = "before";
    const int16_t err = Convert(row.file, description);
    EXPECT_EQ(err, row.err) << row.name;
    if (row.err == 0) {
      EXPECT_EQ(description, row.description) << row.name;
      const Bytes out = Out();
      ASSERT_GE(out.size(), 54u) << row.name;
      EXPECT_EQ(Get_U16_Le(&out[28]), 24u) << row.name;
      // The file-size field must match the written length, which shows the header was filled from
      // the data actually produced.
      EXPECT_EQ(Get_U32_Le(&out[2]), out.size()) << row.name;
    } else {
      EXPECT_EQ(description, "before") << row.name;
      EXPECT_EQ(Out(), (Bytes{'o', 'l', 'd'})) << row.name << ": destination written";
    }
    // The temporary texture file is gone after every conversion, successful or not.
    EXPECT_FALSE(File_Exists(St.Tmp_Tex_File)) << row.name;
    ASSERT_FALSE(pointer.shapes.empty());
    EXPECT_EQ(pointer.shapes.front(), Pointer_Hourglass) << row.name;
    EXPECT_EQ(pointer.shapes.back(), Pointer_Default) << row.name;
    // Clearing keeps one row's pointer shapes from affecting the next row's front() check.
    pointer.shapes.clear();
  }
}

// A source that cannot be read gives code 1, leaves the description alone and still restores the
// default pointer.
TEST_F(Texture, Missing_Source) {
  std::string description = "before";
  int16_t err = -1;
  Texture_To_Bmp24(app.File("none.bmp"), St.Palette.data(), Dest(), description, err);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(description, "before");
  EXPECT_EQ(pointer.shapes.back(), Pointer_Default);
}

// ---- Output bitmaps and colours --------------------------------------------------------

TEST_F(Texture, Output_Header_Of_Bitmaps) {
  std::string d;
  ASSERT_EQ(Convert(Bmp(5, 3, 8, Test_Colour_Table()), d), 0);
  const Bytes out = Out();
  // 5 pixels x 3 bytes = 15 bytes per row, padded to 16; 3 rows make 48 bytes after the 54-byte
  // headers, 102 in all.
  ASSERT_EQ(out.size(), 54u + 16 * 3);  // 15 bytes per row, rounded up to 16
  EXPECT_EQ(out[0], 'B');
  EXPECT_EQ(out[1], 'M');
  EXPECT_EQ(Get_U32_Le(&out[2]), 54u + 48);
  EXPECT_EQ(Get_U32_Le(&out[6]), 0u);
  EXPECT_EQ(Get_U32_Le(&out[10]), 54u);
  EXPECT_EQ(Get_U32_Le(&out[14]), 40u);
  EXPECT_EQ(Get_I32_Le(&out[18]), 5);
  EXPECT_EQ(Get_I32_Le(&out[22]), 3);
  EXPECT_EQ(Get_U16_Le(&out[26]), 1u);
  EXPECT_EQ(Get_U16_Le(&out[28]), 24u);
  EXPECT_EQ(Get_U32_Le(&out[30]), 0u);
  EXPECT_EQ(Get_U32_Le(&out[34]), 48u);
  EXPECT_EQ(Get_I32_Le(&out[38]), 2834);
  EXPECT_EQ(Get_I32_Le(&out[42]), 2834);
  EXPECT_EQ(Get_U32_Le(&out[46]), 0u);
  EXPECT_EQ(Get_U32_Le(&out[50]), 0u);
  // The padding byte at the end of each row is written as 0.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(out[54 + row * 16 + 15], 0) << "fill byte";
}

TEST_F(Texture, Raw_R8_Uses_The_Palette) {
  Bytes r8(65536);
  for (size_t i = 0; i < r8.size(); ++i) r8[i] = static_cast<uint8_t>(i * 13 + 200);
  std::string d;
  ASSERT_EQ(Convert(r8, d), 0);
  const Bytes out = Out();
  // 54 header bytes plus 256 x 256 pixels x 3 bytes = 196662.
  ASSERT_EQ(out.size(), 196662u);
  EXPECT_EQ(Get_I32_Le(&out[38]), 0);  // R8: 0 pixels per metre
  EXPECT_EQ(Get_I32_Le(&out[42]), 0);
  // Byte 0 is 200, and palette entry 200 holds red 55, green 144, blue 200.
  EXPECT_EQ(Pixel(0, 0), (Texel{255 - 200, (2 * 200) & 255, 200}));
  // i = 1801 gives (1801 x 13 + 200) & 255 = 61, so the pixel is red 194, green 122, blue 61.
  const int i = 256 * 7 + 9;  // byte i -> row i / 256, column i % 256
  const int b = static_cast<uint8_t>(i * 13 + 200);
  EXPECT_EQ(Pixel(9, 7), (Texel{255 - b, (2 * b) & 255, b}));
}

TEST_F(Texture, Compressed_R8) {
  std::string d;
  ASSERT_EQ(Convert(Compressed_R8(17), d), 0);
  // The top-right pixel checks that decompression filled all 65536 bytes. Entry 17 gives red 238,
  // green 34, blue 17.
  EXPECT_EQ(Pixel(255, 255), (Texel{255 - 17, 34, 17}));
}

TEST_F(Texture, Bmp8_Colours_And_Row_Order) {
  std::string d;
  const Bytes src = Bmp(5, 3, 8, Test_Colour_Table());
  ASSERT_EQ(Convert(src, d), 0);
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) {
      const int idx = Pattern(row, x);
      // The test colour table maps index idx to red (7 x idx) & 255, green 255 - idx, blue idx.
      // Matching Pattern(row, x) at the same row shows that the row order is kept.
      EXPECT_EQ(Pixel(x, row), (Texel{(idx * 7) & 255, 255 - idx, idx}));
    }
}

TEST_F(Texture, Bmp8_With_Few_Colours_Reads_The_Rest_As_Black) {
  Bmp_Spec s;
  s.Width = 4, s.Height = 1, s.Bits = 8, s.Clr_Used = 2;
  // 2 entries x 4 bytes plus 1016 filler bytes make 1024, so pixels still start at 54 + 1024 =
  // 1078.
  s.Extra = Cat(Test_Colour_Table(2), Bytes(1016, 0x99));  // offset stays 1078
  s.Pixels = {0, 1, 2, 255};
  std::string d;
  ASSERT_EQ(Convert(Make_Bmp(s), d), 0);
  EXPECT_EQ(Pixel(0, 0), (Texel{0, 255, 0}));
  EXPECT_EQ(Pixel(1, 0), (Texel{7, 254, 1}));
  // Indices past the two colours in use read as black, not as the 0x99 filler that sits where
  // their entries would be.
  EXPECT_EQ(Pixel(2, 0), (Texel{0, 0, 0}));
  EXPECT_EQ(Pixel(3, 0), (Texel{0, 0, 0}));
}

TEST_F(Texture, Layout_4_Blends_Over_The_Blend_Colour) {
  std::string d;
  ASSERT_EQ(Convert(Make_Bmp([] {
                      Bmp_Spec s;
                      s.Width = 4, s.Height = 1, s.Bits = 16, s.Compression = 3;
                      s.Extra = Masks(0xF00, 0xF0, 0xF);
                      s.Pixels = Pixels16({0xF00F, 0x000F, 0xFF00, 0x8F0F}, 4, 1);
                      return s;
                    }()),
                    d),
            0);
  // Top nibble is alpha, then red, green and blue, each scaled by 16: blue 15 becomes 240.
  EXPECT_EQ(Pixel(0, 0), (Texel{0, 0, 240}));    // alpha 15, blue 15
  EXPECT_EQ(Pixel(1, 0), (Texel{0, 144, 245}));  // alpha 0: the blend colour
  EXPECT_EQ(Pixel(2, 0), (Texel{240, 0, 0}));
  const double a = 8 / 15.0;  // alpha 8, red 15, blue 15
  // Each channel is weighted by alpha / 15 over the blend colour (0, 144, 245): red 128, green
  // 67.2 -> 67, blue 128 + 114.3 -> 242.
  EXPECT_EQ(Pixel(3, 0), (Texel{Round_Sym(240 * a), Round_Sym((1 - a) * 144), Round_Sym(240 * a + (1 - a) * 245)}));
}

TEST_F(Texture, Layouts_5_And_6) {
  std::string d;
  Bmp_Spec s;
  s.Width = 2, s.Height = 1, s.Bits = 16;
  s.Pixels = Pixels16({0x7C00, 0x03FF}, 2, 1);
  ASSERT_EQ(Convert(Make_Bmp(s), d), 0);
  EXPECT_EQ(d, "Bmp 16 Bits 2x1 5-5-5");
  // Five-bit channels are shifted left 3, so 31 becomes 248. In 5-6-5 the six-bit green 63 becomes
  // 252.
  EXPECT_EQ(Pixel(0, 0), (Texel{248, 0, 0}));
  EXPECT_EQ(Pixel(1, 0), (Texel{0, 248, 248}));
  s.Compression = 3;
  s.Extra = Masks(0xF800, 0x7E0, 0x1F);
  s.Pixels = Pixels16({0xF800, 0x07FF}, 2, 1);
  ASSERT_EQ(Convert(Make_Bmp(s), d), 0);
  EXPECT_EQ(Pixel(0, 0), (Texel{248, 0, 0}));
  EXPECT_EQ(Pixel(1, 0), (Texel{0, 252, 248}));
  // 5-5-5 bit fields decode as 5-5-5: 0x7C00 is full red, not red 124 and green 128.
  s.Extra = Masks(0x7C00, 0x3E0, 0x1F);
  s.Pixels = Pixels16({0x7C00, 0x03E0}, 2, 1);
  ASSERT_EQ(Convert(Make_Bmp(s), d), 0);
  EXPECT_EQ(Pixel(0, 0), (Texel{248, 0, 0}));
  EXPECT_EQ(Pixel(1, 0), (Texel{0, 248, 0}));
}

TEST_F(Texture, Bmp32_Alpha) {
  Bmp_Spec s;
  s.Width = 3, s.Height = 1, s.Bits = 32;
  s.Pixels = {10, 20, 30, 255, 10, 20, 30, 0, 100, 50, 200, 128};
  std::string d;
  ASSERT_EQ(Convert(Make_Bmp(s), d), 0);
  // Bytes are stored B, G, R, A. Alpha 255 keeps the colour and alpha 0 gives the blend colour.
  EXPECT_EQ(Pixel(0, 0), (Texel{30, 20, 10}));
  EXPECT_EQ(Pixel(1, 0), (Texel{0, 144, 245}));
  auto blend = [](int c, int k) { return Round_Sym(c * 128 / 255.0 + (127 / 255.0) * k); };
  // Works out to 200 x 128/255 = 100.4 -> 100, 25.1 + 71.7 -> 97, and 50.2 + 122.0 -> 172.
  EXPECT_EQ(Pixel(2, 0), (Texel{blend(200, 0), blend(50, 144), blend(100, 245)}));
}

TEST_F(Texture, Bmp32_Alpha_128_Every_Channel_Value) {
  // The blend worked by hand, Round_Sym(c x 128/255 + (127/255) x k), for every c.
  Bmp_Spec s;
  s.Width = 256, s.Height = 1, s.Bits = 32;
  for (int c = 0; c < 256; ++c) s.Pixels.insert(s.Pixels.end(), {uint8_t(c), uint8_t(c), uint8_t(c), 128});
  std::string d;
  ASSERT_EQ(Convert(Make_Bmp(s), d), 0);
  auto blend = [](int c, int k) { return Round_Sym(c * 128 / 255.0 + (127 / 255.0) * k); };
  // ASSERT stops at the first value that does not match, so one mistake does not print 256
  // failures.
  for (int c = 0; c < 256; ++c) ASSERT_EQ(Pixel(c, 0), (Texel{blend(c, 0), blend(c, 144), blend(c, 245)})) << c;
}

TEST_F(Texture, Bmp24_Is_Copied_As_It_Is) {
  const Bytes src = Bmp(7, 3, 24);
  std::string d;
  ASSERT_EQ(Convert(src, d), 0);
  // A 24-bit source is written byte for byte, header included.
  EXPECT_EQ(Out(), src);
}

TEST_F(Texture, Top_Down_Sources_Keep_Their_Orientation) {
  std::string d;
  ASSERT_EQ(Convert(Bmp(5, -3, 8, Test_Colour_Table()), d), 0);
  EXPECT_EQ(d, "Bmp 8 Bits 5x3");
  // A negative height marks a top-down source, and the output keeps -3 instead of flipping the
  // rows.
  EXPECT_EQ(Get_I32_Le(&Out()[22]), -3);
}

// ---- Malformed files --------------------------------------------------------------------

struct Bad_Row {
  const char* name;
  Bytes file;
};

std::vector<Bad_Row> Malformed() {
  std::vector<Bad_Row> rows;
  const Bytes fs70 = Fs70();
  const Bytes table = Test_Colour_Table();
  const std::pair<const char*, Bytes> goods[] = {
      {"8", Bmp(5, 3, 8, table)},
      {"8 ext", Bmp(4, 2, 8, Cat(table, fs70))},
      {"16", Bmp(3, 2, 16)},
      {"16 fields", Bmp(2, 2, 16, Masks(0xF800, 0x7E0, 0x1F), 3)},
      {"24", Bmp(3, 2, 24)},
      {"32", Bmp(2, 2, 32)},
      {"DXT1", Bmp(8, 8, 16, fs70, 0, "DXT1")},
      {"DXT3", Bmp(8, 8, 16, fs70, 0, "DXT3")},
  };
  for (const auto& entry : goods) {
    // Named variables, not a structured binding: the lambda below captures them, which
    // clang before 16 refuses for bindings.
    const char* const kind = entry.first;
    const Bytes& good = entry.second;
    // Copies the good file and overwrites it at offset at with the given bytes, little-endian. A
    // one-byte list changes only the low byte of a field: {124} sets the info-header size to 124.
    auto with = [&](const char* what, size_t at, std::initializer_list<uint8_t> bytes) {
      Bytes f = good;
      std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
      rows.push_back({what, f});
    };
    with("width 0", 18, {0, 0, 0, 0});
    // FE FF FF FF is -2; 00 00 00 80 is INT32_MIN; FF FF FF 7F is INT32_MAX.
    with("negative width", 18, {0xFE, 0xFF, 0xFF, 0xFF});
    with("height 0", 22, {0, 0, 0, 0});
    with("height INT32_MIN", 22, {0, 0, 0, 0x80});
    with("huge width", 18, {0xFF, 0xFF, 0xFF, 0x7F});
    with("huge height", 22, {0xFF, 0xFF, 0xFF, 0x7F});
    rows.push_back({"one byte short", Bytes(good.begin(), good.end() - 1)});
    // Cuts the file at the pixel offset read from byte 10, keeping the headers but dropping every
    // pixel.
    rows.push_back({"pixels missing", Bytes(good.begin(), good.begin() + Get_U32_Le(&good[10]))});
    // Only non-DXT files get the header-size and plane variants.
    if (std::string(kind).rfind("DXT", 0) != 0) {
      with("info header 124", 14, {124});
      with("planes 0", 26, {0});
    }
    // 0x012D = 301 colours in use, more than an 8-bit table can hold.
    if (kind[0] == '8') with("301 colours", 46, {0x2D, 0x01});
  }
  return rows;
}

TEST_F(Texture, Malformed_Files_Give_Code_1_And_Write_Nothing) {
  for (const Bad_Row& row : Malformed()) {
    std::string description = "before";
    EXPECT_EQ(Convert(row.file, description), 1) << row.name;
    EXPECT_EQ(description, "before") << row.name;
    EXPECT_EQ(Out(), (Bytes{'o', 'l', 'd'})) << row.name;
    EXPECT_EQ(pointer.shapes.back(), Pointer_Default) << row.name;
  }
}

TEST(Texture_Converters, In_Memory_Converters_Refuse_Other_Depths) {
  Bytes out;
  EXPECT_FALSE(Bmp8_Convert(Bmp(2, 2, 24), out));
  EXPECT_FALSE(Bmp16_Convert(Bmp(2, 2, 8, Test_Colour_Table()), Layout16_555, 0x7C00, 0x3E0, 0x1F, Blend_Colour, out));
  EXPECT_FALSE(Bmp32_Convert(Bmp(2, 2, 24), Blend_Colour, out));
  EXPECT_FALSE(Bmp24_Check(Bmp(2, 2, 32)));
  // 65535 bytes, one short of a raw R8, are refused.
  EXPECT_FALSE(R8_Convert(Bytes(65535), nullptr, out));
}

TEST(Texture_Converters, File_Converters) {
  Temp_App_Dir app;
  Scripted_Ui ui;
  Put_File(app.File("a.bmp"), Bmp(2, 2, 8, Test_Colour_Table()));
  EXPECT_TRUE(Bmp8_To_Bmp24(app.File("a.bmp"), app.File("o8.bmp")));
  Put_File(app.File("b.bmp"), Bmp(2, 2, 16));
  EXPECT_TRUE(Bmp16_To_Bmp24(app.File("b.bmp"), Layout16_555, 0x7C00, 0x3E0, 0x1F, Blend_Colour, app.File("o16.bmp")));
  Put_File(app.File("c.bmp"), Bmp(2, 2, 32));
  EXPECT_TRUE(Bmp32_To_Bmp24(app.File("c.bmp"), Blend_Colour, app.File("o32.bmp")));
  Put_File(app.File("d.r8"), Bytes(65536, 3));
  std::array<uint8_t, 1024> pal{};
  // Palette entry 3 occupies bytes 12 to 14, and they appear unchanged at offsets 54 to 56, the
  // first pixel's B, G, R slots.
  pal[12] = 1, pal[13] = 2, pal[14] = 3;
  ASSERT_TRUE(R8_To_Bmp24(app.File("d.r8"), app.File("r8.bmp"), pal.data()));
  const Bytes r8 = Get_File(app.File("r8.bmp"));
  ASSERT_EQ(r8.size(), 196662u);
  EXPECT_EQ(r8[54], 1);
  EXPECT_EQ(r8[55], 2);
  EXPECT_EQ(r8[56], 3);
  // The 8-bit file converter refuses the 32-bit source written above.
  EXPECT_FALSE(Bmp8_To_Bmp24(app.File("c.bmp"), app.File("o8.bmp")));
  EXPECT_EQ(ui.pointer, Pointer_Default);
}

// ---- Pixel16_Decode, colours, palette ------------------------------------------------------

struct Decode_Row {
  int16_t layout;
  uint32_t mr, mg, mb;
  uint16_t v;
  int r, g, b, a;
};

TEST(Pixel16_Decode, Table) {
  const Decode_Row rows[] = {
      {4, 0xF00, 0xF0, 0xF, 0xF00F, 0, 0, 240, 15},
      {4, 0xF00, 0xF0, 0xF, 0x1F00, 240, 0, 0, 1},
      {4, 0xF00, 0xF0, 0xF, 0x00F0, 0, 240, 0, 0},
      {5, 0x7C00, 0x3E0, 0x1F, 0x7FFF, 248, 248, 248, 0},
      {5, 0x7C00, 0x3E0, 0x1F, 0x0421, 8, 8, 8, 0},
      {6, 0xF800, 0x7E0, 0x1F, 0xFFFF, 248, 252, 248, 0},
      {6, 0xF800, 0x7E0, 0x1F, 0x07E0, 0, 252, 0, 0},
      {6, 0xF800, 0x7E0, 0x1F, 0x0820, 8, 4, 0, 0},
      {7, 0x7C00, 0x3E0, 0x1F, 0x7C00, 248, 0, 0, 0},  // DXT codes take the 5-5-5 rule
      // Masks other than the standard sets: whole quotients rounded halves to even,
      // channels above 255 clamped.
      {6, 0x0180, 0x0, 0xFF, 0x01FF, 2, 0, 255, 0},   // 0x180 / 256 = 1.5 -> 2
      {6, 0x0080, 0x0, 0x0, 0x0080, 0, 0, 0, 0},      // 0.5 -> 0
      {5, 0xFFFF, 0xFFFF, 0x0, 0xFFFF, 255, 255, 0, 0},
  };
  for (const Decode_Row& row : rows) {
    // Outputs start at 1 so a channel the decoder never writes would show up. Layouts without
    // alpha expect alpha 0.
    uint8_t r = 1, g = 1, b = 1, a = 1;
    // The 16-bit value is passed as its high byte, then its low byte.
    Pixel16_Decode(row.layout, row.mr, row.mg, row.mb, static_cast<uint8_t>(row.v >> 8), static_cast<uint8_t>(row.v),
                   r, g, b, a);
    EXPECT_EQ((Texel{r, g, b}), (Texel{row.r, row.g, row.b})) << std::hex << row.v << " layout " << row.layout;
    EXPECT_EQ(a, row.a) << std::hex << row.v;
  }
}

TEST(Rgb_Channels, Blend_Colour) {
  EXPECT_EQ(Rgb_Red(Blend_Colour), 0);
  EXPECT_EQ(Rgb_Green(Blend_Colour), 144);
  EXPECT_EQ(Rgb_Blue(Blend_Colour), 245);
  EXPECT_EQ(Rgb_Red(0x00C0C0C0), 192);
}

TEST(Palette_Load, Reorders_Entries) {
  Temp_App_Dir app;
  Bytes pal(768);
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i);
  pal[0] = 1, pal[1] = 2, pal[2] = 3;
  Put_File(app.File("Fs5.pal"), pal);
  std::array<uint8_t, 1024> p;
  p.fill(0x77);
  // Each 3-byte file entry becomes a 4-byte entry with its bytes reversed and a 0 added: file
  // bytes 1, 2, 3 give 3, 2, 1, 0.
  ASSERT_TRUE(Palette_Load(app.File("Fs5.pal"), p.data()));
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{3, 2, 1, 0}));
  // The last entry holds file bytes 765, 766 and 767, stored as 253, 254 and 255 in reverse order
  // with 0 appended.
  EXPECT_EQ((std::vector<int>{p[1020], p[1021], p[1022], p[1023]}), (std::vector<int>{767 & 255, 766 & 255, 765 & 255, 0}));
}

TEST(Palette_Load, Missing_Or_Wrong_Size_Leaves_The_Palette) {
  Temp_App_Dir app;
  std::array<uint8_t, 1024> p;
  p.fill(0x77);
  EXPECT_FALSE(Palette_Load(app.File("none.pal"), p.data()));
  Put_File(app.File("short.pal"), Bytes(767, 1));
  EXPECT_FALSE(Palette_Load(app.File("short.pal"), p.data()));
  Put_File(app.File("long.pal"), Bytes(769, 1));
  EXPECT_FALSE(Palette_Load(app.File("long.pal"), p.data()));
  // Only a file of exactly 768 bytes is accepted. A missing, 767-byte or 769-byte file leaves
  // every byte of the array as it was.
  EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0x77; }));
}

TEST(Palette_Load, Our_Fs5_Pal) {
  std::array<uint8_t, 1024> p{};
  // Reads the palette shipped with the sources, found through the VX_SOURCE_DIR path.
  ASSERT_TRUE(Palette_Load(VX_SOURCE_DIR "/resources/Fs5.pal", p.data()));
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 0, 0}));  // entry 0 black
}

}  // namespace
}  // namespace vx::test
