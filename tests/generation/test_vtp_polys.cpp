// The VTP1 and VTP2 polygon writers: sources byte for byte, texture coordinates, texture
// names, method lines, the stops, and the compile step with the stand-in compiler.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "core/project_file.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_state.h"
#include "generation/generation_command.h"
#include "generation/generators.h"
#include "generation/vtp_polys.h"
#include "generation/vtp_textures.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Crlf;
namespace fs = std::filesystem;

// The lines of the skeleton around the data areas of one LOD8 cell (400, 128), and its
// texture list (name and type line of each entry).
std::vector<std::string> One_Cell_Source(const std::string& title, const std::vector<std::string>& areas,
                                         const std::vector<std::pair<std::string, std::string>>& textures) {
  // The title line ends in "DATE" because Source() puts that word in place of the generation
  // timestamp, so whole-file comparisons do not depend on the clock.
  std::vector<std::string> l{";--------------------------------------------------",
                             title + "DATE",
                             ";--------------------------------------------------",
                             "include TDFMacros.inc",
                             "include TDFHeaders.inc",
                             "BGLHeader 46, 43, 8, 6, TerrainHeaderStart, VTPHeader",
                             "VTPHeader   label   word",
                             "    VTPFileHeader 256, VTPIndexStart, TextureStart, VTPEnd",
                             "VTPStart        label   word",
                             "    datamark_v0 label   word"};
  // All the caller's data areas go between datamark_v0 and datamark_v1, so the single index entry
  // below spans every area of the one cell.
  l.insert(l.end(), areas.begin(), areas.end());
  // The cell label and index entry are fixed to LOD8 cell (400, 128); tests with other cells check
  // their lines by search instead of using this skeleton.
  for (const char* s : {"    datamark_v1 label   word", ";----------------------------------------------",
                        "Cellv_400_128    EQU  VTPCellID 0, 400, 128", ";----------------------------------------------",
                        "    VTPIndexStart   label   word", "    VTPIndexHeader 1, VTPIndexData, VTPStart",
                        "    VTPIndexData    label   word",
                        "    VTPIndexEntry Cellv_400_128, VTPStart, datamark_v0, datamark_v1",
                        ";-----------------------------", "TextureStart    label   word"})
    l.push_back(s);
  // The list header carries the texture count; for two textures it reads "VTPTextureListHeader 2,
  // TextureIndexStart, TextureDataStart, TextureDataEnd".
  const std::size_t t = textures.size();
  l.push_back("    VTPTextureListHeader " + std::to_string(t) + ", TextureIndexStart, TextureDataStart, TextureDataEnd");
  l.push_back("TextureIndexStart   label   word");
  // Entry k spans texturemark_(k-1) to texturemark_k, so t = 2 gives the pairs 0..1 and 1..2,
  // matching the marks written after each name below.
  for (std::size_t k = 1; k <= t; ++k)
    l.push_back("    VTPTextureListEntry TextureDataStart, texturemark_" + std::to_string(k - 1) + ", texturemark_" +
                std::to_string(k));
  l.push_back("TextureDataStart    label   word");
  l.push_back("    texturemark_0   label   word");
  for (std::size_t k = 1; k <= t; ++k) {
    l.push_back("        VTPTextureName \"" + textures[k - 1].first + "\"");
    // An empty type line is skipped, which is how the Combat Flight Simulator 2 expectations leave
    // out VTPTextureType.
    if (!textures[k - 1].second.empty()) l.push_back(textures[k - 1].second);
    l.push_back("    texturemark_" + std::to_string(k) + "   label   word");
  }
  // The closing labels follow the last texturemark, which ends the last list entry.
  for (const char* s : {"TextureDataEnd  label   word", "; ------------------------------", "VTPEnd      label   word"})
    l.push_back(s);
  return l;
}

// Fixture shared by most tests: it resets the project and calibration, targets Sim_Target 0,
// points both BGL names into Out/, and installs the compiler replacement whose runs
// test::Standin_Runs reports.
class VtpPolys : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    test::Set_Test_Calibration();
    // Sim_Target 0 is the default here; the Combat Flight Simulator 2 cases set 1 and the "fs2002"
    // cases keep 0.
    St.Sim_Target = 0;
    // Writing a placeholder file gives the Out folder something in it; the two BGL names below
    // point into that folder.
    app_.Write("Out/.keep", "");
    St.Bgl_Name = app_.File("Out/Lake.bgl");
    St.Bgl_Name_Excl = app_.File("Out/Lake_Excl.bgl");
    test::Install_Standin(app_);
  }

  // A VTP polygon object: kind 2 VTP1, 1 VTP2.
  static T_Obj_Attr Attr(int16_t kind, int16_t layer = 0, const std::string& text = "") {
    // Lwm_Vtp2 picks the writer: 2 feeds Vtp1_Polys_Generate, 1 feeds Vtp2_Polys_Generate, and 0
    // is an LWM polygon that neither writer draws.
    T_Obj_Attr a = New_Object_Attr();
    a.Lwm_Vtp2 = kind;
    a.Layer_Vtp2 = layer;
    a.Text = text;
    return a;
  }
  // Land_Class_Opt 0 selects a land class, and the texture name written is its number, so class
  // 135 becomes "135" with type line "0, 0, 0, 0".
  static T_Obj_Attr Land_Class(int16_t kind, int16_t land_class, int16_t layer = 0, const std::string& text = "") {
    T_Obj_Attr a = Attr(kind, layer, text);
    a.Land_Class_Opt = 0;
    a.Land_Class = land_class;
    return a;
  }
  // Land_Class_Opt 1 selects the six texture file slots; only the base name of each path reaches
  // the source, with type line "0, 0, 0, 4".
  static T_Obj_Attr Files(int16_t kind, std::array<std::string, 6> textures) {
    T_Obj_Attr a = Attr(kind);
    a.Land_Class_Opt = 1;
    a.Textures = std::move(textures);
    return a;
  }

  // The source with its date and time replaced by "DATE".
  std::string Source(const std::string& name) {
    // The source is read from App_Path, the application's folder, not from the Out folder that
    // holds the BGL files.
    std::string text = test::Read_File(App_Path(name));
    std::size_t at = text.find("Generated on ");
    // "Generated on " is 13 characters long, so the 19 characters after it are replaced; a source
    // without that phrase is returned unchanged.
    if (at != std::string::npos) text.replace(at + 13, 19, "DATE");
    return text;
  }
  bool Exists(const std::string& path) { return fs::exists(path); }
  // Returns the quoted names of the VTPTextureName lines in file order, so one name holding
  // several files joined by ';' stays one entry.
  std::vector<std::string> Texture_Names(const std::string& name) {
    std::vector<std::string> names;
    std::string text = Source(name);
    const std::string key = "        VTPTextureName \"";
    // Each search resumes one character past the previous match, so every line is found once.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      std::size_t b = at + key.size();
      // The name runs up to the next double quote after the opening one.
      names.push_back(text.substr(b, text.find('"', b) - b));
    }
    return names;
  }

  // app_ is the temporary application folder, ui_ scripts message box answers and keeps each shown
  // box, and port_ records the step titles and log lines.
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  // scope_ is declared after port_, so port_ already exists when the scope is built and outlives
  // it when the fixture is destroyed.
  Gen_Port_Scope scope_{port_};
};

// A square of LOD13 cell (1, 1) and a custom LOD area in cell (3, 2): two data areas of
// one LOD8 cell, textures in the order of first use, the object text in Windows-1252.
TEST_F(VtpPolys, Vtp1SourceOfAPolygonAndACustomArea) {
  // Land class 135 on layer 7, with text whose É must be written as the single Windows-1252 byte
  // 0xC9.
  T_Obj_Attr a = Land_Class(2, 135, 7, "Étang");
  // Flip 1 makes v count from the bottom: a point at cell position 51 gets v = 255 - 51 = 204, as
  // in the first point line below.
  a.Flip_Vtp1_Texture = 1;
  test::Add_Object({{120, 120}, {180, 120}, {180, 180}, {120, 180}}, a);
  // Key {400, 128, 3, 2} puts the custom area in LOD13 cell (3, 2) of the same LOD8 cell, so both
  // areas share one index entry.
  T_Lod_Area& area = St.Lod_Areas[Lod_Area_Add()];
  area.Key = {400, 128, 3, 2};
  area.Custom = 1;
  area.Land_Class_Opt = 1;
  area.Textures[0] = "/données/été/a.bmp";
  area.Layer = 2;
  area.Texte = "Zone";
  // The square 120..180 lies in LOD13 cell (1, 1), whose 100 pixels map to 0..255: 20 pixels in
  // gives 20 x 2.55 = 51 and 80 gives 204.
  Vtp1_Polys_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  const std::string title = ";  Vexmoria Polys VTP1 : Generated on ";
  // The custom area fills its whole cell (0..255) and takes texture id 1, since a.bmp is first
  // used after class 135.
  std::string expected = Crlf(One_Cell_Source(title,
                                              {"        VTPDataArea 1, 0, 1, 1",
                                               "        VTPLayer 7, 0",
                                               "        VTPNumTexturesInLayer 1, 0",
                                               "           VTPTextureId  0, 0 ",
                                               "            VTPPolyCount 1, 0",
                                               ";",
                                               ";\xC9tang",
                                               ";",
                                               "             VTPPolyMethod1 4, 0, 1",
                                               "               VTPPointXYUV 51, 51, 51, 204",
                                               "               VTPPointXYUV 204, 51, 204, 204",
                                               "               VTPPointXYUV 204, 204, 204, 51",
                                               "               VTPPointXYUV 51, 204, 51, 51",
                                               "        VTPDataArea 1, 0, 3, 2",
                                               "        VTPLayer 2, 0",
                                               "        VTPNumTexturesInLayer 1, 0",
                                               "           VTPTextureId  1, 0 ",
                                               "            VTPPolyCount 1, 0",
                                               ";",
                                               ";Zone",
                                               ";",
                                               "             VTPPolyMethod1 4, 0, 1",
                                               "               VTPPointXYUV 0, 0, 0, 255",
                                               "               VTPPointXYUV 255, 0, 255, 255",
                                               "               VTPPointXYUV 255, 255, 255, 0",
                                               "               VTPPointXYUV 0, 255, 0, 0"},
                                              {{"135", "        VTPTextureType 0, 0, 0, 0"},
                                               {"a.bmp", "        VTPTextureType 0, 0, 0, 4"}}));
  EXPECT_EQ(Source("Vexmoria$_VTP1.ASM"), expected);
  // One compile of the VTP1 source, into a file written beside Out/Lake_7.bgl; the VTP2 writer
  // uses the suffix _5.
  EXPECT_EQ(test::Standin_Runs(app_),
            (std::vector<std::vector<std::string>>{{App_Path("Vexmoria$_VTP1.ASM"), test::Written_Beside(app_.File("Out/Lake_7.bgl"))}}));
  // The preparation shows its own steps between the writer's two.
  ASSERT_GE(port_.steps.size(), 2u);
  // The first and last step titles are the writer's own, whatever the preparation shows in
  // between.
  EXPECT_EQ(port_.steps.front(), "Polygones VTP1 : BGLC.exe");
  EXPECT_EQ(port_.steps.back(), "Polygones VTP1 : BGLC.exe");
  ASSERT_GE(port_.log.size(), 2u);
  EXPECT_EQ(port_.log.front(), "name:" + app_.File("Out/Lake_7.bgl"));
  EXPECT_EQ(port_.log.back(), "name:" + app_.File("Out/Lake_7.bgl"));
  // After the writer returns, its per-cell polygon working set has been released.
  EXPECT_EQ(Gs.Cell_Poly_Count, 0);  // released
}

// Layers 7 and 9 of one LOD13 cell: one area with two layers in ascending order; the
// Combat Flight Simulator 2 list has no type lines.
TEST_F(VtpPolys, Vtp1TwoLayersOfOneCellForCombatFlightSimulator2) {
  // Sim_Target 1 is the Combat Flight Simulator 2 target, whose texture list has no type lines.
  St.Sim_Target = 1;
  T_Obj_Attr upper = Land_Class(2, 12, 9, "upper");
  T_Obj_Attr lower = Land_Class(2, 12, 7, "lower");
  // With flip 0, v equals the position: 160 - 100 = 60 pixels gives 153 for both y and v.
  upper.Flip_Vtp1_Texture = lower.Flip_Vtp1_Texture = 0;
  test::Add_Object({{110, 110}, {150, 110}, {150, 150}, {110, 150}}, upper);
  test::Add_Object({{160, 160}, {185, 160}, {185, 185}, {160, 185}}, lower);
  Vtp1_Polys_Generate();
  std::string text = Source("Vexmoria$_VTP1.ASM");
  // Layer 7 comes before layer 9 even though the layer 9 object was added first; 185 gives 85 x
  // 2.55 = 216.75, written as 217.
  std::string lines = Crlf({"        VTPDataArea 2, 0, 1, 1", "        VTPLayer 7, 0", "        VTPNumTexturesInLayer 1, 0",
                            "           VTPTextureId  0, 0 ", "            VTPPolyCount 1, 0", ";", ";lower", ";",
                            "             VTPPolyMethod1 4, 0, 1", "               VTPPointXYUV 153, 153, 153, 153",
                            "               VTPPointXYUV 217, 153, 217, 153", "               VTPPointXYUV 217, 217, 217, 217",
                            "               VTPPointXYUV 153, 217, 153, 217", "        VTPLayer 9, 0"});
  EXPECT_NE(text.find(lines), std::string::npos) << text;
  // Both objects use class 12, so the list holds one name, followed directly by its closing mark.
  EXPECT_NE(text.find(Crlf({"        VTPTextureName \"12\"", "    texturemark_1   label   word"})), std::string::npos);
  // No type line appears anywhere in a Combat Flight Simulator 2 source.
  EXPECT_EQ(text.find("VTPTextureType"), std::string::npos);
}

// Cell_Points holding only pt.
void One_Cell_Point(const T_Cell_Point& pt) {
  // Cell_Points is indexed from 1, so the single point goes at index 1.
  Gs.Cell_Points.Redim(1);
  Gs.Cell_Points.Put(1, pt);
}

// One case of Vtp1_Uv_Cell: a cell position, the flip flag and the expected u and v.
struct Uv_Cell_Case {
  int16_t cell_x, cell_y, flip;
  int16_t u, v;
};

class Vtp1UvCell : public ::testing::TestWithParam<Uv_Cell_Case> {};

// Only the polygon's flip flag and the point's cell position are set; Vtp1_Uv_Cell reads them
// through index 1 of both arrays.
TEST_P(Vtp1UvCell, FromThePositionInTheCell) {
  const Uv_Cell_Case& c = GetParam();
  T_Obj_Attr a;
  a.Flip_Vtp1_Texture = c.flip;
  Gs.Cell_Polys.Redim(1);
  T_Cell_Poly poly;
  poly.Attr = std::make_shared<const T_Obj_Attr>(a);
  Gs.Cell_Polys.Put(1, poly);
  T_Cell_Point pt;
  pt.Cell_X = c.cell_x;
  pt.Cell_Y = c.cell_y;
  One_Cell_Point(pt);
  // Starting at -1 makes a u or v that the call left unwritten fail the check.
  int16_t u = -1, v = -1;
  Vtp1_Uv_Cell(1, 1, u, v);
  EXPECT_EQ(u, c.u);
  EXPECT_EQ(v, c.v);
}

// u = x and v = y with flip 0, v = 255 - y with flip 1 (200 gives 55), and results are held to
// 0..255: -3 gives 0, 300 gives 255, and flipped 255 - 300 gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, Vtp1UvCell,
                         ::testing::Values(Uv_Cell_Case{255, 0, 0, 255, 0}, Uv_Cell_Case{255, 0, 1, 255, 255},
                                           Uv_Cell_Case{10, 200, 1, 10, 55}, Uv_Cell_Case{-3, 300, 0, 0, 255},
                                           Uv_Cell_Case{-3, 300, 1, 0, 0}));

// One case of Vtp1_Uv_Image: the placed image's rectangle, a map point and the expected u and v.
struct Uv_Image_Case {
  const char* name;
  double x1, y1, x2, y2;  // the image's rectangle
  double x, y;            // the point
  int16_t u, v;
};

class Vtp1UvImage : public ::testing::TestWithParam<Uv_Image_Case> {};

TEST_P(Vtp1UvImage, InsideThePlacedImage) {
  const Uv_Image_Case& c = GetParam();
  // This suite has no fixture, so it resets the project itself before adding its image.
  test::Reset_Project();
  T_Placed_Image& im = St.Images[Image_Add()];
  im.In_Use = 1;
  im.X1 = c.x1, im.Y1 = c.y1, im.X2 = c.x2, im.Y2 = c.y2;
  T_Cell_Point pt;
  pt.X = c.x;
  pt.Y = c.y;
  One_Cell_Point(pt);
  int16_t u = -1, v = -1;
  // u = (x - x1) x 256 / width, v = 255 - (y - y1) x 256 / height, rounded and held to 0..255; at
  // the bottom right u = 256 gives 255 and v = -1 gives 0.
  Vtp1_Uv_Image(1, 1, u, v);
  EXPECT_EQ(u, c.u);
  EXPECT_EQ(v, c.v);
}

// Out of range is held: x 50 gives a negative u, so 0; y 900 gives 255 - 896, so 0. A zero width
// or height gives 0 for both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vtp1UvImage,
    ::testing::Values(Uv_Image_Case{"top_left", 100, 200, 300, 400, 100, 200, 0, 255},
                      Uv_Image_Case{"bottom_right", 100, 200, 300, 400, 300, 400, 255, 0},
                      // 0.5 x 256 / 200 = 0.64 -> 1; 25 x 256 / 200 = 32
                      Uv_Image_Case{"inside", 100, 200, 300, 400, 100.5, 225, 1, 223},
                      // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4.
                      Uv_Image_Case{"halves_to_even", 0, 0, 256, 256, 2.5, 3.5, 2, 251},
                      Uv_Image_Case{"outside_limited", 100, 200, 300, 400, 50, 900, 0, 0},
                      Uv_Image_Case{"no_width", 100, 200, 100, 400, 100, 300, 0, 0},
                      Uv_Image_Case{"no_height", 100, 200, 300, 200, 150, 200, 0, 0}),
    [](const ::testing::TestParamInfo<Uv_Image_Case>& info) { return std::string(info.param.name); });

// A polygon linked to an image; its texture names and what a missing image does.
struct Linked_Case {
  const char* name;
  int16_t sim_target;
  bool image_in_use;
  // An empty list means the test expects the run to stop with the "anormal Ptr Ima" box instead of
  // a source.
  std::vector<std::string> names;  // empty: stopped with "anormal Ptr Ima"
};

// Uses the VtpPolys fixture, so each case starts from the same reset project and output names.
class Vtp1Linked : public VtpPolys, public ::testing::WithParamInterface<Linked_Case> {};

TEST_P(Vtp1Linked, TakesTheTexturesOfItsImage) {
  const Linked_Case& c = GetParam();
  St.Sim_Target = c.sim_target;
  T_Placed_Image& im = St.Images[Image_Add()];
  im.In_Use = c.image_in_use ? 1 : 0;
  im.Texture_File = "/tex/a.bmp";
  // The image's texture fills the first name; here the empty first season slot repeats a.bmp and
  // b.bmp follows, giving "a.bmp;a.bmp;b.bmp" for the FS2002 target.
  im.Season_Textures = {"", "/tex/b.bmp", "", "", ""};
  im.X1 = 100, im.Y1 = 100, im.X2 = 200, im.Y2 = 200;
  T_Obj_Attr a = Attr(2);
  a.Vtp1_Spec_Nor = 0;
  a.Linked_Image = im.Image_Id;
  test::Add_Object({{110, 110}, {190, 110}, {190, 190}, {110, 190}}, a);
  // The OK answer is scripted only for the case that must show a box.
  if (c.names.empty()) ui_.Answer(IDOK);
  Vtp1_Polys_Generate();
  // An image that is not in use stops the writer before any source is written or any compile runs.
  if (c.names.empty()) {
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].Prompt, "anormal Ptr Ima");
    EXPECT_EQ(ui_.boxes[0].Flags, MB_OK);
    EXPECT_FALSE(Exists(App_Path("Vexmoria$_VTP1.ASM")));
    EXPECT_FALSE(Exists(app_.File("bglc.exe.log")));
    return;
  }
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP1.ASM"), c.names);
  // 10 x 256 / 100 = 25.6 -> 26; v from the bottom.
  EXPECT_NE(Source("Vexmoria$_VTP1.ASM").find("               VTPPointXYUV 26, 26, 26, 229\r\n"), std::string::npos)
      << Source("Vexmoria$_VTP1.ASM");
}

// The Combat Flight Simulator 2 target keeps only the image's own texture, so its list is just
// "a.bmp".
INSTANTIATE_TEST_SUITE_P(Cases, Vtp1Linked,
                         ::testing::Values(Linked_Case{"fs2002_seasons", 0, true, {"a.bmp;a.bmp;b.bmp"}},
                                           Linked_Case{"cfs2_first_only", 1, true, {"a.bmp"}},
                                           Linked_Case{"deleted_image_not_used", 0, false, {}}),
                         [](const ::testing::TestParamInfo<Linked_Case>& info) { return std::string(info.param.name); });

// Two polygons share one image with no width; the message appears once for the run, not once per
// polygon.
TEST_F(VtpPolys, Vtp1ImageWithoutWidthGivesZeroCoordinatesWithOneMessage) {
  T_Placed_Image& im = St.Images[Image_Add()];
  im.In_Use = 1;
  im.Texture_File = "/tex/flat.bmp";
  im.X1 = 100, im.Y1 = 100, im.X2 = 100, im.Y2 = 300;
  T_Obj_Attr a = Attr(2);
  a.Vtp1_Spec_Nor = 0;
  a.Linked_Image = im.Image_Id;
  test::Add_Object({{110, 110}, {190, 110}, {190, 190}, {110, 190}}, a);
  // The second polygon is 300 pixels further east, in another cell, and links to the same image.
  test::Add_Object({{410, 110}, {490, 110}, {490, 190}, {410, 190}}, a);
  // The message box needs an answer, and after OK the writer still writes and compiles.
  ui_.Answer(IDOK);
  Vtp1_Polys_Generate();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt,
            "(181) Image placée sans largeur ou sans hauteur : ses coordonnées de texture valent 0.\r\n/tex/flat.bmp");
  std::string text = Source("Vexmoria$_VTP1.ASM");
  // Positions are kept (110 gives 25.5, written as 26), while u and v both become 0 for the flat
  // image.
  EXPECT_NE(text.find("               VTPPointXYUV 26, 26, 0, 0\r\n"), std::string::npos);
  // One compile happens despite the message.
  EXPECT_EQ(test::Standin_Runs(app_).size(), 1u);
}

// One case of a polygon with its own texture files: the six slots, the expected name list, and
// whether a slot is refused with a "(180) " box.
struct Own_Case {
  const char* name;
  int16_t sim_target;
  std::array<std::string, 6> textures;
  std::vector<std::string> names;
  bool refused;  // a path without a valid file name
};

class Vtp1OwnTextures : public VtpPolys, public ::testing::WithParamInterface<Own_Case> {};

TEST_P(Vtp1OwnTextures, FileNamesOfTheSlots) {
  const Own_Case& c = GetParam();
  St.Sim_Target = c.sim_target;
  // A first polygon textured b.bmp: a refused slot must not take its name.
  test::Add_Object({{110, 110}, {190, 110}, {190, 190}, {110, 190}}, Files(2, {"/t/b.bmp", "", "", "", "", ""}));
  // The second polygon, in a cell well to the east, holds the slots under test.
  test::Add_Object({{1010, 110}, {1090, 110}, {1090, 190}, {1010, 190}}, Files(2, c.textures));
  // Only a refused slot shows a box, so OK is scripted only then.
  if (c.refused) ui_.Answer(IDOK);
  Vtp1_Polys_Generate();
  // Names are listed in first use order, so the first polygon's b.bmp is always first.
  std::vector<std::string> expected{"b.bmp"};
  expected.insert(expected.end(), c.names.begin(), c.names.end());
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP1.ASM"), expected);
  // At most one box, even when several polygons or slots are involved.
  ASSERT_EQ(ui_.boxes.size(), c.refused ? 1u : 0u);
  if (c.refused) {
    EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(180) ");
  }
}

// An empty first slot or a refused one gives the name 004b2su1.bmp; empty middle slots repeat the
// previous name (3.bmp three times), and a refused middle slot repeats c.bmp.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vtp1OwnTextures,
    ::testing::Values(Own_Case{"slot2_only_default", 0, {"", "", "/t/x.bmp", "", "", ""}, {"004b2su1.bmp"}, false},
                      Own_Case{"slot2_only_cfs2", 1, {"", "", "/t/x.bmp", "", "", ""}, {"004b2su1.bmp"}, false},
                      Own_Case{"six_fs2002", 0, {"/a/1.bmp", "2.bmp", "/c/3.bmp", "", "", "/f/6.bmp"},
                               {"1.bmp;2.bmp;3.bmp;3.bmp;3.bmp;6.bmp"}, false},
                      Own_Case{"six_cfs2_first_only", 1, {"/a/1.bmp", "2.bmp", "", "", "", ""}, {"1.bmp"}, false},
                      Own_Case{"refused_first_slot", 0, {"/t/bad/", "", "", "", "", ""}, {"004b2su1.bmp"}, true},
                      Own_Case{"refused_middle_slot", 0, {"/t/c.bmp", "/t/bad/", "/t/d.bmp", "", "", ""},
                               {"c.bmp;c.bmp;d.bmp"}, true}),
    [](const ::testing::TestParamInfo<Own_Case>& info) { return std::string(info.param.name); });

// Two custom areas with class 20 share one texture; the area left non-custom writes no data area
// at column 8.
TEST_F(VtpPolys, Vtp1CustomAreasOnlyShareALandClass) {
  for (int16_t col13 : {4, 6}) {
    T_Lod_Area& area = St.Lod_Areas[Lod_Area_Add()];
    area.Key = {401, 129, col13, 0};
    area.Custom = 1;
    area.Land_Class_Opt = 0;
    area.Land_Class = 20;
  }
  // Lod_Area_Add returns the index of the new area, used here only to set its key.
  St.Lod_Areas[Lod_Area_Add()].Key = {401, 129, 8, 0};  // not custom
  Vtp1_Polys_Generate();
  std::string text = Source("Vexmoria$_VTP1.ASM");
  // Custom areas alone are enough for a source, and its one texture is the shared class 20.
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP1.ASM"), std::vector<std::string>{"20"});
  EXPECT_NE(text.find("        VTPDataArea 1, 0, 4, 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("        VTPDataArea 1, 0, 6, 0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("        VTPDataArea 1, 0, 8, 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("Cellv_401_129    EQU  VTPCellID 0, 401, 129"), std::string::npos);
}

// Neither object is something either writer draws, so no source and no compile log appear, yet
// each writer still reports its step once.
TEST_F(VtpPolys, NothingToDrawWritesNothing) {
  test::Add_Object({{110, 110}, {190, 110}, {190, 190}, {110, 190}}, Attr(0));  // an LWM polygon
  test::Add_Object({{110, 310}, {190, 310}, {190, 390}}, Attr(2));              // a VTP1 line
  // Surf_Shore 2 on this object, together with its three open points, is what makes it the VTP1
  // line named beside it.
  St.Objects[3].Attr.Surf_Shore = 2;
  Vtp1_Polys_Generate();
  Vtp2_Polys_Generate();
  EXPECT_FALSE(Exists(App_Path("Vexmoria$_VTP1.ASM")));
  EXPECT_FALSE(Exists(App_Path("Vexmoria$_VTP2.ASM")));
  EXPECT_FALSE(Exists(app_.File("bglc.exe.log")));
  EXPECT_EQ(port_.steps, (std::vector<std::string>{"Polygones VTP1 : BGLC.exe", "Polygones VTP2 : BGLC.exe"}));
  EXPECT_TRUE(ui_.boxes.empty());
}

// LOD8 positions are 4080 plus 2.55 per pixel: 1000 gives 2550 + 4080 = 6630 and 2000 gives 9180.
TEST_F(VtpPolys, Vtp2SourceOfALandClassPolygon) {
  test::Add_Object({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}, Land_Class(1, 135, 3, "Lac"));
  Vtp2_Polys_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  // VTP2 areas start "1, 1, 0, 0" with no LOD13 cell, and their points carry no texture
  // coordinates.
  std::string expected = Crlf(One_Cell_Source(";  Vexmoria Polys VTP2 : Generated on ",
                                              {"        VTPDataArea 1, 1, 0, 0", "        VTPLayer 3, 0",
                                               "        VTPNumTexturesInLayer 1, 0", "           VTPTextureId  0, 0 ",
                                               "            VTPPolyCount 1, 0", ";", ";Lac", ";",
                                               "             VTPPolyMethod2 4, 0, 0",
                                               "               VTPPointXY2 6630, 6630", "               VTPPointXY2 9180, 6630",
                                               "               VTPPointXY2 9180, 9180", "               VTPPointXY2 6630, 9180"},
                                              {{"135", "        VTPTextureType 0, 0, 0, 0"}}));
  EXPECT_EQ(Source("Vexmoria$_VTP2.ASM"), expected);
  // The VTP2 source compiles into a file written beside Out/Lake_5.bgl.
  EXPECT_EQ(test::Standin_Runs(app_),
            (std::vector<std::vector<std::string>>{{App_Path("Vexmoria$_VTP2.ASM"), test::Written_Beside(app_.File("Out/Lake_5.bgl"))}}));
  ASSERT_GE(port_.steps.size(), 2u);
  EXPECT_EQ(port_.steps.front(), "Polygones VTP2 : BGLC.exe");
  EXPECT_EQ(port_.steps.back(), "Polygones VTP2 : BGLC.exe");
}

// A regular polygon of n vertices around (cx, cy), clockwise on the map.
test::Ring Regular(int n, double cx, double cy, double r) {
  // Vertices come out unrounded, so the writer does its own rounding to positions.
  test::Ring ring;
  for (int k = 0; k < n; ++k) {
    // The angle grows with k, so consecutive vertices walk once around the centre.
    double t = 2 * 3.14159265358979 * k / n;
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return ring;
}

// One case of the VTP2 method lines: a vertex count and the lines expected after the object text.
struct Method_Case {
  int32_t n;
  std::vector<std::string> lines;
};

class Vtp2Method : public VtpPolys, public ::testing::WithParamInterface<Method_Case> {};

TEST_P(Vtp2Method, MethodLinesByVertexCount) {
  const Method_Case& c = GetParam();
  // Files() sets no object text, so the text comment is a bare ";" and three ";" lines precede the
  // method line.
  test::Add_Object(Regular(c.n, 1600, 1600, 1000), Files(1, {"/t/e.bmp", "", "", "", "", ""}));
  Vtp2_Polys_Generate();
  std::string text = Source("Vexmoria$_VTP2.ASM");
  // The three bare comment lines mark where the method lines start.
  std::size_t at = text.find(";\r\n;\r\n;\r\n");
  ASSERT_NE(at, std::string::npos);
  // Skips the three ";\r\n" lines, 3 bytes each.
  at += 9;
  EXPECT_EQ(text.substr(at, Crlf(c.lines).size()), Crlf(c.lines));
  std::size_t points = 0;
  // Every vertex gets one point line, even when the count is split over an Ex line.
  for (std::size_t p = text.find("VTPPointXY2 "); p != std::string::npos; p = text.find("VTPPointXY2 ", p + 1)) ++points;
  EXPECT_EQ(points, static_cast<std::size_t>(c.n));
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP2.ASM"), std::vector<std::string>{"e.bmp"});
  // A texture file, unlike a land class, gets the type line ending in 4.
  EXPECT_NE(text.find("        VTPTextureType 0, 0, 0, 4\r\n"), std::string::npos);
}

// Up to 30 vertices fit on one line with last value 0; past that the line holds 31 with 1 and
// VTPPolyMethod2Ex holds the rest: 45 - 31 = 14, 31 - 31 = 0.
INSTANTIATE_TEST_SUITE_P(Counts, Vtp2Method,
                         ::testing::Values(Method_Case{30, {"             VTPPolyMethod2 30, 0, 0"}},
                                           Method_Case{31, {"             VTPPolyMethod2 31, 0, 1", "             VTPPolyMethod2Ex 0"}},
                                           Method_Case{45, {"             VTPPolyMethod2 31, 0, 1", "             VTPPolyMethod2Ex 14"}}));

// One case of the VTP1 method lines: a point count and the lines expected before the point lines.
struct Vtp1_Method_Case {
  int32_t n;
  std::vector<std::string> lines;
};

// No fixture: the cell arrays are filled directly and Vtp1_Poly_Lines is called alone.
class Vtp1Method : public ::testing::TestWithParam<Vtp1_Method_Case> {};

TEST_P(Vtp1Method, MethodLinesByPointCount) {
  const Vtp1_Method_Case& c = GetParam();
  // The polygon spans points 1..n of Cell_Points through First_Point and Last_Point.
  Gs.Cell_Polys.Redim(1);
  Gs.Cell_Points.Redim(c.n);
  T_Cell_Poly poly;
  poly.First_Point = 1;
  poly.Last_Point = c.n;
  Gs.Cell_Polys.Put(1, poly);
  std::vector<std::string> expected = c.lines;
  // Each point gets distinct values so any reordering or mixing of x, y, u and v shows in the
  // expected lines.
  for (int32_t q = 1; q <= c.n; ++q) {
    T_Cell_Point pt;
    pt.Cell_X = static_cast<int16_t>(q);
    pt.Cell_Y = static_cast<int16_t>(2 * q);
    pt.U = static_cast<int16_t>(3 * q);
    pt.V = static_cast<int16_t>(255 - q);
    Gs.Cell_Points.Put(q, pt);
    expected.push_back("               VTPPointXYUV " + std::to_string(q) + ", " + std::to_string(2 * q) + ", " +
                       std::to_string(3 * q) + ", " + std::to_string(255 - q));
  }
  std::string out;
  // The lines are appended to out in CRLF form, method lines first, then one VTPPointXYUV line per
  // point as stored.
  Vtp1_Poly_Lines(1, out);
  EXPECT_EQ(out, Crlf(expected));
}

// VTP1 fits 62 points on one line; from 63 on the line holds 63 with 1 and VTPPolyMethod1Ex the
// rest: 70 - 63 = 7.
INSTANTIATE_TEST_SUITE_P(Counts, Vtp1Method,
                         ::testing::Values(Vtp1_Method_Case{3, {"             VTPPolyMethod1 3, 0, 1"}},
                                           Vtp1_Method_Case{62, {"             VTPPolyMethod1 62, 0, 1"}},
                                           Vtp1_Method_Case{63, {"             VTPPolyMethod1 63, 0, 1", "             VTPPolyMethod1Ex 0"}},
                                           Vtp1_Method_Case{70, {"             VTPPolyMethod1 63, 0, 1", "             VTPPolyMethod1Ex 7"}}));

// The 200 squares form a 20 x 10 grid of 20 pixel squares, all on class 40 and layer 0, in one
// LOD8 cell.
TEST_F(VtpPolys, Vtp2TwoHundredPolygonsOfOneTextureMakeTwoBlocks) {
  for (int k = 0; k < 200; ++k) {
    double x = 100 + 40.0 * (k % 20), y = 100 + 40.0 * (k / 20);
    test::Add_Object({{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}}, Land_Class(1, 40));
  }
  Vtp2_Polys_Generate();
  std::string text = Source("Vexmoria$_VTP2.ASM");
  // A block holds at most 127 polygons, so 200 splits into 127 and 73, and the layer counts two
  // texture blocks that share id 0.
  EXPECT_NE(text.find(Crlf({"        VTPDataArea 1, 1, 0, 0", "        VTPLayer 0, 0", "        VTPNumTexturesInLayer 2, 0",
                            "           VTPTextureId  0, 0 ", "            VTPPolyCount 127, 0"})),
            std::string::npos);
  EXPECT_NE(text.find(Crlf({"           VTPTextureId  0, 0 ", "            VTPPolyCount 73, 0"})), std::string::npos);
  // Both blocks name one texture only once.
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP2.ASM"), std::vector<std::string>{"40"});
}

// 4000 is past the LOD8 line at 3200, so the second square lies in cell 401.
TEST_F(VtpPolys, Vtp2PolygonsOfTwoCellsMakeTwoDataAreas) {
  test::Add_Object({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}, Land_Class(1, 135));
  test::Add_Object({{4000, 1000}, {5000, 1000}, {5000, 2000}, {4000, 2000}}, Land_Class(1, 135));
  Vtp2_Polys_Generate();
  std::string text = Source("Vexmoria$_VTP2.ASM");
  std::size_t areas = 0;
  for (std::size_t p = text.find("        VTPDataArea 1, 1, 0, 0\r\n"); p != std::string::npos;
       p = text.find("        VTPDataArea 1, 1, 0, 0\r\n", p + 1))
    ++areas;
  EXPECT_EQ(areas, 2u);
  // The cell labels are written in ascending x order.
  EXPECT_NE(text.find(Crlf({"Cellv_400_128    EQU  VTPCellID 0, 400, 128", "Cellv_401_128    EQU  VTPCellID 0, 401, 128"})),
            std::string::npos);
  // The second cell's entry spans its own data area, between datamark_v1 and datamark_v2.
  EXPECT_NE(text.find("    VTPIndexEntry Cellv_401_128, VTPStart, datamark_v1, datamark_v2\r\n"), std::string::npos);
}

// Too many textures: the writer's message, no source (an older one is kept), no compile.
struct Too_Many_Case {
  const char* name;
  int16_t kind;
  const char* source;
  const char* message;
};

// Uses the fixture so that each writer runs from a clean project.
class VtpTooMany : public VtpPolys, public ::testing::WithParamInterface<Too_Many_Case> {};

TEST_P(VtpTooMany, StopsBeforeWriting) {
  const Too_Many_Case& c = GetParam();
  // An older source with known contents shows whether the writer touched the file.
  app_.Write(c.source, "older");
  // 128 objects with classes 1..128 need 128 textures, one more than the limit of 127.
  for (int k = 0; k < 128; ++k) {
    double x = 100 + 40.0 * (k % 20), y = 100 + 40.0 * (k / 20);
    test::Add_Object({{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}}, Land_Class(c.kind, static_cast<int16_t>(k + 1)));
  }
  ui_.Answer(IDOK);
  if (c.kind == 2)
    Vtp1_Polys_Generate();
  else
    Vtp2_Polys_Generate();
  // The one box is the writer's message; nothing else is shown.
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, c.message);
  // The older source is left as it was, so the check is made before anything is written.
  EXPECT_EQ(test::Read_File(App_Path(c.source)), "older");
  EXPECT_FALSE(Exists(app_.File("bglc.exe.log")));
}

// Each writer names itself in its own message.
INSTANTIATE_TEST_SUITE_P(
    Writers, VtpTooMany,
    ::testing::Values(Too_Many_Case{"vtp1", 2, "Vexmoria$_VTP1.ASM",
                                    "More than 127 generated textures in VTP1 polys, please create an other project"},
                      Too_Many_Case{"vtp2", 1, "Vexmoria$_VTP2.ASM",
                                    "More than 127 generated textures in VTP2 polys, please create an other project"}),
    [](const ::testing::TestParamInfo<Too_Many_Case>& info) { return std::string(info.param.name); });

// The demo project, in a folder with an accented name, with a VTP1 polygon on its image's
// texture, a VTP2 polygon and a custom LOD area added to what it holds.
TEST_F(VtpPolys, TheDemoProjectWritesAndCompilesBothSources) {
  // The accented folder name checks that paths with non-ASCII characters are written, read and
  // compiled correctly.
  const std::string dir = app_.File("démo");
  fs::create_directories(dir);
  // The demo project is copied so the run writes into the temporary folder, not into VX_DEMO_DIR.
  fs::copy_file(std::string(VX_DEMO_DIR) + "/Demo.LWM", dir + "/Demo.LWM");
  Project_Read(dir + "/Demo.LWM");
  ASSERT_EQ(St.Project_Read_Failed, 0);
  St.Bgl_Name = dir + "/Demo.bgl";
  St.Bgl_Name_Excl = dir + "/Demo_Excl.bgl";
  // The demo's class cells go through the class tool chain into the project's folder.
  St.Class_Bgl_Dir = dir;
  // The class cell tools get the same compiler replacement, so the whole generation runs without
  // the real tools.
  for (const char* tool : {"ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) test::Install_Standin(app_, tool);
  // The linked polygon below needs the demo's first image.
  ASSERT_GE(St.Image_Count, 1);
  T_Obj_Attr linked = Attr(2, 3, "Parc");
  linked.Vtp1_Spec_Nor = 0;
  linked.Linked_Image = St.Images[1].Image_Id;
  // This VTP1 square sits on the demo image and takes that image's texture.
  test::Add_Object({{700, 760}, {840, 760}, {840, 880}, {700, 880}}, linked);
  test::Add_Object({{1300, 900}, {1500, 900}, {1500, 1100}, {1300, 1100}}, Land_Class(1, 135, 0, "Prairie"));
  T_Lod_Area& area = St.Lod_Areas[Lod_Area_Add()];
  // A custom area with class 120 and no texture option set, added to the VTP1 output.
  area.Key = {397, 126, 20, 20};
  area.Custom = 1;
  area.Land_Class = 120;
  // Generation_Command runs the whole generation, both VTP writers included, through port_.
  Generation_Command(port_);
  EXPECT_TRUE(ui_.boxes.empty()) << (ui_.boxes.empty() ? "" : ui_.boxes[0].Prompt);
  auto runs = test::Standin_Runs(app_);
  std::vector<std::string> sources;
  for (const auto& r : runs) sources.push_back(r.at(0));
  EXPECT_NE(std::find(sources.begin(), sources.end(), App_Path("Vexmoria$_VTP1.ASM")), sources.end());
  EXPECT_NE(std::find(sources.begin(), sources.end(), App_Path("Vexmoria$_VTP2.ASM")), sources.end());
  EXPECT_TRUE(Exists(dir + "/Demo_7.bgl"));
  EXPECT_TRUE(Exists(dir + "/Demo_5.bgl"));
  // The image texture comes first and the custom area's class 120 second, in first use order.
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP1.ASM"), (std::vector<std::string>{"Demo_Texture.bmp", "120"}));
  EXPECT_EQ(Texture_Names("Vexmoria$_VTP2.ASM"), std::vector<std::string>{"135"});
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Random star-shaped rings, one per slot of 800 pixels (some across the LOD8 line at 3200),
// through a whole writer: every object's text is in the source, the pieces' areas add up
// to the rings' areas, every position and texture coordinate is in range, and the block
// counts match the pieces written.
struct Area_Case {
  const char* name;
  // The two position ranges differ, but both are 2.55 units per map pixel.
  int16_t kind;  // 2 VTP1 (LOD13 positions 0..255), 1 VTP2 (LOD8 positions 4080..12240)
  const char* source;
  const char* method;
  const char* point;
  int32_t lo, hi;
};

// Uses the fixture for its output names and compiler, while each round resets the project itself.
class VtpAreaKept : public VtpPolys, public ::testing::WithParamInterface<Area_Case> {};

// What Parse keeps of a written source.
struct Parsed_Source {
  // One entry per method line, each holding the number lists of the point lines that follow it.
  std::vector<std::vector<std::vector<int32_t>>> pieces;  // the numbers of each point line
  std::vector<std::string> texts;
  int32_t counted = 0;  // sum of the VTPPolyCount lines
};

// Walks the source line by line, splitting on CRLF, and gathers counts, object texts and point
// numbers.
Parsed_Source Parse(const std::string& text, const std::string& method, const std::string& point) {
  Parsed_Source s;
  std::size_t at = 0;
  std::string prev;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    at = end + 2;
    // The prefix is 25 characters long, and stoi stops at the comma, so "127, 0" adds 127.
    if (line.rfind("            VTPPolyCount ", 0) == 0) s.counted += std::stoi(line.substr(25));
    // Object text lines sit just after a bare ";" and are neither separators (";-") nor the title
    // (";  "), so only object texts are gathered.
    if (line.rfind(";", 0) == 0 && line.size() > 1 && line[1] != '-' && line[1] != ' ' && prev == ";") s.texts.push_back(line.substr(1));
    // The space after the method name leaves out the Ex lines, so a split polygon still counts as
    // one piece.
    if (line.rfind(method + " ", 0) == 0) s.pieces.emplace_back();
    if (line.rfind(point, 0) == 0) {
      std::vector<int32_t> nums;
      std::string rest = line.substr(point.size());
      // Numbers are split on ", ", and the last one runs to the end of the line.
      for (std::size_t p = 0; p < rest.size();) {
        std::size_t c = rest.find(", ", p);
        nums.push_back(std::stoi(rest.substr(p, c - p)));
        p = c == std::string::npos ? rest.size() : c + 2;
      }
      // Each point line goes into the latest piece, which the method line before it opened.
      s.pieces.back().push_back(nums);
    }
    prev = line;
  }
  return s;
}

TEST_P(VtpAreaKept, RandomRingsThroughTheWriter) {
  const Area_Case& c = GetParam();
  // A fixed seed per writer makes the rings the same on every run.
  std::mt19937 rng(4115u + static_cast<unsigned>(c.kind));
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // Three rounds, each with 16 fresh rings and a reset project.
  for (int round = 0; round < 3; ++round) {
    test::Reset_Project();
    double total = 0;
    std::vector<std::string> texts;
    for (int slot = 0; slot < 16; ++slot) {
      // Slots form a 4 x 4 grid 800 pixels apart; the last column is moved 2000 pixels further
      // east into the next LOD8 cell.
      double cx = 400 + 800.0 * (slot % 4) + (slot % 4 == 3 ? 2000 : 0) + real(-100, 100);
      double cy = 400 + 800.0 * (slot / 4) + real(-100, 100);
      // Column 2 is centred within 150 pixels of x 3200, so its rings cross the LOD8 line and are
      // split.
      if (slot % 4 == 2) cx = 3200 + real(-150, 150);  // across the LOD8 line
      int n = std::uniform_int_distribution<int>(3, 40)(rng);
      test::Ring ring;
      for (int k = 0; k < n; ++k) {
        // The jitter stays below one step, so angles keep increasing and each ring is star-shaped
        // around its centre.
        double t = 2 * 3.14159265358979 * (k + real(0, 0.8)) / n;
        double r = real(60, 290);
        // Vertices are rounded to hundredths of a pixel; radii 60..290 keep each ring within its
        // 800 pixel slot.
        ring.push_back({std::round((cx + r * std::cos(t)) * 100) / 100, std::round((cy + r * std::sin(t)) * 100) / 100});
      }
      // The expected total is the rings' area in square pixels.
      total += std::abs(test::Ring_Area(ring));
      texts.push_back("r" + std::to_string(round) + "s" + std::to_string(slot));
      // Each ring gets a unique text ("r0s5" and so on), a class of 0..2 and a layer of 0 or 1.
      test::Add_Object(ring, Land_Class(c.kind, static_cast<int16_t>(slot % 3), static_cast<int16_t>(slot % 2), texts.back()));
    }
    if (c.kind == 2)
      Vtp1_Polys_Generate();
    else
      Vtp2_Polys_Generate();
    // A box would mean the writer stopped; its prompt is printed to explain the failure.
    ASSERT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].Prompt;
    Parsed_Source s = Parse(Source(c.source), c.method, c.point);
    // Every piece written is counted once in the VTPPolyCount lines.
    EXPECT_EQ(s.counted, static_cast<int32_t>(s.pieces.size()));
    for (const std::string& t : texts) EXPECT_NE(std::find(s.texts.begin(), s.texts.end(), t), s.texts.end()) << t;
    double area = 0;
    // Splitting at cell lines must keep the area, so the pieces' areas are summed and compared
    // with the rings' area.
    for (const auto& piece : s.pieces) {
      ASSERT_GE(piece.size(), 3u);
      double a = 0;
      for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto& p = piece[i];
        const auto& q = piece[(i + 1) % piece.size()];
        // Every number on a point line, texture coordinates included for VTP1, must lie in the
        // writer's range.
        for (int32_t v : p) {
          EXPECT_GE(v, c.lo);
          EXPECT_LE(v, c.hi);
        }
        // Shoelace sum over the first two numbers, the positions, closing from the last point back
        // to the first.
        a += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
      }
      area += std::abs(a) / 2;
    }
    // Positions: 255 per 100 pixels (LOD13) or 8160 per 3200 (LOD8), both 2.55 per pixel.
    EXPECT_NEAR(area / (2.55 * 2.55), total, total * 0.02) << "round " << round;
  }
}

// Both writers run the same random rings; only the method and point line prefixes and the ranges
// differ.
INSTANTIATE_TEST_SUITE_P(Writers, VtpAreaKept,
                         ::testing::Values(Area_Case{"vtp1", 2, "Vexmoria$_VTP1.ASM", "             VTPPolyMethod1",
                                                     "               VTPPointXYUV ", 0, 255},
                                           Area_Case{"vtp2", 1, "Vexmoria$_VTP2.ASM", "             VTPPolyMethod2",
                                                     "               VTPPointXY2 ", 4080, 12240}),
                         [](const ::testing::TestParamInfo<Area_Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
