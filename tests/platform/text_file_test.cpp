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

TEST(Text_File, ReadsUtf8FilesAsUtf8AndOthersAsWindows1252)
{
  Temp_Dir dir;
  Write_Text(dir / "utf8.txt", "caf\xC3\xA9");
  Write_Text(dir / "cp.txt", "caf\xE9");
  Write_Text(dir / "ascii.txt", "plain");
  EXPECT_EQ(Read_Text_File(dir / "utf8.txt", nullptr).value(), "caf\xC3\xA9");
  EXPECT_EQ(Read_Text_File(dir / "cp.txt", nullptr).value(), "caf\xC3\xA9");
  EXPECT_EQ(Read_Text_File(dir / "ascii.txt", nullptr).value(), "plain");
  std::string error;
  EXPECT_FALSE(Read_Text_File(dir / "missing.txt", &error).has_value());
  EXPECT_FALSE(error.empty());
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
