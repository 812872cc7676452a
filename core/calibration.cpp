#include "core/calibration.h"

#include <algorithm>
#include <cmath>

#include "core/coordinates.h"
#include "core/grid.h"
#include "core/state.h"

namespace vx {
namespace {

constexpr int16_t Last_Row8 = 511, Last_Col8 = 767, Last_Sub = 31;

// Differences of pixel numbers are taken in 64 bits so that no pair of 32-bit values wraps.
inline double Diff(int32_t a, int32_t b) { return static_cast<double>(static_cast<int64_t>(a) - b); }

// An extrapolated corner beyond the poles or the date line is put on the world's edge cell.
void Hold_In_World(int16_t& outer, int16_t& sub, int16_t last_outer) {
  if (outer < 0) {
    outer = 0;
    sub = 0;
  } else if (outer > last_outer) {
    outer = last_outer;
    sub = Last_Sub;
  }
  sub = std::clamp<int16_t>(sub, 0, Last_Sub);
}

// One LOD13 cell towards the grid's start, not past its first cell.
void Step_Back(int16_t& outer, int16_t& sub) {
  if (sub != 0) {
    --sub;
  } else if (outer != 0) {
    --outer;
    sub = Last_Sub;
  }
}

// One LOD13 cell towards the grid's end, not past its last cell.
void Step_On(int16_t& outer, int16_t& sub, int16_t last_outer) {
  if (sub != Last_Sub) {
    ++sub;
  } else if (outer != last_outer) {
    ++outer;
    sub = 0;
  }
}

}  // namespace

Cal_Fault Calibration_Check(const T_Project_Params& p) {
  if (p.Cal_NW_Set == 0 || p.Cal_SE_Set == 0) return Cal_Fault::Point_Missing;
  if (!(p.Cal_NW_X < p.Cal_SE_X) || !(p.Cal_NW_Y < p.Cal_SE_Y) || !(p.Cal_NW_Lat > p.Cal_SE_Lat) ||
      !(p.Cal_NW_Lon < p.Cal_SE_Lon))
    return Cal_Fault::Points_Inconsistent;
  return Cal_Fault::None;
}

Cal_Derived Calibration_Derive(const T_Project_Params& p) {
  const double lat1 = p.Cal_NW_Lat, lon1 = p.Cal_NW_Lon, lat2 = p.Cal_SE_Lat, lon2 = p.Cal_SE_Lon;
  const int32_t x1 = p.Cal_NW_X, y1 = p.Cal_NW_Y, x2 = p.Cal_SE_X, y2 = p.Cal_SE_Y;
  Cal_Derived d;

  // Edges: pixel row 0 and column 0 from the NW point, the last row and column from there
  // through the SE point. A SE point on row (column) 0 can only follow a NW point left of
  // (above) the map; the slope between the two points then stands in for the one from the edge.
  const double last_row = p.Map_Height - 1.0, last_col = p.Map_Width - 1.0;
  const double north = lat1 + (std::fabs(lat1 - lat2) * y1) / std::fabs(Diff(y2, y1));
  const double west = lon1 - (std::fabs(lon1 - lon2) * x1) / std::fabs(Diff(x2, x1));
  d.Map_North_Lat = north;
  d.Map_South_Lat = y2 != 0 ? north - (std::fabs(lat2 - north) * last_row) / std::fabs(Diff(y2, 0))
                            : north - (std::fabs(lat1 - lat2) * last_row) / std::fabs(Diff(y2, y1));
  d.Map_West_Lon = west;
  d.Map_East_Lon = x2 != 0 ? west + (std::fabs(lon2 - west) * last_col) / std::fabs(Diff(x2, 0))
                           : west + (std::fabs(lon1 - lon2) * last_col) / std::fabs(Diff(x2, x1));

  // Corner cells.
  LatLon_To_LOD8_LOD13(d.Map_North_Lat, d.Map_West_Lon, d.NW_Row8, d.NW_Row13, d.NW_Col8, d.NW_Col13);
  LatLon_To_LOD8_LOD13(d.Map_South_Lat, d.Map_East_Lon, d.SE_Row8, d.SE_Row13, d.SE_Col8, d.SE_Col13);
  Hold_In_World(d.NW_Row8, d.NW_Row13, Last_Row8);
  Hold_In_World(d.NW_Col8, d.NW_Col13, Last_Col8);
  Hold_In_World(d.SE_Row8, d.SE_Row13, Last_Row8);
  Hold_In_World(d.SE_Col8, d.SE_Col13, Last_Col8);

  // Widened by one LOD13 cell on each side.
  d.Grid_North_Row8 = d.NW_Row8;
  d.Grid_North_Row13 = d.NW_Row13;
  Step_Back(d.Grid_North_Row8, d.Grid_North_Row13);
  d.Grid_West_Col8 = d.NW_Col8;
  d.Grid_West_Col13 = d.NW_Col13;
  Step_Back(d.Grid_West_Col8, d.Grid_West_Col13);
  d.Grid_South_Row8 = d.SE_Row8;
  d.Grid_South_Row13 = d.SE_Row13;
  Step_On(d.Grid_South_Row8, d.Grid_South_Row13, Last_Row8);
  d.Grid_East_Col8 = d.SE_Col8;
  d.Grid_East_Col13 = d.SE_Col13;
  Step_On(d.Grid_East_Col8, d.Grid_East_Col13, Last_Col8);

  // Bounds: near edges west and north, far edges east and south; pixels from column 0, row 0.
  const double ppx = Diff(x2, x1) / (lon2 - lon1);
  const double ppy = Diff(y2, y1) / (lat1 - lat2);
  d.Grid_West_Lon = (d.Grid_West_Col8 * Lod8_Width - 180) + d.Grid_West_Col13 * Lod13_Width;
  d.Grid_West_X = (d.Grid_West_Lon - d.Map_West_Lon) * ppx;
  d.Grid_North_Lat = (90 - d.Grid_North_Row8 * Lod8_Height) - d.Grid_North_Row13 * Lod13_Height;
  d.Grid_North_Y = (d.Map_North_Lat - d.Grid_North_Lat) * ppy;
  d.Grid_East_Lon = (d.Grid_East_Col8 * Lod8_Width - 180) + (d.Grid_East_Col13 + 1) * Lod13_Width;
  d.Grid_East_X = (d.Grid_East_Lon - d.Map_West_Lon) * ppx;
  d.Grid_South_Lat = (90 - d.Grid_South_Row8 * Lod8_Height) - (d.Grid_South_Row13 + 1) * Lod13_Height;
  d.Grid_South_Y = (d.Map_North_Lat - d.Grid_South_Lat) * ppy;
  return d;
}

void Calibration_Store(const Cal_Derived& d) { static_cast<T_Cal_Derived&>(St) = d; }

int32_t Tiles_Needed(int32_t size, int32_t tile_size) {
  if (size <= 0 || tile_size <= 0) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(size) + tile_size - 1) / tile_size);
}

std::optional<double> Pixel_Row_Metres(const T_Project_Params& p) {
  const double dy = Diff(p.Cal_SE_Y, p.Cal_NW_Y);
  if (dy == 0) return std::nullopt;
  double m = 0;
  Lat_Deg_To_Metres(std::fabs((p.Cal_SE_Lat - p.Cal_NW_Lat) / dy), m);
  return m;
}

std::optional<double> Pixel_Column_Metres(const T_Project_Params& p) {
  const double dx = Diff(p.Cal_SE_X, p.Cal_NW_X);
  if (dx == 0) return std::nullopt;
  double m = 0;
  Lon_Deg_To_Metres(p.Cal_NW_Lat, std::fabs((p.Cal_SE_Lon - p.Cal_NW_Lon) / dx), m);
  return m;
}

}  // namespace vx
