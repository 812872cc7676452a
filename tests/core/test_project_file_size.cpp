// Projects of any size: the reader reads whatever the writer writes, and reads a file only as
// far as its last record. Memory is measured in a child process, whose peak the kernel
// keeps for it alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/file_format.h"
#include "core/project_file.h"
#include "platform/text_file.h"
#include "platform/ui/ui.h"
#include "core/state.h"
#include "tests/core/project_test_util.h"
#include "tests/support/peak_memory.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/sparse_file.h"

namespace vx {
namespace {

// Keeps the number of the first message shown, and answers OK.
class Message_Keeper final : public Ui_Port {
 public:
  Message_Keeper() : previous_(Set_Ui(this)) {}
  ~Message_Keeper() override { Set_Ui(previous_); }
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    if (first == 0) first = std::stoll(prompt.substr(1));
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
  long long first = 0;

 private:
  Ui_Port* previous_;
};

// Reads `path`: the number of the message shown, 0 when it read without one.
long long Read_Message(const std::string& path) {
  Message_Keeper ui;
  Project_Read(path);
  if (ui.first == 0 && St.Project_Read_Failed != 0) return -2;
  return ui.first;
}

constexpr off_t Gigabyte = off_t{1} << 30;

class Project_Size_Test : public ::testing::Test {
 protected:
  void SetUp() override { path = app.File("grand.LWM"); }

  std::string Sample_Text() {
    test::Make_Sample_Project(path);
    std::string text, problem;
    EXPECT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
    return text;
  }

  test::Temp_App_Dir app;
  std::string path;
};

// Whatever follows the last record, the project is read up to it in the time and memory the
// project alone takes; and a project without "End" stops at record 0200 all the same.
TEST_F(Project_Size_Test, WhatFollowsTheLastRecordIsNotRead) {
  const std::string text = Sample_Text();
  const std::string no_end = text.substr(0, text.rfind("End\r\n"));
  for (const std::string& head : {text, no_end, text + "0300  1\r\ngarbage"}) {
    test::Sparse_File(path, head, Gigabyte);
    const long long growth = test::Peak_Growth([&] {
      EXPECT_EQ(Read_Message(path), 0);
      // Read whole, with its three objects and two altitude points.
      EXPECT_EQ(St.Object_Count, 3);
      EXPECT_EQ(St.Alt_Point_Count, 2);
    });
    EXPECT_LT(growth, 32ll << 20) << "a gigabyte is not read";
  }
}

// Bytes that are no project at the place of a record are refused as damaged, without reading
// on: one endless line after the header, or one in place of the objects.
TEST_F(Project_Size_Test, AnEndlessLineIsRefusedWithoutBeingHeld) {
  const std::string text = Sample_Text();
  const std::string header = text.substr(0, text.find("\r\n") + 2);
  const std::string fixed = text.substr(0, text.find("0100"));
  for (const std::string& head : {header, fixed + "0100  3  3  5\r\n      \"", fixed + "0100  3  3  5\r\n      "}) {
    test::Sparse_File(path, head, Gigabyte);
    const long long growth = test::Peak_Growth([&] { EXPECT_EQ(Read_Message(path), 34); });
    EXPECT_LT(growth, 32ll << 20) << "a gigabyte is not read";
  }
}

// A project larger than 256 MiB, as a large region makes it, opens again. Its bulk here is
// 300,000 exclusion areas of 101 layer lines each, the block the writer writes for an area
// repeated; the read holds its records, not its text.
TEST_F(Project_Size_Test, AProjectOverTwoHundredFiftySixMebibytesOpensAgain) {
  test::Make_Sample_Project(path);
  ASSERT_EQ(St.Excl_Area_Count, 1);
  St.Excl_Areas[1] = T_Excl_Area{};
  St.Excl_Areas[1].Key = {401, 118, 0, 7};
  St.Excl_Areas[1].Excl_Layer[100] = 1;
  St.Excl_Areas[1].Excl_Layer[33] = 1;
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
  const std::size_t count_at = text.find("0140  1\r\n"), block_at = count_at + 9, next_at = text.find("0150 ");
  ASSERT_NE(count_at, std::string::npos);
  const std::string block = text.substr(block_at, next_at - block_at);
  ASSERT_EQ(block.substr(0, 23), "       401  118  0  7\r\n");

  constexpr int32_t Areas = 300000;
  {
    std::ofstream out(path, std::ios::binary);
    out << text.substr(0, count_at) << "0140  " << Areas << "\r\n";
    std::string many;
    for (int k = 0; k < 1000; ++k) many += block;
    for (int32_t i = 0; i < Areas / 1000; ++i) out.write(many.data(), static_cast<std::streamsize>(many.size()));
    out << text.substr(next_at);
  }
  ASSERT_GT(std::filesystem::file_size(path), std::uintmax_t{256} << 20);

  Project_Arrays_Reset();
  const long long growth = test::Peak_Growth([&] {
    ASSERT_EQ(Read_Message(path), 0);
    EXPECT_EQ(St.Excl_Area_Count, Areas);
    int32_t wrong = 0;
    for (int32_t i = 1; i <= St.Excl_Area_Count && wrong == 0; ++i) {
      const T_Excl_Area& a = St.Excl_Areas[i];
      if (a.Key.Col8 != 401 || a.Key.Row13 != 7) wrong = i;
      for (int k = 0; k <= 100; ++k)
        if (a.Excl_Layer[static_cast<std::size_t>(k)] != (k == 33 || k == 100 ? 1 : 0)) wrong = i;
    }
    EXPECT_EQ(wrong, 0) << "an area read otherwise than it was written";
    // What follows the areas was read as well.
    EXPECT_EQ(St.Lod8_Cell_Count, 1);
    EXPECT_EQ(St.Alt_Point_Count, 2);
  });
  EXPECT_LT(growth, 128ll << 20) << "the file's 280 MB are not held";
}

// The code page is decided from the lines read, all of them: a character far into the file
// counts, bytes after the last record do not.
TEST_F(Project_Size_Test, TheCodePageIsThatOfTheProjectAlone) {
  test::Make_Sample_Project(path);
  // Enough exclusion areas that the placed images come after the first piece read.
  St.Excl_Areas.Redim(2000);
  St.Excl_Area_Cap = 2000;
  for (int32_t i = 2; i <= 2000; ++i) St.Excl_Areas[i] = St.Excl_Areas[1];
  St.Excl_Area_Count = 2000;
  St.Images[2].Texture_File = "\xc3\xa9t\xc3\xa9.bmp";
  std::string utf8, problem;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), utf8, problem)) << problem;
  ASSERT_GT(utf8.find("\xc3\xa9t\xc3\xa9.bmp"), std::size_t{1} << 20);
  const std::string cp1252 = Utf8_To_Cp1252(utf8).value();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Windows-1252, as the writer writes it", cp1252},
      {"UTF-8, as an editor may save it", utf8},
      {"UTF-8 followed by bytes that are no UTF-8", utf8 + "\xff\xe9\r\n"},
      {"Windows-1252 followed by UTF-8", cp1252 + "\xc3\xa9\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary) << c.bytes;
    Project_Arrays_Reset();
    ASSERT_EQ(Read_Message(path), 0);
    ASSERT_EQ(St.Image_Count, 1);
    EXPECT_EQ(St.Images[1].Texture_File, app.File("\xc3\xa9t\xc3\xa9.bmp"));
    EXPECT_EQ(St.Objects[2].Attr.Text, "Route d'Orl\xc3\xa9" "ans");
  }
  // Windows-1252 in the first piece only, ASCII after it.
  std::string early = cp1252;
  early.replace(early.find("\xe9t\xe9.bmp"), 7, "ete.bmp");
  std::ofstream(path, std::ios::binary) << early;
  Project_Arrays_Reset();
  ASSERT_EQ(Read_Message(path), 0);
  EXPECT_EQ(St.Objects[2].Attr.Text, "Route d'Orl\xc3\xa9" "ans");
  // UTF-8 in the first piece, a byte that is no UTF-8 in a later one: the whole project is
  // Windows-1252, its first text included.
  std::string mixed = utf8;
  const std::size_t late = mixed.find("\xc3\xa9t\xc3\xa9.bmp");
  mixed.replace(late, 9, "\xe9t\xe9.bmp");
  ASSERT_LT(mixed.find("Orl\xc3\xa9" "ans"), std::size_t{1} << 20);
  std::ofstream(path, std::ios::binary) << mixed;
  Project_Arrays_Reset();
  ASSERT_EQ(Read_Message(path), 0);
  EXPECT_EQ(St.Objects[2].Attr.Text, "Route d'Orl\xc3\x83\xc2\xa9" "ans");
  EXPECT_EQ(St.Images[1].Texture_File, app.File("\xc3\xa9t\xc3\xa9.bmp"));
}

// The longest text a line can hold is saved and read back; a longer one refuses the save
// with its own message, before anything is written.
TEST_F(Project_Size_Test, ATextLongerThanALineCanHoldRefusesTheSave) {
  test::Make_Sample_Project(path);
  St.Objects[2].Attr.Text.assign(Project_Text_Max, 'a');
  {
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
  }
  Project_Arrays_Reset();
  EXPECT_EQ(Read_Message(path), 0);
  EXPECT_EQ(St.Objects[2].Attr.Text.size(), Project_Text_Max);

  const std::string before = test::Read_File(path);
  St.Project_Is_Open = 1;
  St.Lod_Areas[1].Texte.assign(Project_Text_Max + 1, 'b');
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  EXPECT_FALSE(Project_Save(0, ""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(260)");
  EXPECT_NE(ui.boxes[0].Prompt.find("Zone LOD 1"), std::string::npos) << ui.boxes[0].Prompt.substr(0, 400);
  EXPECT_LT(ui.boxes[0].Prompt.size(), 1000u) << "the message does not carry the whole text";
  EXPECT_EQ(test::Read_File(path), before);
}

// Counts that a file of about 40 GiB could hold, damaged: the reader reserves no more than
// it can have and says the file is damaged, rather than failing to allocate and ending.
TEST_F(Project_Size_Test, ADamagedCountInAFileOfFortyGibibytesIsMessage34) {
  const std::string text = Sample_Text();
  const std::string fixed = text.substr(0, text.find("0100"));
  const struct {
    const char* name;
    std::string head;
  } cases[] = {
      {"object count", fixed + "0100  2000000000  3  5\r\n"},
      {"point slot count", fixed + "0100  3  3  2000000000\r\n"},
      {"both counts", fixed + "0100  2000000000  3  2147483647\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Sparse_File(path, c.head, 41 * Gigabyte);
    const long long growth = test::Peak_Growth([&] { EXPECT_EQ(Read_Message(path), 34); });
    EXPECT_LT(growth, 600ll << 20);
  }
}

// The line limit counts the line, not its line end: a line of exactly the limit reads with
// CR LF as with LF, one byte more is refused with either.
TEST_F(Project_Size_Test, TheLineLimitLeavesTheLineEndOut) {
  const std::string text = Sample_Text();
  const std::string from = "      \"Route d'Orl\xc3\xa9" "ans\"\r\n";
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    // Six blanks, the quotes and the text: the limit, or one more.
    const std::string line = "      \"" + std::string(Project_Line_Max - 8 + extra, 'x') + "\"";
    ASSERT_EQ(line.size(), Project_Line_Max + extra);
    std::string crlf = text;
    crlf.replace(at, from.size(), line + "\r\n");
    std::string lf;
    for (char ch : crlf)
      if (ch != '\r') lf += ch;
    for (const std::string* bytes : {&crlf, &lf}) {
      SCOPED_TRACE(std::string(bytes == &crlf ? "CR LF" : "LF") + (extra ? ", one byte over" : ", at the limit"));
      std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
      Project_Arrays_Reset();
      EXPECT_EQ(Read_Message(path), extra ? 34 : 0);
      if (!extra) {
        EXPECT_EQ(St.Objects[2].Attr.Text.size(), Project_Line_Max - 8);
      }
    }
  }
}

// A save writes its text as it goes: at its peak it holds the project and a few pieces of
// the text, not the whole text, and the file is the text the writer builds, byte for byte
// (accented texts before and after the bulk included).
TEST_F(Project_Size_Test, ASaveHoldsAPieceOfItsTextNotTheWhole) {
  test::Make_Sample_Project(path);
  St.Images[2].Season_Textures[1] = "hiv\xc3\xa9r.bmp";
  constexpr int32_t Areas = 56000;
  St.Excl_Areas.Redim(Areas);
  St.Excl_Area_Cap = Areas;
  for (int32_t i = 2; i <= Areas; ++i) St.Excl_Areas[i] = St.Excl_Areas[1];
  St.Excl_Area_Count = Areas;
  const long long growth = test::Peak_Growth([&] {
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
  });
  const std::string file = test::Read_File(path);
  std::printf("file %zu bytes, peak growth of the save %lld bytes\n", file.size(), growth);
  EXPECT_GT(file.size(), std::size_t{48} << 20);
  EXPECT_LT(growth, 32ll << 20) << "the whole text is not held";
  // Against the text the writer builds whole: the same bytes after the header's date.
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
  const std::string bytes = Utf8_To_Cp1252(text).value();
  EXPECT_TRUE(file.substr(file.find("\r\n")) == bytes.substr(bytes.find("\r\n")));
}

}  // namespace
}  // namespace vx
