#pragma once
// Small plane geometry on doubles, in map pixels (x right, y down) unless a caller passes
// other units; angles in radians. A line is y = a x + b; the pair (0, 0) marks a vertical
// line, so the horizontal line y = 0 reads as vertical too. Comparisons are exact.
#include <cstdint>

namespace vx {

void Line_Through_Points(double x1, double y1, double x2, double y2, double& a, double& b);

// > 0, < 0 or 0 as point 3 lies on one side of the line from point 1 to point 2 or on it.
double Cross_Product(double x1, double y1, double x2, double y2, double x3, double y3);

// Where the infinite lines through segment 1-2 and segment 3-4 meet. Segments that share
// an end point meet at that point. found is 0 for parallel lines (slopes within 1E-10,
// both vertical or both horizontal), collinear and overlapping segments included.
void Lines_Intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     int16_t& found, double& xi, double& yi);

// code 0: parallel; 1: the lines meet outside a segment; 3: the meeting point lies in the
// ranges of both segments at an x shared by an end of each; 2: any other meeting within
// both ranges (a crossing, or a touch at the end of only one segment).
void Segments_Intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        int16_t& code, double& xi, double& yi);

void Vector_Rotate(double angle, double dx, double dy, double& out_x, double& out_y);

// The line through P perpendicular to the line through points 1 and 2: (0, 0) (vertical)
// when that line is horizontal, y = PY when it is vertical.
void Perpendicular_Through_Point(double x1, double y1, double x2, double y2, double px, double py, double& a2,
                                 double& b2);

// The points where the line y = a x + b meets the circle (xa the smaller root). When they do
// not meet, no_root is 1 and both points are the foot of the centre's perpendicular.
void Circle_Line_Intersect(double cx, double cy, double r, double a, double b, double& xa, double& ya, double& xb,
                           double& yb, int16_t& no_root);

// Side of the directed line from point 1 to point 2 that P lies on, as seen on the map
// (y down): 0 on the line, 1 on the left of the direction of travel, 2 on the right.
int16_t Perp_Foot_Position(double x1, double y1, double x2, double y2, double px, double py);

}  // namespace vx
