#pragma once
// The steps of the coastline step, for its tests.
#include <cstdint>
#include <vector>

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

// Coast ends closer than this (px of the map) are one point: pieces meet there, and a
// coastline whose ends lie this close is drawn back to its start.
inline constexpr double Coast_Join_Tol = 2.0;
// Ends of different pieces closer than this but not joined are named for the user to mend.
inline constexpr double Coast_Near_Tol = 3.0;

// A closed coastline in set A ends on its own first point (at least three sides).
bool Coast_Piece_Is_Ring(int32_t k);

// One shore's water before the shores are taken together: its outer ring (in set A point
// order) less its hole (an island's ring, or empty), and the box it reaches.
struct Coast_Water_Part {
  int32_t K = 0;  // the piece of set A
  bool Ring = false;  // drawn round
  std::vector<T_Work_Point> Outer, Hole;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// Appends to set B each part's water less the land the other shores mark, without holes:
// another shore's land within its box (an island's inside, a lake's bank and water, an open
// shore's land side), whole where the part's own shore does not enter it, else only what lies
// nearer the other shore (and a lake's water, when the shore runs outside it). A
// part whose water keeps its ring and has no hole is appended as it is. Parts whose rings
// are not simple go to `failed`.
void Coast_Combine(const std::vector<Coast_Water_Part>& parts, std::vector<int32_t>& failed);

// The union of the polygons within the box (x0, y0)-(x1, y1), exactly: false unless it is one
// region with at most one hole (its outer ring and its hole, else an empty hole).
bool Coast_Water_Union(const std::vector<std::vector<T_Work_Point>>& polys, double x0, double y0, double x1, double y1,
                       std::vector<T_Work_Point>& outer, std::vector<T_Work_Point>& hole);

}  // namespace vx
