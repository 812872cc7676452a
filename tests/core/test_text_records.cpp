#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

// Usual lines taken many at a time are counted as taking them one by one counts them: the
// same lines, line numbers, positions and buffer moves, whatever stands among them or where the
// pieces end; every other line (empty, starting with a CR, over the limit, cut by the buffer's
// or the file's end, the first) is left to the one-by-one reading, which takes it as before.
TEST(Text_Stream, UsualLinesTakenAtOnceCountAsTakenOneByOne) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vx_text_stream_usual_" + std::to_string(::getpid()))).string();
  const std::size_t piece = Text_Stream::Piece;
  // Lines up to byte `to` (exclusive) of the text so far, the last one lengthened to end there.
  const auto lines_to = [](std::string text, std::size_t to) {
    while (text.size() + 400 < to) text += std::string(text.size() % 300 + 1, 'w') + "\r\n";
    text += std::string(to - text.size() - 2, 'x') + "\r\n";
    return text;
  };
  struct Case {
    std::string name, text;
    std::size_t max_line;
  };
  std::string many;
  for (int i = 0; i < 300; ++i) many += std::string(static_cast<std::size_t>(i % 9 + 1), 'a') + (i % 4 ? "\r\n" : "\n");
  // Each line of its length ends where a usual run begins, an empty line after it: empty
  // lines at every place of a 64-byte block.
  std::string empties_after;
  for (std::size_t len = 1; len <= 140; ++len)
    for (const char* ends : {"\r\n\n", "\n\r\n"}) empties_after += "ab\r\n" + std::string(len, 'c') + ends;
  std::string long_lines;
  for (int i = 0; i < 60; ++i) long_lines += std::string(static_cast<std::size_t>(i * 7 % 150 + 1), 'b') + "\r\n";
  static constexpr char with_nul[] = "head\nab\0cd\r\n\0\nef\n";
  const std::vector<Case> cases = {
      {"usual lines of every short length, CR LF and LF", "head\n" + many, 10},
      {"lines longer than a block", "head\n" + long_lines, 200},
      {"empty lines after lines of every length", "head\n" + empties_after, 200},
      {"an empty line among them", "head\nab\r\ncd\r\n\r\nef\n\n\ngh\r\nij\n" + many, 10},
      {"a line of CRs only among them", "head\nab\r\n\r\r\ncd\r\r\nef\r\n" + many, 10},
      {"a line starting with a CR", "head\nab\r\n\rcd\r\nef\n" + many, 10},
      {"a CR inside a line", "head\nab\rcd\r\nef\rgh\rij\n" + many, 10},
      {"a NUL in a line", std::string(with_nul, sizeof with_nul - 1) + many, 10},
      {"a line at the limit, then one over it", "head\n" + many + "0123456789\r\ncd\n01234567890\r\nef\n", 10},
      {"at the limit with CR CR LF, then over it with LF", "head\n" + many + "0123456789\r\r\nab\n01234567890\nef\n", 10},
      {"the file ends in a line", "head\n" + many + "abcd", 10},
      {"the file ends in CRs after a line", "head\n" + many + "abcd\r\r", 10},
      {"the file ends in an empty line", "head\n" + many + "\r\n\r\n", 10},
      {"a byte-order mark on the first line", "\xEF\xBB\xBF" "ab\ncd\r\n" + many, 10},
      {"the first piece ends at a line feed", lines_to("head\n", piece) + "ab\r\ncd\r\n" + many, 1000},
      {"the first piece ends right after a CR", lines_to("head\n", piece + 1) + "ab\r\ncd\r\n" + many, 1000},
      {"the first piece ends in a line", lines_to("head\n", piece + 5) + "ab\r\ncd\r\n" + many, 1000},
      {"an empty line begins the second piece", lines_to("head\n", piece) + "\r\nab\r\n" + many, 1000},
      {"a line over the limit ends the first piece", lines_to("head\n", piece - 50) + std::string(60, 'y') + "\r\n", 55},
  };
  struct Taken {
    std::string line;
    std::uint64_t number, pos;
    bool cut;
    int moves;  // the buffer moves until it was taken
  };
  // The lines of [from, to), each with its line end.
  const auto split = [](const char* from, const char* to) {
    std::vector<std::string> lines;
    for (const char* p = from; p < to;) {
      const char* nl = std::find(p, to, '\n');
      std::size_t len = static_cast<std::size_t>(nl - p);
      while (len > 0 && p[len - 1] == '\r') --len;
      lines.emplace_back(p, len);
      p = nl + (nl < to ? 1 : 0);
    }
    return lines;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    // One by one.
    std::vector<Taken> one;
    Text_Stream a;
    ASSERT_TRUE(a.Open(path, c.max_line));
    int a_moves = 0;
    a.Before_Move([&] { ++a_moves; });
    std::string_view line;
    while (a.Read_Non_Empty_Line(line)) one.push_back({std::string(line), a.Line_Number(), a.Pos(), a.Last_Line_Cut(), a_moves});
    ASSERT_GT(one.size(), 2u);
    for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1000}}) {
      SCOPED_TRACE("at most " + std::to_string(most) + " at once");
      Text_Stream b;
      ASSERT_TRUE(b.Open(path, c.max_line));
      int b_moves = 0;
      b.Before_Move([&] { ++b_moves; });
      std::size_t i = 0, at_once = 0;
      for (;;) {
        const char* from = b.Next_Byte();
        const std::size_t n = b.Take_Usual_Lines(most);
        if (n == 0) {
          if (!b.Read_Non_Empty_Line(line)) break;
          ASSERT_LT(i, one.size());
          EXPECT_EQ(std::string(line), one[i].line) << "line " << i;
          ++i;
        } else {
          ASSERT_LE(n, most);
          ASSERT_LE(i + n, one.size());
          const std::vector<std::string> lines = split(from, b.Next_Byte());
          ASSERT_EQ(lines.size(), n) << "line " << i;
          EXPECT_EQ(b.Next_Byte()[-1], '\n') << "a line taken at once without its line feed";
          for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(lines[k], one[i + k].line) << "line " << i + k;
          i += n;
          at_once += n;
        }
        ASSERT_EQ(b.Line_Number(), one[i - 1].number) << "line " << i - 1;
        ASSERT_EQ(b.Pos(), one[i - 1].pos) << "line " << i - 1;
        ASSERT_EQ(b.Last_Line_Cut(), one[i - 1].cut) << "line " << i - 1;
        ASSERT_EQ(b_moves, one[i - 1].moves) << "line " << i - 1;
      }
      EXPECT_EQ(i, one.size());
      EXPECT_GT(at_once, 2u) << "too few lines taken at once to tell";
      EXPECT_EQ(b.Failed(), a.Failed());
      EXPECT_EQ(b.Line_Too_Long(), a.Line_Too_Long());
      EXPECT_EQ(b.Last_Line_Cut(), a.Last_Line_Cut());
    }
  }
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
