#include "map/readout.h"

#include <cmath>

#include "core/coordinates.h"
#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"

namespace vx {

std::string Degrees_Cut_7(double deg) { return Trim_Var(std::floor(deg * 1e7) / 1e7); }

Readout_Texts Readout_Of(int32_t mx, int32_t my) {
  Readout_Texts t;
  t[0] = "Mouse " + std::to_string(mx) + "x" + std::to_string(my);
  // The pixel differences are 32-bit in the interpolation; 64-bit here keeps them from
  // wrapping, and two calibration points on one row or column give no slope at all.
  auto lerp = [](int32_t v, int32_t v0, int32_t v1, double d0, double d1) {
    const int64_t span = static_cast<int64_t>(v1) - v0;
    if (span == 0) return d0;
    return d0 + static_cast<double>(static_cast<int64_t>(v) - v0) * (d1 - d0) / static_cast<double>(span);
  };
  const double lat = lerp(my, St.Cal_NW_Y, St.Cal_SE_Y, St.Cal_NW_Lat, St.Cal_SE_Lat);
  const double lon = lerp(mx, St.Cal_NW_X, St.Cal_SE_X, St.Cal_NW_Lon, St.Cal_SE_Lon);
  t[1] = Format_Lat_DMS(lat);
  t[2] = Format_Lon_DMS(lon);
  t[3] = Degrees_Cut_7(lat);
  t[4] = Degrees_Cut_7(lon);
  int16_t col8 = 0, row8 = 0, col13 = 0, row13 = 0, u = 0, v = 0;
  Pixel_To_Cell_Pos_LOD13(mx, my, col8, row8, col13, row13, u, v);
  t[5] = "C: " + std::to_string(col8) + "-" + std::to_string(row8) + "  A: " + std::to_string(col13) + "-" +
         std::to_string(row13) + "  x,y " + std::to_string(u) + "-" + std::to_string(v);
  std::string key;
  Cell_Key_Digits(col8, row8, col13, row13, key);
  t[6] = key + "xx.Bmp";
  return t;
}

}  // namespace vx
