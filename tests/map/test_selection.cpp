// The exits of the object sub-tools: what each step leaves set, hidden and drawn red.
#include <gtest/gtest.h>

#include "map/layer_objects.h"
#include "map/selection.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

using test::Fake_Surface;

// A snapshot of every sub-tool flag plus the selected object and point, so one EXPECT_EQ checks
// them all at once. Expected values are brace lists in field order: the twelve int16_t flags, then
// Sel_Object, then Sel_Point.
struct Flags {
  int16_t New_Object, Tool_Select_Object, Tool_Insert_Point, Tool_Extend, Tool_Select_Point, Pick_Pending, Extending,
      Move_Ready, Insert_At_Start, Object_Selected, Point_Selected, Redraw_One_Pending;
  int32_t Sel_Object, Sel_Point;
  // Copies St's fields in the same order as the declaration, so a new field must go here and into
  // every expected brace list at the same position.
  static Flags Now() {
    return {St.New_Object,     St.Tool_Select_Object, St.Tool_Insert_Point, St.Tool_Extend,
            St.Tool_Select_Point, St.Pick_Pending,    St.Extending,         St.Move_Ready,
            St.Insert_At_Start, St.Object_Selected,   St.Point_Selected,    St.Redraw_One_Pending,
            St.Sel_Object,      St.Sel_Point};
  }
  // The defaulted comparison compares every member, so a flag left set anywhere fails the test.
  friend bool operator==(const Flags&, const Flags&) = default;
};

// Gives gtest labelled fields to print for both sides when a Flags comparison fails.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
  return os << "new " << f.New_Object << " selobj-tool " << f.Tool_Select_Object << " insert " << f.Tool_Insert_Point
            << " extend " << f.Tool_Extend << " selpt-tool " << f.Tool_Select_Point << " pick " << f.Pick_Pending
            << " extending " << f.Extending << " ready " << f.Move_Ready << " at-start " << f.Insert_At_Start
            << " objsel " << f.Object_Selected << " ptsel " << f.Point_Selected << " redraw "
            << f.Redraw_One_Pending << " obj " << f.Sel_Object << " pt " << f.Sel_Point;
}

class Selection_Test : public ::testing::Test {
 protected:
  // Tests that loop call SetUp again so each case starts on a fresh map. The fixture and its
  // surface `s` are not rebuilt, which is why those loops also clear s.pic.
  void SetUp() override {
    test::Map_Fresh(200, 150, 1.0, 0, 0);
    // The "no map shown" case sets this back to 0; it expects New_Object to stay set.
    St.Map_Displayed = 1;
  }
  // An object of `points` vertices at (10,10), (50,10), (90,10), selected.
  int32_t Selected(int points) {
    std::vector<std::pair<double, double>> v = {{10, 10}, {50, 10}, {90, 10}};
    // Shrinks the list to the first `points` vertices, so 1 gives a one-point object at (10,10).
    v.resize(static_cast<std::size_t>(points));
    // On a fresh map the first object made gets index 2, which is why the expected Flags end with
    // Sel_Object 2.
    const int32_t o = test::Object_Make(v);
    St.Object_Selected = 1;
    St.Sel_Object = o;
    return o;
  }
  // The segments drawn, as pairs of vertex x positions, each with its colour.
  std::vector<std::tuple<int32_t, int32_t, int32_t>> Drawn() const {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
    // A line through x positions 10, 50, 90 gives (10,50) and (50,90), both with that line's
    // colour. Pairs keep the drawing direction, so (90,50) means drawn from the last point back to
    // the previous one.
    for (const auto& l : s.pic.lines)
      for (std::size_t i = 1; i < l.Pts.size(); ++i) out.emplace_back(l.Pts[i - 1].x, l.Pts[i].x, l.Colour);
    return out;
  }
  // Same size as the map set up in SetUp. Tests read its ln1, ln2 and cercle visibility and the
  // lines drawn on pic.
  Fake_Surface s{200, 150};
};

using Segments = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

TEST_F(Selection_Test, ExtensionRunningEndsWithItsLastPointSelected) {
  Selected(3);
  St.Tool_Extend = 1;
  St.Extending = 1;
  St.Sel_Point = 3;
  s.ln1.visible = true;
  s.cercle.visible = true;
  Sub_Tool_End();
  // The extension ends in point selection on its last point: Tool_Select_Point, Move_Ready,
  // Object_Selected and Point_Selected are 1, with Sel_Object 2 and Sel_Point 3.
  Flags want{0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 2, 3};
  EXPECT_EQ(Flags::Now(), want);
  EXPECT_FALSE(s.ln1.visible);
  EXPECT_TRUE(s.cercle.visible) << "the circle comes back on the last point";
  // The circle's left edge lies 5 pixels left of the last vertex, which is at x 90.
  EXPECT_DOUBLE_EQ(s.cercle.left, 90 - 5);
  EXPECT_TRUE(s.pic.lines.empty());
}

TEST_F(Selection_Test, OnePointExtensionGetsItsRedMark) {
  Selected(1);
  St.Tool_Extend = 1;
  St.Sel_Point = 1;
  Sub_Tool_End();
  // The red mark covers (10,10) and (11,11); the point-selection test below also finds it at
  // (9,9).
  EXPECT_EQ(s.pic.Pixel(10, 10), Colour_Red);
  EXPECT_EQ(s.pic.Pixel(11, 11), Colour_Red);
  EXPECT_EQ(St.Tool_Select_Point, 1);
}

TEST_F(Selection_Test, InsertionWithItsSegmentPickedWaitsForANewPick) {
  // Runs once with Insert_At_Start 0 and once with 1. Either way it is cleared afterwards.
  for (int16_t at_start : {0, 1}) {
    SetUp();
    s.pic.Clear();
    Selected(3);
    St.Tool_Insert_Point = 1;
    St.Sel_Point = 1;
    St.Sel_Point_Next = 2;
    St.Insert_At_Start = at_start;
    s.ln1.visible = s.ln2.visible = true;
    Sub_Tool_End();
    EXPECT_EQ(St.Tool_Insert_Point, 1);
    EXPECT_EQ(St.Pick_Pending, 1);
    EXPECT_EQ(St.Insert_At_Start, 0);
    EXPECT_FALSE(s.ln1.visible || s.ln2.visible);
    // The picked segment is drawn red again, except the closing one.
    EXPECT_EQ(Drawn(), (at_start ? Segments{} : Segments{{10, 50, Colour_Red}})) << "at start " << at_start;
  }
}

TEST_F(Selection_Test, GrabbedPointGetsItsSegmentsBackInRed) {
  struct Case {
    const char* name;
    int points, sel;
    Segments want;
  } cases[] = {
      {"inner point: both segments", 3, 2, {{10, 50, Colour_Red}, {50, 90, Colour_Red}}},
      {"first point: the segment to its next", 3, 1, {{10, 50, Colour_Red}}},
      {"last point: the segment to its previous", 3, 3, {{90, 50, Colour_Red}}},
  };
  for (const Case& c : cases) {
    SetUp();
    s.pic.Clear();
    Selected(c.points);
    St.Tool_Select_Point = 1;
    St.Move_Ready = 0;
    St.Sel_Point = c.sel;
    // Neighbours wrap round the three points, so point 1's previous is 3 and point 3's next is 1.
    // The expected segments show that the wrapped neighbour's segment is not redrawn.
    St.Move_Prev_Point = c.sel == 1 ? 3 : c.sel - 1;
    St.Move_Next_Point = c.sel == 3 ? 1 : c.sel + 1;
    s.ln1.visible = s.ln2.visible = true;
    Sub_Tool_End();
    EXPECT_EQ(Drawn(), c.want) << c.name;
    EXPECT_FALSE(s.ln1.visible || s.ln2.visible) << c.name;
    EXPECT_EQ(St.Tool_Select_Point, 0) << c.name;
    EXPECT_EQ(St.Move_Ready, 0) << c.name;
    EXPECT_EQ(St.Object_Selected, 1) << c.name << ": the selection survives";
  }
  // The one-point object runs outside the loop, on a fresh map.
  SetUp();
  s.pic.Clear();
  Selected(1);
  St.Tool_Select_Point = 1;
  St.Sel_Point = 1;
  Sub_Tool_End();
  EXPECT_EQ(s.pic.Pixel(9, 9), Colour_Red) << "a one-point object gets its mark";
}

// In every case ln1 stays visible and nothing is drawn. Tool_Extend stays set where no pick is
// pending, and the circle hides only for a point selected but not grabbed.
TEST_F(Selection_Test, StepsThatOnlyClearFlags) {
  struct Case {
    const char* name;
    int16_t new_object, selected, extend, insert, select, pick, ready;
    bool map_displayed;
    Flags want;
    bool circle_after;
  } cases[] = {
      // New_Object alone is cleared; selection and markers stay.
      {"pending new object", 1, 1, 1, 0, 0, 0, 0, true, {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, true},
      {"nothing selected", 0, 0, 1, 0, 0, 0, 0, true, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 2, 2}, true},
      {"extension waiting for its pick", 0, 1, 1, 0, 0, 1, 0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, true},
      {"insertion waiting for its pick", 0, 1, 0, 1, 0, 1, 0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, true},
      {"point pick pending", 0, 1, 0, 0, 1, 1, 1, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, true},
      {"point selected, not grabbed", 0, 1, 0, 0, 1, 0, 1, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, false},
      {"no sub-tool", 0, 1, 0, 0, 0, 0, 0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, true},
      {"no map shown", 1, 1, 1, 0, 0, 0, 0, false, {1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    s.pic.Clear();
    Selected(3);
    St.Map_Displayed = c.map_displayed ? 1 : 0;
    St.Object_Selected = c.selected;
    St.Point_Selected = 1;
    St.Sel_Point = 2;
    St.New_Object = c.new_object;
    St.Tool_Extend = c.extend;
    St.Tool_Insert_Point = c.insert;
    St.Tool_Select_Point = c.select;
    St.Pick_Pending = c.pick;
    St.Move_Ready = c.ready;
    s.cercle.visible = true;
    s.ln1.visible = true;
    Sub_Tool_End();
    EXPECT_EQ(Flags::Now(), c.want) << c.name;
    EXPECT_EQ(s.cercle.visible, c.circle_after) << c.name;
    EXPECT_TRUE(s.ln1.visible) << c.name;
    EXPECT_TRUE(s.pic.lines.empty()) << c.name;
  }
}

// With Redraw_One_Pending set, the pending object is drawn in blue. Only the selection flags and
// indices are left set.
TEST_F(Selection_Test, EndAllDuringAnExtensionLeavesOnlyTheSelection) {
  const int32_t o = Selected(3);
  St.Tool_Extend = 1;
  St.Extending = 1;
  St.Sel_Point = 3;
  St.Redraw_One_Pending = 1;
  St.Redraw_Object = o;
  s.ln1.visible = true;
  s.cercle.visible = true;
  Selection_End_All();
  EXPECT_EQ(Flags::Now(), (Flags{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, o, 3}));
  EXPECT_FALSE(s.cercle.visible);
  EXPECT_FALSE(s.ln1.visible);
  // The pending object is drawn once in its own colour.
  EXPECT_EQ(Drawn(), (Segments{{10, 50, Colour_Blue}, {50, 90, Colour_Blue}}));
}

// Each reset is checked right after `arm` sets every flag. The short reset keeps Insert_At_Start,
// Object_Selected, Point_Selected and Redraw_One_Pending. The full reset keeps only
// Insert_At_Start, and both keep Sel_Object and Sel_Point.
TEST_F(Selection_Test, ResetsClearTheirFlagsOnly) {
  Selected(3);
  auto arm = [] {
    St.New_Object = St.Tool_Select_Object = St.Tool_Insert_Point = St.Tool_Extend = St.Tool_Select_Point = 1;
    St.Pick_Pending = St.Extending = St.Move_Ready = St.Insert_At_Start = 1;
    St.Point_Selected = St.Redraw_One_Pending = 1;
    St.Sel_Point = 2;
  };
  arm();
  Selection_Reset_Short();
  EXPECT_EQ(Flags::Now(), (Flags{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2}));
  arm();
  Edit_State_Reset();
  EXPECT_EQ(Flags::Now(), (Flags{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 2}));
  // Redraw_One_Pending is 0 after the full reset, so this draws nothing.
  Obj_Redraw_Pending();
  EXPECT_TRUE(s.pic.lines.empty()) << "nothing pending after the reset";
}

}  // namespace
}  // namespace vx
