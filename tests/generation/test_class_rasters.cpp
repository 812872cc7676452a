// Land-class and water-class generators: samples, rasters, control files and the tool chain.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/state.h"
#include "core/utils.h"
#include "generation/class_rasters.h"
#include "generation/generation_port.h"
#include "platform/files.h"
#include "generation/tool_run.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

class Class_Rasters : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    St.Bgl_Name = app_.File("base.bgl");
    St.Class_Bgl_Dir = app_.File("Scènes de classe");
    St.Raw_Dir = app_.File("Rasters généraux");
    std::filesystem::create_directories(St.Class_Bgl_Dir);
    std::filesystem::create_directories(St.Raw_Dir);
    // The chain runs these in order: resampler, compressor, then the converter to BGL, as
    // port_.steps shows.
    for (const char* t : {"ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) test::Install_Standin(app_, t);
  }
  // Adds a land-class cell keyed by its LOD8 column and row and its LOD13 column and row inside
  // that LOD8 cell.
  void Add_LC(int16_t col8, int16_t row8, int16_t col13, int16_t row13, uint8_t cls) {
    int32_t i = LC_Cell_Add();
    St.LC_Cells[i].Key = {col8, row8, col13, row13};
    St.LC_Cells[i].Class = cls;
  }
  void Add_WC(int16_t col8, int16_t row8, int16_t col13, int16_t row13, uint8_t cls) {
    int32_t i = WC_Cell_Add();
    St.WC_Cells[i].Key = {col8, row8, col13, row13};
    St.WC_Cells[i].Class = cls;
  }
  // Joined with "/" exactly as the generator forms the area's BGL path.
  std::string Out(const std::string& name) { return St.Class_Bgl_Dir + "/" + name; }

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  // Declared after port_, so the scope is built after it and destroyed before it, keeping port_
  // installed for the whole test.
  Gen_Port_Scope scope_{port_};
};

// The stand-in chain carries the raster through to the BGL unchanged.
std::string Raster_With(std::initializer_list<std::pair<std::size_t, uint8_t>> set, char fill = '\xFE') {
  // 257 lines of 257 bytes, the size the control file declares; byte row*257+col holds a cell, and
  // the fill 0xFE marks every cell the test does not set.
  std::string r(257 * 257, fill);
  for (auto [offset, v] : set) r[offset] = static_cast<char>(v);
  return r;
}

TEST_F(Class_Rasters, AreaNamesAndSampleOrder) {
  // The prefix is followed by Col5 and Row5, each padded to three digits.
  EXPECT_EQ(Class_Area_Name(Land_Twin, 49, 15), "LC_049_015");
  EXPECT_EQ(Class_Area_Name(Water_Twin, 5, 0), "WC_005_000");
  // Areas: (Col5 50, Row5 16) twice, (49, 16), (51, 15): north row first, west first.
  Add_LC(400, 128, 0, 0, 1);
  Add_LC(392, 128, 3, 4, 2);
  Add_LC(408, 127, 31, 31, 3);
  Add_LC(401, 129, 1, 2, 4);
  // An area spans 8 LOD8 cells of 32 LOD13 cells each. Col8 401, Row8 129, Col13 1, Row13 2 gives
  // area (50, 16) and positions (1*32+1, 1*32+2) = (33, 34). Row8 127 with Row13 31 gives Row5 15
  // and 7*32+31 = 255.
  std::vector<T_Class_Sample> s = Class_Samples_Build(&St.LC_Cells[0], St.LC_Cell_Count);
  std::vector<std::array<int, 5>> got;
  for (const T_Class_Sample& x : s) got.push_back({x.Col5, x.Row5, x.Col13In5, x.Row13In5, x.Class});
  EXPECT_EQ(got, (std::vector<std::array<int, 5>>{{51, 15, 31, 255, 3},
                                                  {49, 16, 3, 4, 2},
                                                  {50, 16, 0, 0, 1},
                                                  {50, 16, 33, 34, 4}}));
}

TEST_F(Class_Rasters, ControlFileOfTheAreaAtTheOrigin) {
  // Area (48, 32) has its north-west corner at latitude 0, longitude 0. Each area spans 3.75
  // degrees of longitude and 2.8125 of latitude, so a cell is 3.75/256 = .0146484375 by 2.8125/256
  // = .010986328125.
  const std::string temp = "\"" + Temp_Dir() + "/\"";
  EXPECT_EQ(Resample_Control_Text(Water_Twin, 48, 32),
            test::Crlf({"[Destination]", "LOD = 5", "DestDir = " + temp, "DestBaseFileName = landclass",
                        "UseSourceDimensions = 0", "NorthLat = 0", "SouthLat = -2.8125", "WestLong = 0",
                        "EastLong = 3.75", " ", "[Source]", "Type = WaterClassU8", "SourceDir = " + temp,
                        "SourceFile = \"FicRaw.raw\"", "Lat = 0", "Lon = 0", "NumOfCellsPerLine = 257",
                        "NumOfLines = 257", "CellXdimensionDeg = .0146484375",
                        "CellYdimensionDeg = .010986328125"}));
  // For area (49, 15): west = (49-48)*3.75 = 3.75 and north = (32-15)*2.8125 = 47.8125.
  const std::string land = Resample_Control_Text(Land_Twin, 49, 15);
  EXPECT_NE(land.find("\r\nType = ClassU8\r\n"), std::string::npos);
  EXPECT_NE(land.find("\r\nNorthLat = 47.8125\r\nSouthLat = 45\r\nWestLong = 3.75\r\nEastLong = 7.5\r\n"),
            std::string::npos);
}

// A resampling tool that runs under wine reads its folders in the Windows form its
// arguments take: a Windows tool may append names to them with "\\".
TEST_F(Class_Rasters, UnderWineTheControlFileNamesTheTempFolderAsWindowsDoes) {
  namespace fs = std::filesystem;
  // A wine that only exits 0 is put first on PATH, and the resampler is given content starting
  // with "MZ", the Windows executable signature.
  const std::string bin = app_.File("bin");
  fs::create_directories(bin);
  app_.Write("bin/wine", "#!/bin/sh\nexit 0\n");
  fs::permissions(app_.File("bin/wine"), fs::perms::owner_all);
  app_.Write("ResampleV11.exe", "MZ a Windows program");
  // A prefix whose Z: drive is the root, as wine makes it.
  fs::create_directories(app_.File("prefix/dosdevices"));
  // The prefix's Z: drive points at the root, so any Unix path maps to Z: plus that path.
  fs::create_directory_symlink("/", app_.File("prefix/dosdevices/z:"));
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", (bin + ":" + saved).c_str(), 1);
  setenv("WINEPREFIX", app_.File("prefix").c_str(), 1);
  const std::string text = Resample_Control_Text(Land_Twin, 49, 15);
  // PATH and WINEPREFIX are restored right after the text is built, so later tests run in the
  // original environment.
  setenv("PATH", saved.c_str(), 1);
  unsetenv("WINEPREFIX");
  std::string temp = "Z:" + Temp_Dir() + "/";
  // The expected folder is the temp path behind Z:, with every "/" turned into "\".
  for (char& c : temp) c = c == '/' ? '\\' : c;
  EXPECT_NE(text.find("\r\nDestDir = \"" + temp + "\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSourceDir = \"" + temp + "\"\r\n"), std::string::npos) << text;
}

TEST_F(Class_Rasters, CornerCellsSetTheirBytesAndTheEdgesStayEmpty) {
  // The second cell is Col8 399, Row8 135 with LOD13 cell 31, 31, which is position 7*32+31 = 255
  // both ways, byte 255*257+255. Row and column 256 keep the fill.
  Add_LC(392, 128, 0, 0, 7);    // NW corner of area (49, 16)
  Add_LC(399, 135, 31, 31, 9);  // its last row and column
  Land_Classes_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(test::Read_File(Out("LC_049_016.bgl")), Raster_With({{0, 7}, {255 * 257 + 255, 9}}));
  // The raw raster is still in the temp folder after the run, while neither intermediate tmf file
  // exists any more.
  EXPECT_EQ(test::Read_File(Temp_Path("FicRaw.Raw")), Raster_With({{0, 7}, {255 * 257 + 255, 9}}));
  EXPECT_FALSE(File_Exists(Temp_Path("landclass.tmf")));
  EXPECT_FALSE(File_Exists(Temp_Path("LWCcompress.tmf")));
  auto runs = test::Standin_Runs(app_, "tmf2bgl.exe");
  ASSERT_EQ(runs.size(), 1u);
  // The output folder has blanks: it arrives as one argument.
  EXPECT_EQ(runs[0], (std::vector<std::string>{Temp_Path("LWCcompress.tmf"), test::Written_Beside(Out("LC_049_016.bgl"))}));
  EXPECT_EQ(test::Standin_Runs(app_, "ResampleV11.exe")[0], std::vector<std::string>{Temp_Path("TmpLC.Inf")});
  // The frame names the area's file while its tools run, and each tool as it runs.
  EXPECT_EQ(port_.log, (std::vector<std::string>{"name:Classes de terrain", "name:" + Out("LC_049_016.bgl")}));
  EXPECT_EQ(port_.steps, (std::vector<std::string>{"ResampleV11.exe", "Classes de terrain : ResampleV11.exe",
                                                   "Classes de terrain : tmfcompress.exe", "Classes de terrain : tmf2bgl.exe"}));
  // The pointer is back to the default once the generator returns.
  EXPECT_EQ(ui_.pointer, Pointer_Default);
}

TEST_F(Class_Rasters, OneBglPerAreaNorthFirstThenWest) {
  Add_WC(400, 136, 0, 0, 1);  // (50, 17)
  Add_WC(392, 128, 0, 0, 2);  // (49, 16)
  Add_WC(400, 128, 0, 0, 3);  // (50, 16)
  // Starts the run record that Gen_Run_Tools reads back below.
  Gen_Run_Begin();
  Water_Classes_Generate();
  auto runs = test::Standin_Runs(app_, "tmf2bgl.exe");
  ASSERT_EQ(runs.size(), 3u);
  // Each written beside its own name, which it takes once its tool has succeeded.
  for (const auto& run : runs) EXPECT_EQ(run[1], test::Written_Beside(Out("WC_049_016.bgl")));
  std::vector<std::string> outputs;
  for (const Tool_Run_Record& t : Gen_Run_Tools())
    if (t.Tool == "tmf2bgl.exe" && t.Outcome == Tool_Outcome::Done) outputs.push_back(t.Output);
  // The cells were added as (50, 17), (49, 16), (50, 16); the outputs come out in row order first,
  // then west to east.
  EXPECT_EQ(outputs, (std::vector<std::string>{Out("WC_049_016.bgl"), Out("WC_050_016.bgl"), Out("WC_050_017.bgl")}));
  for (const std::string& out : outputs) EXPECT_TRUE(File_Exists(out)) << out;
  EXPECT_EQ(test::Read_File(Out("WC_050_016.bgl")), Raster_With({{0, 3}}));
}

TEST_F(Class_Rasters, NoClassAnywhereMeansNothingAtAll) {
  // A cell whose class is Class_None counts as no class, so no frame name is logged and no tool
  // runs.
  Add_LC(392, 128, 0, 0, Class_None);
  Land_Classes_Generate();
  EXPECT_TRUE(port_.log.empty());
  EXPECT_TRUE(test::Standin_Runs(app_, "ResampleV11.exe").empty());
}

TEST_F(Class_Rasters, NoClassFolderNoOutputAnywhere) {
  St.Class_Bgl_Dir = "";
  Add_LC(392, 128, 0, 0, 7);
  ui_.Answer(IDOK);
  Land_Classes_Generate();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // An empty class folder gives one box, whose prompt starts with the code (201), answered OK.
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 5), "(201)");
  EXPECT_TRUE(test::Standin_Runs(app_, "ResampleV11.exe").empty());
}

TEST_F(Class_Rasters, GeneralRasterMergeAndReuse) {
  struct Case {
    const char* name;
    int16_t use, reuse;
    bool general_exists;
    std::string bgl;      // what the area's BGL carries
    std::string general;  // the general raster afterwards ("" = none)
  };
  // The general raster is 1 everywhere except 5 at byte 0, 6 at byte 1 and 8 at the last byte,
  // 256*257+256. After merging, byte 1 holds 254, cleared by the Class_None cell, and byte 2 holds
  // 3.
  const std::string general = Raster_With({{0, 5}, {1, 6}, {256 * 257 + 256, 8}}, '\x01');
  const std::string merged = Raster_With({{0, 5}, {1, 254}, {2, 3}, {256 * 257 + 256, 8}}, '\x01');
  const std::string own = Raster_With({{1, 254}, {2, 3}});
  const std::vector<Case> cases = {
      {"read and merged", 1, 0, true, merged, general},
      {"read, merged and written back", 1, 1, true, merged, merged},
      {"not read: the general raster is never replaced", 0, 1, true, own, general},
      {"none yet: the project raster becomes the general one", 1, 1, false, own, own},
      {"not used", 0, 0, true, own, general},
  };
  for (const Case& c : cases) {
    // The area's raster in the general folder is removed before each case, so nothing is left over
    // from the previous one.
    const std::string path = St.Raw_Dir + "/LC_049_016.Raw";
    std::filesystem::remove(path);
    if (c.general_exists) app_.Write("Rasters généraux/LC_049_016.Raw", general);
    St.Use_Raw_Files = c.use;
    St.Reuse_Raw_Files = c.reuse;
    // The cell list is emptied so that each case holds only its own two cells.
    St.LC_Cell_Count = 0;
    Add_LC(392, 128, 1, 0, Class_None);  // clears a class read from the general raster
    Add_LC(392, 128, 2, 0, 3);
    Land_Classes_Generate();
    EXPECT_EQ(test::Read_File(Out("LC_049_016.bgl")), c.bgl) << c.name;
    EXPECT_EQ(File_Exists(path) ? test::Read_File(path) : "", c.general) << c.name;
  }
}

TEST_F(Class_Rasters, ShortGeneralRasterFillsOnlyItsRows) {
  // Only 300 bytes: row 0 in full and 43 bytes of row 1. Cell (5, 5), at byte 5*257+5 = 1290, lies
  // beyond that, so it is set on the fill.
  app_.Write("Rasters généraux/lc_049_016.raw", std::string(300, '\x02'));  // found whatever the case
  St.Use_Raw_Files = 1;
  Add_LC(392, 128, 5, 5, 9);
  Land_Classes_Generate();
  std::string want = Raster_With({{5 * 257 + 5, 9}});
  std::fill_n(want.begin(), 300, '\x02');
  EXPECT_EQ(test::Read_File(Out("LC_049_016.bgl")), want);
}

TEST_F(Class_Rasters, FailedToolStopsThisGeneratorOnlyAndNoStaleFileIsUsed) {
  // With the resampler gone and a stale tmf in the temp folder, two boxes are expected: the second
  // is the land generator's error. No compressor run and no BGL for either area show that the
  // stale file was never taken up.
  std::filesystem::remove(app_.File("ResampleV11.exe"));
  app_.Write("Temp/landclass.tmf", "stale terrain of an earlier area");
  Add_LC(392, 128, 0, 0, 1);
  Add_LC(400, 128, 0, 0, 1);
  Add_WC(392, 128, 0, 0, 2);
  ui_.Answer(IDOK);
  ui_.Answer(IDOK);
  Land_Classes_Generate();
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].Prompt, "Error BGL lC generation");
  EXPECT_EQ(ui_.boxes[1].Title, "Vexmoria");
  EXPECT_TRUE(test::Standin_Runs(app_, "tmfcompress.exe").empty());
  EXPECT_FALSE(File_Exists(Out("LC_049_016.bgl")));
  EXPECT_FALSE(File_Exists(Out("LC_050_016.bgl")));

  // A resampler that runs but writes nothing: the chain stops there too.
  test::Install_Standin(app_, "ResampleV11.exe");
  // The tmf is planted again, so that a file left over from before cannot pass for the resampler's
  // output.
  test::Standin_Mode(app_, "no-output", "ResampleV11.exe");
  app_.Write("Temp/landclass.tmf", "stale terrain of an earlier area");
  ui_.Answer(IDOK);
  Water_Classes_Generate();
  ASSERT_EQ(ui_.boxes.size(), 3u);
  EXPECT_EQ(ui_.boxes[2].Prompt, "Error BGL WC generation");
  EXPECT_TRUE(test::Standin_Runs(app_, "tmfcompress.exe").empty());
  EXPECT_FALSE(File_Exists(Out("WC_049_016.bgl")));
}

}  // namespace
}  // namespace vx
