#include "platform/text_file.h"

#include "test_support.h"

namespace vx {
namespace {

using test::Read_Text;
using test::Temp_Dir;
using test::Write_Text;

struct Cp_Case {
  const char* utf8;
  const char* cp1252;
};

TEST(Text_File, ConvertsBothWaysForTheFrenchCharacters)
{
  const Cp_Case cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xE9"},          // é
      {"\xC3\xA8\xC3\xA0", "\xE8\xE0"},  // è à
      {"\xC3\xA7", "\xE7"},          // ç
      {"\xC5\x93", "\x9C"},          // œ
      {"\xE2\x82\xAC", "\x80"},      // €
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
  };
  for (const auto& c : cases) {
    auto bytes = Utf8_To_Cp1252(c.utf8);
    ASSERT_TRUE(bytes.has_value()) << c.utf8;
    EXPECT_EQ(*bytes, c.cp1252);
    EXPECT_EQ(Cp1252_To_Utf8(c.cp1252), c.utf8);
  }
}

TEST(Text_File, EveryByteSurvivesARoundTrip)
{
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  auto back = Utf8_To_Cp1252(Cp1252_To_Utf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Text_File, RefusesWhatWindows1252CannotHold)
{
  const char* refused[] = {"\xE2\x88\x9A", "a\xF0\x9F\x98\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80"};
  for (const char* text : refused) {
    std::string bad;
    EXPECT_FALSE(Utf8_To_Cp1252(text, &bad).has_value()) << text;
    EXPECT_FALSE(bad.empty());
  }
}

// A file is UTF-8 when it starts with the byte-order mark (dropped), or when it is valid
// UTF-8 as a whole, holds a non-ASCII byte and decodes only to characters Windows-1252 has
// (those save back to the same bytes); any other file is Windows-1252.
struct Decode_Case {
  const char* name;
  std::string bytes;  // on disk
  std::string text;   // read, UTF-8
};

const Decode_Case Decode_Cases[] = {
    {"ASCII", "plain", "plain"},
    {"empty", "", ""},
    {"UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"Windows-1252", "caf\xE9", "caf\xC3\xA9"},
    {"UTF-8 of the two- and three-byte characters Windows-1252 has",
     "\xE2\x82\xAC \xE2\x84\xA2 \xC5\x93 \xC2\xA0 \xC6\x92 \xE2\x80\x94 \xC3\xBF",
     "\xE2\x82\xAC \xE2\x84\xA2 \xC5\x93 \xC2\xA0 \xC6\x92 \xE2\x80\x94 \xC3\xBF"},
    // C9 BB is valid UTF-8 (U+027B), a character Windows-1252 has not.
    {"Windows-1252 whose bytes form UTF-8 of another character", "CAF\xC9\xBB", "CAF\xC3\x89\xC2\xBB"},
    {"UTF-8 with one character Windows-1252 has not", "caf\xC3\xA9 \xCE\xA9",
     "caf\xC3\x83\xC2\xA9 \xC3\x8E\xC2\xA9"},
    // The five bytes Windows-1252 leaves undefined read as the C1 controls of the same value.
    {"UTF-8 of an undefined byte's control", "\xC2\x81", "\xC2\x81"},
    {"UTF-8 of another C1 control", "\xC2\x80", "\xC3\x82\xE2\x82\xAC"},
    {"cut-short UTF-8", "caf\xC3", "caf\xC3\x83"},
    {"overlong UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    {"byte-order mark and ASCII", "\xEF\xBB\xBF" "0000 V4.0", "0000 V4.0"},
    {"byte-order mark and UTF-8", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9"},
    {"byte-order mark alone", "\xEF\xBB\xBF", ""},
    // The mark says UTF-8: such a character is kept, and a save then names it.
    {"byte-order mark and a character Windows-1252 has not", "\xEF\xBB\xBF\xCE\xA9", "\xCE\xA9"},
    // A byte that starts no UTF-8 sequence is taken as the Windows-1252 character.
    {"byte-order mark and a stray Windows-1252 byte", "\xEF\xBB\xBF" "caf\xE9 \xC3\xA9", "caf\xC3\xA9 \xC3\xA9"},
    {"the mark's bytes further on are a character", "a\xEF\xBB\xBF", "a\xC3\xAF\xC2\xBB\xC2\xBF"},
};

TEST(Text_File, ReadsUtf8FilesAsUtf8AndOthersAsWindows1252)
{
  Temp_Dir dir;
  for (const Decode_Case& c : Decode_Cases) {
    Write_Text(dir / "in.txt", c.bytes);
    EXPECT_EQ(Read_Text_File(dir / "in.txt", nullptr).value_or("unreadable"), c.text) << c.name;
    EXPECT_EQ(Decode_Text_File_Bytes(c.bytes), c.text) << c.name;
    std::string in_place = c.bytes;
    Decode_Text_File_In_Place(in_place);
    EXPECT_EQ(in_place, c.text) << c.name;
  }
  std::string error;
  EXPECT_FALSE(Read_Text_File(dir / "missing.txt", &error).has_value());
  EXPECT_FALSE(error.empty());
}

TEST(Text_File, AFileReadAsWindows1252SavesBackToItsOwnBytes)
{
  for (const Decode_Case& c : Decode_Cases) {
    if (c.text != Cp1252_To_Utf8(c.bytes)) continue;  // read as UTF-8
    EXPECT_EQ(Utf8_To_Cp1252(Decode_Text_File_Bytes(c.bytes)).value_or("refused"), c.bytes) << c.name;
  }
}

TEST(Text_File, DecidesOnACharacterAtAnyPlaceInALongText)
{
  // ASCII is scanned many bytes at a time: what decides must be met at every offset,
  // and the bytes around it must come out in their places.
  const std::string ascii(70, 'x');
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    std::string utf8 = ascii, cp = ascii, other = ascii;
    utf8.insert(at, "\xC3\xA9");
    cp.insert(at, "\xC9\xBB");
    other.insert(0, "\xC3\xA9");
    other.insert(at + 2, "\xCE\xA9");
    EXPECT_EQ(Decode_Text_File_Bytes(utf8), utf8) << at;
    EXPECT_EQ(Decode_Text_File_Bytes(cp), Cp1252_To_Utf8(cp)) << at;
    EXPECT_EQ(Decode_Text_File_Bytes(other), Cp1252_To_Utf8(other)) << at;
    std::string in_place = cp;
    Decode_Text_File_In_Place(in_place);
    EXPECT_EQ(in_place, Cp1252_To_Utf8(cp)) << at;
  }
}

TEST(Text_File, WritesWindows1252AndRefusesBeforeTouchingTheFile)
{
  Temp_Dir dir;
  const std::string path = dir / "out.txt";
  ASSERT_TRUE(Write_Text_File(path, "\xC5\x93uvre \xE2\x82\xAC", nullptr));
  EXPECT_EQ(Read_Text(path), "\x9Cuvre \x80");
  std::string error, bad;
  EXPECT_FALSE(Write_Text_File(path, "\xE2\x88\x9A", &error, &bad));
  EXPECT_EQ(bad, "\xE2\x88\x9A");
  EXPECT_EQ(Read_Text(path), "\x9Cuvre \x80");
}

TEST(Text_File, FindsANonAsciiCharacterAtAnyPlaceInALongText)
{
  // ASCII is scanned several bytes at a time: a character at any offset must still be met.
  Temp_Dir dir;
  const std::string path = dir / "scan.txt";
  const std::string ascii(37, 'x');
  ASSERT_TRUE(Write_Text_File(path, ascii, nullptr));
  EXPECT_EQ(Read_Text(path), ascii);
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    std::string utf8 = ascii, cp = ascii;
    utf8.insert(at, "Ã©");
    cp.insert(at, "é");
    EXPECT_EQ(Utf8_To_Cp1252(utf8).value_or("refused"), cp) << at;
    ASSERT_TRUE(Write_Text_File(path, utf8, nullptr)) << at;
    EXPECT_EQ(Read_Text(path), cp) << at;
    ASSERT_TRUE(Write_Scratch_Text_File(path, utf8, nullptr)) << at;
    EXPECT_EQ(Read_Text(path), cp) << at;
    std::string bad_text = ascii;
    bad_text.insert(at, "\xE2\x88\x9A");
    EXPECT_FALSE(Write_Scratch_Text_File(path, bad_text, nullptr)) << at;
    EXPECT_EQ(Read_Text(path), cp) << at;
  }
}

}  // namespace
}  // namespace vx
