#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"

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

// A stream's non-empty lines as a reader takes them: empty lines skipped but counted, the
// CRs before a line feed dropped, the byte-order mark off the first line, the limit on the
// line without its end, a line over it refused wherever it lies (whole in the buffer or not),
// and a last line without a line end said to be cut.
TEST(Text_Stream, NonEmptyLinesWithinTheLimitWhereverTheyLie) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vx_text_stream_" + std::to_string(::getpid()))).string();
  struct Taken {
    std::string line;
    std::uint64_t number;
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<Taken> lines;
    bool too_long, last_cut;
  };
  const std::string many(3u << 20, '\n');  // beyond the first piece: read again further on
  const std::vector<Case> cases = {
      {"ends and blanks", "abc\r\n\r\n\n0123456789\r\r\n0123456789\nxyz",
       {{"abc", 1}, {"0123456789", 4}, {"0123456789", 5}, {"xyz", 6}}, false, true},
      {"a line over the limit among short ones", "abc\n01234567890\nxyz\n", {{"abc", 1}}, true, false},
      {"over the limit with CR LF", "abc\r\n01234567890\r\n", {{"abc", 1}}, true, false},
      {"a byte-order mark", "\xEF\xBB\xBF" "abc\nd\n", {{"abc", 1}, {"d", 2}}, false, false},
      {"lines past the first piece", "a\n" + many + "b\n" + many + "01234567890\n",
       {{"a", 1}, {"b", 2 + many.size()}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    Text_Stream f;
    ASSERT_TRUE(f.Open(path, 10));
    std::vector<Taken> got;
    std::string_view line;
    while (f.Read_Non_Empty_Line(line)) {
      got.push_back({std::string(line), f.Line_Number()});
      EXPECT_LE(f.Pos(), c.text.size());
    }
    ASSERT_EQ(got.size(), c.lines.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].line, c.lines[k].line);
      EXPECT_EQ(got[k].number, c.lines[k].number);
    }
    EXPECT_EQ(f.Failed(), c.too_long);
    EXPECT_EQ(f.Line_Too_Long(), c.too_long);
    EXPECT_EQ(f.Last_Line_Cut(), c.last_cut);
  }
  std::filesystem::remove(path);
}

// A large file read line by line: every view of a line taken still shows that line when the
// stream says its bytes are about to move (another thread may read them until then), and the
// hash, taken on another thread for such a file, is that of every byte read, the last piece
// read past the lines included.
TEST(Text_Stream, ViewsHoldUntilTheBufferMovesAndTheHashIsOfEveryByteRead) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vx_text_stream_moves_" + std::to_string(::getpid()))).string();
  std::string text;
  // Lines of every length up to a long one, some empty, CR LF and LF, past several pieces.
  for (int i = 0; text.size() < (std::size_t{7} << 19); ++i)
    text += std::string(static_cast<std::size_t>(i * 37 % 300 + (i % 500 == 0 ? 200000 : 0)), static_cast<char>('a' + i % 26)) +
            (i % 3 ? "\r\n" : "\n");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  Text_Stream f;
  ASSERT_TRUE(f.Open(path, 1u << 20));
  std::vector<std::pair<std::string_view, std::string>> held;  // views since the last move
  int moves = 0, stale = 0;
  f.Before_Move([&] {
    ++moves;
    for (const auto& [view, copy] : held)
      if (view != copy) ++stale;
    held.clear();
  });
  std::string_view line;
  std::size_t taken = 0;
  while (f.Read_Non_Empty_Line(line)) {
    held.emplace_back(line, std::string(line));
    ++taken;
  }
  f.Before_Move(nullptr);
  EXPECT_FALSE(f.Failed());
  EXPECT_GT(moves, 3);
  EXPECT_EQ(stale, 0) << "views changed before the stream said so";
  EXPECT_GT(taken, 5000u);
  Content_Hash whole;
  whole.Add(text);
  EXPECT_EQ(f.Hash().Bytes(), text.size());
  EXPECT_EQ(f.Hash().Value(), whole.Value());
  std::filesystem::remove(path);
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
