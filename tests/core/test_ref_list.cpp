/*
 * Checks how presets in the Resource folder are listed, looked up by name and stored on disk. Each
 * test writes presets with Ref_File_Write into a temporary app folder, then reads them back
 * through Ref_List, Ref_File_Same_Name or Ref_File_Parse, while the scripted UI answers any
 * message box a call raises.
 */
#include <gtest/gtest.h>

#include "core/records.h"
#include "core/ref_file.h"
#include "core/ref_list.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

class RefListTest : public ::testing::Test {
 protected:
  void Preset(const std::string& file, const std::string& name) {
    ASSERT_TRUE(Ref_File_Write(app.File("Resource/" + file), New_Object_Attr(), name, 0));
  }
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
};

TEST_F(RefListTest, SortedByFileNameWithTheirNames) {
  Preset("b.Ref", "Route");
  Preset("A.REF", "");
  Preset("c.ref", "Route");
  // Only the last extension counts: a preset name may hold dots.
  Preset("a.b.ref", "A point B");
  Preset("Route 7.5m.Ref", "Route 7.5m");
  Preset("d.txt", "not listed");
  Preset("e.Ref.bak", "not listed");
  Preset("f.Refx", "not listed");
  Preset("gRef", "not listed");
  app.Write("Resource/short.Ref", "0000 V4.0\r\n");
  app.Write("Resource/foreign.Ref", "0000 X1.0\r\n      \"Pas une référence\"\r\n");
  // Truncated after the numbers, and a number too large for its field.
  app.Write("Resource/cut.Ref", "0000 V4.0\r\n      \"Coupée\"\r\n      \"\"\r\n      \"\"\r\n");
  app.Write("Resource/big.Ref",
            "0000 V4.0\r\n      \"Trop grand\"\r\n      \"\"\r\n      \"\"\r\n"
            "       0  0  0  99999  64  0  1  8  0  0  0  135  7  0  0  1  16  0  0  0  1  1\r\n"
            "     \"\"\r\n     \"\"\r\n     \"\"\r\n     \"\"\r\n     \"\"\r\n     \"\"\r\n");
  Ref_Listing l = Ref_List(app.File("Resource"));
  EXPECT_EQ(l.Files,
            (std::vector<std::string>{"A.REF", "Route 7.5m.Ref", "a.b.ref", "b.Ref", "c.ref", "foreign.Ref"}));
  EXPECT_EQ(l.Names, (std::vector<std::string>{"???", "Route 7.5m", "A point B", "Route", "Route",
                                               "Pas une référence"}));
  // A missing folder gives an empty listing rather than a failure.
  EXPECT_TRUE(Ref_List(app.File("nowhere")).Files.empty());
}

// The lookup returns the existing file's own spelling for a name that matches in any case. It
// returns an empty string when no file matches or the folder is missing.
TEST_F(RefListTest, SameNameIgnoresCase) {
  Preset("Route 7.5m.Ref", "Route");
  const std::string existing = app.File("Resource/Route 7.5m.Ref");
  EXPECT_EQ(Ref_File_Same_Name(existing), existing);
  EXPECT_EQ(Ref_File_Same_Name(app.File("Resource/route 7.5M.ref")), existing);
  EXPECT_EQ(Ref_File_Same_Name(app.File("Resource/route 7.5.ref")), "");
  EXPECT_EQ(Ref_File_Same_Name(app.File("nowhere/Route 7.5m.Ref")), "");
}

TEST_F(RefListTest, PresetsAreWindows1252OnDisk) {
  T_Obj_Attr a = New_Object_Attr();
  a.Text = "Forêt";
  const std::string path = app.File("Resource/e.Ref");
  ASSERT_TRUE(Ref_File_Write(path, a, "Été", 0));
  const std::string bytes = test::Read_File(path);
  // The accented name and text are single bytes on disk, yet Ref_List and Ref_File_Parse give them
  // back as the UTF-8 they were written from.
  EXPECT_NE(bytes.find("\"\xC9t\xE9\""), std::string::npos);
  EXPECT_NE(bytes.find("\"For\xEAt\""), std::string::npos);
  EXPECT_EQ(Ref_List(app.File("Resource")).Names, (std::vector<std::string>{"Été"}));
  T_Obj_Attr back;
  std::string name;
  ASSERT_EQ(Ref_File_Parse(path, back, name), Ref_Fault::None);
  EXPECT_EQ(back, a);
  EXPECT_EQ(name, "Été");
  // A character Windows-1252 cannot hold refuses the save and keeps the file.
  a.Text = "Route \xE2\x86\x92 Nord";  // an arrow
  // The refused write shows one box, message 36, and this answers it.
  ui.Answer(IDOK);
  EXPECT_FALSE(Ref_File_Write(path, a, "Été", 0));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(36) ");
  EXPECT_EQ(test::Read_File(path), bytes);
}

}  // namespace
}  // namespace vx
