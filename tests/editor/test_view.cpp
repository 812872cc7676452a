// The map view transform, the scroll bar values and the zoom steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/state.h"
#include "map/view.h"

namespace vx {
namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    St.Map_Width = 4000;
    St.Map_Height = 3000;
    St.Grid_West_X = -100;
    St.Grid_East_X = 4100;
    St.Grid_North_Y = -50;
    St.Grid_South_Y = 3050;
    St.Zoom = 1.0;
  }
};

TEST_F(ViewTest, ResetPutsTheMapCornerAtThePictureCornerAtZoomOne) {
  int32_t h = -1, v = -1;
  View_Reset_State(1001, 801, 32000, 32000, h, v);
  EXPECT_DOUBLE_EQ(St.View_Centre_X, 500.5);
  EXPECT_DOUBLE_EQ(St.View_Centre_Y, 400.5);
  EXPECT_DOUBLE_EQ(St.Map_Half_Width, 2000);
  EXPECT_DOUBLE_EQ(St.Scroll_X, 1499.5);
  EXPECT_DOUBLE_EQ(St.Scroll_Y, 1099.5);
  // The bars travel between the map's edges: 4000 - 1001 and 3000 - 801.
  EXPECT_DOUBLE_EQ(St.Scroll_Span_X, 2999);
  EXPECT_DOUBLE_EQ(St.Scroll_Span_Y, 2199);
  double sx = 0, sy = 0;
  Img_To_Screen(0, 0, sx, sy);
  EXPECT_NEAR(sx, 0, 1e-9);
  EXPECT_NEAR(sy, 0, 1e-9);
  // The map's top-left corner at the view's: both bars at their start.
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_NEAR(Scroll_Of_Bar_Value(h, 32000, St.Scroll_Span_X), St.Scroll_X, St.Scroll_Span_X / 32000);
}

TEST_F(ViewTest, ScreenAndMapConversionsAreInverseAtAnyZoomAndOffset) {
  struct Case {
    double zoom, scroll_x, scroll_y;
  } cases[] = {{1, 0, 0}, {0.1, 1500, -300}, {2.3, -800, 1200.25}, {23, 12.5, 7}, {0.0012, 1e5, -1e5}};
  St.View_Centre_X = 700.5;
  St.View_Centre_Y = 450.5;
  for (const Case& c : cases) {
    St.Zoom = c.zoom;
    St.Scroll_X = c.scroll_x;
    St.Scroll_Y = c.scroll_y;
    for (double x : {-500.0, 0.0, 1234.5, 3999.0}) {
      double sx = 0, sy = 0, bx = 0, by = 0;
      Img_To_Screen(x, x / 2, sx, sy);
      Screen_To_Img(sx, sy, bx, by);
      EXPECT_NEAR(bx, x, 1e-6 * (1 + std::fabs(x) + std::fabs(c.scroll_x))) << c.zoom;
      EXPECT_NEAR(by, x / 2, 1e-6 * (1 + std::fabs(x) + std::fabs(c.scroll_y))) << c.zoom;
    }
    // The view centre shows map point (W/2 - Scroll_X, H/2 - Scroll_Y) at every zoom.
    double cx = 0, cy = 0;
    Screen_To_Img(St.View_Centre_X, St.View_Centre_Y, cx, cy);
    EXPECT_NEAR(cx, 2000 - c.scroll_x, 1e-6 * (1 + std::fabs(c.scroll_x)));
    EXPECT_NEAR(cy, 1500 - c.scroll_y, 1e-6 * (1 + std::fabs(c.scroll_y)));
  }
}

TEST_F(ViewTest, CentringOnAVertexPutsItAtTheViewCentreAndClampsTheBars) {
  int32_t h = 0, v = 0;
  View_Reset_State(1001, 801, 32000, 32000, h, v);
  St.Points.Redim(2);
  St.Points[1].X = 3000;
  St.Points[1].Y = 250;
  St.Points[2].X = 1e9;  // far outside the map
  St.Points[2].Y = -1e9;
  St.Zoom = 3.7;
  View_Centre_State(1, 32000, 32000, h, v);
  double sx = 0, sy = 0;
  Img_To_Screen(3000, 250, sx, sy);
  EXPECT_NEAR(sx, St.View_Centre_X, 1e-9);
  EXPECT_NEAR(sy, St.View_Centre_Y, 1e-9);
  EXPECT_EQ(h, Scroll_Bar_Value(-1000, 2999, 32000));

  View_Centre_State(2, 32000, 32000, h, v);
  EXPECT_EQ(h, 32000);
  EXPECT_EQ(v, 0);
  EXPECT_DOUBLE_EQ(St.Scroll_X, 2000 - 1e9);
  EXPECT_DOUBLE_EQ(St.Scroll_Y, 1500 + 1e9);
  Img_To_Screen(1e9, -1e9, sx, sy);
  EXPECT_NEAR(sx, St.View_Centre_X, 1e-3);
}

TEST_F(ViewTest, BarValuesAndOffsets) {
  // The middle of the bar is offset 0; the ends are half a span either way.
  EXPECT_DOUBLE_EQ(Scroll_Of_Bar_Value(16000, 32000, 8400), 0);
  EXPECT_DOUBLE_EQ(Scroll_Of_Bar_Value(0, 32000, 8400), 4200);
  EXPECT_DOUBLE_EQ(Scroll_Of_Bar_Value(32000, 32000, 8400), -4200);
  struct Case {
    double scroll, span;
    int32_t want;
  } cases[] = {
      {0, 8400, 16000},   {4200, 8400, 0},      {-4200, 8400, 32000}, {1e12, 8400, 0},
      {-1e12, 8400, 32000}, {0.5, 32000, 16000}, {1.5, 32000, 15998},  // 15999.5 and 15998.5 round to even
      {100, 0, 16000},     {100, -5, 16000},     {NAN, 8400, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Scroll_Bar_Value(c.scroll, c.span, 32000), c.want) << c.scroll << " " << c.span;
}

// At either end of a bar, and anywhere between, the view holds as much of the map as it can:
// a map larger than the view fills it, a smaller one is seen whole.
TEST_F(ViewTest, BarEndsKeepTheMapInViewAtEveryZoom) {
  struct Pic_Size {
    double w, h;
  } pics[] = {{1001, 801}, {1601, 999}, {301, 2001}};
  for (const Pic_Size& pic : pics) {
    for (double zoom : {23.0, 2.0, 1.0, 0.5, 0.3, 0.25, 0.2, 0.05, 0.001}) {
      St.Zoom = 1;
      int32_t h = -1, v = -1;
      View_Reset_State(pic.w, pic.h, 32000, 32000, h, v);
      St.Zoom = zoom;
      Scroll_Spans_Set(pic.w, pic.h);
      for (int32_t value : {0, 1, 16000, 31999, 32000}) {
        St.Scroll_X = Scroll_Of_Bar_Value(value, 32000, St.Scroll_Span_X);
        St.Scroll_Y = Scroll_Of_Bar_Value(value, 32000, St.Scroll_Span_Y);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Img_To_Screen(0, 0, x0, y0);
        Img_To_Screen(St.Map_Width, St.Map_Height, x1, y1);
        const double seen_x = std::min(x1, pic.w) - std::max(x0, 0.0);
        const double seen_y = std::min(y1, pic.h) - std::max(y0, 0.0);
        const double tol = 1e-6 * (pic.w + St.Map_Width * zoom);
        EXPECT_NEAR(seen_x, std::min(pic.w, St.Map_Width * zoom), tol) << zoom << " " << value << " " << pic.w;
        EXPECT_NEAR(seen_y, std::min(pic.h, St.Map_Height * zoom), tol) << zoom << " " << value << " " << pic.h;
      }
      // The ends reach the map's edges: the bar travels no less than it needs.
      St.Scroll_X = Scroll_Of_Bar_Value(0, 32000, St.Scroll_Span_X);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      Img_To_Screen(0, 0, x0, y0);
      Img_To_Screen(St.Map_Width, St.Map_Height, x1, y1);
      const bool larger = St.Map_Width * zoom > pic.w;
      EXPECT_NEAR(larger ? x0 : x1, larger ? 0 : pic.w, 1e-6 * pic.w) << zoom;
    }
  }
}

// No map to follow: the grid's span, twice over, as before.
TEST_F(ViewTest, WithoutAMapTheBarsTravelOverTheGrid) {
  St.Map_Width = St.Map_Height = 0;
  Scroll_Spans_Set(1001, 801);
  EXPECT_DOUBLE_EQ(St.Scroll_Span_X, 8400);
  EXPECT_DOUBLE_EQ(St.Scroll_Span_Y, 6200);
}

TEST_F(ViewTest, ZoomSteps) {
  double z = 20;
  EXPECT_TRUE(Zoom_In_Step(z));
  EXPECT_DOUBLE_EQ(z, 23);
  EXPECT_FALSE(Zoom_In_Step(z));
  EXPECT_DOUBLE_EQ(z, 23);

  z = 1.004;
  EXPECT_TRUE(Zoom_In_Step(z));
  EXPECT_DOUBLE_EQ(z, 1.15);
  z = 1.004;
  EXPECT_TRUE(Zoom_Out_Step(z));
  EXPECT_DOUBLE_EQ(z, 1 / 1.15);

  // Zooming out stops before the lower limit; the refused step changes nothing.
  z = 1;
  int steps = 0;
  while (Zoom_Out_Step(z)) ++steps;
  EXPECT_GE(z, Zoom_Min);
  EXPECT_LT(z / Zoom_Step, Zoom_Min);
  EXPECT_EQ(steps, 49);
  double before = z;
  EXPECT_FALSE(Zoom_Out_Step(z));
  EXPECT_EQ(z, before);
}

}  // namespace
}  // namespace vx
