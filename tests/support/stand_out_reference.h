#pragma once
// The map rule for reduced pictures written out plainly, pixel by pixel, with nothing
// shared with platform/ui/stand_out.*: the tests compare the import's copies and the screen
// step with it, and the rule's fast paths with it on random pictures.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace vx::test {

// A picture of 0x00RRGGBB pixels, and (8 bits) the entries they come from.
struct Ref_Picture {
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
  std::vector<uint8_t> Index;  // empty in 24 bits
  uint32_t At(int32_t x, int32_t y) const { return Px[static_cast<std::size_t>(y) * W + x]; }
};

inline int Ref_Channel(uint32_t p, int c) { return static_cast<int>(p >> (8 * c) & 255); }

inline int Ref_Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(Ref_Channel(a, c) - Ref_Channel(b, c)));
  return d;
}

inline uint32_t Ref_Mean(const std::vector<uint32_t>& px) {
  uint32_t out = 0;
  const int n = static_cast<int>(px.size());
  for (int c = 0; c < 3; ++c) {
    int sum = 0;
    for (uint32_t p : px) sum += Ref_Channel(p, c);
    out |= static_cast<uint32_t>((sum + n / 2) / n) << (8 * c);
  }
  return out;
}

struct Ref_Pick {
  bool Line = false;
  int32_t X = 0, Y = 0;
};

// The block [x0, x1) x [y0, y1) of `pic`: `means` holds the map's mean for each pixel and
// `mean` is the block's.
inline Ref_Pick Ref_Stand_Out(const Ref_Picture& pic, const Ref_Picture& means, int32_t x0, int32_t x1, int32_t y0,
                              int32_t y1, uint32_t mean) {
  constexpr int Contrast = 40, Ring = 2;
  bool any = false;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) any = any || Ref_Distance(pic.At(x, y), mean) >= Contrast;
  if (!any) return {};
  std::vector<uint32_t> window;
  for (int32_t y = std::max(y0 - Ring, 0); y < std::min(y1 + Ring, pic.H); ++y)
    for (int32_t x = std::max(x0 - Ring, 0); x < std::min(x1 + Ring, pic.W); ++x) window.push_back(means.At(x, y));
  const uint32_t ground = Ref_Mean(window);
  struct C {
    int d;
    int32_t x, y;
  };
  std::vector<C> all;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x)
      if (const int d = Ref_Distance(pic.At(x, y), ground); d >= Contrast) all.push_back({d, x, y});
  std::stable_sort(all.begin(), all.end(), [](const C& a, const C& b) { return a.d > b.d; });
  if (all.size() > 4) all.resize(4);
  // The eight neighbours clockwise from the east.
  const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  for (const C& c : all) {
    bool on[8];
    for (int k = 0; k < 8; ++k) {
      const int32_t x = c.x + dx[k], y = c.y + dy[k];
      on[k] = x < 0 || y < 0 || x >= pic.W || y >= pic.H || Ref_Distance(pic.At(x, y), ground) >= Contrast;
    }
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        const int apart = std::min((j - i + 8) % 8, (i - j + 8) % 8);  // in steps of 45 degrees
        if (on[i] && on[j] && apart >= 3) return {true, c.x, c.y};
      }
  }
  return {};
}

inline int Ref_Square(uint32_t a, uint32_t b) {
  int s = 0;
  for (int c = 0; c < 3; ++c) s += (Ref_Channel(a, c) - Ref_Channel(b, c)) * (Ref_Channel(a, c) - Ref_Channel(b, c));
  return s;
}

// The entry shown for an 8-bit ground: the nearest of the block's own entries (the first on
// a tie), unless the entry nearest (the first on a tie) to the centre of the colour's cell
// of 8 levels a channel is nearer still.
inline uint8_t Ref_Nearest(const std::array<uint32_t, 256>& table, uint32_t c, const std::vector<uint8_t>& own) {
  int best = 1 << 30, pick = 0;
  for (uint8_t e : own)
    if (const int d = Ref_Square(c, table[e]); d < best) best = d, pick = e;
  uint32_t centre = 0;
  for (int k = 0; k < 3; ++k) centre |= static_cast<uint32_t>(Ref_Channel(c, k) / 8 * 8 + 4) << (8 * k);
  int cube = 0;
  for (int i = 1; i < 256; ++i)
    if (Ref_Square(centre, table[i]) < Ref_Square(centre, table[cube])) cube = i;
  return static_cast<uint8_t>(Ref_Square(c, table[cube]) < best ? cube : pick);
}

// One block shown: its pixel and (8 bits) entry, given the block's mean `ground`.
inline void Ref_Show(const Ref_Picture& in, const Ref_Picture& means, const std::array<uint32_t, 256>* table,
                     int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t ground, uint32_t& px, uint8_t& index) {
  const Ref_Pick p = Ref_Stand_Out(in, means, x0, x1, y0, y1, ground);
  if (p.Line) {
    px = in.At(p.X, p.Y);
    index = table ? in.Index[static_cast<std::size_t>(p.Y) * in.W + p.X] : 0;
    return;
  }
  if (!table) {
    px = ground, index = 0;
    return;
  }
  std::vector<uint8_t> own;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) own.push_back(in.Index[static_cast<std::size_t>(y) * in.W + x]);
  if (own.size() > 4) own.resize(4);
  index = Ref_Nearest(*table, ground, own);
  px = (*table)[index];
}

// The reduced copies of a tile part, each from the one before, grounds on the map's means.
// copies[L - 1] is copy L.
inline std::vector<Ref_Picture> Ref_Copies(const Ref_Picture& part, const std::array<uint32_t, 256>* table, int levels) {
  std::vector<Ref_Picture> out;
  Ref_Picture in = part;
  Ref_Picture means = part;
  for (int l = 1; l <= levels; ++l) {
    Ref_Picture c;
    c.W = (in.W + 1) / 2, c.H = (in.H + 1) / 2;
    c.Px.resize(static_cast<std::size_t>(c.W) * c.H);
    if (table) c.Index.resize(c.Px.size());
    std::vector<uint32_t> next(c.Px.size());
    for (int32_t j = 0; j < c.H; ++j)
      for (int32_t i = 0; i < c.W; ++i) {
        const int32_t x0 = 2 * i, x1 = std::min(2 * i + 2, in.W), y0 = 2 * j, y1 = std::min(2 * j + 2, in.H);
        std::vector<uint32_t> block;
        for (int32_t y = y0; y < y1; ++y)
          for (int32_t x = x0; x < x1; ++x) block.push_back(means.At(x, y));
        const uint32_t ground = Ref_Mean(block);
        const std::size_t at = static_cast<std::size_t>(j) * c.W + i;
        next[at] = ground;
        uint8_t e = 0;
        Ref_Show(in, means, table, x0, x1, y0, y1, ground, c.Px[at], e);
        if (table) c.Index[at] = e;
      }
    out.push_back(c);
    in = std::move(c);
    means.W = in.W, means.H = in.H, means.Px = std::move(next);
  }
  return out;
}

}  // namespace vx::test
