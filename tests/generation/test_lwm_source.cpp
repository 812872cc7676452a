// The LWM source: skeleton, line forms, the re-mesh and the LWM polygon plans.
#include <gtest/gtest.h>

#include "core/state.h"
#include "generation/coast.h"
#include "generation/gen_state.h"
#include "generation/generators.h"
#include "generation/lwm_polygons.h"
#include "generation/lwm_source.h"
#include "generation/remesh.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Crlf;

// Header returns the ten fixed opening lines every expected LWM text starts with. The title is
// followed by the text passed as Lwm_Asm_Text's last argument, which is "D" in every call here.
// The bounds go into the BGLHeader line and the header value into LWMFileHeader. The last line
// opens datamark_0, where the first cell's data begins.
std::vector<std::string> Header(const std::string& title, const std::string& bounds, const std::string& value) {
  return {";--------------------------------------------------",
          title + "D",
          ";--------------------------------------------------",
          "include TDFMacros.inc",
          "include TDFHeaders.inc",
          "BGLHeader " + bounds + ", LWMHeader , TerrainHeaderStart",
          "LWMHeader   label   word",
          "    LWMFileHeader " + value + ", LWMIndexStart, LWMStart, LWMEnd",
          "LWMStart    label   word",
          "    datamark_0  label   word"};
}

// Joins two line lists so a test can write header plus body as one expected list; a is taken by
// value, so the caller's list is left untouched.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One cell traced from its emitters to the full text. Lwm_Area_Fill with size 1 gives the 1x1
// macro. Height 12.5 becomes "12,64": the whole part, then the fraction in 128ths (0.5 × 128). A
// plain line with count 4 and attribute 1 becomes "LWMPoly2 4,0,1,-9999,0".
TEST(Lwm_Source, Worked_Example) {
  Lwm_Source_Plan plan;
  plan.Title = ";  Vexmoria : LWM Generated on ";
  Lwm_Cell_Out c;
  c.Col8 = 300;
  c.Row8 = 120;
  // The 1x1 fill line prints its arguments rearranged as "0,0,1,5,7", with a fixed 1 ahead of the
  // column and row.
  Lwm_Area_Fill(c.Lines, 1, 0, 5, 7);
  Lwm_Area_Height(c.Lines, 12.5);
  Lwm_Draw_Polygons(c.Lines, 1, 3, 5, 7);
  Lwm_Comment_Block(c.Lines, "Lake shore");
  Lwm_Poly_Line(c.Lines, 4, 1, -9999, false);
  // The four points are written in the order given, each as one LWMPoint line with its integer
  // x,y.
  for (auto [x, y] : {std::pair{10, 20}, {200, 20}, {200, 180}, {10, 180}}) Lwm_Point(c.Lines, x, y);
  plan.Cells.push_back(c);
  // Each expected edge is the input truncated toward zero and moved one degree outward: 47.8 gives
  // 48, 47.5 gives 46, -38.9 gives -37 and -39.3 gives -40.
  const Lwm_Bounds b = Lwm_Header_Bounds(47.8, 47.5, -38.9, -39.3);
  // The cell closes with datamark_1, so its index entry spans datamark_0 to datamark_1.
  // Cell_300_120's third LWMCellID number is the cell's Attrib, which is left unset here and
  // prints as 3. LWMIndexHeader counts one cell.
  EXPECT_EQ(Lwm_Asm_Text(plan, b, "D"),
            Crlf(Header(";  Vexmoria : LWM Generated on ", "48, 46, -37, -40", "513") +
                 std::vector<std::string>{"      LWMDataAreaFill1x1        0,0,1,5,7",
                                          "      LWMDataAreaHeight        12,64",
                                          "        LWMDataAreaDrawPolygons 1,3,1,5,7",
                                          "; ",
                                          "; Lake shore",
                                          "; ",
                                          "          LWMPoly2   4,0,1,-9999,0",
                                          "            LWMPoint 10,20",
                                          "            LWMPoint 200,20",
                                          "            LWMPoint 200,180",
                                          "            LWMPoint 10,180",
                                          "    datamark_1  label   word",
                                          ";-----------------------------------------",
                                          "    Cell_300_120    EQU    LWMCellID 0,0,3,300,120",
                                          "    LWMIndexStart       Label   Word",
                                          "         LWMIndexHeader 1,LWMIndexData",
                                          "    LWMIndexData       Label   Word",
                                          "        LWMIndexEntry   Cell_300_120,LWMStart,datamark_0,datamark_1",
                                          "LWMEnd          Label   Word"}));
}

// With no cells, no datamark after datamark_0 is written and the index header counts 0 entries.
TEST(Lwm_Source, Cells_Without_Data_And_Empty_List) {
  Lwm_Source_Plan plan;
  plan.Title = "T ";
  EXPECT_EQ(Lwm_Asm_Text(plan, {1, 2, 3, 4}, "D"),
            Crlf(Header("T ", "1, 2, 3, 4", "513") +
                 std::vector<std::string>{";-----------------------------------------",
                                          "    LWMIndexStart       Label   Word", "         LWMIndexHeader 0,LWMIndexData",
                                          "    LWMIndexData       Label   Word", "LWMEnd          Label   Word"}));
  // A cell marked without data still takes its own datamark (datamark_1 directly after datamark_0,
  // with nothing between them). Its index entry, however, points all three labels at LWMStart.
  Lwm_Cell_Out bare;
  bare.Col8 = 1;
  bare.Row8 = 2;
  bare.Has_Data = false;
  bare.Attrib = 1;
  Lwm_Cell_Out full;
  full.Col8 = 3;
  full.Row8 = 2;
  Lwm_Point(full.Lines, 1, 1);
  // Order matters: the full cell comes second, so its data lies between datamark_1 and datamark_2,
  // not datamark_0 and datamark_1.
  plan.Cells = {bare, full};
  const std::string text = Lwm_Asm_Text(plan, {1, 2, 3, 4}, "D");
  // Each fragment must appear somewhere in the text; substrings are used so the header need not be
  // repeated.
  for (const char* want : {"    datamark_0  label   word\r\n    datamark_1  label   word\r\n            LWMPoint 1,1\r\n"
                           "    datamark_2  label   word\r\n",
                           "    Cell_1_2    EQU    LWMCellID 0,0,1,1,2\r\n",
                           "        LWMIndexEntry   Cell_1_2,LWMStart,LWMStart,LWMStart\r\n",
                           "        LWMIndexEntry   Cell_3_2,LWMStart,datamark_1,datamark_2\r\n"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
}

// Each case runs one emitter alone and compares the exact text it appends.
TEST(Lwm_Source, Line_Forms) {
  struct Case {
    std::string got, want;
  };
  // Runs an emitter on a fresh string, so each case sees only the lines from that one call.
  auto line = [](auto f) {
    std::string s;
    f(s);
    return s;
  };
  // Thresholds shown here: a polygon group of up to 6 uses DrawPolygons, and 7 switches to
  // DrawPolygonsEx with a trailing extra. A line of up to 62 points uses LWMPoly2, and 63 or more
  // uses LWMPoly2Ex, capped at 63. For 100 points that gives 63 plus 37 in the last field. The
  // true flag gives LWMPoly1, which has the full count and no height. In a comment block, CR and
  // LF each become a space.
  const Case cases[] = {
      {line([](std::string& s) { Lwm_Area_Fill(s, 16, 1, 1, 0); }), "      LWMDataAreaFill16x16        0,1,0,1,1,0,0\r\n"},
      {line([](std::string& s) { Lwm_Area_Height(s, -3.25); }), "      LWMDataAreaHeight        -3,32\r\n"},
      // Between -1 and 0 the sign is lost, as the compiler's encoding has it.
      {line([](std::string& s) { Lwm_Area_Height(s, -0.5); }), "      LWMDataAreaHeight        0,64\r\n"},
      {line([](std::string& s) { Lwm_Draw_Polygons(s, 6, 3, 1, 2); }), "        LWMDataAreaDrawPolygons 6,3,1,1,2\r\n"},
      {line([](std::string& s) { Lwm_Draw_Polygons(s, 7, 5, 1, 2); }), "        LWMDataAreaDrawPolygonsEx 7,5,1,1,2,0\r\n"},
      {line([](std::string& s) { Lwm_Poly_Line(s, 62, 0, 1.0, false); }), "          LWMPoly2   62,0,0,1,0\r\n"},
      {line([](std::string& s) { Lwm_Poly_Line(s, 63, 0, 1.0, false); }), "          LWMPoly2Ex 63,0,0,1,0,0\r\n"},
      {line([](std::string& s) { Lwm_Poly_Line(s, 100, 1, 1.0, false); }), "          LWMPoly2Ex 63,0,1,1,0,37\r\n"},
      {line([](std::string& s) { Lwm_Poly_Line(s, 100, 1, 1.0, true); }), "          LWMPoly1 100,0,1\r\n"},
      {line([](std::string& s) { Lwm_Comment_Block(s, "a\r\nb"); }), "; \r\n; a  b\r\n; \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Results are clamped to ±90 latitude and ±180 longitude after widening. So 90.005 gives 90, and
// 180.01 would reach 181 but stays at 180. A south of -89.9 widens to -90.
TEST(Lwm_Source, Header_Bounds_Clamped) {
  struct Case {
    double n, s, e, w;
    Lwm_Bounds b;
  } cases[] = {{47.8, 47.5, -38.9, -39.3, {48, 46, -37, -40}},
               {90.005, 89.0, 180.01, 179.5, {90, 88, 180, 178}},
               {89.6, -89.9, -179.9, -179.99, {90, -90, -178, -180}}};
  for (const Case& c : cases) {
    Lwm_Bounds b = Lwm_Header_Bounds(c.n, c.s, c.e, c.w);
    EXPECT_EQ(std::vector<int32_t>({b.N, b.S, b.E, b.W}), std::vector<int32_t>({c.b.N, c.b.S, c.b.E, c.b.W}));
  }
}

// Each test starts from an empty project and generator state with the test calibration loaded.
// app_ and ui_ give every test a temporary application folder and scripted message boxes.
class Remesh : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    Gs = Gen_State{};
    test::Set_Test_Calibration();
  }
  // A point at the given position of LOD13 cell (c, r) of the test map's first LOD8 cell.
  void Add_Point(int c, int r, int u, int v, float alt) {
    // u and v run 0 to 255 across an LOD13 cell 100 map units wide, so u = 255 lands on the cell's
    // far edge. Index 1 of Alt_Point_Add is used by the other tests as the first point.
    int32_t i = Alt_Point_Add();
    St.Alt_Points[i] = {1, c * 100 + u * 100.0 / 255, r * 100 + v * 100.0 / 255, alt};
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

// The point at (10, 20) of LOD13 cell (5, 7) comes back as the same 10,20. It is written twice, as
// a two-point line with its height 12.5 shown as 12,64.
TEST_F(Remesh, One_Point) {
  Add_Point(5, 7, 10, 20, 12.5f);
  Lwm_Source_Plan plan = Remesh_Plan();
  ASSERT_EQ(plan.Cells.size(), 1u);
  EXPECT_EQ(plan.Cells[0].Col8, 400);
  EXPECT_EQ(plan.Cells[0].Row8, 128);
  EXPECT_EQ(plan.Cells[0].Lines, Crlf({"        LWMDataAreaDrawPolygons 1,3,1,5,7", "          LWMPoly2   2,0,1,12,64",
                                       "            LWMPoint 10,20", "            LWMPoint 10,20"}));
}

// Points are drawn out of order. The one with v = 10 comes first, then the v = 40 ones by u. The
// two equal (20, 40) points keep their drawing order, with height 2 before height 4.
TEST_F(Remesh, Order_Chunks_Units_And_Deleted_Points) {
  // Written north to south, then west to east, whatever the drawing order; equal points both.
  Add_Point(1, 1, 30, 40, 1);
  Add_Point(1, 1, 20, 40, 2);
  Add_Point(1, 1, 200, 10, 3);
  Add_Point(1, 1, 20, 40, 4);
  Lwm_Source_Plan plan = Remesh_Plan();
  ASSERT_EQ(plan.Cells.size(), 1u);
  EXPECT_EQ(plan.Cells[0].Lines,
            Crlf({"        LWMDataAreaDrawPolygons 4,3,1,1,1", "          LWMPoly2   2,0,1,3,0", "            LWMPoint 200,10",
                  "            LWMPoint 200,10", "          LWMPoly2   2,0,1,2,0", "            LWMPoint 20,40",
                  "            LWMPoint 20,40", "          LWMPoly2   2,0,1,4,0", "            LWMPoint 20,40",
                  "            LWMPoint 20,40", "          LWMPoly2   2,0,1,1,0", "            LWMPoint 30,40",
                  "            LWMPoint 30,40"}));

  // Unit 0 adds Delta_Alt in metres: 95.5 + 10 gives 105.5. Unit 1 adds the delta before
  // converting feet to metres: 295.2756 + 32.8084 = 328.084 ft, which is 100 m.
  struct Unit_Case {
    int16_t unit;
    float delta, alt;
    double metres;
  } units[] = {{0, 10, 95.5f, 105.5}, {0, 0, 12.5f, 12.5}, {1, 0, 328.084f, 100.0}, {1, 32.8084f, 295.2756f, 100.0}};
  for (const Unit_Case& u : units) {
    St.Alt_Unit = u.unit;
    St.Delta_Alt = u.delta;
    EXPECT_NEAR(Remesh_Height(u.alt), u.metres, 1e-4) << u.unit << " " << u.alt;
  }

  // Clearing In_Use on every point leaves nothing to write, so the plan has no cells at all, not
  // even an empty one.
  for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) St.Alt_Points[i].In_Use = 0;
  EXPECT_TRUE(Remesh_Plan().Cells.empty());
}

// 260 points in one LOD13 cell are split into groups of at most 253. The first group's header
// "7,…,246" is 7 plus 246, which is 253. The second group holds the remaining 7, with an extra of
// 0.
TEST_F(Remesh, Chunks_Of_253) {
  for (int i = 0; i < 260; ++i) Add_Point(2, 3, i % 250, i / 250, 1);
  const std::string text = Remesh_Plan().Cells.at(0).Lines;
  EXPECT_EQ(text.find("        LWMDataAreaDrawPolygonsEx 7,3,1,2,3,246\r\n"), 0u);
  const std::size_t second = text.find("        LWMDataAreaDrawPolygonsEx 7,3,1,2,3,0\r\n");
  ASSERT_NE(second, std::string::npos);
  // Counts every occurrence, including overlapping ones. The trailing space in "LWMPoly2 " keeps
  // LWMPoly2Ex lines out of the count.
  auto count = [](const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(text.substr(0, second), "LWMPoly2 "), 253u);
  EXPECT_EQ(count(text.substr(second), "LWMPoly2 "), 7u);
}

TEST_F(Remesh, Generate_Writes_And_Compiles) {
  test::Install_Standin(app_);
  St.Bgl_Name = app_.File("Scn/Lake.bgl");
  app_.Write("Scn/.keep", "");
  Add_Point(5, 7, 10, 20, 12.5f);
  Remesh_Generate();
  EXPECT_TRUE(File_Exists(app_.File("Vexmoria$_Remesh_LWM.asm")));
  auto runs = test::Standin_Runs(app_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].back(), test::Written_Beside(app_.File("Scn/Lake_2.bgl")));
  EXPECT_TRUE(File_Exists(app_.File("Scn/Lake_2.bgl")));
  EXPECT_TRUE(ui_.boxes.empty());
}

// With no compiler installed, two boxes appear and both are answered. The second one names the
// remeshing step that failed.
TEST_F(Remesh, Compiler_Missing) {
  St.Bgl_Name = app_.File("Lake.bgl");
  Add_Point(5, 7, 10, 20, 12.5f);
  ui_.Answer(1);
  ui_.Answer(1);
  Remesh_Generate();
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].Prompt, "pb Vexmor generation Re_meshLWM");
}

class Lwm_Plan_Test : public Remesh {
 protected:
  // Places an area at LOD13 (col13, row13) inside LOD8 cell (400, 128), the same cell the remesh
  // tests use, with the given fill, attribute and altitude.
  int32_t Add_Lod_Area(int16_t col13, int16_t row13, int16_t fill, uint8_t attrib, double alti) {
    int32_t i = Lod_Area_Add();
    St.Lod_Areas[i] = New_Lod_Area({400, 128, col13, row13});
    St.Lod_Areas[i].Fill_1x1 = fill;
    St.Lod_Areas[i].Attrib = attrib;
    St.Lod_Areas[i].Alti = alti;
    return i;
  }
  void Add_Lod8(int16_t col8, int16_t row8, uint8_t attrib) {
    int32_t i = Lod8_Cell_Add();
    St.Lod8_Cells[i] = New_Lod8_Cell(col8, row8);
    St.Lod8_Cells[i].Attrib = attrib;
  }
  // Splits CR LF text into lines and keeps only the fill macros. It relies on the text ending in
  // CR LF, as the emitters produce it.
  static std::vector<std::string> Fill_Lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < text.size();) {
      std::size_t e = text.find("\r\n", p);
      std::string l = text.substr(p, e - p);
      if (l.find("LWMDataAreaFill") != std::string::npos) out.push_back(l);
      p = e + 2;
    }
    return out;
  }
};

// With nothing to write, the flag is set to false and no cells are planned.
TEST_F(Lwm_Plan_Test, Empty_Project_Not_Compiled) {
  bool out = true;
  EXPECT_TRUE(Lwm_Plan(out).Cells.empty());
  EXPECT_FALSE(out);
}

// Cells come out with column 400 first even though it was added second. The area with fill 0 and
// no polygon leaves cell 400 without data, but the cell still gets a plan entry and its attribute.
TEST_F(Lwm_Plan_Test, Only_Lod8_Cells_Are_Compiled) {
  Add_Lod8(401, 129, 1);
  Add_Lod8(400, 128, 0);
  Add_Lod_Area(3, 3, 0, 0, 0);  // no fill, no polygon: marks nothing
  bool out = false;
  Lwm_Source_Plan plan = Lwm_Plan(out);
  EXPECT_TRUE(out);
  ASSERT_EQ(plan.Cells.size(), 2u);
  EXPECT_EQ(plan.Cells[0].Col8, 400);
  EXPECT_FALSE(plan.Cells[0].Has_Data);
  EXPECT_EQ(plan.Cells[0].Attrib, 0);
  EXPECT_EQ(plan.Cells[1].Attrib, 1);
}

// An area whose block lies outside its cell's 32 by 32 (a key no read file holds, as a
// calibration beyond the pole would give) is said with message 220 and left out; the
// others are written.
TEST_F(Lwm_Plan_Test, AnAreaKeyOutsideItsCellIsSaidNotIndexed) {
  Add_Lod8(400, 128, 1);
  Add_Lod_Area(3, 4, 1, 0, -9999);
  // Keys of -1 or 32 fall outside the 0 to 31 range of a 32 by 32 cell. Resetting Lod_Area_Count
  // to 1 keeps only the valid area at (3, 4) before each bad one is added.
  for (const std::pair<int16_t, int16_t>& key : {std::pair<int16_t, int16_t>{0, -1}, {-1, 0}, {32, 0}, {0, 32}}) {
    SCOPED_TRACE(std::to_string(key.first) + "," + std::to_string(key.second));
    St.Lod_Area_Count = 1;
    Add_Lod_Area(key.first, key.second, 1, 0, -9999);
    test::Scripted_Ui ui;
    // The box for message 220 must be answered; the local Scripted_Ui supplies IDOK for it.
    ui.Answer(IDOK);
    bool out = false;
    Lwm_Source_Plan plan = Lwm_Plan(out);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].Prompt.starts_with("(220) ")) << ui.boxes[0].Prompt;
    EXPECT_NE(ui.boxes[0].Prompt.find("400,128," + std::to_string(key.first) + "," + std::to_string(key.second)),
              std::string::npos);
    // The bad area is dropped, but the cell remains and the valid area's 1x1 fill is still
    // written.
    ASSERT_EQ(plan.Cells.size(), 1u);
    EXPECT_NE(plan.Cells[0].Lines.find("LWMDataAreaFill1x1"), std::string::npos);
  }
}

// One filled area sits in column 0 and the rest of the cell is filled with merged blocks. The
// counts add up to the whole cell: 64·1 + 16·4 + 8·16 + 4·64 + 2·256 = 1024 = 32 × 32. At row 31
// the same sizes appear in the reverse order.
TEST_F(Lwm_Plan_Test, Block_Merging) {
  Add_Lod8(400, 128, 1);
  struct Case {
    int16_t row13;
    std::vector<std::pair<int, int>> sizes;  // (block size, number of areas) in order
  } cases[] = {{0, {{1, 64}, {2, 16}, {4, 8}, {8, 4}, {16, 2}}}, {31, {{16, 2}, {8, 4}, {4, 8}, {2, 16}, {1, 64}}}};
  for (const Case& c : cases) {
    St.Lod_Area_Count = 0;
    Add_Lod_Area(0, c.row13, 1, 0, -9999);
    bool out = false;
    Lwm_Source_Plan plan = Lwm_Plan(out);
    ASSERT_EQ(plan.Cells.size(), 1u);
    std::vector<std::string> fills = Fill_Lines(plan.Cells[0].Lines);
    std::vector<std::pair<int, int>> sizes;
    for (const std::string& f : fills) {
      // Reads the number after "Fill", so "1x1" gives 1 and "16x16" gives 16. Runs of equal sizes
      // are counted.
      int s = std::stoi(f.substr(f.find("Fill") + 4));
      if (sizes.empty() || sizes.back().first != s)
        sizes.push_back({s, 1});
      else
        ++sizes.back().second;
    }
    EXPECT_EQ(sizes, c.sizes) << c.row13;
    const std::string own = "      LWMDataAreaFill1x1        0,0,1,0," + std::to_string(c.row13);
    EXPECT_EQ(std::count(fills.begin(), fills.end(), own), 1);
    // The area's own fill line is followed directly by its height, with -9999 written as
    // "-9999,0".
    EXPECT_NE(plan.Cells[0].Lines.find(own + "\r\n      LWMDataAreaHeight        -9999,0\r\n"), std::string::npos);
    EXPECT_EQ(fills.front(), c.row13 == 0 ? own : "      LWMDataAreaFill16x16        0,1,0,1,0,0,0");
  }
}

// Sim_Target 1 gives header value 256 instead of 513. A 63-point polygon raises the "more than 62
// points" box and is then written whole as LWMPoly1 with all 63 points.
TEST_F(Lwm_Plan_Test, Cfs2_Polygon_Over_62_Points_Written_Whole_After_A_Box) {
  St.Sim_Target = 1;
  auto attr = std::make_shared<T_Obj_Attr>(New_Object_Attr());
  attr->Attrib = 1;
  Gs.Cell_Polys.Redim(1);
  Gs.Cell_Points.Redim(63);
  T_Cell_Poly p;
  p.Point_Count = 63;
  p.First_Point = 1;
  p.Last_Point = 63;
  p.Col8 = 400;
  p.Row8 = 128;
  p.Attr = attr;
  Gs.Cell_Polys.Put(1, p);
  // The third field of T_Cell_Point becomes the written x, so the last point prints as "63,0".
  for (int i = 1; i <= 63; ++i) Gs.Cell_Points.Put(i, T_Cell_Point{0, 0, int16_t(i), 0, 0, 0});
  Gs.Cell_Poly_Count = 1;
  ui_.Answer(1);
  bool out = false;
  Lwm_Source_Plan plan = Lwm_Plan(out);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, "LWM poly/CFS : more than 62 points");
  EXPECT_EQ(plan.Header_Value, "256");
  const std::string& t = plan.Cells.at(0).Lines;
  EXPECT_NE(t.find("          LWMPoly1 63,0,1\r\n"), std::string::npos);
  EXPECT_NE(t.find("            LWMPoint 63,0\r\n"), std::string::npos);
}

// Seven coast polygons and one cell polygon share an attribute and LOD13 cell (4, 6). The coast
// group is written first, using the attribute's Alt_Coast height (2.5 becomes 2,64) and attribute
// 0. The polygon group follows with Alti 7 and attribute 1, and both groups are headed by the
// attribute's Text as a comment block.
TEST_F(Lwm_Plan_Test, Coast_Before_Polygons_In_One_Cell) {
  auto attr = std::make_shared<T_Obj_Attr>(New_Object_Attr());
  attr->Text = "shore";
  attr->Alt_Coast = 2.5;
  attr->Attrib = 1;
  attr->Alti = 7;
  // Each polygon k gets three points starting at 3k − 2. The points for polygon k are (0, k), (1,
  // k), (2, k), which is why the coast's first point prints as 0,1.
  auto fill = [&](Gen_Arr<T_Cell_Poly>& polys, Gen_Arr<T_Cell_Point>& pts, int32_t n) {
    polys.Redim(n);
    pts.Redim(3 * n);
    for (int32_t k = 1; k <= n; ++k) {
      T_Cell_Poly p;
      p.Point_Count = 3;
      p.First_Point = 3 * k - 2;
      p.Last_Point = 3 * k;
      p.Col8 = 400;
      p.Row8 = 128;
      p.Col13 = 4;
      p.Row13 = 6;
      p.Attr = attr;
      polys.Put(k, p);
      for (int i = 0; i < 3; ++i) pts.Put(3 * k - 2 + i, T_Cell_Point{0, 0, int16_t(i), int16_t(k), 0, 0});
    }
  };
  fill(Cs.Coast_Polys, Cs.Coast_Points, 7);
  Cs.Coast_Poly_Count = 7;
  fill(Gs.Cell_Polys, Gs.Cell_Points, 1);
  Gs.Cell_Poly_Count = 1;
  bool out = false;
  Lwm_Source_Plan plan = Lwm_Plan(out);
  // Frees the coast arrays filled above once the plan has been taken.
  Coast_Release();
  ASSERT_EQ(plan.Cells.size(), 1u);
  const std::string& t = plan.Cells[0].Lines;
  const std::size_t coast = t.find("        LWMDataAreaDrawPolygonsEx 7,3,1,4,6,0\r\n; \r\n; shore\r\n; \r\n"
                                   "          LWMPoly2   3,0,0,2,64\r\n            LWMPoint 0,1\r\n");
  const std::size_t polys = t.find("        LWMDataAreaDrawPolygons 1,3,1,4,6\r\n; \r\n; shore\r\n; \r\n"
                                   "          LWMPoly2   3,0,1,7,0\r\n");
  ASSERT_NE(coast, std::string::npos);
  ASSERT_NE(polys, std::string::npos);
  EXPECT_LT(coast, polys);
  // No fill lines are written, because the cell holds polygons only.
  EXPECT_EQ(t.find("LWMDataAreaFill"), std::string::npos);
  EXPECT_TRUE(out);
}

}  // namespace
}  // namespace vx
