/*
 * Plane geometry on lines written as y = a·x + b, whose pair (a, b) comes from
 * Line_Through_Points. That pair cannot show a vertical line: it reads (0, 0), the same as the
 * line y = 0, so the functions that take lines also look at the points or at flags derived from
 * them. Intersection, perpendicular and side tests build on it and report through reference
 * parameters and int16_t codes.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

constexpr double Pi = 3.14159265358979;

// Inclusive and independent of order: Within(1, 2, 0) is true.
bool Within(double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); }

}  // namespace

void Line_Through_Points(double x1, double y1, double x2, double y2, double& a, double& b) {
  a = 0;
  b = 0;
  // A vertical line or two equal points leave (0, 0); a horizontal line gets slope 0 and b = y1.
  if (x1 != x2 && y1 != y2) {
    a = (y2 - y1) / (x2 - x1);
    b = y1 - x1 * a;
  } else if (x1 != x2) {
    b = y1;
  }
}

double Cross_Product(double x1, double y1, double x2, double y2, double x3, double y3) {
  return (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
}

void Lines_Intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     int16_t& found, double& xi, double& yi) {
  xi = 0;
  yi = 0;
  found = 1;
  // A shared endpoint is returned first with found 1, even for two lines that are parallel or the
  // same.
  if ((x1 == x3 && y1 == y3) || (x1 == x4 && y1 == y4)) {
    xi = x1;
    yi = y1;
    return;
  }
  if ((x2 == x3 && y2 == y3) || (x2 == x4 && y2 == y4)) {
    xi = x2;
    yi = y2;
    return;
  }
  found = 0;
  bool vert1 = x1 == x2, vert2 = x3 == x4;
  bool horiz1 = y1 == y2, horiz2 = y3 == y4;
  if ((vert1 && vert2) || (horiz1 && horiz2)) return;

  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  Line_Through_Points(x1, y1, x2, y2, a1, b1);
  Line_Through_Points(x3, y3, x4, y4, a2, b2);
  if (!vert1 && !horiz1 && !vert2 && !horiz2) {
    // Slopes closer than 1E-10 count as parallel. For (0,0)-(2,2) and (0,2)-(2,0): a1 = 1, b1 = 0,
    // a2 = -1, b2 = 2, so xi = 2 / 2 = 1 and yi = 1.
    if (std::fabs(a1 - a2) < 1E-10) return;
    found = 1;
    xi = (b2 - b1) / (a1 - a2);
    yi = a1 * xi + b1;
    return;
  }
  found = 1;
  if (vert1) {
    xi = x1;
    yi = horiz2 ? y3 : a2 * xi + b2;
  } else if (vert2) {
    xi = x3;
    yi = horiz1 ? y1 : a1 * xi + b1;
  } else if (horiz2) {
    yi = y3;
    xi = (yi - b1) / a1;
  } else {
    yi = y1;
    xi = (yi - b2) / a2;
  }
}

void Segments_Intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        int16_t& code, double& xi, double& yi) {
  code = 0;
  xi = 0;
  yi = 0;
  int16_t found = 0;
  Lines_Intersect(x1, y1, x2, y2, x3, y3, x4, y4, found, xi, yi);
  if (found == 0) return;
  // Code 1: the lines cross outside a segment; 3 when the crossing's x equals an endpoint x of
  // each segment, else 2. The example above gives 2; a shared endpoint gives 3.
  code = 1;
  if (Within(xi, x1, x2) && Within(xi, x3, x4) && Within(yi, y1, y2) && Within(yi, y3, y4)) {
    code = 3;
    bool end_pair = (x1 == xi && x3 == xi) || (x2 == xi && x4 == xi) || (x2 == xi && x3 == xi) ||
                    (x1 == xi && x4 == xi);
    if (!end_pair) code = 2;
  }
}

void Vector_Rotate(double angle, double dx, double dy, double& out_x, double& out_y) {
  // atan only spans -90° to 90°, so a vector with dx < 0 is handled as its opposite and s = -1
  // turns the result back: (-1, 0) rotated by 0 gives (-1, 0).
  double s = dx < 0 ? -1 : 1;
  double t;
  if (dx == 0)
    t = dy < 0 ? -Pi / 2 : Pi / 2;
  else
    t = std::atan(dy / dx);
  double r = std::sqrt(dx * dx + dy * dy);
  out_x = r * std::cos(t + angle) * s;
  out_y = r * std::sin(t + angle) * s;
}

void Perpendicular_Through_Point(double x1, double y1, double x2, double y2, double px, double py, double& a2,
                                 double& b2) {
  double a = 0, b = 0;
  Line_Through_Points(x1, y1, x2, y2, a, b);
  if (a != 0) {
    // For (0,0)-(1,1) and P (2,0): a = 1, so a2 = -1 and b2 = 0 + 2 = 2.
    a2 = -(1 / a);
    b2 = py - a2 * px;
  } else if (b != 0 || (y1 == y2 && x1 != x2)) {
    // Horizontal: the perpendicular is vertical. The line y = 0 is tested on its points,
    // since its pair (0, 0) reads as vertical.
    a2 = 0;
    b2 = 0;
  } else {
    // Reached for a vertical line or two equal points: the perpendicular is the horizontal line y
    // = py.
    a2 = 0;
    b2 = py;
  }
}

void Circle_Line_Intersect(double cx, double cy, double r, double a, double b, double& xa, double& ya, double& xb,
                           double& yb, int16_t& no_root) {
  no_root = 0;
  // Putting y = a·x + b into (x - cx)² + (y - cy)² = r² gives qa·x² + qb·x + qc = 0; with no real
  // root both x become -qb / (2qa), where the line comes nearest the centre.
  double qa = a * a + 1;
  double qb = 2 * a * b - 2 * cx - 2 * a * cy;
  double qc = cx * cx + b * b + cy * cy - r * r - 2 * b * cy;
  double d = qb * qb - 4 * qa * qc;
  double root = 0;
  if (d < 0)
    no_root = 1;
  else
    root = std::sqrt(d);
  // Centre (0,0), r 1, a 0, b 0: qa 1, qb 0, qc -1, d 4, so xa = -1 and xb = 1, both at y 0.
  xa = (-qb - root) / (2 * qa);
  xb = (-qb + root) / (2 * qa);
  ya = xa * a + b;
  yb = xb * a + b;
}

int16_t Perp_Foot_Position(double x1, double y1, double x2, double y2, double px, double py) {
  // 1 for a point to the right of the direction from (x1, y1) to (x2, y2) with y growing upward, 2
  // for the left, and 0 for a point on a vertical or horizontal line.
  if (x1 == x2) {
    if (px == x1) return 0;
    if (y2 >= y1) return px > x1 ? 1 : 2;
    return px > x1 ? 2 : 1;
  }
  if (y1 == y2) {
    if (py == y1) return 0;
    if (x2 >= x1) return py < y1 ? 1 : 2;
    return py > y1 ? 1 : 2;
  }
  if (px == x2) {
    if (py >= y2) return x1 > px ? 1 : 2;
    return x1 > px ? 2 : 1;
  }
  if (py == y2) {
    if (px >= x2) return y1 < py ? 1 : 2;
    return y1 > py ? 1 : 2;
  }
  double a = 0, b = 0;
  Line_Through_Points(x1, y1, x2, y2, a, b);
  // a is not 0 here, as the line is neither vertical nor horizontal. For (0,0)-(2,2) and P (1,0):
  // ap = -1, bp = 1, the foot is (0.5, 0.5), and 0 < 0.5 gives 1.
  double ap = -(1 / a);
  double bp = py - ap * px;
  double xf = (bp - b) / (a - ap);
  double yf = xf * a + b;
  // The test for 0 is exact, so a point a rounding error off the line is given a side.
  if (xf == px && yf == py) return 0;
  if (x2 > x1) return py < yf ? 1 : 2;
  return py > yf ? 1 : 2;
}

}  // namespace vx
