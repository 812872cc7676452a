// The object editor's picks and chain edits, measured in view pixels of a plain view.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/numbers.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/readout.h"
#include "tests/map/chain_check.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

using Pts = std::vector<std::pair<double, double>>;

class Object_Edit_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zoom 2 with map (100, 50) at the top-left: view = 2 x (map - origin).
    test::Map_Fresh(400, 300, 2.0, 100, 50);
  }
  // Map position whose view position is (vx, vy).
  static std::pair<double, double> Map_Of(double vx, double vy) { return {100 + vx / 2, 50 + vy / 2}; }
  static int32_t Make(const Pts& view_pts, int16_t surf_shore = 0, int16_t fermer = 1) {
    Pts map;
    for (const auto& [x, y] : view_pts) map.push_back(Map_Of(x, y));
    T_Obj_Attr a;
    a.Surf_Shore = surf_shore;
    a.Fermer_Line = fermer;
    return test::Object_Make(map, a);
  }
  int32_t Pt(int32_t obj, int k) const {
    int32_t p = St.Objects[obj].First_Point;
    while (k-- > 0) p = St.Points[p].Next;
    return p;
  }
};

TEST_F(Object_Edit_Test, SegmentDistance) {
  struct Case {
    Pts seg;
    double x, y, want;
  } cases[] = {
      {{{10, 10}, {10, 50}}, 14, 30, 4},     // vertical, beside within its span
      {{{10, 10}, {10, 50}}, 14, 60, -1},    // vertical, beyond its end
      {{{10, 50}, {10, 10}}, 6, 50, 4},      // either order, an end included
      {{{10, 10}, {60, 10}}, 30, 7, 3},      // horizontal
      {{{10, 10}, {60, 10}}, 61, 7, -1},
      {{{0, 0}, {40, 40}}, 0, 40, std::sqrt(800.0)},  // oblique, foot at (20, 20)
      {{{0, 0}, {40, 40}}, 50, 60, -1},              // foot beyond (40, 40)
  };
  for (const Case& c : cases) {
    const int32_t o = Make(c.seg);
    const double d = Segment_Distance(Pt(o, 0), Pt(o, 1), c.x, c.y);
    EXPECT_NEAR(d, c.want, 1e-9) << c.x << "," << c.y;
  }
}

TEST_F(Object_Edit_Test, NearestObjectTiesGoToTheLowerIndexAndEmptyObjectsAreSkipped) {
  const int32_t empty = Object_Add();
  const int32_t a = Make({{0, 0}, {100, 0}});
  const int32_t b = Make({{0, 20}, {100, 40}});
  EXPECT_EQ(Nearest_Object(50, 10), a);  // 50 from a's vertices and b's (0,20) alike
  EXPECT_EQ(Nearest_Object(95, 35), b);
  EXPECT_NE(Nearest_Object(0, 0), empty);
  St.Object_Count = empty;
  EXPECT_EQ(Nearest_Object(0, 0), 0);
}

TEST_F(Object_Edit_Test, NearestEndAndVertex) {
  const int32_t o = Make({{0, 0}, {50, 50}, {100, 0}});
  EXPECT_EQ(Nearest_End(o, 50, 10), Pt(o, 2));  // equally near: the last point
  EXPECT_EQ(Nearest_End(o, 10, 10), Pt(o, 0));
  EXPECT_EQ(Nearest_Vertex(o, 50, 40), Pt(o, 1));
  EXPECT_EQ(Nearest_Vertex(o, 50, 0), Pt(o, 0));  // three-way tie with the first: earliest wins
  const int32_t one = Make({{7, 7}});
  EXPECT_EQ(Nearest_End(one, 500, 500), Pt(one, 0));
}

TEST_F(Object_Edit_Test, SegmentPickClosingSegmentOnlyOnClosedObjects) {
  // A triangle, and the same shape as an open line, a coastline and a closed line; the click
  // lies nearest to the side from the last point back to the first.
  const Pts tri = {{0, 0}, {100, 0}, {100, 100}};
  struct Case {
    int16_t surf_shore, fermer;
    bool closing;
  } cases[] = {{0, 1, true}, {1, 0, true}, {2, 1, true}, {2, 0, false}, {3, 1, false}};
  for (const Case& c : cases) {
    const int32_t o = Make(tri, c.surf_shore, c.fermer);
    Segment_Pick pick;
    ASSERT_TRUE(Nearest_Segment(o, 70, 60, pick));
    if (c.closing) {
      EXPECT_TRUE(pick.At_Start) << c.surf_shore << "/" << c.fermer;
      EXPECT_EQ(pick.P1, Pt(o, 0));
      EXPECT_EQ(pick.P2, Pt(o, 2));
    } else {
      EXPECT_FALSE(pick.At_Start) << c.surf_shore << "/" << c.fermer;
      EXPECT_EQ(pick.P1, Pt(o, 1));  // the chain segment (100,0)-(100,100)
      EXPECT_EQ(pick.P2, Pt(o, 2));
    }
  }
}

TEST_F(Object_Edit_Test, SegmentPickOfTwoPointsAndOfFeetAllBeside) {
  const int32_t poly = Make({{0, 0}, {100, 0}}, 0);
  const int32_t line = Make({{0, 0}, {100, 0}}, 2, 0);
  Segment_Pick pick;
  ASSERT_TRUE(Nearest_Segment(poly, 50, 5, pick));
  EXPECT_TRUE(pick.At_Start);
  ASSERT_TRUE(Nearest_Segment(line, 50, 5, pick));
  EXPECT_FALSE(pick.At_Start);
  EXPECT_EQ(pick.P1, Pt(line, 0));
  EXPECT_EQ(pick.P2, Pt(line, 1));
  // An open zig-zag whose every foot falls outside its segment for a click far to the left:
  // the segment whose ends are nearest on average wins.
  const int32_t zig = Make({{100, 0}, {200, 100}, {300, 0}}, 2, 0);
  ASSERT_TRUE(Nearest_Segment(zig, -200, 50, pick));
  EXPECT_EQ(pick.P1, Pt(zig, 0));
  EXPECT_EQ(pick.P2, Pt(zig, 1));
  const int32_t one = Make({{1, 1}});
  EXPECT_FALSE(Nearest_Segment(one, 0, 0, pick));
}

// Random appends at both ends, inserts and unlinks keep the chain sound and in the order a
// plain list would have.
TEST_F(Object_Edit_Test, ChainEditsKeepTheChainSound) {
  std::mt19937 rng(15);
  for (int round = 0; round < 40; ++round) {
    const int32_t o = Make({{1, 1}});
    std::vector<int32_t> model = {St.Objects[o].First_Point};
    for (int step = 0; step < 30; ++step) {
      const int kind = static_cast<int>(rng() % 4);
      const double x = rng() % 500, y = rng() % 500;
      if (kind == 0) {
        model.push_back(Point_Append_At_End(o, St.Objects[o].Last_Point, x, y));
      } else if (kind == 1 && model.size() >= 2) {
        model.insert(model.begin(), Point_Append_At_End(o, St.Objects[o].First_Point, x, y));
      } else if (kind == 2 && model.size() >= 2) {
        const std::size_t k = rng() % model.size();
        if (k + 1 < model.size())
          model.insert(model.begin() + static_cast<long>(k) + 1, Point_Insert(o, model[k], model[k + 1], false, x, y));
        else
          model.insert(model.begin(), Point_Insert(o, model[0], model.back(), true, x, y));
      } else if (kind == 3 && model.size() >= 2) {
        const std::size_t k = rng() % model.size();
        Point_Unlink(o, model[k]);
        model.erase(model.begin() + static_cast<long>(k));
      }
      ASSERT_TRUE(test::Chain_Sound(o)) << "round " << round << " step " << step;
      std::vector<int32_t> walked;
      Chain_Walk(o, [&](int32_t p) { walked.push_back(p); });
      ASSERT_EQ(walked, model);
    }
  }
}

// A point of another object, or of no object's end or segment, changes no chain and tells
// the index nothing: the edits refuse it.
TEST_F(Object_Edit_Test, ChainEditsRefusePointsOfAnotherObject) {
  const int32_t a = Make({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  const int32_t b = Make({{0, 50}, {10, 50}, {20, 50}});
  struct Case {
    const char* name;
    std::function<bool()> edit;  // true when the edit was made
  } cases[] = {
      {"append after A's last point to B", [&] { return Point_Append_At_End(b, St.Objects[a].Last_Point, 5, 5) != 0; }},
      {"append after B's inner point", [&] { return Point_Append_At_End(b, Pt(b, 1), 5, 5) != 0; }},
      {"insert into A's segment through B", [&] { return Point_Insert(b, Pt(a, 0), Pt(a, 1), false, 5, 5) != 0; }},
      {"insert before A's first point through B", [&] { return Point_Insert(b, Pt(a, 0), 0, true, 5, 5) != 0; }},
      {"insert between B's points that are not neighbours", [&] { return Point_Insert(b, Pt(b, 0), Pt(b, 2), false, 5, 5) != 0; }},
      {"unlink A's inner point through B", [&] { return Point_Unlink(b, Pt(a, 1)); }},
      {"unlink A's first point through B", [&] { return Point_Unlink(b, Pt(a, 0)); }},
      {"unlink A's last point through B", [&] { return Point_Unlink(b, Pt(a, 3)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pts chain_a = test::Chain_Points(a), chain_b = test::Chain_Points(b);
    const int32_t used = St.Points_Used;
    EXPECT_FALSE(c.edit());
    EXPECT_EQ(test::Chain_Points(a), chain_a);
    EXPECT_EQ(test::Chain_Points(b), chain_b);
    EXPECT_EQ(St.Objects[a].Point_Count, 4);
    EXPECT_EQ(St.Objects[b].Point_Count, 3);
    EXPECT_EQ(St.Points_Used, used);
    EXPECT_TRUE(test::Chain_Sound(a));
    EXPECT_TRUE(test::Chain_Sound(b));
  }
  EXPECT_TRUE(Point_Of_Object(a, Pt(a, 2)));
  EXPECT_FALSE(Point_Of_Object(b, Pt(a, 2)));
  EXPECT_FALSE(Point_Of_Object(b, 0));
}

TEST_F(Object_Edit_Test, TabWalkSkipsObjectsWithoutPointsAndWraps) {
  const int32_t a = Make({{0, 0}});
  const int32_t empty = Object_Add();
  const int32_t c = Make({{5, 5}});
  struct Case {
    int32_t from, want;
  } cases[] = {{0, a}, {a, c}, {empty, c}, {c, a}};
  for (const Case& k : cases) EXPECT_EQ(Next_Object_With_Points(k.from), k.want) << k.from;
  // The only object with points is found again from itself.
  St.Objects[a].Point_Count = 0;
  EXPECT_EQ(Next_Object_With_Points(c), c);
  St.Objects[c].Point_Count = 0;
  EXPECT_EQ(Next_Object_With_Points(0), 0);
  St.Object_Count = 1;
  EXPECT_EQ(Next_Object_With_Points(0), 0);
}

TEST_F(Object_Edit_Test, NudgeSteps) {
  struct Case {
    int key, shift;
    double zoom, dx, dy;
    bool ok;
  } cases[] = {
      {39, 2, 2.0, 2.5, 0, true},   // Ctrl+Right at zoom 2
      {38, 1, 0.5, 0, -2, true},    // Shift+Up at zoom 0.5
      {37, 4, 1.0, -20, 0, true},   // Alt+Left
      {40, 1, 1.0, 0, 1, true},     // Shift+Down
      {39, 3, 1.0, 0, 0, false},    // Shift+Ctrl
      {39, 0, 1.0, 0, 0, false},
      {65, 1, 1.0, 0, 0, false},
  };
  for (const Case& c : cases) {
    double dx = 0, dy = 0;
    EXPECT_EQ(Nudge_Step(c.key, c.shift, c.zoom, dx, dy), c.ok) << c.key << "/" << c.shift;
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(dx, c.dx);
    EXPECT_DOUBLE_EQ(dy, c.dy);
  }
}

TEST_F(Object_Edit_Test, NudgeOfABoundPolygonStaysInsideItsTexture) {
  const int32_t im = Image_Add();
  St.Images[im].In_Use = 1;
  St.Images[im].X1 = 0;
  St.Images[im].Y1 = 0;
  St.Images[im].X2 = 200;
  St.Images[im].Y2 = 200;
  T_Obj_Attr a;
  a.Lwm_Vtp2 = 2;
  a.Vtp1_Spec_Nor = 0;
  a.Linked_Image = St.Images[im].Image_Id;
  const int32_t o = test::Object_Make({{200, 50}, {150, 100}, {180, 10}}, a);
  EXPECT_FALSE(Object_Nudge(o, 1, 0));
  EXPECT_EQ(test::Chain_Points(o), (Pts{{200, 50}, {150, 100}, {180, 10}}));
  EXPECT_TRUE(Object_Nudge(o, -1, 0));
  EXPECT_EQ(test::Chain_Points(o), (Pts{{199, 50}, {149, 100}, {179, 10}}));
  // A polygon with its own textures, or bound to an id no texture carries, moves freely.
  St.Objects[o].Attr.Vtp1_Spec_Nor = 1;
  EXPECT_TRUE(Object_Nudge(o, 5, 0));
  St.Objects[o].Attr.Vtp1_Spec_Nor = 0;
  St.Objects[o].Attr.Linked_Image = 99;
  EXPECT_TRUE(Object_Nudge(o, 5, 0));
  EXPECT_EQ(test::Chain_Points(o), (Pts{{209, 50}, {159, 100}, {189, 10}}));
}

TEST(Readout, DecimalDegreesAreCutTowardMinusInfinity) {
  const char sep = Decimal_Separator();
  struct Case {
    double deg;
    const char* dot;
  } cases[] = {{45.123456789, "45.1234567"}, {-12.34567891, "-12.345679"}, {5.5, "5.5"}, {-0.25000001, "-0.2500001"}};
  for (char s : {'.', ','}) {
    Set_Decimal_Separator(s);
    for (const Case& c : cases) {
      std::string want = c.dot;
      for (char& ch : want)
        if (ch == '.') ch = s;
      EXPECT_EQ(Degrees_Cut_7(c.deg), want);
    }
  }
  Set_Decimal_Separator(sep);
}

TEST(Readout, TextsOfAPixel) {
  St = State{};
  test::Grid_Calibrate(4, 4, 255);
  // Map pixel 12 right of and 250 below the north-west corner of grid cell (2, 3).
  const Readout_Texts t = Readout_Of(255 + 12, 2 * 255 + 250);
  const T_Cell_Key k = test::Test_Cell_Key(2, 3);
  EXPECT_EQ(t[0], "Mouse 267x760");
  EXPECT_EQ(t[5], "C: " + std::to_string(k.Col8) + "-" + std::to_string(k.Row8) + "  A: " + std::to_string(k.Col13) +
                      "-" + std::to_string(k.Row13) + "  x,y 12-250");
  EXPECT_EQ(t[6].size(), 15u + 6u);
  EXPECT_EQ(t[6].substr(15), "xx.Bmp");
  EXPECT_EQ(t[1].substr(0, 1), "N");
  EXPECT_EQ(t[2].substr(0, 1), "E");
  // Calibration points on one row give no slope: the north-west latitude, not a division by 0.
  St.Cal_SE_Y = St.Cal_NW_Y;
  EXPECT_EQ(Readout_Of(0, 500)[3], Degrees_Cut_7(St.Cal_NW_Lat));
}

}  // namespace
}  // namespace vx
