// Cutting at cell lines: the crossing tests, the splits with their crossing points, the
// abnormal cases, and pieces that each lie in one cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/state.h"
#include "generation/cell_cut.h"
#include "generation/cell_polys.h"
#include "generation/gen_state.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

struct Cross_Case {
  bool lat;
  double x1, y1, x2, y2, line, tol;
  int16_t code;
  double xc, yc;
};

TEST(SegCross, CodesAndCrossingPoints) {
  const Cross_Case cases[] = {
      {true, 0, 100, 50, 100, 100, 0.2, 0, 0, 0},         // horizontal edge on the line: never
      {true, 10, 100.1, 30, 300, 100, 0.2, 3, 10, 100.1},  // first end within the tolerance
      {true, 10, 0, 30, 99.9, 100, 0.2, 3, 30, 99.9},      // second end
      {true, 0, 100.1, 1, 99.95, 100, 0.2, 3, 0, 100.1},   // both: the first end wins
      {true, 0, 0, 100, 200, 100, 0.2, 2, 50, 100},        // strictly between the ends
      {true, 0, 0, 100, 50, 100, 0.2, 1, 200, 100},        // the line misses the edge
      {false, 100, 0, 100, 50, 100, 0.2, 0, 0, 0},         // vertical edge on a column line
      {false, 99.9, 5, 300, 7, 100, 0.2, 3, 99.9, 5},
      {false, 0, 0, 200, 100, 100, 0.2, 2, 100, 50},
      {false, 0, 0, 50, 100, 100, 0.2, 1, 100, 200},
  };
  for (const Cross_Case& c : cases) {
    int16_t code = -1;
    double xc = -1, yc = -1;
    if (c.lat)
      Seg_Cross_Lat(c.x1, c.y1, c.x2, c.y2, c.line, c.tol, code, xc, yc);
    else
      Seg_Cross_Lon(c.x1, c.y1, c.x2, c.y2, c.line, c.tol, code, xc, yc);
    EXPECT_EQ(code, c.code) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_DOUBLE_EQ(xc, c.xc);
    EXPECT_DOUBLE_EQ(yc, c.yc);
  }
}

class CellCut : public ::testing::Test {
 protected:
  void SetUp() override {
    Gs = Gen_State{};
    test::Set_Test_Calibration();
  }
  std::vector<Ring> Pieces() const {
    std::vector<Ring> out;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) out.push_back(test::Work_A_Ring(k));
    return out;
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

struct Cut_Case {
  const char* name;
  int16_t mode;
  Ring ring;
  std::vector<Ring> pieces;
};

class CellCutCases : public CellCut, public ::testing::WithParamInterface<Cut_Case> {};

TEST_P(CellCutCases, GivesThePiecesWithTheirCrossingPoints) {
  test::Fill_Work_A({GetParam().ring});
  Poly_Cut_Cells(GetParam().mode);
  EXPECT_EQ(Pieces(), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellCutCases,
    ::testing::Values(
        Cut_Case{"inside_one_cell", 0, {{110, 110}, {190, 110}, {190, 190}, {110, 190}},
                 {{{110, 110}, {190, 110}, {190, 190}, {110, 190}}}},
        // Lines cross two edge interiors: each piece holds both crossing points.
        Cut_Case{"crossed_by_a_row_line", 0, {{120, 150}, {180, 150}, {180, 250}, {120, 250}},
                 {{{180, 200}, {180, 250}, {120, 250}, {120, 200}}, {{120, 200}, {120, 150}, {180, 150}, {180, 200}}}},
        Cut_Case{"crossed_by_a_row_and_a_column", 0, {{150, 150}, {250, 150}, {250, 250}, {150, 250}},
                 {{{200, 250}, {150, 250}, {150, 200}, {200, 200}},
                  {{200, 200}, {250, 200}, {250, 250}, {200, 250}},
                  {{200, 150}, {250, 150}, {250, 200}, {200, 200}},
                  {{200, 200}, {150, 200}, {150, 150}, {200, 150}}}},
        // A vertex within the tolerance, met from both its edges: one crossing, no cut.
        Cut_Case{"vertex_near_the_line", 0, {{150, 200.1}, {190, 280}, {110, 280}},
                 {{{150, 200.1}, {190, 280}, {110, 280}}}},
        // A vertex on the line and an edge crossed: split between them, the vertex doubled.
        Cut_Case{"vertex_on_the_line_and_an_edge", 0, {{150, 150}, {190, 250}, {110, 200}},
                 {{{170, 200}, {190, 250}, {110, 200}}, {{110, 200}, {110, 200}, {150, 150}, {170, 200}}}},
        Cut_Case{"segment_across_a_row", 0, {{150, 150}, {150, 250}}, {{{150, 150}, {150, 200}}, {{150, 200}, {150, 250}}}},
        Cut_Case{"segment_across_a_column", 0, {{150, 150}, {250, 150}},
                 {{{150, 150}, {200, 150}}, {{200, 150}, {250, 150}}}},
        Cut_Case{"segment_ending_on_a_row", 0, {{150, 150}, {150, 200}}, {{{150, 150}, {150, 200}}}},
        // LOD8 lines every 3200 pixels: the LOD13 lines do not cut.
        Cut_Case{"lod8_column", 2, {{3100, 1000}, {3300, 1000}, {3300, 1100}, {3100, 1100}},
                 {{{3200, 1000}, {3300, 1000}, {3300, 1100}, {3200, 1100}},
                  {{3200, 1100}, {3100, 1100}, {3100, 1000}, {3200, 1000}}}}),
    [](const ::testing::TestParamInfo<Cut_Case>& info) { return std::string(info.param.name); });

// Every piece lies in one 100-pixel cell within the tolerance, turns one way only, and
// the pieces hold the ring's whole area.
void Expect_Sound_Cut(const Ring& ring, const std::vector<Ring>& pieces) {
  const double tol = 100 / 512.1;
  double area = 0;
  for (const Ring& p : pieces) {
    area += test::Ring_Area(p);
    auto [min_x, max_x] = std::minmax_element(p.begin(), p.end());
    auto [min_y, max_y] = std::minmax_element(p.begin(), p.end(), [](auto& a, auto& b) { return a.second < b.second; });
    double cx = std::floor((min_x->first + max_x->first) / 2 / 100) * 100;
    double cy = std::floor((min_y->second + max_y->second) / 2 / 100) * 100;
    EXPECT_GE(min_x->first, cx - tol);
    EXPECT_LE(max_x->first, cx + 100 + tol);
    EXPECT_GE(min_y->second, cy - tol);
    EXPECT_LE(max_y->second, cy + 100 + tol);
    EXPECT_GE(test::Ring_Area(p), 0) << "a piece turned inside out";
  }
  EXPECT_NEAR(area, test::Ring_Area(ring), 1e-9 * test::Ring_Area(ring));
}

TEST_F(CellCut, APieceThatMeetsALineMoreThanTwiceIsCutWithoutLoss) {
  // The middle ring crosses the row line y = 200 four times: clipped at the line, with no
  // message, and the rings around it cut as before.
  Ring square{{110, 110}, {190, 110}, {190, 190}, {110, 190}};
  Ring arch{{310, 110}, {390, 110}, {390, 290}, {370, 290}, {370, 130}, {330, 130}, {330, 290}, {310, 290}};
  Ring tall{{520, 150}, {580, 150}, {580, 350}, {520, 350}};
  test::Fill_Work_A({square, arch, tall});
  Poly_Cut_Cells(0);
  EXPECT_TRUE(ui_.boxes.empty());
  std::vector<Ring> of_arch;
  std::vector<int32_t> ids;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    ids.push_back(Gs.Work_Objects[k].Object_Id);
    if (Gs.Work_Objects[k].Object_Id == 2) of_arch.push_back(test::Work_A_Ring(k));
  }
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 3), 3);
  EXPECT_EQ(test::Work_A_Ring(Gs.Work_Object_Count), (Ring{{520, 200}, {520, 150}, {580, 150}, {580, 200}}));
  Expect_Sound_Cut(arch, of_arch);
}

struct Near_Line_Case {
  const char* name;
  Ring ring;
  size_t pieces;  // how many parts the cut leaves
};

class CellCutNearLines : public CellCut, public ::testing::WithParamInterface<Near_Line_Case> {};

// Vertices within the tolerance of a line: no message, nothing lost, no piece across.
TEST_P(CellCutNearLines, KeepTheWholeArea) {
  test::Fill_Work_A({GetParam().ring});
  Poly_Cut_Cells(0);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(Pieces().size(), GetParam().pieces);
  Expect_Sound_Cut(GetParam().ring, Pieces());
}

Ring Circle(double cx, double cy, double r, int n) {
  Ring c;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellCutNearLines,
    ::testing::Values(
        // A flat top within 0.1 pixel south of y = 200.
        Near_Line_Case{"flat_top_near_a_row", {{110, 200.1}, {150, 200.05}, {190, 200.1}, {195, 290}, {105, 290}}, 1},
        // An edge on x = 200 and a vertex 0.1 pixel west of it.
        Near_Line_Case{"edge_on_a_column_and_a_vertex_off_it",
                       {{200, 110}, {290, 110}, {290, 190}, {200, 190}, {199.9, 150}},
                       1},
        // The same vertex 0.1 pixel east of the line, and the ring reaching west past it.
        Near_Line_Case{"vertex_inside_the_tolerance_of_a_crossed_column",
                       {{150, 110}, {200.1, 110}, {290, 150}, {200.05, 190}, {150, 190}},
                       2},
        // A 1000-point circle tangent to y = 300 from the north, crossed by x = 200.
        Near_Line_Case{"circle_tangent_to_a_row", Circle(200, 250, 50, 1000), 2}),
    [](const ::testing::TestParamInfo<Near_Line_Case>& info) { return std::string(info.param.name); });

TEST_F(CellCut, BothCrossingsOnTheClosingEdgeDropTheObject) {
  test::Fill_Work_A({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  Work_B_Reset(2, 10);
  T_Cut_Point cuts[5];
  cuts[1] = {4, 1, 2, 0, 6};
  cuts[2] = {4, 1, 2, 0, 3};
  ui_.Answer(IDOK);
  Poly_Split_At_Cross(1, cuts);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, "Anormal 2 Dec_2Poly");
  EXPECT_EQ(Gs.Work_Object_B_Count, 0);
}

TEST_F(CellCut, SplitProceduresOnSetA) {
  test::Fill_Work_A({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {20, 10}}});
  Work_B_Reset(1, 4);
  T_Cut_Point cuts[5];
  cuts[1] = {6, 5, 2, 20, 4};  // Work_Points indexes of the second object
  Seg_Split_At_Cross(2, cuts);
  cuts[1] = {4, 1, 2, 0, 5};  // closing edge, listed first
  cuts[2] = {2, 3, 2, 10, 5};
  Poly_Split_At_Cross(1, cuts);
  // The split procedures make room for two objects while one slot is still free.
  EXPECT_EQ(Gs.Work_Object_B_Cap, 11);
  Work_B_To_A();
  EXPECT_EQ(Pieces(), (std::vector<Ring>{{{20, 0}, {20, 4}},
                                          {{20, 4}, {20, 10}},
                                          {{10, 5}, {10, 10}, {0, 10}, {0, 5}},
                                          {{0, 5}, {0, 0}, {10, 0}, {10, 5}}}));
}

TEST_F(CellCut, RandomConvexPiecesEachLieInOneCell) {
  std::mt19937 rng(5);
  const double tol = 100 / 512.1;
  for (int run = 0; run < 300; ++run) {
    Ring tri;
    for (int v = 0; v < 3; ++v)
      tri.push_back({std::uniform_real_distribution<double>(0, 700)(rng), std::uniform_real_distribution<double>(0, 700)(rng)});
    if (test::Ring_Area(tri) < 0) std::reverse(tri.begin(), tri.end());
    if (test::Ring_Area(tri) < 1) continue;
    test::Fill_Work_A({tri});
    Poly_Cut_Cells(0);
    double area = 0;
    for (const Ring& p : Pieces()) {
      area += test::Ring_Area(p);
      auto [min_x, max_x] = std::minmax_element(p.begin(), p.end());
      auto [min_y, max_y] = std::minmax_element(p.begin(), p.end(), [](auto& a, auto& b) { return a.second < b.second; });
      double cx = std::floor((min_x->first + max_x->first) / 2 / 100) * 100;
      double cy = std::floor((min_y->second + max_y->second) / 2 / 100) * 100;
      ASSERT_GE(min_x->first, cx - tol) << run;
      ASSERT_LE(max_x->first, cx + 100 + tol) << run;
      ASSERT_GE(min_y->second, cy - tol) << run;
      ASSERT_LE(max_y->second, cy + 100 + tol) << run;
    }
    ASSERT_NEAR(area, test::Ring_Area(tri), 1e-6 * test::Ring_Area(tri)) << run;
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

struct World_Case {
  const char* name;
  test::Ring ring;
  double kept_area;  // of the part inside the world
  size_t boxes;
};

class WorldEdges : public ::testing::TestWithParam<World_Case> {
 protected:
  void SetUp() override {
    Gs = Gen_State{};
    test::Set_World_Corner_Calibration();
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

TEST_P(WorldEdges, PiecesAreClippedAtTheEdgeWithOneWarning) {
  const World_Case& c = GetParam();
  test::Fill_Work_A({c.ring, {{6210, 210}, {6290, 210}, {6290, 290}, {6210, 290}}});
  for (size_t b = 0; b < c.boxes; ++b) ui_.Answer(IDOK);
  Poly_Cut_Cells(0);
  ASSERT_EQ(ui_.boxes.size(), c.boxes);
  if (c.boxes == 1) {
    EXPECT_NE(ui_.boxes[0].Prompt.find("bord du monde"), std::string::npos) << ui_.boxes[0].Prompt;
    EXPECT_NE(ui_.boxes[0].Prompt.find("#1"), std::string::npos) << ui_.boxes[0].Prompt;
  }
  double area = 0, other = 0;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    test::Ring p = test::Work_A_Ring(k);
    for (const auto& pt : p) {
      EXPECT_LE(pt.first, 6400) << c.name;
      EXPECT_GE(pt.second, -100) << c.name;
    }
    (Gs.Work_Objects[k].Object_Id == 1 ? area : other) += std::fabs(test::Ring_Area(p));
  }
  EXPECT_NEAR(area, c.kept_area, 1e-6);
  EXPECT_NEAR(other, 6400, 1e-6);  // the ring inside the world is untouched
  Cell_Polys_Build(0);
  for (int32_t k = 1; k <= Gs.Cell_Poly_Count; ++k) {
    const T_Cell_Poly& p = Gs.Cell_Polys[k];
    EXPECT_TRUE(p.Row8 >= 0 && p.Row8 < 512 && p.Col8 >= 0 && p.Col8 < 768) << p.Row8 << " " << p.Col8;
  }
}

// An open chain (a wide line, a lit line) is cut where it leaves the world, and each stretch
// inside is kept as its own part; nothing is said to be cut off when the chain stays inside.
TEST(World_Chain, PartsWithinTheWorld) {
  test::Set_World_Corner_Calibration();
  using test::Ring;
  struct Case {
    const char* name;
    Ring in;
    std::vector<Ring> parts;
    bool cut_off;
  } cases[] = {
      {"inside", {{6300, 50}, {6390, 60}, {6000, 70}}, {{{6300, 50}, {6390, 60}, {6000, 70}}}, false},
      {"ends on the date line", {{6300, 50}, {6400, 50}}, {{{6300, 50}, {6400, 50}}}, false},
      {"across the date line", {{6300, 50}, {6500, 50}}, {{{6300, 50}, {6400, 50}}}, true},
      {"out past it and back", {{6300, 50}, {6500, 50}, {6500, 150}, {6300, 150}},
       {{{6300, 50}, {6400, 50}}, {{6400, 150}, {6300, 150}}}, true},
      {"slanting across", {{6200, 100}, {6600, 300}}, {{{6200, 100}, {6400, 200}}}, true},
      {"past the pole", {{6300, -50}, {6300, -150}}, {{{6300, -50}, {6300, -100}}}, true},
      {"wholly beyond", {{6500, 50}, {6600, 60}}, {}, true},
      {"from beyond into the world", {{6500, 50}, {6300, 50}, {6300, 0}}, {{{6400, 50}, {6300, 50}, {6300, 0}}}, true},
  };
  for (const Case& c : cases) {
    std::vector<T_Work_Point> in;
    for (const auto& [x, y] : c.in) in.push_back({x, y});
    bool cut_off = !c.cut_off;
    const auto parts = Chain_Within_World(in.data(), static_cast<int32_t>(in.size()), cut_off);
    std::vector<Ring> got;
    for (const auto& p : parts) {
      Ring r;
      for (const T_Work_Point& q : p) r.push_back({q.X, q.Y});
      got.push_back(r);
    }
    EXPECT_EQ(got, c.parts) << c.name;
    EXPECT_EQ(cut_off, c.cut_off) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldEdges,
    ::testing::Values(World_Case{"inside", {{6310, -90}, {6390, -90}, {6390, -10}, {6310, -10}}, 6400, 0},
                      World_Case{"past_the_pole_and_the_date_line",
                                 {{6300, -200}, {6500, -200}, {6500, 0}, {6300, 0}},
                                 10000,
                                 1},
                      World_Case{"wholly_past_the_pole", {{6300, -300}, {6390, -300}, {6390, -150}}, 0, 1},
                      World_Case{"a_triangle_across_the_date_line", {{6350, 50}, {6450, 50}, {6350, 150}}, 3750, 1}),
    [](const ::testing::TestParamInfo<World_Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
