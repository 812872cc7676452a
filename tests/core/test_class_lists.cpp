/*
 * Tests how class lists are read from text files. Each line holds a three-digit class, a blank, a
 * three-digit texture and a description at fixed columns. A line rule decides which lines count,
 * and the file is refused unless at least two entries remain. The two table loaders place their
 * results in St, alongside flags for whether the file and the simulator texture folder were found.
 * Temp_App_Dir supplies a scratch application folder that holds the Resource files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/class_lists.h"
#include "core/state.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// The field is read like a decimal number. Blanks are skipped anywhere ("1 2" gives 12), a leading
// sign is taken, reading stops at the first other character ("9.5" gives 9), and a field with no
// digits gives 0.
TEST(ClassFieldValue, ReadsLikeADecimalNumber) {
  struct Case {
    const char* field;
    int32_t value;
  };
  const Case cases[] = {
      {"135", 135}, {"  7", 7}, {"7  ", 7}, {"1 2", 12}, {"", 0},       {"abc", 0},
      {"12a", 12},  {"-12", -12}, {"+5", 5}, {"9.5", 9},  {"999", 999}, {" - ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Class_Field_Value(c.field), c.value) << '"' << c.field << '"';
}

class ClassListTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    app.Write("Resource/LC.txt", text);
    return app.File("Resource/LC.txt");
  }
  test::Temp_App_Dir app;
};

// Blank lines are skipped under every rule. Below_254 drops classes 254 and 255. Not_Text_254
// drops only lines whose first three characters are "254", and All_Lines keeps them all.
TEST_F(ClassListTest, EachRuleTakesItsLinesInFileOrder) {
  const std::string path = Write(
      "135 072 Forêt mixte\r\n"
      "\r\n"
      "254 000 Sans classe\r\n"
      " 254 001 décalée\r\n"
      "253 005 Eau\n"
      "255 010 Réservée\n"
      "007 007 Prairie\n");
  struct Case {
    Class_Line_Rule rule;
    std::vector<T_LC_Entry> entries;
  };
  const Case cases[] = {
      {Class_Line_Rule::Below_254, {{135, 72}, {25, 0}, {253, 5}, {7, 7}}},
      // " 25" is not "254": that line stays, read as class 25 with texture " 00".
      {Class_Line_Rule::Not_Text_254, {{135, 72}, {25, 0}, {253, 5}, {255, 10}, {7, 7}}},
      {Class_Line_Rule::All_Lines, {{135, 72}, {254, 0}, {25, 0}, {253, 5}, {255, 10}, {7, 7}}},
  };
  for (const Case& c : cases) {
    Class_List l = Class_List_Read(path, c.rule, Class_Item_Form::Class_And_Description);
    EXPECT_TRUE(l.File_Found);
    EXPECT_TRUE(l.Usable);
    EXPECT_EQ(l.Entries, c.entries) << static_cast<int>(c.rule);
    // Each entry has exactly one display item.
    EXPECT_EQ(l.Items.size(), l.Entries.size());
  }
  Class_List l = Class_List_Read(path, Class_Line_Rule::Below_254, Class_Item_Form::Class_And_Description);
  // The description starts at column 8, the blank after the texture number.
  EXPECT_EQ(l.Items.front(), "135  Forêt mixte");
  EXPECT_EQ(l.Items.back(), "007  Prairie");
}

// A line shorter than the texture field is kept with texture 0. A class or texture outside 0..255,
// including the negative "-01", refuses the line and is counted in Lines_Refused, which gives 3
// here.
TEST_F(ClassListTest, ShortLinesAndNumbersBeyondAByte) {
  const std::string path = Write("12\n300 001 trop grand\n013 999 texture trop grande\n014 002\n-01 003 négatif\n");
  Class_List l = Class_List_Read(path, Class_Line_Rule::All_Lines, Class_Item_Form::Class_And_Description);
  ASSERT_TRUE(l.Usable);
  EXPECT_EQ(l.Entries, (std::vector<T_LC_Entry>{{12, 0}, {14, 2}}));
  EXPECT_EQ(l.Items, (std::vector<std::string>{"12 ", "014 "}));
  EXPECT_EQ(l.Lines_Refused, 3);
}

// Fewer than two accepted entries leaves both lists empty even though the file was found. The
// third text yields one entry, because Below_254 drops the 254 line.
TEST_F(ClassListTest, FewerThanTwoEntriesIsNoList) {
  for (const char* text : {"", "135 072 Forêt\n", "135 072 Forêt\n254 000 x\n"}) {
    Class_List l = Class_List_Read(Write(text), Class_Line_Rule::Below_254, Class_Item_Form::Class_And_Description);
    EXPECT_TRUE(l.File_Found);
    EXPECT_FALSE(l.Usable) << text;
    EXPECT_TRUE(l.Entries.empty());
    EXPECT_TRUE(l.Items.empty());
  }
  Class_List missing = Class_List_Read(app.File("Resource/none.txt"), Class_Line_Rule::All_Lines,
                                       Class_Item_Form::Whole_Line);
  EXPECT_FALSE(missing.File_Found);
  EXPECT_FALSE(missing.Usable);
}

TEST_F(ClassListTest, WaterListKeepsWholeLines) {
  app.Write("Resource/WC.txt", "001 Lac\n005 Mer  \n");
  // The water list keeps each line whole, trailing blanks included. St.WC_Table holds the class
  // bytes, and WC_Table_Last is the last index, 1 for two entries.
  std::vector<std::string> items = WC_Table_Load();
  EXPECT_EQ(items, (std::vector<std::string>{"001 Lac", "005 Mer  "}));
  EXPECT_EQ(St.WC_Table, (std::vector<uint8_t>{1, 5}));
  EXPECT_EQ(St.WC_Table_Last, 1);
  EXPECT_EQ(St.WC_File_Found, 1);
}

// The texture folder is looked up under Fs_Dir as SCENEDB/World/texture. A texture file is named
// from the zero-padded class, so class 7 gives 007b2su1.bmp.
TEST_F(ClassListTest, LoadingFillsTheStateBlock) {
  Write("135 072 Forêt\n252 000 Ville\n");
  St.Fs_Dir = app.Path() + "/FS/";
  std::filesystem::create_directories(app.File("FS/SCENEDB/World/texture"));
  std::vector<std::string> items = LC_Table_Load(Class_Line_Rule::Below_254);
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(St.LC_Table_Last, 1);
  EXPECT_EQ(St.LC_File_Found, 1);
  EXPECT_EQ(St.LC_Tex_Dir_Found, 1);
  EXPECT_EQ(LC_Texture_File(Sim_Texture_Dir(), 7), app.File("FS/SCENEDB/World/texture/007b2su1.bmp"));

  // A list with one entry and a missing folder reset all three flags and the last index to 0.
  Write("135 072 Forêt\n");
  St.Fs_Dir = app.Path() + "/nowhere/";
  items = LC_Table_Load(Class_Line_Rule::Below_254);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(St.LC_Table_Last, 0);
  EXPECT_EQ(St.LC_File_Found, 0);
  EXPECT_EQ(St.LC_Tex_Dir_Found, 0);
}

}  // namespace
}  // namespace vx
