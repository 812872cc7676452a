#pragma once
// Cutting at cell lines: every object of working set A is cut at the grid's latitude lines,
// then at its longitude lines (LOD13 lines, or LOD8 lines for mode 2), in map pixels.
#include <cstdint>
#include <vector>

#include "generation/gen_state.h"

namespace vx {

// One crossing of an object's edge with the current cell line.
struct T_Cut_Point {
  int32_t Seg_Start = 0;  // index in Work_Points of the edge's first point
  int32_t Seg_End = 0;    // its second point (the object's first for the closing edge)
  int16_t Cross_Code = 0;
  double X = 0;
  double Y = 0;
};

// Crossing of the edge P1 P2 with the pixel row y = yl: code 0 for a horizontal edge, 3 at
// an end within tol of the line, 2 when the line passes strictly between the ends, else 1.
void Seg_Cross_Lat(double x1, double y1, double x2, double y2, double yl, double tol, int16_t& code, double& xc,
                   double& yc);
// The same for the pixel column x = xl.
void Seg_Cross_Lon(double x1, double y1, double x2, double y2, double xl, double tol, int16_t& code, double& xc,
                   double& yc);
// True when the line at c lies more than tol (>= 0) beyond both ends a and b of an edge,
// taken across the line: the two routines above then give code 0 or 1, never a crossing
// nor an end on the line, so a caller that wants those need not call them.
inline bool Seg_Line_Beyond(double a, double b, double c, double tol) {
  return (c < a - tol && c < b - tol) || (c > a + tol && c > b + tol);
}

// Splits the two-point object k of set A at cuts[1] into two two-point objects of set B.
void Seg_Split_At_Cross(int32_t k, const T_Cut_Point cuts[5]);
// Splits polygon k of set A between cuts[1] and cuts[2] into two polygons of set B; shows an
// abnormal message and appends nothing when the crossings cannot split it.
void Poly_Split_At_Cross(int32_t k, T_Cut_Point cuts[5]);

// The parts of the open chain pts[0..n-1] that lie within the world (90° N or S, 180° E or
// W) under the committed calibration, cut where the chain crosses an edge; `cut_off` true
// when anything lay beyond. Without a calibration the chain comes back whole.
std::vector<std::vector<T_Work_Point>> Chain_Within_World(const T_Work_Point* pts, int32_t n, bool& cut_off);

// Mode 2 cuts at LOD8 lines, any other mode at LOD13 lines. An object that meets one line
// more than twice (not convex) is dropped with a message; the cut goes on. `caption` false
// leaves the status caption alone (for a caller that cuts a piece at a time). An object
// reaching past the edge of the world is cut at it and named once per call; `name_cut_off`
// false leaves that to an earlier run over the same objects.
void Poly_Cut_Cells(int16_t mode, bool caption = true, bool name_cut_off = true);

}  // namespace vx
