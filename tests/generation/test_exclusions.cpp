// The exclusion generator: plan, source text and its compile.
#include <gtest/gtest.h>

#include "core/state.h"
#include "core/utils.h"
#include "generation/exclusions.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Crlf;

// Each test starts from a reset project and puts the exclusion BGL under Scenery in its own
// temporary application folder, where an empty file is written first.
class Exclusions : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    St.Bgl_Name_Excl = app_.File("Scenery/Excl.bgl");
    app_.Write("Scenery/.keep", "");
  }
  // An area of the cell with the given layers ticked.
  void Add_Area(T_Cell_Key key, std::vector<int> layers, uint8_t value = 1) {
    // The new slot is reset before the key and layers are set, so only the listed layer numbers
    // carry a byte; each number is used directly as the index into Excl_Layer.
    int32_t i = Excl_Area_Add();
    St.Excl_Areas[i] = T_Excl_Area{};
    St.Excl_Areas[i].Key = key;
    for (int l : layers) St.Excl_Areas[i].Excl_Layer[static_cast<std::size_t>(l)] = value;
  }
  // The plan is rendered with "D" as the date, which appears in the header line; sim_target 1
  // leaves out the VTPTextureType line, as the second check of the preset test shows.
  std::string Text(int16_t sim_target = 0) { return Vtp_Asm_Text(Exclusion_Plan(), "D", sim_target); }

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

// Lines of an exclusion source from the data-area lines of its cells.
std::vector<std::string> Excl_Source(const std::vector<std::pair<std::string, std::vector<std::string>>>& cells,
                                     const std::string& bounds, bool fs2002 = true) {
  std::vector<std::string> l{";--------------------------------------------------",
                             ";  Vexmoria (Exclude) : Generated on D",
                             ";--------------------------------------------------",
                             "include TDFMacros.inc",
                             "include TDFHeaders.inc",
                             "BGLHeader " + bounds + ", TerrainHeaderStart, VTPHeader",
                             "VTPHeader   label   word",
                             "    VTPFileHeader 256, VTPIndexStart, TextureStart, VTPEnd",
                             "VTPStart        label   word",
                             "    datamark_v0 label   word"};
  // Each cell's data-area lines are followed by the next numbered datamark, so datamark_v0 opens
  // the first cell and cell c runs from datamark_vc to datamark_v(c+1), the pair its index entry
  // names.
  for (std::size_t c = 0; c < cells.size(); ++c) {
    for (const std::string& s : cells[c].second) l.push_back(s);
    l.push_back("    datamark_v" + std::to_string(c + 1) + " label   word");
  }
  l.push_back(";----------------------------------------------");
  // The cell name is split as its first three characters for the column and everything from
  // position 4 on for the row, so "400_128" gives "400, 128".
  for (const auto& cell : cells) l.push_back("Cellv_" + cell.first + "    EQU  VTPCellID 0, " + cell.first.substr(0, 3) + ", " + cell.first.substr(4));
  l.push_back(";----------------------------------------------");
  l.push_back("    VTPIndexStart   label   word");
  l.push_back("    VTPIndexHeader " + std::to_string(cells.size()) + ", VTPIndexData, VTPStart");
  l.push_back("    VTPIndexData    label   word");
  for (std::size_t c = 0; c < cells.size(); ++c)
    l.push_back("    VTPIndexEntry Cellv_" + cells[c].first + ", VTPStart, datamark_v" + std::to_string(c) + ", datamark_v" +
                std::to_string(c + 1));
  for (const char* s : {";-----------------------------", "TextureStart    label   word",
                        "    VTPTextureListHeader 1, TextureIndexStart, TextureDataStart, TextureDataEnd",
                        "TextureIndexStart   label   word", "    VTPTextureListEntry TextureDataStart, texturemark_0, texturemark_1",
                        "TextureDataStart    label   word", "    texturemark_0   label   word",
                        "        VTPTextureName \"1162\""})
    l.push_back(s);
  // Only the source for sim target 0 carries the texture type line.
  if (fs2002) l.push_back("        VTPTextureType 2, 0, 0, 4");
  for (const char* s : {"    texturemark_1   label   word", "TextureDataEnd  label   word", "; ------------------------------",
                        "VTPEnd      label   word"})
    l.push_back(s);
  return l;
}

std::vector<std::string> Area(const std::string& col_row, std::vector<int> layers) {
  // One VTPDataArea line giving the layer count, then two lines for each layer in the order given.
  std::vector<std::string> l{"        VTPDataArea " + std::to_string(layers.size()) + ", 0, " + col_row};
  for (int layer : layers) {
    l.push_back("        VTPLayer " + std::to_string(layer) + ", 1");
    l.push_back("        VTPNumTexturesInLayer 0, 0");
  }
  return l;
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> blocks) {
  std::vector<std::string> out;
  for (auto& p : blocks) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The preset area ticks layers 4, 8, 16, 31 and 32, and a single cell at column 400 gives the
// bounds 46, 43, 8, 6.
TEST_F(Exclusions, PresetAreaGivesOneDataAreaWithItsFiveLayers) {
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
  EXPECT_EQ(Text(), Crlf(Excl_Source({{"400_128", Area("5, 7", {4, 8, 16, 31, 32})}}, "46, 43, 8, 6")));
  EXPECT_EQ(Text(1), Crlf(Excl_Source({{"400_128", Area("5, 7", {4, 8, 16, 31, 32})}}, "46, 43, 8, 6", false)));
}

// Areas of a cell come out by their last key field and then the third, (5,7) before (6,7) before
// (3,9); the two (5,7) areas merge into one data area whose layers 4, 8, 16 each appear once, and
// 100, 64 come out ascending.
TEST_F(Exclusions, GroupedByCellThenLod13CellWithEachLayerOnce) {
  Add_Area({400, 128, 3, 9}, {2});
  Add_Area({401, 128, 0, 0}, {1});
  Add_Area({400, 128, 6, 7}, {100, 64});
  Add_Area({400, 128, 5, 7}, {4, 8});
  Add_Area({400, 128, 5, 7}, {8, 16});  // the same cell again, overlapping layers
  Add_Area({400, 129, 1, 1}, {9});
  Add_Area({400, 129, 1, 2}, {5}, 2);   // a byte other than 1 excludes nothing
  EXPECT_EQ(Text(), Crlf(Excl_Source({{"400_128", Join({Area("5, 7", {4, 8, 16}), Area("6, 7", {64, 100}),
                                                        Area("3, 9", {2})})},
                                      {"401_128", Area("0, 0", {1})},
                                      {"400_129", Area("1, 1", {9})}},
                                     "46, 43, 9, 6")));  // east of column 401, the most eastern
}

TEST_F(Exclusions, GeneratesAndCompilesIntoTheExclusionBgl) {
  test::Install_Standin(app_);
  test::Recording_Gen_Port port;
  Gen_Port_Scope scope(port);
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
  Exclusions_Generate();
  const std::string source = App_Path("Vexmoria$_Excl.ASM");
  std::string text = test::Read_File(source);
  EXPECT_NE(text.find("        VTPDataArea 5, 0, 5, 7\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 26), "VTPEnd      label   word\r\n");
  EXPECT_EQ(test::Standin_Runs(app_), (std::vector<std::vector<std::string>>{{source, test::Written_Beside(St.Bgl_Name_Excl)}}));
  EXPECT_TRUE(File_Exists(St.Bgl_Name_Excl));
  EXPECT_EQ(port.log, (std::vector<std::string>{"name:" + St.Bgl_Name_Excl}));
  EXPECT_EQ(port.steps, (std::vector<std::string>{"Exclusions : BGLC.exe"}));
}

// Layers 0, 2, ... 78: the first 31 are kept, 0 through 60, so 60 is present and 62 is not; the
// warning box, answered with OK, is the only one shown.
TEST_F(Exclusions, FortyLayersAreCutTo31WithOneWarning) {
  std::vector<int> forty;
  for (int l = 0; l < 40; ++l) forty.push_back(l * 2);
  Add_Area({400, 128, 5, 7}, forty);
  test::Install_Standin(app_);
  ui_.Answer(IDOK);
  Exclusions_Generate();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(142) ");
  std::string text = test::Read_File(App_Path("Vexmoria$_Excl.ASM"));
  EXPECT_NE(text.find("        VTPDataArea 31, 0, 5, 7\r\n        VTPLayer 0, 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("        VTPLayer 60, 1\r\n"), std::string::npos);
  EXPECT_EQ(text.find("        VTPLayer 62, 1\r\n"), std::string::npos);
}

// Neither an empty area list nor an area with no ticked layer may produce a source file, a
// compiler run or a log entry.
TEST_F(Exclusions, NothingTickedMeansNothingWrittenOrCompiled) {
  test::Install_Standin(app_);
  test::Recording_Gen_Port port;
  Gen_Port_Scope scope(port);
  Exclusions_Generate();  // no area
  Add_Area({400, 128, 5, 7}, {});
  Exclusions_Generate();  // an area without a layer
  EXPECT_FALSE(File_Exists(App_Path("Vexmoria$_Excl.ASM")));
  EXPECT_TRUE(test::Standin_Runs(app_).empty());
  EXPECT_TRUE(port.log.empty());
}

}  // namespace
}  // namespace vx
