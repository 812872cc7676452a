// The VTP skeleton: header bounds, the text of a drawn plan, the layer cap, writing the
// file and the compile step with the stand-in compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/state.h"
#include "core/utils.h"
#include "generation/vtp_source.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Crlf;

struct Bounds_Case {
  const char* name;
  std::vector<std::pair<int16_t, int16_t>> cells;  // (Col8, Row8) in plan order
  int32_t n, s, e, w;
};

class VtpBounds : public ::testing::TestWithParam<Bounds_Case> {};

// Vtp_Header_Bounds is given cells with no areas, so only Col8 and Row8 can shape the four bounds
// compared below.
TEST_P(VtpBounds, WholeDegreesBeyondTheCells) {
  std::vector<Vtp_Cell_Out> cells;
  for (auto [col, row] : GetParam().cells) cells.push_back({col, row, {}});
  Vtp_Bounds b = Vtp_Header_Bounds(cells);
  EXPECT_EQ(b.N, GetParam().n);
  EXPECT_EQ(b.S, GetParam().s);
  EXPECT_EQ(b.E, GetParam().e);
  EXPECT_EQ(b.W, GetParam().w);
}

// Column 400 expects W 6 and E 8, and column 300 expects W -40. Row 128 expects N 46 and S 43, and
// row 352 expects N -32 and S -35. The corner cells expect the bounds held at 90 and 180 at the
// top and -90 and -180 at the bottom. rows_out_of_order expects the same bounds as the single
// cell, so the result must not depend on the order of the cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, VtpBounds,
    ::testing::Values(Bounds_Case{"single_cell", {{400, 128}}, 46, 43, 8, 6},
                      Bounds_Case{"southern_cell", {{400, 352}}, -32, -35, 8, 6},
                      // West and east over all cells, not from the first and the last one.
                      Bounds_Case{"last_cell_further_west", {{400, 128}, {300, 129}}, 46, 43, 8, -40},
                      Bounds_Case{"rows_out_of_order", {{400, 129}, {400, 128}}, 46, 43, 8, 6},
                      Bounds_Case{"north_east_corner_clamped", {{767, 0}}, 90, 88, 180, 178},
                      Bounds_Case{"south_west_corner_clamped", {{0, 511}}, -88, -90, -178, -180}),
    [](const ::testing::TestParamInfo<Bounds_Case>& info) { return std::string(info.param.name); });

// One cell (400, 128) holds one area flagged true at LOD13 0, 0, with layer 7 split into two
// blocks. Title is the header line up to the point where Vtp_Asm_Text appends its stamp argument.
// Piece_Text gives each piece's comment and Piece_Lines its body.
Vtp_Source_Plan Drawn_Plan() {
  Vtp_Source_Plan plan;
  plan.Title = ";  Vexmoria Polys VTP2 : Generated on ";
  // Each block reads as texture, first piece, last piece. {1, 0, 1} is written as VTPTextureId 0
  // with VTPPolyCount 2, and {2, 2, 2} as VTPTextureId 1 with VTPPolyCount 1, so texture numbers
  // go out one lower than in the plan.
  Vtp_Layer_Out layer{7, false, {{1, 0, 1}, {2, 2, 2}}};
  plan.Cells.push_back({400, 128, {{true, 0, 0, {layer}}}});
  // Each texture carries its name as written in VTPTextureName, plus the type lines that mode 0
  // writes after it.
  plan.Textures.push_back({"135", {"        VTPTextureType 0, 0, 0, 0"}});
  plan.Textures.push_back({"a.bmp;b.bmp", {"        VTPTextureType 0, 0, 0, 4"}});
  // The CR and LF inside "Two\r\nlines" come out as two blanks (";Two  lines"), so a piece's
  // comment stays on one line. The empty third text leaves a bare ";".
  plan.Piece_Text = [](int32_t p) { return std::vector<std::string>{"Lake", "Two\r\nlines", ""}[static_cast<std::size_t>(p)]; };
  plan.Piece_Lines = [](int32_t p, std::string& out) { out += "             PIECE " + std::to_string(p) + "\r\n"; };
  return plan;
}

// Drawn_Lines is the expected text of Drawn_Plan, one entry per line, with the texture type lines
// kept only when fs2002 is true.
std::vector<std::string> Drawn_Lines(bool fs2002) {
  std::vector<std::string> l{
      ";--------------------------------------------------",
      ";  Vexmoria Polys VTP2 : Generated on 08/07/2003 14:30:00",
      ";--------------------------------------------------",
      "include TDFMacros.inc",
      "include TDFHeaders.inc",
      "BGLHeader 46, 43, 8, 6, TerrainHeaderStart, VTPHeader",
      "VTPHeader   label   word",
      "    VTPFileHeader 256, VTPIndexStart, TextureStart, VTPEnd",
      "VTPStart        label   word",
      "    datamark_v0 label   word",
      "        VTPDataArea 1, 1, 0, 0",
      "        VTPLayer 7, 0",
      "        VTPNumTexturesInLayer 2, 0",
      "           VTPTextureId  0, 0 ",
      "            VTPPolyCount 2, 0",
      ";",
      ";Lake",
      ";",
      "             PIECE 0",
      ";",
      ";Two  lines",
      ";",
      "             PIECE 1",
      "           VTPTextureId  1, 0 ",
      "            VTPPolyCount 1, 0",
      ";",
      ";",
      ";",
      "             PIECE 2",
      "    datamark_v1 label   word",
      ";----------------------------------------------",
      "Cellv_400_128    EQU  VTPCellID 0, 400, 128",
      ";----------------------------------------------",
      "    VTPIndexStart   label   word",
      "    VTPIndexHeader 1, VTPIndexData, VTPStart",
      "    VTPIndexData    label   word",
      "    VTPIndexEntry Cellv_400_128, VTPStart, datamark_v0, datamark_v1",
      ";-----------------------------",
      "TextureStart    label   word",
      "    VTPTextureListHeader 2, TextureIndexStart, TextureDataStart, TextureDataEnd",
      "TextureIndexStart   label   word",
      "    VTPTextureListEntry TextureDataStart, texturemark_0, texturemark_1",
      "    VTPTextureListEntry TextureDataStart, texturemark_1, texturemark_2",
      "TextureDataStart    label   word",
      "    texturemark_0   label   word",
      "        VTPTextureName \"135\""};
  if (fs2002) l.push_back("        VTPTextureType 0, 0, 0, 0");
  l.push_back("    texturemark_1   label   word");
  l.push_back("        VTPTextureName \"a.bmp;b.bmp\"");
  if (fs2002) l.push_back("        VTPTextureType 0, 0, 0, 4");
  for (const char* s : {"    texturemark_2   label   word", "TextureDataEnd  label   word", "; ------------------------------",
                        "VTPEnd      label   word"})
    l.push_back(s);
  return l;
}

TEST(VtpSource, DrawnPlanText) {
  // Mode 0 writes a VTPTextureType line after each texture name. Mode 1 leaves those lines out and
  // is otherwise identical.
  EXPECT_EQ(Vtp_Asm_Text(Drawn_Plan(), "08/07/2003 14:30:00", 0), Crlf(Drawn_Lines(true)));
  // Combat Flight Simulator 2: no texture type lines.
  EXPECT_EQ(Vtp_Asm_Text(Drawn_Plan(), "08/07/2003 14:30:00", 1), Crlf(Drawn_Lines(false)));
}

// An exclusion layer has its flag set and no blocks, and is written as "VTPLayer n, 1" with no
// texture lines.
Vtp_Layer_Out Exclusion_Layer(int32_t layer) { return {layer, true, {}}; }

// Of 33 layers the text keeps layers 0 to 30 and VTPDataArea counts 31, while the overflow record
// keeps the full count 33 and the area's LOD13 column.
TEST(VtpSource, ADataAreaHoldsAtMost31Layers) {
  Vtp_Source_Plan plan;
  plan.Title = "T";
  // {false, 5, 7} shows up as "VTPDataArea 31, 0, 5, 7": flag 0, Col13 5, Row13 7, after the layer
  // count.
  Vtp_Area_Out area{false, 5, 7, {}};
  for (int32_t l = 0; l < 33; ++l) area.Layers.push_back(Exclusion_Layer(l));
  plan.Cells.push_back({400, 128, {area}});
  Vtp_Layer_Overflow overflow;
  std::string text = Vtp_Asm_Text(plan, "", 0, &overflow);
  EXPECT_NE(text.find("        VTPDataArea 31, 0, 5, 7\r\n"), std::string::npos);
  EXPECT_NE(text.find("        VTPLayer 30, 1\r\n"), std::string::npos);
  EXPECT_EQ(text.find("        VTPLayer 31, 1\r\n"), std::string::npos);
  EXPECT_TRUE(overflow.Found);
  EXPECT_EQ(overflow.Layer_Count, 33);
  EXPECT_EQ(overflow.Col13, 5);
}

// Every test starts from a reset project. Boxes shown during a test are recorded in ui_.boxes and
// answered in the order given to ui_.Answer.
class VtpFiles : public ::testing::Test {
 protected:
  void SetUp() override { test::Reset_Project(); }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

TEST_F(VtpFiles, WriteReplacesTheSourceAndWarnsOnceForCappedLayers) {
  const std::string path = App_Path("Vexmoria$_VTP2.ASM");
  // The old file is 100000 bytes, longer than the drawn text, so the whole-text comparison below
  // also proves it was replaced rather than written over from its start.
  app_.Write("Vexmoria$_VTP2.ASM", std::string(100000, 'x'));
  ASSERT_TRUE(Vtp_Source_Write(path, Drawn_Plan()));
  std::string text = test::Read_File(path);
  // The second line carries the date and time "dd/mm/yyyy hh:mm:ss".
  const std::string title = ";  Vexmoria Polys VTP2 : Generated on ";
  // The stamp sits on the second line, so the check skips the first line and its CRLF.
  std::size_t at = text.find("\r\n") + 2;
  ASSERT_EQ(text.compare(at, title.size(), title), 0);
  std::string stamp = text.substr(at + title.size(), 19);
  const std::string shape = "dd/dd/dddd dd:dd:dd";
  // A 'd' in shape stands for any digit and every other character must match as is.
  for (std::size_t i = 0; i < shape.size(); ++i)
    EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0 : stamp[i] == shape[i]) << stamp;
  std::string fixed = text;
  // With the stamp swapped for the fixed one, the file must equal the mode 0 text, type lines
  // included.
  fixed.replace(at + title.size(), 19, "08/07/2003 14:30:00");
  EXPECT_EQ(fixed, Crlf(Drawn_Lines(true)));

  Vtp_Source_Plan capped;
  capped.Title = "T";
  // Two areas of cell 400, 128, at LOD13 columns 5 and 6, each carry 40 layers. Only one box comes
  // up, and it names the first capped area with its count of 40.
  for (int16_t col13 : {5, 6}) {
    Vtp_Area_Out area{false, col13, 7, {}};
    for (int32_t l = 0; l < 40; ++l) area.Layers.push_back(Exclusion_Layer(l));
    capped.Cells.push_back({400, 128, {area}});
  }
  // Only one answer is queued, matching the single box expected.
  ui_.Answer(IDOK);
  ASSERT_TRUE(Vtp_Source_Write(path, capped));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt,
            "(142) Plus de 31 couches dans une cellule : seules les 31 premières sont écrites.\r\n"
            "Cellv_400_128  LOD13 5 7 : 40");
}

TEST_F(VtpFiles, ASourceThatCannotBeWrittenIsReported) {
  app_.Write("Blocked/keep.txt", "x");
  // A folder with a file in it stands at the target path, so the save cannot create a regular file
  // there.
  const std::string path = app_.File("Blocked");  // a folder in the way of the file
  ui_.Answer(IDOK);
  EXPECT_FALSE(Vtp_Source_Write(path, Drawn_Plan()));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // The reason comes in the box's language.
  EXPECT_EQ(ui_.boxes[0].Prompt, "(35) Le fichier n'a pas pu être écrit. S'il existait déjà, il est conservé tel quel.\r\n" +
                                     path + "\r\nce n'est pas un fichier ordinaire");
}

// A source of a few megabytes goes to the file a piece at a time: it is the same text, in
// Windows-1252; a character Windows-1252 lacks, met after the first pieces were written,
// refuses the save and leaves the previous file as it was, with no temporary file beside it.
TEST_F(VtpFiles, ALargeSourceIsWrittenAPieceAtATime) {
  Vtp_Source_Plan plan = Drawn_Plan();
  // Each piece is a comment plus six point lines of about 40 bytes. 12000 pieces therefore pass
  // the 3 MiB checked below, and the file must be written in several pieces.
  const int32_t pieces = 12000;  // some 4 MB
  // One block of texture 1 covers every piece, so all 12000 pieces land in one layer.
  plan.Cells[0].Areas[0].Layers[0].Blocks = {{1, 0, pieces - 1}};
  std::string bad_piece;
  plan.Piece_Text = [&bad_piece](int32_t p) {
    // On the first save bad_piece is empty, so every text carries an é. On the second save only
    // the last piece, written after all the others, gets the letter Windows-1252 cannot encode.
    return p == pieces - 1 && !bad_piece.empty() ? bad_piece : "Route d\u00e9partementale " + std::to_string(p);
  };
  plan.Piece_Lines = [](int32_t p, std::string& out) {
    for (int k = 0; k < 6; ++k) out += "               VTPPointXYUV " + std::to_string(p % 256) + ", 12, 34, 56\r\n";
  };
  const std::string path = App_Path("Vexmoria$_VTP1Line.ASM");
  ASSERT_TRUE(Vtp_Source_Write(path, plan));
  std::string text = test::Read_File(path);
  const std::size_t at = text.find("Generated on ") + 13;
  // If the title were missing, find would give npos and at would wrap to npos + 13, so this
  // comparison catches that case.
  ASSERT_NE(at, std::string::npos + 13);
  text.replace(at, 19, "08/07/2003 14:30:00");
  std::string want = Vtp_Asm_Text(plan, "08/07/2003 14:30:00", 0);
  // Vtp_Asm_Text returns é as its two UTF-8 bytes, while the file holds the single Windows-1252
  // byte 0xE9. Each occurrence is swapped before the comparison.
  for (std::size_t i; (i = want.find("\u00e9")) != std::string::npos;) want.replace(i, 2, "\xE9");
  // 3u << 20 is 3145728 bytes.
  EXPECT_GT(text.size(), 3u << 20);
  EXPECT_TRUE(text == want) << "the file differs from the text at byte "
                            << std::mismatch(text.begin(), text.end(), want.begin(), want.end()).first - text.begin();

  bad_piece = "Chemin \u0142";  // a letter Windows-1252 has not
  ui_.Answer(IDOK);
  EXPECT_FALSE(Vtp_Source_Write(path, plan));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 5), "(36) ");
  // The size matches the first save, so the refused save left the earlier file in place.
  EXPECT_EQ(test::Read_File(path).size(), text.size());
  // No entry in the folder may start with the file name from Save_Temp_Path, so no partial
  // temporary file survives the refusal.
  const std::filesystem::path stem = Save_Temp_Path(path);
  for (const auto& e : std::filesystem::directory_iterator(stem.parent_path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(stem.filename().string())) << "a temporary file was left";
}

TEST_F(VtpFiles, CompileCommandLine) {
  const std::string bglc = "\"" + App_Path("bglc.exe") + "\"";
  // With one_blank false two blanks separate the quoted compiler path from the source, and with
  // true only one does. Both file paths are always quoted.
  EXPECT_EQ(Bglc_Command("/a/s.ASM", "/b/o.bgl", false), bglc + "  \"/a/s.ASM\" \"/b/o.bgl\"");
  EXPECT_EQ(Bglc_Command("/a/s.ASM", "/b/o.bgl", true), bglc + " \"/a/s.ASM\" \"/b/o.bgl\"");
}

// Folders as users name them: blanks and accents, a double quote, a name that ends with a
// backslash. The compiler gets its two files whole.
TEST_F(VtpFiles, TheCompilerGetsItsFilesWhateverTheFolderNames) {
  namespace fs = std::filesystem;
  // Each case gives the compiler folder, the source and the output relative to the app folder.
  // Together they cover blanks, accents, double quotes, a name ending in a backslash, and a
  // backslash just before a slash.
  const struct {
    const char *bin, *source, *output;
  } cases[] = {
      {"Mes programmes/Vexmoria été/bin", "Mes cartes/s.ASM", "Mes cartes/o_5.bgl"},
      {"Vexmoria \"bêta\"\\", "Cartes \"Alpes\"/s.ASM", "Sortie\\/o_5.bgl"},
  };
  for (const auto& c : cases) {
    const std::string bin = app_.File(c.bin);
    fs::create_directories(bin);
    fs::copy_file(VX_COMPILER_STANDIN, bin + "/bglc.exe");
    // Pointing St.App_Dir at the new folder makes the compiler be looked up there.
    St.App_Dir = bin;
    const std::string source = app_.File(c.source), output = app_.File(c.output);
    app_.Write(c.source, "src");
    fs::create_directories(fs::path(output).parent_path());
    // Each folder case runs with both spacings of the command line.
    for (bool one_blank : {false, true}) {
      EXPECT_TRUE(Vtp_Source_Compile(source, output, one_blank)) << c.bin;
      // gtest evaluates the streamed prompt only when the check fails, that is, only when boxes[0]
      // exists.
      EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
      // The compiler writes a line naming the source path it received, so a match proves that path
      // arrived whole.
      EXPECT_EQ(test::Read_File(output), "stand-in output of " + source + "\n");
      // Removing the output forces the next run to create it again.
      fs::remove(output);
    }
  }
}

TEST_F(VtpFiles, CompileRunsTheCompilerOnTheSourceAndOutput) {
  test::Install_Standin(app_);
  const std::string source = app_.File("my source.ASM"), output = app_.File("out dir/x_5.bgl");
  app_.Write("my source.ASM", "src");
  // Writing .keep creates the "out dir" folder, whose name contains a blank.
  app_.Write("out dir/.keep", "");
  EXPECT_TRUE(Vtp_Source_Compile(source, output, false));
  // The compiler runs once, given the source and the path Written_Beside returns for the output
  // rather than the output itself. The output path nonetheless ends up holding the compiler's
  // text.
  EXPECT_EQ(test::Standin_Runs(app_), (std::vector<std::vector<std::string>>{{source, test::Written_Beside(output)}}));
  EXPECT_EQ(test::Read_File(output), "stand-in output of " + source + "\n");
}

TEST_F(VtpFiles, AMissingCompilerIsReportedTwice) {
  const std::string source = app_.File("s.ASM"), output = app_.File("o.bgl");
  // Two answers are queued because two boxes follow each other.
  ui_.Answer(IDOK);
  ui_.Answer(IDOK);
  // No compiler was installed in this app folder, so the run fails.
  EXPECT_FALSE(Vtp_Source_Compile(source, output, true));
  ASSERT_EQ(ui_.boxes.size(), 2u);
  // The first box quotes the full command line with an information icon. The second is a fixed OK
  // box titled Vexmoria.
  EXPECT_EQ(ui_.boxes[0].Prompt, "Erreur générale d'exécution du processus : " + Bglc_Command(source, output, true));
  EXPECT_EQ(ui_.boxes[0].Flags, MB_ICONINFORMATION);
  EXPECT_EQ(ui_.boxes[1].Prompt, "BGLC.exe not found");
  EXPECT_EQ(ui_.boxes[1].Flags, MB_OK);
  EXPECT_EQ(ui_.boxes[1].Title, "Vexmoria");
}

TEST_F(VtpFiles, ACompilerThatLeavesNoOutputIsReportedWithItsExitCode) {
  test::Install_Standin(app_);
  // In this mode the compiler writes no output and exits with code 3.
  test::Standin_Mode(app_, "no-output\nexit 3");
  const std::string output = app_.File("o.bgl");
  ui_.Answer(IDOK);
  // The call still returns true. A missing output is reported in a box, not through the return
  // value.
  EXPECT_TRUE(Vtp_Source_Compile(app_.File("s.ASM"), output, false));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // The prompt is message 141, the output path, two blanks and the exit code in parentheses.
  EXPECT_EQ(ui_.boxes[0].Prompt, "(141) Le compilateur n'a pas produit son fichier de sortie.\r\n" + output + "  (code 3)");
  EXPECT_FALSE(File_Exists(output));
}

}  // namespace
}  // namespace vx
