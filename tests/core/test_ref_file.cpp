/*
 * Tests for reading and writing preset (.Ref) files. Ref_File_Write saves an object's attributes,
 * a name and a date in a fixed CRLF layout, Windows-1252 on disk. Read_Ref_File loads such a file
 * into St.Attr_Edit, St.Ref_Name, St.Last_Ref_File and the "DerRefLu" setting. A refused read or
 * write shows exactly one message box whose prompt starts with a number in parentheses, and leaves
 * that state and any old file as they were. The fixture writes raw bytes at a preset path, and
 * Expect_Refused checks a refused read against the values SetUp seeded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/text_file.h"
#include "platform/files.h"
#include "core/file_format.h"
#include "core/ref_file.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/ui/ui.h"
#include "tests/core/project_test_util.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

using test::Crlf_Lines;

// Every number away from its new-object value, texts with blanks and non-ASCII bytes.
T_Obj_Attr Distinct_Attr() {
  T_Obj_Attr a;
  a.Attrib = 1;
  a.Alti = 152.125;
  a.Surf_Shore = 3;
  a.Largeur = 48;
  a.Line_Texture = -2;
  a.Land_On_Right = 1;
  a.Fermer_Line = 0;
  a.Layer = 255;
  // Blanks at both ends and a two-byte UTF-8 character: the object text is kept exactly inside its
  // quotes, while the name is trimmed, so this checks the two are handled differently.
  a.Text = "  Route d\xc3\xa9partementale ";
  a.Imbrication = "ABC_2";
  a.Alt_Coast = -0.25;
  a.Linked_Image = 4;
  a.Lwm_Vtp2 = 2;
  a.Land_Class_Opt = 1;
  a.Land_Class = -300;
  // Six textures with empty ones between filled ones and a blank inside a name, so each of the six
  // texture lines must be read back in its own slot.
  a.Textures = {"a.bmp", "", "c d.bmp", "", "", "f.bmp"};
  a.Layer_Vtp2 = 11;
  a.Drive_Right = 0;
  a.Line_Night = 1;
  a.Layer_Scasm = 17;
  a.Vtp1_Line = 1;
  a.Effil_Deb = 1;
  a.Effil_Fin = 1;
  a.Vtp1_Spec_Nor = 0;
  a.Flip_Vtp1_Texture = 0;
  return a;
}

class Ref_File_Test : public ::testing::Test {
 protected:
  // State is seeded with values no preset in these tests holds, so any field a read touches shows
  // up as a change.
  void SetUp() override {
    path = app.File("Resource/route.Ref");
    St.Attr_Edit = New_Object_Attr();
    St.Attr_Edit.Text = "before";
    St.Ref_Name = "old name";
    St.Last_Ref_File = "/old.Ref";
  }
  // Binary mode so the "\r\n" built by Crlf_Lines reaches the file byte for byte.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Ini() { return test::Read_File(St.Ini_File); }

  // Reading text must be refused with message n and change nothing.
  void Expect_Refused(const std::string& text, int n) {
    // Steps: write the text, snapshot the state, answer the single expected box with IDOK, read,
    // then check that the box came, that its answer was stored in St.Msg_Answer, and that nothing
    // else moved.
    Write(text);
    T_Obj_Attr before = St.Attr_Edit;
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Read_Ref_File(path);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Only the first four characters are compared, as in "(34)".
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(" + std::to_string(n) + ")");
    EXPECT_EQ(St.Msg_Answer, IDOK);
    EXPECT_TRUE(St.Attr_Edit == before);
    EXPECT_EQ(St.Ref_Name, "old name");
    EXPECT_EQ(St.Last_Ref_File, "/old.Ref");
    // The last-read setting must not have been written at all, so the lookup falls back to its
    // default.
    EXPECT_EQ(Setting_Read("DerRefLu", "unset"), "unset");
  }

  test::Temp_App_Dir app;
  std::string path;
};

// The numbers line that New_Object_Attr writes, also used as a valid numbers line when a test only
// varies the texts.
const std::string Default_Numbers =
    "       -9999  0  0  1024  64  0  1  8  0  0  0  135  7  0  0  1  16  0  0  0  1  1";

TEST_F(Ref_File_Test, WritesTheNewObjectRecordInTheReferenceLayout) {
  test::Scripted_Ui ui;
  // The name "  Route  " comes back as "Route": names are trimmed. The header is "0000 V4.0"
  // followed directly by the date from Sample_Date, with no separator.
  ASSERT_TRUE(Ref_File_Write(path, New_Object_Attr(), "  Route  ", test::Sample_Date()));
  EXPECT_EQ(test::Read_File(path),
            Crlf_Lines({"0000 V4.008/07/2003 14:05:09", "      \"Route\"", "      \"\"", "      \"\"", Default_Numbers,
                        "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\""}));
}

// Dump_Attr turns every field into text, so a mismatch names the field that changed.
TEST_F(Ref_File_Test, WrittenReferenceReadsBackEveryField) {
  test::Scripted_Ui ui;
  const T_Obj_Attr a = Distinct_Attr();
  ASSERT_TRUE(Ref_File_Write(path, a, " Road class 2 ", test::Sample_Date()));
  Read_Ref_File(path);
  EXPECT_EQ(test::Dump_Attr(St.Attr_Edit), test::Dump_Attr(a));
  EXPECT_EQ(St.Ref_Name, "Road class 2");
  EXPECT_EQ(St.Last_Ref_File, path);
  EXPECT_EQ(Setting_Read("DerRefLu", ""), path);
}

// One numbers line is read under different version headers: fields that only a later version holds
// are taken from the line when the version is high enough, and otherwise keep their new-object
// defaults.
TEST_F(Ref_File_Test, OlderVersionsGetTheDefaultsOfWhatTheyLack) {
  const std::string numbers =
      "       5  1  1  3  20  2  0  9  4  1  1  120  6  2.5  1  0  30  1  1  1  0  0";
  struct Case {
    const char* header;
    double version;
  } cases[] = {{"0000 V4.0", 4.0}, {"0000 V4.008/07/2003 14:05:09", 4.0}, {"0000 V9.9", 9.9},
               {"0000 V3.0", 3.0}, {"0000 V2.2", 2.2}, {"0000 V2.1 01/01/2000", 2.1}, {"0000 Vxyz", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const double v = c.version;
    Write(Crlf_Lines({c.header, "      \"n\"", "      \"t\"", "      \"i\"", numbers, "     \"0\"", "     \"1\"",
                      "     \"2\"", "     \"3\"", "     \"4\"", "     \"5\""}));
    test::Scripted_Ui ui;
    Read_Ref_File(path);
    const T_Obj_Attr& a = St.Attr_Edit;
    EXPECT_EQ(a.Alti, 5);
    EXPECT_EQ(a.Layer, 9);
    EXPECT_EQ(a.Linked_Image, 4);
    EXPECT_EQ(a.Layer_Vtp2, 6);
    // Example: with "0000 V2.1" the version 2.1 is below 2.2, so Alt_Coast keeps 0 although the
    // line holds 2.5.
    EXPECT_EQ(a.Alt_Coast, v >= 2.2 ? 2.5 : 0);
    EXPECT_EQ(a.Line_Night, v >= 3.0 ? 1 : 0);
    EXPECT_EQ(a.Drive_Right, v >= 3.0 ? 0 : 1);
    EXPECT_EQ(a.Layer_Scasm, v >= 3.0 ? 30 : 16);
    EXPECT_EQ(a.Vtp1_Line, v >= 4.0 ? 1 : 0);
    EXPECT_EQ(a.Effil_Deb, v >= 4.0 ? 1 : 0);
    EXPECT_EQ(a.Effil_Fin, v >= 4.0 ? 1 : 0);
    EXPECT_EQ(a.Vtp1_Spec_Nor, 0);
    EXPECT_EQ(a.Flip_Vtp1_Texture, v >= 4.0 ? 0 : 1);
    // The last texture line is read for every version, so the six texture lines come after the
    // numbers whatever the version.
    EXPECT_EQ(a.Textures[5], "5");
    EXPECT_EQ(St.Ref_Name, "n");
  }
}

// The expectations show the line reader skipping empty lines (the one after the header and the one
// among the textures). An unclosed quote keeps the rest of its line, a second quoted field on a
// line is dropped, numbers missing from the numbers line read as 0, and a line after the record is
// ignored.
TEST_F(Ref_File_Test, BlanksInsideQuotesAndMissingNumbersAndQuotesAreReadAsTheLineReaderGivesThem) {
  Write(Crlf_Lines({"0000 V4.0", "", "      \"   \"", "      \"  lead", "      \"x\"  \"y\"",
                    "       1  2  3", "     \"0\"", "", "     \"1\"", "     \"2\"", "     \"3\"", "     \"4\"",
                    "     \"5\"", "ignored after the record"}));
  test::Scripted_Ui ui;
  Read_Ref_File(path);
  EXPECT_EQ(St.Ref_Name, "   ");
  EXPECT_EQ(St.Attr_Edit.Text, "  lead");
  EXPECT_EQ(St.Attr_Edit.Imbrication, "x");
  EXPECT_EQ(St.Attr_Edit.Alti, 1);
  EXPECT_EQ(St.Attr_Edit.Land_On_Right, 3);
  EXPECT_EQ(St.Attr_Edit.Largeur, 0);
  EXPECT_EQ(St.Attr_Edit.Flip_Vtp1_Texture, 0);
  EXPECT_EQ(St.Attr_Edit.Textures[1], "1");
  EXPECT_EQ(St.Last_Ref_File, path);
}

// A path that does not exist is not treated as damage: no box, no change, and Last_Ref_File keeps
// its old value.
TEST_F(Ref_File_Test, AMissingFileChangesNothingSilently) {
  test::Scripted_Ui ui;
  T_Obj_Attr before = St.Attr_Edit;
  Read_Ref_File(app.File("Resource/none.Ref"));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(St.Attr_Edit == before);
  EXPECT_EQ(St.Last_Ref_File, "/old.Ref");
}

// What is no plain file (a pipe, a folder, a device, a loop of links) is as damaged as a
// truncated preset: message 34 naming it, nothing changed, and no wait on the pipe.
TEST_F(Ref_File_Test, WhatIsNoPlainFileIsMessage34) {
  const std::string fifo = app.File("Resource/pipe.Ref");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = app.File("Resource/folder.Ref");
  std::filesystem::create_directories(folder);
  const std::string device = app.File("Resource/zero.Ref");
  std::filesystem::create_symlink("/dev/zero", device);
  const std::string loop = app.File("Resource/loop.Ref");
  // A link to itself, so opening it fails because the links never end.
  std::filesystem::create_symlink("loop.Ref", loop);
  // "/dev/zero" is tried both directly and through the link, and the pipe has no writer, so a read
  // that opened it plainly would block.
  for (const std::string& p : {fifo, folder, std::string("/dev/zero"), device, loop}) {
    SCOPED_TRACE(p);
    T_Obj_Attr before = St.Attr_Edit;
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Read_Ref_File(p);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(34)");
    // The prompt must also name the path it was given, not only the message number.
    EXPECT_NE(ui.boxes[0].Prompt.find(p), std::string::npos);
    EXPECT_TRUE(St.Attr_Edit == before);
    EXPECT_EQ(St.Last_Ref_File, "/old.Ref");
  }
}

TEST_F(Ref_File_Test, AFileThatIsNotAReferenceIsMessage30) {
  // Headers refused: a lowercase v, another letter, no version at all, and a version that is not
  // right after "0000 ".
  for (const char* header : {"0000 v4.0", "0000 X4.0", "0000", "0000 4.0 V4.0"}) {
    SCOPED_TRACE(header);
    Expect_Refused(Crlf_Lines({header, "      \"n\"", "      \"\"", "      \"\"", Default_Numbers, "     \"\"",
                               "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\""}),
                   30);
  }
}

TEST_F(Ref_File_Test, TruncatedFilesAndNumbersThatDoNotFitChangeNothing) {
  test::Scripted_Ui writer_ui;
  ASSERT_TRUE(Ref_File_Write(path, Distinct_Attr(), "n", test::Sample_Date()));
  const std::string text = test::Read_File(path);
  std::size_t at = 0;
  // The written file has 11 lines. Each pass refuses the first `lines` lines (0 to 10), then moves
  // `at` past the next CRLF, so every cut between whole lines is tried.
  for (int lines = 0; lines < 11; ++lines) {
    SCOPED_TRACE("lines kept: " + std::to_string(lines));
    Expect_Refused(text.substr(0, at), 34);
    at = text.find("\r\n", at) + 2;
  }
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"  255  4", "  256  4"},
               {"  1 -2  48", "  1 -40000  48"},
               {"  152.125", "  1E+999"},
               {"  1 -300  11", "  1 -1E+9  11"},
               {"  0  0\r\n", "  0  65536\r\n"},
               {"  152.125", "  nan"},
               {"  152.125", " -Inf"},
               {"  1 -2  48", "  1  NaN  48"}};
  // Each case replaces the first occurrence of a piece of the valid file with a number out of its
  // field's range, or one that is not finite. The ASSERT makes sure the piece is really found, so
  // the file does get spoiled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string bad = text;
    std::size_t p = bad.find(c.from);
    ASSERT_NE(p, std::string::npos);
    bad.replace(p, std::string(c.from).size(), c.to);
    Expect_Refused(bad, 34);
  }
}

TEST_F(Ref_File_Test, TextsTheFormatCannotHoldAreRefusedAndTheOldFileStays) {
  // The old bytes every refused write must leave in place.
  Write("old preset");
  struct Case {
    const char* name;
    // A captureless lambda, so it converts to this plain function pointer.
    void (*spoil)(T_Obj_Attr&, std::string&);
    const char* message;
  } cases[] = {
      {"quote in the name", [](T_Obj_Attr&, std::string& n) { n = "a \"b\""; }, "(36)"},
      {"line feed in the text", [](T_Obj_Attr& a, std::string&) { a.Text = "a\nb"; }, "(36)"},
      {"carriage return in the nesting code", [](T_Obj_Attr& a, std::string&) { a.Imbrication = "AB\r_1"; }, "(36)"},
      {"quote in the last texture", [](T_Obj_Attr& a, std::string&) { a.Textures[5] = "\"x"; }, "(36)"},
      {"a character Windows-1252 has not", [](T_Obj_Attr& a, std::string&) { a.Text = "\xce\xa9 ohm"; }, "(36)"},
      {"NUL in the name", [](T_Obj_Attr&, std::string& n) { n = std::string("a\0b", 3); }, "(36)"},
      {"NUL in the text", [](T_Obj_Attr& a, std::string&) { a.Text = std::string("a\0b", 3); }, "(36)"},
      // A texture in a folder named in Cyrillic: the file has to move, the text is right.
      {"a texture path Windows-1252 cannot hold",
       [](T_Obj_Attr& a, std::string&) { a.Textures[2] = "/home/u/\xd0\x94\xd0\xbe\xd0\xbc/route.bmp"; }, "(240)"},
      {"an altitude whose text reads back as infinity",
       [](T_Obj_Attr& a, std::string&) { a.Alti = std::numeric_limits<double>::max(); }, "(39)"},
      {"an altitude that is not a number",
       [](T_Obj_Attr& a, std::string&) { a.Alti = std::numeric_limits<double>::quiet_NaN(); }, "(39)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T_Obj_Attr a = Distinct_Attr();
    std::string name = "n";
    c.spoil(a, name);
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    // The text checks come before the file is touched: a false result, one box with the case's
    // message, and the old content untouched.
    EXPECT_FALSE(Ref_File_Write(path, a, name, test::Sample_Date()));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(test::Read_File(path), "old preset");
  }
}

// A preset whose text holds what the project file refuses would put it into every new
// object, and the project would not open again: such a preset is refused at read, naming
// the character.
TEST_F(Ref_File_Test, APresetHoldingACharacterTheProjectRefusesIsRefusedAtReadNamingIt) {
  // Builds a valid V4.0 preset whose name, text and third texture are given as raw file bytes.
  auto file = [](const std::string& name, const std::string& text, const std::string& texture) {
    return Crlf_Lines({"0000 V4.008/07/2003 14:05:09", "      \"" + name + "\"", "      \"" + text + "\"", "      \"\"",
                       Default_Numbers, "     \"\"", "     \"\"", "     \"" + texture + "\"", "     \"\"", "     \"\"",
                       "     \"\""});
  };
  struct Case {
    const char* name;
    std::string bytes;
    // What the prompt must show after "ne peut pas contenir : " for the refused character.
    const char* named;
  } cases[] = {
      {"NUL in the text", file("n", std::string("Gare\0Nord", 9), ""), "U+0000"},
      {"NUL in the name", file(std::string("n\0", 2), "t", ""), "U+0000"},
      {"NUL in a texture", file("n", "t", std::string("a\0.bmp", 6)), "U+0000"},
      {"a character Windows-1252 has not, in UTF-8 after a byte-order mark",
       "\xef\xbb\xbf" + file("n", "\xce\xa9 ohm", ""), "\xce\xa9 (U+03A9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    const T_Obj_Attr before = St.Attr_Edit;
    Read_Ref_File(path);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(34)");
    EXPECT_NE(ui.boxes[0].Prompt.find(path), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_NE(ui.boxes[0].Prompt.find(std::string("ne peut pas contenir : ") + c.named), std::string::npos)
        << ui.boxes[0].Prompt;
    EXPECT_TRUE(St.Attr_Edit == before);
    EXPECT_EQ(St.Last_Ref_File, "/old.Ref");
  }
}

// Every character the project's text check lets through is written into a preset and read
// back unchanged, in its name and in the object's text.
TEST_F(Ref_File_Test, EveryCharacterTheTextCheckTakesIsReadBack) {
  std::string all;
  int n = 0;
  // Builds the UTF-8 form of every Unicode scalar value, skipping the surrogate range, and keeps
  // those Text_Refused_Char accepts (an empty result).
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string one;
    if (c < 0x80) {
      one += static_cast<char>(c);
    } else if (c < 0x800) {
      one += static_cast<char>(0xC0 | (c >> 6));
      one += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      one += static_cast<char>(0xE0 | (c >> 12));
      one += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      one += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      one += static_cast<char>(0xF0 | (c >> 18));
      one += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      one += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      one += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (!Text_Refused_Char(one).empty()) continue;
    all += one;
    ++n;
  }
  // Every Windows-1252 byte but the four a field cannot hold (NUL, CR, LF, the quote).
  ASSERT_EQ(n, 252);
  T_Obj_Attr a = Distinct_Attr();
  a.Text = all;
  // Characters that are blanks can only survive trimming when they sit inside the name, hence the
  // "x" at each end.
  const std::string name = "x" + all + "x";  // the name is trimmed: blanks inside only
  test::Scripted_Ui ui;
  ASSERT_TRUE(Ref_File_Write(path, a, name, test::Sample_Date()));
  Read_Ref_File(path);
  // If a box did come, its prompt is printed.
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  EXPECT_EQ(St.Attr_Edit.Text, all);
  EXPECT_EQ(St.Ref_Name, name);
}

TEST_F(Ref_File_Test, AccentedTextsAreWrittenAsWindows1252AndReadBack) {
  T_Obj_Attr a = Distinct_Attr();
  a.Text = "\xc3\xa9 \xc3\xa8 \xc3\xa0 \xc3\xa7 \xc5\x93 \xe2\x82\xac";
  test::Scripted_Ui ui;
  ASSERT_TRUE(Ref_File_Write(path, a, "pr\xc3\xa9r\xc3\xa9glage", test::Sample_Date()));
  const std::string bytes = test::Read_File(path);
  // Each accented character takes a single byte on disk, including those mapped into the 80 to 9F
  // range. The name line comes before the text line.
  EXPECT_NE(bytes.find("      \"pr\xe9r\xe9glage\"\r\n      \"\xe9 \xe8 \xe0 \xe7 \x9c \x80\"\r\n"), std::string::npos);
  Read_Ref_File(path);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(St.Attr_Edit.Text, a.Text);
  EXPECT_EQ(St.Ref_Name, "pr\xc3\xa9r\xc3\xa9glage");
}

// Presets written by hand or by other programs: a Windows-1252 text whose bytes happen to
// form UTF-8 (C9 BB), and a file that starts with a UTF-8 byte-order mark.
TEST_F(Ref_File_Test, EncodingsOfPresetsFromElsewhereReadAndSaveBack) {
  // Two texts, "text" and "text_saved", because a read that starts with a byte-order mark takes
  // the file as UTF-8, but a save always writes Windows-1252 with no mark.
  struct Case {
    const char* name;
    std::string prefix, text_bytes;
    std::string text;        // read, UTF-8
    std::string text_saved;  // the text as a save writes it
  } cases[] = {
      {"Windows-1252 that forms UTF-8", "", "CAF\xc9\xbb", "CAF\xc3\x89\xc2\xbb", "CAF\xc9\xbb"},
      {"byte-order mark, ASCII", "\xef\xbb\xbf", "road", "road", "road"},
      {"byte-order mark, UTF-8", "\xef\xbb\xbf", "CAF\xc3\x89\xc2\xbb", "CAF\xc3\x89\xc2\xbb", "CAF\xc9\xbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = [](const std::string& text) {
      return Crlf_Lines({"0000 V4.008/07/2003 14:05:09", "      \"n\"", "      \"" + text + "\"", "      \"\"",
                         Default_Numbers, "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\""});
    };
    // The mark goes before the header, so the expected saved file, built without the prefix, also
    // checks that the save drops it.
    Write(c.prefix + file(c.text_bytes));
    test::Scripted_Ui ui;
    Read_Ref_File(path);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(St.Attr_Edit.Text, c.text);
    EXPECT_EQ(St.Last_Ref_File, path);
    ASSERT_TRUE(Ref_File_Write(path, St.Attr_Edit, St.Ref_Name, test::Sample_Date()));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(test::Read_File(path), file(c.text_saved));
  }
}

TEST_F(Ref_File_Test, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  // A lowercase ".ref" extension, written directly rather than through the fixture path.
  std::string target = app.File("Resource/blocked.ref");
  std::ofstream(target, std::ios::binary) << "old preset";
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  {
    // The limit is lifted at the end of this block, before the old file is read back for the
    // check.
    test::File_Size_Limit full(4);  // the disk fills up during the write
    EXPECT_FALSE(Ref_File_Write(target, Distinct_Attr(), "n", test::Sample_Date()));
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(35)");
  EXPECT_NE(ui.boxes[0].Prompt.find(target), std::string::npos);
  EXPECT_EQ(test::Read_File(target), "old preset");
}

TEST_F(Ref_File_Test, AReadOnlyPresetIsNotReplaced) {
  Write("old preset");
  // Read-only for everyone, so the write must fail on permission rather than on space.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  EXPECT_FALSE(Ref_File_Write(path, Distinct_Attr(), "n", test::Sample_Date()));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(35)");
  // The prompt holds the path, then CRLF, then the read-only reason.
  EXPECT_NE(ui.boxes[0].Prompt.find(path + "\r\nle fichier est en lecture seule"), std::string::npos)
      << ui.boxes[0].Prompt;
  EXPECT_EQ(test::Read_File(path), "old preset");
}

}  // namespace
}  // namespace vx
