// Polygon preparation: selection, cleaning, orientation, the self-crossing refusal and the
// nesting-code groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "core/geometry.h"
#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/polygon_prep.h"
#include "generation/tool_run.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

class PolygonPrep : public ::testing::Test {
 protected:
  void SetUp() override {
    Gs = Gen_State{};
    test::Reset_Project();
    test::Set_Test_Calibration();
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

// A clockwise square inside the LOD13 cell 100..200 x 100..200.
const Ring Clean_Square{{110, 110}, {190, 110}, {190, 190}, {110, 190}};

struct Clean_Case {
  const char* name;
  Ring drawn;
  Ring prepared;
};

class PolygonCleaning : public PolygonPrep, public ::testing::WithParamInterface<Clean_Case> {};

TEST_P(PolygonCleaning, GivesTheCleanClockwiseRing) {
  test::Add_Polygon(GetParam().drawn);
  Poly_Prepare(0);
  ASSERT_EQ(Gs.Work_Object_Count, 1);
  EXPECT_EQ(test::Work_A_Ring(1), GetParam().prepared);
  EXPECT_EQ(Gs.Has_Rings, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonCleaning,
    ::testing::Values(
        Clean_Case{"clockwise_kept", Clean_Square, Clean_Square},
        Clean_Case{"counter_clockwise_reversed",
                   {{110, 110}, {110, 190}, {190, 190}, {190, 110}},
                   {{190, 110}, {190, 190}, {110, 190}, {110, 110}}},
        Clean_Case{"first_point_repeated_at_end", {{110, 110}, {190, 110}, {190, 190}, {110, 190}, {110, 110}}, Clean_Square},
        // The closing point given twice: both copies go, not only the last one.
        Clean_Case{"closing_point_doubled",
                   {{110, 110}, {190, 110}, {190, 190}, {110, 190}, {110, 110}, {110, 110}},
                   Clean_Square},
        Clean_Case{"repeats_inside_the_ring",
                   {{110, 110}, {190, 110}, {190, 110}, {190, 110}, {190, 190}, {110, 190}},
                   Clean_Square},
        Clean_Case{"collinear_middle_removed", {{110, 110}, {150, 110}, {190, 110}, {190, 190}, {110, 190}}, Clean_Square},
        Clean_Case{"collinear_on_vertical_edge_removed",
                   {{110, 110}, {190, 110}, {190, 150}, {190, 190}, {110, 190}},
                   Clean_Square},
        Clean_Case{"first_point_never_removed",
                   {{150, 110}, {190, 110}, {190, 190}, {110, 190}, {110, 110}},
                   {{150, 110}, {190, 110}, {190, 190}, {110, 190}, {110, 110}}}),
    [](const ::testing::TestParamInfo<Clean_Case>& info) { return std::string(info.param.name); });

TEST_F(PolygonPrep, SelectsThePolygonsOfTheModeOnly) {
  T_Obj_Attr line = New_Object_Attr();
  line.Surf_Shore = 2;
  T_Obj_Attr coast = New_Object_Attr();
  coast.Surf_Shore = 3;
  T_Obj_Attr shore = New_Object_Attr();
  shore.Surf_Shore = 1;
  int32_t lwm = test::Add_Polygon(Clean_Square, 0);
  int32_t vtp2 = test::Add_Polygon(Clean_Square, 1);
  int32_t vtp1 = test::Add_Polygon(Clean_Square, 2);
  test::Add_Object(Clean_Square, line);
  test::Add_Object(Clean_Square, coast);
  int32_t with_shore = test::Add_Object(Clean_Square, shore);
  test::Add_Polygon({{110, 110}}, 0);  // a single point
  struct {
    int16_t mode;
    std::vector<int32_t> ids;
  } cases[] = {{0, {St.Objects[lwm].Object_Id, St.Objects[with_shore].Object_Id}},
               {1, {St.Objects[vtp1].Object_Id}},
               {2, {St.Objects[vtp2].Object_Id}},
               {5, {St.Objects[vtp2].Object_Id}}};
  for (const auto& c : cases) {
    // The rings overlap: give each a code so that they are not tested against each other.
    for (int32_t i = 2; i <= St.Object_Count; ++i) St.Objects[i].Attr.Imbrication = "N" + std::to_string(i);
    Poly_Prepare(c.mode);
    std::vector<int32_t> ids;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) ids.push_back(Gs.Work_Objects[k].Object_Id);
    EXPECT_EQ(ids, c.ids) << "mode " << c.mode;
  }
}

// A figure eight among good rings is left out alone, named with its rounded crossing pixel;
// the ring with a nesting code and the one without are prepared.
TEST_F(PolygonPrep, FigureEightIsLeftOutAloneWithTheRoundedCrossingPixel) {
  // The diagonals meet at (150.5, 149.5): both halves round to the even 150.
  const int32_t eight = test::Add_Polygon({{100, 99}, {201, 200}, {201, 99}, {100, 200}});
  St.Objects[eight].Attr.Text = "Lac tiré";
  test::Add_Polygon(Clean_Square, 0, "A");
  Ring far;
  for (const auto& [x, y] : Clean_Square) far.push_back({x + 1000, y});
  test::Add_Polygon(far);
  ui_.Answer(IDOK);
  Poly_Prepare(0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, "(121) Un polygone ou une côte se croise lui-même.\r\n#" +
                                     std::to_string(St.Objects[eight].Object_Id) + " Lac tiré  Bmp pixel X:150 Y:150");
  EXPECT_EQ(Gs.Has_Rings, 1);
  EXPECT_EQ(Gs.Has_Named_Rings, 1);
  EXPECT_EQ(Gs.Cross_Pixel_X, 150);
  EXPECT_EQ(Gs.Cross_Pixel_Y, 150);
  std::set<int32_t> ids;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) ids.insert(Gs.Work_Objects[k].Object_Id);
  EXPECT_EQ(ids.count(St.Objects[eight].Object_Id), 0u);
  EXPECT_EQ(ids.size(), 2u);
}

// A lake, VTP1 or VTP2 polygon whose points lie on one line encloses nothing: it is left out
// alone, named once with the others like it, and counted as left out; the good ring is kept.
TEST_F(PolygonPrep, FlatPolygonsAreNamedAndLeftOut) {
  struct Case {
    const char* name;
    Ring drawn;
  } flat[] = {{"three in a row", {{300, 300}, {350, 320}, {400, 340}}},
              {"out and back", {{300, 400}, {380, 400}, {300, 400}}},
              {"one point twice", {{300, 500}, {300, 500}}},
              {"four in a row, out of order", {{300, 600}, {400, 600}, {350, 600}, {380, 600}}},
              // Once handed on as a two-point polygon.
              {"two points", {{110, 700}, {190, 750}}}};
  for (int16_t mode : {0, 1, 2}) {
    test::Reset_Project();
    Gs = Gen_State{};
    ui_.boxes.clear();
    const int16_t kind = mode == 0 ? 0 : mode == 1 ? 2 : 1;
    const int32_t good = test::Add_Polygon(Clean_Square, kind);
    std::vector<int32_t> ids;
    for (const Case& c : flat) {
      const int32_t o = test::Add_Polygon(c.drawn, kind);
      St.Objects[o].Attr.Text = c.name;
      ids.push_back(St.Objects[o].Object_Id);
    }
    Gen_Run_Begin();
    Gen_Step_Begin("LWM");
    ui_.Answer(IDOK);
    Poly_Prepare(mode);
    ASSERT_EQ(ui_.boxes.size(), 1u) << "mode " << mode;
    const std::string& prompt = ui_.boxes[0].Prompt;
    EXPECT_EQ(prompt.substr(0, 6), "(147) ") << prompt;
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_NE(prompt.find("#" + std::to_string(ids[i]) + " " + flat[i].name), std::string::npos) << prompt;
    std::set<int32_t> kept;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) kept.insert(Gs.Work_Objects[k].Object_Id);
    EXPECT_EQ(kept, (std::set<int32_t>{St.Objects[good].Object_Id})) << "mode " << mode;
    EXPECT_EQ(Gen_End_Summary({"LWM"}).Left_Out, static_cast<int>(ids.size())) << "mode " << mode;
  }
}

// Three lobes: the edges cross at (50, 50), (150, 50) and (250, 50), nowhere else.
Ring Three_Lobes(int start, int subdivisions) {
  const Ring corners{{0, 0}, {100, 100}, {200, 0}, {300, 100}, {300, 0}, {200, 100}, {100, 0}, {0, 100}};
  Ring r;
  for (int c = 0; c < 8; ++c) {
    const auto& a = corners[static_cast<std::size_t>((start + c) % 8)];
    const auto& b = corners[static_cast<std::size_t>((start + c + 1) % 8)];
    for (int k = 0; k < subdivisions; ++k)
      r.push_back({a.first + (b.first - a.first) * k / subdivisions, a.second + (b.second - a.second) * k / subdivisions});
  }
  return r;
}

TEST_F(PolygonPrep, TheFirstCrossingInPairingOrderIsReported) {
  // From (0, 0) the first edge crosses the seventh; from (200, 0) the first crosses the
  // third, and the crossing with the closing edge comes after every other pair. One edge
  // per side, and seven (the box sweep of long rings): the same pair wins.
  for (int subdivisions : {1, 7}) {
    test::Fill_Work_A({Three_Lobes(0, subdivisions)});
    ASSERT_EQ(Ring_Self_Intersects(1), 1);
    EXPECT_EQ(Gs.Cross_Pixel_X, 50) << subdivisions;
    EXPECT_EQ(Gs.Cross_Pixel_Y, 50) << subdivisions;
    test::Fill_Work_A({Three_Lobes(2, subdivisions)});
    ASSERT_EQ(Ring_Self_Intersects(1), 1);
    EXPECT_EQ(Gs.Cross_Pixel_X, 250) << subdivisions;
    EXPECT_EQ(Gs.Cross_Pixel_Y, 50) << subdivisions;
  }
}

TEST_F(PolygonPrep, TouchingAtAVertexIsACrossingAndNeighboursAreNot) {
  // A long ring whose vertex 30 lies on the opposite edge (a pinch), and the same ring open.
  Ring pinched, open;
  for (int k = 0; k < 30; ++k) pinched.push_back({10.0 * k, 0});
  pinched.push_back({150, 100});  // vertex on the edge y = 100 below
  for (int k = 29; k >= 0; --k) pinched.push_back({10.0 * k, 100});  // passes through (150, 100)
  test::Fill_Work_A({pinched});
  EXPECT_EQ(Ring_Self_Intersects(1), 1);
  EXPECT_EQ(Gs.Cross_Pixel_X, 150);
  EXPECT_EQ(Gs.Cross_Pixel_Y, 100);
  for (int k = 0; k < 30; ++k) open.push_back({10.0 * k, 0});
  open.push_back({150, 50});
  for (int k = 29; k >= 0; --k) open.push_back({10.0 * k, 100});
  test::Fill_Work_A({open});
  EXPECT_EQ(Ring_Self_Intersects(1), 0);
  EXPECT_EQ(Self_Intersection_Find(), 0);
}

void Set_Codes(const std::vector<std::string>& codes) {
  for (std::size_t k = 0; k < codes.size(); ++k) {
    T_Obj_Attr a = New_Object_Attr();
    a.Imbrication = codes[k];
    Gs.Work_Objects[static_cast<int32_t>(k) + 1].Attr = std::make_shared<const T_Obj_Attr>(a);
  }
}

TEST_F(PolygonPrep, NestingCodesGroupByTheirFirstThreeCharacters) {
  test::Fill_Work_A({Clean_Square, Clean_Square, Clean_Square, Clean_Square, Clean_Square});
  Set_Codes({"ABC1", "ABC3", "XYZ", "ABC2", ""});
  Name_Groups_Build();
  EXPECT_EQ(Gs.Has_Named_Rings, 1);
  struct {
    int32_t k, work_a, work_b;
  } expected[] = {{1, 3, 1}, {2, 1, 1}, {3, 1, 3}, {4, 2, 1}, {5, 0, 0}};
  for (const auto& e : expected) {
    EXPECT_EQ(Gs.Work_Objects[e.k].Work_A, e.work_a) << e.k;
    EXPECT_EQ(Gs.Work_Objects[e.k].Work_B, e.work_b) << e.k;
  }
}

TEST_F(PolygonPrep, EqualNestingCodesTakeTheExchangeSortOrder) {
  // The pass from ring 1 swaps with the larger code of ring 3, which moves ring 1 behind
  // ring 2: ring 2 ranks first.
  test::Fill_Work_A({Clean_Square, Clean_Square, Clean_Square});
  Set_Codes({"AB1", "AB1", "ZZ"});
  Name_Groups_Build();
  EXPECT_EQ(Gs.Work_Objects[2].Work_A, 1);
  EXPECT_EQ(Gs.Work_Objects[1].Work_A, 2);
  EXPECT_EQ(Gs.Work_Objects[1].Work_B, 1);
  EXPECT_EQ(Gs.Work_Objects[2].Work_B, 1);
}

// Rings without a nesting code that cross or touch cannot be nested: each pair is named
// with the place where they meet, in the user's language; only those rings are left out,
// and the others are prepared.
TEST_F(PolygonPrep, MeetingRingsWithoutCodeAreNamedAndLeftOut) {
  const Ring lake{{110, 110}, {390, 110}, {390, 390}, {110, 390}};
  const Ring far_lake{{1210, 1210}, {1290, 1210}, {1290, 1290}, {1210, 1290}};
  struct Case {
    const char* name;
    std::vector<Ring> rings;
    std::vector<std::string> pairs;  // "a/b (X x, Y y)" by drawing order, 1-based
    std::vector<int> kept;
  };
  const std::vector<Case> cases = {
      {"island touching its lake at a vertex",
       {lake, {{110, 250}, {200, 200}, {250, 300}}, far_lake},
       {"1/2 (X 110, Y 250)"},
       {3}},
      {"crossing squares",
       {Clean_Square, {{150, 150}, {250, 150}, {250, 250}, {150, 250}}, far_lake},
       {"1/2 (X 190, Y 150)"},
       {3}},
      {"a chain of three",
       {far_lake, {{110, 110}, {200, 110}, {200, 200}, {110, 200}}, {{200, 150}, {300, 150}, {300, 250}},
        {{300, 250}, {400, 300}, {350, 400}}, {{2000, 2000}, {2100, 2000}, {2100, 2100}}},
       {"2/3 (X 200, Y 150)", "3/4 (X 300, Y 250)"},
       {1, 5}},
  };
  for (const char* language : {"FR", "US"})
    for (const Case& c : cases) {
      test::Reset_Project();
      Gs = Gen_State{};
      test::Set_Test_Calibration();
      St.Language = language;
      std::vector<int32_t> ids;
      for (std::size_t k = 0; k < c.rings.size(); ++k) {
        const int32_t o = test::Add_Polygon(c.rings[k]);
        St.Objects[o].Attr.Text = "Lac " + std::to_string(k + 1);
        ids.push_back(St.Objects[o].Object_Id);
      }
      ui_.boxes.clear();
      ui_.Answer(IDOK);
      Poly_Prepare(0);
      const std::string what = std::string(c.name) + " " + language;
      ASSERT_EQ(ui_.boxes.size(), 1u) << what;
      const std::string& prompt = ui_.boxes[0].Prompt;
      EXPECT_EQ(prompt.substr(0, 6), std::string(language) == "FR" ? "(123) " : "(623) ") << prompt;
      for (const std::string& pair : c.pairs) {
        const int a = pair[0] - '0', b = pair[2] - '0';
        const std::string line = "#" + std::to_string(ids[static_cast<std::size_t>(a - 1)]) + " Lac " +
                                 std::to_string(a) + " / #" + std::to_string(ids[static_cast<std::size_t>(b - 1)]) +
                                 " Lac " + std::to_string(b) + " " + pair.substr(4);
        EXPECT_NE(prompt.find(line), std::string::npos) << what << ": " << line << " in " << prompt;
      }
      std::set<int32_t> written;
      for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) written.insert(Gs.Work_Objects[k].Object_Id);
      std::set<int32_t> want;
      for (int k : c.kept) want.insert(ids[static_cast<std::size_t>(k - 1)]);
      EXPECT_EQ(written, want) << what;
      EXPECT_EQ(Gs.Has_Rings, 1) << what;
    }
}

TEST_F(PolygonPrep, CrossingRingsWithCodesAreNotTestedAgainstEachOther) {
  test::Add_Polygon(Clean_Square, 0, "AAA");
  test::Add_Polygon({{150, 150}, {190, 150}, {190, 190}, {150, 190}}, 0, "AAB");
  Poly_Prepare(0);
  EXPECT_EQ(Gs.Has_Named_Rings, 1);
  EXPECT_EQ(Gs.Has_Rings, 0);
  EXPECT_EQ(Gs.Work_Object_Count, 2);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The cleaning loops as written out step by step, shifting the ring at every removal.
int32_t Stepwise_Repeats(std::vector<T_Work_Point>& r, int32_t m) {
  r.resize(static_cast<std::size_t>(m) + 2);
  r[static_cast<std::size_t>(m) + 1] = r[1];
  int32_t k = 1;
  while (m >= 1) {
    if (r[static_cast<std::size_t>(k) + 1] == r[static_cast<std::size_t>(k)]) {
      r.erase(r.begin() + k);
      --m;
      if (k > m) break;  // the copy of the first point is compared with the last one too
    } else {
      if (k == m) break;
      ++k;
    }
  }
  return m;
}

int32_t Stepwise_Collinear(std::vector<T_Work_Point>& r, int32_t m) {
  r.resize(static_cast<std::size_t>(m) + 2);
  r[static_cast<std::size_t>(m) + 1] = r[1];
  int32_t k = 1;
  for (;;) {
    const T_Work_Point &a = r[static_cast<std::size_t>(k)], &b = r[static_cast<std::size_t>(k) + 1],
                       &c = r[static_cast<std::size_t>(k) + 2];
    if (Perp_Foot_Position(a.X, a.Y, b.X, b.Y, c.X, c.Y) == 0) {
      r.erase(r.begin() + k + 1);
      --m;
      if (k >= m - 1) break;
    } else {
      if (k == m - 1) break;
      ++k;
    }
  }
  return m;
}

TEST(RingCleaning, OnePassMatchesTheStepwiseLoops) {
  // Points of a 4 x 4 grid: many repeats and many collinear runs.
  std::mt19937 rng(17);
  for (int run = 0; run < 5000; ++run) {
    int n = std::uniform_int_distribution<int>(1, 14)(rng);
    std::vector<T_Work_Point> r(1);
    for (int i = 0; i < n; ++i)
      r.push_back({static_cast<double>(rng() % 4), static_cast<double>(rng() % 4)});
    std::vector<T_Work_Point> a = r, b = r;
    int32_t ma = Ring_Remove_Repeats(a, n), mb = Stepwise_Repeats(b, n);
    ASSERT_EQ(ma, mb) << run;
    ASSERT_TRUE(std::equal(a.begin() + 1, a.begin() + 1 + ma, b.begin() + 1)) << run;
    if (ma < 3) continue;
    int32_t ca = Ring_Remove_Collinear(a, ma), cb = Stepwise_Collinear(b, mb);
    ASSERT_EQ(ca, cb) << run;
    ASSERT_TRUE(std::equal(a.begin() + 1, a.begin() + 1 + ca, b.begin() + 1)) << run;
  }
}

}  // namespace
}  // namespace vx
