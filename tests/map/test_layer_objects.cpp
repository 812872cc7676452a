// Objects on the map: colours by kind, the chain walk, the three whole layers and the
// markers that a redraw places again for the new view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/numbers.h"
#include "map/layer_objects.h"
#include "map/view.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

using test::Fake_Surface;
using test::Object_Make;

// Each test starts from Map_Fresh with the surface's 200 by 150 size, and draws into s, a fake 200
// by 150 surface. Checks read s.pic: Pixel for what was painted, lines for what was handed over,
// and mode_ and width_ for the pen it was left with.
class Layer_Objects_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Map_Fresh(200, 150, 1.0, 0, 0);
  }
  Fake_Surface s{200, 150};
};

// Sets only the three kind fields that the colour rules below read. Every other field keeps
// T_Obj_Attr's own defaults, which the texture tests then change by hand.
T_Obj_Attr Attr(int16_t surf_shore, int16_t lwm_vtp2, int16_t attrib) {
  T_Obj_Attr a;
  a.Surf_Shore = surf_shore;
  a.Lwm_Vtp2 = lwm_vtp2;
  a.Attrib = attrib;
  return a;
}

// The table expects blue for a water polygon (Lwm_Vtp2 0, Attrib 0) and for Surf_Shore 1, 3 or 5.
// It expects magenta for land, flatten and VTP polygons and for lines (Surf_Shore 2).
TEST_F(Layer_Objects_Test, ColourByKind) {
  struct Case {
    const char* name;
    int16_t surf_shore, lwm_vtp2, attrib;
    int32_t want;
  } cases[] = {
      {"water polygon without shore", 0, 0, 0, Colour_Blue},
      {"land polygon without shore", 0, 0, 1, Colour_Magenta},
      {"flatten polygon", 0, 0, 2, Colour_Magenta},
      {"VTP1 polygon over water", 0, 2, 0, Colour_Magenta},
      {"VTP2 polygon", 0, 1, 0, Colour_Magenta},
      {"polygon with shore", 1, 0, 1, Colour_Blue},
      {"line", 2, 0, 0, Colour_Magenta},
      {"coastline", 3, 2, 1, Colour_Blue},
      {"another coastline kind", 5, 0, 1, Colour_Blue},
  };
  for (const Case& c : cases) {
    // Each case makes the same two-point object, so only the attributes can change the colour.
    const int32_t o = Object_Make({{1, 1}, {5, 5}}, Attr(c.surf_shore, c.lwm_vtp2, c.attrib));
    EXPECT_EQ(Object_Colour_Of(o), c.want) << c.name;
  }
}

TEST_F(Layer_Objects_Test, OnlyTheSegmentsAlongTheChainAreDrawn) {
  // A triangle stored as three points: no segment closes it.
  Object_Make({{10, 10}, {50, 10}, {10, 40}}, Attr(0, 0, 0));
  // The edit layer draws with a one-pixel pen. (30,25) lies on the second segment: from (50,10) to
  // (10,40), x 30 is halfway, so y is 10 + 0.5 * 30 = 25. (10,25) would lie only on a closing
  // segment from (10,40) back to (10,10).
  Objects_Draw_Edit();
  EXPECT_EQ(s.pic.Pixel(30, 10), Colour_Blue);
  EXPECT_EQ(s.pic.Pixel(30, 25), Colour_Blue);
  EXPECT_EQ(s.pic.Pixel(10, 25), 0xFFFFFF) << "no segment from the last point back to the first";
  for (const auto& l : s.pic.lines) EXPECT_EQ(l.Width, 1);
}

TEST_F(Layer_Objects_Test, ChainWalkEndsOnADamagedChain) {
  // Three points whose last links back to the first, and a Last_Point off the chain.
  const int32_t o = Object_Make({{10, 10}, {50, 10}, {50, 50}});
  // Turns the chain into a loop and moves Last_Point off it, so the walk cannot stop on reaching
  // Last_Point. The expected 1, 2, 3 shows each point is still visited once.
  St.Points[St.Objects[o].Last_Point].Next = St.Objects[o].First_Point;
  St.Objects[o].Last_Point = 99;
  std::vector<int32_t> seen;
  Chain_Walk(o, [&](int32_t p) { seen.push_back(p); });
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
  // A link to a point that does not exist ends the walk there.
  St.Points[2].Next = 4000;
  seen.clear();
  Chain_Walk(o, [&](int32_t p) { seen.push_back(p); });
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
  Objects_Draw_Edit();
  EXPECT_EQ(s.pic.Pixel(30, 10), Colour_Blue);
  EXPECT_EQ(s.pic.Pixel(50, 30), 0xFFFFFF);
}

TEST_F(Layer_Objects_Test, OnePointObjectIsMarkedOnlyInObjectMode) {
  // 20.4 and 30.6 round to pixel (20,31), and the mark is the 3 by 3 square around it. (22,31),
  // two pixels to the right, stays white. The plain layer hands no line at all for a one-point
  // object.
  Object_Make({{20.4, 30.6}}, Attr(0, 0, 0));
  Objects_Draw_Edit();
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(s.pic.Pixel(20 + dx, 31 + dy), Colour_Blue) << dx << "," << dy;
  EXPECT_EQ(s.pic.Pixel(22, 31), 0xFFFFFF);
  s.pic.Clear();
  Objects_Draw_Plain();
  EXPECT_TRUE(s.pic.lines.empty());
}

TEST_F(Layer_Objects_Test, PlainLayerIsRedTwoPixelsWide) {
  // Objects of two different kinds both come out red and two pixels wide. The wide pen also covers
  // the row above, hence (30,9). Whatever mode was set before, the picture is left in copy pen
  // with width 1.
  Object_Make({{10, 10}, {60, 10}}, Attr(0, 0, 0));
  Object_Make({{10, 80}, {60, 80}}, Attr(2, 0, 1));
  s.pic.Set_Draw_Mode(Draw_Mode_Invert);
  Objects_Draw_Plain();
  ASSERT_EQ(s.pic.lines.size(), 2u);
  for (const auto& l : s.pic.lines) {
    EXPECT_EQ(l.Colour, Colour_Red);
    EXPECT_EQ(l.Width, 2);
  }
  EXPECT_EQ(s.pic.Pixel(30, 9), Colour_Red);
  EXPECT_EQ(s.pic.Pixel(30, 10), Colour_Red);
  EXPECT_EQ(s.pic.mode_, Draw_Mode_Copy_Pen) << "the plain segment leaves the picture in copy pen";
  EXPECT_EQ(s.pic.width_, 1);
}

TEST_F(Layer_Objects_Test, ObjectsWhollyOutsideTheViewAreNotHandedToThePicture) {
  // (500,500) to (600,600) lies wholly outside the 200 by 150 view and is never handed over. The
  // crossing line is handed over, and its visible part reaches (100,20).
  Object_Make({{500, 500}, {600, 600}});
  Object_Make({{-50, 20}, {250, 20}});  // crosses the view
  Objects_Draw_Plain();
  ASSERT_EQ(s.pic.lines.size(), 1u);
  EXPECT_EQ(s.pic.Pixel(100, 20), Colour_Red);
}

// Two placed textures, ids 7 and 9; the second selected.
void Textures_Two() {
  // After Redim(2) the images are used at 1 and 2. Image_Selected says a texture is selected, and
  // Sel_Image 2 picks id 9.
  St.Image_Count = 2;
  St.Image_Cap = 2;
  St.Images.Redim(2);
  St.Images[1].Image_Id = 7;
  St.Images[2].Image_Id = 9;
  St.Image_Selected = 1;
  St.Sel_Image = 2;
}

// Texture colours apply only to polygons with Lwm_Vtp2 2 and Vtp1_Spec_Nor 0. Among those, the
// object picked for linking is yellow, and one whose Linked_Image equals the selected texture's id
// (9) is red. Everything else is magenta here.
TEST_F(Layer_Objects_Test, TextureModeColours) {
  T_Obj_Attr vtp1 = Attr(0, 2, 0);
  vtp1.Vtp1_Spec_Nor = 0;
  T_Obj_Attr linked = vtp1;
  linked.Linked_Image = 9;
  T_Obj_Attr other = vtp1;
  other.Linked_Image = 7;
  T_Obj_Attr own_textures = linked;
  own_textures.Vtp1_Spec_Nor = 1;
  struct Case {
    const char* name;
    T_Obj_Attr attr;
    bool picked_for_link;
    int32_t want;
  } cases[] = {
      {"bound to the selected texture", linked, false, Colour_Red},
      {"picked for linking", linked, true, Colour_Yellow},
      {"bound to another texture", other, false, Colour_Magenta},
      {"a VTP1 polygon with its own textures", own_textures, false, Colour_Magenta},
      {"a line", Attr(2, 0, 0), false, Colour_Magenta},
      {"a water polygon", Attr(0, 0, 0), false, Colour_Magenta},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty project, so no object from an earlier case is drawn under the
    // new one.
    test::Project_Empty();
    Textures_Two();
    const int32_t o = Object_Make({{10, 10}, {60, 10}}, c.attr);
    St.Link_Object_Selected = c.picked_for_link ? 1 : 0;
    St.Link_Object = c.picked_for_link ? o : 0;
    s.pic.Clear();
    Objects_Draw_Textures();
    EXPECT_EQ(s.pic.Pixel(30, 10), c.want) << c.name;
  }
  // With no texture selected a bound polygon has its normal colour.
  test::Project_Empty();
  Textures_Two();
  Object_Make({{10, 10}, {60, 10}}, linked);
  // Sel_Image still names id 9, but with Image_Selected 0 it is not used, and the bound polygon
  // falls back to its kind colour.
  St.Image_Selected = 0;
  St.Link_Object_Selected = 0;
  s.pic.Clear();
  Objects_Draw_Textures();
  EXPECT_EQ(s.pic.Pixel(30, 10), Colour_Magenta);
}

// A one-point object picked for linking gets only a mark, and the mark is red, not the yellow of a
// picked chain.
TEST_F(Layer_Objects_Test, LinkedObjectWithOnePointGetsARedMark) {
  T_Obj_Attr a = Attr(0, 2, 0);
  const int32_t o = Object_Make({{40, 40}}, a);
  St.Link_Object_Selected = 1;
  St.Link_Object = o;
  Objects_Draw_Textures();
  EXPECT_EQ(s.pic.Pixel(40, 40), Colour_Red);
}

// Only the object named by Sel_Object turns red; the other keeps the blue of its kind.
TEST_F(Layer_Objects_Test, SelectedObjectIsRedTheOthersKeepTheirColours) {
  Object_Make({{10, 10}, {60, 10}}, Attr(0, 0, 0));
  const int32_t sel = Object_Make({{10, 50}, {60, 50}}, Attr(0, 0, 0));
  St.Object_Selected = 1;
  St.Sel_Object = sel;
  Overlay_State_Read();
  Objects_Draw_Edit();
  EXPECT_EQ(s.pic.Pixel(30, 10), Colour_Blue);
  EXPECT_EQ(s.pic.Pixel(30, 50), Colour_Red);
  EXPECT_FALSE(s.ln1.visible || s.ln2.visible || s.cercle.visible) << "hidden markers stay hidden";
}

// The markers visible before a redraw, placed again after zooming to 2 about the origin.
TEST_F(Layer_Objects_Test, MarkersArePlacedAgainForTheNewView) {
  // Each case sets a tool, a grabbed vertex and which markers were visible. It then checks from
  // which vertex each band starts after the redraw, and whether it ends at the mouse or at the
  // last press.
  struct Case {
    const char* name;
    int points;
    int sel;  // 1-based position of Sel_Point in the object
    bool ln1, ln2, circle;
    int16_t insert, select, extend;
    // Expected: Ln1 from vertex (or 0: unchanged), kind; Ln2 from vertex (or 0); end at mouse
    // (or at the last press).
    int ln1_from, ln1_kind, ln2_from;
    // When true the band ends at Click_View (5,6), otherwise at Mouse_View (111,77).
    bool to_press;
  } cases[] = {
      {"insertion: bands from both ends of the segment", 3, 1, true, true, false, 1, 0, 0, 1, 1, 2, false},
      {"inner point grabbed: from both neighbours", 3, 2, true, true, false, 0, 1, 0, 1, 1, 3, false},
      {"first point grabbed with both bands: to the last press", 3, 1, true, true, false, 0, 1, 0, 2, 1, 0, true},
      {"last point grabbed with both bands: to the last press", 3, 3, true, true, false, 0, 1, 0, 2, 1, 0, true},
      {"first point grabbed", 3, 1, true, false, false, 0, 1, 0, 2, 1, 0, false},
      {"last point grabbed", 3, 3, true, false, false, 0, 1, 0, 2, 1, 0, false},
      {"inner point with one band: nothing", 3, 2, true, false, false, 0, 1, 0, 0, 0, 0, false},
      {"one-point object grabbed: the wide band", 1, 1, true, false, false, 0, 1, 0, 1, 2, 0, false},
      {"extension", 3, 3, true, false, false, 0, 0, 1, 3, 1, 0, false},
  };
  for (const Case& c : cases) {
    test::Project_Empty();
    std::vector<std::pair<double, double>> v = {{10, 10}, {40, 20}, {70, 10}};
    // One point keeps only (10,10); three keep the whole chain.
    v.resize(static_cast<std::size_t>(c.points));
    const int32_t o = Object_Make(v);
    St.Object_Selected = 1;
    St.Sel_Object = o;
    St.Sel_Point = c.sel;
    St.Sel_Point_Next = c.sel + 1;
    // The neighbours wrap around the three points: for vertex 1 the previous one is 3, and for
    // vertex 3 the next one is 1.
    St.Move_Prev_Point = c.sel == 1 ? 3 : c.sel - 1;
    St.Move_Next_Point = c.sel == 3 ? 1 : c.sel + 1;
    St.Tool_Insert_Point = c.insert;
    St.Tool_Select_Point = c.select;
    St.Tool_Extend = c.extend;
    St.Mouse_View_X = 111;
    St.Mouse_View_Y = 77;
    St.Click_View_X = 5;
    St.Click_View_Y = 6;
    s.ln1 = {};
    s.ln2 = {};
    s.cercle = {};
    s.ln1.visible = c.ln1;
    s.ln2.visible = c.ln2;
    s.cercle.visible = c.circle;
    St.Zoom = 2;
    // This scroll makes a map position p appear at 2p in the view, which is why the expected band
    // starts are X * 2 and Y * 2. For example, vertex (40,20) gives (80,40).
    St.Scroll_X = St.Map_Width / 2.0 - St.View_Centre_X / 2;
    St.Scroll_Y = St.Map_Height / 2.0 - St.View_Centre_Y / 2;
    Overlay_State_Read();
    Objects_Draw_Edit();
    auto at = [](int vertex) { return St.Points[vertex]; };
    const double end_x = c.to_press ? 5 : 111, end_y = c.to_press ? 6 : 77;
    if (c.ln1_from != 0) {
      EXPECT_EQ(s.ln1.x1, at(c.ln1_from).X * 2) << c.name;
      EXPECT_EQ(s.ln1.y1, at(c.ln1_from).Y * 2) << c.name;
      EXPECT_EQ(s.ln1.x2, end_x) << c.name;
      EXPECT_EQ(s.ln1.y2, end_y) << c.name;
      EXPECT_EQ(s.ln1.kind, c.ln1_kind) << c.name;
      EXPECT_EQ(s.ln1.colour, Colour_Red) << c.name;
      EXPECT_EQ(s.ln1.mode, Draw_Mode_Copy_Pen) << c.name;
    } else {
      // The markers were reset to kind 0, so kind 0 after the redraw means this band was not
      // placed again.
      EXPECT_EQ(s.ln1.kind, 0) << c.name << ": Ln1 left where it was";
    }
    if (c.ln2_from != 0) {
      EXPECT_EQ(s.ln2.x1, at(c.ln2_from).X * 2) << c.name;
      EXPECT_EQ(s.ln2.x2, 111) << c.name;
      EXPECT_EQ(s.ln2.kind, 1) << c.name;
    } else {
      EXPECT_EQ(s.ln2.kind, 0) << c.name << ": Ln2 left where it was";
    }
    // The circle was hidden before the redraw in every case, and it stays hidden.
    EXPECT_FALSE(s.cercle.visible) << c.name;
  }
}

TEST_F(Layer_Objects_Test, SelectionCircleIsCentredOnTheVertex) {
  const int32_t o = Object_Make({{10, 10}, {40, 20}});
  St.Object_Selected = 1;
  St.Sel_Object = o;
  St.Sel_Point = 2;
  s.cercle.visible = true;
  // At zoom 1.5 vertex 2 (40,20) sits at (60,30). The circle's box starts 5 pixels left and above:
  // 55 and 25.
  test::View_Place(200, 150, 1.5, 0, 0);
  Overlay_State_Read();
  Objects_Draw_Edit();
  EXPECT_TRUE(s.cercle.visible);
  EXPECT_DOUBLE_EQ(s.cercle.left, 40 * 1.5 - 5);
  EXPECT_DOUBLE_EQ(s.cercle.top, 20 * 1.5 - 5);
  EXPECT_EQ(s.cercle.colour, Colour_Red);
}

TEST_F(Layer_Objects_Test, VerticesFarOutsideStillDrawTheirVisiblePart) {
  // A damaged file can hold any position; the segment keeps its direction into the view.
  Object_Make({{10, 10}, {1e300, 10}}, Attr(0, 0, 0));
  Object_Make({{-1e12, 40}, {1e12, 40}}, Attr(0, 0, 0));
  Object_Make({{50, 50}}, Attr(0, 0, 0));
  // Object 4 is the one-point object made just above; its vertex is moved to y -1e300. Both layers
  // draw into the same picture, and the red plain layer is drawn last, so the checked pixels are
  // red.
  St.Points[St.Objects[4].First_Point].Y = -1e300;
  Objects_Draw_Edit();
  Objects_Draw_Plain();
  EXPECT_EQ(s.pic.Pixel(150, 10), Colour_Red);
  EXPECT_EQ(s.pic.Pixel(5, 40), Colour_Red);
  EXPECT_EQ(s.pic.Pixel(195, 40), Colour_Red);
}

TEST(View_Px_Test, RoundsAsRoundSymAndHoldsFarPositions) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> any(-3e6, 3e6);
  // Random values across plus or minus 3e6 must round as Round_Sym does.
  for (int i = 0; i < 100000; ++i) {
    const double v = any(rng);
    ASSERT_EQ(View_Px(v), Round_Sym(v)) << v;
  }
  for (int k = -2000; k <= 2000; ++k) {
    // Each half and the double just below it are checked, where two ways of rounding differ most
    // easily.
    ASSERT_EQ(View_Px(k + 0.5), Round_Sym(k + 0.5)) << "halves to even at " << k;
    ASSERT_EQ(View_Px(std::nextafter(k + 0.5, 0.0)), Round_Sym(std::nextafter(k + 0.5, 0.0)));
  }
  // Far positions are clamped: View_Px to plus or minus 2^30, View_F32 to 1e30f. NaN gives pixel
  // 0.
  EXPECT_EQ(View_Px(1e300), 1 << 30);
  EXPECT_EQ(View_Px(-1e300), -(1 << 30));
  EXPECT_EQ(View_Px(std::nan("")), 0);
  EXPECT_EQ(View_F32(1e300), 1e30f);
}

TEST_F(Layer_Objects_Test, VertexPositionsReachThePictureAsFloats) {
  // Just above a half in double, exactly a half as a 32-bit float: the float's half goes to
  // the even pixel, 100 and 20, where the double would give 101 and 21.
  Object_Make({{100.5 + 1e-9, 20.5 + 1e-9}, {140.5 + 1e-9, 20.5 + 1e-9}}, Attr(0, 0, 0));
  Objects_Draw_Edit();
  EXPECT_EQ(s.pic.Pixel(100, 20), Colour_Blue);
  EXPECT_EQ(s.pic.Pixel(140, 20), Colour_Blue);
  EXPECT_EQ(s.pic.Pixel(141, 20), 0xFFFFFF);
  EXPECT_EQ(s.pic.Pixel(120, 21), 0xFFFFFF);
}

TEST(View_Px_Test, AsAFloatIsViewPxOfViewF32) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> near(-5000, 5000), any(-3e9, 3e9);
  for (int i = 0; i < 100000; ++i) {
    const double v = i % 2 ? near(rng) : any(rng);
    // Half the values are within 5000 and half up to 3e9, where a float no longer holds every
    // integer. 16777216.5 and 16777217.0 below lie just past 2^24, where floats are 2 apart.
    ASSERT_EQ(View_Px_F32(v), View_Px(View_F32(v))) << v;
  }
  for (double v : {1e9, -1e9, std::nextafter(1e9, 0.0), 2e9, 1e30, 1e300, -1e300, HUGE_VAL, -HUGE_VAL, std::nan(""),
                   16777216.5, 16777217.0, 0.5, 1.5, -0.5, -2.5, 999999999.5})
    EXPECT_EQ(View_Px_F32(v), View_Px(View_F32(v))) << v;
}

// The whole layers hand the chains over in runs of one pen, as polylines without repeated
// positions, and leave out objects wholly outside the picture. The picture must be the one
// the plain drawing gives: every object in turn, one segment at a time from the view
// positions of its ends, and a vertex mark for a one-point object. The scene is made for the
// cases: many vertices on one pixel at small zooms, points repeated, crossing objects of
// different colours, one-point objects between them, lines far outside, a damaged chain.
TEST(Layer_Objects_Picture_Test, LayersDrawWhatThePlainSegmentsDraw) {
  test::Map_Fresh(160, 120, 1.0, 0, 0);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> start(100, 400), step(-6, 6);
  std::uniform_int_distribution<int> kind(0, 5);
  // Sixty random walks of 51 points. The step at k % 7 == 3 repeats the previous point, every
  // third object is bound to texture 9, and for o % 9 == 4 a one-point VTP object follows.
  for (int o = 0; o < 60; ++o) {
    std::vector<std::pair<double, double>> v = {{start(rng), start(rng)}};
    for (int k = 0; k < 50; ++k) {
      const auto [x, y] = v.back();
      v.push_back(k % 7 == 3 ? v.back() : std::pair{x + step(rng), y + step(rng)});
    }
    T_Obj_Attr a = Attr(static_cast<int16_t>(kind(rng) % 4), static_cast<int16_t>(kind(rng) == 0 ? 2 : 0),
                        static_cast<int16_t>(kind(rng) % 3));
    a.Linked_Image = static_cast<int16_t>(o % 3 == 0 ? 9 : 7);
    Object_Make(v, a);
    if (o % 9 == 4) Object_Make({{start(rng), start(rng)}}, Attr(0, 2, 1));
  }
  // Chains with vertices far outside every view, one at 2000 beyond the map drawn here, and one
  // that crosses itself.
  Object_Make({{-1e8, 200}, {1e8, 260}, {250, -3e7}, {251, 5e7}}, Attr(1, 0, 0));
  Object_Make({{-1e13, 230}, {1e13, 231}, {280, 2e12}, {290, -3e40}}, Attr(2, 0, 0));
  Object_Make({{2000, 2000}, {2100, 2050}}, Attr(2, 0, 0));
  Object_Make({{150, 150}, {300, 300}, {150, 300}, {300, 150}}, Attr(0, 0, 0));
  const int32_t looped = Object_Make({{200, 120}, {260, 130}, {230, 190}}, Attr(2, 0, 0));
  // The chain is made into a loop with Last_Point 0 and Point_Count 10, which is longer than the 3
  // points stored.
  St.Points[St.Objects[looped].Last_Point].Next = St.Objects[looped].First_Point;
  St.Objects[looped].Last_Point = 0;
  St.Objects[looped].Point_Count = 10;
  St.Object_Selected = 1;
  // Selects object 7 and picks object 13 for linking, numbers of objects made above, so the red
  // and yellow rules both appear in the scene.
  St.Sel_Object = 7;
  Textures_Two();
  St.Link_Object_Selected = 1;
  St.Link_Object = 13;

  // The colour and the mark colour of object o in each layer, by the layers' rules.
  enum Layer { Edit, Textures, Plain };
  // Returns the chain colour and the mark colour. In Edit both are the kind colour, or red for the
  // selected object. In Textures the picked object is yellow with a red mark, following the rules
  // that TextureModeColours checks.
  auto colours = [](Layer layer, int32_t o) -> std::pair<int32_t, int32_t> {
    if (layer == Edit) {
      const int32_t c = o == St.Sel_Object ? Colour_Red : Object_Colour_Of(o);
      return {c, c};
    }
    const T_Obj_Attr& a = St.Objects[o].Attr;
    if (!(a.Surf_Shore < 2 && a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 0)) return {Colour_Magenta, Colour_Magenta};
    if (o == St.Link_Object) return {Colour_Yellow, Colour_Red};
    if (a.Linked_Image == St.Images[St.Sel_Image].Image_Id) return {Colour_Red, Colour_Red};
    return {Object_Colour_Of(o), Object_Colour_Of(o)};
  };
  // The reference draws objects from 2 upward in order, one segment at a time. A one-point object
  // gets only a vertex mark, and only outside the plain layer. The plain layer uses red, two
  // pixels wide.
  auto plain_drawing = [&](Layer layer, Picture& pic) {
    for (int32_t o = 2; o <= St.Object_Count; ++o) {
      const T_Object& ob = St.Objects[o];
      const auto [colour, mark] = colours(layer, o);
      if (ob.Point_Count == 1) {
        if (layer != Plain) Vertex_Mark(ob.First_Point, mark);
        continue;
      }
      test::Plain_Chain_Draw(pic, o, layer == Plain ? Colour_Red : colour, layer == Plain ? 2 : 1);
    }
  };
  struct View {
    double zoom, left, top;
  } views[] = {{1, 100, 80}, {1.7, 180, 150}, {0.37, 0, 0}, {0.05, -1000, -900}, {0.013, -2000, -1500}, {0.6, 260, 230}};
  for (const View& v : views) {
    for (Layer layer : {Edit, Textures, Plain}) {
      test::View_Place(160, 120, v.zoom, v.left, v.top);
      std::vector<int32_t> drawn, plain;
      {
        // Each block makes its own surface, so the layer's picture and the reference are drawn
        // separately from the same scene and view.
        Fake_Surface s(160, 120);
        if (layer == Edit) Objects_Draw_Edit();
        if (layer == Textures) Objects_Draw_Textures();
        if (layer == Plain) Objects_Draw_Plain();
        for (int32_t y = 0; y < 120; ++y)
          for (int32_t x = 0; x < 160; ++x) drawn.push_back(s.pic.Pixel(x, y));
      }
      {
        Fake_Surface s(160, 120);
        plain_drawing(layer, s.pic);
        for (int32_t y = 0; y < 120; ++y)
          for (int32_t x = 0; x < 160; ++x) plain.push_back(s.pic.Pixel(x, y));
      }
      // From zoom 1 up the same pixels; below, the same to the eye.
      if (v.zoom >= 1)
        ASSERT_EQ(drawn, plain) << "layer " << layer << " at zoom " << v.zoom;
      else
        ASSERT_TRUE(test::Looks_The_Same(drawn, plain, 160, 120, Fake_Surface(160, 120).pic.Pixel(0, 0),
                                         test::Eye_Share_Most))
            << "layer " << layer << " at zoom " << v.zoom;
      // The scene shows something at every view.
      std::vector<int32_t> colours_seen(drawn);
      // At least two colours: the background and something drawn.
      std::sort(colours_seen.begin(), colours_seen.end());
      colours_seen.erase(std::unique(colours_seen.begin(), colours_seen.end()), colours_seen.end());
      EXPECT_GE(colours_seen.size(), 2u) << "layer " << layer << " at zoom " << v.zoom;
    }
  }
}

// Only object 1, the blank one, exists, and none of the three layers hands a line to the picture.
TEST_F(Layer_Objects_Test, NoObjectsBeyondTheBlankOne) {
  Objects_Draw_Edit();
  Objects_Draw_Plain();
  Objects_Draw_Textures();
  EXPECT_TRUE(s.pic.lines.empty());
}

}  // namespace
}  // namespace vx
