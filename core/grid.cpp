#include "core/grid.h"

#include <cmath>

#include "core/numbers.h"
#include "core/state.h"

namespace vx {
namespace {

// ---- Line searches -------------------------------------------------------------------
// Row lines run southward from `start` (start - k x step), column lines eastward. Every
// line is an exact double, so the running sums of the stepping search equal the products
// start -/+ k x step that the direct search compares against.

// The defining walk: each line the point is not north of counts one; the first line it is
// north of takes one back and ends the walk.
int32_t Row_Stepping(double x, double start, double step, double limit) {
  double counter = 0;
  for (double v = start; v >= limit; v -= step) {
    if (x > v) {
      counter -= 1;
      break;
    }
    counter += 1;
  }
  return static_cast<int32_t>(counter);
}

int32_t Col_Stepping(double x, double start, double step, double limit) {
  double counter = 0;
  for (double v = start; v <= limit; v += step) {
    if (x < v) {
      counter -= 1;
      break;
    }
    counter += 1;
  }
  return static_cast<int32_t>(counter);
}

// The walk's result is k - 1 for the first line k (0..last) that the point is north of, or
// last + 1 when there is none (every line counted, nothing taken back). Estimate k, then
// settle it on the exact lines: the estimate may be off by one, the comparisons never are.
inline int32_t Row_Direct(double x, double start, double step, double inv_step, int32_t last) {
  if (std::isnan(x)) return last + 1;  // no comparison with NaN holds
  double q = (start - x) * inv_step;
  int32_t k;
  if (!(q >= 0))
    k = 0;
  else if (q >= last)
    k = last + 1;
  else
    k = static_cast<int32_t>(q) + 1;
  while (k > 0 && x > start - (k - 1) * step) --k;
  while (k <= last && !(x > start - k * step)) ++k;
  return k > last ? last + 1 : k - 1;
}

inline int32_t Col_Direct(double x, double start, double step, double inv_step, int32_t last) {
  if (std::isnan(x)) return last + 1;
  double q = (x - start) * inv_step;
  int32_t k;
  if (!(q >= 0))
    k = 0;
  else if (q >= last)
    k = last + 1;
  else
    k = static_cast<int32_t>(q) + 1;
  while (k > 0 && x < start + (k - 1) * step) --k;
  while (k <= last && !(x < start + k * step)) ++k;
  return k > last ? last + 1 : k - 1;
}

// An outer grid (LOD8 or LOD5) and the sub-grid searched inside the outer cell found.
struct Grid_Levels {
  double outer_h, outer_w, inner_h, inner_w;
  double north, west;  // the first row line and the first column line
  int32_t outer_last_row, outer_last_col, inner_last;
};

constexpr double Half_Lod13_H = 0.0054931640625, Half_Lod13_W = 0.00732421875;

constexpr Grid_Levels Lod8_Lod13{Lod8_Height, Lod8_Width, Lod13_Height, Lod13_Width, 90, -180, 512, 768, 32};
// Shifted half a sub-cell north and west, so that each cell stands for its north-west node.
constexpr Grid_Levels Lod8_Lod13_Nearest{Lod8_Height,       Lod8_Width,          Lod13_Height, Lod13_Width,
                                         90 + Half_Lod13_H, -180 - Half_Lod13_W, 512,          768,
                                         32};
constexpr Grid_Levels Lod8_Lod10{Lod8_Height, Lod8_Width, Lod10_Height, Lod10_Width, 90, -180, 512, 768, 4};
constexpr Grid_Levels Lod5_Lod13{Lod5_Height, Lod5_Width, Lod13_Height, Lod13_Width, 90, -180, 64, 96, 256};

// The grid is a template argument so that the direct search folds its constants.
template <const Grid_Levels& G>
inline void Grid_Search_Direct(double lat, double lon, int16_t& row_out, int16_t& row_in, int16_t& col_out,
                               int16_t& col_in) {
  int32_t r = Row_Direct(lat, G.north, G.outer_h, 1 / G.outer_h, G.outer_last_row);
  int32_t c = Col_Direct(lon, G.west, G.outer_w, 1 / G.outer_w, G.outer_last_col);
  double n = G.north - r * G.outer_h;  // a product, not a running sum
  double w = c * G.outer_w + G.west;
  row_out = static_cast<int16_t>(r);
  row_in = static_cast<int16_t>(Row_Direct(lat, n, G.inner_h, 1 / G.inner_h, G.inner_last));
  col_out = static_cast<int16_t>(c);
  col_in = static_cast<int16_t>(Col_Direct(lon, w, G.inner_w, 1 / G.inner_w, G.inner_last));
}

template <const Grid_Levels& G>
void Grid_Search(double lat, double lon, Grid_Method method, int16_t& row_out, int16_t& row_in, int16_t& col_out,
                 int16_t& col_in) {
  if (method == Grid_Method::Direct) {
    Grid_Search_Direct<G>(lat, lon, row_out, row_in, col_out, col_in);
    return;
  }
  int32_t r = Row_Stepping(lat, G.north, G.outer_h, G.north - 180);
  int32_t c = Col_Stepping(lon, G.west, G.outer_w, G.west + 360);
  double n = G.north - r * G.outer_h;
  double w = c * G.outer_w + G.west;
  row_out = static_cast<int16_t>(r);
  row_in = static_cast<int16_t>(Row_Stepping(lat, n, G.inner_h, n - G.outer_h));
  col_out = static_cast<int16_t>(c);
  col_in = static_cast<int16_t>(Col_Stepping(lon, w, G.inner_w, w + G.outer_w));
}

// ---- Positions in a cell ---------------------------------------------------------------

// Nearest integer, halves to even, limited to lo..hi (NaN gives lo). The bounds are whole
// numbers, so limiting before rounding gives the same result.
inline int16_t Round_Clamped(double x, int16_t lo, int16_t hi) {
  if (!(x >= lo)) return lo;
  if (x >= hi) return hi;
  return static_cast<int16_t>(std::nearbyint(x));
}

// Position 0..units of a signed distance d from the cell's west (north) edge across a
// side of `size`. Within size / units of an edge snaps to it; anything beyond an edge is
// clamped to it (a distance taken without its sign would mirror it into the cell).
int16_t Snapped_Pos(double d, double size, int32_t units) {
  double t = size / units;
  if (!(d >= t)) return 0;
  if (std::fabs(d - size) < t) return static_cast<int16_t>(units);
  double q = (units * d) / size + 0.5;  // rounds halves up
  if (!(q < units + 1)) return static_cast<int16_t>(units);
  return static_cast<int16_t>(Fix_Lng(q));
}

inline double Span(int32_t a, int32_t b) { return static_cast<double>(static_cast<int64_t>(b) - a); }

}  // namespace

// ---- Calibration -------------------------------------------------------------------------

void Pixel_To_LatLon(double x, double y, double& lat, double& lon) {
  double span_y = Span(St.Cal_NW_Y, St.Cal_SE_Y);
  double span_x = Span(St.Cal_NW_X, St.Cal_SE_X);
  lat = span_y != 0 ? ((St.Cal_SE_Lat - St.Cal_NW_Lat) * (y - St.Cal_NW_Y)) / span_y + St.Cal_NW_Lat
                    : St.Cal_NW_Lat;
  lon = span_x != 0 ? ((St.Cal_SE_Lon - St.Cal_NW_Lon) * (x - St.Cal_NW_X)) / span_x + St.Cal_NW_Lon
                    : St.Cal_NW_Lon;
}

namespace {
void Degrees_To_Pixel(double lat, double lon, double nw_lat, double nw_lon, double se_lat, double se_lon, double& x,
                      double& y) {
  double span_lat = se_lat - nw_lat;
  double span_lon = se_lon - nw_lon;
  y = span_lat != 0 ? St.Cal_NW_Y - (Span(St.Cal_NW_Y, St.Cal_SE_Y) * (nw_lat - lat)) / span_lat
                    : static_cast<double>(St.Cal_NW_Y);
  x = span_lon != 0 ? (Span(St.Cal_NW_X, St.Cal_SE_X) * (lon - nw_lon)) / span_lon + St.Cal_NW_X
                    : static_cast<double>(St.Cal_NW_X);
}
}  // namespace

void LatLon_To_Pixel(double lat, double lon, double& x, double& y) {
  Degrees_To_Pixel(lat, lon, St.Cal_NW_Lat, St.Cal_NW_Lon, St.Cal_SE_Lat, St.Cal_SE_Lon, x, y);
}

void LatLon_To_Pixel_Old_Cal(double lat, double lon, double& x, double& y) {
  Degrees_To_Pixel(lat, lon, St.Old_Cal_NW_Lat, St.Old_Cal_NW_Lon, St.Old_Cal_SE_Lat, St.Old_Cal_SE_Lon, x, y);
}

// ---- Grid membership -----------------------------------------------------------------------

void LatLon_To_LOD8_LOD13(double lat, double lon, int16_t& row8, int16_t& row13, int16_t& col8, int16_t& col13,
                          Grid_Method method) {
  Grid_Search<Lod8_Lod13>(lat, lon, method, row8, row13, col8, col13);
}

void LatLon_To_LOD8_LOD13_Nearest(double lat, double lon, int16_t& row8, int16_t& row13, int16_t& col8,
                                  int16_t& col13, Grid_Method method) {
  Grid_Search<Lod8_Lod13_Nearest>(lat, lon, method, row8, row13, col8, col13);
}

void LatLon_To_LOD8_LOD10(double lat, double lon, int16_t& row8, int16_t& row10, int16_t& col8, int16_t& col10,
                          Grid_Method method) {
  Grid_Search<Lod8_Lod10>(lat, lon, method, row8, row10, col8, col10);
}

void LatLon_To_LOD5_LOD13(double lat, double lon, int16_t& row5, int16_t& row13, int16_t& col5, int16_t& col13,
                          Grid_Method method) {
  Grid_Search<Lod5_Lod13>(lat, lon, method, row5, row13, col5, col13);
}

void Pixel_To_LOD8_LOD13_Nearest(double x, double y, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13) {
  double lat, lon;
  Pixel_To_LatLon(x, y, lat, lon);
  LatLon_To_LOD8_LOD13_Nearest(lat, lon, row8, row13, col8, col13);
}

void Pixel_To_LOD8_LOD10(double x, double y, int16_t& col8, int16_t& row8, int16_t& col10, int16_t& row10) {
  double lat, lon;
  Pixel_To_LatLon(x, y, lat, lon);
  LatLon_To_LOD8_LOD10(lat, lon, row8, row10, col8, col10);
}

// ---- Positions in cells ------------------------------------------------------------------

void Pixel_To_Cell_Pos_LOD8(double x, double y, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13,
                            int16_t& u, int16_t& v) {
  double lat, lon;
  Pixel_To_LatLon(x, y, lat, lon);
  Grid_Search_Direct<Lod8_Lod13>(lat, lon, row8, row13, col8, col13);
  double w = (col8 * Lod8_Width - 180) + col13 * Lod13_Width;
  double e = w + Lod13_Width;
  double n = (90 - row8 * Lod8_Height) - row13 * Lod13_Height;
  double s = n - Lod13_Height;
  u = Round_Clamped(((lon - w) * 255) / (e - w) + 4080 + col13 * 255, 4080, 12240);
  v = Round_Clamped(((n - lat) * 255) / (n - s) + 4080 + row13 * 255, 4080, 12240);
}

void Pixel_To_Cell_Pos_LOD13(double x, double y, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13,
                             int16_t& u, int16_t& v) {
  double lat, lon;
  Pixel_To_LatLon(x, y, lat, lon);
  LatLon_To_LOD8_LOD13(lat, lon, row8, row13, col8, col13);
  double w = (col8 * Lod8_Width - 180) + col13 * Lod13_Width;
  double e = w + Lod13_Width;
  double n = (90 - row8 * Lod8_Height) - row13 * Lod13_Height;
  double s = n - Lod13_Height;
  u = Round_Clamped(((lon - w) * 255) / (e - w), 0, 255);
  v = Round_Clamped(((n - lat) * 255) / (n - s), 0, 255);
}

void Pixel_To_Cell_Pos_8160(double x, double y, int16_t& col8, int16_t& row8, int16_t& u, int16_t& v) {
  double lat, lon;
  int16_t col13, row13;
  Pixel_To_LatLon(x, y, lat, lon);
  LatLon_To_LOD8_LOD13(lat, lon, row8, row13, col8, col13);
  double w8 = col8 * Lod8_Width - 180;
  double e8 = w8 + Lod8_Width;
  double n8 = 90 - row8 * Lod8_Height;
  double s8 = n8 - Lod8_Height;
  u = Round_Clamped(((lon - w8) * 8160) / (e8 - w8) + 4080, 4080, 12240);
  v = Round_Clamped(((n8 - lat) * 8160) / (n8 - s8) + 4080, 4080, 12240);
}

void Point_To_Cell_Pos_LOD13(double x, double y, int16_t col8, int16_t row8, int16_t col13, int16_t row13,
                             int16_t& u, int16_t& v) {
  double lat, lon;
  Pixel_To_LatLon(x, y, lat, lon);
  double n = 90 - (row8 * Lod8_Height + row13 * Lod13_Height);
  double w = col8 * Lod8_Width + col13 * Lod13_Width - 180;
  u = Snapped_Pos(lon - w, Lod13_Width, 255);
  v = Snapped_Pos(n - lat, Lod13_Height, 255);
}

void Point_To_Cell_Pos_8160(double x, double y, int16_t col8, int16_t row8, int16_t& u, int16_t& v) {
  double lat, lon;
  Pixel_To_LatLon(x, y, lat, lon);
  double n8 = 90 - row8 * Lod8_Height;
  double w8 = col8 * Lod8_Width - 180;
  u = static_cast<int16_t>(Snapped_Pos(lon - w8, Lod8_Width, 8160) + 4080);
  v = static_cast<int16_t>(Snapped_Pos(n8 - lat, Lod8_Height, 8160) + 4080);
}

// ---- Cells ---------------------------------------------------------------------------------

void LOD13_Centre_To_LOD5(int16_t col8, int16_t row8, int16_t col13, int16_t row13, int16_t& col5, int16_t& row5,
                          int16_t& col13_in5, int16_t& row13_in5) {
  double lat = 90 - ((row8 * Lod8_Height + row13 * Lod13_Height) + Lod13_Height / 2);
  double lon = (col8 * Lod8_Width + col13 * Lod13_Width) + Lod13_Width / 2 - 180;
  LatLon_To_LOD5_LOD13(lat, lon, row5, row13_in5, col5, col13_in5);
}

bool Cell_In_World(int16_t col8, int16_t row8, int16_t col13, int16_t row13) {
  return col8 >= 0 && col8 <= 767 && row8 >= 0 && row8 <= 511 && col13 >= 0 && col13 <= 31 && row13 >= 0 &&
         row13 <= 31;
}

bool Cell_Key_Digits(int16_t col8, int16_t row8, int16_t col13, int16_t row13, std::string& key) {
  key.clear();
  if (!Cell_In_World(col8, row8, col13, row13)) return false;
  int32_t xg = col8 * 32 + col13;  // below 2^15: the key holds every bit
  int32_t yg = row8 * 32 + row13;
  key.reserve(15);
  for (int bit = 14; bit >= 0; --bit) key.push_back(static_cast<char>('0' + ((xg >> bit) & 1) + 2 * ((yg >> bit) & 1)));
  return true;
}

}  // namespace vx
