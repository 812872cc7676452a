#pragma once
// DXT1 and DXT3 (BC1, BC2) textures in their bitmap container, decoded to a
// 24-bit bitmap. Alpha is not used: every pixel is opaque.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

// The colour table of one block: 4 entries of blue, green, red. `four_colours` is the
// DXT3 rule (entries 2 and 3 always interpolated); DXT1 uses it only when c0 > c1.
void Dxt_Block_Colours(uint16_t c0, uint16_t c1, bool four_colours, uint8_t table[4][3]);

// Decodes the blocks of a whole container file (checked headers, block data at bfOffBits)
// into a whole 24-bit bitmap file in `out`. layout16 7 is DXT1, 8 DXT3. Widths and heights
// that are not multiples of 4 take the covering blocks and keep the pixels inside the
// picture. false when the headers are not those of a DXT container or the file holds
// fewer bytes than the blocks need; nothing is read outside `file`.
bool Dxt_Convert(std::span<const uint8_t> file, int16_t layout16, std::vector<uint8_t>& out);

// Decode src_path and write dest_path (replaced only when complete). false when the file
// cannot be read, is malformed or dest_path cannot be written; dest_path is then untouched.
bool Dxt1_To_Bmp24(const std::string& src_path, const std::string& dest_path);
bool Dxt3_To_Bmp24(const std::string& src_path, const std::string& dest_path);

}  // namespace vx
