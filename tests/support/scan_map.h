#pragma once
// A synthetic scanned topographic map: paper with grain, light halftone tints, brown
// contours, blue rivers, roads edged in black, and labels. The tests and benchmarks of the
// reduced map pictures measure on it; it also says which pixels are the ink of a line and
// which lie in a tint, for the figures that look only at the ground or only at a tint.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

struct Scan_Map {
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;      // 0x00RRGGBB
  std::vector<uint8_t> Line;     // 1 where a line's or a label's ink lies
  std::vector<uint8_t> Tint;     // 1 inside a halftone tint
  uint32_t At(int32_t x, int32_t y) const { return Px[static_cast<std::size_t>(y) * W + x]; }
};

// The map, the same for the same size: 25 contours, 5 rivers, 10 roads, 30 labels and three
// tints at 2000 x 2000, as many for a given area at other sizes.
Scan_Map Scan_Map_Make(int32_t w, int32_t h);

// The 8-bit table the map is saved with, made from its own colours as a scanner's software
// makes one (0x00RRGGBB): the means of the 256 fullest cells of 16 levels a channel; and
// the map's pixels as entries, each its cell's nearest.
std::array<uint32_t, 256> Scan_Table(const Scan_Map& m);
std::vector<uint8_t> Scan_Indexes(const Scan_Map& m, const std::array<uint32_t, 256>& table);

// Writes the map as a bottom-up bitmap of `bits` (24, or 8 with Scan_Table).
void Scan_Map_Write(const std::string& path, const Scan_Map& m, unsigned bits);

}  // namespace vx::test
