/*
 * Checks how Own_Lines_Read parses the OwnLines.txt catalogue of [Texture.N] sections with their
 * Type, Size, Textures and optional Effect keys. The fixture writes the file under a temporary
 * application folder, and Own_Lines_File_Path then resolves there. Entries are kept in file order.
 * A missing key ends the read, while out-of-range numbers only drop their section and are counted.
 * Own_Line_Item and Own_Line_Preview_Name turn entries into list text and preview names.
 */
#include <gtest/gtest.h>

#include "core/own_lines.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

class OwnLinesTest : public ::testing::Test {
 protected:
  // Each call rewrites the whole file, so every case sees only its own text.
  Own_Lines_Catalogue Read(const std::string& text) {
    app.Write("Resource/OwnLines.txt", text);
    return Own_Lines_Read(Own_Lines_File_Path());
  }
  test::Temp_App_Dir app;
};

TEST_F(OwnLinesTest, SectionsKeysCommentsAndNames) {
  Own_Lines_Catalogue c = Read(
      "// en-tête\r\n"
      "[Texture.4096] //Autoroute  \r\n"
      "\r\n"
      "Type=3\r\n"
      "// commentaire\r\n"
      "Size=5\r\n"
      "Textures= a.bmp|b.bmp \r\n"
      "[Texture.0031]//  Rivière\r\n"
      "Type=2.5\r\n"
      "Size=4\r\n"
      "Textures=r.bmp\r\n"
      "Effect=wave\r\n"
      "[Texture.12]//Road\r\n"
      "Type=1\nSize=1\nTextures=x.bmp\n");
  ASSERT_TRUE(c.Found);
  ASSERT_EQ(c.Entries.size(), 3u);
  // The name after "//" is trimmed, the Textures value keeps its blanks, and CR LF and LF both end
  // lines. The entry with Effect has 1 in its fifth field, and Type=2.5 gives 2.
  EXPECT_EQ(c.Entries[0], (T_Own_Line{4096, "Autoroute", 3, 5, 0, "", " a.bmp|b.bmp "}));
  EXPECT_EQ(c.Entries[1], (T_Own_Line{31, "Rivière", 2, 4, 1, "wave", "r.bmp"}));
  // "//" before column 15 is no name.
  EXPECT_EQ(c.Entries[2], (T_Own_Line{12, "", 1, 1, 0, "", "x.bmp"}));
  // "0031" comes out as written while 4096 keeps four digits. "Y" marks the entry that has an
  // Effect, and the type sits in parentheses before the name.
  EXPECT_EQ(Own_Line_Item(c.Entries[0]), "4096   (3)Autoroute");
  EXPECT_EQ(Own_Line_Item(c.Entries[1]), "0031 Y (2)Rivière");
}

TEST_F(OwnLinesTest, AMissingKeyEndsTheCatalogue) {
  struct Case {
    const char* text;
    size_t entries;
  };
  // A section lacking Size stops the reading and leaves only the sections before it. A second Size
  // after Textures voids even the first section. Sections other than Texture are passed over.
  const Case cases[] = {
      {"[Texture.1]\nType=1\nSize=1\nTextures=a\n[Texture.2]\nType=1\nTextures=b\n[Texture.3]\nType=1\nSize=1\nTextures=c\n", 1},
      {"[Texture.1]\nType=1\nSize=1\nTextures=a\nSize=2\n[Texture.2]\nType=1\nSize=1\nTextures=b\n", 0},
      {"[Texture.1]\nType=1\nSize=1\n", 0},
      {"[Texture.1]\nType=1\nSize=1\nTextures=a\n[Other]\nfoo=1\n[Texture.2]\nType=1\nSize=1\nTextures=b\n", 2},
      {"[Texture.1]\ntype=1\nSize=1\nTextures=a\n", 0},  // keys are compared case included
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text).Entries.size(), c.entries) << c.text;
  EXPECT_FALSE(Own_Lines_Read(app.File("Resource/none.txt")).Found);
}

// An out-of-range Type or Size does not stop the read, unlike a missing key: the section is
// counted in Entries_Refused and the next one is still taken.
TEST_F(OwnLinesTest, TypeOrSizeBeyondAByteIsLeftOutNotWrapped) {
  Own_Lines_Catalogue c = Read(
      "[Texture.1]\nType=256\nSize=1\nTextures=a\n"
      "[Texture.2]\nType=1\nSize=-1\nTextures=b\n"
      "[Texture.3]\nType=255\nSize=0\nTextures=c\n");
  ASSERT_EQ(c.Entries.size(), 1u);
  EXPECT_EQ(c.Entries[0].Number, 3);
  EXPECT_EQ(c.Entries[0].Type, 255);
  EXPECT_EQ(c.Entries_Refused, 2);
}

TEST_F(OwnLinesTest, ManySectionsAreAllRead) {
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "[Texture." + std::to_string(4096 + i) + "]\nType=2\nSize=4\nTextures=t.bmp\n";
  Own_Lines_Catalogue c = Read(text);
  ASSERT_EQ(c.Entries.size(), 400u);
  EXPECT_EQ(c.Entries.back().Number, 4495);
}

TEST_F(OwnLinesTest, PreviewNameIsTheFourthOrTheFirst) {
  app.Write("Resource/OwnLines.txt",
            "[Texture.1]\nTextures=a|b|c|d|e\n"
            "[Texture.2]\nTextures= a|b|c||e \n"
            "[Texture.3]\nTextures=\n"
            "[Texture.0031]\nTextures=z\n"
            "[Texture.4]\nTextures=1|2|3|4|5|6|7|8\n"
            "[Texture.5]\nTextures=|b\n");
  struct Case {
    int16_t n;
    const char* name;
  };
  // The preview name is the fourth |-separated texture when it is present and not empty, and the
  // first otherwise. The value is trimmed: " a|b|c||e " gives "a". 31 does not match the section
  // written "0031", and an absent number gives "".
  const Case cases[] = {{1, "d"}, {2, "a"}, {3, ""}, {31, ""}, {4, "4"}, {5, ""}, {99, ""}};
  for (const Case& c : cases) EXPECT_EQ(Own_Line_Preview_Name(Own_Lines_File_Path(), c.n), c.name) << c.n;
}

}  // namespace
}  // namespace vx
