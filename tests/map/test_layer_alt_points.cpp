// Altitude points: their crosses, the search for the point under the mouse and the
// read-out label.
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "map/layer_alt_points.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

using test::Fake_Surface;

// Each test starts from a fresh state: an empty project on a 300 x 200 map with the label shown,
// viewed at zoom 1 with map point (0, 0) at the top-left of a 400 x 300 picture, so view pixels
// and map pixels coincide until a test moves the view.
class Layer_Alt_Points_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    test::Project_Empty();
    St.Map_Width = 300;
    St.Map_Height = 200;
    St.Show_Alt_Label = 1;
    test::View_Place(400, 300, 1.0, 0, 0);
  }
  // The label test changes the separator case by case; putting back '.' here keeps a leftover ','
  // from reaching later tests.
  void TearDown() override { Set_Decimal_Separator('.'); }
  // Adds an altitude point and fills its record as In_Use, X, Y, altitude; in_use 0 gives a
  // deleted point. The tests take the first point added to be index 1.
  int32_t Point(double x, double y, float alt, uint8_t in_use = 1) {
    const int32_t i = Alt_Point_Add();
    St.Alt_Points[i] = {in_use, x, y, alt};
    return i;
  }
  Fake_Surface s{400, 300};
};

// The point at x 100.5 is searched as if at 100: mouse x from 98 to 102 finds it, and 97.99 or
// 102.01 does not; y works the same way around 40.
TEST_F(Layer_Alt_Points_Test, SearchBoundsAreTheRoundedPointPlusOrMinusTwo) {
  Point(100.5, 40, 1);
  const struct {
    double mx, my;
    int32_t want;
  } cases[] = {{98, 40, 1},   {102, 40, 1},   {97.99, 40, 0}, {102.01, 40, 0}, {100, 38, 1},
               {100, 42, 1},  {100, 37.99, 0}, {100, 42.01, 0}, {98, 38, 1},   {102.01, 42.01, 0}};
  for (const auto& c : cases) EXPECT_EQ(Alt_Point_At(c.mx, c.my), c.want) << c.mx << "," << c.my;
}

// Points 2 and 3 are both one pixel from the mouse, and the deleted point 1 lies right under it;
// the lower index in use wins, and with every point deleted the search gives 0.
TEST_F(Layer_Alt_Points_Test, FirstPointInUseWins) {
  Point(50, 50, 1, 0);  // deleted
  Point(51, 50, 2);
  Point(50, 51, 3);
  EXPECT_EQ(Alt_Point_At(50, 50), 2);
  St.Alt_Points[2].In_Use = 0;
  EXPECT_EQ(Alt_Point_At(50, 50), 3);
  St.Alt_Points[3].In_Use = 0;
  EXPECT_EQ(Alt_Point_At(50, 50), 0) << "deleted points are not found";
}

// Points on the map's corners are still found from just outside it, but not every place within two
// of a point counts: at 301, 201 the far corner is found, while 201.5 below or 301.5 right of it
// finds nothing.
TEST_F(Layer_Alt_Points_Test, SearchOnlyOverTheMapWidenedByTwo) {
  Point(0, 0, 1);
  Point(300, 200, 2);
  EXPECT_EQ(Alt_Point_At(-2, 0), 1);
  EXPECT_EQ(Alt_Point_At(-2.5, 0), 0);
  EXPECT_EQ(Alt_Point_At(0, -2), 1);
  EXPECT_EQ(Alt_Point_At(0, -2.01), 0);
  EXPECT_EQ(Alt_Point_At(301, 201), 2);
  EXPECT_EQ(Alt_Point_At(300, 201.5), 0);
  EXPECT_EQ(Alt_Point_At(301.5, 200), 0);
}

// The fake label is 81 x 12. It sits 5 pixels right of and below the pointer unless it would cross
// the 400 x 300 picture: at x 320, 320 + 5 + 81 = 406 > 400, so it goes left of the pointer at 320
// - 81 - 5 = 234; at y 290, 290 + 5 + 12 = 307 > 300, so it goes above at 273.
TEST_F(Layer_Alt_Points_Test, LabelFollowsTheMouseAndShowsTheAltitude) {
  Point(100, 100, 12.5f);
  Point(150, 150, 100);
  const struct {
    const char* name;
    double mouse_x, mouse_y;
    char separator;
    double left, top;
    const char* text;
    int32_t back, index;
  } cases[] = {
      {"over a point", 100, 100, '.', 105, 105, "Altitude= 12.5", Colour_Label_On_Point, 1},
      {"the user's separator", 101, 99, ',', 106, 104, "Altitude= 12,5", Colour_Label_On_Point, 1},
      {"a whole altitude", 150, 150, '.', 155, 155, "Altitude= 100", Colour_Label_On_Point, 2},
      {"over no point", 200, 100, '.', 205, 105, "", Colour_Label_Elsewhere, 0},
      {"near the right edge: left of the pointer", 320, 100, '.', 320 - 81 - 5, 105, "", Colour_Label_Elsewhere, 0},
      {"near the bottom edge: above the pointer", 100, 290, '.', 105, 290 - 12 - 5, "", Colour_Label_Elsewhere, 0},
      {"outside the map", 100, 203, '.', 105, 208, "", Colour_Label_Elsewhere, 0},
  };
  for (const auto& c : cases) {
    Set_Decimal_Separator(c.separator);
    St.Mouse_View_X = c.mouse_x;
    St.Mouse_View_Y = c.mouse_y;
    // A stale index of 77 cannot pass, so each case checks that the update writes the found point
    // or 0.
    St.Alt_Point_Index = 77;
    // Emptied so that every field checked comes from this update alone.
    s.label = {};
    Alt_Label_Update();
    EXPECT_EQ(s.label.left, c.left) << c.name;
    EXPECT_EQ(s.label.top, c.top) << c.name;
    EXPECT_EQ(s.label.text, c.text) << c.name;
    EXPECT_EQ(s.label.back, c.back) << c.name;
    EXPECT_EQ(St.Alt_Point_Index, c.index) << c.name;
    EXPECT_TRUE(s.label.visible) << c.name;
  }
  St.Show_Alt_Label = 0;
  St.Mouse_View_X = 200;
  Alt_Label_Update();
  EXPECT_FALSE(s.label.visible);
}

// At zoom 4 with map (50, 50) at the top-left, view x = (map x - 50) * 4. Map x 102 is two from
// the point and found; one view pixel more is map 102.25 and is not, so the reach stays two map
// pixels whatever the zoom.
TEST_F(Layer_Alt_Points_Test, ZoomedTheToleranceStaysInMapPixels) {
  Point(100, 100, 5);
  test::View_Place(400, 300, 4, 50, 50);
  St.Mouse_View_X = (102 - 50) * 4;  // map x 102
  St.Mouse_View_Y = (100 - 50) * 4;
  Alt_Label_Update();
  EXPECT_EQ(St.Alt_Point_Index, 1);
  St.Mouse_View_X += 1;  // map x 102.25
  Alt_Label_Update();
  EXPECT_EQ(St.Alt_Point_Index, 0);
}

// The point at (50.4, 60.6) is drawn around pixel (50, 61): each arm reaches 3 pixels; white at
// (54, 61) and (51, 62) shows the arms end there and the cross has no diagonals.
TEST_F(Layer_Alt_Points_Test, CrossesOfThePointsInUse) {
  Point(50.4, 60.6, 1);
  Point(120, 30, 2, 0);
  Alt_Points_Draw();
  for (int d = -3; d <= 3; ++d) {
    EXPECT_EQ(s.pic.Pixel(50 + d, 61), Colour_Red) << d;
    EXPECT_EQ(s.pic.Pixel(50, 61 + d), Colour_Red) << d;
  }
  EXPECT_EQ(s.pic.Pixel(54, 61), 0xFFFFFF);
  EXPECT_EQ(s.pic.Pixel(51, 62), 0xFFFFFF);
  EXPECT_EQ(s.pic.Pixel(120, 30), 0xFFFFFF) << "a deleted point is not drawn";
  EXPECT_EQ(s.refreshes, 1);
  EXPECT_EQ(s.focus, 1);
  EXPECT_EQ(s.pic.fore, St.Grid_Colour) << "the picture's pen is back to the grid colour";
}

// With no point in use nothing is drawn and the picture is not refreshed, yet the focus is still
// given.
TEST_F(Layer_Alt_Points_Test, NoPointsOnlyGivesTheFocus) {
  Alt_Points_Draw();
  EXPECT_TRUE(s.pic.lines.empty());
  EXPECT_EQ(s.refreshes, 0);
  EXPECT_EQ(s.focus, 1);
}

}  // namespace
}  // namespace vx
