// Shorelines: selection and cleaning, the cut at LOD8 lines, the split of long lines and the
// wide-line source.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <cmath>

#include "core/numbers.h"
#include "core/state.h"
#include "generation/cell_cut.h"
#include "generation/gen_state.h"
#include "generation/generators.h"
#include "generation/shorelines.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Pt;
using test::Ring;

// Builds a vector with an unused slot 0 followed by the ring's points, because the work routines
// count points from 1: Line_Clean reads p[1..n] and Set_A passes p.data() + 1.
std::vector<T_Work_Point> One_Based(const Ring& r) {
  std::vector<T_Work_Point> p(1);
  for (const Pt& q : r) p.push_back({q.first, q.second});
  return p;
}

// Line_Clean compacts the one-based copy in place and returns how many points it kept, so only
// p[1..n] are read back.
Ring Cleaned(const Ring& r, bool closed, Clean_Rule rule = Clean_Rule::Coast) {
  std::vector<T_Work_Point> p = One_Based(r);
  const int32_t n = Line_Clean(p, static_cast<int32_t>(r.size()), closed, rule);
  Ring out;
  for (int32_t i = 1; i <= n; ++i) out.push_back({p[static_cast<std::size_t>(i)].X, p[static_cast<std::size_t>(i)].Y});
  return out;
}

// Coast rule cases. For "straight run", (10, 0) lies on the line through (0, 0) and (20, 0) and
// goes, while (30, 5) is off it and stays. Under this rule a point on that line goes even when it
// is not between its neighbours, as "third point back beyond the first" shows.
TEST(Line_Clean, Open_And_Closed) {
  struct Case {
    const char* name;
    Ring in;
    bool closed;
    Ring out;
  } cases[] = {
      {"repeats", {{0, 0}, {0, 0}, {10, 5}, {10, 5}, {10, 5}, {20, 0}}, false, {{0, 0}, {10, 5}, {20, 0}}},
      {"straight run", {{0, 0}, {10, 0}, {20, 0}, {30, 5}}, false, {{0, 0}, {20, 0}, {30, 5}}},
      {"third point back beyond the first", {{0, 0}, {10, 0}, {-5, 0}, {0, 9}}, false, {{0, 0}, {-5, 0}, {0, 9}}},
      {"two distinct points", {{0, 0}, {5, 5}, {5, 5}}, false, {{0, 0}, {5, 5}}},
      // An open line keeps its last point although the first lies on the line through the
      // last two; a last point equal to the first goes (repeated or not).
      {"open wrap-around", {{0, 0}, {10, 10}, {-10, 0}, {-20, 0}}, false, {{0, 0}, {10, 10}, {-10, 0}, {-20, 0}}},
      {"open drawn back to its start", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false, {{0, 0}, {10, 0}, {10, 10}}},
      {"open back to its start twice", {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 0}}, false, {{0, 0}, {10, 0}, {10, 10}}},
      {"open back and forth", {{0, 0}, {10, 0}, {0, 0}}, false, {{0, 0}, {10, 0}}},
      {"open all one point", {{4, 4}, {4, 4}, {4, 4}}, false, {{4, 4}}},
      // The repeat goes before the collinear test, which then keeps the new last point.
      {"open back to its start along its first side", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}, {0, 0}}, false,
       {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}}},
      {"closed wrap-around", {{0, 0}, {10, 10}, {-10, 0}, {-20, 0}}, true, {{0, 0}, {10, 10}, {-10, 0}}},
      {"closed drawn back to its start", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true, {{0, 0}, {10, 0}, {10, 10}}},
  };
  // The case name goes into the failure message, so a failing row can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(Cleaned(c.in, c.closed), c.out) << c.name;
}

// A line laid along its drawing keeps every stretch: a point goes only when it lies on
// the line through its neighbours and between them; an open line keeps a last side that
// ends on its start.
TEST(Line_Clean, Laid_Lines_Keep_Every_Stretch) {
  // Same table layout as the Coast cases, so both rules can be compared row by row.
  struct Case {
    const char* name;
    Ring in;
    bool closed;
    Ring out;
  } cases[] = {
      {"straight run", {{0, 0}, {10, 0}, {20, 0}, {30, 5}}, false, {{0, 0}, {20, 0}, {30, 5}}},
      {"straight run, slanted", {{0, 0}, {5, 5}, {10, 10}, {30, 5}}, false, {{0, 0}, {10, 10}, {30, 5}}},
      {"spur out and back", {{0, 0}, {10, 0}, {10, 10}, {10, 0}}, false, {{0, 0}, {10, 0}, {10, 10}, {10, 0}}},
      {"spur half-way back", {{0, 0}, {10, 0}, {10, 10}, {10, 5}}, false, {{0, 0}, {10, 0}, {10, 10}, {10, 5}}},
      {"turn back past the first", {{0, 0}, {10, 0}, {-5, 0}, {0, 9}}, false, {{0, 0}, {10, 0}, {-5, 0}, {0, 9}}},
      {"open drawn back to its start", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
      {"open back and forth", {{0, 0}, {10, 0}, {0, 0}}, false, {{0, 0}, {10, 0}, {0, 0}}},
      {"repeats still go", {{0, 0}, {0, 0}, {10, 5}, {10, 5}, {20, 0}}, false, {{0, 0}, {10, 5}, {20, 0}}},
      {"closed turn back at the wrap stays", {{0, 0}, {10, 10}, {-10, 0}, {-20, 0}}, true,
       {{0, 0}, {10, 10}, {-10, 0}, {-20, 0}}},
      {"closed straight point at the wrap goes", {{0, 0}, {10, 10}, {-10, 0}, {-5, 0}}, true,
       {{0, 0}, {10, 10}, {-10, 0}}},
      {"closed spur stays", {{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 10}}, true,
       {{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 10}}},
  };
  // Laid_Line differs from Coast where a point is on the line through its neighbours but not
  // between them. In "turn back past the first", (10, 0) is not between (0, 0) and (-5, 0), so it
  // stays here but goes under Coast.
  for (const Case& c : cases) EXPECT_EQ(Cleaned(c.in, c.closed, Clean_Rule::Laid_Line), c.out) << c.name;
}

// Each test gets reset global state (St and Gs), a temporary application folder, a scripted
// message-box UI and a recording generation port. The port is installed for the test's lifetime.
class Shorelines : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    // Gs is the shared generation state, so this clears work sets left by an earlier test.
    Gs = Gen_State{};
    test::Set_Test_Calibration();
    // Output names follow this file name: later tests expect the compiled result beside
    // Lake_9.bgl.
    St.Bgl_Name = app_.File("Lake.bgl");
  }
  // Starts from the default object attributes and changes only Surf_Shore. In these tests 0 means
  // no shore and 1 to 3 pick the kind of shore line.
  static T_Obj_Attr Attr(int16_t surf_shore) {
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = surf_shore;
    return a;
  }
  // Set A holding the given lines, each with its own attributes.
  static void Set_A(const std::vector<std::pair<Ring, T_Obj_Attr>>& lines) {
    // The total point count is summed first because Work_A_Reset takes the object and point sizes
    // before any append.
    int32_t total = 0;
    for (const auto& l : lines) total += static_cast<int32_t>(l.first.size());
    Work_A_Reset(static_cast<int32_t>(lines.size()), total);
    int32_t id = 0;
    for (const auto& [ring, attr] : lines) {
      std::vector<T_Work_Point> p = One_Based(ring);
      T_Work_Object o;
      // Ids run 1, 2, … in input order, so tests can check which source line each piece came from.
      o.Object_Id = ++id;
      o.Attr = std::make_shared<const T_Obj_Attr>(attr);
      // The + 1 skips the unused slot 0 of the one-based copy.
      Work_A_Append(o, p.data() + 1, static_cast<int32_t>(ring.size()));
    }
  }
  // Point counts of set A's objects, read from 1 to Work_Object_Count in set order.
  static std::vector<int32_t> Counts() {
    std::vector<int32_t> n;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) n.push_back(Gs.Work_Objects[k].Point_Count);
    return n;
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  // Declared after port_ so that port_ exists when the scope is built from it and is destroyed
  // after it. Reordering these members would bind the scope to an unbuilt object.
  Gen_Port_Scope scope_{port_};
};

// The piece sizes include one shared cut point between neighbours, so they overlap by one. For
// example, 281 + 282 + 39 = 602, and removing the 2 shared points gives the 600 drawn. With
// Surf_Shore 3 the first piece is 280 points, not 281. Surf_Shore 1 is never split, and a
// 281-point line stays whole.
TEST_F(Shorelines, Long_Lines_Split) {
  struct Case {
    int16_t surf_shore;
    int n;
    std::vector<int32_t> pieces;
  } cases[] = {{2, 600, {281, 282, 39}}, {3, 282, {280, 3}}, {2, 563, {280, 281, 4}}, {2, 281, {281}},
               {1, 600, {600}},          {2, 2, {2}}};
  for (const Case& c : cases) {
    Ring r;
    // The y value alternates between 10 and 11, so no three consecutive points are collinear and
    // every point is a real vertex.
    for (int i = 0; i < c.n; ++i) r.push_back({10.0 + i, 10.0 + (i % 2)});
    Set_A({{r, Attr(c.surf_shore)}});
    Shorelines_Split_Long();
    EXPECT_EQ(Counts(), c.pieces) << c.n;
    // Consecutive pieces share their cut point; nothing is lost.
    Ring joined = test::Work_A_Ring(1);
    for (int32_t k = 2; k <= Gs.Work_Object_Count; ++k) {
      Ring piece = test::Work_A_Ring(k);
      EXPECT_EQ(piece.front(), joined.back());
      joined.insert(joined.end(), piece.begin() + 1, piece.end());
    }
    EXPECT_EQ(joined, r);
  }
}

// Each crossing becomes a shared point of two pieces. "crossing" meets x = 3200 at y = 200. "both
// ways" meets both lines at the same point (3200, 3200), so it gives two pieces, not three. A line
// lying along x = 3200 is not cut.
TEST_F(Shorelines, Cut_At_Lod8_Lines) {
  // The test map's LOD8 meridian x = 3200 and parallel y = 3200.
  struct Case {
    const char* name;
    Ring line;
    std::vector<Ring> pieces;
  } cases[] = {
      {"crossing", {{3100, 100}, {3300, 300}}, {{{3100, 100}, {3200, 200}}, {{3200, 200}, {3300, 300}}}},
      {"vertex on the line", {{3100, 100}, {3200, 150}, {3300, 100}},
       {{{3100, 100}, {3200, 150}}, {{3200, 150}, {3300, 100}}}},
      {"along the line", {{3200, 100}, {3200, 900}}, {{{3200, 100}, {3200, 900}}}},
      {"both ways", {{3100, 3100}, {3300, 3300}},
       {{{3100, 3100}, {3200, 3200}}, {{3200, 3200}, {3300, 3300}}}},
  };
  for (const Case& c : cases) {
    Set_A({{c.line, Attr(2)}});
    Shorelines_Cut();
    std::vector<Ring> got;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) got.push_back(test::Work_A_Ring(k));
    // Asserting first stops the loops below from indexing past a piece list of the wrong size.
    ASSERT_EQ(got.size(), c.pieces.size()) << c.name;
    // Crossings are computed in floating point, so points are compared within 1e-6 rather than
    // exactly.
    for (std::size_t i = 0; i < got.size(); ++i)
      for (std::size_t j = 0; j < got[i].size(); ++j) {
        EXPECT_NEAR(got[i][j].first, c.pieces[i][j].first, 1e-6) << c.name;
        EXPECT_NEAR(got[i][j].second, c.pieces[i][j].second, 1e-6) << c.name;
      }
  }
}

// Splits on "\r\n", the line end used throughout the assembly text these tests read.
std::vector<std::string> Source_Lines_Of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t e = text.find("\r\n", p);
    out.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

// The lines between the first "VTPDataArea" and the first data mark after it.
std::vector<std::string> Data_Area(const std::string& text) {
  std::vector<std::string> all = Source_Lines_Of(text), out;
  bool in = false;
  for (const std::string& l : all) {
    // rfind(…, 0) == 0 is a starts-with test, so the eight-space indent must match as well.
    if (l.rfind("        VTPDataArea", 0) == 0) in = true;
    // The mark test comes before the push, so the mark line itself is left out. It only applies
    // once the area has started.
    if (in && l.find("datamark_v1") != std::string::npos) break;
    if (in) out.push_back(l);
  }
  return out;
}

// A two-point line gives four wide points, so the method line reads 4. The name and the width come
// out as the ";rive" comment and as VTPWidePointWidth 20.
TEST_F(Shorelines, Two_Position_Wide_Line) {
  T_Obj_Attr a = Attr(2);
  a.Text = "rive";
  a.Largeur = 20;
  // LOD13 cell lines every 100 pixels, LOD8 every 3200: 8160 steps over 3200 pixels.
  Set_A({{{{0, 0}, {1600, 3200}}, a}});
  const std::string text = Vtp_Asm_Text(Wide_Lines_Plan(), "D", 0);
  EXPECT_EQ(Data_Area(text), (std::vector<std::string>{"        VTPDataArea 1, 1, 0, 0", "        VTPLayer 8, 0",
                                                       "        VTPNumTexturesInLayer 1, 0",
                                                       "           VTPTextureId  0, 0 ",
                                                       "            VTPPolyCount 1, 0", ";", ";rive", ";",
                                                       "             VTPPolyMethod2 4, 1, 0",
                                                       "               VTPWidePoint 4080, 1, 4080, 0",
                                                       "               VTPWidePointWidth 1",
                                                       "               VTPWidePoint 4080, 1, 4080, 0",
                                                       "               VTPWidePointWidth 20",
                                                       "               VTPWidePoint 4080, 0, 4080, 0",
                                                       "               VTPWidePoint 8160, 1, 12240, 0",
                                                       "               VTPWidePointWidth 0"}));
  // The default line texture 1024 is written by name, followed by a texture-type line.
  EXPECT_NE(text.find("        VTPTextureName \"1024\"\r\n        VTPTextureType 0, 0, 0, 0\r\n"), std::string::npos);
}

// An n-point line gives n + 2 wide points. Up to 30 fit in the method line itself. Beyond that the
// line says 31 and an Ex line carries the rest: 29 + 2 - 31 = 0, and 282 + 2 - 31 = 253.
TEST_F(Shorelines, Method_Lines_By_Count) {
  struct Case {
    int n;
    std::vector<std::string> method;
  } cases[] = {{28, {"             VTPPolyMethod2 30, 1, 0"}},
               {29, {"             VTPPolyMethod2 31, 1, 0", "             VTPPolyMethod2Ex 0"}},
               {282, {"             VTPPolyMethod2 31, 1, 0", "             VTPPolyMethod2Ex 253"}}};
  for (const Case& c : cases) {
    Ring r;
    // Points are 5 pixels apart with alternating y, so nothing is collinear and all n points reach
    // the output.
    for (int i = 0; i < c.n; ++i) r.push_back({100.0 + 5 * i, 100.0 + (i % 2)});
    Set_A({{r, Attr(2)}});
    std::vector<std::string> area = Data_Area(Vtp_Asm_Text(Wide_Lines_Plan(), "D", 0));
    std::vector<std::string> method;
    for (const std::string& l : area)
      if (l.find("VTPPolyMethod2") != std::string::npos) method.push_back(l);
    EXPECT_EQ(method, c.method) << c.n;
    EXPECT_EQ(std::count_if(area.begin(), area.end(),
                            [](const std::string& l) { return l.find("VTPWidePoint ") != std::string::npos; }),
              c.n + 2);
  }
}

// Layer 8 holds l8 and both t4100 lines, and layer 4 holds l4. Layers come out in ascending order.
TEST_F(Shorelines, Layers_Textures_And_Blocks) {
  T_Obj_Attr l8 = Attr(2), l4 = Attr(2), t4100 = Attr(2);
  l4.Layer = 4;
  t4100.Line_Texture = 4100;
  const Ring r{{100, 100}, {200, 150}};
  Set_A({{r, t4100}, {r, l8}, {r, l4}, {r, t4100}});
  Vtp_Source_Plan plan = Wide_Lines_Plan();
  ASSERT_EQ(plan.Cells.size(), 1u);
  const Vtp_Area_Out& area = plan.Cells[0].Areas.at(0);
  ASSERT_EQ(area.Layers.size(), 2u);
  EXPECT_EQ(area.Layers[0].Layer, 4);
  EXPECT_EQ(area.Layers[1].Layer, 8);
  // Sorted by line texture: 1024 is texture 1 (written 0), 4100 texture 2.
  ASSERT_EQ(plan.Textures.size(), 2u);
  EXPECT_EQ(plan.Textures[0].Name, "1024");
  EXPECT_EQ(plan.Textures[1].Name, "ShoreSU.bmp");
  ASSERT_EQ(area.Layers[1].Blocks.size(), 2u);
  EXPECT_EQ(area.Layers[1].Blocks[0].Tex_Number, 1);
  EXPECT_EQ(area.Layers[1].Blocks[1].Tex_Number, 2);
  // First and Last are inclusive, so a difference of 1 means this block holds both t4100 lines.
  EXPECT_EQ(area.Layers[1].Blocks[1].Last - area.Layers[1].Blocks[1].First, 1);

  // A group of 300 lines goes out as blocks of 127, 127 and 46, each announced.
  std::vector<std::pair<Ring, T_Obj_Attr>> many(300, {r, l8});
  // Set_A resets set A, so the four lines above are replaced, not added to.
  Set_A(many);
  const std::string text = Vtp_Asm_Text(Wide_Lines_Plan(), "D", 0);
  EXPECT_NE(text.find("        VTPNumTexturesInLayer 3, 0\r\n"), std::string::npos);
  for (const char* count : {"VTPPolyCount 127, 0", "VTPPolyCount 46, 0"})
    EXPECT_NE(text.find(count), std::string::npos) << count;

  // Combat Flight Simulator 2: the catalogue's first name, no type line.
  St.Sim_Target = 1;
  Set_A({{r, l8}});
  // The same line in the same layer as before, so only the simulator setting changes the output.
  const std::string cfs = Vtp_Asm_Text(Wide_Lines_Plan(), "D", 1);
  EXPECT_NE(cfs.find("        VTPTextureName \"RiverSu.bmp\"\r\n    texturemark_1"), std::string::npos);
  EXPECT_EQ(cfs.find("VTPTextureType"), std::string::npos);
}

// Seven objects go in, but only four produce lines. The one without a shore, the VTP1 line and the
// one made of a single distinct point are left out.
TEST_F(Shorelines, Selection_And_Orientation) {
  T_Obj_Attr vtp1 = Attr(2), open_poly = Attr(1), coast = Attr(3), reversed = Attr(2);
  vtp1.Vtp1_Line = 1;
  open_poly.Fermer_Line = 0;
  coast.Fermer_Line = 1;
  reversed.Land_On_Right = 1;
  reversed.Fermer_Line = 0;
  test::Add_Object({{100, 100}, {200, 100}, {200, 200}}, Attr(0));       // no shore
  test::Add_Object({{100, 100}, {200, 100}, {200, 200}}, vtp1);          // a VTP1 line
  test::Add_Object({{100, 100}, {200, 100}, {200, 200}, {100, 100}}, Attr(1));  // closed again
  test::Add_Object({{100, 100}, {200, 100}, {200, 200}, {100, 100}}, open_poly);  // keeps its last side
  test::Add_Object({{100, 100}, {200, 100}, {200, 200}}, coast);         // never closed
  test::Add_Object({{100, 100}, {200, 100}, {200, 200}}, reversed);
  test::Add_Object({{100, 100}, {100, 100}}, Attr(2));                   // one distinct point
  test::Install_Standin(app_);
  Shorelines_Generate();
  // The lines source has a fixed name in the application folder, whatever the scenery file is
  // called.
  const std::string text = test::Read_File(app_.File("Vexmoria$_Lines.ASM"));
  std::vector<std::string> firsts;
  for (const std::string& l : Source_Lines_Of(text))
    if (l.find("VTPPolyMethod2") != std::string::npos) firsts.push_back(l);
  // Closed polygon and open polygon drawn back to its start 6 positions (4 + 2); coastline
  // and reversed line 3 + 2 each.
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(firsts, (std::vector<std::string>{"             VTPPolyMethod2 5, 1, 0", "             VTPPolyMethod2 5, 1, 0",
                                              "             VTPPolyMethod2 6, 1, 0",
                                              "             VTPPolyMethod2 6, 1, 0"}));
  // The reversed line starts at its drawn last point (200, 200): LOD13 cell 2 of 32 across.
  EXPECT_NE(text.find("VTPWidePoint 4590, 1, 4590, 0\r\n               VTPWidePointWidth 1\r\n"
                      "               VTPWidePoint 4590, 1, 4590, 0"),
            std::string::npos);
  // Exactly one compiler run, whose last argument is the output beside Lake_9.bgl. Afterwards set
  // A is empty and no message box was shown.
  EXPECT_EQ(test::Standin_Runs(app_).size(), 1u);
  EXPECT_EQ(test::Standin_Runs(app_)[0].back(), test::Written_Beside(app_.File("Lake_9.bgl")));
  EXPECT_TRUE(File_Exists(app_.File("Lake_9.bgl")));
  EXPECT_EQ(Gs.Work_Object_Count, 0);
  EXPECT_TRUE(ui_.boxes.empty());
}

// A wide line across 180° E is cut there, its part past the date line left out with 644
// naming it once; no cell past the last column (767) is written.
TEST_F(Shorelines, Line_Across_The_Date_Line_Is_Cut_There_And_Named) {
  // Run once per language, because the message prefix differs: "(144) " for FR and "(644) "
  // otherwise.
  for (const char* language : {"FR", "US"}) {
    // The fixture resets state only once, so each language pass resets it again here.
    test::Reset_Project();
    Gs = Gen_State{};
    test::Set_Date_Line_Calibration();
    St.Language = language;
    test::Install_Standin(app_);
    T_Obj_Attr a = Attr(2);
    a.Fermer_Line = 0;
    a.Text = "Digue du bout du monde";
    const int32_t o = test::Add_Object({{2900, 3000}, {3500, 3100}, {3500, 3300}, {3100, 3300}}, a);
    // Boxes from the first pass are cleared, and the single expected message is answered with OK.
    ui_.boxes.clear();
    ui_.Answer(IDOK);
    Shorelines_Generate();
    ASSERT_EQ(ui_.boxes.size(), 1u) << language;
    const std::string& p = ui_.boxes[0].Prompt;
    EXPECT_EQ(p.substr(0, 6), std::string(language) == "FR" ? "(144) " : "(644) ") << p;
    // The message names the object by its Object_Id and its text.
    EXPECT_NE(p.find("#" + std::to_string(St.Objects[o].Object_Id) + " Digue du bout du monde"), std::string::npos) << p;
    const std::string text = test::Read_File(app_.File("Vexmoria$_Lines.ASM"));
    EXPECT_NE(text.find("Cellv_767_"), std::string::npos) << language;
    EXPECT_EQ(text.find("Cellv_768_"), std::string::npos) << language;
    // Both stretches inside the world are written: the one going out and the one coming back.
    int pieces = 0;
    for (const std::string& l : Source_Lines_Of(text)) pieces += l.find("VTPPolyMethod2") != std::string::npos;
    // The line leaves the world and comes back, so two stretches stay inside: one going out, one
    // coming back.
    EXPECT_EQ(pieces, 2) << language;
  }
}

// 128 distinct textures in one layer exceed 127 blocks. The user answers 1 to the single report,
// and the plan keeps 127 blocks, the last numbered 127.
TEST_F(Shorelines, More_Than_127_Textures_In_A_Layer_Are_Reported) {
  std::vector<std::pair<Ring, T_Obj_Attr>> lines;
  for (int t = 0; t < 128; ++t) {
    T_Obj_Attr a = Attr(2);
    a.Line_Texture = static_cast<int16_t>(100 + t);
    lines.push_back({{{100, 100}, {200, 150}}, a});
  }
  Set_A(lines);
  ui_.Answer(1);
  Vtp_Source_Plan plan = Wide_Lines_Plan();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(plan.Cells.at(0).Areas.at(0).Layers.at(0).Blocks.size(), 127u);
  EXPECT_EQ(plan.Cells[0].Areas[0].Layers[0].Blocks.back().Tex_Number, 127);
}

// The LWM run writes its own source, yet the only compiler run is the lines source compiled next
// to Lake_9.bgl. No message box is shown.
TEST_F(Shorelines, Run_After_An_Lwm_Source_With_Nothing_To_Compile) {
  test::Install_Standin(app_);
  test::Add_Object({{100, 100}, {300, 120}, {500, 100}}, Attr(2));
  Lwm_Polygons_Generate();
  EXPECT_TRUE(File_Exists(app_.File("Vexmoria$_Poly_LWM.asm")));
  const auto runs = test::Standin_Runs(app_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{app_.File("Vexmoria$_Lines.ASM"), test::Written_Beside(app_.File("Lake_9.bgl"))}));
  EXPECT_TRUE(ui_.boxes.empty());
}

// With only the blank object there is no port traffic and no lines source file.
TEST_F(Shorelines, Nothing_With_The_Blank_Object_Only) {
  Shorelines_Generate();
  EXPECT_TRUE(port_.log.empty());
  EXPECT_FALSE(File_Exists(app_.File("Vexmoria$_Lines.ASM")));
}

// The cut as passes over the whole set, one grid line after another.
namespace plain {

// Cuts every object in set A at grid line c (a y value when lat, else an x value) and writes the
// pieces to set B. Set B then replaces set A. Each object needs at least two points, since j = i +
// 1 is read before the end check.
void Cut_Pass(double c, double tol, bool lat) {
  // Set B is sized at twice the objects and three times the point capacity.
  Work_B_Reset(2 * Gs.Work_Object_Count, 3 * Gs.Work_Point_Cap);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    // A copy is taken because the loop rewrites the shared points array, and a and e change as
    // pieces are cut.
    const T_Work_Object o = Gs.Work_Objects[k];
    int32_t a = o.First_Point, e = o.Last_Point, i = a;
    for (;;) {
      const int32_t j = i + 1;
      const T_Work_Point p1 = Gs.Work_Points[i], p2 = Gs.Work_Points[j];
      int16_t code = 0;
      double xc = 0, yc = 0;
      if (lat)
        Seg_Cross_Lat(p1.X, p1.Y, p2.X, p2.Y, c, tol, code, xc, yc);
      else
        Seg_Cross_Lon(p1.X, p1.Y, p2.X, p2.Y, c, tol, code, xc, yc);
      // For code 3 the piece so far ends at point j, and the next piece starts from j. This is
      // skipped when the crossing is the current piece's own first point, which would otherwise
      // cut off an empty piece.
      if (code == 3 && !(xc == p1.X && yc == p1.Y && i == a)) {
        Work_B_Append_Range(k, a, j);
        if (j == e) break;
        a = j;
        i = j;
        continue;
      }
      // For code 2 the piece ends at the computed crossing. Point i is then overwritten with that
      // crossing, so the next piece starts exactly there and runs on to j.
      if (code == 2) {
        Work_B_Append_Range_Point(k, a, i, xc, yc);
        Gs.Work_Points[i] = {xc, yc};
        a = i;
      }
      // The tail from the last cut to the end is always appended, so no drawn point is lost.
      if (j == e) {
        Work_B_Append_Range(k, a, e);
        break;
      }
      i = i + 1;
    }
  }
  Work_B_To_A();
}

void Shorelines_Cut() {
  // h and w are pixel sizes of one LOD8 row (0.3515625° = 90/256 of latitude) and one column
  // (0.46875° = 360/768 of longitude), taken from the grid's degree and pixel extents.
  const double h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * 0.3515625;
  const double w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * 0.46875;
  // r0 and c0 are the first row and column indices, taken two before the grid's north and west
  // edges and clamped at 0.
  const int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / 0.3515625) - 2);
  const int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / 0.46875) - 2);
  // Steps south from row r0's pixel y by h. The pass runs before the test, so the first line at or
  // past the south edge is cut too. The tolerance is the step divided by 16322.1.
  for (double y = St.Grid_North_Y - ((90 - r0 * 0.3515625) - St.Grid_North_Lat) * h / 0.3515625;; y += h) {
    Cut_Pass(y, h / 16322.1, true);
    if (y >= St.Grid_South_Y) break;
  }
  // The same walk for meridians, eastward from column c0.
  for (double x = St.Grid_West_X - std::abs((c0 * 0.46875 - 180) - St.Grid_West_Lon) * w / 0.46875;; x += w) {
    Cut_Pass(x, w / 16322.1, false);
    if (x >= St.Grid_East_X) break;
  }
  // Long pieces are split only after all grid lines are cut.
  Shorelines_Split_Long();
}

}  // namespace plain

// Lines that zigzag across the LOD8 lines of the test map (every 3200 pixels), some
// vertices on a line or within its tolerance, some lines long enough to be split.
std::vector<Ring> Zigzags(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Ring> lines;
  for (int k = 0; k < count; ++k) {
    Ring l;
    // Each line starts within 300 pixels of the crossing of x = 3200 and y = 3200.
    double x = 3200 + (unit(rng) - 0.5) * 600, y = 3200 + (unit(rng) - 0.5) * 600;
    // Every fifth line may reach 701 points, long enough to be split, while the others have at
    // most 41.
    const int n = 2 + static_cast<int>(unit(rng) * (k % 5 == 0 ? 700 : 40));
    for (int i = 0; i < n; ++i) {
      const double r = unit(rng);
      if (r < 0.05)
        x = 3200;  // on the meridian
      else if (r < 0.1)
        y = 3200 + (unit(rng) - 0.5) * 0.2;  // within or near the parallel's tolerance
      else {
        x = std::clamp(x + (unit(rng) - 0.5) * 500, 10.0, 6390.0);
        y = std::clamp(y + (unit(rng) - 0.5) * 500, 10.0, 6390.0);
      }
      // Only x is rounded to quarter pixels, which keeps x = 3200 exact and leaves near-parallel y
      // values unrounded.
      x = std::round(x * 4) / 4;
      // Consecutive repeats are skipped, and lines left with fewer than 2 points are dropped
      // below.
      if (!l.empty() && l.back() == Pt{x, y}) continue;
      l.push_back({x, y});
    }
    if (l.size() >= 2) lines.push_back(l);
  }
  return lines;
}

TEST(Shorelines_Cut, MatchesPassesOverTheWholeSet) {
  // This test has no fixture, so it resets St and sets the calibration itself.
  St = State{};
  test::Set_Test_Calibration();
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<Ring> lines = Zigzags(seed, 60);
    Gs = Gen_State{};
    // Both runs start from identical copies of the same lines.
    test::Fill_Work_A(lines);
    plain::Shorelines_Cut();
    std::vector<Ring> want;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) want.push_back(test::Work_A_Ring(k));
    std::vector<int32_t> want_ids;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) want_ids.push_back(Gs.Work_Objects[k].Object_Id);

    Gs = Gen_State{};
    test::Fill_Work_A(lines);
    Shorelines_Cut();
    ASSERT_EQ(Gs.Work_Object_Count, static_cast<int32_t>(want.size())) << "seed " << seed;
    // The seeds must produce well over 40 extra pieces, so the comparison below is not made on
    // lines that were barely cut.
    EXPECT_GT(want.size(), lines.size() + 40) << "the lines are cut often";
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      // Pieces must match in order, with the same source ids and the same points, not just in
      // count.
      EXPECT_EQ(Gs.Work_Objects[k].Object_Id, want_ids[static_cast<std::size_t>(k) - 1]) << "piece " << k;
      EXPECT_EQ(test::Work_A_Ring(k), want[static_cast<std::size_t>(k) - 1]) << "seed " << seed << " piece " << k;
    }
  }
}

}  // namespace
}  // namespace vx
