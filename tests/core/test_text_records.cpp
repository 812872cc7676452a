#include <gtest/gtest.h>

#include "core/state.h"
#include "core/text_records.h"

namespace vx {
namespace {

std::vector<std::string> Fields(const std::string& line) {
  St.Line_Buf = line;
  St.Line_Len = static_cast<int32_t>(line.size());
  St.Line_Pos = 5;
  std::vector<std::string> out;
  for (;;) {
    Line_Next_Field();
    if (St.Field_Buf.empty()) break;
    out.push_back(St.Field_Buf);
  }
  return out;
}

std::string Quoted(const std::string& line) {
  St.Line_Buf = line;
  St.Line_Len = static_cast<int32_t>(line.size());
  St.Line_Pos = 5;
  Line_Next_Quoted_Field();
  return St.Field_Buf;
}

TEST(Line_Fields, BlankSeparatedFields) {
  St = State{};
  EXPECT_EQ(Fields("0017  1  0"), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(Fields("0100 -1.5  2 -3"), (std::vector<std::string>{"-1.5", "2", "-3"}));
  EXPECT_EQ(Fields("0100"), std::vector<std::string>{});
  EXPECT_EQ(Fields("0100    "), std::vector<std::string>{});
}

TEST(Line_Fields, FieldLeavesPositionOnTheEndingBlank) {
  St = State{};
  St.Line_Buf = "0001 12 345";
  St.Line_Len = 11;
  St.Line_Pos = 5;
  Line_Next_Field();
  EXPECT_EQ(St.Field_Buf, "12");
  EXPECT_EQ(St.Line_Pos, 8);
  Line_Next_Field();
  EXPECT_EQ(St.Field_Buf, "345");
  EXPECT_EQ(St.Line_Pos, 12);
  Line_Next_Field();
  EXPECT_EQ(St.Field_Buf, "");
}

TEST(Line_Fields, QuotedFields) {
  St = State{};
  struct Case {
    const char* line;
    const char* field;
  } cases[] = {{"      \"abc\"", "abc"},
               {"      \"abc", "abc"},
               {"     \"", ""},
               {"      \" two  blanks \"", " two  blanks "},
               {"      \"say \"hi\"\"", "say "},
               {"      no quote", ""}};
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.line), c.field) << c.line;
}

TEST(Line_Read, SkipsEmptyLinesAndAcceptsBothLineEnds) {
  St = State{};
  Text_File a, b;
  a.Open_Text("0000 V4.0\r\n\r\n\r\n0001  1\r\n");
  b.Open_Text("0000 V4.0\n0001  1");
  for (Text_File* f : {&a, &b}) {
    ASSERT_TRUE(Line_Read_Next(*f));
    EXPECT_EQ(St.Line_Buf, "0000 V4.0");
    EXPECT_EQ(St.Line_Pos, 5);
    ASSERT_TRUE(Line_Read_Next(*f));
    EXPECT_EQ(St.Line_Buf, "0001  1");
    EXPECT_EQ(St.Line_Len, 7);
    EXPECT_FALSE(Line_Read_Next(*f));
  }
}

TEST(Line_Read, BlankSepsReadsEmptyLinesToo) {
  St = State{};
  Text_File f;
  f.Open_Text("a\r\n\r\nb\r\n");
  St.Line_Pos = 9;
  ASSERT_TRUE(Line_Read_Blank_Seps(f));
  EXPECT_EQ(St.Line_Buf, "a");
  ASSERT_TRUE(Line_Read_Blank_Seps(f));
  EXPECT_EQ(St.Line_Len, 0);
  ASSERT_TRUE(Line_Read_Blank_Seps(f));
  EXPECT_EQ(St.Line_Buf, "b");
  EXPECT_EQ(St.Line_Pos, 9);
  EXPECT_FALSE(Line_Read_Blank_Seps(f));
}

}  // namespace
}  // namespace vx
