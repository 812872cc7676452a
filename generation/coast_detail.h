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
// Joins the pieces of set A that meet end to start (the same point, the same water level)
// into one piece each, in the order of their first pieces, as the first piece's coastline; a
// chain that comes back to its start is opened there, as a coastline drawn back to its start.
void Coast_Join_Pieces();

int16_t Compare_X_Tol(double a, double b);
int16_t Compare_Y_Tol(double a, double b);

// Closes every open piece of set A on its water side round a box beyond its extreme points (a
// cell, or as far as its nearer end lies from the centre of its line if that is less); set A
// then holds the closed polygons; a piece that cannot be closed is left out after message 132
// naming it.
void Coast_Close_Pieces();

// Set A from the project's coastlines, prepared and closed: false when no coastline was left
// to prepare (the working sets then stay as they are).
bool Coast_Pieces_Closed();

// Cleans, orients clockwise, splits and cuts the closed polygons of set A.
void Coast_Rings_Finish(int16_t cut_mode);

// The coast list from set A's cut polygons (mode 0: LOD13 positions); frees set A.
void Coast_Polys_Build(int16_t mode);

}  // namespace vx
