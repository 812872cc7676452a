#pragma once
// The steps of the coastline step, for its tests.
#include <cstdint>

#include "generation/coast.h"

namespace vx {

// Set A from the project's coastlines, cleaned as open lines, water on their right.
void Coast_Select();
// 3 when a piece of set A crosses or touches itself (Cross_Pixel_X/Y set), else 0.
int16_t Coast_Self_Intersect_Check();
int16_t Coast_Line_Self_Intersect(int32_t k);
// Removes from set A each piece that crosses or touches itself, with message 121 for each.
void Coast_Drop_Self_Crossing();
// Message 132 naming the coastline of piece k of set A, which is left out alone.
void Coast_Piece_Fail(int32_t k);
// Carries each end of a piece that stops just short of an LOD13 cell line (or near a cell
// corner) onto that line (or corner), so that trimming keeps its last segment.
void Coast_Ends_To_Cell_Lines();
// Inserts the LOD13 grid crossings, trims each piece to its first and last border vertex
// and compacts set A; set A is emptied after message 132.
void Coast_Insert_Grid_Points();

// A point in the LOD13 grid with its pixel position.
struct T_Lod13_Point {
  int16_t Col8 = 0, Row8 = 0, Col13 = 0, Row13 = 0;
  int16_t Pos_U = 0, Pos_V = 0;
  double X = 0, Y = 0;
};

void Cell_Pos_To_Pixel(int16_t col8, int16_t row8, int16_t col13, int16_t row13, int16_t pos_u, int16_t pos_v,
                       double& x, double& y);
int16_t Compare_X_Tol(double a, double b);
int16_t Compare_Y_Tol(double a, double b);

// Closes every open piece of set A along LOD13 cell borders on its water side; set A then
// holds the closed polygons; a piece that cannot be closed is left out after message 132.
void Coast_Close_Pieces();

// Set A from the project's coastlines, prepared and closed: false when no coastline was left
// to prepare (the working sets then stay as they are).
bool Coast_Pieces_Closed();

// Cleans, orients clockwise, splits and cuts the closed polygons of set A.
void Coast_Rings_Finish(int16_t cut_mode);

// The coast list from set A's cut polygons (mode 0: LOD13 positions); frees set A.
void Coast_Polys_Build(int16_t mode);

}  // namespace vx
