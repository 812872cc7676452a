/*
 * Cuts the visible part of the tiled map picture into pieces, one per tile it crosses, and finds
 * the tile level for a zoom. Tile_Pieces reads the zoom, map size, tile size and tile counts from
 * the state, and the view origin through Screen_To_Img. Each piece holds a source rectangle inside
 * its tile and a rounded destination rectangle in the picture. Pieces come row by row, and left to
 * right within a row.
 */
#include "map/redraw.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/state.h"
#include "map/view.h"

namespace vx {

std::vector<Tile_Piece> Tile_Pieces(int32_t pic_width, int32_t pic_height) {
  std::vector<Tile_Piece> out;
  const double zoom = St.Zoom;
  const int32_t map_w = St.Map_Width, map_h = St.Map_Height, ts = St.Tile_Size;
  if (!(zoom > 0) || ts <= 0) return out;

  double x0 = 0, y0 = 0;
  Screen_To_Img(0.0, 0.0, x0, y0);
  // When the map begins right of or below the picture's corner, this is the screen offset where it
  // starts, and the source starts at map pixel 0.
  double sx0 = 0, sy0 = 0;
  if (x0 < 0) {
    sx0 = -x0 * zoom;
    x0 = 0;
  }
  if (y0 < 0) {
    sy0 = -y0 * zoom;
    y0 = 0;
  }
  // Positions far beyond the map or the picture stop below anyway; clamping first keeps
  // the rounding inside 32 bits.
  x0 = std::min(x0, static_cast<double>(map_w) + 1);
  y0 = std::min(y0, static_cast<double>(map_h) + 1);
  sx0 = std::min(sx0, static_cast<double>(pic_width) + 1);
  sy0 = std::min(sy0, static_cast<double>(pic_height) + 1);
  const int32_t ix = Round_Sym(x0), iy = Round_Sym(y0);
  const int32_t sx = Round_Sym(sx0), sy = Round_Sym(sy0);
  if (ix > map_w - 1 || iy > map_h - 1) return out;
  if (sx > pic_width - 1 || sy > pic_height - 1) return out;

  // Visible width in map pixels: what is left of the map, cut to what the picture can show at this
  // zoom.
  int32_t w = map_w - ix;
  if ((pic_width - sx) < w * zoom) w = Round_Sym((pic_width - sx) / zoom);
  if (ix + w > map_w) w = map_w - ix;
  int32_t h = map_h - iy;
  if ((pic_height - sy) < h * zoom) h = Round_Sym((pic_height - sy) / zoom);
  if (iy + h > map_h) h = map_h - iy;
  if (w <= 0 || h <= 0) return out;

  int32_t r = 0;
  // The 1-based tile row holding iy. With ts 256 and iy 300, r is 2, b is 256 and Src_Y is 44.
  for (int32_t k = 1; k <= St.Tiles_Down; ++k)
    if (static_cast<int64_t>(k - 1) * ts <= iy && iy <= static_cast<int64_t>(k - 1) * ts + ts - 1) {
      r = k;
      break;
    }
  if (r == 0) return out;
  int32_t b = (r - 1) * ts;
  int32_t dy = 0, y = iy, sy_piece = sy;
  for (;;) {
    // A piece ends at its tile's last row or at the visible height, whichever comes first.
    // Destination offsets add up the rounded heights, so pieces abut.
    int32_t y_end = std::min(y + h - dy - 1, b + ts - 1);
    int32_t nh = y_end - y + 1;
    int32_t snh = Round_Sym(nh * zoom);
    dy += nh;

    int32_t c = 0;
    for (int32_t k = 1; k <= St.Tiles_Across; ++k)
      if (static_cast<int64_t>(k - 1) * ts <= ix && ix <= static_cast<int64_t>(k - 1) * ts + ts - 1) {
        c = k;
        break;
      }
    if (c == 0) return out;
    int32_t a = (c - 1) * ts;
    int32_t dx = 0, x = ix, sx_piece = sx;
    for (;;) {
      int32_t x_end = std::min(x + w - dx - 1, a + ts - 1);
      int32_t nw = x_end - x + 1;
      int32_t snw = Round_Sym(nw * zoom);
      dx += nw;
      Tile_Piece p;
      p.K = (r - 1) * St.Tiles_Across + c - 1;
      p.Src_X = x - a;
      p.Src_Y = y - b;
      p.Src_W = nw;
      p.Src_H = nh;
      p.Dst_X = sx_piece;
      p.Dst_Y = sy_piece;
      p.Dst_W = snw;
      p.Dst_H = snh;
      out.push_back(p);
      if (dx >= w) break;
      // A tile grid narrower than the map (damaged counts): nothing to copy further right.
      if (c >= St.Tiles_Across) break;
      ++c;
      a += ts;
      sx_piece += snw;
      x += nw;
    }
    if (dy >= h || r >= St.Tiles_Down) break;
    ++r;
    b += ts;
    sy_piece += snh;
    y += nh;
  }
  return out;
}

int32_t Tile_Level_Of_Zoom(double zoom) {
  int32_t level = 0;
  if (!(zoom > 0)) return level;
  while (level < 30 && std::ldexp(zoom, level + 1) <= 1.0) ++level;
  return level;
}

}  // namespace vx
