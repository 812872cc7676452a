#pragma once
// How a reduced map picture shows each block of the picture it is made from: the tiles'
// reduced copies and the last step onto the screen both go through Stand_Out, so a line
// looks the same from one zoom to the next.
//
// A block shows one of its own pixels where a line crosses it: a pixel that differs by
// Stand_Out_Contrast in some channel (darker or lighter, in any colour) from the mean around
// the block, and that lies on a line, that is, two of its eight neighbours, at least 135
// degrees apart, differ from that mean as much. Thin lines thus show without a gap and in
// their own colour at every zoom, while the lone dots of a halftone tint, of paper grain or
// of noise, which have no such neighbours, melt into the ground. Everywhere else the block
// shows its mean: in 24 bits the mean itself, in 8 bits the colour table's entry nearest to
// it, so that the picture keeps the map's tone.
//
// Pixels are read as 0x00RRGGBB (a bitmap's blue, green, red bytes in memory order).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vx {

inline constexpr int Stand_Out_Contrast = 40;

// The largest difference of the three channels.
inline int Colour_Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) {
    const int x = static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255);
    d = std::max(d, x < 0 ? -x : x);
  }
  return d;
}

// Per-channel sums of pixels, and their rounded mean.
struct Channel_Sums {
  uint32_t C0 = 0, C1 = 0, C2 = 0, N = 0;
  void Add(uint32_t p) {
    C0 += p & 255;
    C1 += (p >> 8) & 255;
    C2 += (p >> 16) & 255;
    ++N;
  }
  uint32_t Mean() const {
    if (N == 0) return 0;
    if (N == 4) return ((C0 + 2) >> 2) | ((C1 + 2) >> 2) << 8 | ((C2 + 2) >> 2) << 16;
    const uint32_t half = N / 2;
    return (C0 + half) / N | ((C1 + half) / N) << 8 | ((C2 + half) / N) << 16;
  }
};

// Whether a pixel whose neighbours standing out are `mask` lies on a line: bit k is the
// neighbour at 45 x k degrees (0 east, 1 south-east, ... 7 north-east).
bool Line_Neighbours(unsigned mask);

// The pixel a block shows: a line's pixel (X, Y), or the ground (Line false).
struct Stand_Out_Pick {
  bool Line = false;
  int32_t X = 0, Y = 0;
};

// How far around a block its pixels are judged: the block and a ring of two pixels. A line
// one pixel wide thus covers a small share of what it is judged against, and a block that it
// half fills still tells the line from the ground.
inline constexpr int32_t Stand_Out_Ring = 2;

// The mean of `means` (rows as `row` below) over the block and its ring, inside the picture.
template <class Mean_At>
uint32_t Stand_Out_Window_Mean(const Mean_At& means, int32_t w, int32_t h, int32_t x0, int32_t x1, int32_t y0,
                               int32_t y1) {
  Channel_Sums s;
  const int32_t u0 = std::max(x0 - Stand_Out_Ring, 0), u1 = std::min(x1 + Stand_Out_Ring, w);
  for (int32_t y = std::max(y0 - Stand_Out_Ring, 0); y < std::min(y1 + Stand_Out_Ring, h); ++y) {
    const uint32_t* r = means(y);
    for (int32_t x = u0; x < u1; ++x) s.Add(r[x]);
  }
  return s.Mean();
}

// The rule for the block of columns [x0, x1) and rows [y0, y1) of a picture w x h whose row
// y is row(y) (0x00RRGGBB pixels; rows y0 - 2 .. y1 + 1 are read where they lie inside).
// `means` gives, pixel by pixel, the mean of the map each pixel stands for, and `mean` is
// the block's: the copies carry the map's own, the screen step reads its picture for both.
// A block none of whose pixels differs from its mean by the contrast shows its mean. Else its
// pixels are judged against the mean of `means` over the block and its ring: they are tried
// farthest first (the upper-left one on a tie), at most four of them, and a neighbour beyond
// the picture counts as standing out, since the line may go on in the next tile.
// Colour_Distance of each of four pixels from `judge`, in one step of byte lanes.
inline void Colour_Distances_Of_Four(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t judge,
                                     uint32_t* d) {
  using V = uint8_t __attribute__((vector_size(16)));
  using W = uint32_t __attribute__((vector_size(16)));
  const W p = {p0, p1, p2, p3}, g = {judge, judge, judge, judge};
  V x, m;
  std::memcpy(&x, &p, 16);
  std::memcpy(&m, &g, 16);
  const V diff = x > m ? x - m : m - x;
  W w;
  std::memcpy(&w, &diff, 16);
  const W c0 = w & 255, c1 = w >> 8 & 255, c2 = w >> 16 & 255;
  const W m01 = c0 > c1 ? c0 : c1;
  const W all = m01 > c2 ? m01 : c2;
  std::memcpy(d, &all, 16);
}

// Bit k of the result is set where pixel n[k] differs from `judge` by the contrast.
inline unsigned Stand_Out_Mask_Of_Eight(const uint32_t* n, uint32_t judge) {
  using V = uint8_t __attribute__((vector_size(16)));
  using W = uint32_t __attribute__((vector_size(16)));
  const W g = {judge, judge, judge, judge};
  V a, b, m;
  std::memcpy(&a, n, 16);
  std::memcpy(&b, n + 4, 16);
  std::memcpy(&m, &g, 16);
  const V fa = (a > m ? a - m : m - a) >= static_cast<uint8_t>(Stand_Out_Contrast);
  const V fb = (b > m ? b - m : m - b) >= static_cast<uint8_t>(Stand_Out_Contrast);
  W wa, wb;
  std::memcpy(&wa, &fa, 16);
  std::memcpy(&wb, &fb, 16);
  const W low = {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu}, bit_a = {1, 2, 4, 8}, bit_b = {16, 32, 64, 128};
  const W on = ((wa & low) != 0 ? bit_a : W{}) | ((wb & low) != 0 ? bit_b : W{});
  return on[0] | on[1] | on[2] | on[3];
}

// The second step of the rule (Stand_Out below), once the block is known to hold a pixel
// that differs from its mean: its pixels judged against `judge`.
template <class Row_At>
Stand_Out_Pick Stand_Out_Judged(const Row_At& row, int32_t w, int32_t h, int32_t x0, int32_t x1, int32_t y0,
                                int32_t y1, uint32_t judge) {
  struct Candidate {
    int D;
    int32_t X, Y;
  };
  Candidate best[4];
  int n = 0;
  auto add = [&](int d, int32_t x, int32_t y) {
    if (d < Stand_Out_Contrast) return;
    int k = n < 4 ? n++ : 4;
    if (k == 4 && d <= best[3].D) return;
    if (k == 4) k = 3;
    while (k > 0 && best[k - 1].D < d) {
      best[k] = best[k - 1];
      --k;
    }
    best[k] = {d, x, y};
  };
  if (x1 - x0 == 2 && y1 - y0 == 2) {
    // The common block of four: the distances in one step of lanes.
    const uint32_t* a = row(y0);
    const uint32_t* b = row(y0 + 1);
    uint32_t d[4];
    Colour_Distances_Of_Four(a[x0], a[x0 + 1], b[x0], b[x0 + 1], judge, d);
    add(static_cast<int>(d[0]), x0, y0);
    add(static_cast<int>(d[1]), x0 + 1, y0);
    add(static_cast<int>(d[2]), x0, y0 + 1);
    add(static_cast<int>(d[3]), x0 + 1, y0 + 1);
  } else {
    for (int32_t y = y0; y < y1; ++y) {
      const uint32_t* r = row(y);
      for (int32_t x = x0; x < x1; ++x) add(Colour_Distance(r[x], judge), x, y);
    }
  }
  static constexpr int Dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, Dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  for (int i = 0; i < n; ++i) {
    const int32_t cx = best[i].X, cy = best[i].Y;
    unsigned mask = 0;
    if (cx > 0 && cy > 0 && cx + 1 < w && cy + 1 < h) {
      const uint32_t* up = row(cy - 1);
      const uint32_t* mid = row(cy);
      const uint32_t* down = row(cy + 1);
      const uint32_t around[8] = {mid[cx + 1], down[cx + 1], down[cx], down[cx - 1],
                                  mid[cx - 1], up[cx - 1],   up[cx],   up[cx + 1]};
      mask = Stand_Out_Mask_Of_Eight(around, judge);
    } else {
      for (int k = 0; k < 8; ++k) {
        const int32_t x = cx + Dx[k], y = cy + Dy[k];
        const bool out = x < 0 || y < 0 || x >= w || y >= h;
        if (out || Colour_Distance(row(y)[x], judge) >= Stand_Out_Contrast) mask |= 1u << k;
      }
    }
    if (Line_Neighbours(mask)) return {true, cx, cy};
  }
  return {};
}

// The rule for the block of columns [x0, x1) and rows [y0, y1) of a picture w x h whose row
// y is row(y) (0x00RRGGBB pixels; rows y0 - 2 .. y1 + 1 are read where they lie inside).
// `means` gives, pixel by pixel, the mean of the map each pixel stands for, and `mean` is
// the block's: the copies carry the map's own, the screen step reads its picture for both.
// A block none of whose pixels differs from its mean by the contrast shows its mean. Else its
// pixels are judged against the mean of `means` over the block and its ring: they are tried
// farthest first (the upper-left one on a tie), at most four of them, and a neighbour beyond
// the picture counts as standing out, since the line may go on in the next tile.
template <class Row_At, class Mean_At>
Stand_Out_Pick Stand_Out(const Row_At& row, const Mean_At& means, int32_t w, int32_t h, int32_t x0, int32_t x1,
                         int32_t y0, int32_t y1, uint32_t mean) {
  bool any = false;
  for (int32_t y = y0; y < y1 && !any; ++y) {
    const uint32_t* r = row(y);
    for (int32_t x = x0; x < x1 && !any; ++x) any = Colour_Distance(r[x], mean) >= Stand_Out_Contrast;
  }
  if (!any) return {};
  return Stand_Out_Judged(row, w, h, x0, x1, y0, y1, Stand_Out_Window_Mean(means, w, h, x0, x1, y0, y1));
}

// Whether no pixel of a block of four (a, b, c, d) differs from its mean `ground` by the
// contrast: the common case, where Stand_Out shows the mean, in one step of byte lanes.
inline bool Stand_Out_None_Of_Four(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t ground) {
  using V = uint8_t __attribute__((vector_size(16)));
  const uint32_t p[4] = {a, b, c, d}, g[4] = {ground, ground, ground, ground};
  V x, m;
  std::memcpy(&x, p, 16);
  std::memcpy(&m, g, 16);
  const V diff = x > m ? x - m : m - x;
  const V far = diff >= static_cast<uint8_t>(Stand_Out_Contrast);
  uint64_t q[2];
  std::memcpy(q, &far, 16);
  return (q[0] | q[1]) == 0;
}

// The colour table of an 8-bit picture and its entry nearest to any colour: a cube of
// 32 x 32 x 32 cells holds the entry nearest to each cell's centre.
class Palette_Nearest {
 public:
  // `colours`: 0x00RRGGBB each.
  explicit Palette_Nearest(const std::array<uint32_t, 256>& colours);
  const std::array<uint32_t, 256>& Colours() const { return colours_; }
  // The entry nearest to `c` of the `n` entries `also` (the block's own pixels; the first
  // on a tie), unless the cube's pick is nearer still: a flat block keeps its own entry.
  uint8_t Nearest(uint32_t c, const uint8_t* also, int n) const;

 private:
  std::array<uint32_t, 256> colours_;
  std::vector<uint8_t> cube_;
};

}  // namespace vx
