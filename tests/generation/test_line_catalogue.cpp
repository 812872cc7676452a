// The line texture catalogue read as the generators read it.
#include <gtest/gtest.h>

#include <array>

#include "generation/line_catalogue.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

// A request with the fields the catalogue may touch and one it must not.
struct Spec {
  // The tests check that reading textures leaves this field at 1.
  int16_t Tex_Kind = 1;
  // Only slot 0 is written by Own_Line_Textures_Get; slot 1 must keep "second".
  std::array<std::string, 6> Tex_Names{"", "second", "", "", "", ""};
};

class Line_Catalogue : public ::testing::Test {
 protected:
  // Writes the text where the catalogue readers look for it, inside the temporary app directory.
  void Catalogue(const std::string& text) { app_.Write("Resource/OwnLines.txt", text); }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

// Each section tests one reading rule: case of section and key names, a non-numeric type, an empty
// first texture, a leading zero in the number, a number below 4096, a negative number, and tab and
// control characters in names.
const char* const Fixture =
    "; line textures\r\n"
    "[Texture.4100]\r\n"
    "Type=3.5\r\n"
    "Size=6\r\n"
    "Textures=a.bmp|b.bmp|c.bmp\r\n"
    "Effect= light \r\n"
    "[texture.4101]\r\n"
    "TYPE=2.5\r\n"
    "Textures=\r\n"
    "Effect=\r\n"
    "[Texture.4102]\r\n"
    "Type=abc\r\n"
    "Textures=|x.bmp\r\n"
    "[Texture.04103]\r\n"
    "Type=7\r\n"
    "Textures=zero.bmp\r\n"
    "[Texture.1024]\r\n"
    "Type=9\r\n"
    "Textures=low.bmp\r\n"
    "[Texture.-5]\r\n"
    "Type=-3\r\n"
    "[Texture.4104]\r\n"
    "Textures=tab\there.bmp|\x01q.bmp\r\n";

TEST_F(Line_Catalogue, Geometry_Kind) {
  Catalogue(Fixture);
  struct Case {
    int16_t n;
    int16_t kind;
  } cases[] = {{4100, 4}, {4101, 2}, {4102, 0}, {4103, 2}, {1024, 9}, {-5, -3}, {9999, 2}};
  // Type rounds halves to even (3.5 gives 4, 2.5 gives 2). Non-numeric text gives 0. A missing
  // section, or one named with a leading zero, gives the default 2.
  for (const Case& c : cases) EXPECT_EQ(Own_Line_Type_Get(c.n), c.kind) << c.n;
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Line_Catalogue, First_Texture_Name) {
  Catalogue(Fixture);
  struct Case {
    int16_t n;
    const char* name;
  } cases[] = {{4100, "a.bmp"}, {4101, "RiverSu.bmp"}, {4102, ""}, {4103, "RiverSu.bmp"},
               {1024, "low.bmp"}, {9999, "RiverSu.bmp"}, {4104, "tab here.bmp"}};
  // An empty Textures value gives the default name, but "|x.bmp" gives an empty first name. The
  // tab in 4104's name becomes a space.
  for (const Case& c : cases) {
    Spec s;
    Own_Line_Textures_Get(c.n, s);
    EXPECT_EQ(s.Tex_Names[0], c.name) << c.n;
    EXPECT_EQ(s.Tex_Names[1], "second");
    EXPECT_EQ(s.Tex_Kind, 1);
  }
}

TEST_F(Line_Catalogue, Texture_List_Entries) {
  Catalogue(Fixture);
  struct Case {
    int16_t n;
    std::string text;
  } cases[] = {
      {4100, test::Crlf({"        VTPTextureName \"a.bmp;b.bmp;c.bmp\"", "        VTPTextureType 4, 1, 0, 6",
                         "         BYTE \"light\"", "         BYTE 0"})},
      {4101, test::Crlf({"        VTPTextureName \"\"", "        VTPTextureType 2, 0, 0, 4"})},
      {4102, test::Crlf({"        VTPTextureName \";x.bmp\"", "        VTPTextureType 0, 0, 0, 4"})},
      // Leading zero in the section name: not this entry, every default.
      {4103, test::Crlf({"        VTPTextureName \"ShoreSU.bmp\"", "        VTPTextureType 2, 0, 0, 4"})},
      // Below 4096 the number is the texture, whatever the catalogue says.
      {1024, test::Crlf({"        VTPTextureName \"1024\"", "        VTPTextureType 0, 0, 0, 0"})},
      {4104, test::Crlf({"        VTPTextureName \"tab here.bmp; q.bmp\"", "        VTPTextureType 2, 0, 0, 4"})},
  };
  for (const Case& c : cases) {
    std::string out;
    // The type line holds the rounded type, 1 when an Effect is set, 0, and Size (default 4). A
    // trimmed Effect adds a BYTE line and a BYTE 0 terminator. "|" separators become ";".
    Own_Line_Entry_Write(out, c.n);
    EXPECT_EQ(out, c.text) << c.n;
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Line_Catalogue, No_Catalogue_Gives_Defaults) {
  std::string out;
  // With no catalogue file, the entry's default texture is ShoreSU.bmp, but the first-texture
  // default is RiverSu.bmp.
  Own_Line_Entry_Write(out, 5000);
  EXPECT_EQ(out, test::Crlf({"        VTPTextureName \"ShoreSU.bmp\"", "        VTPTextureType 2, 0, 0, 4"}));
  EXPECT_EQ(Own_Line_Type_Get(5000), 2);
  EXPECT_EQ(Own_Line_First_Texture(5000), "RiverSu.bmp");
}

TEST_F(Line_Catalogue, Long_Value_Cut_To_Buffer) {
  // A 300-character value keeps only its first 255 characters.
  Catalogue("[Texture.4200]\r\nTextures=" + std::string(300, 'n') + "\r\n");
  EXPECT_EQ(Own_Line_Entry(4200).Name, std::string(255, 'n'));
}

TEST_F(Line_Catalogue, Windows_1252_Names_Read_As_Text) {
  // The catalogue's Windows-1252 bytes come out as UTF-8, in both the name and the Effect BYTE
  // line.
  Catalogue("[Texture.4300]\r\nTextures=c\xF4te.bmp\r\nEffect=\xE9t\xE9\r\n");
  Vtp_Texture_Out t = Own_Line_Entry(4300);
  EXPECT_EQ(t.Name, "c\xC3\xB4te.bmp");
  ASSERT_EQ(t.Type_Lines.size(), 3u);
  EXPECT_EQ(t.Type_Lines[1], "         BYTE \"\xC3\xA9t\xC3\xA9\"");
}

TEST_F(Line_Catalogue, Quote_Or_Range_Refused_With_Message) {
  Catalogue(
      "[Texture.4400]\r\nTextures=a\"b.bmp\r\nEffect=say \"hi\r\nType=300\r\nSize=-1\r\n"
      "[Texture.4401]\r\nType=40000\r\n");
  // Entry 4400 raises four message boxes. When refused, the entry falls back to all defaults. Each
  // later read asks again: one more box for its first texture, and one for 4401's type, which
  // exceeds the int16 range. That makes six boxes in all.
  for (int i = 0; i < 4; ++i) ui_.Answer(1);
  std::string out;
  Own_Line_Entry_Write(out, 4400);
  EXPECT_EQ(out, test::Crlf({"        VTPTextureName \"ShoreSU.bmp\"", "        VTPTextureType 2, 0, 0, 4"}));
  ASSERT_EQ(ui_.boxes.size(), 4u);
  EXPECT_NE(ui_.boxes[0].Prompt.find("Type=300"), std::string::npos);
  EXPECT_NE(ui_.boxes[2].Prompt.find("Textures=a\"b.bmp"), std::string::npos);
  ui_.Answer(1);
  EXPECT_EQ(Own_Line_First_Texture(4400), "RiverSu.bmp");
  ui_.Answer(1);
  EXPECT_EQ(Own_Line_Type_Get(4401), 2);
  EXPECT_EQ(ui_.boxes.size(), 6u);
}

}  // namespace
}  // namespace vx
