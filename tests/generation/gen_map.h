#pragma once
// The test map of the generation tests and benchmark, and objects drawn on it. Plain code
// (no test framework), so that the benchmark can use it too.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/records.h"
#include "core/state.h"

namespace vx::test {

using Pt = std::pair<double, double>;
using Ring = std::vector<Pt>;

// A map of 2 x 2 LOD8 cells (Col8 400..401, Row8 128..129; NW corner 45 N 7.5 E) with
// 100 pixels per LOD13 cell: pixel (0, 0) is the NW corner, cell lines every 100 pixels,
// LOD8 lines every 3200. The grid bounds lie one LOD13 cell outside the map.
inline void Set_Test_Calibration() {
  const double h = 0.010986328125, w = 0.0146484375;
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = 6400;
  St.Cal_SE_Y = 6400;
  St.Cal_NW_Lat = 45.0;
  St.Cal_NW_Lon = 7.5;
  St.Cal_SE_Lat = 45.0 - 64 * h;
  St.Cal_SE_Lon = 7.5 + 64 * w;
  St.Grid_North_Lat = 45.0 + h;
  St.Grid_South_Lat = 45.0 - 65 * h;
  St.Grid_West_Lon = 7.5 - w;
  St.Grid_East_Lon = 7.5 + 65 * w;
  St.Grid_North_Y = -100;
  St.Grid_South_Y = 6500;
  St.Grid_West_X = -100;
  St.Grid_East_X = 6500;
}

// A map in the north-east corner of the world: latitude 90 one cell north of the grid
// (y = -100), longitude 180 on its east edge (x = 6400); LOD8 columns 766 and 767.
inline void Set_World_Corner_Calibration() {
  const double h = 0.010986328125, w = 0.0146484375;
  St.Grid_North_Lat = 90 - h;
  St.Grid_South_Lat = 90 - 65 * h;
  St.Grid_West_Lon = 180 - 64 * w;
  St.Grid_East_Lon = 180;
  St.Grid_North_Y = 0;
  St.Grid_South_Y = 6400;
  St.Grid_West_X = 0;
  St.Grid_East_X = 6400;
}

// A map of 6400 x 6400 pixels across the date line, 100 pixels per LOD13 cell: its west
// half in LOD8 column 767 (179.53125 E to 180), its east half past 180 (x > 3200).
inline void Set_Date_Line_Calibration() {
  const double h = 0.010986328125, w = 0.0146484375;
  St.Map_Width = St.Map_Height = 6400;
  St.Cal_NW_X = St.Cal_NW_Y = 0;
  St.Cal_SE_X = St.Cal_SE_Y = 6400;
  St.Cal_NW_Lat = 45;
  St.Cal_NW_Lon = 180 - 32 * w;
  St.Cal_SE_Lat = 45 - 64 * h;
  St.Cal_SE_Lon = 180 + 32 * w;
  Calibration_Store(Calibration_Derive(St));
}

// Appends an object with the given points (a chain in order) and returns its index.
inline int32_t Add_Object(const Ring& pts, const T_Obj_Attr& attr) {
  int32_t o = Object_Add();
  St.Objects[o].Attr = attr;
  int32_t prev = 0;
  for (const Pt& p : pts) {
    int32_t i = Point_Add();
    St.Points[i].X = p.first;
    St.Points[i].Y = p.second;
    St.Points[i].Prev = prev;
    if (prev != 0) St.Points[prev].Next = i;
    if (prev == 0) St.Objects[o].First_Point = i;
    prev = i;
  }
  St.Objects[o].Last_Point = prev;
  St.Objects[o].Point_Count = static_cast<int32_t>(pts.size());
  return o;
}

}  // namespace vx::test
