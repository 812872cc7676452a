#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry.h"

namespace vx {
namespace {

constexpr double Pi = 3.14159265358979;

TEST(Line_Through_Points, Table) {
  struct Case {
    double x1, y1, x2, y2, a, b;
  } cases[] = {
      {0, 0, 2, 4, 2, 0},   {0, 3, 5, 3, 0, 3},    {1, 0, 1, 9, 0, 0},  // vertical: the marker
      {0, 0, 5, 0, 0, 0},   // y = 0 gives the marker too
      {1, 1, 3, -3, -2, 3}, {-2, 5, 2, 5, 0, 5},   {4, 4, 4, 4, 0, 0},
  };
  for (const Case& c : cases) {
    double a = 99, b = 99;
    Line_Through_Points(c.x1, c.y1, c.x2, c.y2, a, b);
    EXPECT_EQ(a, c.a) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(b, c.b) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(Cross_Product, SideOfTheLine) {
  EXPECT_EQ(Cross_Product(0, 0, 10, 0, 5, 3), 30);
  EXPECT_EQ(Cross_Product(0, 0, 10, 0, 5, -3), -30);
  EXPECT_EQ(Cross_Product(0, 0, 10, 10, 3, 3), 0);
  EXPECT_EQ(Cross_Product(1, 2, 4, 6, 2, 7), 3 * 5 - 1 * 4);
}

struct Intersect_Case {
  double x1, y1, x2, y2, x3, y3, x4, y4;
  int16_t found;
  int16_t code;
  double xi, yi;
};

const Intersect_Case Intersect_Cases[] = {
    // crossing diagonals
    {0, 0, 10, 10, 0, 10, 10, 0, 1, 2, 5, 5},
    // parallel horizontals
    {0, 0, 10, 0, 0, 5, 10, 5, 0, 0, 0, 0},
    // shared end point: they meet there
    {0, 0, 4, 4, 4, 4, 9, 1, 1, 3, 4, 4},
    {4, 4, 0, 0, 9, 1, 4, 4, 1, 3, 4, 4},
    {2, 7, 5, 1, 2, 7, 2, 7.5, 1, 3, 2, 7},
    // a shared end point wins over parallel and collinear segments
    {0, 0, 5, 0, 5, 0, 9, 0, 1, 3, 5, 0},
    {0, 0, 3, 3, 6, 6, 3, 3, 1, 3, 3, 3},
    // slopes within 1E-10: parallel
    {0, 0, 1, 1, 0, 1, 1, 2.0000000000001, 0, 0, 0, 0},
    // collinear overlapping segments without a shared end: parallel
    {0, 0, 6, 6, 2, 2, 9, 9, 0, 0, 0, 0},
    // lines meet outside both segments
    {0, 0, 1, 1, 3, 0, 2, 1, 1, 1, 1.5, 1.5},
    // horizontal and vertical; T at the end of one segment only
    {0, 0, 10, 0, 5, 0, 5, 10, 1, 2, 5, 0},
    {5, 0, 5, 10, 0, 0, 10, 0, 1, 2, 5, 0},
    // vertical meets a sloped segment at an x shared by an end of each
    {5, 0, 5, 10, 0, 0, 5, 5, 1, 3, 5, 5},
    // both vertical
    {3, 0, 3, 5, 3, 6, 3, 9, 0, 0, 0, 0},
    // sloped against horizontal, and the reverse
    {0, 0, 4, 8, -5, 4, 5, 4, 1, 2, 2, 4},
    {-5, 4, 5, 4, 0, 0, 4, 8, 1, 2, 2, 4},
    // sloped against vertical, meeting outside segment 2
    {0, 0, 4, 8, 1, 5, 1, 9, 1, 1, 1, 2},
};

TEST(Lines_Intersect, Table) {
  for (const Intersect_Case& c : Intersect_Cases) {
    int16_t found = 9;
    double xi = 99, yi = 99;
    Lines_Intersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, found, xi, yi);
    SCOPED_TRACE(::testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") (" << c.x3
                                      << "," << c.y3 << ")-(" << c.x4 << "," << c.y4 << ")");
    EXPECT_EQ(found, c.found);
    EXPECT_DOUBLE_EQ(xi, c.xi);
    EXPECT_DOUBLE_EQ(yi, c.yi);
  }
}

TEST(Segments_Intersect, Table) {
  for (const Intersect_Case& c : Intersect_Cases) {
    int16_t code = 9;
    double xi = 99, yi = 99;
    Segments_Intersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, code, xi, yi);
    SCOPED_TRACE(::testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") (" << c.x3
                                      << "," << c.y3 << ")-(" << c.x4 << "," << c.y4 << ")");
    EXPECT_EQ(code, c.code);
    EXPECT_DOUBLE_EQ(xi, c.xi);
    EXPECT_DOUBLE_EQ(yi, c.yi);
  }
}

TEST(Vector_Rotate, Table) {
  struct Case {
    double angle, dx, dy, x, y;
  } cases[] = {
      {Pi / 2, 1, 0, 0, 1},   {Pi / 2, -1, 0, 0, -1}, {0, 0, 2, 0, 2},       {0, 0, -2, 0, -2},
      {Pi, 3, 4, -3, -4},     {-Pi / 2, 3, 4, 4, -3}, {Pi / 4, 1, 1, 0, std::sqrt(2.0)},
      {Pi / 2, -2, -2, 2, -2},
  };
  for (const Case& c : cases) {
    double x = 99, y = 99;
    Vector_Rotate(c.angle, c.dx, c.dy, x, y);
    EXPECT_NEAR(x, c.x, 1e-12) << c.angle << " " << c.dx << "," << c.dy;
    EXPECT_NEAR(y, c.y, 1e-12) << c.angle << " " << c.dx << "," << c.dy;
  }
}

TEST(Perpendicular_Through_Point, Table) {
  struct Case {
    double x1, y1, x2, y2, px, py, a2, b2;
  } cases[] = {
      {0, 0, 2, 2, 2, 0, -1, 2},
      {0, 0, 4, 2, 1, 1, -2, 3},
      {0, 3, 5, 3, 7, 9, 0, 0},  // horizontal: the vertical marker
      {1, 0, 1, 9, 7, 9, 0, 9},  // vertical: y = PY
      // the horizontal line y = 0 is horizontal too, though its pair reads as vertical
      {0, 0, 5, 0, 7, 9, 0, 0},
  };
  for (const Case& c : cases) {
    double a2 = 99, b2 = 99;
    Perpendicular_Through_Point(c.x1, c.y1, c.x2, c.y2, c.px, c.py, a2, b2);
    EXPECT_DOUBLE_EQ(a2, c.a2) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_DOUBLE_EQ(b2, c.b2) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(Circle_Line_Intersect, Table) {
  struct Case {
    double cx, cy, r, a, b;
    double xa, ya, xb, yb;
    int16_t no_root;
  } cases[] = {
      {0, 0, 1, 0, 0, -1, 0, 1, 0, 0},
      {0, 0, 1, 0, 2, 0, 2, 0, 2, 1},   // misses: both points are the foot of the perpendicular
      {0, 0, 1, 0, 1, 0, 1, 0, 1, 0},   // tangent
      {3, 4, 5, 0, 4, -2, 4, 8, 4, 0},
      {0, 0, std::sqrt(2.0), 1, 0, -1, -1, 1, 1, 0},
      {0, 0, 1, 1, 10, -5, 5, -5, 5, 1},
  };
  for (const Case& c : cases) {
    double xa = 99, ya = 99, xb = 99, yb = 99;
    int16_t no_root = 9;
    Circle_Line_Intersect(c.cx, c.cy, c.r, c.a, c.b, xa, ya, xb, yb, no_root);
    EXPECT_EQ(no_root, c.no_root) << c.a << " " << c.b;
    EXPECT_NEAR(xa, c.xa, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(ya, c.ya, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(xb, c.xb, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(yb, c.yb, 1e-12) << c.a << " " << c.b;
  }
}

TEST(Perp_Foot_Position, Table) {
  struct Case {
    double x1, y1, x2, y2, px, py;
    int16_t side;
  } cases[] = {
      // horizontal, both directions
      {0, 0, 10, 0, 5, -1, 1},  {0, 0, 10, 0, 5, 1, 2},   {0, 0, 10, 0, 5, 0, 0},
      {10, 0, 0, 0, 5, -1, 2},  {10, 0, 0, 0, 5, 1, 1},   {10, 0, 0, 0, 20, 0, 0},
      // vertical, going down and up
      {0, 0, 0, 10, 3, 5, 1},   {0, 0, 0, 10, -3, 5, 2},  {0, 0, 0, 10, 0, 50, 0},
      {0, 10, 0, 0, 3, 5, 2},   {0, 10, 0, 0, -3, 5, 1},
      // P equal to point 2 is decided by the straight-above test, not as on the line
      {0, 0, 10, 10, 10, 10, 2},
      {0, 0, 10, 10, 10, 3, 1}, {0, 0, 10, 10, 10, 13, 2},
      {0, 0, 10, 10, 3, 10, 2}, {0, 0, 10, 10, 13, 10, 1},
      // general position, both directions
      {0, 0, 10, 5, 0, 5, 2},   {0, 0, 10, 5, 5, 0, 1},   {0, 0, 10, 5, 4, 2, 0},
      {10, 5, 0, 0, 0, 5, 1},   {10, 5, 0, 0, 5, 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Perp_Foot_Position(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.side)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") P(" << c.px << "," << c.py << ")";
  }
}

TEST(Perp_Foot_Position, AgreesWithTheCrossProductOffTheLine) {
  // On the map (y down) the left of travel is where the cross product is negative.
  const double pts[][2] = {{0, 0}, {10, 5}, {-3, 7}, {2.5, -4}, {8, 8}, {-6, -1}};
  for (const auto& p1 : pts)
    for (const auto& p2 : pts) {
      if (p1[0] == p2[0] || p1[1] == p2[1]) continue;
      for (double px = -7.25; px <= 11; px += 1.5)
        for (double py = -5.75; py <= 9; py += 1.5) {
          if (px == p2[0] || py == p2[1]) continue;
          double cp = Cross_Product(p1[0], p1[1], p2[0], p2[1], px, py);
          if (std::fabs(cp) < 1e-9) continue;
          EXPECT_EQ(Perp_Foot_Position(p1[0], p1[1], p2[0], p2[1], px, py), cp < 0 ? 1 : 2)
              << p1[0] << "," << p1[1] << " " << p2[0] << "," << p2[1] << " P " << px << "," << py;
        }
    }
}

}  // namespace
}  // namespace vx
