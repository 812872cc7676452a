#pragma once
// Map pixels <-> degrees through the calibration in the state block, and degrees <-> the
// simulator's world grid: LOD5 areas, LOD8 cells, their LOD10 quarters and LOD13 sub-cells,
// with positions inside a cell in the units of the scenery records.
//
// Output order is part of each signature: Pixel_ and Point_ routines give Col8, Row8, Col13,
// Row13 (then U, V); LatLon_ routines give Row8, Row13, Col8, Col13.
#include <cstdint>
#include <string>

namespace vx {

// Cell sizes in degrees; all are exact binary fractions, so every grid line is an exact
// double and comparisons against the lines are exact.
inline constexpr double Lod5_Height = 2.8125, Lod5_Width = 3.75;
inline constexpr double Lod8_Height = 0.3515625, Lod8_Width = 0.46875;
inline constexpr double Lod10_Height = 0.087890625, Lod10_Width = 0.1171875;
inline constexpr double Lod13_Height = 0.010986328125, Lod13_Width = 0.0146484375;

// A calibration whose two points share a pixel row (column) or a latitude (longitude) has
// no span to divide by; the conversions then give the north-west point's value on that axis.
void Pixel_To_LatLon(double x, double y, double& lat, double& lon);
void LatLon_To_Pixel(double lat, double lon, double& x, double& y);
// With the previous calibration's degrees (Old_Cal_*) and the current pixel points.
void LatLon_To_Pixel_Old_Cal(double lat, double lon, double& x, double& y);

// Grid membership. A point exactly on a row line belongs to the row south of it, on a
// column line to the column east of it. The definition is a walk over the lines in turn
// (Stepping); Direct computes the index and settles it against the exact lines, and gives
// the same result for every input. Stepping stays callable so that tests and the benchmark
// can hold the two against each other.
//
// Outside the world the indexes leave their ranges: north of 90 gives Row8 -1, at or south
// of -90 Row8 513; west of -180 Col8 -1, at or east of 180 Col8 769. NaN counts as south
// and east.
enum class Grid_Method : uint8_t { Direct, Stepping };

void LatLon_To_LOD8_LOD13(double lat, double lon, int16_t& row8, int16_t& row13, int16_t& col8, int16_t& col13,
                          Grid_Method method = Grid_Method::Direct);
// The LOD13 cell whose north-west corner is the grid node nearest to the point (the same
// search on a grid shifted half a sub-cell north and west).
void LatLon_To_LOD8_LOD13_Nearest(double lat, double lon, int16_t& row8, int16_t& row13, int16_t& col8,
                                  int16_t& col13, Grid_Method method = Grid_Method::Direct);
void LatLon_To_LOD8_LOD10(double lat, double lon, int16_t& row8, int16_t& row10, int16_t& col8, int16_t& col10,
                          Grid_Method method = Grid_Method::Direct);
// row13 and col13 are 0..255 inside the LOD5 area.
void LatLon_To_LOD5_LOD13(double lat, double lon, int16_t& row5, int16_t& row13, int16_t& col5, int16_t& col13,
                          Grid_Method method = Grid_Method::Direct);

void Pixel_To_LOD8_LOD13_Nearest(double x, double y, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13);
void Pixel_To_LOD8_LOD10(double x, double y, int16_t& col8, int16_t& row8, int16_t& col10, int16_t& row10);

// The cell holding the pixel and the position in it, rounded halves to even and limited:
// U, V 4080..12240 across the LOD8 cell; 0..255 across the LOD13 cell.
void Pixel_To_Cell_Pos_LOD8(double x, double y, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13,
                            int16_t& u, int16_t& v);
void Pixel_To_Cell_Pos_LOD13(double x, double y, int16_t& col8, int16_t& row8, int16_t& col13, int16_t& row13,
                             int16_t& u, int16_t& v);
void Pixel_To_Cell_Pos_8160(double x, double y, int16_t& col8, int16_t& row8, int16_t& u, int16_t& v);

// The position of a pixel in a given cell. Points within 1/255 (1/8160) of a cell side of
// an edge snap to it; a point outside the cell is clamped to its nearest edge.
void Point_To_Cell_Pos_LOD13(double x, double y, int16_t col8, int16_t row8, int16_t col13, int16_t row13,
                             int16_t& u, int16_t& v);
// U, V 4080..12240.
void Point_To_Cell_Pos_8160(double x, double y, int16_t col8, int16_t row8, int16_t& u, int16_t& v);

// The LOD5 area holding the centre of an LOD13 cell, and the cell's column and row 0..255
// inside that area.
void LOD13_Centre_To_LOD5(int16_t col8, int16_t row8, int16_t col13, int16_t row13, int16_t& col5, int16_t& row5,
                          int16_t& col13_in5, int16_t& row13_in5);

// true for a cell of the world: Col8 0..767, Row8 0..511, Col13 and Row13 0..31.
bool Cell_In_World(int16_t col8, int16_t row8, int16_t col13, int16_t row13);

// The LOD13 cell's 15-digit base-4 quad key (bit 14 first; digit = X bit + 2 x Y bit).
// A cell outside the world has no key: key becomes "" and the result is false.
bool Cell_Key_Digits(int16_t col8, int16_t row8, int16_t col13, int16_t row13, std::string& key);

}  // namespace vx
