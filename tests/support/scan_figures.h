#pragma once
// How faithful a reduced picture of the synthetic scan (scan_map.h) is: each screen pixel
// against the mean of the map pixels it stands for (the box average), beside the nearest
// pixel and the per-channel minimum of the same map pixels. A screen pixel's map pixels are
// those the drawing puts in it: the blocks of the tile copy's pixels that the last step
// gives it.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "map/redraw.h"
#include "platform/ui/stretch_axis.h"

namespace vx::test {

// Where map pixel `at` (a column when across, else a row) lands on the picture: NAN when
// no piece holds it.
inline double Screen_Of(const std::vector<Tile_Piece>& pieces, bool across, int32_t at) {
  for (const Tile_Piece& p : pieces) {
    const int32_t origin = across ? p.K % St.Tiles_Across * St.Tile_Size + p.Src_X
                                  : p.K / St.Tiles_Across * St.Tile_Size + p.Src_Y;
    const int32_t len = across ? p.Src_W : p.Src_H;
    if (at < origin || at >= origin + len) continue;
    return across ? p.Dst_X + (at - origin + 0.5) * p.Dst_W / p.Src_W : p.Dst_Y + (at - origin + 0.5) * p.Dst_H / p.Src_H;
  }
  return NAN;
}

struct Scan_Figures {
  double Rule_Ground = 0, Nearest_Ground = 0;         // PSNR (dB) on the ground's pixels
  double Rule_All = 0, Nearest_All = 0, Minimum_All = 0;  // PSNR (dB) on every pixel
  double Darker = 0, Minimum_Darker = 0;  // mean grey levels below the box average
  double Tint_Rule = 0, Tint_Box = 0;     // mean grey level over the tints' pixels
  int64_t Pixels = 0, Ground = 0, Tint = 0;
};

inline double Grey(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// The map pixels each picture column (across) or row stands for, as the drawing takes them
// from the tile copy of `level` (platform/ui/stretch_axis.h): at[m] is the picture column of
// map column m, or -1; near[u] the map column the nearest pixel would show at u, or -1.
inline void Screen_Spans(const std::vector<Tile_Piece>& pieces, bool across, int32_t map_len, int32_t pic_len,
                         int32_t level, std::vector<int32_t>& at, std::vector<int32_t>& near) {
  at.assign(static_cast<std::size_t>(map_len), -1);
  near.assign(static_cast<std::size_t>(pic_len), -1);
  std::vector<int32_t> first, last, n_first, n_last;
  for (const Tile_Piece& p : pieces) {
    // Each band of pieces once.
    if (across ? p.K / St.Tiles_Across != pieces.front().K / St.Tiles_Across
               : p.K % St.Tiles_Across != pieces.front().K % St.Tiles_Across)
      continue;
    const int32_t origin = across ? p.K % St.Tiles_Across * St.Tile_Size : p.K / St.Tiles_Across * St.Tile_Size;
    const int32_t src = across ? p.Src_X : p.Src_Y, src_len = across ? p.Src_W : p.Src_H;
    const int32_t dst = across ? p.Dst_X : p.Dst_Y, dst_len = across ? p.Dst_W : p.Dst_H;
    Stretch_Axis(Stretch_Mode::Stand_Out, 0, dst_len, dst_len, src, src_len, level, first, last);
    Stretch_Axis(Stretch_Mode::Nearest, 0, dst_len, dst_len, src, src_len, 0, n_first, n_last);
    for (int32_t i = 0; i < dst_len; ++i) {
      const int32_t u = dst + i;
      if (u < 0 || u >= pic_len) continue;
      const int32_t lo = std::max(first[static_cast<std::size_t>(i)] << level, src);
      const int32_t hi = std::min((last[static_cast<std::size_t>(i)] + 1) << level, src + src_len);
      for (int32_t m = lo; m < hi; ++m)
        if (origin + m < map_len) at[static_cast<std::size_t>(origin + m)] = u;
      const int32_t nm = origin + n_first[static_cast<std::size_t>(i)];
      if (nm >= 0 && nm < map_len) near[static_cast<std::size_t>(u)] = nm;
    }
  }
}

// `map`: the map's pixels as drawn colours (0x00RRGGBB), w x h; `line` and `tint` its masks;
// `level` the tile copy the zoom is drawn from. A ground pixel's map pixels hold no line's
// ink; a tint's lie all in a tint, with no ink.
inline Scan_Figures Scan_Figures_Of(const QImage& pic, const std::vector<uint32_t>& map, int32_t w, int32_t h,
                                    const std::vector<uint8_t>& line, const std::vector<uint8_t>& tint,
                                    const std::vector<Tile_Piece>& pieces, int32_t level) {
  const int32_t pw = pic.width(), ph = pic.height();
  std::vector<int32_t> col, row, near_col, near_row;
  Screen_Spans(pieces, true, w, pw, level, col, near_col);
  Screen_Spans(pieces, false, h, ph, level, row, near_row);
  struct Cell {
    double Sum[3] = {0, 0, 0};
    int Min[3] = {255, 255, 255};
    int64_t N = 0;
    bool Line = false, All_Tint = true;
  };
  std::vector<Cell> cells(static_cast<std::size_t>(pw) * ph);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t v = row[static_cast<std::size_t>(y)];
    if (v < 0) continue;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t u = col[static_cast<std::size_t>(x)];
      if (u < 0) continue;
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      Cell& c = cells[static_cast<std::size_t>(v) * pw + u];
      const uint32_t p = map[at];
      for (int k = 0; k < 3; ++k) {
        const int ch = static_cast<int>(p >> (16 - 8 * k) & 255);  // red, green, blue
        c.Sum[k] += ch;
        c.Min[k] = std::min(c.Min[k], ch);
      }
      ++c.N;
      c.Line = c.Line || line[at];
      c.All_Tint = c.All_Tint && tint[at];
    }
  }
  double se_rule_g = 0, se_near_g = 0, se_rule = 0, se_near = 0, se_min = 0, darker = 0, min_darker = 0;
  Scan_Figures f;
  double tint_rule = 0, tint_box = 0;
  for (int32_t v = 0; v < ph; ++v)
    for (int32_t u = 0; u < pw; ++u) {
      const Cell& c = cells[static_cast<std::size_t>(v) * pw + u];
      if (c.N == 0) continue;
      const QRgb shown = pic.pixel(u, v);
      const double s[3] = {static_cast<double>(qRed(shown)), static_cast<double>(qGreen(shown)),
                           static_cast<double>(qBlue(shown))};
      const int32_t nx = near_col[static_cast<std::size_t>(u)], ny = near_row[static_cast<std::size_t>(v)];
      if (nx < 0 || ny < 0) continue;
      const uint32_t nearest = map[static_cast<std::size_t>(ny) * w + nx];
      double box[3], near[3];
      double e_rule = 0, e_near = 0, e_min = 0;
      for (int k = 0; k < 3; ++k) {
        box[k] = c.Sum[k] / static_cast<double>(c.N);
        near[k] = static_cast<double>(nearest >> (16 - 8 * k) & 255);
        e_rule += (s[k] - box[k]) * (s[k] - box[k]);
        e_near += (near[k] - box[k]) * (near[k] - box[k]);
        e_min += (c.Min[k] - box[k]) * (c.Min[k] - box[k]);
      }
      ++f.Pixels;
      se_rule += e_rule, se_near += e_near, se_min += e_min;
      const double g_box = Grey(box[0], box[1], box[2]);
      darker += g_box - Grey(s[0], s[1], s[2]);
      min_darker += g_box - Grey(c.Min[0], c.Min[1], c.Min[2]);
      if (!c.Line) {
        ++f.Ground;
        se_rule_g += e_rule, se_near_g += e_near;
      }
      if (!c.Line && c.All_Tint) {
        ++f.Tint;
        tint_rule += Grey(s[0], s[1], s[2]), tint_box += g_box;
      }
    }
  auto psnr = [](double se, int64_t n) { return n == 0 || se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * 3 * n / se); };
  f.Rule_Ground = psnr(se_rule_g, f.Ground);
  f.Nearest_Ground = psnr(se_near_g, f.Ground);
  f.Rule_All = psnr(se_rule, f.Pixels);
  f.Nearest_All = psnr(se_near, f.Pixels);
  f.Minimum_All = psnr(se_min, f.Pixels);
  f.Darker = f.Pixels ? darker / static_cast<double>(f.Pixels) : 0;
  f.Minimum_Darker = f.Pixels ? min_darker / static_cast<double>(f.Pixels) : 0;
  f.Tint_Rule = f.Tint ? tint_rule / static_cast<double>(f.Tint) : 0;
  f.Tint_Box = f.Tint ? tint_box / static_cast<double>(f.Tint) : 0;
  return f;
}

}  // namespace vx::test
