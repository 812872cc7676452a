#pragma once
// The tile copy of the map redraw as a pure function: which piece of which tile goes where.
#include <cstdint>
#include <vector>

namespace vx {

struct Tile_Piece {
  int32_t K = 0;                          // tile number, row by row from the top-left
  int32_t Src_X = 0, Src_Y = 0;           // inside the tile
  int32_t Src_W = 0, Src_H = 0;           // map pixels
  int32_t Dst_X = 0, Dst_Y = 0;           // on the picture
  int32_t Dst_W = 0, Dst_H = 0;           // picture pixels
  friend bool operator==(const Tile_Piece&, const Tile_Piece&) = default;
};

// The visible part of the map for the view of the state block in a picture of the given
// scale size, cut at the tile bands. Empty when the view and the map do not meet or when
// the tile grid does not hold the first visible map pixel.
std::vector<Tile_Piece> Tile_Pieces(int32_t pic_width, int32_t pic_height);

// Which reduced copy of the tiles a zoom is drawn from: the smallest whose pixels are still
// no larger than a screen pixel, 2^level x zoom <= 1 (0: the full tiles, from zoom 1/2 up).
int32_t Tile_Level_Of_Zoom(double zoom);

}  // namespace vx
