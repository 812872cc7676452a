#pragma once
// The calibration of the map bitmap: two reference points, each a map pixel and its
// degrees, give the degrees of the map's edges, the simulator cells of its corners and the
// grid bounds one LOD13 cell wider, in degrees and in map pixels. The calibration dialog
// and the calibration correction share it.
#include <cstdint>
#include <optional>

#include "core/records.h"

namespace vx {

enum class Cal_Fault : uint8_t {
  None,
  Point_Missing,        // a point has not been fixed
  Points_Inconsistent,  // NW not strictly left of, above, north of and west of SE
};

// The tests of the calibration dialog's OK on the points of p, in their order.
Cal_Fault Calibration_Check(const T_Project_Params& p);

// What the derivation writes into the committed calibration.
using Cal_Derived = T_Cal_Derived;

// The map's edges, corner cells and grid bounds from the points and the map size of p.
// Meant for points that pass Calibration_Check. Corners that lie beyond the poles or the
// date line (an extrapolated map edge) are held to the world's edge cells, so every key
// names a cell of the grid.
Cal_Derived Calibration_Derive(const T_Project_Params& p);

// Whether the map's east or west edge lies past 180°: what lies beyond is cut off at
// generation, so the calibration that sets it says so.
bool Map_Past_Date_Line(const T_Cal_Derived& d);

// Into the committed calibration of the state block.
void Calibration_Store(const Cal_Derived& d);

enum class Cal_Correct_Result : uint8_t {
  Done,
  Degrees_Inconsistent,  // NW not strictly north and west of SE
  Pixels_Inconsistent,   // the stored points are not NW strictly left of and above SE
  Off_World,             // a re-keyed cell would fall beyond the poles or the date line
};

// The calibration correction: new degrees for the two stored points. The previous degrees
// are St.Old_Cal_*; the pixel points and the map size are the committed ones. On Done the
// degrees are committed, the derived part is recomputed, every cell-keyed record (LOD8
// cells, LOD areas, exclusion areas, land-class and water-class cells) is re-keyed so that
// it stays over the same map pixels, and Map_Not_Calibrated is 0. On any other result
// nothing has changed.
Cal_Correct_Result Calibration_Correct(double nw_lat, double nw_lon, double se_lat, double se_lon);

// The re-mesh level advised by the committed calibration: the finest of LOD12..LOD8 whose
// spacing covers at least 7 map pixels on both axes; nullopt when even LOD8 covers fewer
// (or the calibration has no span).
std::optional<int16_t> Remesh_Advised_Level();

// Tiles of tile_size pixels needed to cover `size` pixels.
int32_t Tiles_Needed(int32_t size, int32_t tile_size);

// Ground distance in metres between two neighbouring pixel rows (columns) under the
// calibration of p; nullopt when both points lie on one row (column).
std::optional<double> Pixel_Row_Metres(const T_Project_Params& p);
std::optional<double> Pixel_Column_Metres(const T_Project_Params& p);

}  // namespace vx
