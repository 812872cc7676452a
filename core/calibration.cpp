#include "core/calibration.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

bool Map_Past_Date_Line(const T_Cal_Derived& d) { return d.Map_East_Lon > 180 || d.Map_West_Lon < -180; }

void Calibration_Store(const Cal_Derived& d) { static_cast<T_Cal_Derived&>(St) = d; }

namespace {

// A record's new key: its reference point in degrees under the previous calibration,
// through the map pixel under it, to degrees under the new one.
struct Rekey_Point {
  double Lat, Lon;
};

void New_Degrees(const Rekey_Point& ref, double& lat, double& lon) {
  double x = 0, y = 0;
  LatLon_To_Pixel_Old_Cal(ref.Lat, ref.Lon, x, y);
  Pixel_To_LatLon(x, y, lat, lon);
}

Rekey_Point Lod8_Centre(int16_t col8, int16_t row8) {
  return {90 - (row8 * Lod8_Height + Lod8_Height / 2), (col8 * Lod8_Width + Lod8_Width / 2) - 180};
}

Rekey_Point Lod13_Centre(const T_Cell_Key& k) {
  return {90 - (k.Row8 * Lod8_Height + k.Row13 * Lod13_Height + Lod13_Height / 2),
          (k.Col8 * Lod8_Width + k.Col13 * Lod13_Width + Lod13_Width / 2) - 180};
}

Rekey_Point Lod13_Node(const T_Cell_Key& k) {
  return {90 - (k.Row8 * Lod8_Height + k.Row13 * Lod13_Height), (k.Col8 * Lod8_Width + k.Col13 * Lod13_Width) - 180};
}

T_Cell_Key Key_At(const Rekey_Point& ref, bool nearest) {
  double lat = 0, lon = 0;
  New_Degrees(ref, lat, lon);
  T_Cell_Key k;
  if (nearest)
    LatLon_To_LOD8_LOD13_Nearest(lat, lon, k.Row8, k.Row13, k.Col8, k.Col13);
  else
    LatLon_To_LOD8_LOD13(lat, lon, k.Row8, k.Row13, k.Col8, k.Col13);
  return k;
}

// The new keys of one cell-keyed array, in its order; false when one leaves the world.
template <typename Rec, typename Ref>
bool Keys_Of(const Arr1<Rec>& arr, int32_t count, Ref ref, bool nearest, std::vector<T_Cell_Key>& keys) {
  keys.clear();
  keys.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int32_t i = 1; i <= count; ++i) {
    T_Cell_Key k = Key_At(ref(arr[i].Key), nearest);
    if (!Cell_In_World(k.Col8, k.Row8, k.Col13, k.Row13)) return false;
    keys.push_back(k);
  }
  return true;
}

template <typename Rec>
void Keys_Store(Arr1<Rec>& arr, const std::vector<T_Cell_Key>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) arr[static_cast<int32_t>(i) + 1].Key = keys[i];
}

}  // namespace

Cal_Correct_Result Calibration_Correct(double nw_lat, double nw_lon, double se_lat, double se_lon) {
  if (!(nw_lat > se_lat) || !(nw_lon < se_lon)) return Cal_Correct_Result::Degrees_Inconsistent;
  // A project whose stored points are not NW above and left of SE has no span to
  // derive from; a project file can hold such points, the calibration dialog cannot.
  if (!(St.Cal_NW_X < St.Cal_SE_X) || !(St.Cal_NW_Y < St.Cal_SE_Y)) return Cal_Correct_Result::Pixels_Inconsistent;

  const double kept[4] = {St.Cal_NW_Lat, St.Cal_NW_Lon, St.Cal_SE_Lat, St.Cal_SE_Lon};
  St.Cal_NW_Lat = nw_lat;
  St.Cal_NW_Lon = nw_lon;
  St.Cal_SE_Lat = se_lat;
  St.Cal_SE_Lon = se_lon;

  // Every new key first, so that a cell pushed off the world changes nothing at all.
  std::vector<T_Cell_Key> lod8, lod, excl, lc, wc;
  bool in_world = true;
  lod8.reserve(static_cast<std::size_t>(std::max(St.Lod8_Cell_Count, 0)));
  for (int32_t i = 1; i <= St.Lod8_Cell_Count && in_world; ++i) {
    const T_Lod8_Cell& c = St.Lod8_Cells[i];
    T_Cell_Key k = Key_At(Lod8_Centre(c.Col8, c.Row8), false);
    in_world = Cell_In_World(k.Col8, k.Row8, 0, 0);
    lod8.push_back(k);
  }
  in_world = in_world && Keys_Of(St.Lod_Areas, St.Lod_Area_Count, Lod13_Centre, false, lod) &&
             Keys_Of(St.Excl_Areas, St.Excl_Area_Count, Lod13_Centre, false, excl) &&
             Keys_Of(St.LC_Cells, St.LC_Cell_Count, Lod13_Node, true, lc) &&
             Keys_Of(St.WC_Cells, St.WC_Cell_Count, Lod13_Node, true, wc);
  if (!in_world) {
    St.Cal_NW_Lat = kept[0];
    St.Cal_NW_Lon = kept[1];
    St.Cal_SE_Lat = kept[2];
    St.Cal_SE_Lon = kept[3];
    return Cal_Correct_Result::Off_World;
  }

  St.Map_Not_Calibrated = 0;
  Calibration_Store(Calibration_Derive(St));
  for (std::size_t i = 0; i < lod8.size(); ++i) {
    St.Lod8_Cells[static_cast<int32_t>(i) + 1].Col8 = lod8[i].Col8;
    St.Lod8_Cells[static_cast<int32_t>(i) + 1].Row8 = lod8[i].Row8;
  }
  Keys_Store(St.Lod_Areas, lod);
  Keys_Store(St.Excl_Areas, excl);
  Keys_Store(St.LC_Cells, lc);
  Keys_Store(St.WC_Cells, wc);
  return Cal_Correct_Result::Done;
}

std::optional<int16_t> Remesh_Advised_Level() {
  const double py = std::fabs(Diff(St.Cal_SE_Y, St.Cal_NW_Y) / (St.Cal_SE_Lat - St.Cal_NW_Lat) * Lod13_Height / 255);
  const double px = std::fabs(Diff(St.Cal_SE_X, St.Cal_NW_X) / (St.Cal_SE_Lon - St.Cal_NW_Lon) * Lod13_Width / 255);
  double m = py < px ? py : px;
  if (!std::isfinite(m)) return std::nullopt;
  int16_t level = 12;
  m = 2 * m;
  while (m < 7) {
    if (level == 8) return std::nullopt;
    m = 2 * m;
    --level;
  }
  return level;
}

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
