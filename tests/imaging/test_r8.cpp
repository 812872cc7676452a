// Compressed R8 decoding.
#include <gtest/gtest.h>

#include "imaging/r8.h"
#include "platform/files.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {
namespace {

// Packs 9-bit tokens most significant bit first, the last byte filled with zero bits.
Bytes Pack(const std::vector<uint16_t>& tokens) {
  Bytes out;
  uint32_t acc = 0;
  int nbits = 0;
  for (uint16_t t : tokens) {
    acc = (acc << 9) | (t & 0x1FF);
    nbits += 9;
    while (nbits >= 8) {
      out.push_back(static_cast<uint8_t>(acc >> (nbits - 8)));
      nbits -= 8;
      acc &= (1u << nbits) - 1;
    }
  }
  if (nbits > 0) out.push_back(static_cast<uint8_t>(acc << (8 - nbits)));
  return out;
}

// Literal couples (control, value) that run-length code exactly `total` bytes of `value`.
std::vector<uint16_t> Runs(size_t total, uint8_t value) {
  std::vector<uint16_t> t;
  while (total > 0) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(total, 127));
    t.insert(t.end(), {n, value});
    total -= n;
  }
  return t;
}

TEST(R8_Decode, Worked_Example_Tokens_Dictionary_And_Runs) {
  const Bytes src = {0x20, 0x90, 0xA0, 0x1F, 0xF0};
  std::array<uint8_t, R8_Pixels> out;
  R8_Trace trace;
  EXPECT_FALSE(R8_Decode(src, out, &trace));
  EXPECT_EQ(trace.Tokens, (std::vector<uint16_t>{65, 66, 256, 511}));
  EXPECT_EQ(trace.Stream, (Bytes{65, 66, 65, 66}));
  EXPECT_EQ(trace.Produced, 130u);  // the byte 66, sixty-five times, twice
  EXPECT_EQ(out[0], 66);
  EXPECT_EQ(out[129], 66);
  EXPECT_EQ(out[130], 0);
}

TEST(R8_Decode, Packing_Matches_The_Worked_Example) {
  EXPECT_EQ(Pack({65, 66, 256, 511}), (Bytes{0x20, 0x90, 0xA0, 0x1F, 0xF0}));
}

TEST(R8_Decode, Code_As_Second_Token_Fails_At_Once) {
  std::array<uint8_t, R8_Pixels> out;
  R8_Trace trace;
  EXPECT_FALSE(R8_Decode(Pack({65, 300, 511}), out, &trace));
  EXPECT_TRUE(trace.Stream.empty());  // never reached the run-length stage
}

TEST(R8_Decompress, Failed_Decoding_Writes_Nothing) {
  Temp_App_Dir app;
  Put_File(app.File("src.r8"), Pack({65, 300, 511}));
  EXPECT_FALSE(R8_Decompress(app.File("src.r8"), app.File("out.raw")));
  EXPECT_FALSE(File_Exists(app.File("out.raw")));
  // Also a stream that decodes to the wrong length (nothing is written).
  Put_File(app.File("src.r8"), {0x20, 0x90, 0xA0, 0x1F, 0xF0});
  EXPECT_FALSE(R8_Decompress(app.File("src.r8"), app.File("out.raw")));
  EXPECT_FALSE(File_Exists(app.File("out.raw")));
  EXPECT_FALSE(R8_Decompress(app.File("missing.r8"), app.File("out.raw")));
}

// Rows 0..4 grow to "abcdef" (6 bytes) through (code, literal) couples.
std::vector<uint16_t> Six_Byte_Row() { return {'a', 'b', 256, 'c', 257, 'd', 258, 'e', 259, 'f'}; }

TEST(R8_Decode, Seven_Byte_String_Empties_Its_Row_And_N_Stays) {
  std::vector<uint16_t> t = Six_Byte_Row();  // N = 5, row 4 = "abcdef"
  t.insert(t.end(), {260, 'g'});             // "abcdefg": row 5 emptied, N stays 5
  t.insert(t.end(), {261, 'h'});             // row 5 expands to nothing; then row 5 = "h", N = 6
  t.insert(t.end(), {261, 511});             // expands "h"
  std::array<uint8_t, R8_Pixels> out;
  R8_Trace trace;
  R8_Decode(Pack(t), out, &trace);
  const std::string s(trace.Stream.begin(), trace.Stream.end());
  EXPECT_EQ(s, std::string("ab") + "abc" + "abcd" + "abcde" + "abcdef" + "abcdefg" + "h" + "h");
}

TEST(R8_Decode, Seven_Byte_String_At_Row_255_Wraps_And_Empties_Row_0) {
  std::vector<uint16_t> t = Six_Byte_Row();               // rows 0..4, N = 5
  for (int r = 5; r < 255; ++r) t.insert(t.end(), {'x', 'y'});  // rows 5..254, N = 255
  t.insert(t.end(), {260, 'z'});  // 7 bytes at N = 255: N = 0, rows 255 and 0 emptied
  t.insert(t.end(), {256, 'p'});  // row 0 expands to nothing; row 0 = "p", N = 1
  t.insert(t.end(), {256, 511});  // expands "p"
  std::array<uint8_t, R8_Pixels> out;
  R8_Trace trace;
  R8_Decode(Pack(t), out, &trace);
  const std::string s(trace.Stream.begin(), trace.Stream.end());
  ASSERT_GE(s.size(), 9u);
  EXPECT_EQ(s.substr(s.size() - 9), "abcdefz" "p" "p");
}

TEST(R8_Decode, Expansion_Comes_Before_Its_Couple_Is_Stored) {
  // (a, b) stores row 0; (256, c): 256 expands "ab" before row 1 = "abc" exists;
  // (257, 511) then expands "abc".
  std::array<uint8_t, R8_Pixels> out;
  R8_Trace trace;
  R8_Decode(Pack({'a', 'b', 256, 'c', 257, 511}), out, &trace);
  EXPECT_EQ(std::string(trace.Stream.begin(), trace.Stream.end()), "ababcabc");
}

struct Run_Row {
  const char* name;
  std::vector<uint16_t> tokens;
  Bytes want;
};

TEST(R8_Decode, Run_Length_Stage) {
  const Run_Row rows[] = {
      {"control 0 writes nothing, steps 2", {0, 9, 2, 7, 511}, {7, 7}},
      {"control 128 writes nothing, steps 1", {128, 2, 7, 511}, {7, 7}},
      {"copy of 3", {131, 1, 2, 3, 511}, {1, 2, 3}},
      {"copy beyond the stream reads 0", {133, 1, 2, 511}, {1, 2, 0, 0, 0}},
      {"last byte never a control", {1, 5, 3, 511}, {5}},
  };
  for (const Run_Row& row : rows) {
    std::array<uint8_t, R8_Pixels> out;
    R8_Trace trace;
    R8_Decode(Pack(row.tokens), out, &trace);
    ASSERT_EQ(trace.Produced, row.want.size()) << row.name;
    EXPECT_TRUE(std::equal(row.want.begin(), row.want.end(), out.begin())) << row.name;
  }
}

TEST(R8_Decode, Exactly_65536_Bytes) {
  std::vector<uint16_t> t = Runs(R8_Pixels - 3, 9);
  t.insert(t.end(), {131, 1, 2, 3, 511});
  std::array<uint8_t, R8_Pixels> out;
  ASSERT_TRUE(R8_Decode(Pack(t), out));
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[R8_Pixels - 4], 9);
  EXPECT_EQ(out[R8_Pixels - 1], 3);
}

TEST(R8_Decode, One_Byte_Short_Or_Over) {
  std::array<uint8_t, R8_Pixels> out;
  std::vector<uint16_t> t = Runs(R8_Pixels - 1, 9);
  t.push_back(511);
  EXPECT_FALSE(R8_Decode(Pack(t), out));
  t = Runs(R8_Pixels + 1, 9);
  t.push_back(511);
  EXPECT_FALSE(R8_Decode(Pack(t), out));
}

TEST(R8_Decode, Stream_Without_End_Marker_Reads_Zero_Beyond_The_End) {
  // Runs of exactly 65536 bytes without 511: the last token's low bits come from the zero
  // byte beyond the end; the trailing tokens expand to literals that the run stage may read.
  std::vector<uint16_t> t = Runs(R8_Pixels, 4);
  Bytes src = Pack(t);
  std::array<uint8_t, R8_Pixels> out;
  R8_Trace trace;
  R8_Decode(src, out, &trace);
  EXPECT_GE(trace.Tokens.size(), t.size());
  EXPECT_TRUE(std::equal(t.begin(), t.end(), trace.Tokens.begin()));
}

TEST(R8_Decode, Store_Capacities) {
  std::array<uint8_t, R8_Pixels> out;
  // More tokens than the store holds (65000): zero bytes give zero tokens, no end marker.
  EXPECT_FALSE(R8_Decode(Bytes(74000, 0), out));
  // An intermediate stream beyond 130000 bytes: (code of 6 bytes, literal) couples add 7
  // bytes each.
  std::vector<uint16_t> t = Six_Byte_Row();
  for (int i = 0; i < 20000; ++i) t.insert(t.end(), {260, 'q'});
  t.push_back(511);
  R8_Trace trace;
  EXPECT_FALSE(R8_Decode(Pack(t), out, &trace));
  EXPECT_TRUE(trace.Stream.empty());
}

TEST(R8_Decode, Empty_And_Tiny_Inputs) {
  std::array<uint8_t, R8_Pixels> out;
  EXPECT_FALSE(R8_Decode(Bytes{}, out));
  EXPECT_FALSE(R8_Decode(Bytes{0xFF}, out));
  EXPECT_FALSE(R8_Decode(Bytes{0xFF, 0xFF}, out));
}

TEST(R8_Decompress, Writes_65536_Bytes) {
  Temp_App_Dir app;
  std::vector<uint16_t> t = Runs(R8_Pixels, 200);
  t.push_back(511);
  Put_File(app.File("src.r8"), Pack(t));
  ASSERT_TRUE(R8_Decompress(app.File("src.r8"), app.File("out.raw")));
  const Bytes got = Get_File(app.File("out.raw"));
  ASSERT_EQ(got.size(), R8_Pixels);
  EXPECT_EQ(got[0], 200);
  EXPECT_EQ(got[R8_Pixels - 1], 200);
}

}  // namespace
}  // namespace vx::test
