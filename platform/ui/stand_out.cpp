/*
 * Backs the two look-ups declared in stand_out.h. One is a compile-time table telling whether a
 * pixel's standing-out neighbours form a line. The other is the nearest colour-table entry,
 * answered from a cube filled once when Palette_Nearest is built.
 */
#include "platform/ui/stand_out.h"

namespace vx {

namespace {

// Entry m: some two neighbours of m are three or four steps of 45 degrees apart.
constexpr std::array<bool, 256> Line_Table() {
  std::array<bool, 256> t{};
  for (unsigned m = 0; m < 256; ++m)
    for (unsigned i = 0; i < 8; ++i)
      for (unsigned j = i + 3; j <= i + 5 && j < 8; ++j)
        if ((m >> i & 1) && (m >> j & 1)) t[m] = true;
  return t;
}
constexpr std::array<bool, 256> Line_Masks = Line_Table();

int Square_Distance(uint32_t a, uint32_t b) {
  int s = 0;
  for (int k = 0; k < 24; k += 8) {
    const int d = static_cast<int>((a >> k) & 255) - static_cast<int>((b >> k) & 255);
    s += d * d;
  }
  return s;
}

}  // namespace

bool Line_Neighbours(unsigned mask) { return Line_Masks[mask & 255]; }

Palette_Nearest::Palette_Nearest(const std::array<uint32_t, 256>& colours) : colours_(colours), cube_(32 * 32 * 32) {
  for (uint32_t c = 0; c < 32 * 32 * 32; ++c) {
    const uint32_t centre = ((c & 31) * 8 + 4) | ((c >> 5 & 31) * 8 + 4) << 8 | ((c >> 10) * 8 + 4) << 16;
    int best = Square_Distance(centre, colours_[0]);
    uint8_t pick = 0;
    for (int i = 1; i < 256; ++i) {
      const int d = Square_Distance(centre, colours_[static_cast<std::size_t>(i)]);
      if (d < best) best = d, pick = static_cast<uint8_t>(i);
    }
    cube_[c] = pick;
  }
}

uint8_t Palette_Nearest::Nearest(uint32_t c, const uint8_t* also, int n) const {
  int best = 1 << 30;
  uint8_t pick = 0;
  for (int i = 0; i < n; ++i) {
    const int d = Square_Distance(c, colours_[also[i]]);
    if (d < best) best = d, pick = also[i];
  }
  if (best == 0) return pick;
  // The cell takes the top five bits of each channel, in the layout the constructor's centres use;
  // with n 0, best stays 1 << 30 and the cube's pick is always returned.
  const uint32_t cell = (c >> 3 & 31) | (c >> 11 & 31) << 5 | (c >> 19 & 31) << 10;
  const uint8_t cube = cube_[cell];
  return Square_Distance(c, colours_[cube]) < best ? cube : pick;
}

}  // namespace vx
